#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A desktop's own list of its application windows, as a desktop shell that keeps it to itself
// (KWin, GNOME Shell) tells it through an extension point of its own: a script the server
// loads, an extension the user enabled. GUI thread only.
struct DesktopWindow {
    // The shell's own name for the window, stable while it is open (KWin's internalId,
    // GNOME's window id); at most 127 bytes.
    std::string id;
    // UTF-8, as the shell gives it.
    std::string title;
    // The application's id (Wayland app_id or X11 class) and the desktop file the shell
    // matched it with (a path or a bare "name.desktop"); either may be empty.
    std::string appId;
    std::string desktopFile;
    bool active = false;
    bool minimized = false;
};

class IDesktopWindowList {
public:
    virtual ~IDesktopWindowList() = default;

    // Whether the shell's side answers; a list that isn't available lists nothing.
    virtual bool Available() = 0;
    // The normal application windows now, most recently active first where the shell tells
    // (else in the shell's stacking order, topmost first). At most 256.
    virtual std::vector<DesktopWindow> Windows() = 0;
    virtual void Activate(const std::string& id) = 0;
    // Asks the window to close, as its close button would.
    virtual void Close(const std::string& id) = 0;
};
