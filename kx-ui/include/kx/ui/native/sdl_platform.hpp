// The SDL2 window layer: window, events, cursors, clipboard, the Vulkan
// surface, and the file and folder pickers (file_picker.hpp: the desktop portal,
// then zenity). The event loop exists once per process.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "kx/ui/native/window.hpp"

namespace kx::ui::native {

struct SdlPlatformOptions {
    // VK_LAYER_KHRONOS_validation on the window's GPU instance, with every
    // message passed here (tests fail on any).
    bool gpu_validation = false;
    std::function<void(const std::string&)> on_validation_message;
    // Where the screen-reader adapter looks for the accessibility bus; empty:
    // where the environment says (AT_SPI_BUS_ADDRESS, the session bus).
    std::string accessibility_bus_address;
    std::string session_bus_address;
};

inline constexpr const char* kEventLoopExists = "The event loop can be created only once per process";

[[nodiscard]] std::expected<std::unique_ptr<Platform>, std::string> create_sdl_platform(
    const std::string& app_id, SdlPlatformOptions options = {});

}  // namespace kx::ui::native
