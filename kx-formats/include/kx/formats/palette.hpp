// Compact index remapping: an image or sprite stores pixel values 1..n into
// its own small palette (0 is transparent); a remap table rewrites them into
// the slots of the shared scene palette.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "kx/base/display.hpp"

namespace kx::formats {

inline constexpr std::size_t kCompactPaletteMaxMappings = 255;
inline constexpr std::size_t kRemapMaxBytes = 16'777'216;

struct PaletteRemapError {
    enum class Kind : std::uint8_t { TooManyMappings, ByteLimitExceeded, UnmappedIndex };

    Kind kind = Kind::TooManyMappings;
    std::size_t entries = 0;  // TooManyMappings, UnmappedIndex
    std::size_t bytes = 0;    // ByteLimitExceeded
    std::size_t offset = 0;   // UnmappedIndex
    std::uint8_t index = 0;   // UnmappedIndex

    friend bool operator==(const PaletteRemapError&, const PaletteRemapError&) = default;

    std::string to_string() const;
};
std::string debug_form(const PaletteRemapError& error);

class CompactIndexRemap {
public:
    // Entry k - 1 of `table` is the slot for stored value k.
    [[nodiscard]] static std::expected<CompactIndexRemap, PaletteRemapError> from_table(
        std::span<const std::uint8_t> table);

    const std::vector<std::uint8_t>& table() const { return table_; }

    // Validates every byte first, so a failure leaves `bytes` unchanged.
    [[nodiscard]] std::expected<void, PaletteRemapError> remap_in_place(std::span<std::uint8_t> bytes) const;

private:
    std::vector<std::uint8_t> table_;
};

}  // namespace kx::formats

template <>
inline constexpr bool kx::base::enable_display<kx::formats::PaletteRemapError> = true;
