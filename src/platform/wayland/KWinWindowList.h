#pragma once
#include <gio/gio.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/wayland/DesktopWindowList.h"

// KWin's own list of its windows, which it gives no ordinary client on Wayland: the server
// loads a KWin script of its own at run time over D-Bus, nothing the user installs. The script
// sends the whole list to an object the server exports on the session bus at every change, and
// takes activations and closes through a call it keeps waiting at the server, which answers
// when there is one (else every 20 s, before D-Bus gives up on the call). Reports count only
// from the connection that owns org.kde.KWin; a KWin that comes back gets the script again.
// Serves KWin 5.27 and 6. GUI thread only; needs the default main context's loop to run.
class CKWinWindowList : public IDesktopWindowList {
public:
    // On the given connection (a private bus in tests), or on the session bus when null.
    explicit CKWinWindowList(GDBusConnection* connection);
    // Unloads the script.
    ~CKWinWindowList() override;
    CKWinWindowList(const CKWinWindowList&) = delete;
    CKWinWindowList& operator=(const CKWinWindowList&) = delete;

    // Once the script's first report came.
    bool Available() override;
    std::vector<DesktopWindow> Windows() override;
    void Activate(const std::string& id) override;
    void Close(const std::string& id) override;

    // The windows of one report: a line a window, most recently active first, of five fields
    // parted by blanks, each percent-encoded as JavaScript's encodeURIComponent does: the id,
    // flags ("a" active, "m" minimized, "-" neither), the class, the desktop file, the title.
    // False, with nothing in windows, for a malformed report; windows past the 256th, windows
    // without an id or with one longer than 127 bytes are left out, titles cut at 1024 bytes.
    static bool ParseReport(const std::string& report, std::vector<DesktopWindow>* windows);

private:
    struct Unref {
        void operator()(gpointer object) const { g_object_unref(object); }
    };
    // A held call of the script's, answered with no command if nothing else answers it.
    struct AnswerNothing {
        void operator()(GDBusMethodInvocation* call) const;
    };
    using HeldCall = std::unique_ptr<GDBusMethodInvocation, AnswerNothing>;

    static void OnKWinAppeared(GDBusConnection*, const char*, const char* owner, gpointer self);
    static void OnKWinVanished(GDBusConnection*, const char*, gpointer self);
    static void OnMethodCall(GDBusConnection*, const char* sender, const char*, const char*,
                             const char* method, GVariant* parameters, GDBusMethodInvocation* call,
                             gpointer self);
    static void OnUnloaded(GObject* source, GAsyncResult* result, gpointer self);
    static void OnLoaded(GObject* source, GAsyncResult* result, gpointer self);
    static void OnRun(GObject* source, GAsyncResult* result, gpointer self);
    static gboolean OnQuietPoll(gpointer self);
    static gboolean OnRetry(gpointer self);

    // Loads and runs the script in the KWin that just appeared.
    void Load();
    void RunAt(const char* path);
    void LoadFailed();
    // Forgets the loaded script's state, as when KWin goes.
    void Reset();
    void RemoveScriptFile();
    void Unload();
    void Hold(GDBusMethodInvocation* call);
    void Command(char kind, const std::string& id);
    void SendCommands();

    std::unique_ptr<GDBusConnection, Unref> m_connection;
    std::unique_ptr<GCancellable, Unref> m_cancellable;
    const std::string m_pluginName;
    guint m_registration = 0;
    guint m_watch = 0;
    // KWin's unique name on the bus while it is there.
    std::string m_kwin;
    std::string m_scriptFile;
    std::string m_runPath;
    int m_scriptId = -1;
    bool m_loaded = false;
    bool m_reported = false;
    std::vector<DesktopWindow> m_windows;
    HeldCall m_held;
    guint m_quietPoll = 0;
    guint m_retry = 0;
    unsigned m_attempts = 0;
    std::deque<std::string> m_commands;
};
