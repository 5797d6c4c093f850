// Every sprite a match can draw, decoded once into RGBA frames and packed
// into atlases of up to 18 frames, so that a frame only picks a frame and
// draws a rectangle of an atlas texture. With the theme's palette sidecar
// the atlases also carry a class plane and a palette image for recolouring.
// Atlas pixels, class planes and palette images never change once built, so
// a later presentation (a rematch, an action replay) shares them.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kx/base/byte_buffer.hpp"
#include "kx/client/hotseat_match/presentation/palette_classes.hpp"
#include "kx/client/hotseat_match/presentation/palette_sidecar.hpp"
#include "kx/client/hotseat_match/presentation/texture_slot.hpp"
#include "kx/client/hotseat_match/presentation/theme_frames.hpp"
#include "kx/client/hotseat_match/resources/prepared_match_resources.hpp"
#include "kx/client/match_scene/scene_atlas.hpp"
#include "kx/formats/sprite.hpp"

namespace kx::client::hotseat_match::presentation {

inline constexpr std::uint64_t kMatchSpriteFileMaxBytes = 4'194'304;
inline constexpr std::uint64_t kMatchFramesMaxBytes = 33'554'432;   // decoded RGBA of one match
inline constexpr std::uint64_t kMatchAtlasesMaxBytes = 50'331'648;  // atlas RGBA of one match
inline constexpr std::uint32_t kClassAtlasMaxSide = 8192;
inline constexpr std::uint64_t kClassAtlasMaxPixels = 8'388'608;
inline constexpr std::size_t kSpriteAtlasFrames = 18;

namespace sprites {

struct Atlas {
    std::shared_ptr<const match_scene::SceneAtlas> atlas;
    std::optional<environment::PaletteImage> palette_image;  // or none; its planes share the atlas's block
    std::shared_ptr<const base::ByteBuffer> class_atlas;             // one class per atlas pixel, or none
    // What the frames make of it: its texture, and the recoloured pixels or
    // device image the palette refresh last uploaded there.
    TextureSlot texture;
    std::shared_ptr<const std::vector<std::uint8_t>> shaded_rgba;
    std::shared_ptr<const ui::IndexedImage> device_image;
};

struct Sprite {
    std::vector<std::optional<std::uint16_t>> slots;  // per layout frame: the ordinal of its decoded frame
    std::vector<Atlas> atlases;
    std::uint32_t number = 0;
    // From the sprite's layout.
    std::uint16_t flags = 0, frame_count = 0, box_width = 0, box_height = 0, group_count = 0;
    std::uint16_t profile = 0;
};

}  // namespace sprites

// One source sprite of the list, read under `profile`.
struct SpriteSource {
    std::uint32_t number = 0;
    std::span<const std::uint8_t> bytes;
    formats::SpriteProfile profile = formats::SpriteProfile::Packed80;
};

// What the sprite list is built against: whether the theme's records loaded,
// and their palette sidecar when they have one.
struct SpriteTheme {
    bool loaded = false;
    const PaletteSidecar* sidecar = nullptr;
};

// What the sprites built so far used of the match's two budgets.
struct SpriteBudgets {
    std::uint64_t frames = 0;   // decoded RGBA bytes
    std::uint64_t atlases = 0;  // atlas RGBA bytes
};

// The sources in order: the resources' sprites, their companions (each under
// `pose_sprite_kind`), then the theme's sprites when its records loaded.
std::vector<SpriteSource> match_sprite_sources(const resources::PreparedMatchResources& resources);

// `used` is what earlier sprites of the match took of the two budgets.
[[nodiscard]] std::expected<std::vector<sprites::Sprite>, std::string> build_match_sprites(
    std::span<const SpriteSource> sources, const SpriteTheme& theme, SpriteBudgets used = {});
[[nodiscard]] std::expected<std::vector<sprites::Sprite>, std::string> build_match_sprites(
    const resources::PreparedMatchResources& resources);

// One atlas of up to 18 decoded frames, in order; either every frame carries
// a class plane or none does.
[[nodiscard]] std::expected<sprites::Atlas, std::string> build_sprite_atlas(std::span<const PaletteFrame> group,
                                                                            const SpriteTheme& theme,
                                                                            SpriteBudgets& used);

// The class atlas of an atlas whose frames carry class planes: each frame's
// classes with a one-pixel border repeating its nearest edge.
[[nodiscard]] std::expected<std::shared_ptr<const base::ByteBuffer>, std::string> build_class_atlas(
    const match_scene::SceneAtlas& atlas, std::span<const PaletteFrame* const> frames);

}  // namespace kx::client::hotseat_match::presentation
