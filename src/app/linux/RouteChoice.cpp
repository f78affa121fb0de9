/*
 * Chooses how the device's input and the window list reach this desktop, from the facts gathered
 * at start. The input route and the window route are picked separately, each by its own order of
 * preference. Every choice adds a note to be said at start. With no usable Wayland connection,
 * X11Only serves everything through X, or sets failure when there is no X display to open.
 */
#include "app/linux/RouteChoice.h"

namespace {

constexpr char kXWaylandOnly[] =
    "the device reaches XWayland windows only, and the pointer and keys only while one of "
    "them has the focus";
constexpr char kNoDrag[] =
    "dragging a window does nothing: Wayland lets no program move another's window";

// Gives X for both routes, or a failure naming what is missing. No DISPLAY fails at once; a
// DISPLAY that won't open fails too, and the Wayland display is named when one was set.
RouteChoice X11Only(const SessionFacts& facts) {
    RouteChoice choice;
    if (facts.x11Display.empty()) {
        choice.failure = facts.waylandDisplay.empty()
                             ? "DISPLAY is not set, nor WAYLAND_DISPLAY: tavrix-server needs a "
                               "desktop session to drive"
                             : "can't connect to the Wayland display \"" + facts.waylandDisplay +
                                   "\", and DISPLAY is not set";
        return choice;
    }
    if (!facts.x11Connected) {
        choice.failure = "can't open the X display \"" + facts.x11Display + "\"";
        if (!facts.waylandDisplay.empty())
            choice.failure +=
                " nor connect to the Wayland display \"" + facts.waylandDisplay + "\"";
        return choice;
    }
    choice.input = InputRoute::X11;
    choice.windows = WindowRoute::X11;
    if (!facts.waylandDisplay.empty())
        choice.notes.push_back("can't connect to the Wayland display \"" + facts.waylandDisplay +
                               "\": " + kXWaylandOnly);
    return choice;
}

// What the desktop asks before it lets the server's input through: a portal of version 2
// gives back a restore token that spares the question next time; before that KDE granted
// keyboard and pointer without a dialog, and GNOME asked at every start.
std::string PortalPermission(const SessionFacts& facts) {
    // The version is tested before KDE, so a KDE portal at version 2 gets the "remembers it"
    // wording.
    if (facts.portalVersion >= 2)
        return "which asks on this screen for permission once and then remembers it";
    if (facts.kwin) return "which KDE grants without asking";
    return "which asks on this screen for permission at every start";
}

}  // namespace

RouteChoice ChooseRoute(const SessionFacts& facts) {
    // A set but unreachable Wayland display falls back to X alone as well.
    if (facts.waylandDisplay.empty() || !facts.waylandConnected) return X11Only(facts);
    RouteChoice choice;
    // Both globals are needed; a compositor with only one goes on to the portal.
    if (facts.virtualPointer && facts.virtualKeyboard) {
        choice.input = InputRoute::Wlroots;
        choice.notes.push_back(
            "Wayland session, wlroots route: the pointer and the keys through the "
            "compositor's virtual pointer and keyboard");
    } else if (facts.portal) {
        choice.input = InputRoute::Portal;
        choice.notes.push_back(
            "Wayland session, portal route: the pointer and the keys through the desktop "
            "portal's remote desktop, " +
            PortalPermission(facts) +
            "; the pointer moves from where the server last put it, since the portal doesn't "
            "say where it is");
    } else if (facts.x11Connected) {
        choice.input = InputRoute::X11;
        choice.notes.push_back(
            std::string("this Wayland desktop offers neither virtual input nor the desktop "
                        "portal's remote desktop: ") +
            kXWaylandOnly);
    } else {
        choice.notes.push_back(
            "this Wayland desktop offers neither virtual input nor the desktop portal's "
            "remote desktop, and there is no X display: the device's pointer and keys do "
            "nothing");
    }
    // The window route doesn't depend on the input route. A portal-input desktop with foreign
    // toplevels still gets the toplevel list.
    if (facts.foreignToplevels) {
        choice.windows = WindowRoute::Toplevels;
        choice.notes.push_back(std::string("the window list from the compositor's toplevels; ") +
                               kNoDrag);
    } else if (facts.kwin) {
        choice.windows = WindowRoute::KWinScript;
        choice.notes.push_back(
            std::string("the window list from KWin, through a script the server loads; ") +
            kNoDrag);
    } else if (facts.gnomeShell && facts.shellExtension) {
        choice.windows = WindowRoute::ShellExtension;
        choice.notes.push_back(
            std::string("the window list from GNOME Shell, through the server's extension; ") +
            kNoDrag);
    } else if (facts.x11Connected) {
        choice.windows = WindowRoute::X11;
        // When input is X11 too, the input note already says XWayland only, so it isn't said
        // twice.
        if (choice.input != InputRoute::X11)
            choice.notes.push_back("the window list shows XWayland windows only");
    } else {
        choice.notes.push_back(
            "no window list: the compositor offers no toplevel list and there is no X display");
    }
    // The advice is set only for GNOME Shell without the extension. It is still said when another
    // route, such as toplevels, wins.
    if (choice.windows != WindowRoute::ShellExtension && !facts.shellExtensionAdvice.empty())
        choice.notes.push_back(facts.shellExtensionAdvice);
    return choice;
}
