// A desktop's accessibility services for tests: a private session bus with
// the AT-SPI launcher on it, which brings up the accessibility bus and the
// registry; and a few plain libdbus calls for test clients.
#pragma once

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <dbus/dbus.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "kx/testkit/temp_dir.hpp"

#include "private_bus.hpp"

namespace kx::ui::native {

using namespace std::chrono_literals;

inline pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, int stdout_fd,
                   bool own_group) {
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

inline DBusMessage* call(DBusConnection* c, DBusMessage* m) { return testkit::window::dbus_call(c, m); }

// A private session bus, the AT-SPI launcher on it, and through it the
// accessibility bus and the registry; all stopped at the end.
class AccessibilityDesktop {
public:
    AccessibilityDesktop() : session_(bus_.address()) {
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
    }
    bool ok() const { return !a11y_.empty(); }
    const std::string& session() const { return session_; }
    const std::string& accessibility_bus() const { return a11y_; }

private:
    std::string ask_address() const {
        DBusConnection* c = connect(session_);
        if (c == nullptr) return {};
        std::string out;
        if (DBusMessage* r =
                call(c, dbus_message_new_method_call("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress"))) {
            const char* a = nullptr;
            if (dbus_message_get_args(r, nullptr, DBUS_TYPE_STRING, &a, DBUS_TYPE_INVALID)) out = a;
            dbus_message_unref(r);
        }
        disconnect(c);
        return out;
    }

    PrivateBus bus_;
    testkit::TempDir dir_;
    pid_t launcher_ = 0;
    std::string session_, a11y_;
};

// The unique bus names of the applications the registry lists.
inline std::vector<std::string> registered_applications(DBusConnection* client) {
    std::vector<std::string> out;
    for (const auto& app : testkit::window::registered_applications(client)) out.push_back(app.first);
    return out;
}

// A screen reader's first look: the registry lists the application, and its
// window is the frame named after the window's title.
inline std::string published_window_name(const std::string& bus) {
    DBusConnection* client = connect(bus);
    if (client == nullptr) return {};
    std::string name;
    // A window under a loaded machine's software GPU may take a while to come up.
    const auto give_up = std::chrono::steady_clock::now() + 60s;
    while (name.empty() && std::chrono::steady_clock::now() < give_up) {
        for (const std::string& app : registered_applications(client)) {
            DBusMessage* m = dbus_message_new_method_call(app.c_str(), "/org/a11y/atspi/accessible/root",
                                                          "org.a11y.atspi.Accessible", "GetChildAtIndex");
            dbus_int32_t index = 0;
            dbus_message_append_args(m, DBUS_TYPE_INT32, &index, DBUS_TYPE_INVALID);
            DBusMessage* r = call(client, m);
            if (r == nullptr) continue;
            DBusMessageIter it, ref;
            const char* path = nullptr;
            if (dbus_message_iter_init(r, &it) && dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_STRUCT) {
                dbus_message_iter_recurse(&it, &ref);
                dbus_message_iter_next(&ref);
                dbus_message_iter_get_basic(&ref, &path);
            }
            const std::string window = path != nullptr ? path : "";
            dbus_message_unref(r);
            if (window.empty() || window == "/org/a11y/atspi/null") continue;
            m = dbus_message_new_method_call(app.c_str(), window.c_str(), "org.freedesktop.DBus.Properties", "Get");
            const char* iface = "org.a11y.atspi.Accessible";
            const char* prop = "Name";
            dbus_message_append_args(m, DBUS_TYPE_STRING, &iface, DBUS_TYPE_STRING, &prop, DBUS_TYPE_INVALID);
            r = call(client, m);
            if (r == nullptr) continue;
            DBusMessageIter v;
            if (dbus_message_iter_init(r, &it) && dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_VARIANT) {
                dbus_message_iter_recurse(&it, &v);
                const char* s = nullptr;
                if (dbus_message_iter_get_arg_type(&v) == DBUS_TYPE_STRING) dbus_message_iter_get_basic(&v, &s);
                if (s != nullptr) name = s;
            }
            dbus_message_unref(r);
        }
        if (name.empty()) std::this_thread::sleep_for(10ms);
    }
    disconnect(client);
    return name;
}

}  // namespace kx::ui::native
