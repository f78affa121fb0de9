#include "platform/wayland/KWinWindowList.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <utility>

namespace {

constexpr char kKWin[] = "org.kde.KWin";
constexpr char kScripting[] = "org.kde.kwin.Scripting";
constexpr char kObjectPath[] = "/org/tavrix/KWinWindows";
constexpr char kInterfaceXml[] =
    "<node><interface name='org.tavrix.KWinWindows'>"
    "<method name='Report'><arg type='s' direction='in'/></method>"
    "<method name='Next'><arg type='s' direction='out'/></method>"
    "</interface></node>";

constexpr size_t kMaxWindows = 256;
constexpr size_t kMaxId = 127;
constexpr size_t kMaxTitle = 1024;
constexpr size_t kMaxName = 255;
// Far above what 256 windows with the script's field limits encode to.
constexpr size_t kMaxReport = 4 << 20;
constexpr size_t kMaxCommands = 32;
// Below the 25 s after which KWin's D-Bus gives up on the script's waiting call.
constexpr guint kQuietPollSeconds = 20;
constexpr unsigned kMaxAttempts = 30;

// Runs in KWin's JavaScript engine (5.27: clientList/activeClient/client*; 6:
// windowList/activeWindow/window*). @SERVICE@ and @PATH@ name the server's object.
constexpr char kScript[] = R"js(
var service = "@SERVICE@", path = "@PATH@", iface = "org.tavrix.KWinWindows";
var modern = workspace.windowList !== undefined;
var recent = [];

function windows() { return modern ? workspace.windowList() : workspace.clientList(); }
function active() { return modern ? workspace.activeWindow : workspace.activeClient; }
function idOf(w) { return String(w.internalId); }
// Without the " <2>" that KWin adds to a title that another window has too (KWin 5.27 gives
// scripts no title without it).
function titleOf(w) {
    if (w.captionNormal !== undefined) return w.captionNormal;
    return String(w.caption).replace(/ \u200E?<[0-9]+>\u200E?$/, "");
}
function listed(w) {
    return w && w.normalWindow && !w.skipTaskbar && !w.specialWindow && !w.deleted &&
        w.managed !== false;
}
function front(id) {
    var at = recent.indexOf(id);
    if (at >= 0) recent.splice(at, 1);
    recent.unshift(id);
    if (recent.length > 1024) recent.length = 1024;
}
function field(value, limit) {
    var s = value === undefined || value === null ? "" : String(value);
    if (s.length > limit) {
        s = s.substring(0, limit);
        var last = s.charCodeAt(s.length - 1);
        if (last >= 0xD800 && last <= 0xDBFF) s = s.substring(0, s.length - 1);
    }
    try {
        return encodeURIComponent(s);
    } catch (e) {
        return encodeURIComponent(s.replace(/[\uD800-\uDFFF]/g, "\uFFFD"));
    }
}

function report() {
    var all = windows(), now = active(), byId = {}, order = [], lines = [];
    if (now && listed(now) && recent[0] !== idOf(now)) front(idOf(now));
    for (var i = all.length - 1; i >= 0; --i) {
        if (!listed(all[i])) continue;
        byId[idOf(all[i])] = all[i];
    }
    for (i = 0; i < recent.length; ++i) {
        if (byId[recent[i]]) order.push(recent[i]);
    }
    for (i = all.length - 1; i >= 0; --i) {
        var id = listed(all[i]) ? idOf(all[i]) : null;
        if (id && recent.indexOf(id) < 0) order.push(id);
    }
    for (i = 0; i < order.length && lines.length < 256; ++i) {
        var w = byId[order[i]];
        var flags = (now && idOf(now) === order[i] ? "a" : "") + (w.minimized ? "m" : "");
        lines.push([field(order[i], 127), flags || "-", field(w.resourceClass, 255),
                    field(w.desktopFileName, 255), field(titleOf(w), 512)].join(" "));
    }
    callDBus(service, path, iface, "Report", lines.join("\n"));
}

// Changes that come together (in one turn of KWin's event loop) make one report.
var debounce = null;
if (typeof QTimer === "function") {
    debounce = new QTimer();
    debounce.singleShot = true;
    debounce.interval = 0;
    debounce.timeout.connect(report);
}
function changed() {
    if (debounce) debounce.start(); else report();
}

function watch(w) {
    var signals = ["captionChanged", "captionNormalChanged", "minimizedChanged", "desktopFileNameChanged",
                   "skipTaskbarChanged", "windowClassChanged"];
    for (var i = 0; i < signals.length; ++i) {
        if (w[signals[i]] && w[signals[i]].connect) w[signals[i]].connect(changed);
    }
}
function on(name, act) {
    if (workspace[name] && workspace[name].connect) workspace[name].connect(act);
}
on(modern ? "windowAdded" : "clientAdded", function (w) { watch(w); changed(); });
on(modern ? "windowRemoved" : "clientRemoved", function (w) {
    var at = recent.indexOf(idOf(w));
    if (at >= 0) recent.splice(at, 1);
    changed();
});
on(modern ? "windowActivated" : "clientActivated", function (w) {
    if (w && listed(w)) front(idOf(w));
    changed();
});

function carryOut(command) {
    var kind = command.charAt(0), id = command.substring(1), all = windows();
    for (var i = 0; i < all.length; ++i) {
        var w = all[i];
        if (!listed(w) || idOf(w) !== id) continue;
        if (kind === "a") {
            if (w.minimized) w.minimized = false;
            if (modern) workspace.activeWindow = w; else workspace.activeClient = w;
        } else if (kind === "c") {
            w.closeWindow();
        }
        return;
    }
}

// One call waits at the server for the next command. A call that failed (the server was
// busy, the bus dropped it) is made again after a while; answers to older calls are dropped.
var generation = 0, asked = Date.now();
function poll() {
    var mine = ++generation;
    asked = Date.now();
    callDBus(service, path, iface, "Next", function (command) {
        if (mine !== generation) return;
        carryOut(String(command));
        poll();
    });
}
if (typeof QTimer === "function") {
    var watchdog = new QTimer();
    watchdog.interval = 10000;
    watchdog.timeout.connect(function () {
        if (Date.now() - asked > 40000) poll();
    });
    watchdog.start();
}

var initial = windows();
for (var k = 0; k < initial.length; ++k) watch(initial[k]);
report();
poll();
)js";

// The call's reply, or null; false when it was cancelled, since the list may be gone then.
bool Finish(GObject* source, GAsyncResult* result, GVariant** reply) {
    GError* error = nullptr;
    *reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (!error) return true;
    const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    g_error_free(error);
    return !cancelled;
}

std::string Replaced(std::string text, const std::string& mark, const std::string& value) {
    for (size_t at = text.find(mark); at != std::string::npos;
         at = text.find(mark, at + value.size())) {
        text.replace(at, mark.size(), value);
    }
    return text;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A percent-encoded field as UTF-8; false for a bad escape, a NUL, a blank or invalid UTF-8.
bool Decode(const std::string& field, std::string* text) {
    text->clear();
    for (size_t i = 0; i < field.size(); ++i) {
        char c = field[i];
        if (c == '%') {
            const int high = i + 2 < field.size() ? HexValue(field[i + 1]) : -1;
            const int low = high >= 0 ? HexValue(field[i + 2]) : -1;
            if (low < 0) return false;
            c = static_cast<char>(high * 16 + low);
            i += 2;
            if (c == '\0') return false;
        } else if (static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 0x7F) {
            return false;
        }
        *text += c;
    }
    return g_utf8_validate(text->data(), static_cast<gssize>(text->size()), nullptr);
}

// At most limit bytes of valid UTF-8, not splitting a character.
std::string Cut(const std::string& text, size_t limit) {
    if (text.size() <= limit) return text;
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at = text.find(separator); at != std::string::npos;
         at = text.find(separator, start)) {
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

}  // namespace

void CKWinWindowList::AnswerNothing::operator()(GDBusMethodInvocation* call) const {
    g_dbus_method_invocation_return_value(call, g_variant_new("(s)", ""));
}

CKWinWindowList::CKWinWindowList(GDBusConnection* connection)
    : m_cancellable(g_cancellable_new()),
      m_pluginName("tavrix-windows-" + std::to_string(getpid())) {
    m_connection.reset(connection ? G_DBUS_CONNECTION(g_object_ref(connection))
                                  : g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    if (!m_connection) return;
    g_autoptr(GDBusNodeInfo) node = g_dbus_node_info_new_for_xml(kInterfaceXml, nullptr);
    static const GDBusInterfaceVTable kVTable = {
        &CKWinWindowList::OnMethodCall, nullptr, nullptr, {}};
    m_registration = g_dbus_connection_register_object(
        m_connection.get(), kObjectPath, node->interfaces[0], &kVTable, this, nullptr, nullptr);
    if (!m_registration) return;
    m_watch = g_bus_watch_name_on_connection(
        m_connection.get(), kKWin, G_BUS_NAME_WATCHER_FLAGS_NONE, &CKWinWindowList::OnKWinAppeared,
        &CKWinWindowList::OnKWinVanished, this, nullptr);
}

CKWinWindowList::~CKWinWindowList() {
    g_cancellable_cancel(m_cancellable.get());
    if (m_watch) g_bus_unwatch_name(m_watch);
    Unload();
    Reset();
    if (m_registration) g_dbus_connection_unregister_object(m_connection.get(), m_registration);
    // Out before the connection may go with the last reference.
    if (m_connection) g_dbus_connection_flush_sync(m_connection.get(), nullptr, nullptr);
}

bool CKWinWindowList::Available() {
    return m_reported;
}

std::vector<DesktopWindow> CKWinWindowList::Windows() {
    return m_windows;
}

void CKWinWindowList::Activate(const std::string& id) {
    Command('a', id);
}

void CKWinWindowList::Close(const std::string& id) {
    Command('c', id);
}

void CKWinWindowList::Command(char kind, const std::string& id) {
    if (!m_loaded || id.empty() || id.size() > kMaxId || m_commands.size() >= kMaxCommands) return;
    m_commands.push_back(kind + id);
    SendCommands();
}

void CKWinWindowList::SendCommands() {
    if (!m_held || m_commands.empty()) return;
    if (m_quietPoll) g_source_remove(m_quietPoll);
    m_quietPoll = 0;
    g_dbus_method_invocation_return_value(m_held.release(),
                                          g_variant_new("(s)", m_commands.front().c_str()));
    m_commands.pop_front();
}

void CKWinWindowList::Hold(GDBusMethodInvocation* call) {
    // A call made again after a failure replaces the one the script no longer waits on.
    if (m_quietPoll) g_source_remove(m_quietPoll);
    m_held.reset(call);
    m_quietPoll = g_timeout_add_seconds(kQuietPollSeconds, &CKWinWindowList::OnQuietPoll, this);
    SendCommands();
}

gboolean CKWinWindowList::OnQuietPoll(gpointer self) {
    auto* list = static_cast<CKWinWindowList*>(self);
    list->m_quietPoll = 0;
    list->m_held.reset();
    return G_SOURCE_REMOVE;
}

void CKWinWindowList::OnMethodCall(GDBusConnection*, const char* sender, const char*, const char*,
                                   const char* method, GVariant* parameters,
                                   GDBusMethodInvocation* call, gpointer self) {
    auto* list = static_cast<CKWinWindowList*>(self);
    if (!sender || list->m_kwin.empty() || list->m_kwin != sender || !list->m_loaded) {
        g_dbus_method_invocation_return_dbus_error(call, "org.freedesktop.DBus.Error.AccessDenied",
                                                   "only KWin reports here");
        return;
    }
    if (g_strcmp0(method, "Next") == 0) {
        list->Hold(call);
        return;
    }
    const char* report = nullptr;
    g_variant_get(parameters, "(&s)", &report);
    std::vector<DesktopWindow> windows;
    if (ParseReport(report, &windows)) {
        list->m_windows = std::move(windows);
        list->m_reported = true;
    }
    g_dbus_method_invocation_return_value(call, nullptr);
}

bool CKWinWindowList::ParseReport(const std::string& report, std::vector<DesktopWindow>* windows) {
    windows->clear();
    if (report.size() > kMaxReport) return false;
    if (report.empty()) return true;
    std::set<std::string> ids;
    std::vector<DesktopWindow> found;
    for (const std::string& line : Split(report, '\n')) {
        const std::vector<std::string> fields = Split(line, ' ');
        if (fields.size() != 5) return false;
        DesktopWindow window;
        std::string title;
        if (!Decode(fields[0], &window.id) || !Decode(fields[2], &window.appId) ||
            !Decode(fields[3], &window.desktopFile) || !Decode(fields[4], &title)) {
            return false;
        }
        if (fields[1] != "-") {
            for (char flag : fields[1]) {
                if (flag == 'a') {
                    window.active = true;
                } else if (flag == 'm') {
                    window.minimized = true;
                } else {
                    return false;
                }
            }
        }
        window.title = Cut(title, kMaxTitle);
        if (window.appId.size() > kMaxName) window.appId.clear();
        if (window.desktopFile.size() > kMaxName) window.desktopFile.clear();
        if (found.size() < kMaxWindows && !window.id.empty() && window.id.size() <= kMaxId &&
            ids.insert(window.id).second) {
            found.push_back(std::move(window));
        }
    }
    *windows = std::move(found);
    return true;
}

void CKWinWindowList::OnKWinAppeared(GDBusConnection*, const char*, const char* owner,
                                     gpointer self) {
    auto* list = static_cast<CKWinWindowList*>(self);
    list->Reset();
    list->m_kwin = owner ? owner : "";
    list->Load();
}

void CKWinWindowList::OnKWinVanished(GDBusConnection*, const char*, gpointer self) {
    auto* list = static_cast<CKWinWindowList*>(self);
    list->Reset();
}

void CKWinWindowList::Reset() {
    // Replies still on their way belong to the KWin that went.
    g_cancellable_cancel(m_cancellable.get());
    m_cancellable.reset(g_cancellable_new());
    if (m_quietPoll) g_source_remove(m_quietPoll);
    m_quietPoll = 0;
    if (m_retry) g_source_remove(m_retry);
    m_retry = 0;
    m_attempts = 0;
    m_held.reset();
    m_commands.clear();
    RemoveScriptFile();
    m_kwin.clear();
    m_runPath.clear();
    m_scriptId = -1;
    m_loaded = false;
    m_reported = false;
    m_windows.clear();
}

void CKWinWindowList::Load() {
    const char* unique = g_dbus_connection_get_unique_name(m_connection.get());
    if (!unique || m_kwin.empty()) return;
    const std::string script =
        Replaced(Replaced(kScript, "@SERVICE@", unique), "@PATH@", kObjectPath);
    // Private to the user, whose KWin reads it.
    m_scriptFile = std::string(g_get_user_runtime_dir()) + "/" + m_pluginName + ".js";
    unlink(m_scriptFile.c_str());
    const int fd =
        open(m_scriptFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        m_scriptFile.clear();
        return;
    }
    size_t written = 0;
    while (written < script.size()) {
        const ssize_t n = write(fd, script.data() + written, script.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }
    const bool closed = close(fd) == 0;
    if (written != script.size() || !closed) {
        RemoveScriptFile();
        return;
    }
    // A script of this name left by an earlier run of the same process id would refuse it.
    g_dbus_connection_call(m_connection.get(), m_kwin.c_str(), "/Scripting", kScripting,
                           "unloadScript", g_variant_new("(s)", m_pluginName.c_str()), nullptr,
                           G_DBUS_CALL_FLAGS_NONE, -1, m_cancellable.get(),
                           &CKWinWindowList::OnUnloaded, this);
}

void CKWinWindowList::OnUnloaded(GObject* source, GAsyncResult* result, gpointer self) {
    GVariant* reply = nullptr;
    if (!Finish(source, result, &reply)) return;
    if (reply) g_variant_unref(reply);
    auto* list = static_cast<CKWinWindowList*>(self);
    g_dbus_connection_call(
        list->m_connection.get(), list->m_kwin.c_str(), "/Scripting", kScripting, "loadScript",
        g_variant_new("(ss)", list->m_scriptFile.c_str(), list->m_pluginName.c_str()),
        G_VARIANT_TYPE("(i)"), G_DBUS_CALL_FLAGS_NONE, -1, list->m_cancellable.get(),
        &CKWinWindowList::OnLoaded, list);
}

void CKWinWindowList::OnLoaded(GObject* source, GAsyncResult* result, gpointer self) {
    GVariant* answer = nullptr;
    if (!Finish(source, result, &answer)) return;
    g_autoptr(GVariant) reply = answer;
    auto* list = static_cast<CKWinWindowList*>(self);
    if (reply) g_variant_get(reply, "(i)", &list->m_scriptId);
    if (list->m_scriptId < 0) {
        list->LoadFailed();
        return;
    }
    // KWin 6 puts the script under /Scripting, 5.27 at the root.
    list->m_loaded = true;
    list->RunAt(("/Scripting/Script" + std::to_string(list->m_scriptId)).c_str());
}

void CKWinWindowList::RunAt(const char* path) {
    m_runPath = path;
    g_dbus_connection_call(m_connection.get(), m_kwin.c_str(), path, "org.kde.kwin.Script", "run",
                           nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, m_cancellable.get(),
                           &CKWinWindowList::OnRun, this);
}

void CKWinWindowList::OnRun(GObject* source, GAsyncResult* result, gpointer self) {
    GVariant* reply = nullptr;
    if (!Finish(source, result, &reply)) return;
    auto* list = static_cast<CKWinWindowList*>(self);
    if (reply) {
        g_variant_unref(reply);
        // KWin has read the script by now.
        list->RemoveScriptFile();
        return;
    }
    const std::string older = "/" + std::to_string(list->m_scriptId);
    if (list->m_runPath != older) {
        list->RunAt(older.c_str());
        return;
    }
    list->LoadFailed();
}

void CKWinWindowList::LoadFailed() {
    Unload();
    const std::string kwin = m_kwin;
    const unsigned attempts = m_attempts + 1;
    Reset();
    m_kwin = kwin;
    m_attempts = attempts;
    // KWin takes its name on the bus before its scripting answers: a server that starts with
    // the session tries again for a while. A KWin that comes back later is tried anew.
    if (m_attempts < kMaxAttempts)
        m_retry = g_timeout_add_seconds(1, &CKWinWindowList::OnRetry, this);
}

gboolean CKWinWindowList::OnRetry(gpointer self) {
    auto* list = static_cast<CKWinWindowList*>(self);
    list->m_retry = 0;
    list->Load();
    return G_SOURCE_REMOVE;
}

void CKWinWindowList::Unload() {
    if (!m_loaded || m_kwin.empty()) return;
    g_dbus_connection_call(m_connection.get(), m_kwin.c_str(), "/Scripting", kScripting,
                           "unloadScript", g_variant_new("(s)", m_pluginName.c_str()), nullptr,
                           G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
}

void CKWinWindowList::RemoveScriptFile() {
    if (m_scriptFile.empty()) return;
    unlink(m_scriptFile.c_str());
    m_scriptFile.clear();
}
