/*
 * Checks how a click becomes a target and how the camera frames the match. The cursor tests build
 * a match with an active kelbo and pass a FakeTargetWorld, whose blocked rows, overlap flag and
 * failure text decide what the search meets; target_cursor_preview then yields a point or fills
 * the error string. The camera tests need no such world: one checks a fixed-point projection by
 * its arithmetic, the other feeds actors one at a time into boxes that persist between calls.
 * Positions carry 16 fraction bits, so shifting right by 16 gives the whole pixel.
 */
#include <set>

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/engine/core/camera_regions.hpp"
#include "kx/client/hotseat_match/engine/actors/target_cursor.hpp"

#include "projectile_match.hpp"
#include "test_match.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using testing::make_start;
using testing::make_teams;
using Words = sim::KelboMovementWords;

using testing::px;

// Blocking depends on the row alone, whichever actor or column is asked about, and asked_rows
// keeps the order in which the search tried them.
struct FakeTargetWorld : TargetWorld {
    std::set<std::int32_t> blocked_rows;
    std::vector<std::int32_t> asked_rows;
    bool overlap = false;
    std::optional<std::string> fail;
    std::optional<WorldPoint> terrain_mask_at(std::int32_t x, std::int32_t y) override {
        // Takes whole pixels and maps eight of them to one cell, rounding down for positive input:
        // (17, 9) becomes (2, 1).
        return WorldPoint{px(x / 8), px(y / 8)};
    }
    [[nodiscard]] std::expected<bool, std::string> kelbo_blocked(std::size_t, WorldPoint p) override {
        if (fail) return std::unexpected(*fail);
        // Recorded after the failure check, so a failing call leaves no row behind.
        asked_rows.push_back(p.y >> 16);
        return blocked_rows.contains(p.y >> 16);
    }
    [[nodiscard]] std::expected<bool, std::string> girder_overlaps(std::uint8_t, std::int32_t, std::int32_t) override {
        if (fail) return std::unexpected(*fail);
        return overlap;
    }
};

// Slot 1 belongs to the owner {1, 2} made active here, which is why the tests set
// controls.slots[1]. Image 5 has zero width for the refusal test, while the others are 40 by 10.
std::unique_ptr<MatchCore> active_match(bool border = false) {
    auto start = make_teams({2, 1});
    start.terrain.width = 1920;
    start.terrain.height = 696;
    start.terrain.roof = border ? 1u : 0u;
    std::array<GirderImage, 18> girders{};
    girders.fill(GirderImage{40, 10});
    girders[5] = GirderImage{0, 10};
    start.girders = girders;
    start.girder_range = 3000;
    auto core = MatchCore::create(std::move(start));
    core->state.turn.set_active(sim::TurnOwner{1, 2});
    return core;
}

TEST(TargetCursor, CursorCellNeedsTheActiveCursorAndTheTerrain) {
    auto core = active_match();
    FakeTargetWorld world;
    EXPECT_FALSE(target_cursor_position(*core, world, {px(5), px(5)}));  // cursor not enabled
    core->controls.slots[1].target_cursor = true;
    EXPECT_EQ(target_cursor_position(*core, world, {px(5), px(6)}), (WorldPoint{px(5), px(6)}));
    EXPECT_FALSE(target_cursor_position(*core, world, {px(-1), px(6)}));
    // Shifting -1 right by 16 gives -1, whereas dividing by 65536 would round to row 0 and let the
    // point through.
    EXPECT_FALSE(target_cursor_position(*core, world, {px(5), -1}));  // a negative fraction is row -1
    // Rows and columns count from 0, so 1920 and 696 are the first values past the far edges.
    EXPECT_FALSE(target_cursor_position(*core, world, {px(1920), px(6)}));
    EXPECT_FALSE(target_cursor_position(*core, world, {px(5), px(696)}));
    // Class 32 weapons take the terrain mask cell.
    core->weapons[0].class_byte = 32;
    core->controls.slots[1].selected_weapon = 0;
    EXPECT_EQ(target_cursor_position(*core, world, {px(17), px(9)}), (WorldPoint{px(2), px(1)}));
    core->state.turn.set_active(std::nullopt);
    EXPECT_FALSE(target_cursor_position(*core, world, {px(5), px(6)}));
}

// A terrain whose rows do not describe its mask (an edit half applied) is
// a program fault for the cursor cell and the Teleport search alike.
TEST(TargetCursorDeathTest, TheTerrainLayoutMustBeSettled) {
    auto core = active_match();
    core->controls.slots[1].target_cursor = true;
    // A row of 1920 pixels takes 240 bytes at eight pixels a byte, so these fields promise 167040
    // bytes in all.
    core->terrain.row_stride = 240;
    core->terrain.byte_length = 240u * 696u;  // no mask bytes behind the rows
    FakeTargetWorld world;
    std::optional<std::string> error;
    EXPECT_DEATH((void)target_cursor_position(*core, world, {px(5), px(6)}), "terrain layout must be settled");
    EXPECT_DEATH((void)target_cursor_preview(*core, world, {px(5), px(6)}, true, false, error),
                 "terrain layout must be settled");
    // Without an active cursor the layout is not looked at.
    core->controls.slots[1].target_cursor = false;
    EXPECT_FALSE(target_cursor_position(*core, world, {px(5), px(6)}));
}

// The centre must stay half an image away from each edge. For 40 by 10 that is 20 and 5, so x is
// held between 20 and 1900 and y between 5 and 691.
TEST(TargetCursor, GirderIsPushedInsideBothEdges) {
    auto core = active_match();
    FakeTargetWorld world;
    std::optional<std::string> error;
    struct Case {
        std::int32_t x, y, cx, cy;
    };
    for (const Case& c : {Case{5, 300, 20, 300}, Case{1915, 300, 1900, 300}, Case{600, 2, 600, 5},
                          Case{600, 694, 600, 691}, Case{600, 300, 600, 300}}) {
        // The two flags select Teleport and Girder, in that order; with both false the click comes
        // back as it is.
        const auto target = target_cursor_preview(*core, world, {px(c.x), px(c.y)}, false, true, error);
        ASSERT_TRUE(target) << c.x << "," << c.y << ": " << error.value_or("");
        EXPECT_EQ(*target, (WorldPoint{px(c.cx), px(c.cy)}));
    }
    EXPECT_FALSE(error);
}

TEST(TargetCursor, GirderRefusals) {
    auto core = active_match();
    FakeTargetWorld world;
    const auto refused = [&](const std::string& text) {
        std::optional<std::string> error;
        EXPECT_FALSE(target_cursor_preview(*core, world, {px(300), px(300)}, false, true, error));
        EXPECT_EQ(error, text);
    };
    world.overlap = true;
    refused("Girder cannot be placed here (blocked or out of range).");
    world.overlap = false;
    // From (101, 200) to (300, 300) is about 223 pixels, well past a range of 10. Range and
    // overlap share one text.
    core->girder_range = 10;  // the kelbo stands at (101, 200)
    refused("Girder cannot be placed here (blocked or out of range).");
    core->girder_range = 3000;
    core->controls.slots[1].girder_choice = 5;
    refused("The selected Girder source dimensions are invalid.");
    core->controls.slots[1].girder_choice = 18;
    refused("The selected Girder source image is unavailable.");
    core->controls.slots[1].girder_choice = 0;
    EXPECT_EQ(*girder_bank(*core, 0), &(*core->girders)[0]);
    // A choice past the bank gives a null pointer inside a successful result, so a caller has to
    // test the pointer as well as the error.
    EXPECT_EQ(*girder_bank(*core, 18), nullptr);  // past the bank
    core->girders.reset();
    refused("The Girder resource bank is unavailable.");
    EXPECT_EQ(girder_bank(*core, 0).error(), "The Girder resource bank is unavailable.");
    // The bank is still absent at this point, so the text shows that the owner is looked for
    // before the bank.
    core->state.turn.set_active(std::nullopt);
    refused("There is no active Girder target owner.");
}

TEST(TargetCursor, TeleportTriesRowsAboveThenBelow) {
    auto core = active_match();
    FakeTargetWorld world;
    std::optional<std::string> error;
    // Blocks 269 to 304. The search asks for row 300 itself, then 299 to 269, then 301 onwards,
    // and finds 305 at its 37th question. The half pixel in x is dropped from the result.
    for (std::int32_t r = 300 - 31; r <= 300 + 4; ++r) world.blocked_rows.insert(r);
    auto target = target_cursor_preview(*core, world, {px(50) + 0x8000, px(300)}, true, false, error);
    ASSERT_TRUE(target) << error.value_or("");
    EXPECT_EQ(*target, (WorldPoint{px(50), px(305)}));
    ASSERT_GE(world.asked_rows.size(), 33u);
    EXPECT_EQ(world.asked_rows[1], 299);  // above first
    EXPECT_EQ(world.asked_rows[31], 269);
    EXPECT_EQ(world.asked_rows[32], 301);

    // Row 290 is ten rows away and 305 only five, yet 290 wins, because the rows above are tried
    // before any below.
    world.blocked_rows.erase(290);
    EXPECT_EQ(target_cursor_preview(*core, world, {px(50), px(300)}, true, false, error),
              (WorldPoint{px(50), px(290)}));

    // Blocks 290 again and covers the whole reach of the search, rows 269 to 331.
    for (std::int32_t r = 260; r <= 340; ++r) world.blocked_rows.insert(r);
    EXPECT_FALSE(target_cursor_preview(*core, world, {px(50), px(300)}, true, false, error));
    EXPECT_EQ(error, "There is no free Teleport position within 31 pixels above or below this point.");

    // With the border the upward search stops before the top 8 rows.
    auto bordered = active_match(true);
    FakeTargetWorld top;
    for (std::int32_t r = 0; r <= 20; ++r) top.blocked_rows.insert(r);
    EXPECT_EQ(target_cursor_preview(*bordered, top, {px(50), px(12)}, true, false, error),
              (WorldPoint{px(50), px(21)}));
    EXPECT_EQ(top.asked_rows[1], 11);
    EXPECT_EQ(top.asked_rows[5], 13);  // 11, 10, 9, 8 above; then 13 below

    top.fail = "contact test failed";
    EXPECT_FALSE(target_cursor_preview(*bordered, top, {px(50), px(12)}, true, false, error));
    EXPECT_EQ(error, "contact test failed");
    // top.fail is still set, so the next text shows that the actor is looked up before the contact
    // test. The plain click after it needs neither.
    sim::ActorTable::clear(*bordered->actors);
    EXPECT_FALSE(target_cursor_preview(*bordered, top, {px(50), px(12)}, true, false, error));
    EXPECT_EQ(error, "The clicked-target actor is unavailable.");
    EXPECT_EQ(target_cursor_preview(*bordered, top, {px(7), px(8)}, false, false, error), (WorldPoint{px(7), px(8)}));
}

TEST(CameraPlane, Transform) {
    EXPECT_EQ(target_camera_plane(0, {0, 0, 5, 5}, 0, 0).error(), "The original target camera plane is ineligible.");
    EXPECT_EQ(target_camera_plane(-1, {0, 0, 5, 5}, 0, 0).error(), "The original target camera plane is ineligible.");
    // Equal depths: the scale is t = m × 65536 ÷ (a + m − l).
    const auto flat = target_camera_plane(20, {px(100) + 0x7FFF, px(50) + 0x8000, 10, 10}, px(110), px(60));
    ASSERT_TRUE(flat);
    // Here a is 20 and both depths are 10: 10 × 65536 ÷ (20 + 10 − 10) = 32768, one half. That
    // gives x = (110 − 100) / 2 = 5 and y = (60 − 51) / 2 = 4.5.
    EXPECT_EQ(flat->scale, 32768);
    EXPECT_EQ(flat->x, px(5));           // round(100.49) = 100
    EXPECT_EQ(flat->y, px(4) + 0x8000);  // round(50.5) = 51
    const auto deep = target_camera_plane(2, {0, 0, 1, 4}, px(8), 0);
    ASSERT_TRUE(deep);
    // With l = 1 and m = 4, t is 262144 / 5 = 52428 after truncation and q is 98304, or 1.5. The
    // scale becomes 78642, but x uses t alone: 52428 × 8 = 419424.
    const std::int64_t t = 4 * 65536 / 5, q = 6 * 65536 / 4;
    EXPECT_EQ(deep->scale, (t * q) >> 16);
    EXPECT_EQ(deep->x, (t * px(8)) >> 16);
    // With m = 0 the first quotient is 0 / 5 and passes; the second divides by m and fails.
    EXPECT_EQ(target_camera_plane(2, {0, 0, -3, 0}, 0, 0).error(), "fixed division denominator is zero");
    // Here t would be 2^30 × 2^16 ÷ 1 = 2^46, far beyond 32 bits.
    EXPECT_EQ(target_camera_plane(1, {0, 0, 0x40000000, 0x40000000}, 0, 0).error(),
              "fixed division quotient exceeds a signed word");
    EXPECT_EQ(fixed_division_error(false), "fixed division denominator is zero");
}

// boxes[n] holds class n + 1. A box starts as the single point of its first actor and stretches to
// take in later ones.
TEST(CameraRegions, ClassesAndBoxes) {
    auto core = MatchCore::create(make_teams({3, 1}));
    auto& slots = core->actors->slots;
    CameraRegions regions;
    const CameraBox view{true, px(0), px(0), px(500), px(500)};
    const std::array<std::uint32_t, 6> flags{0, 1, 0, 0, 0, 0};
    const auto put = [&](std::size_t s, std::int32_t x, std::int32_t y) {
        // The words are unsigned, so a negative coordinate is stored as its two's complement
        // pattern and comes back negative in the box.
        slots[s].movement.words[Words::kX] = static_cast<std::uint32_t>(px(x));
        slots[s].movement.words[Words::kY] = static_cast<std::uint32_t>(px(y));
    };
    put(0, 10, 20);
    put(1, 600, 20);  // outside the view
    put(2, -5, 30);
    // Slot 2 also lies outside the view, yet it goes to class 2 and not class 3, so motion
    // outranks the view test.
    slots[2].movement.words[Words::kVx] = 1;  // moving
    put(8, 40, 40);
    slots[8].movement.words[Words::kMode] = 131;
    for (std::size_t s : {0, 1, 2, 8}) update_camera_regions(regions, 2, flags, s, slots[s], view);
    EXPECT_EQ(regions.boxes[3], (CameraBox{true, px(10), px(20), px(10), px(20)}));    // class 4
    EXPECT_EQ(regions.boxes[2], (CameraBox{true, px(600), px(20), px(600), px(20)}));  // class 3
    EXPECT_EQ(regions.boxes[1], (CameraBox{true, px(-5), px(30), px(-5), px(30)}));    // class 2
    EXPECT_EQ(regions.boxes[8].present, true);                                         // class 9
    // Now inside the view, slot 1 joins slot 0 in class 4, whose box grows to span (10, 20) to
    // (20, 400).
    put(1, 20, 400);
    update_camera_regions(regions, 2, flags, 1, slots[1], view);
    EXPECT_EQ(regions.boxes[3], (CameraBox{true, px(10), px(20), px(20), px(400)}));

    // The held kelbo counts only in mode 1, by its team's flag.
    slots[0].movement.words[Words::kContinuationLock] = 1;
    CameraRegions held;
    update_camera_regions(held, 2, flags, 0, slots[0], view);
    EXPECT_EQ(held, CameraRegions{});
    held.mode = 1;
    update_camera_regions(held, 2, flags, 0, slots[0], view);
    EXPECT_TRUE(held.boxes[0].present);
    // The boxes are not cleared between calls. The selection sends the same kelbo to boxes[10],
    // away from the boxes[0] used just before.
    held.selection = 1;
    update_camera_regions(held, 2, flags, 0, slots[0], view);
    EXPECT_TRUE(held.boxes[10].present);
    // A team beyond the match's count is not counted.
    CameraRegions none;
    // Slot 8 is the first of the second team, so a count of 1 leaves it out although a count of 2
    // took it in.
    update_camera_regions(none, 1, flags, 8, slots[8], view);
    EXPECT_EQ(none, CameraRegions{});
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine
