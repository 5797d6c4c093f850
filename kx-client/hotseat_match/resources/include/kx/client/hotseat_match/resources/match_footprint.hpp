// Collision footprints: small owned one-bit images cut out of the original
// Masks.IMG at fixed rectangles around fixed anchors, and their rings (the
// footprint grown by five pixels on every side). The engine reads them through
// `MatchFootprint::mask` when it places bodies, tests contacts and stamps the
// terrain.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "kx/sim/mono_mask.hpp"

namespace kx::client::hotseat_match::resources {

inline constexpr std::uint64_t kFootprintMaxBytes = 67'108'864;

// An owned one-bit image; pixel x of a row is bit x mod 8 of byte x / 8,
// rows padded to whole 32-bit words.
struct MatchFootprint {
    std::vector<std::uint8_t> bits;
    sim::ClipRect bounds;
    std::uint64_t stride = 0;
    std::uint64_t byte_length = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;

    sim::MonoMask mask() const;
    bool get(std::int32_t x, std::int32_t y) const { return mask().get(x, y); }
    void set(std::int32_t x, std::int32_t y);
    friend bool operator==(const MatchFootprint&, const MatchFootprint&) = default;
};

// A footprint and the position of its top-left pixel relative to the anchor
// point of the object that uses it.
struct AnchoredFootprint {
    MatchFootprint footprint;
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    friend bool operator==(const AnchoredFootprint&, const AnchoredFootprint&) = default;
};

// A rectangle of Masks.IMG (x1, y1 exclusive) and the anchor inside it.
struct FootprintCut {
    std::uint16_t x0, y0, x1, y1;
    std::int32_t anchor_x, anchor_y;
};

inline constexpr std::array<FootprintCut, 4> kFlameCuts{{
    {224, 0, 230, 6, 227, 3},
    {224, 8, 229, 13, 226, 10},
    {224, 16, 228, 20, 226, 18},
    {224, 24, 227, 27, 225, 25},
}};
inline constexpr std::array<FootprintCut, 3> kMeleeCuts{{
    {200, 3, 219, 26, 209, 17},
    {136, 8, 155, 27, 145, 19},
    {165, 6, 188, 29, 176, 17},
}};
inline constexpr FootprintCut kKelboBodyCut{13, 10, 22, 26, 17, 19};
inline constexpr FootprintCut kProjectileCut{45, 7, 52, 12, 48, 9};

// All-clear pixels, or the mask error's text for an empty or oversized image.
[[nodiscard]] std::expected<MatchFootprint, std::string> blank_footprint(std::uint16_t width, std::uint16_t height);
// The footprint at `cut` of the 8-bit Masks.IMG in `bytes`: every non-zero
// colour index is solid.
[[nodiscard]] std::expected<AnchoredFootprint, std::string> read_masks_img(std::span<const std::uint8_t> bytes,
                                                                           const FootprintCut& cut);
// The ring of a footprint: every set pixel grown into an 11 × 11 square.
[[nodiscard]] std::expected<AnchoredFootprint, std::string> build_footprint_masks(const AnchoredFootprint& source);

// The footprints of a list of cuts, then their rings, in the same order; the
// first failure is returned and nothing else.
struct FootprintSet {
    std::vector<AnchoredFootprint> footprints;
    std::vector<AnchoredFootprint> rings;
};
[[nodiscard]] std::expected<FootprintSet, std::string> cut_footprint_set(std::span<const std::uint8_t> masks_img,
                                                                         std::span<const FootprintCut> cuts);

}  // namespace kx::client::hotseat_match::resources
