/*
 * Checks how CWindowRegistry turns the fake desktop's windows into keys on Refresh. It covers
 * which windows are listed, how equal titles are told apart, when a refresh counts as a change,
 * and how each key's program path is read. KeysOf copies the keys in the order Windows() iterates
 * them, which the first test shows to be the byte order of the encoded keys.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/WindowRig.h"

namespace {

using Keys = std::vector<std::string>;

Keys KeysOf(const CWindowRegistry& registry) {
    Keys keys;
    for (const auto& entry : registry.Windows()) keys.push_back(entry.first);
    return keys;
}

TEST(WindowRegistry, KeysAreEncodedTitlesInByteOrder) {
    WindowRig rig;
    rig.windows.images[7] = "a.exe";
    rig.windows.images[8] = "d.exe";
    rig.windows.Add(0x10, "A", 7);
    rig.windows.Add(0x20, "d", 8);
    // KeyOf("d") is -1|-2|100|0 and KeyOf("A") is -1|-2|65|0. They first differ at '1' against
    // '6'.
    rig.registry.Refresh();
    // "|100" sorts before "|65": the order is that of the encoded keys, not of the titles.
    EXPECT_EQ(KeysOf(rig.registry), (Keys{KeyOf("d"), KeyOf("A")}));
    EXPECT_EQ(rig.registry.ImagePathOf(KeyOf("A")), u"a.exe");  // the key names its process
    EXPECT_EQ(rig.registry.ImagePathOf(KeyOf("d")), u"d.exe");
    EXPECT_EQ(rig.registry.Windows().at(KeyOf("d")), 0x20u);
}

TEST(WindowRegistry, SkipsOwnedInvisibleUntitledAndTheProgramManager) {
    WindowRig rig;
    rig.windows.Add(0x10, "Owned").parent = 0x99;
    rig.windows.Add(0x11, "Hidden").visible = false;
    rig.windows.Add(0x12, "");
    rig.windows.Add(0x13, "Program Manager");
    rig.windows.Add(0x14, "program manager");
    rig.registry.Refresh();
    // Only the lowercase title survives, so the Program Manager match is case-sensitive. An owner,
    // invisibility or an empty title each leave a window out.
    EXPECT_EQ(KeysOf(rig.registry), Keys{KeyOf("program manager")});
}

TEST(WindowRegistry, LaterWindowsOfATitleAreNumberedOrLeftOut) {
    WindowRig rig;
    rig.windows.Add(0x10, "Report");
    rig.windows.Add(0x11, "Report");
    rig.windows.Add(0x12, "Report").hasChild = false;
    rig.windows.Add(0x13, "Report");
    rig.registry.Refresh();
    const auto& handles = rig.registry.Windows();
    // The window with hasChild false is left out and uses up no number, so 0x13 is the third
    // listed and gets (3).
    ASSERT_EQ(handles.size(), 3u);
    EXPECT_EQ(handles.at(KeyOf("Report")), 0x10u);
    EXPECT_EQ(handles.at(KeyOf("Report (2)")), 0x11u);
    EXPECT_EQ(handles.at(KeyOf("Report (3)")), 0x13u);
}

TEST(WindowRegistry, NumberingStepsOverATitleThatAlreadyCarriesANumber) {
    WindowRig rig;
    rig.windows.Add(0x10, "X (2)");
    rig.windows.Add(0x11, "X");
    rig.windows.Add(0x12, "X");
    rig.registry.Refresh();
    const auto& handles = rig.registry.Windows();
    ASSERT_EQ(handles.size(), 3u);
    EXPECT_EQ(handles.at(KeyOf("X (2)")), 0x10u);
    EXPECT_EQ(handles.at(KeyOf("X")), 0x11u);
    // The first candidate for 0x12, X (2), is already taken by 0x10, so it moves on to X (3).
    EXPECT_EQ(handles.at(KeyOf("X (3)")), 0x12u);
}

TEST(WindowRegistry, TitlesTooLongToEncodeEndTheDuplicateRule) {
    WindowRig rig;
    const std::string huge(500, 'a');
    const std::string edge(397, 'b');  // fits alone, not with " (2)"
    rig.windows.Add(0x10, huge);
    rig.windows.Add(0x11, huge);  // its every candidate is the empty text's key
    rig.windows.Add(0x12, edge);
    rig.windows.Add(0x13, edge);
    rig.windows.Add(0x14, "Next");
    rig.registry.Refresh();
    const auto& handles = rig.registry.Windows();
    // 500 units encode as the marker -1|-2, and the second huge window can only produce that taken
    // key. edge with " (2)" is 401 units, which is also the marker. So both are left out.
    EXPECT_EQ(handles.size(), 3u);
    EXPECT_EQ(handles.at("-1|-2"), 0x10u);
    EXPECT_EQ(handles.at(KeyOf(edge)), 0x12u);
    EXPECT_EQ(handles.at(KeyOf("Next")), 0x14u);
}

TEST(WindowRegistry, ChangedMeansADifferentNumberOfWindows) {
    WindowRig rig;
    rig.windows.images[1] = "C:\\one.exe";
    EXPECT_FALSE(rig.registry.Refresh());  // empty before and after
    rig.windows.Add(0x10, "One");
    rig.windows.Add(0x11, "Two");
    EXPECT_TRUE(rig.registry.Refresh());
    rig.windows.windows[1] = FakeWindowSystem::Window{0x12, "Three", 1};
    // Same count with a different window: no change is reported, yet the keys and paths are
    // updated.
    EXPECT_FALSE(rig.registry.Refresh());
    EXPECT_EQ(KeysOf(rig.registry), (Keys{KeyOf("One"), KeyOf("Three")}));
    EXPECT_EQ(rig.registry.ImagePathOf(KeyOf("One")), u"C:\\one.exe");
    rig.windows.windows.clear();
    EXPECT_TRUE(rig.registry.Refresh());
    // Once a window leaves the registry, its key no longer yields a path.
    EXPECT_EQ(rig.registry.ImagePathOf(KeyOf("One")), u"");
}

TEST(WindowRegistry, ImagePathsAreReadOncePerProcessAndRetriedWhenUnreadable) {
    WindowRig rig;
    rig.windows.images[7] = "C:\\windows\\notepad.exe";
    rig.windows.Add(0x10, "a.txt", 7);
    rig.windows.Add(0x11, "b.txt", 7);
    rig.windows.Add(0x12, "Locked 1", 9);
    rig.windows.Add(0x13, "Locked 2", 9);
    rig.windows.Add(0x14, "Locked 3", 9);
    rig.registry.Refresh();
    // Process 7's path is read once and serves both of its windows. Process 9 has no path in the
    // fake, so each of its three windows tries again.
    EXPECT_EQ(rig.windows.opens[7], 1);
    EXPECT_EQ(rig.windows.opens[9], 3);
    EXPECT_EQ(rig.registry.ImagePathOf(KeyOf("a.txt")), u"C:\\windows\\notepad.exe");
    EXPECT_EQ(rig.registry.ImagePathOf(KeyOf("b.txt")), u"C:\\windows\\notepad.exe");
    EXPECT_EQ(rig.registry.ImagePathOf(KeyOf("Locked 2")), u"");
    // The windows of the process that can't be opened are listed all the same.
    EXPECT_EQ(rig.registry.Windows().size(), 5u);
}

TEST(WindowRegistry, EachRefreshReadsTheProgramsAfresh) {
    WindowRig rig;
    rig.windows.images[7] = "C:\\old.exe";
    rig.windows.Add(0x10, "Doc", 7);
    rig.registry.Refresh();
    // The process id now belongs to another program.
    rig.windows.images[7] = "C:\\new.exe";
    rig.registry.Refresh();
    // The process is opened again on the second refresh, so the path follows the new program.
    EXPECT_EQ(rig.windows.opens[7], 2);
    EXPECT_EQ(rig.registry.ImagePathOf(KeyOf("Doc")), u"C:\\new.exe");
    // A key never listed gives the empty path.
    EXPECT_EQ(rig.registry.ImagePathOf(KeyOf("Gone")), u"");
}

}  // namespace
