#pragma once
#include <string>

class IAnsiCodePage;

// The wire's edge for text: the device, the hello and the settings file hold bytes of the
// ANSI code page, the desktop and the platform interfaces speak Unicode. Every crossing
// between the two goes through these two functions. Text after a zero byte is dropped, as
// the system's own conversion would; text longer than kMaxAnsiText converts to empty.
constexpr size_t kMaxAnsiText = 1024;

std::u16string UnicodeFromAnsi(const IAnsiCodePage& codePage, const std::string& text);
// Characters the code page lacks become its default character.
std::string AnsiFromUnicode(const IAnsiCodePage& codePage, const std::u16string& text);
