// The generation controls of one terrain, as the battle setup record, the
// saved terrain and the terrain editor keep them, with the check every stored
// or adopted terrain passes, its twelve-character canonical code and the
// regeneration of fresh settings from the frontend random stream.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

namespace kx::client::terrain_editor {

// The user's choice of terrain kind for newly generated terrains.
enum class GenerationPreference : std::uint8_t { Random = 0, Open = 1, Cavern = 2 };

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
    // Eight upper-case hexadecimal digits of the shape, then two per roughness value.
    std::string canonical_code() const;
    // Fresh shape, object code and roughness drawn from the stream, scaled by
    // the clock word; the kind follows the preference. Not validated.
    TerrainSettings regenerated_with_preference(std::uint32_t clock_word, GenerationPreference preference,
                                                std::uint32_t& random_state) const;
};

// One step of the frontend random stream: the next state, and bits 16 to 30
// of it as the draw (0 to 32,767).
std::uint32_t frontend_random_draw(std::uint32_t& state);

}  // namespace kx::client::terrain_editor
