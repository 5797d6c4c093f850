/*
 * Checks how damage notices become round statistics and how those statistics pick the spoken
 * commentary. record_damage_notice books one hit on attacker and victim and updates the tallies of
 * the turn; record_ordered_notices does so for a list whose attacker changes on the way.
 * record_statistics_notice then reads the tallies, files the shot, queues a cue through the host
 * and resets the turn, so the damage has to be recorded before it. All of them work on the same
 * RoundStatistics block, and the random state is carried along so that each draw can be checked.
 */
#include "kx/client/hotseat_match/engine/turns/round_statistics.hpp"

#include <vector>

#include <gtest/gtest.h>

#include "kx/sim/random.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

// The six counts are the roster sizes by team, team 1 first. A count of 0 means the team does not
// take part, and identities of that team are refused.
RoundStatistics block_of(std::array<std::uint8_t, 6> counts) {
    RoundStatistics block;
    block.kelbo_counts = counts;
    return block;
}

// Builds a notice that counts. The attacker is not part of it: record_damage_notice takes the
// attacker as a separate argument.
StatisticsNotice hit(KelboIdentity victim, std::int32_t damage, bool killed = false) {
    StatisticsNotice n;
    n.victim = victim;
    n.damage = damage;
    n.counted = 1;
    n.victim_alive = killed ? 0 : 1;
    return n;
}

// Teams and kelbos count from 1 with eight slots to a team, so {1, 2} gives 1 and {2, 1} gives 8.
// An unset identity of zeros has no slot.
std::size_t slot(KelboIdentity id) { return (id.team - 1) * 8 + id.kelbo - 1; }

TEST(RoundStatistics, DamageNoticesCountDealtReceivedAndKills) {
    auto block = block_of({2, 2, 0, 0, 0, 0});
    const KelboIdentity a{1, 1}, b{2, 1}, own{1, 2};
    ASSERT_TRUE(record_damage_notice(block, a, hit(b, 30, true)));
    ASSERT_TRUE(record_damage_notice(block, a, hit(own, 10)));
    EXPECT_EQ(block.damage[slot(b)].received, 30);
    EXPECT_EQ(block.damage[slot(own)].received, 10);
    // Damage to the own team is kept apart from damage dealt: a has 30 dealt and 10 own_team. The
    // turn total below adds both to 40.
    EXPECT_EQ(block.damage[slot(a)], (DamageCounters{0, 30, 10, 1, 0}));
    EXPECT_EQ(block.kill_tally[slot(a)], 1u);
    EXPECT_EQ(block.last_attacker[slot(b)], a);
    EXPECT_EQ(block.friendly_fire_team, 1u);
    EXPECT_EQ(block.turn_damage, 40);
    EXPECT_EQ(block.turn_kills, 1);
    EXPECT_EQ(block.biggest_hit, 30);
    // The team stored with the biggest hit is the victim's, not the attacker's.
    EXPECT_EQ(block.biggest_hit_team, 2u);

    // b strikes back at its last attacker: revenge.
    ASSERT_TRUE(record_damage_notice(block, b, hit(a, 5)));
    EXPECT_EQ(block.revenge_team, 2u);

    // Ignored notices and unset owners change nothing.
    const auto before = block;
    auto ignored = hit(b, 99);
    ignored.counted = 0;
    ASSERT_TRUE(record_damage_notice(block, a, ignored));
    // Kelbo 0 makes the attacker unset, which is accepted without an error. The comparison of the
    // whole block shows that neither call left a trace.
    ASSERT_TRUE(record_damage_notice(block, KelboIdentity{1, 0}, hit(b, 99)));
    EXPECT_EQ(block, before);
}

TEST(RoundStatistics, SelfDamageAndEqualBiggestHits) {
    auto block = block_of({2, 2, 0, 0, 0, 0});
    const KelboIdentity a{1, 1};
    ASSERT_TRUE(record_damage_notice(block, a, hit(a, 12)));
    EXPECT_EQ(block.damage[slot(a)].own_team, 12);
    EXPECT_EQ(block.self_damage_team, 1u);
    // A self hit does not set the last attacker, so nobody can later take revenge on themselves.
    EXPECT_EQ(block.last_attacker[slot(a)], KelboIdentity{});

    auto two = block_of({2, 2, 0, 0, 0, 0});
    ASSERT_TRUE(record_damage_notice(two, a, hit({2, 1}, 40)));
    ASSERT_TRUE(record_damage_notice(two, a, hit({2, 2}, 40)));
    EXPECT_EQ(two.biggest_hit_team, 2u);
    // This hit of 40 has a victim in team 1. Only a larger hit replaces the stored one, so team 2
    // stays.
    ASSERT_TRUE(record_damage_notice(two, {2, 1}, hit({1, 2}, 40)));
    EXPECT_EQ(two.biggest_hit_team, 2u) << "an equal hit keeps the earlier victim";
}

TEST(RoundStatistics, IdentityTexts) {
    auto block = block_of({2, 2, 0, 0, 0, 0});
    EXPECT_EQ(record_damage_notice(block, {1, 1}, hit({7, 1}, 1)).error(),
              "Statistics notice has an unsupported physical team identity.");
    EXPECT_EQ(record_damage_notice(block, {1, 1}, hit({2, 3}, 1)).error(),
              "Statistics notice has an unsupported physical kelbo identity.");
    // Here the attacker is the one refused: team 3 is a possible team, but its roster of 0 admits
    // no kelbo, hence the kelbo text and not the team text.
    EXPECT_EQ(record_damage_notice(block, {3, 1}, hit({2, 1}, 1)).error(),
              "Statistics notice has an unsupported physical kelbo identity.");
}

TEST(RoundStatistics, OrderedNoticesFollowTheOwnerSwitches) {
    auto block = block_of({2, 2, 0, 0, 0, 0});
    const std::vector<StatisticsNotice> notices{hit({2, 1}, 1), hit({2, 1}, 2), hit({1, 2}, 4), hit({1, 1}, 8)};
    // A switch holds from the notice at its position onwards, and the last of several at one
    // position wins. Notice 0 has no owner, notice 1 (2 damage) goes to {1, 1}, and notice 2 (4
    // damage) goes to {2, 2}. The end at 3 leaves notice 3 uncredited.
    const std::vector<OwnerSwitch> switches{
        {1, KelboIdentity{1, 1}}, {2, KelboIdentity{1, 2}}, {2, KelboIdentity{2, 2}}};
    ASSERT_TRUE(record_ordered_notices(block, notices, switches, 3));
    EXPECT_EQ(block.damage[slot({1, 1})].dealt, 2) << "notice 0 had no owner";
    EXPECT_EQ(block.damage[slot({1, 2})].dealt, 0) << "a switch at the same position credits nothing";
    EXPECT_EQ(block.damage[slot({2, 2})].dealt, 4);
    EXPECT_EQ(block.damage[slot({1, 1})].received, 0) << "notices after the end belong to no one";
    EXPECT_EQ(block.owner, KelboIdentity{});

    // Positions may repeat but must not go back, and they must not lie beyond the list: 5 is
    // refused for four notices.
    const std::vector<OwnerSwitch> backwards{{2, KelboIdentity{1, 1}}, {1, KelboIdentity{1, 2}}};
    EXPECT_EQ(record_ordered_notices(block, notices, backwards, std::nullopt).error(),
              "The statistics owner boundary is outside its ordered notices.");
    const std::vector<OwnerSwitch> past{{5, KelboIdentity{1, 1}}};
    EXPECT_EQ(record_ordered_notices(block, notices, past, std::nullopt).error(),
              "The statistics owner boundary is outside its ordered notices.");
}

TEST(RoundStatistics, ReceivedDamageQuery) {
    auto block = block_of({2, 1, 0, 0, 0, 0});
    ASSERT_TRUE(record_damage_notice(block, {2, 1}, hit({1, 1}, 30)));
    ASSERT_TRUE(record_damage_notice(block, {2, 1}, hit({1, 2}, 12)));
    // The query sums the whole team: 30 for {1, 1} and 12 for {1, 2} give 42.
    EXPECT_EQ(received_damage_query(block, 1), 42);
    EXPECT_EQ(received_damage_query(block, 2), 0);
    EXPECT_EQ(received_damage_query(block, 7).error(), "The received-damage query has an unsupported team identity.");
    EXPECT_EQ(received_damage_query(block, 3).error(), "The received-damage query has no admitted team roster.");
    block.error = "earlier failure";
    // An earlier error of the block comes before the check of the team, so team 7 now yields the
    // stored text.
    EXPECT_EQ(received_damage_query(block, 7).error(), "earlier failure");
}

// Records the cues and questions it receives and answers each question with reply. The 2 makes
// team 2 the other speaker in the tests below.
class Commentary : public CommentaryHost {
public:
    std::vector<std::pair<std::uint32_t, std::uint32_t>> cues;
    std::uint32_t reply = 2;
    [[nodiscard]] std::expected<void, std::string> queue_team_cue(std::uint32_t cue, std::uint32_t team) override {
        cues.emplace_back(cue, team);
        return {};
    }
    std::vector<std::array<std::int32_t, 3>> replies;  // (team, x, y) asked
    [[nodiscard]] std::expected<std::uint32_t, std::string> controller_reply(std::uint32_t team, std::int32_t x,
                                                                             std::int32_t y) override {
        replies.push_back({static_cast<std::int32_t>(team), x, y});
        return reply;
    }
};

struct NoticeFixture {
    RoundStatistics block = block_of({2, 2, 0, 0, 0, 0});
    TurnCommentary commentary;
    std::uint32_t random = 0;
    bool shot_pending = true;
    Commentary host;
    // Must stay the last member: it is built from the members above, and the tests see its changes
    // to random, block and shot_pending through them. The six words are flags by team, set here
    // for teams 1 and 2.
    CommentaryContext context{random, std::pair{0, 0}, block, 1, shot_pending, true, {1, 1, 0, 0, 0, 0}, host};
};

TEST(RoundStatistics, CheckedControllerReply) {
    Commentary host;
    EXPECT_EQ(checked_controller_reply(std::pair{7, -3}, 6, host), 2u);
    EXPECT_EQ(host.replies, (std::vector<std::array<std::int32_t, 3>>{{6, 7, -3}}));
    EXPECT_EQ(checked_controller_reply(std::pair{7, -3}, 7, host).error(),
              "The controller reply has no admitted team.");
    // Both arguments are unusable here, and the text shows that the position is checked before the
    // team. Neither refused call reached the host, so it still holds one question.
    EXPECT_EQ(checked_controller_reply(std::nullopt, 7, host).error(),
              "The commentary reply has no retained controller position.");
    EXPECT_EQ(host.replies.size(), 1u);
    EXPECT_EQ(missing_commentary_word(), "The commentary team has no4159d0 word.");
}

TEST(RoundStatistics, ShotRecordAndFirstDamageCommentary) {
    NoticeFixture f;
    f.block.owner = {1, 1};
    ASSERT_TRUE(record_damage_notice(f.block, f.block.owner, hit({2, 1}, 25, true)));
    // The damage with commented still false gives cue 16 for team 1 and sets the flag. The shot is
    // filed first with its 25 damage, then the tallies of the turn go back to zero.
    ASSERT_TRUE(record_statistics_notice(f.commentary, f.context));
    EXPECT_EQ(f.block.shots[0], (ShotRecord{1, 0, 1, 25}));
    EXPECT_EQ(f.host.cues, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{16, 1}}));
    EXPECT_TRUE(f.commentary.commented);
    EXPECT_FALSE(f.shot_pending);
    EXPECT_EQ(f.block.turn_damage, 0);
    EXPECT_EQ(f.block.biggest_hit_team, 0u);

    // A missed shot: counted as missed, the bests stay.
    f.shot_pending = true;
    f.host.cues.clear();
    ASSERT_TRUE(record_statistics_notice(f.commentary, f.context));
    EXPECT_EQ(f.block.shots[0], (ShotRecord{2, 1, 1, 25}));
    // Rule 8 with one draw: bit 16 of the new state picks the speaker.
    const bool own_team = (sim::lcg_advance(0) & 0x10000u) == 0;
    EXPECT_EQ(f.host.cues, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{own_team ? std::pair{41u, 1u}
                                                                                          : std::pair{31u, 2u}}));
    EXPECT_EQ(f.random, sim::lcg_advance(0));
}

TEST(RoundStatistics, CommentaryRulesInOrder) {
    {
        // Self damage with the commentary flag set draws one of three cues.
        NoticeFixture f;
        // Starts in the state that the first damage cue leaves behind, so that the later rules get
        // their turn.
        f.commentary.commented = true;
        ASSERT_TRUE(record_damage_notice(f.block, {1, 1}, hit({1, 1}, 5)));
        ASSERT_TRUE(record_statistics_notice(f.commentary, f.context));
        // The draw is the upper half of the new state modulo 3. Two of the three cues go to team
        // 2, the team from the controller reply, and one to team 1 itself.
        const std::uint32_t r = (sim::lcg_advance(0) >> 16) % 3;
        const auto expected = r == 1 ? std::pair{34u, 2u} : r == 2 ? std::pair{4u, 1u} : std::pair{47u, 2u};
        EXPECT_EQ(f.host.cues, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{expected}));
    }
    {
        // Self damage without a retained controller position.
        NoticeFixture f;
        f.commentary.commented = true;
        f.context.controller_position.reset();
        f.block.self_damage_team = 1;
        EXPECT_EQ(record_statistics_notice(f.commentary, f.context).error(),
                  "The commentary reply has no retained controller position.");
    }
    {
        // Friendly fire outranks the reason teams; a reason team outranks the rest.
        NoticeFixture f;
        f.commentary.commented = true;
        f.block.friendly_fire_team = 2;
        f.commentary.reason_teams = {0, 2, 1, 0};
        // The reasons that lost to friendly fire are cleared too, so they cannot be spoken on a
        // later turn.
        ASSERT_TRUE(record_statistics_notice(f.commentary, f.context));
        EXPECT_EQ(f.host.cues, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{49, 2}}));
        EXPECT_EQ(f.commentary.reason_teams, (std::array<std::uint32_t, 4>{}));
    }
    {
        NoticeFixture f;
        f.commentary.commented = true;
        f.block.friendly_fire_team = 3;  // flag 0: go on
        // Index 2 is the entry that three kills fill in note_turn_kills; it leads to cue 12 for
        // the team stored there.
        f.commentary.reason_teams = {0, 0, 1, 0};
        ASSERT_TRUE(record_statistics_notice(f.commentary, f.context));
        EXPECT_EQ(f.host.cues, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{12, 1}}));
    }
    {
        NoticeFixture f;
        f.commentary.commented = true;
        // Team 3 has a flag of 0 and is passed over, but team 7 lies beyond the six flags and is
        // an error.
        f.block.friendly_fire_team = 7;
        EXPECT_EQ(record_statistics_notice(f.commentary, f.context).error(), "The commentary team has no4159d0 word.");
    }
    {
        // No damage and no shot: reset without a cue.
        NoticeFixture f;
        f.shot_pending = false;
        f.commentary.reason_flag = true;
        ASSERT_TRUE(record_statistics_notice(f.commentary, f.context));
        EXPECT_TRUE(f.host.cues.empty());
        EXPECT_FALSE(f.commentary.reason_flag);
        // The random state has not moved: a turn without a shot or damage must not use up a draw.
        EXPECT_EQ(f.random, 0u);
    }
}

// The turn's kills name the owner's team: any kill the reason flag, two to
// five and more kills one reason team, the best first.
TEST(RoundStatistics, TheTurnsKillsGiveTheOwnersTeamItsReason) {
    struct Case {
        std::int32_t kills;
        bool flag;
        std::array<std::uint32_t, 4> reasons;
    };
    // The index falls as the kills rise: 2 kills fill entry 3, 3 fill entry 2, 4 fill entry 1, and
    // 5 or more fill entry 0.
    for (const Case c : {Case{0, false, {}}, Case{1, true, {}}, Case{2, true, {0, 0, 0, 2}},
                         Case{3, true, {0, 0, 2, 0}}, Case{4, true, {0, 2, 0, 0}}, Case{5, true, {2, 0, 0, 0}},
                         Case{9, true, {2, 0, 0, 0}}}) {
        auto block = block_of({2, 2, 0, 0, 0, 0});
        block.owner = {2, 1};
        block.turn_kills = c.kills;
        TurnCommentary commentary;
        // The kills may be counted again as they grow within a turn. The older entry has to go, or
        // the team would hold two reasons at once.
        commentary.reason_teams = {0, 0, 0, 1};  // an earlier count of this turn
        if (c.kills < 2) commentary.reason_teams = {};
        note_turn_kills(commentary, block);
        EXPECT_EQ(commentary.reason_flag, c.flag) << c.kills;
        EXPECT_EQ(commentary.reason_teams, c.reasons) << c.kills;
    }
    // Without an owner, or with the block's error, nobody is named.
    for (const bool error : {false, true}) {
        auto block = block_of({2, 2, 0, 0, 0, 0});
        block.turn_kills = 3;
        if (error) {
            block.owner = {1, 1};
            block.error = "broken";
        }
        TurnCommentary commentary;
        note_turn_kills(commentary, block);
        EXPECT_EQ(commentary, TurnCommentary{}) << error;
    }
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine
