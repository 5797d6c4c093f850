// The still world scene: preparation from a parsed terrain and the batch
// refresh that paints the kelbo into the composite.
#include "kx/client/match_scene/world_scene.hpp"

#include <algorithm>
#include <new>

#include <fmt/format.h>

#include "kx/base/check.hpp"
#include "kx/client/preview/indexed_preview.hpp"
#include "kx/client/preview/sprite_preview.hpp"

namespace kx::client::match_scene {
namespace {

using Kind = SceneError::Kind;

constexpr std::string_view kDescription = "Supplied terrain with an explicit sprite preview pose.";
constexpr std::string_view kBatchReserve = "Could not reserve the retained scene sprite batch.";

// For kinds whose text prints a byte count; the inner text is left unset.
std::unexpected<SceneError> fail(Kind kind, std::uint64_t bytes = 0) {
    return std::unexpected(SceneError{kind, bytes, {}, {}});
}
// For kinds whose text is, or ends with, the text of another error.
std::unexpected<SceneError> fail_with(Kind kind, std::string inner) {
    return std::unexpected(SceneError{kind, 0, {}, std::move(inner)});
}

// The whole part of a 16.16 value: its upper 16 bits, signed.
std::int32_t whole(std::int32_t fixed) {
    // Goes through unsigned for the shift, then reads the upper half as signed, so fractions round
    // down: 0x0003C000 (3.75) gives 3 and 0xFFFF8000 (-0.5) gives -1.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(fixed) >> 16));
}

// Turns an instance into a rectangle clipped to the scene, with the matching part of its atlas
// frame. Returns nothing for a frame the atlas lacks or a sprite wholly outside the scene.
std::optional<SceneDraw> place(const SceneInstance& instance, const SceneAtlas& atlas, std::uint16_t scene_width,
                               std::uint16_t scene_height) {
    if (instance.frame >= atlas.frames.size()) return std::nullopt;
    const AtlasFrame& f = atlas.frames[instance.frame];
    const std::int32_t px = whole(instance.x) + instance.offset_x, py = whole(instance.y) + instance.offset_y;
    // Mirroring measures the anchor from the right edge, so the sprite flips about the anchor
    // point. At px 100 with width 20 and anchor 5, the plain sprite starts at 95 and the mirrored
    // one at 85.
    const std::int32_t left = instance.mirrored ? px - f.frame_width + instance.anchor_x : px - instance.anchor_x;
    const std::int32_t top = py - instance.anchor_y;
    const std::int32_t cl = std::max(left, 0), ct = std::max(top, 0);
    // Right and bottom are exclusive. A sprite of width 20 at left -4 in a wide scene covers 0 to
    // 16 and has source_x 4.
    const std::int32_t cr = std::min(left + f.frame_width, std::int32_t{scene_width});
    const std::int32_t cb = std::min(top + f.frame_height, std::int32_t{scene_height});
    if (cl >= cr || ct >= cb) return std::nullopt;
    SceneDraw d;
    d.frame = instance.frame;
    d.left = cl;
    d.top = ct;
    d.right = cr;
    d.bottom = cb;
    // Counted from the sprite's left edge on screen even when mirrored; readers of the draw must
    // do the flip themselves, as refresh_batch does.
    d.source_x = cl - left;
    d.source_y = ct - top;
    d.mirrored = instance.mirrored;
    // Mirrored draws run backwards through the frame. With width 20 and source_x 4, the plain
    // range is 4 to 20 and the mirrored one 16 to 0, so u0 ends up greater than u1.
    const std::int32_t s0 = instance.mirrored ? f.frame_width - d.source_x : d.source_x;
    const std::int32_t s1 = instance.mirrored ? f.frame_width - (cr - left) : cr - left;
    const auto aw = static_cast<float>(atlas.width), ah = static_cast<float>(atlas.height);
    d.u0 = static_cast<float>(static_cast<std::int64_t>(f.x) + s0) / aw;
    d.u1 = static_cast<float>(static_cast<std::int64_t>(f.x) + s1) / aw;
    d.v0 = static_cast<float>(static_cast<std::int64_t>(f.y) + d.source_y) / ah;
    d.v1 = static_cast<float>(static_cast<std::int64_t>(f.y) + (cb - top)) / ah;
    return d;
}

// Keeps the order of the instances, and refresh_batch paints in that order, so later ones cover
// earlier ones. Instances that are not visible leave no entry, so positions in the two lists can
// differ.
std::vector<SceneDraw> place_all(std::span<const SceneInstance> instances, const SceneAtlas& atlas,
                                 std::uint16_t scene_width, std::uint16_t scene_height) {
    std::vector<SceneDraw> draws;
    draws.reserve(kSceneMaxInstances);
    for (const SceneInstance& instance : instances)
        if (auto d = place(instance, atlas, scene_width, scene_height)) draws.push_back(*d);
    return draws;
}

// The smallest rectangle around all draws, or none when nothing is visible. The draws are already
// clipped, so it lies inside the scene.
std::optional<SceneRect> bounds(std::span<const SceneDraw> draws) {
    if (draws.empty()) return std::nullopt;
    std::int32_t l = draws[0].left, t = draws[0].top, r = draws[0].right, b = draws[0].bottom;
    for (const SceneDraw& d : draws) {
        l = std::min(l, d.left);
        t = std::min(t, d.top);
        r = std::max(r, d.right);
        b = std::max(b, d.bottom);
    }
    return SceneRect{l, t, r - l, b - t};
}

// An absent rectangle adds nothing. The result also covers any gap: 10 × 10 boxes at (0, 0) and
// (20, 5) give one of 30 × 15 at (0, 0).
std::optional<SceneRect> unite(const std::optional<SceneRect>& a, const std::optional<SceneRect>& b) {
    if (!a) return b;
    if (!b) return a;
    const std::int32_t l = std::min(a->x, b->x), t = std::min(a->y, b->y);
    const std::int32_t r = std::max(a->x + a->width, b->x + b->width);
    const std::int32_t bottom = std::max(a->y + a->height, b->y + b->height);
    return SceneRect{l, t, r - l, bottom - t};
}

}  // namespace

// `inner` is optional, so a missing text prints as empty.
std::string SceneError::to_string() const {
    switch (kind) {
        case Kind::InputTooLarge:
            return fmt::format("Scene resource has {} bytes; the limit is {}.", bytes, kSceneInputMaxBytes);
        case Kind::Colors: return "Could not prepare scene colors: " + inner.value_or("");
        case Kind::Sprite: return "Could not prepare scene sprite: " + inner.value_or("");
        case Kind::ColorPlaneMismatch:
            return fmt::format("Terrain colors [{}, {}] differ from the overlap plane [{}, {}].", sizes[0], sizes[1],
                               sizes[2], sizes[3]);
        case Kind::Reserve: return fmt::format("Could not reserve {} bytes for the scene.", bytes);
        case Kind::Message: return inner.value_or("");
    }
    return {};
}

// Rebuilds the requested instances, places them and, if something changed, repairs the composite
// from the background and paints the new draws. Needs the atlas, sizes, anchor, background and
// composite to be set beforehand.
void WorldScene::refresh_batch() {
    requested.clear();
    KX_CHECK(!atlas.frames.empty(), "a prepared scene has a frame to show");
    const AtlasFrame& still = atlas.frames[0];
    // The shift puts the whole pixel anchor in the upper half of a 16.16 value, which `whole`
    // takes out again: 300 is stored as 19,660,800. The frame's center is the point that lands on
    // it.
    requested.push_back({0, static_cast<std::int32_t>(std::uint32_t{anchor_x} << 16),
                         static_cast<std::int32_t>(std::uint32_t{anchor_y} << 16), 0, 0, still.center_x, still.center_y,
                         false});
    KX_CHECK(scene_width > 0 && scene_height > 0, "a prepared scene is not empty");

    auto draws = place_all(requested, atlas, scene_width, scene_height);
    // Pixels are not compared, so changing only the atlas pixels or the background does not cause
    // a repaint. The first call gets past this, as the batch holds no instances yet.
    if (requested == batch.instances && batch.width == scene_width && batch.height == scene_height &&
        draws == batch.draws)
        return;
    // Copied rather than moved, so `requested` keeps its storage for the next refresh.
    batch.instances = requested;
    batch.draws = std::move(draws);
    batch.width = scene_width;
    batch.height = scene_height;

    const std::optional<SceneRect> box = bounds(batch.draws);
    // The old area must be restored to erase the previous sprite, and the new one to give it a
    // fresh background. This has to happen before painting.
    if (const auto restore = unite(dirty, box)) {
        for (std::int32_t y = restore->y; y < restore->y + restore->height; ++y) {
            const std::size_t from =
                (static_cast<std::size_t>(y) * scene_width + static_cast<std::size_t>(restore->x)) * 4;
            std::copy_n(background.begin() + static_cast<std::ptrdiff_t>(from), restore->width * 4,
                        composite.begin() + static_cast<std::ptrdiff_t>(from));
        }
    }
    // Only the new area differs from the background from here on. Assigning it before the union
    // would lose the old area and leave the previous sprite behind.
    dirty = box;

    KX_CHECK(composite.size() == std::size_t{scene_width} * scene_height * 4, "the composite covers the scene");
    for (const SceneDraw& d : batch.draws) {
        const AtlasFrame& f = atlas.frames[d.frame];
        // Keeps the reads below from running into a neighboring frame of the atlas.
        KX_CHECK(d.source_x + (d.right - d.left) <= f.frame_width && d.source_y + (d.bottom - d.top) <= f.frame_height,
                 "a draw lies inside its atlas frame");
        for (std::int32_t j = 0; j < d.bottom - d.top; ++j)
            for (std::int32_t i = 0; i < d.right - d.left; ++i) {
                // Mirrored reads start at the far end and step left: with width 20 and source_x 4,
                // i = 0 reads column 15 of the frame. This matches the reversed u range in place.
                const std::int64_t ax = d.mirrored ? std::int64_t{f.x} + f.frame_width - 1 - d.source_x - i
                                                   : std::int64_t{f.x} + d.source_x + i;
                const std::int64_t ay = std::int64_t{f.y} + d.source_y + j;
                const std::size_t from = static_cast<std::size_t>((ay * atlas.width + ax) * 4);
                // Pixels are copied or skipped, never blended; anything short of full alpha leaves
                // the background in view.
                if (atlas.pixels[from + 3] != 255) continue;
                const std::size_t to =
                    (static_cast<std::size_t>(d.top + j) * scene_width + static_cast<std::size_t>(d.left + i)) * 4;
                std::copy_n(atlas.pixels.begin() + static_cast<std::ptrdiff_t>(from), 4,
                            composite.begin() + static_cast<std::ptrdiff_t>(to));
            }
    }
}

// Checks sizes, decodes the terrain picture and the sprite, packs the sprite into an atlas, then
// fills the scene and paints it once. Nothing partly built is returned: any error leaves before
// the scene does.
std::expected<WorldScene, SceneError> prepare_scene_terrain(terrain_source::TerrainSource&& source,
                                                            std::uint64_t terrain_bytes,
                                                            std::span<const std::uint8_t> sprite,
                                                            std::uint16_t anchor_x, std::uint16_t anchor_y) {
    // The source is consumed on every path: its mask goes with it.
    terrain_source::TerrainSource consumed = std::move(source);
    // The terrain's size is the caller's figure, while the sprite's is measured here. Both are
    // tested before any decoding.
    if (terrain_bytes > kSceneInputMaxBytes) return fail(Kind::InputTooLarge, terrain_bytes);
    if (sprite.size() > kSceneInputMaxBytes) return fail(Kind::InputTooLarge, sprite.size());
    KX_CHECK(consumed.byte_length() == consumed.row_stride() * consumed.height(), "the mask covers every row");

    const formats::ImageRecord& colors = consumed.record().images[0];
    if (colors.width != consumed.width() || colors.height != consumed.height()) {
        // Color sizes first, then those of the overlap plane, as the message prints them.
        SceneError e{
            Kind::ColorPlaneMismatch, 0, {colors.width, colors.height, consumed.width(), consumed.height()}, {}};
        return std::unexpected(std::move(e));
    }
    auto picture = indexed_preview::decode_indexed_preview(colors);
    if (!picture) return fail_with(Kind::Colors, picture.error().to_string());
    // Phase 0 gives the one frame in the atlas, which refresh_batch shows as frame 0.
    auto frame = sprite_preview::decode_sprite_preview(sprite, formats::SpriteProfile::Packed80, 0);
    if (!frame) return fail_with(Kind::Sprite, frame.error().to_string());
    const sprite_preview::SpritePreview* frames[] = {&*frame};
    auto atlas = SceneAtlas::from_frames(frames);
    if (!atlas) return fail_with(Kind::Message, atlas.error().to_string());

    WorldScene scene;
    try {
        scene.batch.instances.reserve(kSceneMaxInstances);
        scene.batch.draws.reserve(kSceneMaxInstances);
    } catch (const std::bad_alloc&) {
        return fail_with(Kind::Message, std::string(kBatchReserve));
    }
    try {
        scene.requested.reserve(kSceneMaxInstances);
    } catch (const std::bad_alloc&) {
        return fail(Kind::Reserve, kSceneMaxInstances * sizeof(SceneInstance));
    }
    try {
        // The copy must come before the pixels are moved into the background below. Both planes
        // then start out equal, so an empty dirty area is correct for the first refresh.
        scene.composite = picture->pixels;
    } catch (const std::bad_alloc&) {
        return fail(Kind::Reserve, picture->pixels.size());
    }
    scene.description = kDescription;
    scene.background = std::move(picture->pixels);
    scene.scene_width = picture->width;
    scene.scene_height = picture->height;
    scene.atlas = std::move(*atlas);
    scene.walk_frame_count = 0;
    scene.anchor_x = anchor_x;
    scene.anchor_y = anchor_y;
    // Uses up the source, and with it the record that `colors` refers to, so this stays after the
    // last use of either.
    scene.terrain = std::move(consumed).into_owned();
    scene.terrain.prepare_borders(false);
    // Comes last because it reads nearly everything set above; the scene is returned with the
    // sprite already painted.
    scene.refresh_batch();
    return scene;
}

}  // namespace kx::client::match_scene
