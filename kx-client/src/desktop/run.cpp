// The start of a desktop run: saved window options and the crash log location.
#include "kx/client/desktop/run.hpp"

#include "kx/client/desktop/preferences.hpp"

namespace kx::client::desktop {

namespace fs = std::filesystem;

WindowOptions window_options_for(const std::expected<fs::path, StorageError>& storage) {
    WindowOptions options;
    if (!storage) return options;
    auto at = user_storage_file(*storage, kWindowFile);
    if (!at) return options;
    auto saved = read_window_preferences(*at);
    if (!saved || !*saved) return options;
    // The record reader has already bounded both numbers.
    options.width = static_cast<double>((*saved)->width);
    options.height = static_cast<double>((*saved)->height);
    options.maximized = (*saved)->maximized;
    return options;
}

std::optional<fs::path> crash_log_path() {
    auto dir = user_storage_dir();
    if (!dir) return std::nullopt;
    return *dir / "crash-last.log";
}

std::expected<void, RunError> run(std::optional<std::string> asset_root) {
    WindowOptions options = window_options_for(user_storage_dir());
    // The native host and the desktop shell it would create are not part of
    // this build: the run ends here, with the options fixed and the asset root
    // ready to be moved into the shell creator.
    (void)options;
    (void)asset_root;
    return std::unexpected(RunError{"The native window host is not available in this build."});
}

}  // namespace kx::client::desktop
