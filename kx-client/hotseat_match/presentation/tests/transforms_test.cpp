#include "kx/client/hotseat_match/presentation/transforms.hpp"

#include <cmath>
#include <limits>
#include <map>
#include <utility>

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/sim/prepared_control.hpp"

namespace kx::client::hotseat_match::presentation::transforms {
namespace {

using W = sim::KelboMovementWords;

constexpr std::int32_t px(std::int32_t v) { return v * 65536; }

// A match with nothing in it; the tests occupy what they need.
struct Match {
    engine::MatchCore core;
    Match() {
        core.actors = std::make_unique<sim::ActorTable>();
        sim::ActorTable::clear(*core.actors);
    }
    sim::PreparedControl& kelbo(std::size_t slot, std::int32_t x, std::int32_t y) {
        sim::PreparedControl& k = core.actors->slots[slot];
        k.messages[0].present = 0;
        k.binding_present = 1;
        k.movement.words[W::kX] = static_cast<std::uint32_t>(x);
        k.movement.words[W::kY] = static_cast<std::uint32_t>(y);
        const auto e = engine::RegistryEntity::actor(static_cast<std::uint8_t>(slot));
        if (!core.common_registry.rank(e)) {
            EXPECT_TRUE(core.common_registry.append(e));
        }
        return k;
    }
    // A rope of `segments` constraint segments hanging from (20, 25).
    void rope(std::size_t slot, std::uint32_t segments) {
        sim::PreparedControl& k = core.actors->slots[slot];
        k.movement.words[W::kRopeAttached] = 1;
        k.movement.words[W::kPendingValue] = 1;
        k.rope_words = {static_cast<std::uint32_t>(px(20)), static_cast<std::uint32_t>(px(25)), 5 << 16, segments};
    }
    void grave(std::size_t index, std::int32_t x, std::int32_t y) {
        engine::MatchGrave& g = core.state.graves[index];
        g.body.contact.present = 0;
        g.body.x = x;
        g.body.y = y;
    }
};

TEST(Motion, ASnapCaptureNeverInterpolates) {
    Match m;
    m.kelbo(3, px(100), px(200));
    m.grave(5, px(7), px(8));
    MotionState state;
    capture_motion(state, m.core, true);
    ASSERT_EQ(state.records.size(), 2u);
    EXPECT_EQ(state.discontinuity, 1);
    EXPECT_EQ(state.records[0].key.tag, BodyTag::Actor);
    EXPECT_EQ(state.records[0].key.index, 3);
    EXPECT_EQ(state.records[1].key.tag, BodyTag::Grave);
    m.kelbo(3, px(110), px(200));
    capture_motion(state, m.core, true);
    for (const MotionRecord& r : state.records) {
        EXPECT_EQ(r.previous, r.current);
        EXPECT_EQ(r.committed, r.current);
    }
    EXPECT_EQ(state.discontinuity, 1);
}

TEST(Motion, AContinuedCaptureMovesFromThePreviousTick) {
    Match m;
    m.kelbo(0, px(100), px(200));
    MotionState state;
    capture_motion(state, m.core, true);
    m.kelbo(0, px(104), px(198));
    capture_motion(state, m.core, false);
    EXPECT_EQ(state.discontinuity, 0);
    EXPECT_EQ(state.records[0].previous, (Point{px(100), px(200)}));
    EXPECT_EQ(state.records[0].current, (Point{px(104), px(198)}));

    // A new body sets the flag and starts where it is.
    m.grave(0, px(50), px(60));
    capture_motion(state, m.core, false);
    EXPECT_EQ(state.discontinuity, 1);
    ASSERT_EQ(state.records.size(), 2u);
    EXPECT_EQ(state.records[0].previous, (Point{px(104), px(198)}));
    EXPECT_EQ(state.records[1].previous, state.records[1].current);

    // State 111 is captured without interpolation.
    m.kelbo(0, px(120), px(198)).movement.words[W::kMode] = 111;
    capture_motion(state, m.core, false);
    EXPECT_EQ(state.discontinuity, 1);
    EXPECT_EQ(state.records[0].previous, (Point{px(120), px(198)}));

    // An empty match has nothing to capture.
    Match empty;
    capture_motion(state, empty.core, false);
    EXPECT_TRUE(state.records.empty());
    EXPECT_TRUE(state.tethers.empty());
    EXPECT_EQ(state.discontinuity, 1);
    capture_motion(state, empty.core, false);
    EXPECT_EQ(state.discontinuity, 0);
}

// Bodies that come and go between the others: every body still there
// moves from where the last capture had it, found by its key wherever the
// list has shifted, and a new one starts where it is.
TEST(Motion, BodiesThatComeAndGoLeaveTheOthersTheirOwnPrevious) {
    Match m;
    for (std::size_t s : {0, 1, 2, 9}) m.kelbo(s, px(10 * static_cast<std::int32_t>(s)), px(1));
    for (std::size_t g : {0, 1, 2}) m.grave(g, px(100 + static_cast<std::int32_t>(g)), px(2));
    MotionState state;
    capture_motion(state, m.core, true);
    std::map<std::pair<BodyTag, std::uint16_t>, Point> was;
    for (const MotionRecord& r : state.records) was[{r.key.tag, r.key.index}] = r.current;

    m.core.actors->slots[1].messages[0].present = sim::kEmptySlotWord;  // gone
    m.kelbo(5, px(55), px(5));                                          // new, between two others
    m.core.state.graves[0].body.contact.present = engine::BallisticBody::kEmpty;
    for (std::size_t s : {0, 2, 9}) m.kelbo(s, px(10 * static_cast<std::int32_t>(s) + 3), px(4));
    capture_motion(state, m.core, false);
    ASSERT_EQ(state.records.size(), 6u);
    EXPECT_EQ(state.discontinuity, 1);
    for (const MotionRecord& r : state.records) {
        const auto before = was.find({r.key.tag, r.key.index});
        const Point expected = before == was.end() ? r.current : before->second;
        EXPECT_EQ(r.previous, expected) << static_cast<int>(r.key.tag) << "/" << r.key.index;
    }
    EXPECT_EQ(state.records[2].key.index, 5);  // the new kelbo
    EXPECT_EQ(state.records[2].previous, (Point{px(55), px(5)}));
}

// Captures of two states in turns, with more bodies and then fewer, each
// continue their own previous capture.
TEST(Motion, CapturesOfTwoStatesInTurnsKeepTheirOwnRecords) {
    Match a, b;
    a.kelbo(1, px(10), px(20));
    a.kelbo(2, px(30), px(40));
    a.grave(3, px(5), px(6));
    b.kelbo(7, px(70), px(80));
    MotionState sa, sb;
    capture_motion(sa, a.core, true);
    capture_motion(sb, b.core, true);
    a.kelbo(2, px(31), px(41));
    b.kelbo(7, px(71), px(81));
    capture_motion(sa, a.core, false);
    capture_motion(sb, b.core, false);
    ASSERT_EQ(sa.records.size(), 3u);
    EXPECT_EQ(sa.discontinuity, 0);
    EXPECT_EQ(sa.records[0].previous, sa.records[0].current);
    EXPECT_EQ(sa.records[1].previous, (Point{px(30), px(40)}));
    EXPECT_EQ(sa.records[1].current, (Point{px(31), px(41)}));
    EXPECT_EQ(sa.records[2].key.tag, BodyTag::Grave);
    ASSERT_EQ(sb.records.size(), 1u);
    EXPECT_EQ(sb.discontinuity, 0);
    EXPECT_EQ(sb.records[0].key.index, 7);
    EXPECT_EQ(sb.records[0].previous, (Point{px(70), px(80)}));

    // A body gone: the flag is set and only the others are left.
    a.core.actors->slots[1].messages[0].present = sim::kEmptySlotWord;
    capture_motion(sa, a.core, false);
    ASSERT_EQ(sa.records.size(), 2u);
    EXPECT_EQ(sa.discontinuity, 1);
    EXPECT_EQ(sa.records[0].key.index, 2);
    EXPECT_EQ(sa.records[0].previous, (Point{px(31), px(41)}));
    capture_motion(sb, b.core, false);
    ASSERT_EQ(sb.records.size(), 1u);
    EXPECT_EQ(sb.discontinuity, 0);
    EXPECT_EQ(sb.records[0].previous, (Point{px(71), px(81)}));
}

TEST(Motion, RopesInterpolateOnlyWhileTheirShapeHolds) {
    Match m;
    m.kelbo(9, px(20), px(30));
    m.rope(9, 1);
    MotionState state;
    capture_motion(state, m.core, true);
    ASSERT_EQ(state.tethers.size(), 1u);
    EXPECT_EQ(state.tethers[0].slot, 9u);
    EXPECT_EQ(state.tethers[0].tether_flag, 1);
    // The overlay's tether line, then the rope's own points.
    const PointList hanging{{px(20), px(25)}, {px(20), px(30)}};
    EXPECT_EQ(state.tethers[0].current, (std::vector<PointList>{hanging, hanging}));

    m.kelbo(9, px(22), px(31));
    capture_motion(state, m.core, false);
    EXPECT_EQ(state.tethers[0].previous, (std::vector<PointList>{hanging, hanging}));
    EXPECT_EQ(state.tethers[0].current[0].back(), (Point{px(22), px(31)}));

    // A gained segment changes the list's length: no interpolation this tick.
    m.rope(9, 2);
    capture_motion(state, m.core, false);
    EXPECT_EQ(state.tethers[0].current[0].size(), 3u);
    EXPECT_EQ(state.tethers[0].previous, state.tethers[0].current);

    // State 111 holds the rope as it is too.
    m.kelbo(9, px(23), px(31)).movement.words[W::kMode] = 111;
    capture_motion(state, m.core, false);
    EXPECT_EQ(state.tethers[0].previous, state.tethers[0].current);

    // A rope whose points cannot be built has no tether.
    m.core.actors->slots[9].rope_words[3] = 0;
    capture_motion(state, m.core, false);
    EXPECT_TRUE(state.tethers.empty());
}

TEST(Motion, TetherInterpolationAtItsFractions) {
    Tether t;
    t.slot = 4;
    t.previous = {{{0, 0}, {px(10), -3}}, {}};
    t.current = {{{3, -3}, {px(20), 3}}, {}};
    const std::vector<Tether> tethers{t};
    const PointList& now = t.current[0];
    EXPECT_EQ(interpolate_tether(tethers, 4, now, 0.0), t.previous[0]);
    EXPECT_EQ(interpolate_tether(tethers, 4, now, -2.0), t.previous[0]);
    EXPECT_EQ(interpolate_tether(tethers, 4, now, 0.5), (PointList{{1, -1}, {px(15), 0}}));  // toward zero
    EXPECT_EQ(interpolate_tether(tethers, 4, now, 1.0), now);
    EXPECT_EQ(interpolate_tether(tethers, 4, now, 7.0), now);
    EXPECT_EQ(interpolate_tether(tethers, 4, now, std::numeric_limits<double>::quiet_NaN()), now);
    EXPECT_EQ(interpolate_tether(tethers, 4, now, std::numeric_limits<double>::infinity()), now);
    // Unmatched input comes back unchanged; an empty list stays empty.
    const PointList other{{1, 1}, {2, 2}};
    EXPECT_EQ(interpolate_tether(tethers, 4, other, 0.0), other);
    EXPECT_EQ(interpolate_tether(tethers, 5, now, 0.0), now);
    EXPECT_TRUE(interpolate_tether(tethers, 4, PointList{}, 0.5).empty());
    EXPECT_TRUE(interpolate_tether({}, 4, PointList{}, 0.5).empty());

    // Points 2³¹ or more apart on an axis are not interpolated.
    Tether far;
    far.slot = 1;
    far.previous = {{{std::numeric_limits<std::int32_t>::min(), 0}}};
    far.current = {{{1, 0}}};
    const std::vector<Tether> jumps{far};
    EXPECT_EQ(interpolate_tether(jumps, 1, far.current[0], 0.5), far.current[0]);
}

}  // namespace
}  // namespace kx::client::hotseat_match::presentation::transforms
