// The bounds a terrain's generation controls and folder names must keep.
#include "kx/client/terrain_editor/terrain_settings.hpp"

#include "kx/assets/path.hpp"

namespace kx::client::terrain_editor {

namespace {

[[nodiscard]] std::expected<void, std::string> check_folder(const std::string& name) {
    if (name.empty() || name.size() > 255)
        return std::unexpected("Choose a theme and water directory of at most 255 bytes.");
    auto path = assets::AssetPath::parse(name);
    if (!path) return std::unexpected(assets::to_string(path.error()));
    return {};
}

}  // namespace

std::expected<void, std::string> TerrainSettings::validate() const {
    if (object_amount > 100 || roughness_first > 100 || roughness_second > 100) {
        return std::unexpected("Terrain amount and roughness must be between 0 and 100.");
    }
    if (auto ok = check_folder(theme); !ok) return ok;
    return check_folder(water);
}

}  // namespace kx::client::terrain_editor
