/*
 * Implements the window-system interface on X11 through Xlib, using XCB for batched property reads
 * and EWMH and ICCCM properties for window facts. EnumWindows takes the window manager's client
 * list, sends every property request for every client before reading replies, and keeps derived
 * answers in a snapshot that getters such as Title, IsIconic and OwnerProcess use while the
 * visitor runs; outside that they query the server live. OwnerProcess and ProgramPath record
 * windows per process and processes per program, which WithFileIcon reads afterwards. Actions
 * reach the window manager as client messages on the root; files and message boxes open through
 * spawned programs.
 */
#include "platform/x11/X11WindowSystem.h"

#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <memory>
#include <thread>

#include "platform/common/IconBitmap.h"
#include "platform/common/Utf16Text.h"

// Indexes into m_atoms; the order must match kAtomNames, which the constructor's static_assert
// checks only by count.
enum X11WindowSystem::AtomName : size_t {
    kClientListStacking,
    kClientList,
    kWindowType,
    kTypeDock,
    kTypeDesktop,
    kState,
    kStateSkipTaskbar,
    kStateHidden,
    kName,
    kUtf8String,
    kPid,
    kWmState,
    kActiveWindow,
    kCloseWindow,
    kMoveResizeWindow,
    kFrameExtents,
    kIcon,
    kWmProtocols,
    kWmDeleteWindow,
    // Must stay last: it is the number of atoms and the size of both tables.
    kAtomCount,
};

namespace {

// Names interned by the constructor in AtomName order, so each name's atom lands in m_atoms at its
// enum position.
const char* const kAtomNames[] = {
    "_NET_CLIENT_LIST_STACKING",
    "_NET_CLIENT_LIST",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_DOCK",
    "_NET_WM_WINDOW_TYPE_DESKTOP",
    "_NET_WM_STATE",
    "_NET_WM_STATE_SKIP_TASKBAR",
    "_NET_WM_STATE_HIDDEN",
    "_NET_WM_NAME",
    "UTF8_STRING",
    "_NET_WM_PID",
    "WM_STATE",
    "_NET_ACTIVE_WINDOW",
    "_NET_CLOSE_WINDOW",
    "_NET_MOVERESIZE_WINDOW",
    "_NET_FRAME_EXTENTS",
    "_NET_WM_ICON",
    "WM_PROTOCOLS",
    "WM_DELETE_WINDOW",
};

// Bounds on what a property may hand us: lists of windows, atoms and titles stay far below;
// an icon property holds several sizes up to a few hundred pixels square.
constexpr long kMaxListItems = 4096;
// Length requests are in 32-bit units, so titles are asked for as kMaxTitleBytes / 4 = 1024 units,
// which is 4096 bytes of format-8 data.
constexpr long kMaxTitleBytes = 4096;
// Counted in 32-bit items: each icon is width, height, then width*height pixels, so a 256 by 256
// icon alone takes 65538 items.
constexpr long kMaxIconItems = 1 << 20;
// Buffer for a symlink target read by ReadLink, which passes readlink one byte less than this.
constexpr size_t kImagePathSize = 500;
// Levels of windows between a frame and its client worth searching, and windows in all.
constexpr int kMaxClientDepth = 8;
// Counts windows whose WM_STATE was checked and found withdrawn; past this many WindowAt gives up
// with 0.
constexpr size_t kMaxClientSearch = 1024;

// EWMH: requests coming from a pager or task bar, which the window manager obeys at once.
constexpr long kSourcePager = 2;
// _NET_MOVERESIZE_WINDOW: x and y given, placed as the client's own corner.
constexpr long kMoveClientCorner = StaticGravity | 1L << 8 | 1L << 9 | kSourcePager << 12;
// How long a move may take the window manager before the drag goes on without it.
constexpr auto kMoveWait = std::chrono::milliseconds(20);
// Poll step while MoveWindow waits for the new frame position, up to kMoveWait in all.
constexpr auto kMovePoll = std::chrono::milliseconds(1);

// ICCCM WM_STATE values as WmState reads them; withdrawn also stands for a missing property.
constexpr long kWithdrawnState = 0;
constexpr long kNormalState = 1;
constexpr long kIconicState = 3;

// Found through PATH when ShowMessageBox spawns it.
constexpr char kMessageBoxProgram[] = "zenity";

// Lets unique_ptr release memory that Xlib allocated.
struct XFreeDeleter {
    void operator()(void* data) const { XFree(data); }
};

// Passing one byte less than the zeroed buffer keeps the result NUL-terminated even when
// gethostname truncates; empty on failure.
std::string HostName() {
    char name[256] = {};
    if (gethostname(name, sizeof(name) - 1) != 0) return {};
    return name;
}

// readlink adds no NUL terminator, so the returned length bounds the copy; false when readlink
// fails or returns nothing.
bool ReadLink(const std::string& link, std::string* target) {
    char buffer[kImagePathSize] = {};
    const ssize_t length = readlink(link.c_str(), buffer, kImagePathSize - 1);
    if (length <= 0) return false;
    target->assign(buffer, static_cast<size_t>(length));
    return true;
}

// True only for a regular file the process may execute; stat follows symlinks, so a link to such a
// file also counts.
bool IsExecutableFile(const std::string& path) {
    struct stat status = {};
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

// Starts a program with its arguments, without a shell, and without waiting for it; GLib
// reaps it. False when it can't be started.
bool Spawn(std::vector<std::string> arguments, bool searchPath) {
    // argv points into the by-value copy of arguments, which lives until g_spawn_async has
    // returned, and ends with the null entry exec requires.
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(&argument[0]);
    argv.push_back(nullptr);
    GError* error = nullptr;
    const GSpawnFlags flags = searchPath ? G_SPAWN_SEARCH_PATH : G_SPAWN_DEFAULT;
    // No working directory or environment is given, so the child inherits the caller's.
    if (g_spawn_async(nullptr, argv.data(), nullptr, flags, nullptr, nullptr, nullptr, &error)) {
        return true;
    }
    std::fprintf(stderr, "%s: %s\n", arguments[0].c_str(), error ? error->message : "not started");
    if (error) g_error_free(error);
    return false;
}

// The reply's value when it came with the type (any when 0) and format asked for; false
// when the window is gone. present tells whether the property was there in that form.
template <typename Take>
bool TakeReply(xcb_connection_t* connection, xcb_get_property_cookie_t cookie, uint32_t type,
               uint8_t format, bool* present, Take take) {
    // A missing reply is how an error such as BadWindow shows up here; the error itself is only
    // freed.
    xcb_generic_error_t* error = nullptr;
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection, cookie, &error), &std::free);
    std::free(error);
    if (!reply) return false;
    *present = reply->format == format && reply->type != XCB_ATOM_NONE &&
               (type == XCB_GET_PROPERTY_TYPE_ANY || reply->type == type);
    // take receives the value, its length in bytes and the type the server actually returned.
    if (*present) {
        take(xcb_get_property_value(reply.get()),
             static_cast<size_t>(xcb_get_property_value_length(reply.get())), reply->type);
    }
    return true;
}

// Reinterprets format-32 property bytes as 32-bit items; trailing bytes short of a whole item are
// dropped, so 10 bytes give 2 items.
std::vector<uint32_t> Items(const void* value, size_t bytes) {
    const auto* items = static_cast<const uint32_t*>(value);
    return std::vector<uint32_t>(items, items + bytes / sizeof(uint32_t));
}

// The basename of this process's executable, used as the message box title; the fixed name is used
// when /proc/self/exe can't be read.
std::string ProgramName() {
    std::string path;
    if (!ReadLink("/proc/self/exe", &path)) return "tavrix-server";
    return path.substr(path.rfind('/') + 1);
}

}  // namespace

// Atoms start as None, which is what every one keeps when there is no display.
X11WindowSystem::X11WindowSystem() : m_atoms(kAtomCount, None), m_hostName(HostName()) {
    static_assert(sizeof(kAtomNames) / sizeof(kAtomNames[0]) == kAtomCount, "one name an atom");
    // One XInternAtoms round trip for all names; only_if_exists False has the server create any
    // atom it doesn't yet know.
    if (!m_display) return;
    XInternAtoms(m_display.get(), const_cast<char**>(kAtomNames), kAtomCount, False,
                 m_atoms.data());
}

// Hands the property's items to take when it has the type and format asked for: format 32
// as one long an item, whatever the width of long, format 8 as bytes.
bool X11WindowSystem::ReadProperty(
    XId window, XId property, XId type, int format, long maxLongs,
    const std::function<void(const unsigned char*, unsigned long)>& take) const {
    // Callers pass None as the root when there is no display, so this check covers both cases.
    if (!m_display || window == None) return false;
    ::Atom actualType = None;
    int actualFormat = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* raw = nullptr;
    // Offset 0, at most maxLongs 32-bit units, delete False, asking for the expected type.
    if (XGetWindowProperty(m_display.get(), window, property, 0, maxLongs, False, type, &actualType,
                           &actualFormat, &count, &after, &raw) != Success) {
        return false;
    }
    // Owned from here, so the data is freed on every later return, a mismatch included.
    const std::unique_ptr<unsigned char, XFreeDeleter> data(raw);
    // A property of another type or format counts as absent.
    if (!data || actualType != type || actualFormat != format) return false;
    take(data.get(), count);
    return true;
}

// Empty when the property is missing, of another type, or not format 32.
std::vector<unsigned long> X11WindowSystem::CardinalProperty(XId window, XId property, XId type,
                                                             long maxItems) const {
    std::vector<unsigned long> values;
    ReadProperty(window, property, type, 32, maxItems,
                 [&values](const unsigned char* data, unsigned long count) {
                     const auto* items = reinterpret_cast<const unsigned long*>(data);
                     values.assign(items, items + count);
                 });
    return values;
}

// Format 8, up to 4096 bytes; true only when the property has the requested type.
bool X11WindowSystem::TextProperty(XId window, XId property, XId type, std::string* text) const {
    return ReadProperty(window, property, type, 8, kMaxTitleBytes / 4,
                        [text](const unsigned char* data, unsigned long count) {
                            text->assign(reinterpret_cast<const char*>(data), count);
                        });
}

// Looks for one atom in _NET_WM_STATE; false when the property is missing.
bool X11WindowSystem::HasState(XId window, XId state) const {
    const std::vector<unsigned long> states =
        CardinalProperty(window, AtomOf(kState), XA_ATOM, kMaxListItems);
    return std::find(states.begin(), states.end(), state) != states.end();
}

// The ICCCM state the window manager gives a client; withdrawn when it has none.
long X11WindowSystem::WmState(XId window) const {
    // WM_STATE is typed with its own atom and holds the state, then an icon window, so two items
    // are read and the first used.
    const std::vector<unsigned long> state =
        CardinalProperty(window, AtomOf(kWmState), AtomOf(kWmState), 2);
    return state.empty() ? kWithdrawnState : static_cast<long>(state[0]);
}

// The same task-bar rule as AnswerFromFacts, queried live: a dock or desktop type, or
// skip-taskbar, keeps a window out.
bool X11WindowSystem::Listed(XId window) const {
    const std::vector<unsigned long> types =
        CardinalProperty(window, AtomOf(kWindowType), XA_ATOM, kMaxListItems);
    for (const unsigned long type : types) {
        if (type == AtomOf(kTypeDock) || type == AtomOf(kTypeDesktop)) return false;
    }
    return !HasState(window, AtomOf(kStateSkipTaskbar));
}

// Every property the registry's rules ask about, for every window, with all requests sent
// before the first reply is read: one wait for the X server instead of several a window.
std::map<X11WindowSystem::XId, WindowFacts> X11WindowSystem::FetchFacts(
    const std::vector<unsigned long>& windows) const {
    std::map<XId, WindowFacts> facts;
    if (!m_display) return facts;
    // The XCB side of the Xlib display, so no second connection is opened.
    xcb_connection_t* connection = XGetXCBConnection(m_display.get());
    // Position of each entry in asks; the switch below relies on both lists having the same order.
    enum Asked {
        kAskTypes,
        kAskStates,
        kAskTransient,
        kAskUtf8Name,
        kAskLegacyName,
        kAskWmState,
        kAskMachine,
        kAskPid
    };
    struct Ask {
        uint32_t property;
        uint32_t type;
        uint32_t longs;
    };
    // Each property with its requested type and a length in 32-bit units: lists allow
    // kMaxListItems items, texts 1024 units (4096 bytes), single values one.
    const Ask asks[] = {
        {static_cast<uint32_t>(AtomOf(kWindowType)), XCB_ATOM_ATOM, kMaxListItems},
        {static_cast<uint32_t>(AtomOf(kState)), XCB_ATOM_ATOM, kMaxListItems},
        {XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 1},
        {static_cast<uint32_t>(AtomOf(kName)), static_cast<uint32_t>(AtomOf(kUtf8String)),
         kMaxTitleBytes / 4},
        {XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, kMaxTitleBytes / 4},
        {static_cast<uint32_t>(AtomOf(kWmState)), static_cast<uint32_t>(AtomOf(kWmState)), 2},
        {XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, kMaxTitleBytes / 4},
        {static_cast<uint32_t>(AtomOf(kPid)), XCB_ATOM_CARDINAL, 1},
    };
    constexpr size_t kAsks = sizeof(asks) / sizeof(asks[0]);
    std::vector<xcb_get_property_cookie_t> cookies;
    // All requests go out before any reply is read: for 3 windows that is 24 cookies, and window
    // 2's PID reply is cookies[2 * 8 + 7] = 23.
    cookies.reserve(windows.size() * kAsks);
    for (const unsigned long window : windows) {
        for (const Ask& ask : asks) {
            cookies.push_back(xcb_get_property(connection, 0, static_cast<xcb_window_t>(window),
                                               ask.property, ask.type, 0, ask.longs));
        }
    }
    for (size_t w = 0; w < windows.size(); ++w) {
        WindowFacts& fact = facts[windows[w]];
        bool exists = true;
        // Types and states need no flag of their own: an empty list already means absent.
        bool ignored = false;
        // Every reply is read, so that none is left waiting in the connection.
        for (size_t a = 0; a < kAsks; ++a) {
            const xcb_get_property_cookie_t cookie = cookies[w * kAsks + a];
            const uint32_t type = asks[a].type;
            bool read = false;
            switch (static_cast<Asked>(a)) {
                case kAskTypes:
                    read = TakeReply(
                        connection, cookie, type, 32, &ignored,
                        [&](const void* v, size_t n, uint32_t) { fact.types = Items(v, n); });
                    break;
                case kAskStates:
                    read = TakeReply(
                        connection, cookie, type, 32, &ignored,
                        [&](const void* v, size_t n, uint32_t) { fact.states = Items(v, n); });
                    break;
                case kAskTransient:
                    // WM_TRANSIENT_FOR holds one WINDOW; a present but empty value gives parent 0.
                    read = TakeReply(connection, cookie, type, 32, &fact.hasTransientFor,
                                     [&](const void* v, size_t n, uint32_t) {
                                         const auto items = Items(v, n);
                                         fact.transientFor = items.empty() ? 0 : items[0];
                                     });
                    break;
                case kAskUtf8Name:
                    read = TakeReply(connection, cookie, type, 8, &fact.hasUtf8Name,
                                     [&](const void* v, size_t n, uint32_t) {
                                         fact.utf8Name.assign(static_cast<const char*>(v), n);
                                     });
                    break;
                case kAskLegacyName:
                    // Of any type: it names the encoding.
                    read = TakeReply(connection, cookie, type, 8, &fact.hasLegacyName,
                                     [&](const void* v, size_t n, uint32_t encoding) {
                                         // The reply's actual type is kept as the encoding
                                         // LegacyTitle converts from.
                                         fact.legacyName.assign(static_cast<const char*>(v), n);
                                         fact.legacyNameEncoding = encoding;
                                         fact.legacyNameFormat = 8;
                                     });
                    break;
                case kAskWmState:
                    read = TakeReply(connection, cookie, type, 32, &fact.hasWmState,
                                     [&](const void* v, size_t n, uint32_t) {
                                         const auto items = Items(v, n);
                                         // present was already set by TakeReply; an empty value
                                         // also counts as no WM_STATE, and the same holds for the
                                         // PID below.
                                         fact.hasWmState = !items.empty();
                                         fact.wmState = items.empty() ? 0 : items[0];
                                     });
                    break;
                case kAskMachine:
                    // WM_CLIENT_MACHINE only as STRING; other types leave hasClientMachine false,
                    // so no pid is taken for that window.
                    read = TakeReply(connection, cookie, type, 8, &fact.hasClientMachine,
                                     [&](const void* v, size_t n, uint32_t) {
                                         fact.clientMachine.assign(static_cast<const char*>(v), n);
                                     });
                    break;
                case kAskPid:
                    read = TakeReply(connection, cookie, type, 32, &fact.hasPid,
                                     [&](const void* v, size_t n, uint32_t) {
                                         const auto items = Items(v, n);
                                         fact.hasPid = !items.empty();
                                         fact.pid = items.empty() ? 0 : items[0];
                                     });
                    break;
            }
            // Any failed reply marks the window as gone, even when the others were read.
            exists = exists && read;
        }
        fact.exists = exists;
    }
    return facts;
}

// A title in WM_NAME's own encoding (Latin-1, compound text, UTF-8), as Xlib converts it.
std::string X11WindowSystem::LegacyTitle(const WindowFacts& facts) const {
    // legacyNameFormat is 8 only when WM_NAME was read, so a window without it gives an empty
    // title.
    if (!m_display || facts.legacyNameFormat != 8) return {};
    XTextProperty name = {};
    // Points at the fact's own bytes instead of copying them.
    name.value = reinterpret_cast<unsigned char*>(const_cast<char*>(facts.legacyName.data()));
    name.encoding = facts.legacyNameEncoding;
    name.format = 8;
    name.nitems = facts.legacyName.size();
    char** list = nullptr;
    int count = 0;
    // Negative results are failures; a positive count of unconvertible characters still yields
    // text.
    if (Xutf8TextPropertyToTextList(m_display.get(), &name, &list, &count) < Success || !list)
        return {};
    std::string utf8;
    // A compound text may convert to several strings; they are joined with nothing between them.
    for (int i = 0; i < count; ++i) utf8 += list[i];
    XFreeStringList(list);
    return utf8;
}

const WindowAnswers* X11WindowSystem::Snapshot(WindowHandle window) const {
    // Only while EnumWindows is visiting; at other times callers fall back to live queries.
    if (!m_inEnumeration) return nullptr;
    const auto found = m_snapshot.find(window);
    return found == m_snapshot.end() ? nullptr : &found->second;
}

// A client message about window, sent to the root with the substructure masks so the window
// manager, which selects redirect there, receives it; flushed so it leaves at once.
void X11WindowSystem::SendToRoot(XId window, XId message, long data0, long data1, long data2,
                                 long data3, long data4) {
    if (!m_display) return;
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = message;
    event.xclient.format = 32;
    event.xclient.data.l[0] = data0;
    event.xclient.data.l[1] = data1;
    event.xclient.data.l[2] = data2;
    event.xclient.data.l[3] = data3;
    event.xclient.data.l[4] = data4;
    XSendEvent(m_display.get(), m_display.Root(), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(m_display.get());
}

WindowHandle X11WindowSystem::WindowAt(ScreenPoint point) {
    if (!m_display) return 0;
    Display* display = m_display.get();
    const Window root = m_display.Root();
    int x = 0;
    int y = 0;
    Window top = None;
    // Translating root to root yields the root's child under the point, normally a window-manager
    // frame; 0 over the bare root.
    if (!XTranslateCoordinates(display, root, root, point.x, point.y, &x, &y, &top) ||
        top == None) {
        return 0;
    }
    // The frame under the point holds the client somewhere below it: breadth first, bounded.
    std::vector<Window> level{top};
    size_t searched = 0;
    for (int depth = 0; depth < kMaxClientDepth && !level.empty(); ++depth) {
        std::vector<Window> next;
        for (const Window window : level) {
            // The first window with a WM_STATE is the client; with no frame that can be the top
            // window itself.
            if (WmState(window) != kWithdrawnState) return window;
            if (++searched > kMaxClientSearch) return 0;
            Window treeRoot = None;
            Window parent = None;
            Window* raw = nullptr;
            unsigned int count = 0;
            // A window destroyed meanwhile is skipped rather than ending the search.
            if (!XQueryTree(display, window, &treeRoot, &parent, &raw, &count)) continue;
            const std::unique_ptr<Window, XFreeDeleter> children(raw);
            if (children) next.insert(next.end(), children.get(), children.get() + count);
        }
        // Frame, then its children, then theirs: at most 8 levels deep.
        level.swap(next);
    }
    return 0;
}

// WindowAt already answers with a top-level client window.
WindowHandle X11WindowSystem::TopLevelOf(WindowHandle window) {
    // 0 when the attributes can't be read, as for a window that no longer exists.
    XWindowAttributes attributes = {};
    const bool readable =
        m_display && XGetWindowAttributes(m_display.get(), window, &attributes) != 0;
    return readable ? window : 0;
}

// The Linux front ends have no window of their own, so the core never asks.
bool X11WindowSystem::IsMinimizeOrCloseBox(WindowHandle, ScreenPoint) {
    return false;
}

// Monitors came with RandR 1.5.
bool X11WindowSystem::MonitorsUnion(ScreenRect* rect) {
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    // Version compared as major * 100 + minor: 1.4 gives 104 and is refused, 1.5 gives 105 and
    // passes.
    if (!XRRQueryExtension(m_display.get(), &eventBase, &errorBase) ||
        !XRRQueryVersion(m_display.get(), &major, &minor) || major * 100 + minor < 105) {
        return false;
    }
    int count = 0;
    const std::unique_ptr<XRRMonitorInfo, decltype(&XRRFreeMonitors)> monitors(
        XRRGetMonitors(m_display.get(), m_display.Root(), True, &count), XRRFreeMonitors);
    if (!monitors || count <= 0) return false;
    // Starts inverted so the first monitor sets every edge; monitors at 0,0 1920x1080 and 1920,0
    // 1280x1024 give 0,0 to 3200,1080.
    ScreenRect all{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (int i = 0; i < count; ++i) {
        const XRRMonitorInfo& monitor = monitors.get()[i];
        all.left = std::min(all.left, monitor.x);
        all.top = std::min(all.top, monitor.y);
        all.right = std::max(all.right, monitor.x + monitor.width);
        all.bottom = std::max(all.bottom, monitor.y + monitor.height);
    }
    // A degenerate union makes GetVirtualScreenRect fall back to the default screen size.
    if (all.right <= all.left || all.bottom <= all.top) return false;
    *rect = all;
    return true;
}

bool X11WindowSystem::GetVirtualScreenRect(ScreenRect* rect) {
    if (!m_display) return false;
    if (MonitorsUnion(rect)) return true;
    // Without usable monitors, the default screen's full size with its origin at 0,0.
    const int screen = DefaultScreen(m_display.get());
    *rect = ScreenRect{0, 0, DisplayWidth(m_display.get(), screen),
                       DisplayHeight(m_display.get(), screen)};
    return true;
}

bool X11WindowSystem::GetWindowRect(WindowHandle window, ScreenRect* rect) {
    if (!m_display) return false;
    XWindowAttributes attributes = {};
    int x = 0;
    int y = 0;
    Window child = None;
    if (!XGetWindowAttributes(m_display.get(), window, &attributes) ||
        !XTranslateCoordinates(m_display.get(), window, m_display.Root(), 0, 0, &x, &y, &child)) {
        return false;
    }
    // Left, right, top, bottom; none without a frame.
    std::vector<unsigned long> extents =
        CardinalProperty(window, AtomOf(kFrameExtents), XA_CARDINAL, 4);
    // Missing or short extents are padded with zeros, so a window without a frame gets its client
    // rectangle.
    extents.resize(4, 0);
    // Extents are left, right, top, bottom: a client at 100,50 of 800x600 with extents 2,2,30,2
    // gives 98,20 to 902,652.
    const auto extent = [&extents](size_t i) { return static_cast<int>(extents[i]); };
    *rect = ScreenRect{x - extent(0), y - extent(2), x + attributes.width + extent(1),
                       y + attributes.height + extent(3)};
    return true;
}

void X11WindowSystem::MoveWindow(WindowHandle window, const ScreenRect& rect) {
    ScreenRect before;
    // The current rectangle is both a precondition and the baseline the wait below compares with.
    if (!GetWindowRect(window, &before)) return;
    std::vector<unsigned long> extents =
        CardinalProperty(window, AtomOf(kFrameExtents), XA_CARDINAL, 4);
    extents.resize(4, 0);
    // x and y place the client's own corner under static gravity, so the frame's left and top
    // extents are added: a frame wanted at 98,20 with extents 2,2,30,2 asks for 100,50; width and
    // height stay unused because their flag bits are not set.
    SendToRoot(window, AtomOf(kMoveResizeWindow), kMoveClientCorner,
               rect.left + static_cast<long>(extents[0]), rect.top + static_cast<long>(extents[2]),
               0, 0);
    // The window manager moves the frame on its own time; the next step of a drag reads
    // the place back, so it waits a little for the move to show.
    const auto deadline = std::chrono::steady_clock::now() + kMoveWait;
    // Stops at the deadline, when the rectangle can't be read, or once left or top differ from
    // before; a move to the same place waits the full 20 ms.
    ScreenRect now = before;
    while (std::chrono::steady_clock::now() < deadline && GetWindowRect(window, &now) &&
           now.left == before.left && now.top == before.top) {
        std::this_thread::sleep_for(kMovePoll);
    }
}

void X11WindowSystem::EnumWindows(const std::function<bool(WindowHandle)>& visit) {
    // OwnerProcess and ProgramPath fill these during the visit and WithFileIcon reads them later,
    // so each enumeration starts them afresh.
    m_windowsOfProcess.clear();
    m_processesOfProgram.clear();
    const Window root = m_display ? m_display.Root() : None;
    std::vector<unsigned long> clients =
        CardinalProperty(root, AtomOf(kClientListStacking), XA_WINDOW, kMaxListItems);
    // Falls back to _NET_CLIENT_LIST when the stacking list is missing or empty.
    if (clients.empty()) {
        clients = CardinalProperty(root, AtomOf(kClientList), XA_WINDOW, kMaxListItems);
    }
    WindowFactsAtoms atoms;
    atoms.typeDock = static_cast<uint32_t>(AtomOf(kTypeDock));
    atoms.typeDesktop = static_cast<uint32_t>(AtomOf(kTypeDesktop));
    atoms.stateSkipTaskbar = static_cast<uint32_t>(AtomOf(kStateSkipTaskbar));
    atoms.stateHidden = static_cast<uint32_t>(AtomOf(kStateHidden));
    m_snapshot.clear();
    // One batched fetch for all clients, then the rules per window; LegacyTitle is called only for
    // windows lacking _NET_WM_NAME.
    for (const auto& fact : FetchFacts(clients)) {
        m_snapshot[fact.first] =
            AnswerFromFacts(fact.second, atoms, m_hostName,
                            [this](const WindowFacts& facts) { return LegacyTitle(facts); });
    }
    // The registry's questions about these windows are answered from the snapshot while it
    // visits them.
    m_inEnumeration = true;
    // The stacking list runs from the bottom up; a window gone meanwhile is passed over.
    for (auto client = clients.rbegin(); client != clients.rend(); ++client) {
        // FetchFacts made an entry for each client in the list, so this lookup finds it.
        const WindowAnswers& answers = m_snapshot[*client];
        if (!answers.exists || !answers.listed) continue;
        // A false return from visit ends the enumeration early.
        if (!visit(*client)) break;
    }
    // Cleared on early exit too, so later questions go back to live queries.
    m_inEnumeration = false;
    m_snapshot.clear();
}

WindowHandle X11WindowSystem::GetParent(WindowHandle window) {
    // Outside an enumeration WM_TRANSIENT_FOR is read live; 0 when there is none.
    if (const WindowAnswers* answers = Snapshot(window)) return answers->parent;
    Window owner = None;
    if (!m_display || !XGetTransientForHint(m_display.get(), window, &owner)) return 0;
    return owner;
}

bool X11WindowSystem::IsWindowVisible(WindowHandle window) {
    if (const WindowAnswers* answers = Snapshot(window)) return answers->visible;
    // Normal or iconic counts as visible, as in the snapshot rule; a missing WM_STATE reads as
    // withdrawn.
    const long state = WmState(window);
    return state == kNormalState || state == kIconicState;
}

std::u16string X11WindowSystem::Title(WindowHandle window) {
    if (const WindowAnswers* answers = Snapshot(window)) return answers->title;
    std::string utf8;
    // Up to 4096 bytes of _NET_WM_NAME, preferred when present as UTF8_STRING.
    if (TextProperty(window, AtomOf(kName), AtomOf(kUtf8String), &utf8)) {
        return Utf16FromUtf8(utf8, BadUtf8::kReplace);
    }
    // Older clients name their window in WM_NAME, in whichever encoding they chose.
    XTextProperty name = {};
    if (!m_display || !XGetWMName(m_display.get(), window, &name)) return {};
    // XGetWMName allocates the value; it is freed when this returns.
    const std::unique_ptr<unsigned char, XFreeDeleter> value(name.value);
    char** list = nullptr;
    int count = 0;
    if (Xutf8TextPropertyToTextList(m_display.get(), &name, &list, &count) < Success || !list) {
        return {};
    }
    // Joins the converted pieces the same way LegacyTitle does.
    for (int i = 0; i < count; ++i) utf8 += list[i];
    XFreeStringList(list);
    return Utf16FromUtf8(utf8, BadUtf8::kReplace);
}

bool X11WindowSystem::HasChildWindow(WindowHandle window) {
    // Existence only: true while the window's attributes can still be read.
    if (const WindowAnswers* answers = Snapshot(window)) return answers->exists;
    XWindowAttributes attributes = {};
    return m_display && XGetWindowAttributes(m_display.get(), window, &attributes) != 0;
}

uint32_t X11WindowSystem::OwnerProcess(WindowHandle window) {
    if (const WindowAnswers* answers = Snapshot(window)) {
        // Records the window under its process so WithFileIcon can reach its icon once ProgramPath
        // maps a program to that process.
        if (answers->processId != 0) m_windowsOfProcess[answers->processId].push_back(window);
        return answers->processId;
    }
    std::string machine;
    // Without WM_CLIENT_MACHINE the pid's host can't be told, so no process is given.
    if (!TextProperty(window, XA_WM_CLIENT_MACHINE, XA_STRING, &machine)) return 0;
    // A process id means something only on the host that made the window.
    if (machine != m_hostName && ShortHostName(machine) != ShortHostName(m_hostName)) return 0;
    const std::vector<unsigned long> pid = CardinalProperty(window, AtomOf(kPid), XA_CARDINAL, 1);
    // Zero is no process, and unsigned long is wider than 32 bits on 64-bit systems, so larger
    // values are refused rather than truncated.
    if (pid.empty() || pid[0] == 0 || pid[0] > UINT32_MAX) return 0;
    const auto processId = static_cast<uint32_t>(pid[0]);
    m_windowsOfProcess[processId].push_back(window);
    return processId;
}

bool X11WindowSystem::ProgramPath(uint32_t processId, std::u16string* path) {
    std::string target;
    // False for process 0 or when /proc/<pid>/exe can't be read.
    if (processId == 0 || !ReadLink("/proc/" + std::to_string(processId) + "/exe", &target)) {
        return false;
    }
    // Escaped, not replaced: the path must lead back to the very file.
    *path = Utf16FromUtf8(target, BadUtf8::kEscape);
    // Keyed by the escaped path exactly as returned, which is the string WithFileIcon is later
    // given.
    m_processesOfProgram[*path].push_back(processId);
    return true;
}

WindowHandle X11WindowSystem::GetForegroundWindow() {
    const std::vector<unsigned long> active =
        CardinalProperty(m_display ? m_display.Root() : None, AtomOf(kActiveWindow), XA_WINDOW, 1);
    // 0 when no window is active or the root has no _NET_ACTIVE_WINDOW.
    return active.empty() ? 0 : active[0];
}

bool X11WindowSystem::IsIconic(WindowHandle window) {
    if (const WindowAnswers* answers = Snapshot(window)) return answers->iconic;
    // Minimized by ICCCM state or hidden by EWMH state.
    return WmState(window) == kIconicState || HasState(window, AtomOf(kStateHidden));
}

// The window manager restores a minimized window that it is asked to activate.
void X11WindowSystem::RestoreWindow(WindowHandle window) {
    SetForegroundWindow(window);
}

void X11WindowSystem::SetForegroundWindow(WindowHandle window) {
    // Data: source pager, timestamp CurrentTime, currently active window None.
    SendToRoot(window, AtomOf(kActiveWindow), kSourcePager, CurrentTime, None, 0, 0);
}

void X11WindowSystem::PostCloseMessage(WindowHandle window) {
    if (!m_display) return;
    ::Atom* raw = nullptr;
    int count = 0;
    // Windows that don't list WM_DELETE_WINDOW get no close request at all.
    if (!XGetWMProtocols(m_display.get(), window, &raw, &count)) return;
    const std::unique_ptr<::Atom, XFreeDeleter> protocols(raw);
    if (std::find(raw, raw + count, AtomOf(kWmDeleteWindow)) == raw + count) return;
    // Data: timestamp CurrentTime, then source pager.
    SendToRoot(window, AtomOf(kCloseWindow), CurrentTime, kSourcePager, 0, 0, 0);
}

void X11WindowSystem::OpenFile(WindowHandle, const std::u16string& file) {
    const std::string path = Utf8FromUtf16(file);
    // Never a URL, a relative name looked up somewhere, or an option for xdg-open.
    struct stat status = {};
    // A leading slash and a regular file at that path are both required; anything else is ignored
    // without a message.
    if (path.empty() || path[0] != '/' || stat(path.c_str(), &status) != 0 ||
        !S_ISREG(status.st_mode))
        return;
    // An executable runs directly by its path, with no PATH search; any other file goes to
    // xdg-open, found through PATH.
    if (IsExecutableFile(path)) {
        Spawn({path}, false);
    } else {
        Spawn({"xdg-open", path}, true);
    }
}

bool X11WindowSystem::WithFileIcon(const std::u16string& path,
                                   const std::function<void(IDeviceBitmap&)>& use) {
    // Only programs whose paths ProgramPath recorded since the last EnumWindows can be found.
    const auto processes = m_processesOfProgram.find(path);
    if (processes == m_processesOfProgram.end()) return false;
    std::vector<uint32_t> pixels;
    // Processes in the order recorded, then their windows; the first non-blank _NET_WM_ICON wins
    // and stops both loops.
    for (const uint32_t process : processes->second) {
        for (const XId window : m_windowsOfProcess[process]) {
            const std::vector<unsigned long> icon =
                CardinalProperty(window, AtomOf(kIcon), XA_CARDINAL, kMaxIconItems);
            pixels = IconPixels(icon.data(), icon.size());
            // A window manager may hand out a blank icon to windows that have none.
            if (!IsBlank(pixels)) break;
        }
        if (!IsBlank(pixels)) break;
    }
    if (IsBlank(pixels)) return false;
    // The bitmap lives only for the call to use.
    CArgbIconBitmap bitmap(std::move(pixels));
    use(bitmap);
    return true;
}

// --no-markup shows the text literally; the title is this program's executable name.
void X11WindowSystem::ShowMessageBox(const std::string& text) {
    // Echoed to stderr so the text is still seen when zenity can't be started.
    std::fprintf(stderr, "%s\n", text.c_str());
    // On the user's desktop without holding up the device's commands.
    Spawn({kMessageBoxProgram, "--warning", "--no-markup", "--title=" + ProgramName(),
           "--text=" + text},
          true);
}
