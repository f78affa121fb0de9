#pragma once
#include <cstddef>
#include <string>

// The Linux desktops name windows and files in UTF-8, the core keeps text as UTF-16.

// How bytes that are no part of a well-formed UTF-8 sequence are taken.
enum class BadUtf8 {
    kReplace,  // U+FFFD each, for text a person reads (titles)
    kEscape,   // U+DC80 to U+DCFF each, which Utf8FromUtf16 turns back into the byte (paths)
};

// The code point of the well-formed sequence at text[at], and its length; 0 when the byte
// there starts none (overlong forms, surrogates and values above U+10FFFF included).
size_t DecodeUtf8(const std::string& text, size_t at, char32_t* point);
void AppendUtf8(char32_t point, std::string* out);

std::u16string Utf16FromUtf8(const std::string& text, BadUtf8 bad);
// Lone surrogates from U+DC80 to U+DCFF give back the byte they escape, any other lone
// surrogate gives U+FFFD, so a path escaped by Utf16FromUtf8 comes back byte for byte.
std::string Utf8FromUtf16(const std::u16string& text);
