#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/WindowSystem.h"
#include "platform/wayland/DesktopApps.h"
#include "platform/wayland/DesktopIcons.h"
#include "platform/wayland/DesktopWindowList.h"

// The application windows as a desktop shell's own list tells them (KWin, GNOME Shell). Each
// window keeps its handle while the shell lists it; a window's "process" is the window itself
// and its program the application's desktop file, whose icon the device gets. The shell gives
// no positions to move windows by: the drag does nothing. Launching a path and message boxes
// go through the fallback. GUI thread only.
class CDesktopWindowSystem : public IWindowSystem {
public:
    CDesktopWindowSystem(IDesktopWindowList& list, IWindowSystem& fallback)
        : m_list(list), m_fallback(fallback) {}

    WindowHandle WindowAt(ScreenPoint) override { return 0; }
    WindowHandle TopLevelOf(WindowHandle window) override;
    bool IsMinimizeOrCloseBox(WindowHandle, ScreenPoint) override { return false; }
    bool GetVirtualScreenRect(ScreenRect* rect) override;
    bool GetWindowRect(WindowHandle, ScreenRect*) override { return false; }
    void MoveWindow(WindowHandle, const ScreenRect&) override {}
    // Asks the shell afresh; in its order.
    void EnumWindows(const std::function<bool(WindowHandle)>& visit) override;
    WindowHandle GetParent(WindowHandle) override { return 0; }
    bool IsWindowVisible(WindowHandle window) override;
    std::u16string Title(WindowHandle window) override;
    bool HasChildWindow(WindowHandle window) override;
    uint32_t OwnerProcess(WindowHandle window) override;
    // The window's desktop file.
    bool ProgramPath(uint32_t processId, std::u16string* path) override;
    WindowHandle GetForegroundWindow() override;
    bool IsIconic(WindowHandle window) override;
    // Activating a minimized window restores it.
    void RestoreWindow(WindowHandle) override {}
    void SetForegroundWindow(WindowHandle window) override;
    void PostCloseMessage(WindowHandle window) override;
    // A desktop file starts its application; any other path goes to the fallback.
    void OpenFile(WindowHandle owner, const std::u16string& file) override;
    bool WithFileIcon(const std::u16string& path,
                      const std::function<void(IDeviceBitmap&)>& use) override;
    void ShowMessageBox(const std::string& text) override { m_fallback.ShowMessageBox(text); }

private:
    struct Known {
        DesktopWindow window;
        // The desktop file found for the window's application; looked up once.
        std::string desktopFile;
        bool lookedUp = false;
    };

    // Takes the shell's list now, keeping the handles of windows it had listed before.
    void Refresh();
    Known* Find(WindowHandle window);

    IDesktopWindowList& m_list;
    IWindowSystem& m_fallback;
    std::map<WindowHandle, Known> m_windows;
    // The handles in the shell's order, as last listed.
    std::vector<WindowHandle> m_order;
    WindowHandle m_nextHandle = 1;
    CDesktopIcons m_icons;
    CDesktopFileFinder m_desktopFiles;
};
