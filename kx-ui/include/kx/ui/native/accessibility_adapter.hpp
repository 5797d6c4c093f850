// What the native host and a screen-reader adapter say to each other. The
// adapter hands the window's accessibility tree to the desktop's assistive
// technology and posts what that technology asks for back to the event loop
// through the loop's wake-up proxy; the host applies the frames' tree updates
// to it on the main thread. On Linux the adapter speaks AT-SPI 2
// (atspi_adapter.hpp).
#pragma once

#include <memory>
#include <string>

#include "kx/ui/input.hpp"

namespace kx::ui {
struct TreeUpdate;
}

namespace kx::ui::native {

// A user event of the loop: what the adapter asks of the host.
struct AccessEvent {
    enum class Kind : std::uint8_t { InitialTreeRequested, ActionRequested, Deactivated };
    Kind kind = Kind::InitialTreeRequested;
    AccessibilityRequest request;  // ActionRequested only
    friend bool operator==(const AccessEvent&, const AccessEvent&) = default;
};

// The event loop's wake-up handle: callable from any thread; the event is
// delivered on the main thread as a user event and wakes a waiting loop.
class EventProxy {
public:
    virtual ~EventProxy() = default;
    virtual void send(AccessEvent event) = 0;
};

// Where the window's content sits on the screen and its size, in physical
// pixels, and the factor from the tree's points to those pixels (the root's
// transform).
struct ScreenPlacement {
    int x = 0;
    int y = 0;
    double scale = 1.0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const ScreenPlacement&, const ScreenPlacement&) = default;
};

class AccessibilityAdapter {
public:
    virtual ~AccessibilityAdapter() = default;
    // Main thread, once per frame that carries an update. Applied only while
    // assistive technology has asked for the tree; discarded otherwise.
    virtual void update_if_active(const TreeUpdate& update, ScreenPlacement placement) = 0;
    // Main thread: the window gained or lost the keyboard focus.
    virtual void update_window_focus_state(bool focused) = 0;
    virtual void set_window_title(const std::string& title) = 0;
};

// What the adapter is told about the program when it is attached.
struct AdapterSetup {
    std::string app_id;
    std::string window_title;
};

}  // namespace kx::ui::native
