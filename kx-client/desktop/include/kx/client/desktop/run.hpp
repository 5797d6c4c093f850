// The desktop run: where the user's files live, the window the program opens
// with, and the hand-over to the native host that runs the event loop.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "kx/base/display.hpp"
#include "kx/client/preferences/storage.hpp"

namespace kx::client::desktop {

inline constexpr std::string_view kApplicationId = "tarvold";

struct WindowOptions {
    std::string title = "Tarvold";
    double width = 1280;  // inner size in points
    double height = 800;
    double min_width = 640;
    double min_height = 480;
    bool maximized = false;
};

// The options from the saved window record in the given storage folder; any
// problem with the folder or the record gives the defaults, silently.
WindowOptions window_options_for(const std::expected<std::filesystem::path, StorageError>& storage);

}  // namespace kx::client::desktop

namespace kx::ui::native {
struct WindowOptions;
}

namespace kx::client::desktop {

// The same options in the native host's terms.
ui::native::WindowOptions native_window_options(const WindowOptions& options);

struct RunError {
    std::string text;
    const std::string& to_string() const { return text; }
};

// Resolves storage, reads the window record and fixes the window options, then
// hands them to the native host; returns when the host's event loop ends.
[[nodiscard]] std::expected<void, RunError> run(std::optional<std::string> asset_root);

}  // namespace kx::client::desktop

template <>
inline constexpr bool kx::base::enable_display<kx::client::desktop::RunError> = true;
