// The screen-reader adapter of the Linux desktop: it publishes the window's
// accessibility tree on the accessibility bus through AT-SPI 2, the interface
// that Orca and the other Linux screen readers read, and posts their requests
// (activate, focus, set a value, select text, scroll into view) to the event
// loop. It speaks D-Bus on a private connection served by a thread of its own,
// which touches only the adapter's copy of the tree, never UI state.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "kx/ui/native/accessibility_adapter.hpp"

namespace kx::ui::native {

struct AtspiOptions {
    // The accessibility bus; empty: AT_SPI_BUS_ADDRESS, else the address that
    // the session bus's accessibility launcher (org.a11y.Bus) gives.
    std::string bus_address;
    // The session bus; empty: the one the environment names.
    std::string session_bus_address;
    // How long the first request of assistive technology waits for the tree
    // it has just asked the host for.
    std::chrono::milliseconds first_tree_wait{1000};
};

class AtspiAdapter : public AccessibilityAdapter {
public:
    // True once the application is embedded in the registry; false when that
    // failed or did not happen within the time (tests wait on it).
    virtual bool wait_until_registered(std::chrono::milliseconds timeout) = 0;
    // Whether assistive technology is reading the tree.
    virtual bool active() const = 0;
    // Tree updates applied since start (each one replaces the whole tree).
    virtual std::uint64_t applied_updates() const = 0;
};

// None when there is no session bus and no accessibility bus address: a bare
// X server or a CI machine, where the host behaves as without an adapter.
// Otherwise the adapter joins the bus in the background and stays inert if
// that fails.
std::unique_ptr<AtspiAdapter> open_atspi_adapter(AdapterSetup setup, AtspiOptions options,
                                                 std::shared_ptr<EventProxy> proxy);

}  // namespace kx::ui::native
