/*
 * Serves the window-system calls from the shell's window list. EnumWindows calls Refresh, which
 * rebuilds m_windows and m_order from IDesktopWindowList::Windows; every other query answers from
 * that last listing, so a window opened since stays unknown until the next enumeration. Handles
 * come from m_nextHandle, starting at 1, and follow the shell's id across refreshes. ProgramPath
 * takes a handle back as its process id, then resolves and caches the desktop file. Actions reach
 * the list by the shell's id.
 */
#include "platform/wayland/DesktopWindowSystem.h"

#include "platform/common/Utf16Text.h"
#include "platform/wayland/DesktopApps.h"

namespace {

// The application's desktop file: the one the shell matched by its id ("name" or
// "name.desktop", or a path), else the one found for the window's app id.
std::string ResolveDesktopFile(const DesktopWindow& window, CDesktopFileFinder& finder) {
    const std::string& named = window.desktopFile;
    // An absolute path is taken as it is, but only if it ends in ".desktop".
    if (!named.empty() && named[0] == '/') return IsDesktopFile(named) ? named : std::string();
    if (!named.empty()) {
        // sizeof counts the terminating NUL, hence the + 1: "org.gnome.Nautilus.desktop" (26
        // bytes) becomes "org.gnome.Nautilus" (18).
        const std::string id =
            IsDesktopFile(named) ? named.substr(0, named.size() - sizeof(".desktop") + 1) : named;
        std::string file = finder.Of(id);
        if (!file.empty()) return file;
    }
    // When the named file can't be found, the app id is searched instead.
    return window.appId.empty() ? std::string() : finder.Of(window.appId);
}

}  // namespace

void CDesktopWindowSystem::Refresh() {
    std::map<std::string, WindowHandle> handles;
    // Maps the shell's ids to the handles they had, so a window keeps its handle across refreshes.
    for (const auto& entry : m_windows) handles[entry.second.window.id] = entry.first;
    std::map<WindowHandle, Known> windows;
    m_order.clear();
    for (DesktopWindow& window : m_list.Windows()) {
        const auto old = handles.find(window.id);
        WindowHandle handle = 0;
        Known known;
        if (old != handles.end()) {
            handle = old->second;
            // The handle came out of m_windows, so this moves its entry; the old map is replaced
            // as a whole at the end.
            known = std::move(m_windows[handle]);
            // Another application in the same window (a changed app id) has another file.
            if (known.window.appId != window.appId ||
                known.window.desktopFile != window.desktopFile)
                known.lookedUp = false;
            // Erasing the id means a second window listed with the same id gets a new handle.
            handles.erase(old);
        } else {
            handle = m_nextHandle++;
        }
        known.window = std::move(window);
        // m_order gets only the handles that went into the map, in the shell's order.
        if (windows.emplace(handle, std::move(known)).second) m_order.push_back(handle);
    }
    m_windows = std::move(windows);
}

CDesktopWindowSystem::Known* CDesktopWindowSystem::Find(WindowHandle window) {
    const auto found = m_windows.find(window);
    return found == m_windows.end() ? nullptr : &found->second;
}

WindowHandle CDesktopWindowSystem::TopLevelOf(WindowHandle window) {
    return Find(window) ? window : 0;
}

bool CDesktopWindowSystem::GetVirtualScreenRect(ScreenRect* rect) {
    return m_fallback.GetVirtualScreenRect(rect);
}

void CDesktopWindowSystem::EnumWindows(const std::function<bool(WindowHandle)>& visit) {
    Refresh();
    // Copied because visit may enumerate again, which clears and refills m_order.
    const std::vector<WindowHandle> order = m_order;
    for (WindowHandle handle : order) {
        if (!visit(handle)) return;
    }
}

bool CDesktopWindowSystem::IsWindowVisible(WindowHandle window) {
    return Find(window) != nullptr;
}

std::u16string CDesktopWindowSystem::Title(WindowHandle window) {
    const Known* known = Find(window);
    return known ? Utf16FromUtf8(known->window.title, BadUtf8::kReplace) : std::u16string();
}

// The shell lists application windows only.
bool CDesktopWindowSystem::HasChildWindow(WindowHandle window) {
    return Find(window) != nullptr;
}

uint32_t CDesktopWindowSystem::OwnerProcess(WindowHandle window) {
    // ProgramPath looks this number up in m_windows again as a handle.
    return Find(window) ? static_cast<uint32_t>(window) : 0;
}

bool CDesktopWindowSystem::ProgramPath(uint32_t processId, std::u16string* path) {
    Known* known = Find(processId);
    if (!known) return false;
    // Resolved on the first request and kept until Refresh sees the app id or desktop file change.
    if (!known->lookedUp) {
        known->desktopFile = ResolveDesktopFile(known->window, m_desktopFiles);
        known->lookedUp = true;
    }
    if (known->desktopFile.empty()) return false;
    *path = Utf16FromUtf8(known->desktopFile, BadUtf8::kEscape);
    return true;
}

WindowHandle CDesktopWindowSystem::GetForegroundWindow() {
    // The first window in handle order marked active, as of the last listing.
    for (const auto& entry : m_windows) {
        if (entry.second.window.active) return entry.first;
    }
    return 0;
}

bool CDesktopWindowSystem::IsIconic(WindowHandle window) {
    const Known* known = Find(window);
    return known && known->window.minimized;
}

void CDesktopWindowSystem::SetForegroundWindow(WindowHandle window) {
    if (const Known* known = Find(window)) m_list.Activate(known->window.id);
}

void CDesktopWindowSystem::PostCloseMessage(WindowHandle window) {
    if (const Known* known = Find(window)) m_list.Close(known->window.id);
}

void CDesktopWindowSystem::OpenFile(WindowHandle owner, const std::u16string& file) {
    const std::string path = Utf8FromUtf16(file);
    // A desktop file that fails to launch goes to the fallback as well.
    if (IsDesktopFile(path) && LaunchDesktopFile(path)) return;
    m_fallback.OpenFile(owner, file);
}

bool CDesktopWindowSystem::WithFileIcon(const std::u16string& path,
                                        const std::function<void(IDeviceBitmap&)>& use) {
    return m_icons.With(Utf8FromUtf16(path), use);
}
