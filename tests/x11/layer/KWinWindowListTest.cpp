/*
 * Tests CKWinWindowList in two parts. ParseReport turns a text report, one window per line of five
 * space-separated percent-encoded fields, into DesktopWindow records. It replaces what the vector
 * held and refuses the whole report on any malformed line. The fixture runs a private D-Bus where
 * one connection owns KWin's well-known name and serves its scripting interface. The list, built
 * on another connection, loads a script file through it, runs it and removes the file. It then
 * serves Report and Next calls, which only KWin's connection may make. Next answers with a queued
 * command, or waits until one is queued or the list is destroyed.
 */
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/wayland/KWinWindowList.h"

namespace {

// The vector is seeded with one window so a test sees that ParseReport replaces its contents
// instead of appending to them.
std::vector<DesktopWindow> Parsed(const std::string& report, bool* ok = nullptr) {
    std::vector<DesktopWindow> windows{DesktopWindow()};
    const bool parsed = CKWinWindowList::ParseReport(report, &windows);
    if (ok) *ok = parsed;
    return windows;
}

// The fields are id, state letters (a active, m minimized, - neither), app id, desktop file and
// title, and escaped bytes come out as UTF-8. Trailing fields may be empty, as on the second line,
// which carries only its id and state.
TEST(KWinReport, FieldsArePercentDecodedAndKeptInOrder) {
    const auto windows = Parsed(
        "%7Bb%7D a org.kde.kate org.kde.kate.desktop Notes%20%F0%9F%8E%B5%20caf%C3%A9\n"
        "%7Ba%7D m   ");
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[0].id, "{b}");
    EXPECT_TRUE(windows[0].active);
    EXPECT_FALSE(windows[0].minimized);
    EXPECT_EQ(windows[0].desktopFile, "org.kde.kate.desktop");
    EXPECT_EQ(windows[0].title, "Notes \xF0\x9F\x8E\xB5 caf\xC3\xA9");
    EXPECT_TRUE(windows[1].minimized);
    EXPECT_EQ(windows[1].title, "");
    bool ok = false;
    EXPECT_TRUE(Parsed("", &ok).empty());
    EXPECT_TRUE(ok);
}

// Each bad line follows a good one and still empties the result. The bad lines are: too few or too
// many fields, a bad or cut-off escape, a raw non-ASCII byte, an escaped NUL, escapes that are not
// valid UTF-8, an unknown state letter, and a newline ending the report.
TEST(KWinReport, AMalformedReportIsIgnoredWhole) {
    for (const char* line :
         {"x a c d", "x a c d t extra", "x %G1 c d t", "x - c d %4", "x - c d \xC3\xA9",
          "x - c d %00", "x - c d %C3%28", "x z c d t", "x - c d t\n"}) {
        bool ok = true;
        EXPECT_TRUE(Parsed(std::string("y - c d t\n") + line, &ok).empty()) << line;
        EXPECT_FALSE(ok) << line;
    }
}

TEST(KWinReport, EverythingIsBounded) {
    std::string report;
    // There are 300 short lines, then a 128-byte and a 127-byte id, then a line with a 256-byte
    // app id, then a 1401-byte title.
    for (int i = 0; i < 300; ++i) report += "w" + std::to_string(i) + " - c d t\n";
    report += std::string(128, 'x') + " - c d t\n" + std::string(127, 'y') + " - c d t\n";
    std::string title = "a";
    for (int i = 0; i < 700; ++i) title += "%C3%A9";
    report += "w0 - " + std::string(256, 'c') + " d dup\nlong - c d " + title;
    auto windows = Parsed(report);
    // Only the first 256 windows are kept, w0 to w255, and the rest is dropped without failing the
    // report.
    ASSERT_EQ(windows.size(), 256u);
    EXPECT_EQ(windows[255].id, "w255");
    // The first 256 windows, then the long ids and titles on their own.
    windows = Parsed(report.substr(report.find(std::string(128, 'x'))));
    // The line with the 128-byte id is dropped while the 127-byte one is kept, and the 256-byte
    // app id is emptied but its window stays. None of these refuses the report.
    ASSERT_EQ(windows.size(), 3u);
    EXPECT_EQ(windows[0].id, std::string(127, 'y'));
    EXPECT_EQ(windows[1].title, "dup");
    EXPECT_EQ(windows[1].appId, "");
    // Cut before the character that would cross the limit.
    EXPECT_EQ(windows[2].title.size(), 1023u);
    // The title is "a" plus 700 two-byte characters; the longest whole-character prefix under 1024
    // bytes is 1 + 511 × 2 = 1023, and it must still be valid UTF-8.
    EXPECT_TRUE(g_utf8_validate(windows[2].title.data(), 1023, nullptr));
    bool ok = true;
    // A report of 5 << 20 = 5,242,880 bytes is refused whole, unlike the over-long fields above,
    // which only drop or trim their own line.
    EXPECT_TRUE(Parsed("a - c d " + std::string(5 << 20, 'x'), &ok).empty());
    EXPECT_FALSE(ok);
}

// KWin's scripting as a connection of a private bus that owns KWin's name: it answers
// loadScript with script 7 at 5.27's path, and keeps what it was asked.
class KWinWindowListTest : public ::testing::Test {
protected:
    // All three connections share the test bus: m_kwin serves KWin's interfaces, m_server hosts
    // the list under test, and m_stranger is another client used to check that calls from it are
    // refused.
    void SetUp() override {
        m_bus = g_test_dbus_new(G_TEST_DBUS_NONE);
        g_test_dbus_up(m_bus);
        m_kwin = Connect();
        m_server = Connect();
        m_stranger = Connect();
        static const char kXml[] =
            "<node><interface name='org.kde.kwin.Scripting'><method name='loadScript'>"
            "<arg type='s' direction='in'/><arg type='s' direction='in'/>"
            "<arg type='i' direction='out'/></method><method name='unloadScript'>"
            "<arg type='s' direction='in'/><arg type='b' direction='out'/></method></interface>"
            "<interface name='org.kde.kwin.Script'><method name='run'/></interface></node>";
        m_node = g_dbus_node_info_new_for_xml(kXml, nullptr);
        static const GDBusInterfaceVTable kVTable = {
            &KWinWindowListTest::OnCall, nullptr, nullptr, {}};
        // The Scripting interface sits at /Scripting, and the Script interface at /7, the number
        // loadScript answers with.
        g_dbus_connection_register_object(m_kwin, "/Scripting", m_node->interfaces[0], &kVTable,
                                          this, nullptr, nullptr);
        g_dbus_connection_register_object(m_kwin, "/7", m_node->interfaces[1], &kVTable, this,
                                          nullptr, nullptr);
        // The name must be owned before a list is built so that its calls reach m_kwin; only the
        // presence of a reply is checked.
        g_autoptr(GVariant) owned = g_dbus_connection_call_sync(
            m_kwin, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "RequestName", g_variant_new("(su)", "org.kde.KWin", 4u), nullptr,
            G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        ASSERT_NE(owned, nullptr);
    }
    void TearDown() override {
        // Each connection is closed and released before the bus itself goes down.
        for (GDBusConnection* connection : {m_kwin, m_server, m_stranger}) {
            g_dbus_connection_close_sync(connection, nullptr, nullptr);
            g_object_unref(connection);
        }
        g_dbus_node_info_unref(m_node);
        g_test_dbus_down(m_bus);
        g_object_unref(m_bus);
    }

    // Every call opens a separate authenticated message-bus connection, so each one gets its own
    // unique name.
    GDBusConnection* Connect() {
        return g_dbus_connection_new_for_address_sync(
            g_test_dbus_get_bus_address(m_bus),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
    }

    // loadScript stores the script path and answers 7. run records the file's permission bits at
    // that moment, or 0 when the file is missing. Any other call is counted as an unload and
    // answered true.
    static void OnCall(GDBusConnection*, const char*, const char*, const char*, const char* method,
                       GVariant* parameters, GDBusMethodInvocation* call, gpointer data) {
        auto* test = static_cast<KWinWindowListTest*>(data);
        const std::string name = method;
        if (name == "loadScript") {
            const char* path = nullptr;
            // Only the first string, the file path, is taken; the nullptr skips the second
            // argument.
            g_variant_get(parameters, "(&s&s)", &path, nullptr);
            test->m_script = path;
            g_dbus_method_invocation_return_value(call, g_variant_new("(i)", 7));
        } else if (name == "run") {
            struct stat file {};
            // A mode of 0 means the file was not found when run arrived; the test waits for a
            // non-zero value.
            test->m_runMode = stat(test->m_script.c_str(), &file) == 0 ? file.st_mode & 0777 : 0;
            g_dbus_method_invocation_return_value(call, nullptr);
        } else {
            ++test->m_unloads;
            g_dbus_method_invocation_return_value(call, g_variant_new("(b)", TRUE));
        }
    }

    // The server's answer to a call of the script's (an error as "!"), running the loop.
    std::string Call(GDBusConnection* from, const char* method, GVariant* args) {
        std::string answer;
        bool done = false;
        // The state is heap-allocated and freed by the callback through unique_ptr.
        auto* state = new std::pair<std::string*, bool*>(&answer, &done);
        g_dbus_connection_call(
            from, g_dbus_connection_get_unique_name(m_server), "/org/tavrix/KWinWindows",
            "org.tavrix.KWinWindows", method, args, nullptr, G_DBUS_CALL_FLAGS_NONE, 30000, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                std::unique_ptr<std::pair<std::string*, bool*>> state(
                    static_cast<std::pair<std::string*, bool*>*>(data));
                g_autoptr(GVariant) reply =
                    g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
                const char* text = "!";
                // A reply of any other type, such as an empty one, becomes "" so that it is told
                // apart from an error.
                if (reply && g_variant_is_of_type(reply, G_VARIANT_TYPE("(s)"))) {
                    g_variant_get(reply, "(&s)", &text);
                } else if (reply) {
                    text = "";
                }
                *state->first = text;
                *state->second = true;
            },
            state);
        Pump([&] { return done; });
        return answer;
    }

    // Iterates the default main context without blocking, until the condition holds or ten seconds
    // pass, and then reports whether it holds. The D-Bus calls and timers in these tests make
    // progress while this loop runs.
    bool Pump(const std::function<bool()>& done) {
        const gint64 deadline = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
        while (!done() && g_get_monotonic_time() < deadline)
            g_main_context_iteration(nullptr, FALSE);
        return done();
    }

    GTestDBus* m_bus = nullptr;
    GDBusNodeInfo* m_node = nullptr;
    GDBusConnection* m_kwin = nullptr;
    GDBusConnection* m_server = nullptr;
    GDBusConnection* m_stranger = nullptr;
    std::string m_script;
    unsigned m_runMode = 0;
    int m_unloads = 0;
};

TEST_F(KWinWindowListTest, OnlyKWinReportsAndCommandsGoToItsWaitingCall) {
    auto list = std::make_unique<CKWinWindowList>(m_server);
    // Building the list loads and runs the script; run finds the file readable and writable by its
    // owner alone (0600), and afterwards the file disappears.
    ASSERT_TRUE(Pump([&] { return m_runMode != 0; }));
    EXPECT_EQ(m_runMode, 0600u);
    EXPECT_TRUE(Pump([&] { return !g_file_test(m_script.c_str(), G_FILE_TEST_EXISTS); }));

    // A Report from any other connection is an error and leaves the list unavailable. KWin's first
    // report makes it available, and a later malformed report leaves the parsed windows in place.
    EXPECT_EQ(Call(m_stranger, "Report", g_variant_new("(s)", "x a c d t")), "!");
    EXPECT_FALSE(list->Available());
    Call(m_kwin, "Report", g_variant_new("(s)", "x a c d t"));
    Call(m_kwin, "Report", g_variant_new("(s)", "bad"));
    ASSERT_TRUE(list->Available());
    ASSERT_EQ(list->Windows().size(), 1u);
    EXPECT_EQ(list->Windows()[0].title, "t");

    // Close queues "cx", the command letter followed by the id, and Next hands it to KWin's
    // connection but refuses the stranger.
    list->Close("x");
    EXPECT_EQ(Call(m_kwin, "Next", nullptr), "cx");
    EXPECT_EQ(Call(m_stranger, "Next", nullptr), "!");
    // A waiting call: answered when a command comes, and with none when the list goes.
    g_timeout_add(
        50,
        [](gpointer data) {
            static_cast<CKWinWindowList*>(data)->Activate("x");
            return G_SOURCE_REMOVE;
        },
        list.get());
    // This Next finds the queue empty and waits; the timer fires Activate during Pump, which
    // answers it with "ax".
    EXPECT_EQ(Call(m_kwin, "Next", nullptr), "ax");
    const int unloads = m_unloads;
    g_timeout_add(
        50,
        [](gpointer data) {
            static_cast<std::unique_ptr<CKWinWindowList>*>(data)->reset();
            return G_SOURCE_REMOVE;
        },
        &list);
    // Destroying the list while KWin's Next waits answers that call with an empty reply instead of
    // an error. The list also unloads its script, which shows as one more unload call.
    EXPECT_EQ(Call(m_kwin, "Next", nullptr), "");
    EXPECT_TRUE(Pump([&] { return m_unloads > unloads; }));
}

}  // namespace
