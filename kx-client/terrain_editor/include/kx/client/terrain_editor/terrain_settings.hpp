// The generation controls of one terrain, as the battle setup record stores
// them, with the check every stored or adopted terrain passes.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

namespace kx::client::terrain_editor {

struct TerrainSettings {
    std::string theme;  // theme folder of the game data, an asset path
    std::string water;  // water folder of the game data, an asset path
    std::uint32_t shape = 0;
    std::uint32_t object_code = 0;
    std::uint32_t border = 0;
    std::uint8_t roughness_first = 0;   // percent
    std::uint8_t roughness_second = 0;  // percent
    bool cavern = false;
    bool drawing_mode = false;       // prepared from the user's drawing, not the shape
    std::uint8_t object_amount = 0;  // percent

    bool operator==(const TerrainSettings&) const = default;

    // Ok, or the sentence that refuses the settings.
    [[nodiscard]] std::expected<void, std::string> validate() const;
};

}  // namespace kx::client::terrain_editor
