// The modal file and folder pickers behind the window layer: the desktop
// portal's file chooser over D-Bus first, and zenity (started with an argument
// vector, never a shell) when there is no session bus or no portal. Whatever
// goes wrong, a picker ends with a path or with none; when none could open at
// all, the answer says why, so that the user hears of it.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "kx/ui/native/window.hpp"

namespace kx::ui::native {

struct PickerSetup {
    // D-Bus address of the session bus; empty: the one the environment names.
    std::string session_bus_address;
    // The parent window as the portal names windows ("x11:1a00007"), or empty.
    std::string parent_window;
    // Started when the portal is unavailable; looked up on PATH unless it holds a slash.
    std::string fallback_program = "zenity";
};

// Why the portal could not take the request, so that another picker may.
struct PortalUnavailable {
    std::string reason;
};

// Asks the portal's file chooser and waits for its answer: the chosen path, or
// none when cancelled or when the portal went away after taking the request.
[[nodiscard]] std::expected<std::optional<std::string>, PortalUnavailable> pick_with_portal(const PickRequest& request,
                                                                                            const PickerSetup& setup);

// Runs the fallback program as zenity; none when cancelled, the system's
// reason when it cannot start.
[[nodiscard]] std::expected<std::optional<std::string>, std::string> pick_with_zenity(const PickRequest& request,
                                                                                      const PickerSetup& setup);

// The portal, then the fallback program when the portal is unavailable.
DialogResult pick_path(const PickRequest& request, const PickerSetup& setup);

// The local path a "file://" URI names, percent-decoded; none for any other
// scheme, a remote host, a relative or malformed URI, or a NUL, raw or encoded.
std::optional<std::string> path_of_file_uri(std::string_view uri);

}  // namespace kx::ui::native
