/*
 * Tests icon conversion. IconPixels reads a _NET_WM_ICON property, a run of entries each made of a
 * width, a height and then width×height ARGB values, and yields 32×32 pixels picked or scaled from
 * them. IsBlank tells whether such pixels show anything. CArgbIconBitmap wraps the 32×32 pixels as
 * a bitmap. WriteBmp turns it into a BMP file, and ReadRows copies its rows into a caller's buffer
 * described by a 40-byte BITMAPINFOHEADER layout. AddEntry builds properties from pixel functions,
 * and Get32 reads little-endian words back out of byte buffers.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "desktop/BitmapWriter.h"
#include "platform/common/IconBitmap.h"

namespace {

// Pixels are 0xAARRGGBB with alpha in the top byte, so all three colours are fully opaque.
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kBlue = 0xFF0000FFu;
constexpr uint32_t kGrey = 0xFF808080u;

// A _NET_WM_ICON entry of one colour, or of the colour a function gives each pixel.
void AddEntry(std::vector<unsigned long>* property, size_t width, size_t height,
              uint32_t (*colour)(size_t x, size_t y, size_t width)) {
    // The width and height come first, then the pixels row by row, with y outer and x inner.
    property->push_back(width);
    property->push_back(height);
    for (size_t y = 0; y < height; ++y) {
        for (size_t x = 0; x < width; ++x) property->push_back(colour(x, y, width));
    }
}

uint32_t Grey(size_t, size_t, size_t) {
    return kGrey;
}

// Red on the left half, blue on the right one.
uint32_t Halves(size_t x, size_t, size_t width) {
    // For width 32, columns 0–15 are red and 16–31 blue; for width 64, columns 0–31 are red and
    // 32–63 blue.
    return x < width / 2 ? kRed : kBlue;
}

uint32_t Get32(const std::vector<uint8_t>& data, size_t at) {
    // The top byte is cast first so that shifting a value of 0x80 or more by 24 does not overflow
    // a signed int.
    return data[at] | data[at + 1] << 8 | data[at + 2] << 16 |
           static_cast<uint32_t>(data[at + 3]) << 24;
}

// Of entries of 16, 32 and 48, the 32 one comes out unchanged. Pixel 15 is the last red of row 0
// and pixel 16 the first blue.
TEST(IconPixels, PicksTheEntryOf32AmongSmallerAndLargerOnes) {
    std::vector<unsigned long> property;
    AddEntry(&property, 16, 16, Grey);
    AddEntry(&property, 32, 32, Halves);
    AddEntry(&property, 48, 48, Grey);
    const std::vector<uint32_t> pixels = IconPixels(property.data(), property.size());
    ASSERT_EQ(pixels.size(), 32u * 32u);
    EXPECT_EQ(pixels[0], kRed);
    EXPECT_EQ(pixels[15], kRed);
    EXPECT_EQ(pixels[16], kBlue);
    EXPECT_EQ(pixels[32 * 32 - 1], kBlue);
}

// The 64 entry is the smallest one above 32 and wins even though 128 comes first. Halving it maps
// source columns 30–31 to target 15 (red) and 32–33 to target 16 (blue), on every row.
TEST(IconPixels, ScalesTheNearestLargerEntryDown) {
    std::vector<unsigned long> property;
    AddEntry(&property, 128, 128, Grey);
    AddEntry(&property, 16, 16, Grey);
    AddEntry(&property, 64, 64, Halves);
    const std::vector<uint32_t> pixels = IconPixels(property.data(), property.size());
    ASSERT_EQ(pixels.size(), 32u * 32u);
    for (size_t y = 0; y < 32; ++y) {
        EXPECT_EQ(pixels[y * 32 + 15], kRed) << y;
        EXPECT_EQ(pixels[y * 32 + 16], kBlue) << y;
    }
}

// Only 8 and 16 exist, so the 16 is doubled: target columns 15 and 16 fall on source columns 7 and
// 8, the last red and the first blue.
TEST(IconPixels, ScalesTheLargestUpWhenAllAreSmaller) {
    std::vector<unsigned long> property;
    AddEntry(&property, 8, 8, Grey);
    AddEntry(&property, 16, 16, Halves);
    const std::vector<uint32_t> pixels = IconPixels(property.data(), property.size());
    ASSERT_EQ(pixels.size(), 32u * 32u);
    EXPECT_EQ(pixels[15], kRed);
    EXPECT_EQ(pixels[16], kBlue);
}

TEST(IconPixels, AveragesOnlyTheOpaquePartOfABox) {
    // Two source pixels a target pixel: a transparent black one and an opaque white one
    // make a half transparent white, not a grey.
    std::vector<unsigned long> property{64, 32};
    // Odd indexes are opaque white and even ones fully transparent, so each pair behind a target
    // pixel holds one of each. The result keeps white, with alpha (0xFF + 0) / 2 = 0x7F.
    for (size_t i = 0; i < 64 * 32; ++i) property.push_back(i % 2 ? 0xFFFFFFFFu : 0u);
    const std::vector<uint32_t> pixels = IconPixels(property.data(), property.size());
    ASSERT_EQ(pixels.size(), 32u * 32u);
    EXPECT_EQ(pixels[0], 0x7FFFFFFFu);
}

// Each property yields nothing: no data, a width with no height, sizes whose product wraps, an
// entry one pixel short, and a zero-sized entry.
TEST(IconPixels, RejectsEntriesLargerThanTheProperty) {
    const std::vector<unsigned long> empty;
    EXPECT_TRUE(IconPixels(empty.data(), 0).empty());
    const std::vector<unsigned long> sizeOnly{32};
    EXPECT_TRUE(IconPixels(sizeOnly.data(), sizeOnly.size()).empty());
    // The product of the sizes would wrap to a small number.
    const std::vector<unsigned long> wrapping{1ul << 33, 1ul << 31, 0, 0};
    // Where unsigned long has 64 bits, 2^33 × 2^31 = 2^64 becomes 0, which would match the zero
    // pixels that follow.
    EXPECT_TRUE(IconPixels(wrapping.data(), wrapping.size()).empty());
    std::vector<unsigned long> cut;
    AddEntry(&cut, 32, 32, Halves);
    // Dropping the last value leaves 1023 pixels for an entry that declares 32 × 32 = 1024.
    cut.pop_back();
    EXPECT_TRUE(IconPixels(cut.data(), cut.size()).empty());
    const std::vector<unsigned long> zero{0, 0, 7};
    // A 0×0 entry is refused even though a value follows it.
    EXPECT_TRUE(IconPixels(zero.data(), zero.size()).empty());
}

// A 1000×1000 header with no pixels after it does not cancel the complete 32×32 entry in front of
// it.
TEST(IconPixels, KeepsTheWellFormedEntriesBeforeABrokenOne) {
    std::vector<unsigned long> property;
    AddEntry(&property, 32, 32, Halves);
    property.push_back(1000);
    property.push_back(1000);
    EXPECT_EQ(IconPixels(property.data(), property.size()).size(), 32u * 32u);
}

// Blank means no pixel has non-zero alpha. An empty array is blank, white with alpha 0 is blank,
// and alpha 1 on a single pixel is enough to show.
TEST(IsBlank, AnIconShowsWhenAnyPixelHasSomeOpacity) {
    EXPECT_TRUE(IsBlank({}));
    std::vector<uint32_t> pixels(32 * 32, 0x00FFFFFFu);
    EXPECT_TRUE(IsBlank(pixels));
    pixels[1000] = 0x01000000u;
    EXPECT_FALSE(IsBlank(pixels));
}

// Row 0 is green, row 31 transparent and the rest red. The one half-transparent pixel at row 5,
// column 7 has four distinct bytes, so their order can be read back from the output.
std::vector<uint32_t> TopRowGreenBottomRowClear() {
    std::vector<uint32_t> pixels(32 * 32, kRed);
    for (size_t x = 0; x < 32; ++x) {
        pixels[x] = 0xFF00FF00u;
        pixels[31 * 32 + x] = 0x00000000u;
    }
    pixels[5 * 32 + 7] = 0x80112233u;
    return pixels;
}

TEST(CArgbIconBitmap, DescribesItselfAsA32BitBitmapOf32By32) {
    CArgbIconBitmap bitmap(TopRowGreenBottomRowClear());
    BitmapDescription d;
    ASSERT_TRUE(bitmap.Describe(&d));
    EXPECT_EQ(d.width, 32);
    EXPECT_EQ(d.height, 32);
    EXPECT_EQ(d.planes, 1);
    EXPECT_EQ(d.bitsPerPixel, 32);
}

TEST(CArgbIconBitmap, MakesTheBmpOfAWindowsIconWithBottomUpBgraRows) {
    CArgbIconBitmap bitmap(TopRowGreenBottomRowClear());
    std::string failure;
    const std::vector<uint8_t> bmp = WriteBmp(bitmap, &failure);
    ASSERT_TRUE(failure.empty()) << failure;
    // The size is a 14-byte file header, a 40-byte info header and 4 bytes for each of 32×32
    // pixels, 4150 in all; pixel data starts at 14 + 40 = 54.
    ASSERT_EQ(bmp.size(), 14u + 40u + 32u * 32u * 4u);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(Get32(bmp, 2), bmp.size());
    EXPECT_EQ(Get32(bmp, 10), 54u);
    EXPECT_EQ(Get32(bmp, 14 + 20), 32u * 32u * 4u);  // the image size GetDIBits fills in
    EXPECT_EQ(Get32(bmp, 14 + 32), 0u);              // no colour table
    const size_t pixels = 54;
    // The file's first row is the icon's bottom one.
    EXPECT_EQ(Get32(bmp, pixels), 0x00000000u);
    // A row is 32 × 4 = 128 bytes, so the file's last row, at 31 × 128, is the icon's green top
    // row.
    EXPECT_EQ(Get32(bmp, pixels + 31 * 128), 0xFF00FF00u);
    // Byte order blue, green, red, alpha.
    const size_t at = pixels + (31 - 5) * 128 + 7 * 4;
    EXPECT_EQ(bmp[at], 0x33);
    EXPECT_EQ(bmp[at + 1], 0x22);
    EXPECT_EQ(bmp[at + 2], 0x11);
    EXPECT_EQ(bmp[at + 3], 0x80);
}

// The header size of 40 goes at offset 0, width and height little-endian at 4 and 8, one plane at
// 12 and the bit count at 14. The rest of the 52 bytes stays zero.
std::vector<uint8_t> Header(int32_t width, int32_t height, uint16_t bits) {
    std::vector<uint8_t> info(40 + 12);
    info[0] = 40;
    for (int i = 0; i < 4; ++i) {
        info[4 + i] = static_cast<uint8_t>(static_cast<uint32_t>(width) >> (8 * i));
        info[8 + i] = static_cast<uint8_t>(static_cast<uint32_t>(height) >> (8 * i));
    }
    info[12] = 1;
    info[14] = static_cast<uint8_t>(bits);
    return info;
}

// A negative height asks for top-down rows, so the green top row is copied first. Asking for 2
// lines writes 256 bytes, and the 0xEE fill after them stays.
TEST(CArgbIconBitmap, CopiesTopDownForANegativeHeightAndOnlyTheLinesAskedFor) {
    CArgbIconBitmap bitmap(TopRowGreenBottomRowClear());
    std::vector<uint8_t> info = Header(32, -32, 32);
    std::vector<uint8_t> pixels(32 * 128, 0xEE);
    EXPECT_EQ(bitmap.ReadRows(2, info.data(), info.size(), pixels.data(), pixels.size()), 2);
    EXPECT_EQ(Get32(pixels, 0), 0xFF00FF00u);
    EXPECT_EQ(Get32(pixels, 128), kRed);
    EXPECT_EQ(pixels[2 * 128], 0xEE);  // the third line is left alone
}

// ReadRows answers 0 for each of these: 24 bits, a 16×16 size, a height of 31, a header shorter
// than 40 bytes, a pixel buffer one byte short of 32 × 128, and zero lines.
TEST(CArgbIconBitmap, RefusesOtherFormatsAndShortBuffers) {
    CArgbIconBitmap bitmap(TopRowGreenBottomRowClear());
    std::vector<uint8_t> pixels(32 * 128);
    for (const auto& info : {Header(32, 32, 24), Header(16, 16, 32), Header(32, 31, 32)}) {
        std::vector<uint8_t> copy = info;
        EXPECT_EQ(bitmap.ReadRows(32, copy.data(), copy.size(), pixels.data(), pixels.size()), 0);
    }
    std::vector<uint8_t> info = Header(32, 32, 32);
    EXPECT_EQ(bitmap.ReadRows(32, info.data(), 39, pixels.data(), pixels.size()), 0);
    EXPECT_EQ(bitmap.ReadRows(32, info.data(), info.size(), pixels.data(), pixels.size() - 1), 0);
    EXPECT_EQ(bitmap.ReadRows(0, info.data(), info.size(), pixels.data(), pixels.size()), 0);
}

}  // namespace
