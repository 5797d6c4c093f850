// The world scene: the still, walking and falling preparations, the walking
// step over the terrain's mask, and the batch refresh that paints the kelbo
// into the composite.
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

// The byte count matters to InputTooLarge and Reserve, whose texts print it; other kinds leave it
// at zero.
std::unexpected<SceneError> fail(Kind kind, std::uint64_t bytes = 0) {
    return std::unexpected(SceneError{kind, bytes, {}, {}});
}
std::unexpected<SceneError> fail_with(Kind kind, std::string inner) {
    return std::unexpected(SceneError{kind, 0, {}, std::move(inner)});
}

using walk_preview::whole;

// A pixel coordinate's 16 bits as a 16.16 value, read as signed.
std::int32_t fixed(std::uint16_t pixel) { return static_cast<std::int32_t>(std::uint32_t{pixel} << 16); }
// The cast wraps a negative whole part into 16 bits, so -1 becomes 65535. That undoes the signed
// reading in fixed(), where pixel 65535 turns into -1.0.
std::uint16_t pixel(std::int32_t fixed_value) { return static_cast<std::uint16_t>(whole(fixed_value)); }

constexpr std::string_view kResetBeforeWalking = "Reset the preview pose before walking again.";

}  // namespace

std::string SceneError::to_string() const {
    // There is no default label, so a compiler can warn when a new kind has no text. A value
    // outside the enumeration falls through to the empty string.
    switch (kind) {
        case Kind::InputTooLarge:
            return fmt::format("Scene resource has {} bytes; the limit is {}.", bytes, kSceneInputMaxBytes);
        case Kind::Terrain:
            // A missing inner text is a case of its own here: parse_terrain leaves it out when the
            // file is not a landscape, and fills it in for other terrain errors.
            if (!inner) return "Could not load the landscape. Choose a complete supported LND file.";
            return "Could not prepare scene terrain: " + *inner;
        case Kind::Walk: return inner.value_or("");
        case Kind::NoWalk: return "Walking preview needs the supported flat-walk sprite and footprint metadata.";
        case Kind::AirborneFrames: return inner.value_or("");
        case Kind::AirborneState: return inner.value_or("");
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

// The one instance the pose sources ask for, the first that applies.
SceneInstance WorldScene::requested_instance() const {
    // Sources are tried in the order airborne body, walk, anchor. A refused body, or an active one
    // whose sprite kind is not in the table, does not count as chosen, so the pose falls back to
    // the walk or the anchor.
    SceneInstance instance;
    bool chosen = false;
    if (airborne.presence == kAirborneActive) {
        for (std::size_t k = 0; k < airborne_preview::kAirborneKinds.size(); ++k)
            if (airborne.sprite_kind == airborne_preview::kAirborneKinds[k]) {
                // Airborne frames follow the walk frames in the atlas, so the offset is the number
                // of walk frames: with 8 of them, the kind at k = 2 shows frame 10. The position
                // is already 16.16 and needs no conversion.
                instance.frame = walk_frame_count + k;
                instance.x = airborne.x;
                instance.y = airborne.y;
                chosen = true;
            }
    }
    if (!chosen && walk) {
        // The low 16 bits of the phase are a fraction of one cycle, scaled to the frame count.
        // With 8 frames, phase 0x8000 gives 4 and 0xFFFF gives 7, so the result stays below the
        // count and needs no clamp.
        instance.frame = ((walk->phase & 0xFFFFu) * walk_frame_count) >> 16;
        // During a walk the sprite is drawn at the base of the current cycle, and the phase alone
        // changes the picture. In other states the body's own x is used. step_walk still derives
        // the anchor from x, so the two can differ in mid-cycle.
        instance.x = walk->state == walk_preview::kWalking ? walk->cycle_base_x : walk->x;
        instance.y = walk->y;
        instance.mirrored = walk->facing == 1;
        chosen = true;
    }
    // A still scene has a single frame and no walk, so it is shown at the anchor, widened to 16.16
    // like the other two sources.
    if (!chosen) {
        instance.frame = 0;
        instance.x = fixed(anchor_x);
        instance.y = fixed(anchor_y);
    }
    // The index is checked before it is used below. It can only be out of range if the atlas and
    // walk_frame_count were not updated together.
    KX_CHECK(instance.frame < atlas.frames.size(), "a prepared scene has the frame its pose shows");
    // The reference point belongs to the frame, not the pose, so it is read again whenever the
    // frame changes.
    instance.anchor_x = atlas.frames[instance.frame].center_x;
    instance.anchor_y = atlas.frames[instance.frame].center_y;
    return instance;
}

// Call this after every change to the pose, anchor or atlas; until then the composite shows the
// previous state. Clearing the list keeps its reserved capacity, so adding the one instance does
// not allocate. A refusal by the batch means a broken scene rather than bad input, hence the check
// instead of an error return.
void WorldScene::refresh_batch() {
    requested.clear();
    requested.push_back(requested_instance());
    const auto refreshed = batch.refresh(requested, atlas, {background, composite, scene_width, scene_height}, dirty);
    KX_CHECK(refreshed.has_value(), "a prepared scene passes its batch's checks");
}

// Builds a still scene from a parsed terrain. A caller that already has the decoded picture can
// pass it and save the decoding; with a null pointer it is decoded here. Nothing is handed out
// until the end, so a failure at any step simply drops the partial scene.
[[nodiscard]] std::expected<WorldScene, SceneError> prepare_scene_terrain(
    terrain_source::TerrainSource&& source, std::uint64_t terrain_bytes, std::span<const std::uint8_t> sprite,
    std::uint16_t anchor_x, std::uint16_t anchor_y, const indexed_preview::IndexedPreview* picture) {
    // The source is consumed on every path: its mask goes with it.
    terrain_source::TerrainSource consumed = std::move(source);
    // The terrain's file size comes from the caller because the parsed source no longer tells it.
    // Inputs of exactly the limit are accepted.
    if (terrain_bytes > kSceneInputMaxBytes) return fail(Kind::InputTooLarge, terrain_bytes);
    if (sprite.size() > kSceneInputMaxBytes) return fail(Kind::InputTooLarge, sprite.size());
    KX_CHECK(consumed.byte_length() == consumed.row_stride() * consumed.height(), "the mask covers every row");

    // One pair of coordinates addresses both the colors and the mask, so the two planes must have
    // equal dimensions. The four sizes go into the error in the order its text prints them.
    const formats::ImageRecord& colors = consumed.record().images[0];
    if (colors.width != consumed.width() || colors.height != consumed.height()) {
        SceneError e{
            Kind::ColorPlaneMismatch, 0, {colors.width, colors.height, consumed.width(), consumed.height()}, {}};
        return std::unexpected(std::move(e));
    }
    // Declared outside the branch because picture may point into it until the end of the function.
    std::optional<indexed_preview::IndexedPreview> decoded;
    if (picture == nullptr) {
        auto decode = indexed_preview::decode_indexed_preview(colors);
        if (!decode) return fail_with(Kind::Colors, decode.error().to_string());
        decoded = std::move(*decode);
        picture = &*decoded;
    }
    // Only frame 0 of the sprite is decoded, which is the frame requested_instance shows when
    // there is no walk.
    auto frame = sprite_preview::decode_sprite_preview(sprite, formats::SpriteProfile::Packed80, 0);
    if (!frame) return fail_with(Kind::Sprite, frame.error().to_string());
    const sprite_preview::SpritePreview* frames[] = {&*frame};
    auto atlas = SceneAtlas::from_frames(frames);
    if (!atlas) return fail_with(Kind::Message, atlas.error().to_string());

    WorldScene scene;
    auto batch = SceneBatch::create();
    if (!batch) return fail_with(Kind::Message, batch.error().to_string());
    scene.batch = std::move(*batch);
    // Room for the largest allowed list is taken now, so running out of memory becomes an error
    // here and not an exception in a later refresh.
    try {
        scene.requested.reserve(kSceneMaxInstances);
    } catch (const std::bad_alloc&) {
        return fail(Kind::Reserve, kSceneMaxInstances * sizeof(SceneInstance));
    }
    // The composite has to start as an exact copy of the background, because a refresh repaints
    // only the boxes that changed and leaves the other pixels alone.
    try {
        scene.composite = picture->pixels;
    } catch (const std::bad_alloc&) {
        return fail(Kind::Reserve, picture->pixels.size());
    }
    // Pixels decoded here can be moved, which saves a second copy, but only after the composite
    // was copied from them: picture points at the same object. A picture from the caller is const
    // and must be copied.
    if (decoded) {
        scene.background = std::move(decoded->pixels);
    } else {
        try {
            scene.background = picture->pixels;
        } catch (const std::bad_alloc&) {
            return fail(Kind::Reserve, picture->pixels.size());
        }
    }
    scene.description = kDescription;
    scene.scene_width = picture->width;
    scene.scene_height = picture->height;
    scene.atlas = std::move(*atlas);
    scene.walk_frame_count = 0;
    scene.anchor_x = anchor_x;
    scene.anchor_y = anchor_y;
    // The scene outlives this call, so the terrain is turned into its owned form before it is
    // stored. step_walk later reads the mask from it.
    scene.terrain = std::move(consumed).into_owned();
    scene.terrain.prepare_borders(false);
    // This comes last because it reads the atlas, anchor, both pixel buffers and the scene size
    // set above.
    scene.refresh_batch();
    return scene;
}

namespace {

// Separates a file that is not a landscape from one that is but cannot be used. The second keeps
// the parser's own text as the inner error.
[[nodiscard]] std::expected<terrain_source::TerrainSource, SceneError> parse_terrain(
    std::span<const std::uint8_t> terrain) {
    auto source = terrain_source::TerrainSource::parse(terrain);
    if (source) return std::move(*source);
    // A file that is no landscape at all gets the plain sentence.
    if (source.error().kind == terrain_source::TerrainSourceError::Kind::Landscape)
        return std::unexpected(SceneError{Kind::Terrain, 0, {}, std::nullopt});
    return fail_with(Kind::Terrain, source.error().to_string());
}

[[nodiscard]] std::expected<WorldScene, SceneError> still_scene(std::span<const std::uint8_t> terrain,
                                                                std::span<const std::uint8_t> sprite,
                                                                std::uint32_t anchor_x, std::uint32_t anchor_y) {
    // Both sizes are checked before parsing, so an oversized terrain is refused without reading
    // its contents.
    if (terrain.size() > kSceneInputMaxBytes) return fail(Kind::InputTooLarge, terrain.size());
    if (sprite.size() > kSceneInputMaxBytes) return fail(Kind::InputTooLarge, sprite.size());
    auto source = parse_terrain(terrain);
    if (!source) return std::unexpected(source.error());
    // The anchors lose their upper 16 bits here: 65541 becomes 5. prepare_with_walk narrows them
    // in the same way, so still and walking poses start at the same place.
    return prepare_scene_terrain(std::move(*source), terrain.size(), sprite, static_cast<std::uint16_t>(anchor_x),
                                 static_cast<std::uint16_t>(anchor_y));
}

// The atlas of the walk frames followed by `extra`.
[[nodiscard]] std::expected<SceneAtlas, SceneError> walk_atlas(const walk_preview::WalkPreview& walk,
                                                               std::span<const sprite_preview::SpritePreview> extra) {
    std::vector<const sprite_preview::SpritePreview*> frames;
    for (const auto& f : walk.frames) frames.push_back(&f);
    for (const auto& f : extra) frames.push_back(&f);
    auto atlas = SceneAtlas::from_frames(frames);
    if (!atlas) return fail_with(Kind::Message, atlas.error().to_string());
    return std::move(*atlas);
}

}  // namespace

std::expected<WorldScene, SceneError> WorldScene::prepare(std::span<const std::uint8_t> terrain,
                                                          std::span<const std::uint8_t> sprite, std::uint32_t anchor_x,
                                                          std::uint32_t anchor_y) {
    return still_scene(terrain, sprite, anchor_x, anchor_y);
}

std::expected<WorldScene, SceneError> WorldScene::prepare_with_walk(std::span<const std::uint8_t> terrain,
                                                                    std::span<const std::uint8_t> walk,
                                                                    std::span<const std::uint8_t> masks,
                                                                    std::uint32_t anchor_x, std::uint32_t anchor_y) {
    // The same sprite bytes serve twice: first for the still frame, then for the walk preview
    // below. If the walk cannot be prepared the call fails; it does not fall back to the still
    // scene.
    auto scene = still_scene(terrain, walk, anchor_x, anchor_y);
    if (!scene) return scene;
    auto preview = walk_preview::WalkPreview::prepare(walk, masks, fixed(static_cast<std::uint16_t>(anchor_x)),
                                                      fixed(static_cast<std::uint16_t>(anchor_y)));
    if (!preview) return fail_with(Kind::Walk, preview.error().to_string());
    auto atlas = walk_atlas(*preview, {});
    if (!atlas) return std::unexpected(atlas.error());
    scene->atlas = std::move(*atlas);
    // Taken while the atlas holds walk frames alone. It is both the length of the cycle and the
    // offset at which airborne frames are added later.
    scene->walk_frame_count = scene->atlas.frames.size();
    scene->walk = std::move(*preview);
    // The first refresh in still_scene used the one-frame atlas and no walk, so the picture must
    // be brought up to date with both.
    scene->refresh_batch();
    return scene;
}

std::expected<WorldScene, SceneError> WorldScene::prepare_with_airborne(
    std::span<const std::uint8_t> terrain, std::span<const std::uint8_t> walk, std::span<const std::uint8_t> masks,
    std::span<const std::uint8_t> fly, std::span<const std::uint8_t> land, std::span<const std::uint8_t> hard,
    std::uint32_t anchor_x, std::uint32_t anchor_y) {
    // Airborne frames are prepared first, so when several inputs are bad their error is the one
    // reported, before any terrain is parsed.
    auto frames = airborne_preview::AirborneFrames::prepare(fly, land, hard);
    if (!frames) return fail_with(Kind::AirborneFrames, frames.error().to_string());
    auto scene = prepare_with_walk(terrain, walk, masks, anchor_x, anchor_y);
    if (!scene) return scene;
    // The walk frames stay in front and keep their indices, so walk_frame_count remains right
    // without a change. The atlas is built before the airborne frames are moved into the scene.
    auto atlas = walk_atlas(*scene->walk, frames->frames);
    if (!atlas) return std::unexpected(atlas.error());
    scene->atlas = std::move(*atlas);
    scene->airborne_frames = std::move(*frames);
    scene->refresh_batch();
    return scene;
}

// A step ends in one of three ways: the walk advances, it fails and the pose stays undrawn, or it
// leaves the ground and the scene switches to an airborne body. Once airborne, active or refused,
// further steps are rejected until reset_pose.
std::expected<walk_preview::WalkStep, SceneError> WorldScene::step_walk(const walk_preview::WalkRequest& request) {
    if (airborne.presence != kAirborneAbsent) return fail_with(Kind::Message, std::string(kResetBeforeWalking));
    if (!walk) return fail(Kind::NoWalk);
    // The terrain's mask is the one contact the walk is tested against. The holder is a local,
    // which suffices because the span is used during this call.
    const walk_preview::ContactHolder ground{0, 0, terrain.mask(), 0, 1};
    auto step = walk->step_with_contacts(request, 1, std::span(&ground, 1));
    if (step) {
        anchor_x = pixel(walk->x);
        anchor_y = pixel(walk->y);
        refresh_batch();
        return *step;
    }
    // Without a fall, or without frames to show one, the step is a plain failure. The record is
    // cleared so that the next failed step cannot mistake it for its own.
    if (!walk->has_pending_fall() || !airborne_frames) {
        walk->pending_fall = walk_preview::FallRecord{};
        return fail_with(Kind::Walk, step.error().to_string());
    }
    // The exchange takes the record and empties it in one step, so a fall starts one airborne body
    // and no more.
    const walk_preview::FallRecord fall = std::exchange(walk->pending_fall, walk_preview::FallRecord{});
    // Starting from a fresh body gives the fields not assigned below their defaults instead of
    // values from an earlier fall.
    airborne = AirborneBody{};
    airborne.presence = kAirborneActive;
    // requested_instance looks this kind up in kAirborneKinds to find the frame, so the two must
    // agree for the airborne sprite to appear.
    airborne.sprite_kind = 0x2E;
    airborne.x = fall.x;
    airborne.y = fall.y;
    airborne.landing_word = 9;
    airborne.state_word = 123;
    airborne.velocity_factor = 0x10000;
    airborne.parameter = 0x9999;
    airborne.vertical_ground_factor = 0;
    airborne.horizontal_ground_factor = 0xF851;
    airborne.word_88 = 1;
    airborne.motion_enabled = 1;
    airborne.rotation_radius = 0x100000;
    airborne.gravity_factor = 0x10000;
    airborne.contact_mask = 0xE46200;
    airborne.footprint_identity = 1;
    airborne.bottom_row = 696;
    airborne.gravity = 0x3D70;
    airborne.horizontal_force = -3744;
    airborne.horizontal_force_factor = 0;
    airborne.running = 1;
    contact_baseline = ContactBaseline{};
    anchor_x = pixel(fall.x);
    anchor_y = pixel(fall.y);
    // A fall can continue only from standing or walking. For another state the body is kept but
    // marked refused: the picture falls back to the walk pose, and the non-absent presence blocks
    // more steps until a reset.
    if (fall.state != walk_preview::kStanding && fall.state != walk_preview::kWalking) {
        airborne.presence = kAirborneRefused;
        airborne.running = 0;
        refresh_batch();
        return fail_with(Kind::AirborneState, fmt::format("Unsupported preview entry mode {:#x}.", fall.state));
    }
    refresh_batch();
    // The walk reported an error, but the fall was taken over, so the caller gets the step stored
    // in the record as a success.
    return fall.step;
}

// This is the way out of an airborne or refused state, since it clears the presence that step_walk
// tests. It also works without a walk, where the anchor alone sets the pose. The refresh must stay
// last.
void WorldScene::reset_pose(std::uint16_t x, std::uint16_t y) {
    airborne = AirborneBody{};
    contact_baseline = ContactBaseline{};
    anchor_x = x;
    anchor_y = y;
    // The walk takes signed coordinates, so 65534 becomes -2, the same reading that fixed() gives
    // the anchor.
    if (walk) walk->restart(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
    refresh_batch();
}

}  // namespace kx::client::match_scene
