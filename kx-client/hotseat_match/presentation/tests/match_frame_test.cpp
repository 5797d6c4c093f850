/*
 * Runs whole match frames through present_match_frame and checks the shapes they emit and the
 * state they leave behind. Frame owns the UI context, core, presentation and inputs, so a test
 * edits those, calls run and inspects output, which the next run replaces. Because context and
 * presentation outlive a run, the terrain texture, camera, comfort choices and detail level carry
 * over to the next frame, and several tests depend on that. Other tests call frame_levels,
 * replay_border_pieces and team_cursor_state directly to check their arithmetic and state changes.
 */
#include "kx/client/hotseat_match/presentation/match_frame.hpp"

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/engine/core/observe.hpp"
#include "kx/client/hotseat_match/presentation/frame_inputs.hpp"
#include "kx/client/hotseat_match/presentation/presentation_textures.hpp"
#include "kx/client/hotseat_match/presentation/world_paint.hpp"
#include "kx/client/hotseat_match/resources/match_ui_art.hpp"
#include "kx/client/viewer/world_pointer.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/textures.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/paint/shape.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::hotseat_match::presentation {
namespace {

// A 64 × 32 terrain of one colour, no sprites, no theme, no indexed plane.
struct Frame {
    ui::Context ctx;
    engine::MatchCore core;
    MatchPresentation p;
    MatchFrameInputs inputs;
    ui::FrameOutput output;
    // Copied into the input on each run, so a test can shrink or enlarge the device between two
    // frames of the same match.
    std::uint64_t max_side = 16384;

    Frame() {
        core.actors = std::make_unique<sim::ActorTable>();
        sim::ActorTable::clear(*core.actors);
        core.terrain = engine::TerrainPlanes::blank(64, 32);
        p.terrain_width = 64;
        p.terrain_height = 32;
        // Four bytes per pixel, 64 × 32 × 4 = 8192 in total; the picture must agree with the width
        // and height set above.
        for (std::size_t i = 0; i < 64 * 32; ++i) p.terrain_picture.insert(p.terrain_picture.end(), {30, 140, 60, 255});
        // theme_records takes either loaded records or a text saying why there are none. Tests
        // that need the outer counter or the fade replace this text with an empty record set.
        p.theme_records = std::string("no theme in this test");
    }
    // Presents one frame on a 640 × 480 screen and keeps what it drew in output. The pointer move
    // is queued ahead of the other events, so those find the pointer already in place. The result
    // carries either the frame's pick or an error text.
    MatchFrameOutcome run(std::optional<ui::Pos2> pointer = std::nullopt, std::vector<ui::Event> events = {}) {
        MatchFrameOutcome out = FramePick{};
        ui::RawInput raw;
        if (pointer) raw.events.push_back(ui::Event::pointer_moved(*pointer));
        raw.events.insert(raw.events.end(), events.begin(), events.end());
        raw.screen_rect = ui::Rect{{0, 0}, {640, 480}};
        raw.max_texture_side = max_side;
        output = ctx.run_ui(std::move(raw),
                            [&](ui::Ui& ui) { out = present_match_frame(p, ui, core, engine::TurnStatus{}, inputs); });
        return out;
    }
    // The textured meshes of the frame that show `id`.
    std::vector<const ui::Mesh*> meshes_of(ui::TextureId id) const {
        std::vector<const ui::Mesh*> found;
        for (const ui::ClippedShape& s : output.shapes)
            if (const auto* m = s.shape.get_if<ui::Shape::Mesh>(); m && m->mesh->texture_id == id)
                found.push_back(m->mesh.get());
        return found;
    }
    // Finds the first text shape whose content matches exactly and returns a point slightly inside
    // it, 2 right and 4 down from its corner, so that a click there lands on the text and not on
    // its edge.
    std::optional<ui::Pos2> text_at(std::string_view text) const {
        for (const ui::ClippedShape& s : output.shapes)
            if (const auto* t = s.shape.get_if<ui::Shape::Text>(); t && t->galley->text() == text)
                return ui::Pos2{t->pos.x + 2, t->pos.y + 4};
        return std::nullopt;
    }
    bool shows_text(std::string_view text) const { return text_at(text).has_value(); }
    // Clicks a text the last frame drew; false when it drew none.
    bool click(std::string_view text) {
        // The position comes from the previous frame and must be read before run replaces output.
        // Move, press and release then go into one single frame, so a choice has already taken
        // effect when click returns. A frame that ends in an error also gives false.
        const auto at = text_at(text);
        if (!at) return false;
        return run(std::nullopt, {ui::Event::pointer_moved(*at), ui::Event::button(*at, ui::PointerButton::Primary, true),
                                  ui::Event::button(*at, ui::PointerButton::Primary, false)})
            .has_value();
    }
    // Stores a value in the UI context under the id made from key, which is how a test presets
    // choices that present_match_frame looks up. T is spelled out for the bool settings so the
    // stored type is plain at the call.
    template <class T>
    void remember(std::string_view key, T value) {
        ctx.with_typed_values([&](ui::TypedValues& v) { v.insert_value(ui::Id::from_text(key), value); });
    }
};

TEST(MatchFrame, TheFirstFrameFramesTheTerrainAndPaintsItsTexture) {
    Frame f;
    // Without the controls above the world the terrain gets the full 640 × 480 screen, which the
    // width check below relies on.
    f.remember<bool>(kImmersiveMatchKey, true);
    const auto outcome = f.run();
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    EXPECT_EQ(*outcome, FramePick{});
    ASSERT_TRUE(f.p.frame.camera);
    EXPECT_FALSE(f.p.frame.camera->pixel_scale);  // smaller than 960 × 348: fitted
    ASSERT_TRUE(f.p.frame.terrain_texture.handle);
    const ui::TextureId id = f.p.frame.terrain_texture.handle->id();
    EXPECT_EQ(f.ctx.textures()->read()->meta(id)->name, kTerrainTextureName);
    ASSERT_EQ(f.meshes_of(id).size(), 1u);
    // Fitted into 640 × 480 at a whole scale of 10: 640 × 320 points.
    const ui::Mesh& mesh = *f.meshes_of(id)[0];
    // Vertices 0 and 2 are opposite corners. The scale is the smaller of 640 / 64 = 10 and 480 /
    // 32 = 15, so the width fills the screen and the height does not.
    ASSERT_EQ(mesh.vertices.size(), 4u);
    EXPECT_FLOAT_EQ(mesh.vertices[2].pos.x - mesh.vertices[0].pos.x, 640.0f);
    // A second frame keeps the texture.
    ASSERT_TRUE(f.run().has_value());
    EXPECT_EQ(f.p.frame.terrain_texture.handle->id(), id);
}

TEST(MatchFrame, AnActionReplayIsAlwaysImmersive) {
    Frame f;
    f.remember<bool>(kImmersiveMatchKey, false);
    ASSERT_TRUE(f.run().has_value());
    EXPECT_TRUE(f.shows_text(kFocusKelboText));  // the controls above the world
    // The stored setting still says not immersive; the replay flag overrides it for this frame.
    f.inputs.action_replay = true;
    ASSERT_TRUE(f.run().has_value());
    EXPECT_FALSE(f.shows_text(kFocusKelboText));
}

TEST(MatchFrame, AZeroTerrainExtentFailsBeforeAnyCameraChange) {
    Frame f;
    f.p.terrain_height = 0;
    const auto outcome = f.run();
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error(), kNoCameraExtentText);
    EXPECT_FALSE(f.p.frame.camera);
}

TEST(MatchFrame, ADeviceTooSmallFailsEveryFrameWhileTheCameraStillWorks) {
    Frame f;
    // One less than the terrain's width of 64. Two frames are run because the failure has to
    // repeat, not just be reported once, and the later run at exactly 64 shows that the limit is
    // inclusive and that an earlier failure does not stick.
    f.max_side = 63;
    for (int i = 0; i < 2; ++i) {
        const auto outcome = f.run();
        ASSERT_FALSE(outcome.has_value());
        EXPECT_EQ(outcome.error(), kTextureLimitText);
    }
    EXPECT_TRUE(f.p.frame.camera);  // framed above the check
    EXPECT_FALSE(f.p.frame.terrain_texture.handle);
    f.max_side = 64;
    EXPECT_TRUE(f.run().has_value());
}

// A scene too large for the device at its level is drawn at a lower level
// and the match plays on; only a scene that fits at no level is refused.
TEST(MatchFrame, ASceneTooLargeForTheDeviceDropsItsLevelBeforeItIsRefused) {
    Frame f;
    f.max_side = 64;
    f.p.scene.visual_detail_flag = 1;
    f.p.scene.visual_detail_level = 5;
    f.p.scene.gradient = Gradient{{}, 100, nullptr, {}};
    f.p.scene.water = std::vector<plain::PlainFrame>{};
    // The lowered level is written back to the scene, from 5 to 2, so later frames start from the
    // level that fitted. The flag stays 1, which means detail is reduced and not switched off.
    ASSERT_TRUE(f.run().has_value());
    EXPECT_EQ(f.p.scene.visual_detail_flag, 1u);
    EXPECT_EQ(f.p.scene.visual_detail_level, 2u);
    EXPECT_TRUE(f.p.frame.terrain_texture.handle);

    plain::PlainFrame water;
    // One pixel wider than the device limit of 64, which no detail level cures. The refusal leaves
    // the level at 2.
    water.width = 65;
    water.height = 1;
    f.p.scene.water = std::vector<plain::PlainFrame>{water};
    for (int i = 0; i < 2; ++i) {
        const auto outcome = f.run();
        ASSERT_FALSE(outcome.has_value());
        EXPECT_EQ(outcome.error(), kTextureLimitText);
    }
    EXPECT_EQ(f.p.scene.visual_detail_level, 2u);
}

// The strip's visual detail field works on the running match's scene: it
// shows the level the match started at, offers the match's own level as its
// default, and what is chosen there is the level the next frame draws.
TEST(MatchFrame, TheStripsDetailChoiceChangesTheRunningScene) {
    Frame f;
    f.remember<bool>(kImmersiveMatchKey, false);
    // The scene starts from the core's own detail, which the strip then shows as its current
    // choice.
    f.p.scene.visual_detail_flag = f.core.visual_detail.present;
    f.p.scene.visual_detail_level = f.core.visual_detail.level;
    ASSERT_TRUE(f.run().has_value());
    ASSERT_TRUE(f.click("Detail 6"));
    EXPECT_TRUE(f.shows_text("Match default"));
    // The labels count from one while the stored level counts from zero, so "Detail 2" stores 1.
    ASSERT_TRUE(f.click("Detail 2"));
    EXPECT_EQ(f.p.scene.visual_detail_flag, 1u);
    EXPECT_EQ(f.p.scene.visual_detail_level, 1u);
    // click aims at text from the last output, so another frame is drawn first to have the field
    // itself show the new choice before it is clicked open again.
    ASSERT_TRUE(f.run().has_value());
    ASSERT_TRUE(f.click("Detail 2"));
    ASSERT_TRUE(f.click("Minimal visuals"));
    // Minimal visuals is expressed by clearing the flag, not by a level of its own; choosing the
    // match default has to set the flag again as well as the level.
    EXPECT_EQ(f.p.scene.visual_detail_flag, 0u);
    ASSERT_TRUE(f.run().has_value());
    EXPECT_TRUE(f.shows_text("Minimal visuals"));
    ASSERT_TRUE(f.click("Minimal visuals"));
    ASSERT_TRUE(f.click("Match default"));
    EXPECT_EQ(f.p.scene.visual_detail_flag, 1u);
    EXPECT_EQ(f.p.scene.visual_detail_level, engine::kFullVisualDetailLevel);
}

TEST(MatchFrame, AnUnavailableCounterFailsWithItsReason) {
    Frame f;
    f.p.theme_records = std::make_shared<const resources::ThemeSceneRecords>();
    // The reason given here is appended to a fixed prefix in the frame's error, so the whole
    // message is compared.
    f.inputs.outer_counter = std::unexpected(std::string("the network clock is not bound"));
    const auto outcome = f.run();
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error(), "Original outer presentation counter unavailable: the network clock is not bound");
}

TEST(MatchFrame, ComfortAndFlashingChoicesReachTheFrame) {
    Frame f;
    // Generation 1 is the record as loaded: nothing is copied.
    f.remember(kComfortKey, MatchComfort{1, true, false, false, false});
    ASSERT_TRUE(f.run().has_value());
    EXPECT_FALSE(f.p.frame.reduce_motion);
    // A generation that differs from the last one seen makes the frame copy the record, into the
    // scene as well as the frame. Without the new number these values would be ignored.
    f.remember(kComfortKey, MatchComfort{2, true, true, false, false});
    ASSERT_TRUE(f.run().has_value());
    EXPECT_TRUE(f.p.frame.reduce_motion);
    EXPECT_FALSE(f.p.frame.smooth_motion);
    EXPECT_FALSE(f.p.frame.follow_action);
    EXPECT_TRUE(f.p.scene.reduce_motion);
    // The motion pop-up's own change stands until the generation moves.
    f.p.frame.reduce_motion = false;
    ASSERT_TRUE(f.run().has_value());
    EXPECT_FALSE(f.p.frame.reduce_motion);

    // Levels are clamped to 0 through 65536: 70000 and 90000 both become 65536, and -1 becomes 0.
    // With the last argument true, 90000 no longer reaches 65536 but comes out as 0.
    EXPECT_EQ(frame_levels(70000, 90000, false).whiteout, 65536);
    EXPECT_EQ(frame_levels(70000, 90000, false).fade, 65536);
    EXPECT_EQ(frame_levels(-1, 90000, true).whiteout, 0);
    EXPECT_EQ(frame_levels(-1, 90000, true).fade, 0);
}

TEST(MatchFrame, FadedFramesWithoutAnIndexedPlaneShowTheTerrainUnshaded) {
    Frame f;
    f.p.theme_records = std::make_shared<const resources::ThemeSceneRecords>();
    // Half of the full level 65536. Shading needs the indexed plane this fixture lacks, so the
    // frame still succeeds, records the level, and explains on screen why the terrain is unshaded.
    f.inputs.fade_value = 32768;
    const auto outcome = f.run();
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    EXPECT_EQ(f.p.frame.last_palette_levels, (std::array<std::int32_t, 2>{32768, 0}));
    EXPECT_FALSE(f.p.frame.shaded_terrain);
    EXPECT_TRUE(f.shows_text(
        "Normal terrain has no checked device palette identity. The indexed terrain plane was not prepared."));
}

TEST(MatchFrame, ReplayBorderPiecesFollowTheFrameLevel) {
    // Level 0 yields no pieces at all, so callers must test the result before using it.
    EXPECT_FALSE(replay_border_pieces(0, 10));
    const auto full = replay_border_pieces(65536, 0);
    ASSERT_TRUE(full);
    for (std::size_t i = 1; i <= 4; ++i) {
        EXPECT_EQ((*full)[i].x, 0);
        EXPECT_EQ((*full)[i].y, 0);
        EXPECT_EQ((*full)[i].rank, 4294967295u);
    }
    EXPECT_EQ((*full)[5].x, 48 << 16);
    EXPECT_EQ((*full)[5].y, -(32 << 16));
    EXPECT_EQ((*full)[0].number, 602u);
    // This is -265 × 65536, and y is 80 pixels further down at -185 × 65536. Clearing the lowest
    // bit changes nothing here because the value is already even.
    EXPECT_EQ((*full)[0].x, 110 * 65536 - 375 * 65536);
    EXPECT_EQ((*full)[0].y, ((*full)[0].x + 80 * 65536) & ~1);
    const auto half = replay_border_pieces(32768, 0);
    // The edges slide in by 80 pixels times the part of the level still missing. At 32768 that is
    // half, so piece 1 sits 40 pixels above its place and piece 4 sits 40 to the right.
    EXPECT_EQ((*half)[1].y, -80 * 32768);
    EXPECT_EQ((*half)[4].x, 80 * 32768);
    // The phase at a counter of 40,000: 40,000 × 65536 needs 32 bits unsigned.
    const auto late = replay_border_pieces(65536, 40'000);
    // The product 2,621,440,000 is past the signed 32-bit maximum, yet the quotient 104,857,600
    // fits. At 200,000 the product needs 34 bits, so the multiplication has to be done wider than
    // 32 bits.
    EXPECT_EQ((*late)[0].phase, static_cast<std::int32_t>(std::int64_t{40'000} * 65536 / 25));
    const auto later = replay_border_pieces(65536, 200'000);
    EXPECT_EQ((*later)[0].phase,
              static_cast<std::int32_t>(static_cast<std::uint32_t>(std::int64_t{200'000} * 65536 / 25)));
}

TEST(MatchFrame, AReplayFrameLevelPaintsTheBorderOverTheMatch) {
    Frame f;
    auto art = std::make_shared<resources::MatchUiArt>();
    sprite_preview::SpritePreview part;
    part.width = 4;
    part.height = 2;
    part.pixels.assign(4 * 2 * 4, 255);
    for (auto& slot : art->replay_border) slot = resources::ArtSprite{part, {}};
    f.p.hud_art = art;
    // Counts border meshes in the last output by the name of their texture, which tells them apart
    // from the terrain and interface meshes. A texture id may have no entry, so meta is tested
    // first.
    const auto border_meshes = [&] {
        std::size_t n = 0;
        const auto textures = f.ctx.textures()->read();
        for (const ui::ClippedShape& s : f.output.shapes)
            if (const auto* m = s.shape.get_if<ui::Shape::Mesh>())
                if (const auto* meta = textures->meta(m->mesh->texture_id); meta && meta->name.starts_with("original-tv-border-"))
                    ++n;
        return n;
    };
    ASSERT_TRUE(f.run().has_value());
    EXPECT_EQ(border_meshes(), 0u);
    // The art was already loaded in the frame before, which drew no border; the level alone makes
    // it appear.
    f.p.frame.replay_frame_level = 65536;
    const auto outcome = f.run();
    ASSERT_TRUE(outcome.has_value()) << outcome.error();
    EXPECT_EQ(border_meshes(), 5u);  // the four edges and the corner; no replay sign in this art
}

TEST(MatchFrame, TheTeamCursorFollowsTheCurrentKelbo) {
    Frame f;
    team_cursor_state(f.p.frame, f.core, CursorRequest{1, {}});
    EXPECT_FALSE(f.p.frame.team_cursor);
    EXPECT_EQ(f.p.frame.cursor_request, CursorRequest{});  // emptied without a kelbo
    f.core.actors->slots[sim::actor_slot(1, 2)].messages[0].present = 0;
    f.core.state.turn.set_active(sim::TurnOwner{1, 2});
    // The selected descriptor 0 is an index into weapons, so one entry must exist before
    // team_cursor_state looks up its kind.
    f.core.weapons.resize(1);
    f.core.weapons[0].kind = 22;
    f.core.controls.slots[sim::actor_slot(1, 2)].current_selection = true;
    f.core.controls.slots[sim::actor_slot(1, 2)].descriptor = 0;
    team_cursor_state(f.p.frame, f.core, CursorRequest{1, {}});
    ASSERT_TRUE(f.p.frame.team_cursor);
    EXPECT_EQ(*f.p.frame.team_cursor, (TeamCursorState{1, 2, 22, 8192, 8192}));
    EXPECT_EQ(f.p.frame.cursor_request, (CursorRequest{1, {}}));
    // An arbitrary marker: a restarted cursor would overwrite it, so finding 100 afterwards shows
    // the state was kept. Changing the kind below does restart it, with different values for kind
    // 3 than for 22.
    f.p.frame.team_cursor->phase = 100;
    team_cursor_state(f.p.frame, f.core, CursorRequest{});
    EXPECT_EQ(f.p.frame.team_cursor->phase, 100);  // unchanged owner and kind: no restart
    f.core.weapons[0].kind = 3;
    team_cursor_state(f.p.frame, f.core, CursorRequest{});
    EXPECT_EQ(*f.p.frame.team_cursor, (TeamCursorState{1, 2, 3, 0, 40960}));
}

TEST(MatchFrame, TheWorldPointerShowsOverAHoveredCanvasInItsTeamsColour) {
    Frame f;
    f.remember<bool>(kImmersiveMatchKey, true);
    // Sprites 616 and 618 of one 4 × 6 frame with its hot spot at (1, 2).
    for (std::uint32_t number : {616u, 618u}) {
        auto atlas = std::make_shared<match_scene::SceneAtlas>();
        atlas->width = 6;
        atlas->height = 8;
        // The 6 × 8 atlas leaves one pixel around the 4 × 6 frame, which therefore starts at (1,
        // 1).
        atlas->pixels.assign(6 * 8 * 4, 255);
        atlas->frames.push_back({1, 1, 0, 1, 2, 0, 1, 4, 6});
        sprites::Sprite s;
        s.number = number;
        s.frame_count = 1;
        s.slots.push_back(0);
        sprites::Atlas a;
        a.atlas = atlas;
        s.atlases.push_back(std::move(a));
        // The index is taken before push_back, when size still equals the position the new sprite
        // will get: 0 for 616 and 1 for 618.
        f.p.sprite_index[number] = f.p.sprites.size();
        f.p.sprites.push_back(std::move(s));
    }
    const auto pointers = [&] {
        std::vector<ui::Rect> found;
        const auto textures = f.ctx.textures()->read();
        for (const ui::ClippedShape& s : f.output.shapes)
            if (const auto* m = s.shape.get_if<ui::Shape::Mesh>())
                if (const auto* meta = textures->meta(m->mesh->texture_id); meta && meta->name == kEffectTextureName)
                    found.push_back({m->mesh->vertices[0].pos, m->mesh->vertices[2].pos});
        return found;
    };
    ASSERT_TRUE(f.run(ui::Pos2{200, 100}).has_value());
    EXPECT_TRUE(pointers().empty());  // the setting is off
    f.p.frame.pointer_switches.show_pointer = true;
    ASSERT_TRUE(f.run(ui::Pos2{200, 100}).has_value());
    ASSERT_EQ(pointers().size(), 1u);
    // The rectangle keeps the frame's 4 × 6 size. With the hot spot at (1, 2) inside it, that spot
    // lands on (210, 110), ten points right of and below the pointer.
    EXPECT_EQ(pointers()[0], (ui::Rect{{209, 108}, {213, 114}}));
    f.p.frame.pointer_team = 2;
    ASSERT_TRUE(f.run(ui::Pos2{200, 100}).has_value());
    ASSERT_EQ(pointers().size(), 1u);
    // The sprite's texture handle was not set by this test, so its presence shows that team 2
    // selected the second sprite.
    EXPECT_EQ(f.p.sprites[1].atlases[0].texture.handle.has_value(), true);  // 618 drawn
}

}  // namespace
}  // namespace kx::client::hotseat_match::presentation
