/*
 * Drives advance_terrain_tool one call at a time against a fake world and checks its result, what
 * it leaves in the step and which world calls it makes. The step carries state from one call to
 * the next, such as the time left, the random state and the torch's anchor, while the world
 * answers from preset fields and logs what it is asked. A result of false means that the tool goes
 * on, true that it is over, and an error string that the call was refused. The logs make the order
 * of world calls part of what is tested.
 */
#include "kx/sim/terrain_tool.hpp"

#include <algorithm>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "kx/sim/random.hpp"

#include "pixels.hpp"

namespace kx::sim {
namespace {

// Records every call in order; refuses the first `refusals` positions.
struct RecordingTool : TerrainToolWorld {
    // A view that lets both tools run: not over, at pixel (100, 50), facing right, aim level and
    // in the state the torch demands. Tests change single fields to reach one branch or refusal.
    TerrainToolView seen{false, px(100), px(50), 1, 0x8000, kTorchState};
    std::vector<std::string> calls;
    std::vector<ContactPacket> contacts;
    // Positions and masks have their own lists and stay out of `calls`, so an index into `calls`
    // does not count them.
    std::vector<std::pair<std::int32_t, std::int32_t>> positions;
    std::vector<std::uint32_t> masks;
    bool collides = true;
    std::size_t refusals = 0;
    std::uint32_t mask = 0x8000;

    std::expected<void, std::string> start_loop(std::size_t, const std::array<std::uint32_t, 4>& loop) override {
        calls.push_back(fmt::format("start_loop {}", loop[0]));
        return {};
    }
    std::expected<void, std::string> actor_update(std::size_t) override {
        calls.push_back("actor_update");
        return {};
    }
    std::expected<TerrainToolView, std::string> view(std::size_t) override {
        calls.push_back("view");
        return seen;
    }
    std::expected<void, std::string> provider_phase(std::size_t, std::int32_t value) override {
        calls.push_back(fmt::format("provider_phase {}", value));
        return {};
    }
    std::expected<bool, std::string> registry_collision(std::size_t, std::int32_t x, std::int32_t y) override {
        // Logged in whole pixels, so the fraction is dropped here, while try_position keeps the
        // full 16.16 values.
        calls.push_back(fmt::format("registry_collision {} {}", x >> 16, y >> 16));
        return collides;
    }
    std::expected<void, std::string> loop_volume(std::size_t, std::int32_t volume) override {
        calls.push_back(fmt::format("loop_volume {}", volume));
        return {};
    }
    std::expected<void, std::string> erase(std::uint32_t shape, std::int32_t x, std::int32_t y) override {
        calls.push_back(fmt::format("erase {} {} {}", shape, x, y));
        return {};
    }
    std::expected<std::uint32_t, std::string> collision_mask(std::size_t, std::uint32_t value) override {
        masks.push_back(value);
        // Hands back the mask it replaces, because the tool needs the old value to restore it
        // after a blocked move.
        return std::exchange(mask, value);
    }
    std::expected<bool, std::string> try_position(std::size_t, std::int32_t x, std::int32_t y) override {
        positions.emplace_back(x, y);
        // The position is stored before the test, so with refusals = 3 the sizes 1, 2 and 3 are
        // refused and a fourth try would pass. With 0 the first try passes.
        return positions.size() > refusals;
    }
    std::expected<void, std::string> enter_mode(std::size_t, std::uint32_t mode) override {
        calls.push_back(fmt::format("enter_mode {}", mode));
        return {};
    }
    std::expected<void, std::string> contact_sweep(std::size_t, const ContactPacket& packet) override {
        calls.push_back("contact_sweep");
        contacts.push_back(packet);
        return {};
    }
};

constexpr TerrainToolProfile kDrill{kDrillTool, 30, 20, 45, 2000};
constexpr TerrainToolProfile kTorch{kTorchTool, 15, 10, 90, 3000};

// A random state whose next draw throws debris (bits 16..19 at most 4), or not.
std::uint32_t state_with_debris(bool debris) {
    // Returns the state before the draw, so a step seeded with it makes exactly the tested draw
    // next. Five of the sixteen possible values throw debris. The search starts at 1 and so finds
    // the same state on each run, and it ends only because the generator yields both kinds.
    for (std::uint32_t s = 1;; ++s)
        if ((((lcg_advance(s) >> 16) & 0xFu) <= 4) == debris) return s;
}

TEST(TerrainToolDrill, StartsItsLoopOnceBitesAndEndsWithItsTime) {
    RecordingTool host;
    TerrainToolStep step;
    // Two ticks of 20 ms: the first call leaves 20 and goes on, the second reaches 0 and ends the
    // tool.
    step.remaining_ms = 40;
    step.drill_loop = {77, 0x10000, 0x10000, 0};
    step.random = state_with_debris(false);
    // Comparing the whole result with false checks two things at once: no error came back, and the
    // tool is not over.
    ASSERT_EQ(advance_terrain_tool(step, host, 3, kDrill), false);
    // The ground probe lies 8 pixels below the view's y, 50 + 8 = 58. A hit sets the loop volume
    // to 65536, which is 1.0 in 16.16.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"start_loop 77", "actor_update", "view", "contact_sweep",
                                                    "registry_collision 100 58", "loop_volume 65536"}));
    EXPECT_TRUE(step.loop);
    EXPECT_EQ(step.remaining_ms, 20);
    EXPECT_TRUE(step.debris.empty());
    // The bite: the drill contact at the kelbo, pushed by bit 8 of the second draw.
    const std::uint32_t flags = lcg_advance(state_with_debris(false));
    ASSERT_EQ(host.contacts.size(), 1u);
    EXPECT_EQ(host.contacts[0].x, px(100));
    EXPECT_EQ(host.contacts[0].fixed, (std::array<std::uint32_t, 4>{2, 53, 0, 0x806600}));
    EXPECT_EQ(host.contacts[0].strength, 30);
    EXPECT_EQ(host.contacts[0].vx < 0, (flags & 0x100u) != 0);

    host.calls.clear();
    // Without a ground hit the volume drops to 0, but the loop is not started a second time.
    host.collides = false;
    ASSERT_EQ(advance_terrain_tool(step, host, 3, kDrill), true);
    EXPECT_EQ(host.calls.front(), "actor_update");  // the loop runs already
    // Counted from the back, so the check does not depend on how many calls come before the
    // closing pair.
    EXPECT_EQ(host.calls[host.calls.size() - 2], "loop_volume 0");
    EXPECT_EQ(host.calls.back(), "enter_mode 101");
    EXPECT_EQ(step.remaining_ms, 0);
}

TEST(TerrainToolDrill, ThrowsDebrisBehindItsFacingWithinTheStampBudget) {
    for (const std::int32_t facing : {1, -1}) {
        RecordingTool host;
        host.seen.facing = facing;
        TerrainToolStep step;
        step.remaining_ms = 1000;
        step.random = state_with_debris(true);
        // ASSERT_TRUE on the result looks at success alone, not at the bool inside it.
        ASSERT_TRUE(advance_terrain_tool(step, host, 0, kDrill));
        ASSERT_EQ(step.debris.size(), 1u);
        // x + 0..3 pixels − facing × 2 − 1.5, y + 0..1 pixel.
        const auto [x, y] = step.debris[0];
        // Facing 1 allows 96 to 99 and facing -1 allows 100 to 103, so the two ranges do not
        // overlap and a wrong sign would fail.
        EXPECT_GE(x, 100 - facing * 2 - 2) << facing;
        EXPECT_LE(x, 100 - facing * 2 + 1) << facing;
        EXPECT_EQ(y, 50);
    }
    RecordingTool host;
    TerrainToolStep step;
    step.remaining_ms = 1000;
    step.random = state_with_debris(true);
    // The budget is already used up, so the single piece of debris is one stamp too many.
    step.stamps_held = kTerrainStampBudget;
    EXPECT_EQ(advance_terrain_tool(step, host, 0, kDrill).error(),
              "The accepted tick exceeds its bounded terrain stamp budget.");
    host.seen.facing = 0;
    step.stamps_held = 0;
    // Seeded again so that the next draw is known to throw debris, whatever the refused call left
    // in the state.
    step.random = state_with_debris(true);
    EXPECT_EQ(advance_terrain_tool(step, host, 0, kDrill).error(), "The terrain tool facing 0 is neither 1 nor -1.");
}

TEST(TerrainToolDrill, AToolTheViewReportsOverStopsAtOnce) {
    RecordingTool host;
    host.seen.over = true;
    TerrainToolStep step;
    step.remaining_ms = 100;
    step.loop = true;
    ASSERT_EQ(advance_terrain_tool(step, host, 0, kDrill), true);
    // The view is read after the actor update, and its `over` flag ends the call before contact,
    // volume or mode are touched. The time left also stays as it was.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"actor_update", "view"}));
    EXPECT_EQ(step.remaining_ms, 100);
}

TEST(TerrainToolTorch, StridesAlongItsAimAndCutsByTheSlope) {
    // Facing left uses shapes 1 to 3 and facing right 4 to 6, each in the order up, level, down.
    // The rise is 9 × 65536 × 3932 >> 14 = 141552, and a fifth of that, cut toward zero, is 28310,
    // so up and down differ only in sign.
    struct Case {
        std::int32_t facing;
        std::uint32_t aim;
        std::int32_t dy;  // the stride's rise, 16.16
        std::uint32_t shape;
    };
    // Level, straight up (cosine −1.0: ((9 × −65536 × 3932) >> 14) ÷ 5) and straight down.
    for (const Case c : {Case{1, 0x8000, 0, 5}, Case{-1, 0x8000, 0, 2}, Case{1, 0x10000, -28310, 4},
                         Case{-1, 0x10000, -28310, 1}, Case{1, 0, 28310, 6}, Case{-1, 0, 28310, 3}}) {
        RecordingTool host;
        host.seen.facing = c.facing;
        host.seen.aim = c.aim;
        TerrainToolStep step;
        step.remaining_ms = 3000;
        // The anchor differs from the view's x of 100 on purpose: x must be measured from the
        // anchor, while y comes from the view.
        step.torch_anchor_x = px(90);
        ASSERT_EQ(advance_terrain_tool(step, host, 0, kTorch), false);
        EXPECT_EQ(step.torch_progress, kTorchStride);
        EXPECT_EQ(step.torch_anchor_x, px(90));  // the stride goes on
        const std::int32_t x = px(90) + c.facing * kTorchStride * 9;
        ASSERT_EQ(host.positions.size(), 1u);
        EXPECT_EQ(host.positions[0], std::pair(x, px(50) + c.dy)) << c.facing << " " << c.aim;
        const std::int32_t head = x + c.facing * px(12);
        // The cut lies 12 pixels ahead of the new position and is given in whole pixels. Going up,
        // (50 × 65536 - 28310) >> 16 is 49; going down it stays 50. The contact below uses the
        // same x with its fraction kept.
        EXPECT_EQ(host.calls[3], fmt::format("erase {} {} {}", c.shape, head >> 16, (px(50) + c.dy) >> 16));
        ASSERT_EQ(host.contacts.size(), 1u);
        EXPECT_EQ(host.contacts[0].x, head);
        EXPECT_EQ(host.contacts[0].half_width, px(12));
        EXPECT_EQ(host.contacts[0].half_height, px(25));
        EXPECT_EQ(host.contacts[0].fixed, (std::array<std::uint32_t, 4>{7, 23, 0, 0x806600}));
        // A single entry: an accepted move leaves the tool's mask in place, and only a blocked one
        // puts the old mask back.
        EXPECT_EQ(host.masks, std::vector<std::uint32_t>{kToolCollisionMask});
        // The torch's time does not run down while the kelbo can move.
        EXPECT_EQ(step.remaining_ms, 3000);
    }
}

TEST(TerrainToolTorch, ANewStrideStartsFromTheKelbo) {
    RecordingTool host;
    TerrainToolStep step;
    step.remaining_ms = 3000;
    // 100 short of a whole stride, so adding kTorchStride crosses 0x10000 and the whole count goes
    // from 0 to 1. That change moves the anchor from 10 to the view's 100.
    step.torch_progress = 0x10000 - 100;
    step.torch_whole = 0;
    step.torch_anchor_x = px(10);
    ASSERT_TRUE(advance_terrain_tool(step, host, 0, kTorch));
    EXPECT_EQ(step.torch_whole, 1);
    EXPECT_EQ(step.torch_anchor_x, px(100));
    EXPECT_EQ(host.calls[1], fmt::format("provider_phase {}", 0x10000 - 100 + kTorchStride));
}

TEST(TerrainToolTorch, ABlockedKelboTriesLowerThenStaysAndRunsOutOfTime) {
    RecordingTool host;
    host.refusals = 3;
    TerrainToolStep step;
    step.remaining_ms = 20;
    step.torch_anchor_x = px(100);
    ASSERT_EQ(advance_terrain_tool(step, host, 0, kTorch), true);
    const std::int32_t x = px(100) + kTorchStride * 9;
    // The first try is straight ahead, the second at the same x but 6 pixels lower, as y grows
    // downward, and the last is the starting place. All three are refused, so the time runs
    // instead, and 20 ms is a single tick.
    EXPECT_EQ(host.positions,
              (std::vector<std::pair<std::int32_t, std::int32_t>>{{x, px(50)}, {x, px(56)}, {px(100), px(50)}}));
    EXPECT_EQ(host.masks, (std::vector<std::uint32_t>{kToolCollisionMask, 0x8000}));  // the old mask back
    EXPECT_EQ(host.calls.back(), "enter_mode 101");
    EXPECT_EQ(step.remaining_ms, 0);
}

TEST(TerrainToolTorch, RefusesAKelboOutsideItsStateAimOrFacing) {
    // One step serves all three refusals, so a progress of 0 at the end shows that each check
    // comes before the torch is advanced.
    TerrainToolStep step;
    RecordingTool state;
    state.seen.state = 101;
    EXPECT_EQ(advance_terrain_tool(step, state, 0, kTorch).error(),
              "The torch requires the kelbo's state 115, not 101.");
    RecordingTool aim;
    // 0x10000 itself is valid and means straight up, so this is the first value refused.
    aim.seen.aim = 0x10001;
    EXPECT_EQ(advance_terrain_tool(step, aim, 0, kTorch).error(), "The torch aim 65537 exceeds 0x10000.");
    RecordingTool facing;
    facing.seen.facing = 2;
    EXPECT_EQ(advance_terrain_tool(step, facing, 0, kTorch).error(), "The terrain tool facing 2 is neither 1 nor -1.");
    EXPECT_EQ(step.torch_progress, 0);
    // Other tools (the Girder) do nothing here.
    RecordingTool girder;
    EXPECT_EQ(advance_terrain_tool(step, girder, 0, TerrainToolProfile{2}), false);
    // Not even the actor update is made for such a tool.
    EXPECT_TRUE(girder.calls.empty());
}

}  // namespace
}  // namespace kx::sim
