/*
 * Talks over D-Bus to a GNOME Shell extension that lists, activates and closes windows, and
 * explains why that extension is not answering. Each request goes through Call, which returns a
 * reply of the expected type or null, and which declines every call for a few seconds after one
 * timed out. WindowsFromListReply turns a List reply into bounded, deduplicated DesktopWindow
 * entries. ShellExtensionAdvice first asks the extension itself, then asks the shell for the
 * extension's state and looks for its metadata on disk to choose a message.
 */
#include "platform/wayland/ShellExtensionWindowList.h"

#include <cstring>
#include <set>
#include <string>
#include <utility>

namespace {

constexpr const char* kShell = "org.gnome.Shell";
constexpr const char* kPath = "/org/tavrix/Server/WindowList";
constexpr const char* kInterface = "org.tavrix.Server.WindowList";
constexpr int kTimeoutMs = 500;
// How long Call returns null without calling after a timeout, so a stuck shell costs at most one
// 500 ms wait in every five seconds.
constexpr auto kQuietAfterTimeout = std::chrono::seconds(5);

// Bounds applied to each List reply; Activate and Close refuse ids outside the same 1 to kMaxId
// byte range.
constexpr size_t kMaxWindows = 256;
constexpr size_t kMaxId = 127;
constexpr size_t kMaxTitle = 1024;
constexpr size_t kMaxName = 4096;

// GNOME Shell's extension states (js/misc/extensionUtils.js).
constexpr double kEnabled = 1;
constexpr double kError = 3;
constexpr double kOutOfDate = 4;

// The string cut to at most limit bytes, at the start of a UTF-8 sequence.
std::string Bounded(const char* text, size_t limit) {
    // strnlen reads at most limit + 1 bytes, enough to tell whether the text is longer than limit
    // without scanning all of it.
    std::string value(text, strnlen(text, limit + 1));
    if (value.size() <= limit) return value;
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(value[end]) & 0xC0) == 0x80) --end;
    value.resize(end);
    return value;
}

double NumberIn(GVariant* info, const char* key, double otherwise) {
    double value = otherwise;
    // value starts as otherwise, so a missing key or a value that is not a double leaves the
    // fallback.
    return g_variant_lookup(info, key, "d", &value) ? value : otherwise;
}

std::string TextIn(GVariant* info, const char* key) {
    const char* text = nullptr;
    // A missing or non-string value yields empty; a present one is cut to 200 bytes.
    return g_variant_lookup(info, key, "&s", &text) ? Bounded(text, 200) : std::string();
}

// Whether the extension's folder is where GNOME Shell looks for extensions at its start.
bool InstalledOnDisk() {
    const std::string folder = std::string("/gnome-shell/extensions/") +
                               CShellExtensionWindowList::kUuid + "/metadata.json";
    // The user's data folder is tried first, then each system data folder in order.
    if (g_file_test((g_get_user_data_dir() + folder).c_str(), G_FILE_TEST_EXISTS)) return true;
    for (const char* const* dir = g_get_system_data_dirs(); *dir; ++dir) {
        if (g_file_test((std::string(*dir) + folder).c_str(), G_FILE_TEST_EXISTS)) return true;
    }
    return false;
}

}  // namespace

CShellExtensionWindowList::CShellExtensionWindowList(GDBusConnection* connection) {
    // A given connection gets its own reference; with null the session bus is fetched, and if that
    // fails m_connection stays empty and every Call returns null.
    m_connection.reset(connection ? G_DBUS_CONNECTION(g_object_ref(connection))
                                  : g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
}

CShellExtensionWindowList::Reply CShellExtensionWindowList::Call(const char* method, GVariant* args,
                                                                 const char* replyType) {
    if (!m_connection || std::chrono::steady_clock::now() < m_quietUntil) {
        // args may be a floating reference from g_variant_new, which the D-Bus call would have
        // consumed; sinking and dropping it frees it here instead.
        if (args) g_variant_unref(g_variant_ref_sink(args));
        return nullptr;
    }
    GError* error = nullptr;
    // The reply type is checked by GDBus: an answer of any other shape is an error.
    GVariant* reply = g_dbus_connection_call_sync(
        m_connection.get(), kShell, kPath, kInterface, method, args, G_VARIANT_TYPE(replyType),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, kTimeoutMs, nullptr, &error);
    if (error) {
        // Only a timeout starts the quiet period; any other error leaves the next call free to
        // try.
        if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) {
            m_quietUntil = std::chrono::steady_clock::now() + kQuietAfterTimeout;
        }
        g_error_free(error);
    }
    // GDBus returns null whenever it sets error, so every failure reaches the caller as null.
    return Reply(reply);
}

bool CShellExtensionWindowList::Available() {
    // Any well-typed List answer counts, even an empty list; the windows themselves are dropped.
    return Call("List", nullptr, "(a(ssssbb))") != nullptr;
}

std::vector<DesktopWindow> CShellExtensionWindowList::Windows() {
    const Reply reply = Call("List", nullptr, "(a(ssssbb))");
    return reply ? WindowsFromListReply(reply.get()) : std::vector<DesktopWindow>();
}

void CShellExtensionWindowList::Activate(const std::string& id) {
    // The same 1 to 127 byte bound the list applies, so only an id that a List reply could carry
    // is sent; the boolean answer is ignored.
    if (id.empty() || id.size() > kMaxId) return;
    Call("Activate", g_variant_new("(s)", id.c_str()), "(b)");
}

void CShellExtensionWindowList::Close(const std::string& id) {
    if (id.empty() || id.size() > kMaxId) return;
    Call("Close", g_variant_new("(s)", id.c_str()), "(b)");
}

std::vector<DesktopWindow> WindowsFromListReply(GVariant* reply) {
    std::vector<DesktopWindow> windows;
    // Checked again because the function accepts any variant, not only one returned by Call.
    if (!reply || !g_variant_is_of_type(reply, G_VARIANT_TYPE("(a(ssssbb))"))) return windows;
    GVariantIter* entries = nullptr;
    g_variant_get(reply, "(a(ssssbb))", &entries);
    // Ids already kept: a repeated id skips its later entry and the first one stays.
    std::set<std::string> seen;
    const char* id = nullptr;
    const char* title = nullptr;
    const char* appId = nullptr;
    const char* desktopFile = nullptr;
    gboolean active = FALSE;
    gboolean minimized = FALSE;
    // The size test comes first, so the iterator is not advanced once 256 windows are kept;
    // skipped entries don't count toward that limit.
    while (windows.size() < kMaxWindows &&
           g_variant_iter_loop(entries, "(&s&s&s&sbb)", &id, &title, &appId, &desktopFile, &active,
                               &minimized)) {
        const size_t idLength = strnlen(id, kMaxId + 1);
        // insert runs only after the length passes, so an oversized id never enters seen.
        if (idLength == 0 || idLength > kMaxId || !seen.insert(id).second) continue;
        DesktopWindow window;
        window.id = id;
        window.title = Bounded(title, kMaxTitle);
        // A name cut short would name another application: none rather than that.
        if (strnlen(appId, kMaxName + 1) <= kMaxName) window.appId = appId;
        if (strnlen(desktopFile, kMaxName + 1) <= kMaxName) window.desktopFile = desktopFile;
        window.active = active;
        window.minimized = minimized;
        windows.push_back(std::move(window));
    }
    g_variant_iter_free(entries);
    return windows;
}

std::string ShellExtensionAdvice(GDBusConnection* connection) {
    CShellExtensionWindowList list(connection);
    if (list.Available()) return std::string();
    const std::string uuid = CShellExtensionWindowList::kUuid;
    const std::string enable = "gnome-extensions enable " + uuid;
    const std::string lacking =
        "GNOME lists only X11 windows to the device until the window list extension " + uuid;
    // A separate reference for the shell's own Extensions interface, dropped right after the one
    // call.
    GDBusConnection* bus = connection ? G_DBUS_CONNECTION(g_object_ref(connection))
                                      : g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    GVariant* reply = nullptr;
    if (bus) {
        reply = g_dbus_connection_call_sync(
            bus, kShell, "/org/gnome/Shell", "org.gnome.Shell.Extensions", "GetExtensionInfo",
            g_variant_new("(s)", uuid.c_str()), G_VARIANT_TYPE("(a{sv})"),
            G_DBUS_CALL_FLAGS_NO_AUTO_START, kTimeoutMs, nullptr, nullptr);
        g_object_unref(bus);
    }
    GVariant* info = reply ? g_variant_get_child_value(reply, 0) : nullptr;
    // 0 stands for no reply or no state key; the shell states tested below are 1, 3 and 4.
    const double state = info ? NumberIn(info, "state", 0) : 0;
    const std::string error = info ? TextIn(info, "error") : std::string();
    if (info) g_variant_unref(info);
    if (reply) g_variant_unref(reply);

    if (state == kEnabled) {
        return lacking + " answers (it is on but silent): log out and in again";
    }
    if (state == kError || state == kOutOfDate) {
        return lacking + " runs; GNOME Shell refused it" +
               (error.empty() ? std::string() : " (" + error + ")");
    }
    if (state != 0) {
        return lacking + " is enabled: run " + enable;
    }
    // The shell reported no state for the extension, yet its metadata is on disk, so it was
    // installed after this shell started.
    if (InstalledOnDisk()) {
        // GNOME Shell looks for extensions at its start only.
        return lacking + " is enabled: run " + enable +
               "; it takes effect at the next login, as it was installed after this one";
    }
    return lacking + " is installed, with the tavrix-server package, then enabled: " + enable +
           " (it takes effect at the next login)";
}
