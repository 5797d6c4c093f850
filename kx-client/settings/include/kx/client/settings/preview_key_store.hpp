// The saved preview step keys as the shell holds them: a store of two key
// names, and the real one over the record "preview-keys-v1.conf".
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "kx/ui/input.hpp"

namespace kx::client::desktop {

// The key the preview keys section waits for.
enum class PreviewKeyCapture : std::uint8_t { StepRight = 0, StepLeft = 1 };

// The first eighteen keys: navigation and editing.
bool reserved_preview_key(ui::Key key);

// The saved preview step keys, as key names.
class PreviewKeyStore {
public:
    virtual ~PreviewKeyStore() = default;
    [[nodiscard]] virtual std::expected<std::optional<std::pair<std::string, std::string>>, std::string> load() = 0;
    // Writes the two names as the record "preview-keys-v1.conf"; the old file stays when it fails.
    [[nodiscard]] virtual std::expected<void, std::string> save(const std::string& left, const std::string& right) = 0;
};

// The real store of the record in the user storage folder.
[[nodiscard]] std::expected<std::unique_ptr<PreviewKeyStore>, std::string> open_preview_key_file(
    const std::filesystem::path& folder);

}  // namespace kx::client::desktop
