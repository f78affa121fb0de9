/*
 * Tests the window list that asks GNOME Shell for windows over D-Bus. WindowsFromListReply turns a
 * reply of type (a(ssssbb)), made of id, title, app id, desktop file, active and minimized, into
 * DesktopWindow records, with limits on count and lengths. CShellExtensionWindowList makes that
 * call on a given connection. ShellExtensionAdvice builds text telling the user how to get the
 * shell's extension running. The fixture runs a private bus where a second connection can own the
 * shell's name and answer every incoming call with one fixed reply, or with none.
 */
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/wayland/ShellExtensionWindowList.h"

namespace {

using Clock = std::chrono::steady_clock;

// The floating tuple is sunk, so the caller holds a full reference and must unref it.
GVariant* ListReply(const std::function<void(GVariantBuilder*)>& fill) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a(ssssbb)"));
    fill(&builder);
    return g_variant_ref_sink(g_variant_new("(a(ssssbb))", &builder));
}

void Add(GVariantBuilder* builder, const std::string& id, const std::string& title = "t",
         const std::string& appId = "a", bool active = false) {
    // Minimized is always the opposite of active in these entries.
    g_variant_builder_add(builder, "(ssssbb)", id.c_str(), title.c_str(), appId.c_str(),
                          "d.desktop", active, !active);
}

TEST(ShellExtensionReply, IdsAreCheckedAndEverythingIsBounded) {
    // The title is 1023 bytes of x followed by a two-byte character, which would make 1025 bytes,
    // so the cut falls right before that character.
    const std::string longTitle = std::string(1023, 'x') + "\xC3\xA9" + "tail";
    GVariant* reply = ListReply([&](GVariantBuilder* b) {
        Add(b, "", "no id");
        Add(b, std::string(128, 'i'), "id too long");
        Add(b, std::string(127, 'j'), longTitle, std::string(4097, 'a'), true);
        Add(b, std::string(127, 'j'), "the same id again");
        for (int i = 0; i < 300; ++i) Add(b, std::to_string(i));
    });
    const auto windows = WindowsFromListReply(reply);
    g_variant_unref(reply);
    // The empty id, the 128-byte id and the repeated 127-byte id are dropped. That leaves the
    // first j window and then 0 to 254, up to the cap of 256.
    ASSERT_EQ(windows.size(), 256u);
    EXPECT_EQ(windows[0].id, std::string(127, 'j'));
    // Cut before the character that would cross the bound, not inside it.
    EXPECT_EQ(windows[0].title, std::string(1023, 'x'));
    // The 4097-byte app id is emptied rather than trimmed, and its window stays in the list.
    EXPECT_EQ(windows[0].appId, "");
    EXPECT_EQ(windows[0].desktopFile, "d.desktop");
    EXPECT_TRUE(windows[0].active);
    EXPECT_FALSE(windows[0].minimized);
    EXPECT_EQ(windows[1].id, "0");
    EXPECT_EQ(windows[255].id, "254");
}

TEST(ShellExtensionReply, AnotherShapeGivesNothing) {
    GVariant* other = g_variant_ref_sink(g_variant_new("(as)", nullptr));
    // A reply of another type, or no reply at all, gives an empty list.
    EXPECT_TRUE(WindowsFromListReply(other).empty());
    g_variant_unref(other);
    EXPECT_TRUE(WindowsFromListReply(nullptr).empty());
}

// A stand-in GNOME Shell on a private bus: its own connection owns org.gnome.Shell and
// answers every call alike, or, when stuck, never answers.
class StandInShell : public ::testing::Test {
protected:
    void SetUp() override {
        m_bus = g_test_dbus_new(G_TEST_DBUS_NONE);
        g_test_dbus_up(m_bus);
        m_client = Connect();
    }
    void TearDown() override {
        if (m_shell) g_object_unref(m_shell);
        if (m_reply) g_variant_unref(m_reply);
        g_object_unref(m_client);
        g_test_dbus_down(m_bus);
        g_object_unref(m_bus);
    }
    // g_test_dbus_up points DBUS_SESSION_BUS_ADDRESS at the private bus, so every connection made
    // here joins that bus.
    static GDBusConnection* Connect() {
        return g_dbus_connection_new_for_address_sync(
            g_getenv("DBUS_SESSION_BUS_ADDRESS"),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
    }
    // The name is requested on a fresh connection; the test stops if no reply comes within two
    // seconds.
    void OwnShellName() {
        m_shell = Connect();
        GVariant* owned = g_dbus_connection_call_sync(
            m_shell, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "RequestName", g_variant_new("(su)", "org.gnome.Shell", 4u), nullptr,
            G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
        ASSERT_NE(owned, nullptr);
        g_variant_unref(owned);
    }
    // Answers every call with the reply, on the connection's own thread; swallows every
    // call without one.
    void Answer(GVariant* reply) {
        OwnShellName();
        m_reply = reply ? g_variant_ref_sink(reply) : nullptr;
        g_dbus_connection_add_filter(
            m_shell,
            [](GDBusConnection* connection, GDBusMessage* message, gboolean incoming,
               gpointer self) -> GDBusMessage* {
                if (!incoming ||
                    g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
                    return message;
                }
                // With no reply set, the call is dropped and consumed, so the caller waits until
                // its own timeout.
                if (!static_cast<StandInShell*>(self)->m_reply) {
                    g_object_unref(message);
                    return nullptr;
                }
                GDBusMessage* answer = g_dbus_message_new_method_reply(message);
                g_dbus_message_set_body(answer,
                                        g_variant_ref(static_cast<StandInShell*>(self)->m_reply));
                g_dbus_connection_send_message(connection, answer, G_DBUS_SEND_MESSAGE_FLAGS_NONE,
                                               nullptr, nullptr);
                g_object_unref(answer);
                g_object_unref(message);
                return nullptr;
            },
            this, nullptr);
    }

    GTestDBus* m_bus = nullptr;
    GDBusConnection* m_client = nullptr;
    GDBusConnection* m_shell = nullptr;
    GVariant* m_reply = nullptr;
};

// With every call swallowed, the first Windows takes at least 450 ms and under 1.5 s before it
// returns empty. After that, Available and Activate together take under 100 ms, as they no longer
// wait on the shell.
TEST_F(StandInShell, AStuckShellCostsHalfASecondAndIsThenLeftAlone) {
    Answer(nullptr);
    CShellExtensionWindowList list(m_client);
    auto started = Clock::now();
    EXPECT_TRUE(list.Windows().empty());
    const auto first = Clock::now() - started;
    EXPECT_GE(first, std::chrono::milliseconds(450));
    EXPECT_LT(first, std::chrono::milliseconds(1500));
    started = Clock::now();
    EXPECT_FALSE(list.Available());
    list.Activate("1");
    EXPECT_LT(Clock::now() - started, std::chrono::milliseconds(100));
}

// A List answer of type (as) counts as no answer: the list is unavailable and empty, and the
// advice is not empty.
TEST_F(StandInShell, AListOfAnotherShapeIsNotAnAnswer) {
    Answer(g_variant_new("(as)", nullptr));
    CShellExtensionWindowList list(m_client);
    EXPECT_FALSE(list.Available());
    EXPECT_TRUE(list.Windows().empty());
    EXPECT_NE(ShellExtensionAdvice(m_client), "");
}

// Every call gets the same a{sv} reply, so List fails on its type while the advice reads a state
// of 2 from it. For that state the advice says to enable the extension and does not mention the
// next login.
TEST_F(StandInShell, TheAdviceSaysWhatTheShellKnowsOfTheExtension) {
    // The shell's answer to GetExtensionInfo is a{sv}; the same one answers List wrongly.
    GVariantBuilder info;
    g_variant_builder_init(&info, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&info, "{sv}", "state", g_variant_new_double(2));
    Answer(g_variant_new("(a{sv})", &info));
    const std::string disabled = ShellExtensionAdvice(m_client);
    EXPECT_NE(disabled.find("run gnome-extensions enable window-list@tavrix-server"),
              std::string::npos);
    EXPECT_EQ(disabled.find("next login"), std::string::npos);  // a known one starts at once
}

// With nobody owning the shell's name, the list is unavailable, and the advice asks to enable the
// extension and mentions the next login.
TEST_F(StandInShell, WithoutAShellTheAdviceSaysToInstallAndEnable) {
    CShellExtensionWindowList list(m_client);
    EXPECT_FALSE(list.Available());
    const std::string advice = ShellExtensionAdvice(m_client);
    EXPECT_NE(advice.find("gnome-extensions enable window-list@tavrix-server"), std::string::npos);
    EXPECT_NE(advice.find("next login"), std::string::npos);
}

}  // namespace
