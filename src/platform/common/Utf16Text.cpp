/*
 * Converts between UTF-8 and UTF-16 one code point at a time: DecodeUtf8 reads a sequence and
 * PutUtf16 writes it as one unit or a surrogate pair, while AppendUtf8 does the reverse step for
 * Utf8FromUtf16. A byte that starts no well-formed sequence becomes U+FFFD, or with kEscape a lone
 * surrogate that Utf8FromUtf16 turns back into the same byte.
 */
#include "platform/common/Utf16Text.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;
// Bytes below 0x80 always decode, so only 0x80 to 0xFF are ever escaped, landing on U+DC80 to
// U+DCFF.
constexpr char16_t kEscapeBase = 0xDC00;

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0u) == 0x80u;
}

}  // namespace

size_t DecodeUtf8(const std::string& text, size_t at, char32_t* point) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80u) {
        *point = lead;
        return 1;
    }
    size_t length = 0;
    char32_t value = 0;
    char32_t least = 0;
    // C0 and C1 are left out because every two-byte form they start is overlong, and F5 and above
    // could only give values past U+10FFFF.
    if (lead >= 0xC2u && lead <= 0xDFu) {
        length = 2, value = lead & 0x1Fu, least = 0x80;
    } else if (lead >= 0xE0u && lead <= 0xEFu) {
        length = 3, value = lead & 0x0Fu, least = 0x800;
    } else if (lead >= 0xF0u && lead <= 0xF4u) {
        length = 4, value = lead & 0x07u, least = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as malformed.
    if (text.size() - at < length) return 0;
    for (size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[at + i]);
        if (!IsContinuation(byte)) return 0;
        value = value << 6 | (byte & 0x3Fu);
    }
    // least rejects overlong forms such as E0 80 80; for "é", C3 A9 gives 0x03 << 6 | 0x29 = 0xE9,
    // which passes.
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    *point = value;
    return length;
}

namespace {

void PutUtf16(char32_t point, std::u16string* out) {
    if (point < 0x10000) {
        out->push_back(static_cast<char16_t>(point));
        return;
    }
    // For U+1F600, 0xF600 gives the high unit D800 + 0x3D = D83D and the low unit DC00 + 0x200 =
    // DE00.
    point -= 0x10000;
    out->push_back(static_cast<char16_t>(0xD800 + (point >> 10)));
    out->push_back(static_cast<char16_t>(0xDC00 + (point & 0x3FF)));
}

}  // namespace

void AppendUtf8(char32_t point, std::string* out) {
    if (point < 0x80) {
        out->push_back(static_cast<char>(point));
    } else if (point < 0x800) {
        out->push_back(static_cast<char>(0xC0 | point >> 6));
        out->push_back(static_cast<char>(0x80 | (point & 0x3F)));
    } else if (point < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | point >> 12));
        out->push_back(static_cast<char>(0x80 | (point >> 6 & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (point & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | point >> 18));
        out->push_back(static_cast<char>(0x80 | (point >> 12 & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (point >> 6 & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (point & 0x3F)));
    }
}

namespace {

bool IsHigh(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLow(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

std::u16string Utf16FromUtf8(const std::string& text, BadUtf8 bad) {
    std::u16string units;
    // Each input byte yields at most one unit (a four-byte sequence gives two), so this size is
    // enough.
    units.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        char32_t point = 0;
        const size_t length = DecodeUtf8(text, at, &point);
        // Only the one bad byte is consumed, so a valid sequence right after it still decodes.
        if (length == 0) {
            const auto byte = static_cast<unsigned char>(text[at++]);
            units.push_back(bad == BadUtf8::kEscape ? static_cast<char16_t>(kEscapeBase + byte)
                                                    : static_cast<char16_t>(kReplacement));
            continue;
        }
        PutUtf16(point, &units);
        at += length;
    }
    return units;
}

std::string Utf8FromUtf16(const std::u16string& text) {
    std::string bytes;
    bytes.reserve(text.size() * 3);
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        // Pairs are tried before escapes; D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
        // U+1F600.
        if (IsHigh(unit) && i + 1 < text.size() && IsLow(text[i + 1])) {
            AppendUtf8(0x10000 + ((char32_t{unit} - 0xD800) << 10) + (text[i + 1] - 0xDC00u),
                       &bytes);
            ++i;
        } else if (unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF) {
            bytes.push_back(static_cast<char>(unit - kEscapeBase));
        } else if (IsHigh(unit) || IsLow(unit)) {
            AppendUtf8(kReplacement, &bytes);
        } else {
            AppendUtf8(unit, &bytes);
        }
    }
    return bytes;
}
