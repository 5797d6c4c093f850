// A desktop's accessibility services for tests: a private session bus with
// the AT-SPI launcher on it, which brings up the accessibility bus and the
// registry; and a few plain libdbus calls for test clients.
#pragma once

#include "kx/testkit/temp_dir.hpp"

#include <dbus/dbus.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace kx::ui::native {

using namespace std::chrono_literals;

inline pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, int stdout_fd, bool own_group) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdout_fd >= 0) posix_spawn_file_actions_adddup2(&actions, stdout_fd, STDOUT_FILENO);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    if (own_group) {
        posix_spawnattr_setpgroup(&attr, 0);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    }
    std::vector<std::string> a = args, e = env;
    std::vector<char*> argv, envp;
    for (auto& s : a) argv.push_back(s.data());
    argv.push_back(nullptr);
    for (auto& s : e) envp.push_back(s.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0].c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return rc == 0 ? pid : 0;
}

inline DBusConnection* connect(const std::string& address) {
    DBusError e;
    dbus_error_init(&e);
    DBusConnection* c = dbus_connection_open_private(address.c_str(), &e);
    if (c != nullptr && !dbus_bus_register(c, &e)) {
        dbus_connection_close(c);
        dbus_connection_unref(c);
        c = nullptr;
    }
    dbus_error_free(&e);
    if (c != nullptr) dbus_connection_set_exit_on_disconnect(c, FALSE);
    return c;
}

inline void disconnect(DBusConnection* c) {
    dbus_connection_close(c);
    dbus_connection_unref(c);
}

inline DBusMessage* call(DBusConnection* c, DBusMessage* m) {
    DBusError e;
    dbus_error_init(&e);
    DBusMessage* r = dbus_connection_send_with_reply_and_block(c, m, 5000, &e);
    dbus_error_free(&e);
    dbus_message_unref(m);
    return r;
}

// A private session bus, the AT-SPI launcher on it, and through it the
// accessibility bus and the registry; all stopped at the end.
class AccessibilityDesktop {
public:
    AccessibilityDesktop() {
        const auto config = dir_.write("session.conf", R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=)" + dir_.path().string() + R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)");
        int out[2];
        if (pipe(out) != 0) return;
        bus_ = spawn({"dbus-daemon", "--config-file=" + config.string(), "--nofork", "--nopidfile", "--print-address=1"},
                     {"PATH=/usr/bin:/bin"}, out[1], false);
        close(out[1]);
        char c;
        while (bus_ > 0 && read(out[0], &c, 1) == 1 && c != '\n') session_ += c;
        close(out[0]);
        if (session_.empty()) return;
        // The launcher keeps its socket under XDG_RUNTIME_DIR; without DISPLAY
        // it publishes the address only on the session bus.
        launcher_ = spawn({"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"},
                          {"PATH=/usr/bin:/bin", "DBUS_SESSION_BUS_ADDRESS=" + session_,
                           "XDG_RUNTIME_DIR=" + dir_.path().string(), "HOME=" + dir_.path().string()},
                          -1, true);
        for (int i = 0; i < 200 && launcher_ > 0 && a11y_.empty(); ++i) {
            a11y_ = ask_address();
            if (a11y_.empty()) std::this_thread::sleep_for(25ms);
        }
    }
    ~AccessibilityDesktop() {
        if (launcher_ > 0) {
            kill(-launcher_, SIGTERM);  // the launcher, its bus and the registry it started
            waitpid(launcher_, nullptr, 0);
        }
        if (bus_ > 0) {
            kill(bus_, SIGTERM);
            waitpid(bus_, nullptr, 0);
        }
    }
    bool ok() const { return !a11y_.empty(); }
    const std::string& session() const { return session_; }
    const std::string& accessibility_bus() const { return a11y_; }

private:
    std::string ask_address() const {
        DBusConnection* c = connect(session_);
        if (c == nullptr) return {};
        std::string out;
        if (DBusMessage* r = call(c, dbus_message_new_method_call("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                                                  "GetAddress"))) {
            const char* a = nullptr;
            if (dbus_message_get_args(r, nullptr, DBUS_TYPE_STRING, &a, DBUS_TYPE_INVALID)) out = a;
            dbus_message_unref(r);
        }
        disconnect(c);
        return out;
    }

    testkit::TempDir dir_;
    pid_t bus_ = 0, launcher_ = 0;
    std::string session_, a11y_;
};

// The unique bus names of the applications the registry lists.
inline std::vector<std::string> registered_applications(DBusConnection* client) {
    std::vector<std::string> out;
    DBusMessage* r = call(client, dbus_message_new_method_call("org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root",
                                                               "org.a11y.atspi.Accessible", "GetChildren"));
    if (r == nullptr) return out;
    DBusMessageIter it, list, ref;
    if (dbus_message_iter_init(r, &it) && dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_ARRAY) {
        for (dbus_message_iter_recurse(&it, &list); dbus_message_iter_get_arg_type(&list) == DBUS_TYPE_STRUCT;
             dbus_message_iter_next(&list)) {
            dbus_message_iter_recurse(&list, &ref);
            const char* name = nullptr;
            dbus_message_iter_get_basic(&ref, &name);
            out.emplace_back(name);
        }
    }
    dbus_message_unref(r);
    return out;
}

}  // namespace kx::ui::native
