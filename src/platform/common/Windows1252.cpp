/*
 * Converts text between Windows-1252 and UTF-8 with one table for the bytes 0x80 to 0x9F, every
 * other byte standing for the code point of the same value. The reverse search gives each
 * character the table holds its byte again and turns anything else into '?'.
 */
#include "platform/common/Windows1252.h"

#include <cstdint>

#include "platform/common/Utf16Text.h"

namespace {

// 0x80-0x9F; the rest of the code page is Latin-1.
constexpr char16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

char16_t Windows1252ToUnit(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : static_cast<char16_t>(byte);
}

char Windows1252FromCodePoint(char32_t codePoint) {
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF))
        return static_cast<char>(codePoint);
    // A linear search over the 32 entries; a code point none of them holds falls through to '?'.
    for (unsigned i = 0; i < 32; ++i) {
        if (kHigh[i] == codePoint) return static_cast<char>(0x80 + i);
    }
    return '?';
}

std::string Windows1252ToUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) AppendUtf8(Windows1252ToUnit(static_cast<unsigned char>(c)), &out);
    return out;
}

std::string Utf8ToWindows1252(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        char32_t codePoint = 0;
        const size_t length = DecodeUtf8(text, at, &codePoint);
        // Each malformed byte becomes one '?' and decoding moves on by that byte alone; "é" (C3
        // A9) becomes the single byte 0xE9.
        if (length == 0) {
            out.push_back('?');
            ++at;
            continue;
        }
        out.push_back(Windows1252FromCodePoint(codePoint));
        at += length;
    }
    return out;
}
