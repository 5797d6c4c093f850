/*
 * Exercises three builders of draw entries: root health rows, the targeting sprites of one team,
 * and the text packet of a moving scene child. Fixture state goes in, and the tests read the
 * packets back out of the packet variant together with their ranks. Ranks matter as much as
 * contents, since they decide what is painted over what. Several tests go on changing one fixture
 * or parameter set between calls, so their blocks rely on the order in which they stand.
 */
#include "kx/client/hotseat_match/presentation/team_draw.hpp"

#include <gtest/gtest.h>

#include "glyph_fixture.hpp"
#include "kx/client/hotseat_match/presentation/environment_queue.hpp"
#include "kx/client/hotseat_match/presentation/glyph_text.hpp"
#include "kx/client/hotseat_match/presentation/targeting.hpp"
#include "world_fixture.hpp"

namespace kx::client::hotseat_match::presentation {
namespace {

using environment::queue::RootRowParameters;
using testing::px;

// Entries of other packet kinds are skipped, so a result shorter than the queue means that
// something besides rows was queued.
std::vector<std::pair<std::uint32_t, std::int32_t>> rows_of(const WorldQueue& q) {
    std::vector<std::pair<std::uint32_t, std::int32_t>> out;
    for (const WorldDrawEntry& e : q)
        if (const auto* r = std::get_if<packet::RootRow>(&e.packet)) out.push_back({r->row, e.rank});
    return out;
}

TEST(RootHealthRows, TeamListsStatusRowsAndTheDomain) {
    testing::WorldFixture f;
    RootRowParameters root;
    root.teams = {3, 0, 5};
    auto rows = environment::queue::root_health_rows(f.core, root);
    ASSERT_TRUE(rows);
    // The 0 in the team list yields no rows but keeps its place: team 5 still carries index 2, and
    // its two rows rank at 9 against 13 for the team at place 0.
    EXPECT_EQ(rows_of(*rows), (std::vector<std::pair<std::uint32_t, std::int32_t>>{{4, 13}, {5, 13}, {4, 9}, {5, 9}}));
    EXPECT_EQ(std::get<packet::RootRow>((*rows)[2].packet).value, 5u);
    EXPECT_EQ(std::get<packet::RootRow>((*rows)[2].packet).index, 2u);

    root.status = true;  // a zero count: no status rows
    EXPECT_EQ(rows_of(*environment::queue::root_health_rows(f.core, root)).size(), 4u);
    // The status switch set above stays on, so a count of 2 now has an effect. With the team list
    // empty, the four rows come from the announcement and the status settings alone.
    root.status_count = 2;
    root.extra_status = true;
    root.teams.clear();
    root.announcement = 1;
    // 4294967294 is 2^32 - 2, which reads as -2 when taken as a signed 32-bit number; that is the
    // rank expected of the last entry below.
    root.border.push_back({7, 4294967294u, {602, 0}});
    rows = environment::queue::root_health_rows(f.core, root);
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows_of(*rows), (std::vector<std::pair<std::uint32_t, std::int32_t>>{{0, 1}, {1, 0}, {2, 0}, {3, 0}}));
    ASSERT_EQ(rows->size(), 5u);
    EXPECT_EQ(rows->back().packet.index(), 2u);  // the border piece after the rows
    EXPECT_EQ(rows->back().rank, -2);

    // The first list has seven entries, each from 1 to 6, with 1 named twice; the second has the
    // single entry 7. Both meet the same refusal, so values in range are not enough.
    for (const std::vector<std::uint32_t>& teams : {std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 1},
                                                    std::vector<std::uint32_t>{7}}) {
        RootRowParameters bad;
        bad.teams = teams;
        EXPECT_EQ(environment::queue::root_health_rows(f.core, bad).error(),
                  "The common root health rows exceed the checked physical team domain.");
    }
}

// Team 1's kelbo 1 aiming a girder at (100, 80) with its target chosen.
struct GirderAim : testing::WorldFixture {
    // The aim is stored twice, in px units in the slot controls and as plain 100 and 80 in
    // p.targeting. A test that clears one copy leaves the other in place.
    GirderAim() {
        team(1);
        sim::PreparedControl& k = kelbo(0, 50, 60);
        k.movement.words[testing::W::kMode] = 103;
        core.state.turn.set_active(sim::TurnOwner{1, 1});
        core.state.turn.phase = sim::turn_phase::kActive;
        core.weapons.resize(1);
        core.weapons[0].weapon_number = kGirderKind;
        engine::SlotControls& s = core.controls.slots[0];
        s.current_selection = true;
        s.descriptor = 0;
        s.target_cursor = true;
        s.target = {true, px(100), px(80)};
        // This choice comes back as the cell of the first queued preview.
        s.girder_choice = 13;
        p.targeting.weapon_kind = kGirderKind;
        p.targeting.targeting_weapon = true;
        p.targeting.target_set = true;
        p.targeting.target_x = 100;
        p.targeting.target_y = 80;
    }
};

TEST(TeamDraw, TheGirderPreviewLiesUnderTheTargetMarker) {
    GirderAim f;
    WorldQueue q;
    team_draw::team_target_packets(f.p, f.core, 1, q);
    ASSERT_EQ(q.size(), 3u);  // aim preview, target preview, target marker
    EXPECT_EQ(std::get<packet::GirderPreview>(q[0].packet).cell, 13);
    EXPECT_EQ(q[0].rank, team_draw::kTeamSpriteRank);
    // The reference points into q, so the marker is read before order_queue may move the entries.
    // It sits 10 further than the target on both axes: (100, 80) becomes (110, 90).
    const auto& marker = std::get<packet::EffectSprite>(q[2].packet);
    EXPECT_EQ(marker.sprite, 616u);
    EXPECT_EQ(marker.x, px(110));
    EXPECT_EQ(marker.y, px(90));
    order_queue(q);
    EXPECT_EQ(q.back().packet.index(), 6u);  // painted last, on top

    // Another team, or a team beyond 6, draws nothing of this turn.
    WorldQueue other;
    // Both calls append to the same queue, so one emptiness check covers them.
    team_draw::team_target_packets(f.p, f.core, 2, other);
    team_draw::team_target_packets(f.p, f.core, 7, other);
    EXPECT_TRUE(other.empty());

    // The team's own cursor replaces the aim marker.
    f.p.frame.team_cursor = TeamCursorState{1, 1, 0, 0, 40960};
    f.p.frame.cursor_request = CursorRequest{1, {px(30), px(40)}};
    // Only p.targeting loses its target; the slot controls still hold theirs, yet the previews go
    // and a single sprite remains.
    f.p.targeting.target_set = false;
    WorldQueue cursor;
    team_draw::team_target_packets(f.p, f.core, 1, cursor);
    ASSERT_EQ(cursor.size(), 1u);
    EXPECT_EQ(std::get<packet::EffectSprite>(cursor[0].packet).sprite, 622u);
}

TEST(MovingText, CropBoxTextBytesAndStaleIdentities) {
    testing::WorldFixture f;
    engine::SceneChild& child = f.core.state.environment.scene_tasks.children[4];
    child.state = 2;
    child.order = 77;
    child.font = 9;
    // The added 5 and 9 are less than one px unit, and the packet drops them: px(12) + 5 comes out
    // as px(12).
    child.emission = {px(12) + 5, px(30) + 9, 0, 0};
    // These characters contain no zero, so a reader that gave up the last byte to a terminator
    // would return fifteen and fail.
    const std::string_view sixteen = "ABABABABABABABAB";
    std::copy(sixteen.begin(), sixteen.end(), child.text.begin());
    TeamFonts fonts;
    auto entry = environment::queue::moving_text_packet(f.core, fonts, 4, 77);
    ASSERT_TRUE(entry && *entry);
    const auto& text = std::get<packet::MovingText>((*entry)->packet);
    EXPECT_EQ(std::string(text.text.begin(), text.text.end()), sixteen);  // all 16 bytes
    EXPECT_EQ(text.crop_width, 48u);  // no team font of role 9
    EXPECT_EQ(text.crop_height, 1u);
    EXPECT_EQ(text.x, px(12));
    EXPECT_EQ(text.y, px(30));
    EXPECT_EQ((*entry)->rank, 0x120001);

    fonts.entries[0] = TeamFontEntry{testing::glyph_font()};
    // Clearing the text first matters, because the old letters would otherwise follow the new two.
    // The child still asks for font 9, which the entry just installed now serves.
    child.text = {};
    std::copy_n("AB", 2, child.text.begin());
    entry = environment::queue::moving_text_packet(f.core, fonts, 4, 77);
    ASSERT_TRUE(entry && *entry);
    const auto run = map_font_glyphs(*testing::glyph_font(), "AB");
    ASSERT_TRUE(run);
    // Makes sure the measured width stays below 48, the width used without a font, so the equality
    // that follows cannot pass by falling back to it.
    EXPECT_LT(run->extent_width + 9, 48);
    EXPECT_EQ(std::get<packet::MovingText>((*entry)->packet).crop_width,
              static_cast<std::uint32_t>(run->extent_width + 9));

    // A matching identity in state 1 is a success that holds no entry, unlike the errors below.
    child.state = 1;
    EXPECT_EQ(environment::queue::moving_text_packet(f.core, fonts, 4, 77), std::nullopt);
    // The pairs are a wrong order on child 4, a child index of 96, and identity 0 on the untouched
    // child 5. Child 4 is still in state 1 here, so a stale identity is an error even where a
    // matching one would draw nothing.
    for (const auto& [c, identity] : {std::pair<std::uint64_t, std::uint64_t>{4, 78}, {96, 77}, {5, 0}})
        EXPECT_EQ(environment::queue::moving_text_packet(f.core, fonts, c, identity).error(),
                  "The moving-text draw has a stale committed identity.");
}

}  // namespace
}  // namespace kx::client::hotseat_match::presentation
