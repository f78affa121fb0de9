/*
 * Checks WriteBmp and SendWindowIcon against the fake window system. Writer puts a single icon
 * into the fake's icon table and runs WriteBmp on it inside WithFileIcon. It shows any failure
 * text through the fake's ShowMessageBox, so a test sees both the bytes and the messages. IconOf
 * describes an icon whose every line is copied, so GetDIBits succeeds unless a test changes a
 * field. Icons lists three windows and drains that list's send, so each later Received() holds
 * only what the icon request sent.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "desktop/BitmapWriter.h"
#include "desktop/WindowIcon.h"
#include "fakes/WindowRig.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Icon = FakeWindowSystem::Icon;

uint32_t Read32(const Bytes& b, size_t at) {
    // Reads four bytes, low byte first. The top byte is cast before the shift, so a value of 0x80
    // or more lands in bit 31 of an unsigned number rather than in an int's sign bit.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t Read16(const Bytes& b, size_t at) {
    // Two bytes, low byte first, as the BMP header fields are stored.
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

// WriteBmp of one icon on the fake's screen.
struct Writer {
    explicit Writer(Icon icon) { windows.icons["icon"] = icon; }
    Bytes Write() {
        Bytes bmp;
        std::string failure;
        windows.WithFileIcon(u"icon", [&](IDeviceBitmap& b) { bmp = WriteBmp(b, &failure); });
        if (!failure.empty()) windows.ShowMessageBox(failure);
        return bmp;
    }
    FakeWindowSystem windows;
};

Icon IconOf(int32_t width, int32_t height, uint16_t bits) {
    Icon icon;
    icon.description = {width, height, 1, bits};
    icon.linesCopied = height;
    return icon;
}

TEST(BitmapWriter, SizesOfAThirtyTwoPixelIconAtEachDepth) {
    // Each length is 54 header bytes, plus four bytes per colour entry, plus the image. At 16 bits
    // that is 54 + 4 × 65536 + 2048 = 264246. At 1 bit a 32-pixel row is 4 bytes, so the file is
    // 54 + 8 + 128 = 190.
    const struct {
        uint16_t bits;
        uint32_t colours;
        uint32_t image;
        size_t length;
    } cases[] = {{32, 0, 4096, 4150},  {24, 0, 3072, 3126}, {16, 65536, 2048, 264246},
                 {8, 256, 1024, 2102}, {4, 16, 512, 630},   {1, 2, 128, 190}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        Writer w(IconOf(32, 32, c.bits));
        const Bytes bmp = w.Write();
        ASSERT_EQ(bmp.size(), c.length);
        EXPECT_EQ(Read32(bmp, 2), c.length);             // file size
        EXPECT_EQ(Read32(bmp, 10), 54 + 4 * c.colours);  // pixel offset
        EXPECT_EQ(Read16(bmp, 28), c.bits);              // the bitmap's own depth
        EXPECT_EQ(Read32(bmp, 34), c.image);             // image size
        EXPECT_EQ(Read32(bmp, 46), c.colours);           // colours used
        // The fake recorded 32 lines in its GetDIBits call.
        EXPECT_EQ(w.windows.dibLines, 32u);
        EXPECT_EQ(bmp.back(), 0xAB);
    }
}

TEST(BitmapWriter, HeadersAreLittleEndianAndPacked) {
    Writer w(IconOf(48, 40, 8));
    const Bytes bmp = w.Write();
    const Bytes start(bmp.begin(), bmp.begin() + 54);
    // The expected bytes trace a 48 × 40 image at 8 bits. Rows of 48 bytes give 1920 (0x780) image
    // bytes and the table adds 1024. So the file is 54 + 1024 + 1920 = 2998 (0xBB6) bytes, and
    // pixels start at 1078 (0x436).
    const Bytes expected = {
        'B', 'M', 0xB6, 0x0B, 0,    0, 0, 0, 0,  0, 0x36, 4, 0, 0,        // file header
        40,  0,   0,    0,    48,   0, 0, 0, 40, 0, 0,    0, 1, 0, 8, 0,  // size, W, H, P, B
        0,   0,   0,    0,    0x80, 7, 0, 0,                              // BI_RGB, 1920 bytes
        0,   0,   0,    0,    0,    0, 0, 0,                              // resolutions
        0,   1,   0,    0,    0,    0, 0, 0};                             // 256 colours, 0
    EXPECT_EQ(start, expected);
    EXPECT_EQ(bmp.size(), 54u + 1024 + 1920);
    EXPECT_EQ(bmp[54], 0x10);  // the colour table as GetDIBits filled it
    EXPECT_EQ(bmp[58], 0x10);
    EXPECT_EQ(bmp[62], 0);  // entries it left alone stay 0
}

TEST(BitmapWriter, OneBitRowsOfOddWidthFitTheBufferAndTheFile) {
    // 33 pixels need 5 bytes, but each row GetDIBits writes is padded to 8.
    Writer w(IconOf(33, 10, 1));
    const Bytes bmp = w.Write();
    // No write went past the buffer handed to GetDIBits, and that buffer held the full 10 padded
    // rows of 8 bytes.
    EXPECT_TRUE(w.windows.CallsOf("overrun").empty());
    EXPECT_GE(w.windows.dibPixelSize, 80u);
    // The header, then a two-entry colour table of 8 bytes, then 80 bytes of rows.
    ASSERT_EQ(bmp.size(), 54u + 8 + 80);
    EXPECT_EQ(Read32(bmp, 34), 80u);
    EXPECT_EQ(Read32(bmp, 2), bmp.size());
}

TEST(BitmapWriter, SizesAreReadBackFromWhatGetDIBitsLeft) {
    Icon icon = IconOf(32, 32, 16);
    icon.reportedColours = 0;  // no table for 16 bits after all
    Writer w(icon);
    const Bytes bmp = w.Write();
    // With no colour table reported, the pixels start right after the 54 header bytes.
    ASSERT_EQ(bmp.size(), 54u + 2048);
    EXPECT_EQ(Read32(bmp, 10), 54u);
    EXPECT_EQ(Read32(bmp, 46), 0u);

    Icon claims = IconOf(32, 32, 32);
    claims.reportedImageSize = 1u << 30;  // more than was allocated: the buffer bounds it
    claims.reportedColours = 1000;
    Writer big(claims);
    // 4150 is 54 + 4096: neither the claimed image size nor the 1000 colours makes the file grow.
    EXPECT_EQ(big.Write().size(), 4150u);
}

TEST(BitmapWriter, EachFailureShowsItsMessageAndGivesNothing) {
    Icon mono = IconOf(32, 32, 32);
    mono.described = false;
    // 2^20 × 2^20 pixels at four bytes each is 4 TiB, so the allocation step reports its failure.
    Icon huge = IconOf(1 << 20, 1 << 20, 32);
    Icon noBits = IconOf(32, 32, 32);
    noBits.linesCopied = 0;
    const struct {
        Icon icon;
        const char* message;
    } cases[] = {{mono, "Could not retrieve bitmap info"},
                 {huge, "writeBMP::Could not allocate memory"},
                 {noBits, "writeBMP::GetDIB error"},
                 {IconOf(0, 32, 32), "Could not retrieve bitmap info"}};
    // Every case yields an empty result and exactly one message box, naming the step that failed.
    // A zero width gives the same message as a bitmap that could not be described.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        Writer w(c.icon);
        EXPECT_TRUE(w.Write().empty());
        EXPECT_EQ(w.windows.messageBoxes, std::vector<std::string>{c.message});
    }
}

// Two windows of the notepad process, one of a process that can't be opened.
struct Icons : WindowRig {
    Icons() {
        windows.images[7] = "C:\\windows\\notepad.exe";
        windows.icons["C:\\windows\\notepad.exe"] = IconOf(32, 32, 32);
        windows.Add(0x10, "a.txt", 7);
        windows.Add(0x11, "b.txt", 7);
        // Process 9 has no entry in the fake's image table, so this window has no program path.
        windows.Add(0x12, "Locked", 9);
        registry.SendWindowList(false);
        Received();
    }
};

TEST(SendWindowIcon, HeaderKeyPathLengthThenTheBmpInOneSend) {
    Icons i;
    i.registry.SendWindowIcon(KeyOf("b.txt"));
    const std::string header =
        "439:" + KeyOf("b.txt") + ":" + KeyOf("C:\\windows\\notepad.exe") + ":4150\n";
    const std::string sent = i.Received();
    // The length field counts the 4150 BMP bytes only, and nothing follows them.
    ASSERT_EQ(sent.size(), header.size() + 4150);
    EXPECT_EQ(sent.substr(0, header.size()), header);
    EXPECT_EQ(sent.substr(header.size(), 2), "BM");
    EXPECT_EQ(i.SendCalls(), 2u);
    // One release is recorded, for the one icon taken.
    EXPECT_EQ(i.windows.CallsOf("released").size(), 1u);
}

TEST(SendWindowIcon, OnlyKeysOfTheLastListAreAnswered) {
    Icons i;
    // A path's key is no window key, so it gets no answer even though that path has an icon.
    i.registry.SendWindowIcon(KeyOf("C:\\windows\\notepad.exe"));  // a path, not a key
    i.registry.SendWindowIcon(KeyOf("Nothing"));
    EXPECT_EQ(i.Received(), "");
    EXPECT_TRUE(i.windows.CallsOf("ExtractIconW").empty());
    // A window gone since the list still answers until the next enumeration.
    i.windows.windows.erase(i.windows.windows.begin());
    i.registry.SendWindowIcon(KeyOf("a.txt"));
    EXPECT_NE(i.Received(), "");
    // Enumerating again drops a.txt's key, and only then does its request go unanswered.
    i.registry.SendWindowList(false);
    i.Received();
    i.registry.SendWindowIcon(KeyOf("a.txt"));
    EXPECT_EQ(i.Received(), "");
}

TEST(SendWindowIcon, AProcessWithoutPathTriesTheEmptyPathWithoutReopeningIt) {
    Icons i;
    i.registry.SendWindowIcon(KeyOf("Locked"));
    // ExtractIconW is called with the empty path. opens[9] shows the process is not opened again
    // for the icon.
    EXPECT_EQ(i.windows.CallsOf("ExtractIconW"), std::vector<std::string>{"ExtractIconW()"});
    EXPECT_EQ(i.windows.opens[9], 1);  // only the list's enumeration opened it
    EXPECT_EQ(i.Received(), "");
}

TEST(SendWindowIcon, AFailedBitmapSendsNothing) {
    Icons i;
    i.windows.icons["C:\\windows\\notepad.exe"].linesCopied = 0;
    i.registry.SendWindowIcon(KeyOf("a.txt"));
    // The failed WriteBmp sends nothing at all, not even the header, and its one message box is
    // shown.
    EXPECT_EQ(i.Received(), "");
    EXPECT_EQ(i.windows.messageBoxes.size(), 1u);
}

TEST(IconMessageHeader, LengthCountsOnlyTheBitmap) {
    EXPECT_EQ(IconMessageHeader("-1|-2|65|0", "-1|-2", 4150), "439:-1|-2|65|0:-1|-2:4150\n");
}

}  // namespace
