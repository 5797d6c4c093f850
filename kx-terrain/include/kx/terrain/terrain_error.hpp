// The terrain library's one error type: a one-byte code with a fixed text per
// code. Every failing terrain operation reports one of these; the texts are
// what the user sees, so callers always turn a code into text through here.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "kx/base/display.hpp"

namespace kx::terrain {

enum class TerrainError : std::uint8_t {
    Cancelled = 0,
    PercentageRange = 1,
    InvalidImage = 2,
    UnsupportedTheme = 3,
    ObjectSettings = 4,
    DrawingRequired = 5,
    CoordinateRange = 6,
    CurveComplexity = 7,
    StartingPositions = 8,
};

// The byte stored for "no error" where a result is kept as one byte.
inline constexpr std::uint8_t kTerrainNoError = 255;

// A terrain operation without a value: success or a code.
using TerrainStatus = std::expected<void, TerrainError>;

// The code's text, copied into an owned string.
std::string terrain_error_text(TerrainError code);
// The text of a stored byte: none for 255 (no error) and for bytes that are no code.
std::optional<std::string> terrain_error_text(std::uint8_t code);

inline std::string to_string(TerrainError code) { return terrain_error_text(code); }

}  // namespace kx::terrain

template <>
inline constexpr bool kx::base::enable_display<kx::terrain::TerrainError> = true;
