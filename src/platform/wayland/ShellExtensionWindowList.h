#pragma once
#include <gio/gio.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/wayland/DesktopWindowList.h"

// GNOME Shell's window list, through the extension the package installs
// (packaging/linux/gnome-shell-extension): GNOME lists its windows to no ordinary client.
// Every call waits at most half a second; after one that went unanswered the shell is left
// alone for a while, so that a stuck shell can't hold the GUI thread at every listing.
class CShellExtensionWindowList : public IDesktopWindowList {
public:
    static constexpr const char* kUuid = "window-list@tavrix-server";

    // On the given connection (a private bus in tests), or on the session bus when null.
    explicit CShellExtensionWindowList(GDBusConnection* connection);

    bool Available() override;
    std::vector<DesktopWindow> Windows() override;
    void Activate(const std::string& id) override;
    void Close(const std::string& id) override;

private:
    struct Unref {
        void operator()(gpointer object) const { g_object_unref(object); }
    };
    struct VariantUnref {
        void operator()(GVariant* value) const { g_variant_unref(value); }
    };
    using Reply = std::unique_ptr<GVariant, VariantUnref>;

    // The answer when it has the type expected, else null.
    Reply Call(const char* method, GVariant* args, const char* replyType);

    std::unique_ptr<GDBusConnection, Unref> m_connection;
    std::chrono::steady_clock::time_point m_quietUntil;
};

// The windows of a List answer ("(a(ssssbb))"): at most 256, each id once, ids of 1 to 127
// bytes, titles and names cut to bounds of their own; empty for any other value.
std::vector<DesktopWindow> WindowsFromListReply(GVariant* reply);

// What the server says at its start when the extension doesn't answer on this GNOME session
// (not installed, installed after the shell started, disabled or refused by the shell), with
// what to do about it; empty when it answers.
std::string ShellExtensionAdvice(GDBusConnection* connection);
