#pragma once
#include <string>

// Free text (titles, paths) inside protocol lines travels as a word of digits, '-' and '|':
// the marker "-1|-2", then each UTF-16 unit as "|low|high". The units go as they are, a
// surrogate pair as two units, so any title the desktop gives reaches the device exactly.
// Text ends at its first zero unit.
std::string EncodeTextField(const std::u16string& text);
// Splits the field in place, as strtok does.
std::u16string DecodeTextField(char* field);

// Longest text the encoder takes, and longest decoded text, in UTF-16 units with the
// terminator.
constexpr int kEncodeUnitLimit = 400;
constexpr int kDecodeUnitLimit = 300;
