// What the scene composer lays out for one frame and the painters read: the
// scene layer list (colour fills, the sky gradient, debris, plain layer
// bands and effect sprites, all in logical viewport pixels), the band records
// of the water and back layers, the visible band of the world and the world
// view the frame draws through. The composer replaces it on every successful
// composition; a failed one leaves the previous frame's in place.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace kx::client::hotseat_match::presentation::environment::scene {

// One tile of a band: where it lands in the viewport and which part of
// the frame it shows (both in pixels, right and bottom exclusive).
struct BandTile {
    std::array<std::int32_t, 4> destination{};  // x0, y0, x1, y1
    std::array<std::int32_t, 4> source{};
    std::uint8_t present = 1;
    friend bool operator==(const BandTile&, const BandTile&) = default;
};
// A plain layer band: the selected frame and its tiles; selector 0 is the
// water layer, 1 the back layer.
struct BandRecord {
    std::uint32_t frame = 0;
    std::vector<BandTile> tiles;
    std::uint8_t selector = 0;
    friend bool operator==(const BandRecord&, const BandRecord&) = default;
};

// One entry of the scene layer list. Variant 0 a colour fill (`rect`,
// `rgb`, `colour_mode`), 1 the sky gradient (`gradient`: the viewport row of
// its first row), 2 a debris particle, 3 a plain layer band (`band` indexes
// the band records, `selector` names the layer), 4 an effect sprite; the
// particle and the sprite sit at (`x`, `y`) with `sprite` and `phase`.
struct SceneLayer {
    std::uint8_t variant = 0;
    std::array<std::int32_t, 4> rect{};  // left, top, right, bottom
    std::array<std::uint8_t, 3> rgb{};
    std::uint8_t colour_mode = 0;  // 0 and 255 are never shaded
    std::uint32_t gradient = 0;
    std::uint8_t selector = 0;
    std::int32_t x = 0, y = 0;
    std::uint32_t sprite = 0;
    std::int32_t phase = 0;
    std::uint32_t band = 0;
};

// The part of the 1920-pixel-wide world band that shows, with the offsets of
// its corners inside the band; mode 1 for detail levels 2 to 5.
struct SceneBand {
    std::array<std::int32_t, 4> visible{};  // viewport pixels
    std::array<std::int32_t, 4> inside{};   // band pixels
    std::uint8_t mode = 0;
    friend bool operator==(const SceneBand&, const SceneBand&) = default;
};

// The world view the frame draws through: kind 1 maps world points by the
// plane (origin the camera centre, near 0, far 256.0) onto a logical
// viewport of `width` × `height` pixels whose top-left lies at `base`.
struct SceneWorldView {
    std::uint8_t kind = 0;
    std::int32_t width = 0, height = 0;
    double scale = 1.0;
    std::array<double, 2> base{};
    std::int32_t origin_x = 0, origin_y = 0;  // 16.16
    std::int32_t near = 0, far = 0;           // 16.16
};

struct SceneFrame {
    std::vector<SceneLayer> layers;
    std::vector<BandRecord> bands;
    std::optional<SceneBand> band;
    SceneWorldView world_view;
};

}  // namespace kx::client::hotseat_match::presentation::environment::scene
