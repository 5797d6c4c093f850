// Xvfb started with -displayfd, which writes the display number it chose.
#include "kx/testkit/virtual_display.hpp"

#include <cstdlib>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kx::testkit {

VirtualDisplay::VirtualDisplay(int width, int height, bool own) : own_(own) {
    // A display that is already set is reused unless the caller wants its own, and then no server
    // is started.
    if (const char* d = std::getenv("DISPLAY"); !own && d != nullptr && *d != '\0') {
        ok_ = true;
        return;
    }
    int fds[2];
    if (pipe(fds) != 0) return;
    const std::string fd = std::to_string(fds[1]);
    std::vector<std::string> args{
        "Xvfb",      "-displayfd", fd, "-screen", "0", std::to_string(width) + "x" + std::to_string(height) + "x24",
        "-nolisten", "tcp"};
    std::vector<char*> argv;
    // The pointers refer to the strings in args, which must stay unchanged until the spawn.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, "Xvfb", nullptr, nullptr, argv.data(), environ) != 0) {
        close(fds[0]);
        close(fds[1]);
        pid_ = 0;
        return;
    }
    // The parent must drop its write end, or the read loop would wait forever if the server exits
    // without sending a number.
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return;
    // An own display is only recorded in name_, leaving the DISPLAY variable of this process
    // alone.
    if (own_)
        name_ = ":" + number;
    else
        setenv("DISPLAY", (":" + number).c_str(), 1);
    ok_ = true;
}

VirtualDisplay::~VirtualDisplay() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        // Waiting collects the ended server, so no zombie process is left.
        waitpid(pid_, nullptr, 0);
        if (!own_) unsetenv("DISPLAY");
    }
}

void VirtualDisplay::preload_vulkan_libraries() {
    // RTLD_NODELETE keeps the libraries loaded until the process ends; one that cannot be loaded
    // is passed over.
    for (const char* lib : {"libvulkan_lvp.so", "libVkLayer_khronos_validation.so"})
        dlopen(lib, RTLD_NOW | RTLD_NODELETE);
}

}  // namespace kx::testkit
