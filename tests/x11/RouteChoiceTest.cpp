/*
 * Checks how ChooseRoute turns a SessionFacts record into an input route, a window-list route,
 * notes for the user and a failure text. Two builders give a wlroots-style session and a
 * portal-plus-XWayland session. Each test starts from one of them, or from empty facts, flips
 * single fields and checks the routes. It also checks that certain phrases turn up somewhere in
 * the notes or the failure; phrases are matched as substrings, so each checks only part of a note.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/linux/RouteChoice.h"

namespace {

// A Wayland session with both virtual devices and the foreign toplevel list, but no portal and no
// X display; the first test expects it to need nothing more.
SessionFacts Sway() {
    SessionFacts facts;
    facts.waylandDisplay = "wayland-1";
    facts.waylandConnected = true;
    facts.virtualPointer = true;
    facts.virtualKeyboard = true;
    facts.foreignToplevels = true;
    return facts;
}

// GNOME and KDE: no wlroots globals, the portal, and XWayland.
SessionFacts Gnome() {
    SessionFacts facts;
    facts.waylandDisplay = "wayland-0";
    facts.x11Display = ":0";
    facts.waylandConnected = true;
    facts.portal = true;
    facts.x11Connected = true;
    return facts;
}

// True when any note contains words as a substring; with no notes it is false.
bool Says(const RouteChoice& choice, const std::string& words) {
    for (const std::string& note : choice.notes) {
        if (note.find(words) != std::string::npos) return true;
    }
    return false;
}

TEST(RouteChoice, WlrootsServesEverythingWithoutX) {
    const RouteChoice choice = ChooseRoute(Sway());
    EXPECT_TRUE(choice.failure.empty());
    EXPECT_EQ(choice.input, InputRoute::Wlroots);
    EXPECT_EQ(choice.windows, WindowRoute::Toplevels);
    EXPECT_TRUE(Says(choice, "wlroots"));
    EXPECT_TRUE(Says(choice, "dragging a window does nothing"));
}

// With only the virtual pointer, input goes to the portal when there is one and to no route
// without it, while the window list stays on toplevels.
TEST(RouteChoice, HalfOfTheVirtualDevicesIsNotEnough) {
    SessionFacts facts = Sway();
    facts.virtualKeyboard = false;
    facts.portal = true;
    EXPECT_EQ(ChooseRoute(facts).input, InputRoute::Portal);
    facts.portal = false;
    const RouteChoice choice = ChooseRoute(facts);
    EXPECT_EQ(choice.input, InputRoute::None);
    EXPECT_EQ(choice.windows, WindowRoute::Toplevels);
    EXPECT_TRUE(Says(choice, "pointer and keys do nothing"));
}

TEST(RouteChoice, PortalInputWithTheXWaylandList) {
    const RouteChoice choice = ChooseRoute(Gnome());
    EXPECT_EQ(choice.input, InputRoute::Portal);
    EXPECT_EQ(choice.windows, WindowRoute::X11);
    EXPECT_TRUE(Says(choice, "asks on this screen for permission at every start"));
    EXPECT_TRUE(Says(choice, "XWayland windows only"));
}

// Each desktop's own list where it has one, and what each desktop's portal really asks.
TEST(RouteChoice, TheShellsListsAndWhatTheirPortalsAsk) {
    // The facts objects are changed in place from check to check, so later checks carry the
    // earlier changes: portalVersion 2 is tested with kwin still set.
    SessionFacts kde = Gnome();
    kde.kwin = true;
    RouteChoice choice = ChooseRoute(kde);
    EXPECT_EQ(choice.windows, WindowRoute::KWinScript);
    EXPECT_TRUE(Says(choice, "which KDE grants without asking"));
    EXPECT_FALSE(Says(choice, "XWayland windows only"));
    kde.portalVersion = 2;
    EXPECT_TRUE(Says(ChooseRoute(kde), "once and then remembers it"));

    SessionFacts gnome = Gnome();
    gnome.gnomeShell = true;
    gnome.shellExtensionAdvice = "enable the extension";
    choice = ChooseRoute(gnome);
    EXPECT_EQ(choice.windows, WindowRoute::X11);
    EXPECT_TRUE(Says(choice, "enable the extension"));
    // Without XWayland the advice still comes.
    gnome.x11Connected = false;
    EXPECT_TRUE(Says(ChooseRoute(gnome), "enable the extension"));
    // Once the extension is there and its advice is cleared, the window list comes from the shell
    // instead of from XWayland.
    gnome.shellExtension = true;
    gnome.shellExtensionAdvice.clear();
    choice = ChooseRoute(gnome);
    EXPECT_EQ(choice.windows, WindowRoute::ShellExtension);
    EXPECT_TRUE(Says(choice, "from GNOME Shell"));
}

TEST(RouteChoice, WithoutPortalXWaylandTakesOver) {
    SessionFacts facts = Gnome();
    facts.portal = false;
    const RouteChoice choice = ChooseRoute(facts);
    EXPECT_EQ(choice.input, InputRoute::X11);
    EXPECT_EQ(choice.windows, WindowRoute::X11);
    // Exactly one note here, while the plain X session below, with no Wayland display, gets none.
    EXPECT_EQ(choice.notes.size(), 1u);
}

TEST(RouteChoice, AWaylandDisplayThatDoesNotAnswerFallsBackToX) {
    SessionFacts facts = Gnome();
    facts.waylandConnected = false;
    facts.portal = false;
    const RouteChoice choice = ChooseRoute(facts);
    EXPECT_EQ(choice.input, InputRoute::X11);
    ASSERT_EQ(choice.notes.size(), 1u);
    EXPECT_NE(choice.notes[0].find("can't connect to the Wayland display \"wayland-0\""),
              std::string::npos);
    // With neither display reachable, the failure names the X display and goes on to the Wayland
    // one.
    facts.x11Connected = false;
    EXPECT_NE(ChooseRoute(facts).failure.find("can't open the X display \":0\" nor connect"),
              std::string::npos);
}

TEST(RouteChoice, PlainXSessionsAndNoSessionAtAll) {
    SessionFacts facts;
    facts.x11Display = ":1";
    facts.x11Connected = true;
    RouteChoice choice = ChooseRoute(facts);
    EXPECT_EQ(choice.input, InputRoute::X11);
    EXPECT_TRUE(choice.notes.empty());
    facts.x11Connected = false;
    EXPECT_EQ(ChooseRoute(facts).failure, "can't open the X display \":1\"");
    // Empty facts name no display at all, so the failure speaks of DISPLAY.
    EXPECT_NE(ChooseRoute(SessionFacts{}).failure.find("DISPLAY is not set"), std::string::npos);
}

}  // namespace
