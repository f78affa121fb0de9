/*
 * Checks CDesktopWindowSystem, which turns a shell's window list into the handle-based calls of
 * IWindowSystem. Each test fills a FakeShellList with DesktopWindow records and enumerates through
 * EnumWindows to learn the handles. It then asks for titles, the foreground window, visibility and
 * program paths by handle. Commands sent by handle show up in the fake's asked log as "activate
 * id" or "close id", so a test can read which shell id each handle reached. The FakeWindowSystem
 * goes in as the second constructor argument and is never called directly here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/FakeWindowSystem.h"
#include "platform/wayland/DesktopWindowSystem.h"

namespace {

// Always reports itself available and returns whatever the test put in windows. Each command is
// stored as text, so the test can compare both the targets and the order of requests.
class FakeShellList : public IDesktopWindowList {
public:
    bool Available() override { return true; }
    std::vector<DesktopWindow> Windows() override { return windows; }
    void Activate(const std::string& id) override { asked.push_back("activate " + id); }
    void Close(const std::string& id) override { asked.push_back("close " + id); }

    std::vector<DesktopWindow> windows;
    std::vector<std::string> asked;
};

DesktopWindow Window(const std::string& id, const std::string& title, bool active = false) {
    DesktopWindow window;
    window.id = id;
    window.title = title;
    window.active = active;
    return window;
}

// The callback records every handle and returns true each time; the tests expect one handle per
// listed window, in list order.
std::vector<WindowHandle> Listed(IWindowSystem& windows) {
    std::vector<WindowHandle> handles;
    windows.EnumWindows([&](WindowHandle handle) {
        handles.push_back(handle);
        return true;
    });
    return handles;
}

// The core keys its window list by handle: a window keeps its handle for as long as the shell
// lists it, and commands go to the window the device saw, even after others came and went.
TEST(DesktopWindowSystem, HandlesFollowTheShellsIdsAcrossLists) {
    FakeShellList list;
    FakeWindowSystem fallback;
    CDesktopWindowSystem windows(list, fallback);
    // Window "a" is the active one, so the foreground handle must be the first one listed.
    list.windows = {Window("a", "Notes", true), Window("b", "Окно заметок")};
    const std::vector<WindowHandle> first = Listed(windows);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(windows.GetForegroundWindow(), first[0]);
    EXPECT_EQ(windows.Title(first[1]), u"Окно заметок");

    // Second listing: "a" is gone, "c" is new and "b" stays. So "b" keeps its old handle and takes
    // its new title, while the old handle of "a" no longer counts as visible.
    list.windows = {Window("c", "New", true), Window("b", "Renamed")};
    const std::vector<WindowHandle> second = Listed(windows);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[1], first[1]);
    EXPECT_NE(second[0], first[0]);
    EXPECT_EQ(windows.Title(second[1]), u"Renamed");
    EXPECT_FALSE(windows.IsWindowVisible(first[0]));

    windows.SetForegroundWindow(second[1]);
    windows.PostCloseMessage(second[0]);
    windows.PostCloseMessage(first[0]);  // gone: nothing to ask
    // The log follows the call order, with activate before close.
    EXPECT_EQ(list.asked, (std::vector<std::string>{"activate b", "close c"}));
}

// The same desktopFile field gives a program path when it holds a desktop file path, and none when
// it holds a plain executable path. OwnerProcess maps each handle to the value that ProgramPath
// resolves.
TEST(DesktopWindowSystem, OnlyADesktopFileIsAProgram) {
    FakeShellList list;
    FakeWindowSystem fallback;
    CDesktopWindowSystem windows(list, fallback);
    DesktopWindow app = Window("a", "Editor");
    app.desktopFile = "/usr/share/applications/org.example.Editor.desktop";
    DesktopWindow other = Window("b", "Other");
    other.desktopFile = "/usr/bin/editor";
    list.windows = {app, other};
    const std::vector<WindowHandle> handles = Listed(windows);
    ASSERT_EQ(handles.size(), 2u);
    std::u16string path;
    ASSERT_TRUE(windows.ProgramPath(windows.OwnerProcess(handles[0]), &path));
    EXPECT_EQ(path, u"/usr/share/applications/org.example.Editor.desktop");
    EXPECT_FALSE(windows.ProgramPath(windows.OwnerProcess(handles[1]), &path));
}

}  // namespace
