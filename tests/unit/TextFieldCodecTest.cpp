#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/TextFieldCodec.h"

namespace {

// The decoder splits its argument in place, so it gets a copy.
std::u16string Decode(const std::string& field) {
    std::vector<char> copy(field.begin(), field.end());
    copy.push_back('\0');
    return DecodeTextField(copy.data());
}

// Every title the ANSI code page holds keeps the key it had when titles were read as ANSI
// text: these are the keys the Windows-1252 conversion gave.
TEST(TextFieldCodec, AnsiTitlesKeepTheirKeys) {
    EXPECT_EQ(EncodeTextField(u"abc"), "-1|-2|97|0|98|0|99|0");
    EXPECT_EQ(EncodeTextField(u""), "-1|-2");
    EXPECT_EQ(EncodeTextField(u"\u20AC"), "-1|-2|172|32");  // byte 0x80
    EXPECT_EQ(EncodeTextField(u"\u00E9"), "-1|-2|233|0");   // byte 0xE9
    EXPECT_EQ(EncodeTextField(u"a|b: c"), "-1|-2|97|0|124|0|98|0|58|0|32|0|99|0");
    EXPECT_EQ(EncodeTextField(u"Doc (2)"), "-1|-2|68|0|111|0|99|0|32|0|40|0|50|0|41|0");
}

TEST(TextFieldCodec, EncodesEveryUnitAsItIsWithSurrogatePairsAsTwoUnits) {
    // "Окно", "日本", then U+1F3B5 as the pair D83C DFB5.
    EXPECT_EQ(EncodeTextField(u"\u041E\u043A"), "-1|-2|30|4|58|4");
    EXPECT_EQ(EncodeTextField(u"\u65E5\u672C"), "-1|-2|229|101|44|103");
    EXPECT_EQ(EncodeTextField(u"\U0001F3B5"), "-1|-2|60|216|181|223");
    // A lone surrogate is a unit like any other.
    EXPECT_EQ(EncodeTextField(std::u16string(1, u'\xDC80')), "-1|-2|128|220");
    // Text ends at the first zero unit.
    EXPECT_EQ(EncodeTextField(std::u16string(u"ab\0cd", 5)), "-1|-2|97|0|98|0");
}

TEST(TextFieldCodec, TextsAbove399UnitsEncodeAsTheMarkerAlone) {
    const std::u16string longest(399, u'a');
    const std::string encoded = EncodeTextField(longest);
    EXPECT_EQ(encoded.size(), 5 + 399 * 5u);
    EXPECT_EQ(encoded.substr(encoded.size() - 5), "|97|0");
    EXPECT_EQ(EncodeTextField(longest + u"a"), "-1|-2");
    // The limit counts units: 199 emoji and one more unit fit, one more emoji doesn't.
    std::u16string emoji;
    for (int i = 0; i < 199; ++i) emoji += u"\U0001F3B5";
    EXPECT_NE(EncodeTextField(emoji + u"x"), "-1|-2");
    EXPECT_EQ(EncodeTextField(emoji + u"\U0001F3B5"), "-1|-2");
}

TEST(TextFieldCodec, DecodesPairsAsStrtokAndAtoiRead) {
    EXPECT_EQ(Decode("-1|-2|72|0|105|0"), u"Hi");
    EXPECT_EQ(Decode("-1|-2"), u"");
    EXPECT_EQ(Decode(""), u"");
    EXPECT_EQ(DecodeTextField(nullptr), u"");
    EXPECT_EQ(Decode("-1|-2|72|0|105"), u"H");        // unpaired last token
    EXPECT_EQ(Decode("-1|-2|72||0"), u"H");           // doubled separator
    EXPECT_EQ(Decode("||72|0|105|0||"), u"Hi");       // separators at both ends
    EXPECT_EQ(Decode("-1|-2|72|0|0|0|105|0"), u"H");  // a zero unit ends the text
    EXPECT_EQ(Decode("72|0|-1|-2|105|0"), u"Hi");     // negative pairs skipped anywhere
    EXPECT_EQ(Decode("72|-3|105|0"), u"i");
    EXPECT_EQ(Decode("72|-0|105|0"), u"Hi");    // minus zero is no negative number
    EXPECT_EQ(Decode("65|256|66|0"), u"AB");    // taken modulo 65536
    EXPECT_EQ(Decode(" 72abc|+0x|i|0"), u"H");  // not-a-number tokens read as 0
    EXPECT_EQ(Decode("hello"), u"");
    // Units outside the code page come through: a Cyrillic letter and a surrogate pair.
    EXPECT_EQ(Decode("-1|-2|30|4|60|216|181|223"), u"\u041E\U0001F3B5");
}

TEST(TextFieldCodec, DecodedTextIsLimitedTo299Units) {
    std::string field = "-1|-2";
    for (int i = 0; i < 299; ++i) field += "|31|4";
    EXPECT_EQ(Decode(field), std::u16string(299, u'\u041F'));
    EXPECT_EQ(Decode(field + "|31|4"), u"");
}

TEST(TextFieldCodec, EncodingRoundTripsAndUsesOnlyDigitsMinusAndBar) {
    std::u16string every;
    for (char32_t unit = 1; unit < 0x10000; unit += 97) every += static_cast<char16_t>(unit);
    const std::vector<std::u16string> texts = {every.substr(0, 299),
                                               u"C:\\\u041F\u0440\u043E\u0433\\app.exe",
                                               u"Notes \U0001F3B5 caf\u00E9"};
    for (const std::u16string& text : texts) {
        const std::string encoded = EncodeTextField(text);
        EXPECT_EQ(encoded.find_first_not_of("0123456789-|"), std::string::npos);
        EXPECT_EQ(Decode(encoded), text);
    }
}

}  // namespace
