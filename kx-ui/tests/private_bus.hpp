// A D-Bus daemon of a test's own, and plain libdbus connections to it, for
// the tests of the window layer's D-Bus clients.
#pragma once

#include <string>
#include <vector>

#include <dbus/dbus.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "kx/testkit/temp_dir.hpp"
#include "kx/testkit/window/dbus_client.hpp"

// Starts a dbus-daemon in a temporary directory, learns its address through a pipe, and stops it
// when the owning object goes away. Tests pass that address to connect and hand the connection
// back to disconnect. If the pipe or the spawn fails, the address stays empty.
extern char** environ;

namespace kx::ui::native {

// A bus daemon of the test's own, with no activatable services.
class PrivateBus {
public:
    PrivateBus() {
        const auto config =
            dir_.write("bus.conf", R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=)" + dir_.path().string() +
                                       R"(</listen>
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
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string config_arg = "--config-file=" + config.string();
        std::vector<std::string> args{"dbus-daemon", config_arg, "--nofork", "--nopidfile", "--print-address=1"};
        // These pointers reach into the strings of args, so args must not change before the spawn.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const int rc = posix_spawnp(&pid_, "dbus-daemon", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent must drop its own write end, or the read loop would never see end of file if
        // the daemon exits without printing a line.
        close(out[1]);
        if (rc != 0) {
            // A failed spawn leaves the pid unspecified; zero makes the destructor skip it.
            pid_ = 0;
            close(out[0]);
            return;
        }
        // Blocks until the daemon has printed its address line, so a successful constructor
        // returns with the address complete.
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n') address_ += c;
        close(out[0]);
    }
    ~PrivateBus() {
        // The guard matters because kill with pid 0 signals the caller's whole process group.
        // Waiting reaps the child before dir_ is destroyed.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& address() const { return address_; }

private:
    testkit::TempDir dir_;
    pid_t pid_ = 0;
    std::string address_;
};

inline DBusConnection* connect(const std::string& address) { return testkit::window::dbus_connect(address); }
inline void disconnect(DBusConnection*& c) { testkit::window::dbus_disconnect(c); }

}  // namespace kx::ui::native
