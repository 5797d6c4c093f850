/*
 * Drives the targeting functions with a small hand-built match and checks picks, pointer state,
 * cursor requests, the painted mark and the state update. Aim sets up one living kelbo whose turn
 * is active and whose weapon may target, with a pick already armed. Most tests change one
 * condition from there and look at what stops. Since the camera draws 1:1 from the origin, canvas
 * point (30, 10) is world point (30 × 65536, 10 × 65536), which lets the expected values be read
 * straight from the clicks.
 */
#include "kx/client/hotseat_match/presentation/targeting.hpp"

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/sim/roster.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/paint/shape.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::hotseat_match::presentation {
namespace {

using Words = sim::KelboMovementWords;
// One pixel in 16.16 fixed point. World points use it, while target_x and target_y in the state
// are whole pixels.
constexpr std::int32_t kOne = 65536;

// Team 1's kelbo 1 at (50, 25) in a 100 × 50 terrain, holding weapon record
// 0; a fitted camera draws the terrain 1:1 on a canvas at the origin.
struct Aim {
    ui::Context ctx;
    engine::MatchCore core;
    TargetingState state;
    viewer::ViewerCamera camera =
        viewer::ViewerCamera::create(100, 50, *viewer::Viewport::create(100, 50, 1.0), viewer::ViewerMode::Classic);
    ui::Response canvas;
    // Named by team 1 and kelbo 1. It is initialised before the constructor body, which already
    // indexes the actors and controls with it.
    const std::size_t slot = sim::actor_slot(1, 1);

    // weapon goes into record 0 as its weapon number, and roof makes the terrain a cavern.
    explicit Aim(std::uint8_t weapon, bool roof = false) {
        core.actors = std::make_unique<sim::ActorTable>();
        // The table is cleared first, so every word not set below starts from the cleared state.
        sim::ActorTable::clear(*core.actors);
        core.terrain = engine::TerrainPlanes::blank(100, 50, roof);
        sim::PreparedControl& actor = core.actors->slots[slot];
        actor.messages[0].present = 0;
        actor.binding_present = 1;
        actor.binding.health = 100;
        actor.movement.words[Words::kX] = static_cast<std::uint32_t>(50 * kOne);
        actor.movement.words[Words::kY] = static_cast<std::uint32_t>(25 * kOne);
        actor.movement.words[Words::kMode] = 103;
        // The turn's owner has to be the same team and kelbo as the slot above, and the phase
        // active, or the kelbo is not the one aiming.
        core.state.turn.set_active(sim::TurnOwner{1, 1});
        core.state.turn.phase = sim::turn_phase::kActive;
        core.weapons.resize(1);
        core.weapons[0].weapon_number = weapon;
        engine::SlotControls& s = core.controls.slots[slot];
        s.active = true;
        s.current_selection = true;
        // The descriptor is an index into core.weapons, which has one record, so 0 is the only one
        // that exists.
        s.descriptor = 0;
        // Teams are counted from 0 here, so this is the stock of team 1. Without stock the homing
        // weapon stops targeting.
        core.controls.teams[0].stock[0] = 3;
        // These flags are set by hand, so picks can be tested without running
        // update_targeting_state first.
        state.targeting_weapon = true;
        state.map_pick_armed = true;
        state.cursor_open = true;
        canvas.ctx = ctx;
        canvas.rect = ui::Rect{{0, 0}, {100, 50}};
    }
    // Sets the click on the canvas and the pointer in the context. The clicked flag is not cleared
    // by next_frame(), so it stays set for later picks in the same test.
    void click(ui::Pos2 at) {
        canvas.clicked = true;
        canvas.hovered = true;
        canvas.pointer_pos = at;
        hover(at);
    }
    // The hover flag is set wherever the point lies, even off the canvas, so a test can tell the
    // flag from the position.
    void hover(ui::Pos2 at) {
        canvas.hovered = true;
        ctx.with_input([&](ui::InputState& in) { in.pointer = at; });
    }
    // Runs an empty frame, after which a new action is accepted again.
    void next_frame() {
        (void)ctx.run_ui(ui::RawInput{}, [](ui::Ui&) {});
    }
    // With the default empty check the clicked point is taken as it is. A check that is passed in
    // can refuse the point or replace it.
    std::optional<WorldPoint> pick(const ClickedTargetCheck& check = {}) {
        return targeting::pick_target(state, canvas, camera, core, TargetingView{}, check);
    }
    engine::SlotControls& controls() { return core.controls.slots[slot]; }
};

// Maps a world point to the plane, places it on the screen by hand, and expects the inverse to
// return the same world point.
TEST(TargetingMappings, ThePlaneInverseRoundTripsWorldViewPlane) {
    struct Case {
        WorldViewPlane plane;
        float scale;
        WorldPoint world;
    };
    const Case cases[] = {
        {{960 << 16, 348 << 16, 0, 1 << 16}, 1.0f, {900 << 16, 300 << 16}},
        {{100 << 16, 50 << 16, 1 << 16, 3 << 16}, 2.0f, {40 << 16, 70 << 16}},
        {{(10 << 16) + 40000, 0, -(1 << 16), 1 << 16}, 0.5f, {-20 << 16, 5 << 16}},
    };
    for (const Case& c : cases) {
        // The 640 × 480 canvas starts at (10, 20), so its centre lies 320 and 240 scaled units
        // further on. At scale 2 that is (650, 500).
        const PlaneCanvas canvas{c.plane, 640, 480, {10, 20}, c.scale};
        const auto local = world_view_plane(c.plane, c.world);
        ASSERT_TRUE(local);
        const ui::Pos2 centre{10 + 320 * c.scale, 20 + 240 * c.scale};
        const ui::Pos2 screen{centre.x + c.scale * static_cast<float>(local->x) / kOne,
                              centre.y + c.scale * static_cast<float>(local->y) / kOne};
        const auto back = pointer_to_world_fixed(canvas, screen);
        ASSERT_TRUE(back);
        // The tolerance is 2 × 65536 / 65536 + 2 = 4 fixed-point units, far below a pixel. It
        // leaves room for the rounding through float on the way to the screen.
        EXPECT_NEAR(back->x, c.world.x, 2 * kOne / 65536 + 2);
        EXPECT_NEAR(back->y, c.world.y, 2 * kOne / 65536 + 2);
    }
    // Far equal to near: no point maps, and the mark fails the frame.
    const PlaneCanvas flat{{0, 0, 5, 5}, 64, 64, {0, 0}, 1.0f};
    EXPECT_FALSE(pointer_to_world_fixed(flat, {10, 10}));
    // A zero scale cannot be inverted either, so this gives no point.
    EXPECT_FALSE(pointer_to_world_fixed(PlaneCanvas{{0, 0, 0, kOne}, 64, 64, {0, 0}, 0.0f}, {10, 10}));
}

TEST(TargetingMappings, CameraPointsCountTheCanvasBorderAndStopAtTheImage) {
    Aim a(kHomingMissile);
    ASSERT_EQ(a.camera.image_rect(), (viewer::ImageRect{0, 0, 100, 50}));
    const ui::Rect canvas{{0, 0}, {100, 50}};
    // The canvas's own right and bottom edges still count, which is why (100, 50) maps here but is
    // refused by the image test below.
    EXPECT_EQ(targeting::camera_point(a.camera, canvas, {100, 50}), (WorldPoint{100 * kOne, 50 * kOne}));
    // Fractions of a pixel are kept: 12.5 becomes 12 × 65536 + 32768.
    EXPECT_EQ(targeting::camera_point(a.camera, canvas, {12.5f, 0}), (WorldPoint{12 * kOne + kOne / 2, 0}));
    EXPECT_FALSE(targeting::camera_point(a.camera, canvas, {100.5f, 10}));
    // Inside the canvas, but on the image's right and bottom edges.
    EXPECT_FALSE(targeting::camera_point_in_image(a.camera, canvas, 100, 50, {100, 10}));
    EXPECT_FALSE(targeting::camera_point_in_image(a.camera, canvas, 100, 50, {10, 50}));
    // A terrain without width has no inside, so no point in it is found.
    EXPECT_FALSE(targeting::camera_point_in_image(a.camera, canvas, 0, 50, {10, 10}));
    EXPECT_EQ(targeting::camera_point_in_image(a.camera, canvas, 100, 50, {99, 49}), (WorldPoint{99 * kOne, 49 * kOne}));
}

TEST(TargetingPick, OneActionAFrameAndTheChosenTargetStored) {
    Aim a(kHomingMissile);
    a.click({30, 10});
    // The result is in fixed point, and the state keeps the same target as whole pixels.
    EXPECT_EQ(a.pick(), (WorldPoint{30 * kOne, 10 * kOne}));
    EXPECT_EQ(a.state.target_x, 30);
    EXPECT_EQ(a.state.target_y, 10);
    // A successful pick disarms itself and closes the cursor, so the next one has to be armed
    // anew.
    EXPECT_FALSE(a.state.map_pick_armed);
    EXPECT_FALSE(a.state.cursor_open);
    // Armed again by hand, so that the frame rule is what refuses the second click.
    a.state.map_pick_armed = true;
    a.click({40, 10});
    EXPECT_FALSE(a.pick());  // a second click in the same frame
    a.next_frame();
    a.click({40, 10});
    EXPECT_EQ(a.pick(), (WorldPoint{40 * kOne, 10 * kOne}));

    // Without targeting or an armed pick nothing happens.
    a.next_frame();
    // The click from before is still set on the canvas, so the unarmed pick is what stops this
    // one.
    a.state.map_pick_armed = false;
    EXPECT_FALSE(a.pick());
}

TEST(TargetingPick, RefusedOutsideAndClampedTargets) {
    {  // A refused target changes nothing.
        Aim a(kHomingMissile);
        // A value that the click at 30 would overwrite, which shows that a refusal leaves the
        // stored target alone and the pick armed for another try.
        a.state.target_x = 7;
        a.click({30, 10});
        EXPECT_FALSE(a.pick([](WorldPoint, bool, bool) { return std::nullopt; }));
        EXPECT_EQ(a.state.target_x, 7);
        EXPECT_TRUE(a.state.map_pick_armed);
    }
    {  // A homing click on the terrain's far edge picks nothing; the Girder's is passed on unchanged.
        // Column 100 is one past the last terrain pixel, 99. The homing pick stops there, while
        // the Girder's point reaches the check as clicked and the check's answer is returned.
        Aim homing(kHomingMissile);
        homing.click({100, 10});
        EXPECT_FALSE(homing.pick());
        Aim girder(kGirderKind);
        girder.click({100, 10});
        std::optional<WorldPoint> seen;
        const auto picked = girder.pick([&](WorldPoint p, bool teleport, bool is_girder) {
            EXPECT_FALSE(teleport);
            EXPECT_TRUE(is_girder);
            seen = p;
            return std::optional(p);
        });
        EXPECT_EQ(seen, (WorldPoint{100 * kOne, 10 * kOne}));
        EXPECT_EQ(picked, seen);
    }
    for (const bool roof : {false, true}) {  // the Teleport clamps, with headroom in open terrain
        Aim a(kTeleportKind, roof);
        // The x of 99 is pulled in to 100 - 8 = 92 before the check sees it, with a roof and
        // without.
        a.click({99, 0});
        std::optional<WorldPoint> seen;
        (void)a.pick([&](WorldPoint p, bool teleport, bool) {
            EXPECT_TRUE(teleport);
            seen = p;
            return std::optional(WorldPoint{p.x, -5 * kOne});  // the check may move it above the world
        });
        ASSERT_TRUE(seen);
        EXPECT_EQ(seen->x, 92 * kOne);
        EXPECT_EQ(seen->y, 0);
        // The check moved the point to y = -5, yet the state holds no negative row.
        EXPECT_EQ(a.state.target_y, 0);  // a negative y is stored as 0
    }
}

TEST(TargetingPick, ClassicControlsArmTheCursorBeforePicking) {
    Aim a(kTeleportKind);
    // Nothing is armed and the cursor is closed. With classic controls the first click does not
    // pick: it returns no point and records the weapon's number in click_armed.
    a.state.map_pick_armed = false;
    a.state.classic_controls = true;
    a.state.cursor_open = false;
    a.click({30, 10});
    EXPECT_FALSE(a.pick());
    EXPECT_EQ(a.state.click_armed, kTeleportKind);
}

TEST(TargetingPointer, AimStepsTurnsAndFlags) {
    struct Case {
        ui::Pos2 pointer;
        std::uint32_t current_aim;
        std::int32_t steps;
        std::int8_t facing;
    };
    // The steps are the pointer's angle minus the current aim, divided by 512 and cut towards
    // zero: 65536 / 512 = 128, and (0 - 65025) / 512 = -127. A facing other than 0 asks for a
    // turn, which needs the pointer more than 8 pixels behind the kelbo.
    const Case cases[] = {
        {{50, 5}, 0, 128, 0},           // straight above: 65536
        {{50, 45}, 0, 0, 0},            // straight below: 0
        {{50, 45}, 65536 - 511, -127, 0},
        {{50, 5}, 65536 - 511, 0, 0},   // 511 short of the angle: no step
        {{50, 5}, 65536 - 512, 1, 0},   // 512: one step
        {{41, 25}, 32768, 0, -1},       // 9 pixels behind a kelbo facing right
        {{42, 25}, 32768, 0, 0},        // 8 pixels behind
    };
    for (const Case& c : cases) {
        Aim a(kHomingMissile);
        a.hover(c.pointer);
        const viewer::WorldPointer w = targeting::world_pointer_state(a.state, a.canvas, a.camera, a.core,
                                                                      TargetingView{}, true, c.current_aim, false);
        EXPECT_EQ(w.over_world, 1);
        // This is set for any pointer over the world, even where the difference is too small for a
        // step.
        EXPECT_EQ(w.aim_changed, 1);
        EXPECT_EQ(w.aim_steps, c.steps) << c.pointer.x << "," << c.pointer.y;
        EXPECT_EQ(w.facing, c.facing) << c.pointer.x;
    }
    Aim a(kHomingMissile);
    // Movement words are unsigned, so facing left is stored as the bit pattern of -1.
    a.core.actors->slots[a.slot].movement.words[Words::kFacing] = static_cast<std::uint32_t>(-1);
    a.core.actors->slots[a.slot].movement.words[Words::kMode] = 120;
    a.hover({59, 25});  // 9 pixels behind a kelbo facing left
    viewer::WorldPointer w =
        targeting::world_pointer_state(a.state, a.canvas, a.camera, a.core, TargetingView{}, true, 0, true);
    EXPECT_EQ(w.facing, 1);
    EXPECT_EQ(w.pointer_flag, 1);
    EXPECT_EQ(w.next_kelbo_available, 1);
    EXPECT_EQ(w.state_flag, 1);
    // Off the canvas: nothing from the pointer.
    a.hover({150, 25});
    w = targeting::world_pointer_state(a.state, a.canvas, a.camera, a.core, TargetingView{}, true, 0, false);
    EXPECT_EQ(w.over_world, 0);
    EXPECT_EQ(w.aim_changed, 0);
}

TEST(TargetingCursor, TheRequestStaysInsideTheWorld) {
    Aim a(kHomingMissile);
    // Nothing has been hovered yet, so the request starts from the kelbo: 25 - 32 = -7, which the
    // top edge turns into 0.
    EXPECT_EQ(targeting::cursor_request(a.state, a.canvas, a.camera, a.core, TargetingView{}),
              (WorldPoint{50 * kOne, 0}));  // 32 above the kelbo, clamped to the top
    // The bottom right corner is pulled in by 8 pixels across and 24 down: 100 - 8 = 92 and 50 -
    // 24 = 26.
    a.hover({100, 50});
    EXPECT_EQ(targeting::cursor_request(a.state, a.canvas, a.camera, a.core, TargetingView{}),
              (WorldPoint{92 * kOne, 26 * kOne}));
    Aim open(kTeleportKind);
    // Far above open terrain the request is still bounded: -300 - 32 = -332 is raised to -256.
    open.core.actors->slots[open.slot].movement.words[Words::kY] = static_cast<std::uint32_t>(-300 * kOne);
    EXPECT_EQ(targeting::cursor_request(open.state, open.canvas, open.camera, open.core, TargetingView{}),
              (WorldPoint{50 * kOne, -256 * kOne}));
    a.state.cursor_open = false;
    EXPECT_FALSE(targeting::cursor_request(a.state, a.canvas, a.camera, a.core, TargetingView{}));

    // A girder near the right edge of the 1920-pixel world is pushed inside.
    Aim g(kGirderKind);
    g.core.girders.emplace();
    // Every image gets the same size, so the result does not depend on which girder is selected.
    for (engine::GirderImage& image : *g.core.girders) image = {60, 20, {}, true};
    g.core.actors->slots[g.slot].movement.words[Words::kX] = static_cast<std::uint32_t>(1915 * kOne);
    g.core.actors->slots[g.slot].movement.words[Words::kY] = static_cast<std::uint32_t>(300 * kOne);
    const auto girder = targeting::cursor_request(g.state, g.canvas, g.camera, g.core, TargetingView{});
    ASSERT_TRUE(girder);
    // Half of the 60-pixel girder lies on each side of its centre. At 1915 it would reach 1945, so
    // the centre moves back to 1920 - 30 = 1890.
    EXPECT_EQ(girder->x, 1890 * kOne);
    // Without the girder images there is no size to keep inside the world, and so no request.
    g.core.girders.reset();
    EXPECT_FALSE(targeting::cursor_request(g.state, g.canvas, g.camera, g.core, TargetingView{}));
}

TEST(TargetingMark, DrawnOnlyWhileTheKelboAimsAtATarget) {
    // Paints one frame and returns the error text, empty on success, with the number of circles,
    // lines and rectangles. Other shapes in the output are not counted.
    const auto shapes = [](Aim& a, const TargetingView& view) {
        std::size_t count = 0;
        std::expected<void, std::string> result;
        const ui::FrameOutput out = a.ctx.run_ui(ui::RawInput{}, [&](ui::Ui& ui) {
            result = targeting::paint_targeting_mark(ui.painter(), a.core, view, {0, 0}, 2.0f);
        });
        for (const ui::ClippedShape& s : out.shapes)
            if (s.shape.get_if<ui::Shape::Circle>() || s.shape.get_if<ui::Shape::LineSegment>() ||
                s.shape.get_if<ui::Shape::Rect>())
                ++count;
        return std::pair{result.has_value() ? std::string() : result.error(), count};
    };
    Aim a(kGirderKind);
    a.controls().target_cursor = true;
    a.controls().target = engine::TargetChoice{true, 20 * kOne, 10 * kOne};
    // Without the girder images the mark is painted as its three basic shapes, and that is not an
    // error.
    EXPECT_EQ(shapes(a, TargetingView{}), (std::pair{std::string(), std::size_t{3}}));
    a.core.girders.emplace();
    EXPECT_EQ(shapes(a, TargetingView{}).second, 4u);  // with the girder's outline
    struct Breaker {
        const char* what;
        std::function<void(Aim&)> apply;
    };
    // Each entry takes away one condition that the mark needs. Descriptor 5 points past the single
    // weapon record, so it has to be treated as no weapon and not be read.
    const Breaker breakers[] = {
        {"no aim target", [](Aim& b) { b.controls().target.present = false; }},
        {"not aiming", [](Aim& b) { b.controls().target_cursor = false; }},
        {"held", [](Aim& b) { b.controls().hold_state = 1; }},
        {"pose 104", [](Aim& b) { b.core.actors->slots[b.slot].movement.words[Words::kMode] = 104; }},
        {"turn over", [](Aim& b) { b.core.state.turn.phase = 0; }},
        {"plain weapon", [](Aim& b) { b.core.weapons[0].weapon_number = 3; }},
        {"no weapon record", [](Aim& b) { b.controls().descriptor = 5; }},
    };
    for (const Breaker& br : breakers) {
        // A new Aim for each entry, so that the changes do not add up.
        Aim b(kHomingMissile);
        b.controls().target_cursor = true;
        b.controls().target = engine::TargetChoice{true, 20 * kOne, 10 * kOne};
        br.apply(b);
        EXPECT_EQ(shapes(b, TargetingView{}).second, 0u) << br.what;
    }
    Aim strike(3);
    strike.controls().target_cursor = true;
    strike.controls().target = engine::TargetChoice{true, 20 * kOne, 10 * kOne};
    // Weapon 3 drew nothing among the cases above. Here it has a strike payload, and the value 0
    // is enough for the mark to appear.
    strike.core.weapons[0].strike_payload = 0;
    EXPECT_EQ(shapes(strike, TargetingView{}).second, 3u);
    // An ineligible plane fails with its text and draws nothing.
    TargetingView flat;
    // Kind 1 makes the mark go through the plane, whose last two values are equal, so no point can
    // be mapped.
    flat.kind = 1;
    flat.canvas.plane = {0, 0, 5, 5};
    EXPECT_EQ(shapes(strike, flat), (std::pair{std::string(kViewPlaneIneligibleText), std::size_t{0}}));
}

TEST(TargetingState, FollowsTheKelboAndItsWeapon) {
    Aim a(kHomingMissile);
    TargetingState& s = a.state;
    // Starts from an empty state, so what is checked below was set by the update and not by Aim.
    s = TargetingState{};
    s.feedback = "Old words.";
    // The third argument is the targeting switch and the last one the classic controls.
    targeting::update_targeting_state(s, a.core, true, false);
    EXPECT_TRUE(s.kelbo_known);
    EXPECT_TRUE(s.cursor_open);
    EXPECT_TRUE(s.feedback.empty());
    EXPECT_EQ(s.target_x, 50);  // no stored target: the terrain's centre
    EXPECT_EQ(s.target_y, 25);
    EXPECT_TRUE(s.targeting_weapon);
    targeting::update_targeting_state(s, a.core, false, true);
    EXPECT_FALSE(s.targeting_weapon);  // the switch is off
    EXPECT_TRUE(s.classic_controls);

    a.core.controls.teams[0].stock[0] = 0;  // no stock of the homing weapon
    // The switch is on again, so the empty stock is the reason that targeting stays off.
    targeting::update_targeting_state(s, a.core, true, false);
    EXPECT_FALSE(s.targeting_weapon);

    // A strike without cavern permission in a cavern terrain.
    for (const bool roof : {false, true}) {
        Aim st(3, roof);
        // A default strike carries no cavern permission, so it may target in open terrain and not
        // under a roof.
        st.core.weapons[0].commands.strike = engine::WeaponCommandProfile::Strike{};
        targeting::update_targeting_state(st.state, st.core, true, false);
        EXPECT_EQ(st.state.targeting_weapon, !roof);
    }
    // A committed girder placement.
    Aim g(kGirderKind);
    // A girder that is already placed ends targeting, although the weapon and the switch would
    // still allow it.
    g.controls().terrain_tool.girder.present = true;
    targeting::update_targeting_state(g.state, g.core, true, false);
    EXPECT_FALSE(g.state.targeting_weapon);
}

}  // namespace
}  // namespace kx::client::hotseat_match::presentation
