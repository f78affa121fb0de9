// Titles and program paths outside the ANSI code page, from the desktop to the device and
// back, on the fake desktop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/WindowRig.h"
#include "platform/common/Utf16Text.h"

namespace {

const std::vector<std::string> kTitles = {"Окно заметок", "Παράθυρο", "日本語のメモ",
                                          "Notes 🎵 café"};

struct UnicodeDesktop : WindowRig {
    UnicodeDesktop() {
        windows.images[3] = "C:\\Программы\\notepad.exe";
        for (size_t i = 0; i < kTitles.size(); ++i) {
            windows.Add(0x10 + i, kTitles[i], 3);
        }
        registry.SendWindowList(false);
        list = Received();
    }
    std::string list;
};

TEST(UnicodeWindows, EveryTitleIsListedUnderTheKeyOfItsExactUnits) {
    UnicodeDesktop d;
    ASSERT_EQ(d.registry.Windows().size(), kTitles.size());
    for (size_t i = 0; i < kTitles.size(); ++i) {
        EXPECT_EQ(d.registry.Windows().at(KeyOf(kTitles[i])), 0x10 + i) << kTitles[i];
        EXPECT_NE(d.list.find(":" + KeyOf(kTitles[i])), std::string::npos) << kTitles[i];
    }
    // The emoji travels as its surrogate pair, D83C DFB5.
    EXPECT_EQ(KeyOf("🎵"), "-1|-2|60|216|181|223");
    EXPECT_EQ(d.list.find('?'), std::string::npos);
}

TEST(UnicodeWindows, EqualTitlesAreNumberedAndTooLongOnesLeftOut) {
    WindowRig rig;
    rig.windows.Add(0x10, "日本語のメモ");
    rig.windows.Add(0x11, "日本語のメモ");
    // 399 units in all: listed. Its numbered copy is too long and encodes as the marker
    // alone, as does a title of 400 units; the marker is listed once.
    std::string longest;
    for (int i = 0; i < 199; ++i) longest += "🎵";
    rig.windows.Add(0x12, longest + "x");
    rig.windows.Add(0x13, longest + "x");
    rig.windows.Add(0x14, longest + "🎵");
    rig.registry.Refresh();
    const auto& handles = rig.registry.Windows();
    EXPECT_EQ(handles.size(), 4u);
    EXPECT_EQ(handles.at(KeyOf("日本語のメモ (2)")), 0x11u);
    EXPECT_EQ(handles.at(KeyOf(longest + "x")), 0x12u);
    EXPECT_EQ(handles.at("-1|-2"), 0x13u);
}

TEST(UnicodeWindows, ActivationFindsTheWindowByItsKey) {
    UnicodeDesktop d;
    d.registry.ActivateApplication(KeyOf("Notes 🎵 café"));
    EXPECT_EQ(d.windows.foreground, 0x13u);
    EXPECT_TRUE(d.windows.CallsOf("ShellExecuteW").empty());
}

TEST(UnicodeWindows, TheIconNamesThePathThatLaunchesTheProgram) {
    UnicodeDesktop d;
    d.windows.icons["C:\\Программы\\notepad.exe"] = FakeWindowSystem::Icon{};
    d.registry.SendWindowIcon(KeyOf("Παράθυρο"));
    const std::string path = KeyOf("C:\\Программы\\notepad.exe");
    EXPECT_EQ(d.Received().substr(0, 4 + KeyOf("Παράθυρο").size() + path.size() + 2),
              "439:" + KeyOf("Παράθυρο") + ":" + path + ":");
    d.registry.ActivateApplication(path);
    EXPECT_EQ(d.windows.calls.back(), "ShellExecuteW(2304,open,C:\\Программы\\notepad.exe)");
}

TEST(Utf16Text, Utf8ConvertsBothWaysWithSurrogatePairs) {
    EXPECT_EQ(Utf16FromUtf8("Notes 🎵 café", BadUtf8::kReplace), u"Notes \U0001F3B5 caf\u00E9");
    for (const std::string& title : kTitles) {
        EXPECT_EQ(Utf8FromUtf16(Utf16FromUtf8(title, BadUtf8::kReplace)), title);
    }
}

TEST(Utf16Text, BadBytesAreReplacedInTitlesAndEscapedInPaths) {
    // A Latin-1 byte, an overlong slash, an encoded surrogate, a cut-off sequence.
    const std::string bad = "/opt/caf\xE9/\xC0\xAF/\xED\xA0\x80/\xE6\x97";
    EXPECT_EQ(Utf16FromUtf8(bad, BadUtf8::kReplace),
              u"/opt/caf\uFFFD/\uFFFD\uFFFD/\uFFFD\uFFFD\uFFFD/\uFFFD\uFFFD");
    const std::u16string escaped = Utf16FromUtf8(bad, BadUtf8::kEscape);
    EXPECT_EQ(escaped.substr(0, 9), u"/opt/caf\xDCE9");
    EXPECT_EQ(Utf8FromUtf16(escaped), bad);  // the path leads back to the very file
    // Lone surrogates that escape no byte become U+FFFD.
    EXPECT_EQ(Utf8FromUtf16(std::u16string{u'a', u'\xD83C', u'b', u'\xDC10'}),
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD");
}

}  // namespace
