// Placement of scene instances as clipped quads into the atlas, and the
// repaint of the composite where the sprites were and are.
#include "kx/client/match_scene/scene_batch.hpp"

#include <algorithm>
#include <cstring>
#include <new>

#include "kx/client/match_scene/scene_atlas.hpp"

namespace kx::client::match_scene {
namespace {

using BatchKind = SceneBatchError::Kind;

std::int32_t whole_pixels(std::int32_t fixed) { return fixed >> 16; }

// Computes the visible part of one instance in scene pixels and in atlas coordinates, or none when
// it lies outside the scene. A frame 20 wide with anchor 10 at px 5 has left = -5 and is cut to
// columns 0 to 15, with source_x 5. The frame index is not checked here; refresh does that first.
std::optional<SceneDraw> place(const SceneInstance& instance, const SceneAtlas& atlas, std::uint16_t scene_width,
                               std::uint16_t scene_height) {
    const AtlasFrame& f = atlas.frames[instance.frame];
    const std::int64_t px = std::int64_t{whole_pixels(instance.x)} + instance.offset_x;
    const std::int64_t py = std::int64_t{whole_pixels(instance.y)} + instance.offset_y;
    // Mirroring flips the frame about its anchor, so the anchor column is counted from the frame's
    // right edge.
    const std::int64_t left = instance.mirrored ? px - f.frame_width + instance.anchor_x : px - instance.anchor_x;
    const std::int64_t top = py - instance.anchor_y;
    const std::int64_t cl = std::max<std::int64_t>(left, 0), ct = std::max<std::int64_t>(top, 0);
    const std::int64_t cr = std::min<std::int64_t>(left + f.frame_width, scene_width);
    const std::int64_t cb = std::min<std::int64_t>(top + f.frame_height, scene_height);
    // Edges that only touch leave no pixels, so equality counts as hidden too.
    if (cl >= cr || ct >= cb) return std::nullopt;
    // Inside the scene, every edge fits 16 bits.
    SceneDraw d;
    d.frame = instance.frame;
    d.left = static_cast<std::int32_t>(cl);
    d.top = static_cast<std::int32_t>(ct);
    d.right = static_cast<std::int32_t>(cr);
    d.bottom = static_cast<std::int32_t>(cb);
    d.source_x = static_cast<std::int32_t>(cl - left);
    d.source_y = static_cast<std::int32_t>(ct - top);
    d.mirrored = instance.mirrored;
    // The mirrored frame swaps its horizontal ends, so u0 exceeds u1. In the case of width 20 and
    // source_x 5, s0 is 15 and s1 is 0, where the plain frame has 5 and 20.
    const std::int64_t s0 = instance.mirrored ? f.frame_width - d.source_x : d.source_x;
    const std::int64_t s1 = instance.mirrored ? f.frame_width - (cr - left) : cr - left;
    const auto aw = static_cast<float>(atlas.width), ah = static_cast<float>(atlas.height);
    // f.x and f.y are the frame's own corner in the atlas; dividing by the atlas size turns texel
    // edges into fractions of the texture.
    d.u0 = static_cast<float>(std::int64_t{f.x} + s0) / aw;
    d.u1 = static_cast<float>(std::int64_t{f.x} + s1) / aw;
    d.v0 = static_cast<float>(std::int64_t{f.y} + d.source_y) / ah;
    d.v1 = static_cast<float>(std::int64_t{f.y} + (cb - top)) / ah;
    return d;
}

// A missing area leaves the other as it is. Two present ones give their bounding box, gap
// included: columns 0 to 10 and 30 to 40 become 0 to 40.
std::optional<SceneRect> unite(const std::optional<SceneRect>& a, const std::optional<SceneRect>& b) {
    if (!a) return b;
    if (!b) return a;
    const std::int32_t l = std::min(a->x, b->x), t = std::min(a->y, b->y);
    const std::int32_t r = std::max(a->x + a->width, b->x + b->width);
    const std::int32_t bottom = std::max(a->y + a->height, b->y + b->height);
    return SceneRect{l, t, r - l, bottom - t};
}

// An area cut to the picture; none when nothing of it is left.
std::optional<SceneRect> clip(const std::optional<SceneRect>& r, std::uint16_t width, std::uint16_t height) {
    if (!r) return std::nullopt;
    const std::int32_t l = std::max(r->x, 0), t = std::max(r->y, 0);
    const std::int32_t right = std::min(r->x + r->width, std::int32_t{width});
    const std::int32_t bottom = std::min(r->y + r->height, std::int32_t{height});
    if (l >= right || t >= bottom) return std::nullopt;
    return SceneRect{l, t, right - l, bottom - t};
}

// Whether the retained instances still give exactly the retained draws.
bool unchanged(const SceneBatch& batch, std::span<const SceneInstance> requested, const SceneAtlas& atlas,
               ScenePicture picture) {
    // The picture's size takes part because place cuts the quads to it.
    if (!std::ranges::equal(requested, batch.instances) || batch.width != picture.width ||
        batch.height != picture.height)
        return false;
    std::size_t k = 0;
    for (const SceneInstance& instance : batch.instances) {
        // Equal instances are not enough, since another atlas may hold the frame at another place
        // or size. Placing them again and comparing the results catches that.
        const auto d = place(instance, atlas, picture.width, picture.height);
        if (!d) continue;
        if (k == batch.draws.size() || !(*d == batch.draws[k])) return false;
        ++k;
    }
    // k counts only visible instances, as the draw list does, so draws left over at the end also
    // mean a change.
    return k == batch.draws.size();
}

// One row of a draw: every opaque atlas texel replaces its composite pixel.
// Written as a select over whole pixels so that the loop vectorises; `step`
// is 1, or -1 for a mirrored frame read right to left.
void paint_row(const std::uint8_t* from, std::uint8_t* to, std::size_t count, std::ptrdiff_t step) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* texel = from + static_cast<std::ptrdiff_t>(i) * step * 4;
        std::uint32_t source, target;
        std::memcpy(&source, texel, 4);
        std::memcpy(&target, to + i * 4, 4);
        // There is no blending: a texel counts as shown only at alpha 255, and even 254 leaves the
        // composite pixel alone.
        const std::uint32_t shown = texel[3] == 255 ? source : target;
        std::memcpy(to + i * 4, &shown, 4);
    }
}

// Relies on place having cut the draw to the scene and on refresh having checked the frame against
// the atlas; no bounds are tested here.
void paint(const SceneDraw& d, const SceneAtlas& atlas, ScenePicture picture) {
    const AtlasFrame& f = atlas.frames[d.frame];
    const std::size_t atlas_row = std::size_t{atlas.width} * 4, scene_row = std::size_t{picture.width} * 4;
    const auto width = static_cast<std::size_t>(d.right - d.left);
    // The first texel of each row: the leftmost shown column, or for a
    // mirrored frame the rightmost one, read leftwards.
    const std::size_t first = d.mirrored ? std::size_t{f.x} + f.frame_width - 1 - static_cast<std::size_t>(d.source_x)
                                         : std::size_t{f.x} + static_cast<std::size_t>(d.source_x);
    // Mirroring affects columns only; rows run from the top down in both cases.
    for (std::int32_t j = 0; j < d.bottom - d.top; ++j) {
        const std::uint8_t* from =
            atlas.pixels.data() + (std::size_t{f.y} + static_cast<std::size_t>(d.source_y + j)) * atlas_row + first * 4;
        std::uint8_t* to = picture.composite.data() + static_cast<std::size_t>(d.top + j) * scene_row +
                           static_cast<std::size_t>(d.left) * 4;
        paint_row(from, to, width, d.mirrored ? -1 : 1);
    }
}

}  // namespace

std::string SceneBatchError::to_string() const {
    switch (kind) {
        case BatchKind::InstanceCount: return "Scene preview exceeds its bounded sprite instance count.";
        case BatchKind::Frame: return "Scene preview references an unavailable retained atlas frame.";
        case BatchKind::Extent: return "Scene presentation dimensions or RGBA bytes are invalid.";
        case BatchKind::Allocation: return "Could not reserve the retained scene sprite batch.";
    }
    return {};
}

// Reserves both lists at their largest size up front, so that refresh can refill them without
// allocating. refresh refuses a batch that lacks this room.
std::expected<SceneBatch, SceneBatchError> SceneBatch::create() {
    SceneBatch batch;
    try {
        batch.instances.reserve(kSceneMaxInstances);
        batch.draws.reserve(kSceneMaxInstances);
    } catch (const std::bad_alloc&) {
        return std::unexpected(SceneBatchError{BatchKind::Allocation});
    }
    return batch;
}

// `dirty` goes both ways: it comes in as the area the sprites covered before and leaves as the
// area they cover now. The caller must hand the same value back next time, or old sprites stay in
// the composite.
std::expected<void, SceneBatchError> SceneBatch::refresh(std::span<const SceneInstance> requested,
                                                         const SceneAtlas& atlas, ScenePicture picture,
                                                         std::optional<SceneRect>& dirty) {
    // Every check first, so that a refused refresh changes nothing.
    if (requested.size() > kSceneMaxInstances) return std::unexpected(SceneBatchError{BatchKind::InstanceCount});
    // A batch that was never created has no room and would grow.
    if (instances.capacity() < kSceneMaxInstances || draws.capacity() < kSceneMaxInstances)
        return std::unexpected(SceneBatchError{BatchKind::Allocation});
    // A zero width or height makes the count zero, which is refused below. A picture of 320 by 200
    // needs exactly 256,000 bytes in both background and composite.
    const std::size_t bytes = std::size_t{picture.width} * picture.height * 4;
    if (bytes == 0 || picture.background.size() != bytes || picture.composite.size() != bytes ||
        atlas.pixels.size() != std::size_t{atlas.width} * atlas.height * 4)
        return std::unexpected(SceneBatchError{BatchKind::Extent});
    // Covers instances that will turn out to be off the scene as well. After this loop, place can
    // index the atlas frames and paint can read their texels without checks of their own.
    for (const SceneInstance& instance : requested) {
        if (instance.frame >= atlas.frames.size()) return std::unexpected(SceneBatchError{BatchKind::Frame});
        const AtlasFrame& f = atlas.frames[instance.frame];
        if (std::uint64_t{f.x} + f.frame_width > atlas.width || std::uint64_t{f.y} + f.frame_height > atlas.height)
            return std::unexpected(SceneBatchError{BatchKind::Frame});
    }
    // Nothing is painted, and dirty, revision and repainted keep their values.
    if (unchanged(*this, requested, atlas, picture)) return {};

    // Rebuild in place: the lists keep the room they were created with.
    instances.assign(requested.begin(), requested.end());
    draws.clear();
    std::optional<SceneRect> box;
    for (const SceneInstance& instance : instances) {
        const auto d = place(instance, atlas, picture.width, picture.height);
        // A hidden instance stays in `instances` but gets no draw; unchanged skips it in the same
        // way.
        if (!d) continue;
        draws.push_back(*d);
        box = unite(box, SceneRect{d->left, d->top, d->right - d->left, d->bottom - d->top});
    }
    width = picture.width;
    height = picture.height;

    // The background comes back where the sprites were and are, then the
    // sprites' opaque pixels go on top.
    const std::optional<SceneRect> restore = clip(unite(dirty, box), picture.width, picture.height);
    if (restore) {
        const std::size_t row = std::size_t{picture.width} * 4;
        for (std::int32_t y = restore->y; y < restore->y + restore->height; ++y) {
            // Background and composite have the same size and layout, so one offset serves both.
            const std::size_t at = static_cast<std::size_t>(y) * row + static_cast<std::size_t>(restore->x) * 4;
            std::memcpy(picture.composite.data() + at, picture.background.data() + at,
                        static_cast<std::size_t>(restore->width) * 4);
        }
    }
    // Only the new box is kept, not the union, because the old area has just been restored. It is
    // none when no sprite is visible.
    dirty = box;
    // Has to follow the restoring copy, which would otherwise wipe the sprites. Draws keep the
    // order of the instances, so later ones cover earlier ones.
    for (const SceneDraw& d : draws) paint(d, atlas, picture);
    ++revision;
    // Holds old and new areas together, since pixels changed in both; it is none when neither left
    // anything inside the picture.
    repainted = restore;
    return {};
}

}  // namespace kx::client::match_scene
