// The theme's scene art as the frame draws it: the sky gradient, the back and
// water layers, the falling debris, the scene details and the clouds, built
// once before the first frame from the theme's scene records. Broken art
// never stops a match: each part holds its value or the text of its failure,
// and the frame shows that text when it needs the part. The details and the
// clouds come from fixed seeds, so they are the same on every run; the scene's
// random state that follows belongs to the presentation alone and is never
// part of the match state, its digest or a replay.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kx/client/hotseat_match/presentation/palette_classes.hpp"
#include "kx/client/hotseat_match/presentation/plain_layers.hpp"
#include "kx/client/hotseat_match/presentation/scene_layers.hpp"
#include "kx/client/hotseat_match/presentation/theme_frames.hpp"
#include "kx/client/hotseat_match/resources/prepared_match_resources.hpp"

namespace kx::client::hotseat_match::presentation {

inline constexpr std::uint64_t kGradientMaxPixels = 4'194'240;      // 65,535 rows of 64
inline constexpr std::uint64_t kDebrisFramesMaxBytes = 16'777'216;  // RGBA of all frames, inclusive
inline constexpr std::uint64_t kDebrisMaxPixels = 4'194'304;
inline constexpr std::uint64_t kDebrisFileMaxBytes = 4'194'304;
inline constexpr std::uint32_t kDebrisResource = 6;
inline constexpr std::uint32_t kSceneDetailSeed = 0x87654321u;
inline constexpr std::uint32_t kCloudSeed = 0x12345678u;
inline constexpr std::size_t kCloudCount = 32;
inline constexpr std::int32_t kWorldWidth = 1920;

inline constexpr std::string_view kDetailWaterExtentText = "The scene detail water extent is unavailable.";
inline constexpr std::string_view kDetailHorizontalExtentText = "The scene detail horizontal extent is unavailable.";
inline constexpr std::string_view kCloudExtentText = "The cloud horizontal extent is unavailable.";
inline constexpr std::string_view kGradientRowsText =
    "The original gradient recipient requires eight-byte source rows.";

// The scene's generator: s × 1664525 + 1013904223, modulo 2³².
constexpr std::uint32_t next_scene_random(std::uint32_t s) { return s * 1664525u + 1013904223u; }

template <class T>
using ScenePart = std::expected<T, std::string>;

struct Gradient {
    std::vector<std::uint8_t> rgba;  // 64 opaque pixels a row
    std::uint16_t rows = 0;
    std::shared_ptr<const environment::PaletteImage> palette_image;  // none without a sidecar
    SceneImageCache cache;
};

namespace debris {

struct DebrisFrame {
    DecodedFrame frame;  // no pixels for an empty layout frame
    std::shared_ptr<const environment::PaletteImage> palette_image;
    SceneImageCache cache;
};

struct Debris {
    std::vector<DebrisFrame> frames;  // one per layout frame
    std::uint16_t flags = 0, frame_count = 0, box_width = 0, box_height = 0;
};

}  // namespace debris

namespace detail {

struct DetailInstance {
    std::int32_t x = 0, y = 0;  // 16.16 world position
    std::uint32_t zero_a = 0, zero_b = 0;
    std::uint32_t depth = 0;  // 16.16: a third, two thirds or one
    std::uint32_t zero_c = 0;
    std::uint32_t rate = 0;  // 262 to 589
    friend bool operator==(const DetailInstance&, const DetailInstance&) = default;
};

}  // namespace detail

namespace clouds {

struct Cloud {
    std::int32_t x = 0, y = 0;  // 16.16
    std::uint32_t order = 0;
    std::uint32_t zero = 0;
    std::array<std::uint32_t, 2> class_pair{};
    std::int32_t velocity = 0;  // 16.16 a tick
    std::uint64_t zero_wide = 0;
    friend bool operator==(const Cloud&, const Cloud&) = default;
};

}  // namespace clouds

// What the runtime's tick keeps per actor slot, and its environment event;
// preparation only zeroes them.
struct SceneActorRecord {
    std::array<std::int32_t, 4> words{};
    friend bool operator==(const SceneActorRecord&, const SceneActorRecord&) = default;
};
struct EnvironmentEventRecord {
    std::array<std::uint32_t, 4> words{};
    friend bool operator==(const EnvironmentEventRecord&, const EnvironmentEventRecord&) = default;
};

// What the scene takes from the match besides its records.
struct ThemeSceneInputs {
    std::int32_t scene_inset = 0;  // 16.16 horizontal margin
    std::int32_t waterline = 0;    // pixel row of the water surface
    std::uint8_t cloud_flag = 0;   // 1: no clouds
    std::uint8_t detail_present = 0;
    std::uint8_t detail_level = 0;
};

struct ThemeScene {
    std::array<SceneActorRecord, 48> actor_slots{};
    ScenePart<Gradient> gradient;
    ScenePart<std::vector<plain::PlainFrame>> back;
    ScenePart<std::vector<plain::PlainFrame>> water;
    ScenePart<debris::Debris> debris;
    ScenePart<std::vector<detail::DetailInstance>> details;
    ScenePart<std::vector<clouds::Cloud>> clouds;
    std::uint32_t visual_detail_flag = 0;
    std::uint32_t visual_detail_level = 0;
    std::uint32_t random_state = kSceneDetailSeed;

    // Frame-time state the frame and the runtime keep from here on.
    bool reduce_motion = false;
    std::int32_t fade_level = 0;
    std::int32_t light_level = 0;
    std::uint8_t scene_kind = 2;
    EnvironmentEventRecord environment_event{};
    // The phase flags of the back and water layers (bit 0 wrap, bit 1 back
    // and forth), the frame's composed scene and the palette levels the
    // scene frames were last recoloured for.
    std::uint16_t back_flags = 0, water_flags = 0;
    environment::scene::SceneFrame frame;
    std::array<std::int32_t, 2> scene_levels{};
};

// Never fails as a whole; see `ThemeScene`.
ThemeScene prepare_theme_scene(const resources::ThemeScene& records, const ThemeSceneInputs& inputs);

// The parts on their own, for the scene and its tests.
[[nodiscard]] ScenePart<Gradient> theme_gradient(std::span<const std::uint8_t> bytes, const PaletteSidecar* sidecar);
[[nodiscard]] ScenePart<debris::Debris> theme_debris(std::span<const std::uint8_t> bytes,
                                                     formats::SpriteProfile profile, const PaletteSidecar* sidecar);
// The details and the generator's state after the last one.
struct SceneDetails {
    std::vector<detail::DetailInstance> details;
    std::uint32_t random_state = kSceneDetailSeed;
};
[[nodiscard]] ScenePart<SceneDetails> scene_details(std::int32_t scene_inset, std::int32_t waterline);
[[nodiscard]] ScenePart<std::vector<clouds::Cloud>> scene_clouds(std::int32_t scene_inset, std::uint8_t cloud_flag);

}  // namespace kx::client::hotseat_match::presentation
