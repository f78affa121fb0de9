#include "protocol/AnsiText.h"

#include <vector>

#include "platform/AnsiCodePage.h"

std::u16string UnicodeFromAnsi(const IAnsiCodePage& codePage, const std::string& text) {
    const std::string zeroEnded(text.c_str());
    if (zeroEnded.size() > kMaxAnsiText) return std::u16string();
    // A byte gives at most one unit.
    std::vector<char16_t> units(zeroEnded.size() + 1);
    const int written =
        codePage.ToUtf16(zeroEnded.c_str(), units.data(), static_cast<int>(units.size()));
    if (written <= 0) return std::u16string();
    return std::u16string(units.data());
}

std::string AnsiFromUnicode(const IAnsiCodePage& codePage, const std::u16string& text) {
    const std::u16string zeroEnded(text.c_str());
    if (zeroEnded.size() > kMaxAnsiText) return std::string();
    // A unit gives at most three bytes in any code page, UTF-8 included.
    std::vector<char> bytes(zeroEnded.size() * 3 + 1);
    const int written =
        codePage.FromUtf16(zeroEnded.c_str(), bytes.data(), static_cast<int>(bytes.size()));
    if (written <= 0) return std::string();
    return std::string(bytes.data());
}
