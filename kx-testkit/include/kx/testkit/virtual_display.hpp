// A display for windowed tests: the one in DISPLAY when set, otherwise an Xvfb
// of its own on a free display number, stopped again at the end.
#pragma once

#include <string>

#include <sys/types.h>

namespace kx::testkit {

class VirtualDisplay {
public:
    // The screen's size applies to an Xvfb of its own only. A display that
    // is `own` is always an Xvfb of its own, left out of DISPLAY, so that
    // several can run side by side; `name()` names it.
    explicit VirtualDisplay(int width = 1024, int height = 768, bool own = false);
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // False when no display was set and Xvfb could not start.
    bool ok() const { return ok_; }
    // ":N" of an own display; empty otherwise.
    const std::string& name() const { return name_; }
    // The process of an Xvfb of its own; 0 for the display in DISPLAY.
    pid_t server_pid() const { return pid_; }

    // Loads the software Vulkan driver and the validation layer once, so that
    // a leak checker sees them as never unloaded.
    static void preload_vulkan_libraries();

private:
    pid_t pid_ = 0;
    bool ok_ = false;
    bool own_ = false;
    std::string name_;
};

}  // namespace kx::testkit
