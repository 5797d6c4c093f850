// The bounds a terrain's generation controls and folder names must keep, its
// canonical code, and fresh settings drawn from the frontend random stream.
#include "kx/client/terrain_editor/terrain_settings.hpp"

#include <fmt/format.h>

#include "kx/assets/path.hpp"

namespace kx::client::terrain_editor {

namespace {

// Checks settings, formats their code and derives new ones from a caller-held random state that
// each draw advances. Regeneration copies the settings and replaces shape, object code, both
// roughness values and the cavern flag, keeping the rest.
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

// Twelve hexadecimal digits: shape 0x1A2B with roughness 30 and 5 gives 00001A2B1E05.
std::string TerrainSettings::canonical_code() const {
    return fmt::format("{:08X}{:02X}{:02X}", shape, roughness_first, roughness_second);
}

// Returns 15 bits, 0 to 32767; a state of 1 becomes 2745024 and yields 41.
std::uint32_t frontend_random_draw(std::uint32_t& state) {
    state = state * 214013u + 2531011u;  // wraps modulo 2^32 on purpose
    return (state >> 16) & 0x7FFFu;
}

TerrainSettings TerrainSettings::regenerated_with_preference(std::uint32_t clock_word, GenerationPreference preference,
                                                             std::uint32_t& random_state) const {
    // The order of the draws is part of the result: the same state and clock word give the same
    // settings.
    const std::uint32_t d1 = frontend_random_draw(random_state);
    const std::uint32_t d2 = frontend_random_draw(random_state);
    const std::uint32_t d3 = frontend_random_draw(random_state);
    const std::uint32_t d4 = frontend_random_draw(random_state);
    TerrainSettings out = *this;
    out.object_code = d2;
    out.roughness_first = static_cast<std::uint8_t>((d3 * clock_word) % 100u);
    out.roughness_second = static_cast<std::uint8_t>((d4 * clock_word) % 100u);
    switch (preference) {
        case GenerationPreference::Cavern: out.cavern = true; break;
        case GenerationPreference::Open: out.cavern = false; break;
        case GenerationPreference::Random:
            (void)frontend_random_draw(random_state);
            // Tests the lowest bit of the fifth draw, which only Random takes: even means cavern.
            out.cavern = (random_state & 0x10000u) == 0;
            break;
    }
    // The lowest shape bit mirrors the cavern flag, so a product of 0x1235 without cavern becomes
    // 0x1234.
    out.shape = ((d1 * clock_word) & ~1u) | (out.cavern ? 1u : 0u);
    return out;
}

}  // namespace kx::client::terrain_editor
