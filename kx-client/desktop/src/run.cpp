// The start of a desktop run: saved window options and the crash log location.
#include "kx/client/desktop/run.hpp"

#include "kx/client/crash/report.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/preferences/preferences.hpp"
#include "kx/ui/native/host.hpp"

namespace kx::client::desktop {

namespace fs = std::filesystem;

// Saved window options are optional: a failure at any step returns the defaults of WindowOptions,
// so a missing or unreadable record never stops the start.
WindowOptions window_options_for(const std::expected<fs::path, StorageError>& storage) {
    WindowOptions options;
    if (!storage) return options;
    auto at = user_storage_file(*storage, kWindowFile);
    if (!at) return options;
    auto saved = read_window_preferences(*at);
    // Two layers are tested: the read itself can fail, or succeed and hold no record. Both must be
    // ruled out before the double dereference below.
    if (!saved || !*saved) return options;
    // The record reader has already bounded both numbers.
    options.width = static_cast<double>((*saved)->width);
    options.height = static_cast<double>((*saved)->height);
    options.maximized = (*saved)->maximized;
    return options;
}

ui::native::WindowOptions native_window_options(const WindowOptions& options) {
    // The values are positional, so the size has to stay ahead of the minimum size. The casts are
    // required because braces refuse an implicit narrowing from double to float.
    return ui::native::WindowOptions{options.title,
                                     {static_cast<float>(options.width), static_cast<float>(options.height)},
                                     {static_cast<float>(options.min_width), static_cast<float>(options.min_height)},
                                     options.maximized};
}

[[nodiscard]] std::expected<void, RunError> run(std::optional<std::string> asset_root) {
    const WindowOptions options = window_options_for(user_storage_dir());
    // The window's GPU errors go to the process's diagnostic output.
    auto ran = ui::native::run_native(std::string(kApplicationId), native_window_options(options),
                                      shell_creator(std::move(asset_root)),
                                      [](std::string_view line) { crash::report_diagnostic(line); });
    // Only the window host's failure is reported to the caller; trouble with the saved options has
    // already been absorbed by window_options_for.
    if (!ran) return std::unexpected(RunError{ran.error()});
    return {};
}

}  // namespace kx::client::desktop
