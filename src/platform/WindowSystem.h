#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/Geometry.h"

// The size and depth of an icon's colour bitmap.
struct BitmapDescription {
    int32_t width = 0;
    int32_t height = 0;
    uint16_t planes = 0;
    uint16_t bitsPerPixel = 0;
};

// The colour bitmap of a program's icon, as the screen shows it.
class IDeviceBitmap {
public:
    virtual ~IDeviceBitmap() = default;
    // False when there is no colour bitmap to describe.
    virtual bool Describe(BitmapDescription* description) = 0;
    // The pixel rows, bottom-up from line 0, in the layout that a BMP file's information
    // header asks for: header is that 40-byte header followed by room for the colour table
    // (headerSize bytes in all), and the table, the image size and the colour count in it
    // are filled in as the rows are read; rows holds rowsSize bytes, enough for the rows the
    // header asks for. Returns the lines read, 0 on failure.
    virtual int ReadRows(uint32_t lines, uint8_t* header, size_t headerSize, uint8_t* rows,
                         size_t rowsSize) = 0;
};

// The desktop's top-level windows, their processes, and the shell, as the window list, the
// icons and the window actions use them. GUI thread only.
// Titles and paths are UTF-16: the units a window key carries, and the system's own text on
// Windows, so no unit is lost or changed on the way.
class IWindowSystem {
public:
    virtual ~IWindowSystem() = default;

    // The window at a point of the screen; 0 when none.
    virtual WindowHandle WindowAt(ScreenPoint point) = 0;
    // The top-level window that holds this one, the window itself when it is one; 0 when
    // it can't be read.
    virtual WindowHandle TopLevelOf(WindowHandle window) = 0;
    // Whether the point lies on the minimize or close box of a window of the server's own;
    // only a front end with a window of its own asks.
    virtual bool IsMinimizeOrCloseBox(WindowHandle window, ScreenPoint point) = 0;
    // The rectangle around every monitor, in the coordinates windows are placed in; its
    // left and top may be negative when a monitor lies left of or above the primary one.
    virtual bool GetVirtualScreenRect(ScreenRect* rect) = 0;
    virtual bool GetWindowRect(WindowHandle window, ScreenRect* rect) = 0;
    virtual void MoveWindow(WindowHandle window, const ScreenRect& rect) = 0;

    // EnumWindows: front to back in Z order, for as long as visit returns true.
    virtual void EnumWindows(const std::function<bool(WindowHandle)>& visit) = 0;
    virtual WindowHandle GetParent(WindowHandle window) = 0;
    virtual bool IsWindowVisible(WindowHandle window) = 0;
    // The whole title as the desktop gives it; empty when it can't be read.
    virtual std::u16string Title(WindowHandle window) = 0;
    // GetWindow with GW_CHILD gives a window.
    virtual bool HasChildWindow(WindowHandle window) = 0;
    // The process that owns the window; 0 when unknown.
    virtual uint32_t OwnerProcess(WindowHandle window) = 0;
    // The path of the program a process runs; false when it can't be read.
    virtual bool ProgramPath(uint32_t processId, std::u16string* path) = 0;

    virtual WindowHandle GetForegroundWindow() = 0;
    virtual bool IsIconic(WindowHandle window) = 0;
    virtual void RestoreWindow(WindowHandle window) = 0;  // ShowWindow with SW_RESTORE
    virtual void SetForegroundWindow(WindowHandle window) = 0;
    virtual void PostCloseMessage(WindowHandle window) = 0;  // WM_CLOSE, both parameters 0
    // Opens the file as the desktop's shell does: a program is started.
    virtual void OpenFile(WindowHandle owner, const std::u16string& file) = 0;

    // When the program's file yields an icon (its first, at the large-icon size), hands its
    // colour bitmap to use and releases it before it returns. False when there is no icon.
    virtual bool WithFileIcon(const std::u16string& path,
                              const std::function<void(IDeviceBitmap&)>& use) = 0;
    // A message box with an OK button on the server's desktop; the text is ASCII.
    virtual void ShowMessageBox(const std::string& text) = 0;
};
