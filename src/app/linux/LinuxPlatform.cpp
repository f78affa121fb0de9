#include "app/linux/LinuxPlatform.h"

#include <gio/gio.h>

#include <cstdint>
#include <cstdlib>

#include "platform/wayland/DesktopWindowSystem.h"
#include "platform/wayland/KWinWindowList.h"
#include "platform/wayland/PortalInput.h"
#include "platform/wayland/PortalSession.h"
#include "platform/wayland/ShellExtensionWindowList.h"
#include "platform/wayland/WaylandKeyboard.h"
#include "platform/wayland/WaylandKeymap.h"
#include "platform/wayland/WaylandPointer.h"
#include "platform/wayland/WaylandSession.h"
#include "platform/wayland/WaylandWindowSystem.h"

namespace {

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// How long start-up waits for the desktop portal, which D-Bus starts on demand.
constexpr int kPortalAnswerMs = 5000;

// The version of the desktop portal's remote desktop on the session bus; 0 when there is none.
uint32_t PortalRemoteDesktopVersion(GDBusConnection* bus) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
        "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", "org.freedesktop.portal.RemoteDesktop", "version"),
        G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, kPortalAnswerMs, nullptr, &error);
    g_clear_error(&error);
    if (!reply) return 0;
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    // A portal that answers with something else than a number still offers it.
    const uint32_t version =
        g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32) ? g_variant_get_uint32(value) : 1;
    g_variant_unref(value);
    g_variant_unref(reply);
    return version == 0 ? 1 : version;
}

bool NameHasOwner(GDBusConnection* bus, const char* name) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE,
        kPortalAnswerMs, nullptr, &error);
    g_clear_error(&error);
    if (!reply) return false;
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned;
}

// What the session bus tells of the desktop: its shell, and its portal where the compositor
// has no virtual input of its own.
void AskTheSessionBus(SessionFacts* facts) {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        g_clear_error(&error);
        return;
    }
    facts->kwin = NameHasOwner(bus, "org.kde.KWin");
    facts->gnomeShell = NameHasOwner(bus, "org.gnome.Shell");
    if (facts->gnomeShell) {
        facts->shellExtensionAdvice = ShellExtensionAdvice(bus);
        facts->shellExtension = facts->shellExtensionAdvice.empty();
    }
    if (!(facts->virtualPointer && facts->virtualKeyboard)) {
        facts->portalVersion = PortalRemoteDesktopVersion(bus);
        facts->portal = facts->portalVersion != 0;
    }
    g_object_unref(bus);
}

}  // namespace

CLinuxPlatform::CLinuxPlatform(std::function<void(const std::string&)> say) {
    SessionFacts facts;
    facts.waylandDisplay = Variable("WAYLAND_DISPLAY");
    facts.x11Display = Variable("DISPLAY");
    facts.x11Connected = !facts.x11Display.empty() && m_x11Pointer.Usable();
    if (!facts.waylandDisplay.empty()) {
        m_wayland = std::make_unique<CWaylandSession>();
        facts.waylandConnected = m_wayland->Connected();
        facts.virtualPointer = m_wayland->PointerManager() != nullptr;
        facts.virtualKeyboard = m_wayland->KeyboardManager() != nullptr;
        facts.foreignToplevels = m_wayland->HasToplevelManager();
        // A wlroots compositor has all the server needs; the others have their shells and the
        // portal on the session bus.
        const bool wlroots =
            facts.virtualPointer && facts.virtualKeyboard && facts.foreignToplevels;
        if (facts.waylandConnected && !wlroots) AskTheSessionBus(&facts);
    }
    m_route = ChooseRoute(facts);

    m_pointer = &m_x11Pointer;
    m_keyboard = &m_x11Keyboard;
    m_windows = &m_x11Windows;
    if (m_route.input == InputRoute::Wlroots) {
        m_waylandPointer = std::make_unique<CWaylandPointer>(*m_wayland);
        m_waylandKeyboard = std::make_unique<CWaylandKeyboard>(*m_wayland, codePage);
        m_pointer = m_waylandPointer.get();
        m_keyboard = m_waylandKeyboard.get();
    }
    if (m_route.input == InputRoute::Portal) {
        m_portal = std::make_unique<CPortalSession>(
            nullptr, files, kPortalTokenFileName,
            [say](PortalState, const std::string& text) { say(text); });
        // The desktop holds the pointer on its outputs: so does the server's reckoning.
        m_portalPointer = std::make_unique<CPortalPointer>(
            *m_portal, [session = m_wayland.get()] { return session->Extent(); });
        if (!m_wayland->SeatKeymap().empty())
            m_portalLayout = std::make_unique<CWaylandKeymap>(m_wayland->SeatKeymap());
        m_portalKeyboard =
            std::make_unique<CPortalKeyboard>(*m_portal, codePage, m_portalLayout.get());
        m_pointer = m_portalPointer.get();
        m_keyboard = m_portalKeyboard.get();
        // Now, so that the desktop asks while the user is at it, not when a device comes.
        m_portal->Start();
    }
    if (m_route.windows == WindowRoute::KWinScript)
        m_shellList = std::make_unique<CKWinWindowList>(nullptr);
    if (m_route.windows == WindowRoute::ShellExtension)
        m_shellList = std::make_unique<CShellExtensionWindowList>(nullptr);
    if (m_shellList) {
        m_shellWindows = std::make_unique<CDesktopWindowSystem>(*m_shellList, m_x11Windows);
        m_windows = m_shellWindows.get();
    }
    if (m_route.windows == WindowRoute::Toplevels) {
        m_waylandWindows = std::make_unique<CWaylandWindowSystem>(*m_wayland, m_x11Windows);
        m_windows = m_waylandWindows.get();
    }
}

CLinuxPlatform::~CLinuxPlatform() = default;

void CLinuxPlatform::OnSessionLost(std::function<void()> lost) {
    if (m_wayland) m_wayland->OnLost(std::move(lost));
}

PlatformServices CLinuxPlatform::Services() {
    return PlatformServices{sockets,     clock,         sound,       timers,
                            dnsSd,       *m_pointer,    *m_keyboard, codePage,
                            fileDialogs, m_testWindows, *m_windows};
}
