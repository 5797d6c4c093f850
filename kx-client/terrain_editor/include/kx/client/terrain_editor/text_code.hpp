// Landscape codes as the user types them. A provenance keeps the code exactly
// as it was entered, with the profile it is read under and the shape and
// roughness it resolves to, so that a terrain remembers the code that made it
// and every later change can check that code and settings still agree. An
// empty original-text code is resolved once through the frontend random
// stream; from then on its drawn values travel with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "kx/client/terrain_editor/terrain_settings.hpp"

namespace kx::client::terrain_editor {

// How a landscape code is written.
enum class TerrainCodeProfile : std::uint8_t { Decimal = 0, Canonical = 1, OriginalText = 2, Windows1252Text = 3 };

inline constexpr std::size_t kCodeTextMaxBytes = 4096;    // a stored code text
inline constexpr std::size_t kOriginalCodeMaxBytes = 32;  // encoded bytes of an original code
inline constexpr std::uint32_t kBlankShapeMax = 32'766;   // a drawn shape: an even draw

struct RoughnessPair {
    std::uint8_t first = 0;
    std::uint8_t second = 0;
    friend bool operator==(const RoughnessPair&, const RoughnessPair&) = default;
};

struct TerrainCodeProvenance {
    std::string text;  // as typed, not trimmed; empty for a resolved blank code
    std::uint32_t shape = 0;
    std::optional<RoughnessPair> roughness;  // absent exactly for Decimal
    TerrainCodeProfile profile = TerrainCodeProfile::Decimal;

    friend bool operator==(const TerrainCodeProvenance&, const TerrainCodeProvenance&) = default;

    [[nodiscard]] static std::expected<TerrainCodeProvenance, std::string> parse(std::string_view text);
    [[nodiscard]] static std::expected<TerrainCodeProvenance, std::string> parse_canonical(std::string_view text);
    [[nodiscard]] static std::expected<TerrainCodeProvenance, std::string> parse_text(std::string_view text);
    [[nodiscard]] static std::expected<TerrainCodeProvenance, std::string> parse_windows1252(std::string_view text);
    // The profile's parser (Windows-1252 for any value above 2).
    [[nodiscard]] static std::expected<TerrainCodeProvenance, std::string> parse_as(TerrainCodeProfile profile,
                                                                                    std::string_view text);
    // A nonempty text goes to the profile's parser; an empty original-text
    // code takes three draws of the stream, which it advances.
    [[nodiscard]] static std::expected<TerrainCodeProvenance, std::string> with_frontend_random(
        TerrainCodeProfile profile, std::string_view text, std::uint32_t& random_state);
    // A stored blank code rebuilt from its drawn values.
    [[nodiscard]] static std::expected<TerrainCodeProvenance, std::string> resolved_blank(TerrainCodeProfile profile,
                                                                                          std::uint32_t shape,
                                                                                          RoughnessPair roughness);

    bool is_resolved_blank() const { return text.empty(); }
    // Whether the code describes the same shape as the settings: a decimal
    // code through the cavern bit, every other code shape and roughness.
    bool agrees_with(const TerrainSettings& settings) const;
};

// A decimal shape code: signed 32-bit (as its bit pattern) or 0 to 4294967295.
[[nodiscard]] std::expected<std::uint32_t, std::string> parse_code(std::string_view text);

// The settings the typed code and object code give, checked: the terrain
// pages' Apply of the code fields.
[[nodiscard]] std::expected<TerrainSettings, std::string> parse_terrain_code_input(
    const TerrainSettings& current, std::string_view code_text, TerrainCodeProfile profile,
    std::string_view object_code_text, const std::optional<TerrainCodeProvenance>& provenance);

}  // namespace kx::client::terrain_editor
