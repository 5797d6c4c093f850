// The commit pair of a tick: notice order and rings, caption events and their
// sample names, and what the running match queues.
#include "kx/client/hotseat_match/runtime/tick_commits.hpp"

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/preparation/cue_projection.hpp"
#include "kx/client/hotseat_match/runtime/audio_binding.hpp"
#include "runtime_fixture.hpp"

namespace kx::client::hotseat_match::runtime {
namespace {

using testing::Rig;
using testing::TickCues;
using namespace std::chrono_literals;

// Strips each notice down to its code, so one comparison covers both how many notices there are
// and their order; payloads are then checked by index.
std::vector<std::uint8_t> codes(const std::vector<GameplayNotice>& notices) {
    std::vector<std::uint8_t> out;
    for (const auto& n : notices) out.push_back(n.code);
    return out;
}

// Fills every source at once to fix the order in which they are read. Hits, markers, moves without
// travel, the flag and second events come first and fall out of the ring. Words, points, flags,
// changes, count, removals and the turn event give the eight that stay.
TEST(GameplayNotices, FollowTheReportsOrderAndKeepTheLastEight) {
    NoticeSources s;
    s.hits = {{1, 2, 0, false}, {3, 4, 50, true}};  // a hit of value 0 gives none
    s.markers = 1;
    s.moved_without_travel = {{5, 6}};
    s.notice_flag = true;
    s.second_events = 1;
    s.words = {77};
    s.points = {{1, 1, 9, 2, 2}};
    // Bit 0 of the first pair lies below the counted range and gives no notice. Bit 7 of the
    // second gives code 14 with the pair {2, 7} as its payload.
    s.flags = {{1, 0}, {2, 7}};  // only bits 1..48 count
    // The sign of the first value picks the code: -5 gives code 0 and 5 gives code 1. Two entries
    // are needed here to cover both codes.
    s.changes = {{-5, 10, 11, 3, 12, 13}, {5, 0, 0, 0, 0, 0}};
    s.count = 1;
    s.removed = {{8, 9}};
    s.turn_event = 1;
    s.turn_bytes = {2, 3};
    const auto all = gather_gameplay_notices(s);
    // 13 notices in all; the ring keeps the last eight.
    EXPECT_EQ(codes(all), (std::vector<std::uint8_t>{11, 12, 14, 0, 1, 13, 3, 4}));
    // Index 2 is the flag notice, since the words (11) and the points (12) stand before it in the
    // kept eight.
    EXPECT_EQ(all[2].payload, (std::array<std::int64_t, 6>{2, 7, 0, 0, 0, 0}));
    EXPECT_EQ(all[3].payload, (std::array<std::int64_t, 6>{-5, 10, 11, 4, 12, 13}));  // slot + 1
    EXPECT_EQ(all[6].payload, (std::array<std::int64_t, 6>{8, 9, 0, 0, 0, 0}));
    EXPECT_EQ(all[7].payload, (std::array<std::int64_t, 6>{2, 3, 0, 0, 0, 0}));

    // Few enough sources that nothing is dropped, so the hit's notice, which the full case lost,
    // can be checked: its true flag arrives as 1 in the fourth payload slot.
    NoticeSources few;
    few.hits = {{3, 4, 50, true}};
    few.turn_event = 2;
    few.turn_bytes = {4, 1};
    const auto two = gather_gameplay_notices(few);
    ASSERT_EQ(codes(two), (std::vector<std::uint8_t>{2, 5}));
    EXPECT_EQ(two[0].payload, (std::array<std::int64_t, 6>{3, 4, 50, 1, 0, 0}));
    EXPECT_EQ(two[1].payload[0], 4);
    // The turn event alone chooses the closing code: 1 gives 4, 2 gives 5, and 9, a value with no
    // code of its own here, falls to 15. Zero means no turn notice, which leaves only the hit.
    few.turn_event = 9;
    EXPECT_EQ(gather_gameplay_notices(few).back().code, 15);
    few.turn_event = 0;
    EXPECT_EQ(gather_gameplay_notices(few).size(), 1u);
}

// Walks both sides of each limit. Speech cues name samples 1 to 56. Other cues reach 86 in the
// plain range, and from 65536 upwards the rest above that base is the sample: 65557 - 65536 = 21
// has a name while 22 has none. The same 65557 asked for as speech has no name, so the two kinds
// never share a lookup.
TEST(CaptionSamples, NameOnlyTheTableAndLoopingEntriesThatExist) {
    struct Case {
        std::uint32_t cue;
        bool speech;
        std::optional<SampleName> name;
    };
    const Case cases[] = {
        {0, false, std::nullopt},         {1, true, SampleName{true, 1}},   {56, true, SampleName{true, 56}},
        {57, true, std::nullopt},         {86, false, SampleName{false, 86}}, {87, false, std::nullopt},
        {65557, false, SampleName{false, 21}}, {65558, false, std::nullopt}, {65557, true, std::nullopt},
        {65588, false, SampleName{false, 52}}, {131072, false, std::nullopt}, {200000, true, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(cue_sample_name(c.cue, c.speech), c.name) << c.cue << " " << c.speech;
}

// Each emission differs from `voice` in one respect, so a missing sample points at the rule that
// removed it. An event can lose its sample and still be kept; only an absent owner or the unowned
// shape drops the event itself.
TEST(CaptionEvents, FollowTheOwnerAndNameOnlyBoundVoices) {
    using Shape = Emission::Shape;
    using Owner = Emission::Owner;
    const TickCues binding;  // lists team 1's kelbo 1
    // The last field is false, yet the event comes out as speech: for a bound kelbo's voice the
    // speech mode decides this, not the flag.
    Emission voice{Shape::ActorVoice, Owner::Kelbo, 1, 1, 1, 1, {0, 0}, {}, 5, false};
    Emission foreign = voice;
    foreign.bank_team = 2;  // another team's bank
    Emission unbound = voice;
    unbound.kelbo = 2;
    Emission shout = voice;
    shout.speech_mode = 2;  // needs an extra word
    Emission called = shout;
    // The second extra word is what lets mode 2 name a sample. The extra words of `shout` are both
    // zero, so it gets none.
    called.extra = {0, 4};
    const Emission point{Shape::ActorVoice, Owner::Point, 0, 0, 0, 0, {}, {640, 480}, 7, false};
    const Emission team_speech{Shape::OwnedSpeech, Owner::Team, 3, 0, 0, 0, {}, {}, 2, true};
    const Emission owned{Shape::Owned, Owner::Environment, 0, 0, 0, 0, {}, {}, 2, false};
    const Emission absent{Shape::Owned, Owner::Absent, 0, 0, 0, 0, {}, {}, 2, false};
    // Has a full kelbo owner on purpose: the shape alone must be enough to keep it out of the
    // captions.
    const Emission unowned{Shape::Unowned, Owner::Kelbo, 1, 1, 1, 1, {}, {}, 2, false};

    // Six emissions give four events, as the last two are dropped. The first four keep their
    // order, so indexes 1 to 3 are the foreign bank, the unbound kelbo and the shout without its
    // extra word.
    const auto events = caption_events({voice, foreign, unbound, shout, absent, unowned}, {}, binding);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0], (CaptionEvent{0, 1, {1, 0}, SampleName{true, 5}, 5, true}));
    EXPECT_FALSE(events[1].sample);
    EXPECT_FALSE(events[2].sample);
    EXPECT_FALSE(events[3].sample);
    EXPECT_FALSE(events[3].speech);

    // The description marker 62 joins after the emissions, so four emissions and one marker give
    // five events. It has the owner kind of the environment, no team and no sample.
    const auto more = caption_events({called, point, team_speech, owned}, {62}, binding);
    ASSERT_EQ(more.size(), 5u);
    EXPECT_EQ(more[0].sample, (SampleName{false, 5}));  // mode 2 is no speech cue
    EXPECT_EQ(more[1], (CaptionEvent{2, 0, {640, 480}, SampleName{false, 7}, 7, false}));
    EXPECT_EQ(more[2], (CaptionEvent{1, 3, {}, SampleName{true, 2}, 2, true}));
    EXPECT_EQ(more[3], (CaptionEvent{3, 0, {}, std::nullopt, 2, false}));
    EXPECT_EQ(more[4], (CaptionEvent{3, 0, {}, std::nullopt, 62, false}));

    // Nine emissions keep the last eight events.
    std::vector<Emission> nine(9, team_speech);
    // Numbering the teams 1 to 9 makes the events tell apart, so the ends of the kept list show
    // that the oldest, team 1, was the one dropped.
    for (std::uint32_t i = 0; i < 9; ++i) nine[i].team = i + 1;
    const auto kept = caption_events(nine, {}, binding);
    ASSERT_EQ(kept.size(), 8u);
    EXPECT_EQ(kept.front().team, 2u);
    EXPECT_EQ(kept.back().team, 9u);
}

TEST(TickCommits, TicksCarryNoticesAndPresentationStepsNone) {
    Rig r(std::make_shared<TickCues>());
    r.rt().activated(1);
    r.until_turn();
    r.rt().drain_audio([](MovementAudioCommit) {});
    r.rt().drain_descriptions([](MatchDescriptionCommit) {});
    // A paused match runs presentation steps alone: each commits a pair without notices.
    ASSERT_TRUE(r.submit(action::Pause{1}));
    ASSERT_TRUE(r.rt().paused());
    // Drained a second time so that a commit left by submitting the pause cannot be counted as one
    // of the presentation steps.
    r.rt().drain_audio([](MovementAudioCommit) {});
    r.rt().drain_descriptions([](MatchDescriptionCommit) {});
    r.logic(100ms);
    std::vector<MovementAudioCommit> audio;
    r.rt().drain_audio([&](MovementAudioCommit c) { audio.push_back(std::move(c)); });
    // Without this the loop below would pass on an empty list and prove nothing.
    ASSERT_FALSE(audio.empty());
    for (const auto& c : audio) EXPECT_TRUE(c.notices.empty());
    std::vector<MatchDescriptionCommit> described;
    r.rt().drain_descriptions([&](MatchDescriptionCommit c) { described.push_back(std::move(c)); });
    // Equal counts show that the two rings are filled in pairs, even when there are no notices to
    // carry.
    ASSERT_EQ(described.size(), audio.size());
    EXPECT_NE(described.front().binding, nullptr);
}

TEST(TickCommits, ANewTurnIsANoticeOfItsTick) {
    Rig r(std::make_shared<TickCues>());
    bool seen = false;
    for (int i = 0; i < 3000 && !seen; ++i) {
        // The active turn is read on both sides of the tick, because a turn that merely goes on
        // must not be taken for a new one.
        const auto before = r.core().state.turn.active();
        ASSERT_TRUE(r.rt().step_tick(false).value());
        const auto after = r.core().state.turn.active();
        ASSERT_FALSE(r.rt().audio_commits().empty());
        const auto& notices = r.rt().audio_commits().back().notices;
        if (after && after != before) {
            ASSERT_FALSE(notices.empty());
            // The turn notice is gathered last, so it is at the back whatever else the tick
            // reported, and the ring's limit cannot push it out.
            EXPECT_EQ(notices.back().code, 4);
            EXPECT_EQ(notices.back().payload[0], after->team);
            EXPECT_EQ(notices.back().payload[1], after->kelbo);
            seen = true;
        }
        // Empties the ring each tick, so `back()` in the next round can only be that tick's
        // commit.
        r.rt().drain_audio([](MovementAudioCommit) {});
    }
    EXPECT_TRUE(seen);
}

// The default rig passes a null cue binding, and ticks then leave both rings empty instead of
// queuing commits without a binding.
TEST(TickCommits, NoPairWithoutABinding) {
    Rig r;
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(r.rt().step_tick(false).value());
    EXPECT_TRUE(r.rt().audio_commits().empty());
    EXPECT_TRUE(r.rt().description_commits().empty());
}

TEST(NetworkBinding, BindsEveryKelboOrChangesNothing) {
    Rig r(std::make_shared<TickCues>());
    ASSERT_TRUE(r.rt().step_tick(false).value());
    const auto old_binding = r.rt().cue_binding();
    ASSERT_EQ(r.rt().audio_commits().size(), 1u);

    // A bank name over its bound: the binding and both rings stay.
    auto& team = r.core().teams[0];
    // One byte over the limit of 32, the smallest name that must be refused.
    team.speech_bank = std::string(33, 'a');
    EXPECT_EQ(network::bind_actor_audio(r.rt(), nullptr).error(), "The speech bank name exceeds 32 bytes.");
    EXPECT_EQ(r.rt().cue_binding(), old_binding);
    EXPECT_EQ(r.rt().audio_commits().size(), 1u);
    EXPECT_EQ(r.rt().description_commits().size(), 1u);

    // A team fielding no kelbo gives no binding, so its actors go unbound.
    team.speech_bank.clear();
    // The counts are indexed from zero while team numbers start at 1. The old count is kept and
    // put back below, as the last bind needs every team fielded again.
    const std::uint8_t count = r.core().team_kelbo_counts[team.team_number - 1];
    r.core().team_kelbo_counts[team.team_number - 1] = 0;
    EXPECT_EQ(network::bind_actor_audio(r.rt(), nullptr).error(),
              "A movement actor has no explicit speech bank binding.");
    r.core().team_kelbo_counts[team.team_number - 1] = count;

    ASSERT_TRUE(network::bind_actor_audio(r.rt(), nullptr));
    EXPECT_NE(r.rt().cue_binding(), old_binding);
    EXPECT_TRUE(r.rt().cue_binding()->binds(team.team_number, 1));
    // A successful bind also empties both rings, so the commit made under the old binding is not
    // delivered after the change.
    EXPECT_TRUE(r.rt().audio_commits().empty());
    EXPECT_TRUE(r.rt().description_commits().empty());
}

// Two runtimes of the same match: the first's desktop lets go of each
// commit at once, so its projections are written over kept ones; the
// second's holds every commit, so past the kept ones its projections are
// fresh, and none it holds may change afterwards.
TEST(TickCommits, KeptProjectionsMatchFreshOnesAndHeldOnesStay) {
    Rig reused(std::make_shared<TickCues>());
    Rig held(std::make_shared<TickCues>());
    ASSERT_TRUE(network::bind_actor_audio(reused.rt(), nullptr));
    ASSERT_TRUE(network::bind_actor_audio(held.rt(), nullptr));
    std::vector<preparation::ProjectedCues> seen;
    std::vector<MovementAudioCommit> kept;
    std::size_t busy = 0;
    for (int i = 0; i < 1500; ++i) {
        ASSERT_TRUE(reused.rt().step_tick(false).value());
        ASSERT_TRUE(held.rt().step_tick(false).value());
        reused.rt().drain_audio([&](MovementAudioCommit c) {
            ASSERT_NE(c.cues, nullptr);
            // Copied by value, because this projection may be written over once the commit is
            // released; a kept pointer would later show another tick's cues.
            seen.push_back(*c.cues);
            if (!c.cues->emissions.empty() || !c.cues->present.empty()) ++busy;
        });
        held.rt().drain_audio([&](MovementAudioCommit c) { kept.push_back(std::move(c)); });
    }
    // Guards against 1500 ticks of empty projections, which would compare equal without testing
    // any reuse.
    EXPECT_GT(busy, 0u);
    ASSERT_EQ(seen.size(), kept.size());
    for (std::size_t i = 0; i < seen.size(); ++i) {
        const preparation::ProjectedCues& a = seen[i];
        const preparation::ProjectedCues& b = *kept[i].cues;
        EXPECT_EQ(a.emissions, b.emissions) << i;
        EXPECT_EQ(a.description_markers, b.description_markers) << i;
        EXPECT_EQ(a.present, b.present) << i;
        EXPECT_EQ(a.sustained, b.sustained) << i;
        EXPECT_EQ(a.cue_tick, b.cue_tick) << i;
        EXPECT_EQ(a.commit_tick, b.commit_tick) << i;
        // Only null or not null is compared, since each runtime made its own binding and the
        // pointers differ even when the contents agree.
        EXPECT_EQ(a.binding == nullptr, b.binding == nullptr) << i;
    }
}

}  // namespace
}  // namespace kx::client::hotseat_match::runtime
