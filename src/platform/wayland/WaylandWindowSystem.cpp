/*
 * Implements the window system on compositors with the wlr foreign-toplevel protocol: each
 * toplevel the compositor announces becomes an entry in m_toplevels, keyed by a counter that
 * serves as its WindowHandle. Listener callbacks collect title, app id and state into pending
 * fields and apply them on done, and queries see only entries that have had a done event. Restore,
 * activate and close go out as requests on the handle, flushed through the session. Files that
 * aren't launchable desktop files and message boxes go to the fallback window system.
 */
#include "platform/wayland/WaylandWindowSystem.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/common/Utf16Text.h"
#include "platform/wayland/DesktopApps.h"
#include "platform/wayland/DesktopIcons.h"
#include "platform/wayland/WaylandSession.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client.h"

namespace {

// Titles and app_ids longer than this are cut: the device shows a line, not a page.
constexpr size_t kMaxText = 1024;
// A compositor that announces more toplevels than this is not listing windows.
constexpr size_t kMaxToplevels = 4096;

}  // namespace

struct WaylandToplevelListeners {
    using Toplevel = CWaylandWindowSystem::Toplevel;

    static Toplevel& Of(void* data) { return *static_cast<Toplevel*>(data); }

    static void Title(void* data, zwlr_foreign_toplevel_handle_v1*, const char* title) {
        // Cut at 1024 bytes, possibly inside a UTF-8 sequence; Title converts the text with
        // BadUtf8::kReplace.
        Of(data).pendingTitle.assign(title, strnlen(title, kMaxText));
    }
    static void AppId(void* data, zwlr_foreign_toplevel_handle_v1*, const char* appId) {
        Of(data).pendingAppId.assign(appId, strnlen(appId, kMaxText));
    }
    static void OutputEnter(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
    static void OutputLeave(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
    // Each state event carries the whole set, so both flags are cleared before the scan; states
    // other than these two are ignored.
    static void State(void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states) {
        Toplevel& toplevel = Of(data);
        toplevel.pendingActivated = false;
        toplevel.pendingMinimized = false;
        // The array holds 32-bit values, so its byte size divided by four gives the count.
        const size_t count = states->size / sizeof(uint32_t);
        const auto* state = static_cast<const uint32_t*>(states->data);
        for (size_t i = 0; i < count; ++i) {
            if (state[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED)
                toplevel.pendingActivated = true;
            if (state[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_MINIMIZED)
                toplevel.pendingMinimized = true;
        }
    }
    static void Done(void* data, zwlr_foreign_toplevel_handle_v1*) {
        Toplevel& toplevel = Of(data);
        // A new app id voids the cached desktop file so DesktopFileOf looks it up again.
        if (toplevel.pendingAppId != toplevel.appId) toplevel.lookedUp = false;
        toplevel.title = toplevel.pendingTitle;
        toplevel.appId = toplevel.pendingAppId;
        // The shared clock advances only when a window becomes active, so activatedAt orders
        // windows by when they last came forward; staying active keeps the old stamp.
        if (toplevel.pendingActivated && !toplevel.activated)
            toplevel.activatedAt = ++toplevel.owner->m_clock;
        toplevel.activated = toplevel.pendingActivated;
        toplevel.minimized = toplevel.pendingMinimized;
        // From now on Find returns this entry.
        toplevel.announced = true;
    }
    static void Closed(void* data, zwlr_foreign_toplevel_handle_v1* handle) {
        Toplevel& toplevel = Of(data);
        CWaylandWindowSystem* owner = toplevel.owner;
        // The handle goes first; the entry, and toplevel with it, is erased below and not touched
        // afterwards.
        zwlr_foreign_toplevel_handle_v1_destroy(handle);
        // Searched by handle, because the entry does not hold its own key.
        for (auto it = owner->m_toplevels.begin(); it != owner->m_toplevels.end(); ++it) {
            if (it->second.handle != handle) continue;
            owner->m_toplevels.erase(it);
            break;
        }
    }
    static void Parent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {}

    static void Created(void* data, zwlr_foreign_toplevel_manager_v1*,
                        zwlr_foreign_toplevel_handle_v1* handle);
    static void Finished(void*, zwlr_foreign_toplevel_manager_v1*) {}
};

namespace {

const zwlr_foreign_toplevel_handle_v1_listener kToplevelListener = {
    WaylandToplevelListeners::Title,       WaylandToplevelListeners::AppId,
    WaylandToplevelListeners::OutputEnter, WaylandToplevelListeners::OutputLeave,
    WaylandToplevelListeners::State,       WaylandToplevelListeners::Done,
    WaylandToplevelListeners::Closed,      WaylandToplevelListeners::Parent,
};

const zwlr_foreign_toplevel_manager_v1_listener kManagerListener = {
    WaylandToplevelListeners::Created,
    WaylandToplevelListeners::Finished,
};

}  // namespace

void WaylandToplevelListeners::Created(void* data, zwlr_foreign_toplevel_manager_v1*,
                                       zwlr_foreign_toplevel_handle_v1* handle) {
    auto* owner = static_cast<CWaylandWindowSystem*>(data);
    // Past 4096 entries, new handles are destroyed at once and never listed.
    if (owner->m_toplevels.size() >= kMaxToplevels) {
        zwlr_foreign_toplevel_handle_v1_destroy(handle);
        return;
    }
    // The key counter increments only for kept toplevels.
    Toplevel& toplevel = owner->m_toplevels[owner->m_nextHandle++];
    toplevel.handle = handle;
    toplevel.owner = owner;
    // Shares m_clock with the activation stamps, so the two can be compared in one order.
    toplevel.createdAt = ++owner->m_clock;
    // The listener's data is the entry itself, which the callbacks reach through Of.
    zwlr_foreign_toplevel_handle_v1_add_listener(handle, &kToplevelListener, &toplevel);
}

CWaylandWindowSystem::CWaylandWindowSystem(CWaylandSession& session, IWindowSystem& fallback)
    : m_session(session), m_fallback(fallback) {
    // Without the foreign-toplevel global the list stays empty and every lookup finds nothing.
    m_manager = session.BindToplevelManager();
    if (!m_manager) return;
    zwlr_foreign_toplevel_manager_v1_add_listener(m_manager, &kManagerListener, this);
    // The toplevels that are open now, each with its first state.
    session.Roundtrip();
}

CWaylandWindowSystem::~CWaylandWindowSystem() {
    // Handles go before the manager; the session flush at the end sends all these requests.
    for (auto& entry : m_toplevels) zwlr_foreign_toplevel_handle_v1_destroy(entry.second.handle);
    if (m_manager) {
        // The compositor stops telling this list; its proxy can go at once.
        zwlr_foreign_toplevel_manager_v1_stop(m_manager);
        zwlr_foreign_toplevel_manager_v1_destroy(m_manager);
    }
    m_session.Flush();
}

CWaylandWindowSystem::Toplevel* CWaylandWindowSystem::Find(WindowHandle window) {
    const auto found = m_toplevels.find(window);
    // Unknown handles and toplevels still waiting for their first done event both give null.
    return found == m_toplevels.end() || !found->second.announced ? nullptr : &found->second;
}

// Toplevels are all there is.
WindowHandle CWaylandWindowSystem::TopLevelOf(WindowHandle window) {
    return Find(window) != nullptr ? window : 0;
}

bool CWaylandWindowSystem::GetVirtualScreenRect(ScreenRect* rect) {
    *rect = m_session.Extent();
    // True only for a non-empty extent, so with no output known it returns false.
    return rect->right > rect->left && rect->bottom > rect->top;
}

void CWaylandWindowSystem::EnumWindows(const std::function<bool(WindowHandle)>& visit) {
    std::vector<std::pair<std::pair<uint64_t, uint64_t>, WindowHandle>> order;
    for (const auto& entry : m_toplevels) {
        if (!entry.second.announced) continue;
        // Sorted descending on (activatedAt, createdAt): the most recently activated first, ties
        // by newest created; stamps (7,2) and (0,5) put the first before the second.
        order.push_back({{entry.second.activatedAt, entry.second.createdAt}, entry.first});
    }
    std::sort(order.rbegin(), order.rend());
    for (const auto& item : order) {
        // A visit returning false stops the walk.
        if (!visit(item.second)) return;
    }
}

bool CWaylandWindowSystem::IsWindowVisible(WindowHandle window) {
    return Find(window) != nullptr;
}

std::u16string CWaylandWindowSystem::Title(WindowHandle window) {
    const Toplevel* toplevel = Find(window);
    return toplevel ? Utf16FromUtf8(toplevel->title, BadUtf8::kReplace) : std::u16string();
}

bool CWaylandWindowSystem::HasChildWindow(WindowHandle window) {
    // The compositor lists application windows only.
    return Find(window) != nullptr;
}

uint32_t CWaylandWindowSystem::OwnerProcess(WindowHandle window) {
    // The window's own handle is returned as its process id; ProgramPath looks the toplevel up by
    // that number.
    return Find(window) ? static_cast<uint32_t>(window) : 0;
}

const std::string& CWaylandWindowSystem::DesktopFileOf(Toplevel& toplevel) {
    // Looked up once per app id; an empty result is cached too, so a miss is not retried until the
    // app id changes.
    if (!toplevel.lookedUp) {
        toplevel.desktopFile = m_desktopFiles.Of(toplevel.appId);
        toplevel.lookedUp = true;
    }
    return toplevel.desktopFile;
}

bool CWaylandWindowSystem::ProgramPath(uint32_t processId, std::u16string* path) {
    Toplevel* toplevel = Find(processId);
    if (!toplevel) return false;
    const std::string& file = DesktopFileOf(*toplevel);
    if (file.empty()) return false;
    *path = Utf16FromUtf8(file, BadUtf8::kEscape);
    return true;
}

WindowHandle CWaylandWindowSystem::GetForegroundWindow() {
    for (const auto& entry : m_toplevels) {
        // The first active, announced entry in map order; 0 when none is active.
        if (entry.second.announced && entry.second.activated) return entry.first;
    }
    return 0;
}

bool CWaylandWindowSystem::IsIconic(WindowHandle window) {
    const Toplevel* toplevel = Find(window);
    return toplevel && toplevel->minimized;
}

void CWaylandWindowSystem::RestoreWindow(WindowHandle window) {
    const Toplevel* toplevel = Find(window);
    if (!toplevel) return;
    // Only un-minimizes; the window is not activated here.
    zwlr_foreign_toplevel_handle_v1_unset_minimized(toplevel->handle);
    m_session.Flush();
}

void CWaylandWindowSystem::SetForegroundWindow(WindowHandle window) {
    const Toplevel* toplevel = Find(window);
    // Activation needs a seat; without one no request is sent.
    if (!toplevel || !m_session.Seat()) return;
    zwlr_foreign_toplevel_handle_v1_activate(toplevel->handle, m_session.Seat());
    m_session.Flush();
}

void CWaylandWindowSystem::PostCloseMessage(WindowHandle window) {
    const Toplevel* toplevel = Find(window);
    if (!toplevel) return;
    zwlr_foreign_toplevel_handle_v1_close(toplevel->handle);
    m_session.Flush();
}

void CWaylandWindowSystem::OpenFile(WindowHandle owner, const std::u16string& file) {
    const std::string path = Utf8FromUtf16(file);
    // A desktop file is launched; any other file, or a launch that fails, goes to the fallback.
    if (IsDesktopFile(path) && LaunchDesktopFile(path)) return;
    m_fallback.OpenFile(owner, file);
}

bool CWaylandWindowSystem::WithFileIcon(const std::u16string& path,
                                        const std::function<void(IDeviceBitmap&)>& use) {
    return m_icons.With(Utf8FromUtf16(path), use);
}

void CWaylandWindowSystem::ShowMessageBox(const std::string& text) {
    m_fallback.ShowMessageBox(text);
}
