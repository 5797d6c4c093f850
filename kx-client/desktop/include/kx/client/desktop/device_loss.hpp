// The notice of a lost graphics device: the native host's renderer reports
// the loss (possibly from its own thread); the shell keeps the first one,
// asks the window for a repaint and says so on standard error.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace kx::client::desktop {

struct DeviceLossSlot;

inline constexpr std::string_view kGraphicsDeviceLost =
    "Graphics device lost. Scene and setup retained; restart the application to restore rendering.";

// Marks the device lost with the first reported loss, asks for a repaint and,
// for that first loss only, writes the notice with a line end to `err`.
// Returns whether this was the first loss.
bool graphics_device_lost(DeviceLossSlot& slot, std::string reason, std::string message,
                          const std::function<void()>& repaint, std::FILE* err);

}  // namespace kx::client::desktop
