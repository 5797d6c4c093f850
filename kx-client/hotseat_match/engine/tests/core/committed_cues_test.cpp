// The journal's cues as a committed tick's markers and sidecars: each kind
// the audio side reads, in journal order, with the marker naming its entry,
// and environment cues appended behind a tick's own.
#include "kx/client/hotseat_match/engine/core/committed_cues.hpp"

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/engine/core/entity_events.hpp"
#include "kx/client/hotseat_match/engine/core/request_journal.hpp"
#include "kx/client/hotseat_match/engine/turns/turn_controller.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

// Three members in the first team and two in the second, matching the slots that teams() fills;
// queue_common_cue checks a cue against these counts before it records anything.
constexpr std::array<std::uint8_t, 6> kTwoCueTeams{3, 2, 0, 0, 0, 0};

// Gives the one-based team number for each actor slot. Team 1 starts at slot 0 and team 2 at slot
// 8, and the slots left at zero belong to neither.
std::array<std::uint32_t, 48> teams() {
    std::array<std::uint32_t, 48> t{};
    t[0] = t[1] = t[2] = 1;
    t[8] = t[9] = 2;
    return t;
}

// One journal holds each kind of cue plus two entries that must be skipped, so five markers prove
// both the filtering and the order: requests first, in the order they were pushed, then the fire
// effects.
TEST(CommittedCues, TheJournalsCuesBecomeMarkersInOrder) {
    CommonRegistry registry;
    RequestJournal journal(registry);
    journal.requests.push_back({1, {cue_kind::kActorBankCue, 20, 3, 1}});
    journal.requests.push_back({1, {1061, 0, 0, 0}});  // not a cue
    CommonCue team_cue;
    team_cue.target_kind = 1;
    team_cue.team = 2;
    team_cue.sound = {16, 8, 0x10000, 0x10000};
    team_cue.via_speech_bank = true;
    ASSERT_TRUE(queue_common_cue(journal, team_cue, kTwoCueTeams, 2));
    // The 64-bit word has different halves on purpose: the marker carries them apart, low half 5
    // in b and high half 1 in c, while a holds the sidecar index 0.
    ASSERT_TRUE(push_unowned_entity_effect(journal, 700, 0x1'0000'0005ULL, 0, {37, 4, 0x10000, 0x10000, 0},
                                           cue_kind::kEntityEffect));
    journal.requests.push_back({kNoCueSource, {cue_kind::kDescriptionA, 0, 0, 663}});
    // A fire effect names its actor slot but no team. Slot 8 is looked up in teams(), so the
    // marker's a becomes 2, b is the sound 60 and c is the index into raw_actor.
    journal.fire_effects.push_back({8, request_kind::kTimedSound, 0x12000, {60, 8}});
    journal.fire_effects.push_back({8, 99, 0, {1, 2}});  // not a sound

    CommittedCues out;
    commit_journal_cues(journal, teams(), out);
    ASSERT_EQ(out.markers.size(), 5u);
    EXPECT_EQ(out.markers[0], (CueMarker{1, cue_kind::kActorBankCue, 20, 3, 1}));
    EXPECT_EQ(out.markers[1], (CueMarker{kNoCueSource, cue_kind::kCommonCue, 0, 0, 0}));
    EXPECT_EQ(out.markers[2], (CueMarker{700, cue_kind::kEntityEffect, 0, 5, 1}));
    EXPECT_EQ(out.markers[3].kind, cue_kind::kDescriptionA);
    EXPECT_EQ(out.markers[4], (CueMarker{8, cue_kind::kRawActorEffect, 2, 60, 0}));
    ASSERT_EQ(out.common.size(), 1u);
    EXPECT_EQ(out.common[0].source, (CueSource{CueSource::kTeam, 2, {}}));
    EXPECT_EQ(out.common[0].speech, 1);
    EXPECT_EQ(out.common[0].words, (CueRequestWords{16, 8, 0x10000, 0x10000, 0}));
    ASSERT_EQ(out.entity.size(), 1u);
    EXPECT_EQ(out.entity[0].word, 0x1'0000'0005ULL);
    ASSERT_EQ(out.raw_actor.size(), 1u);
    // The effect's 0x12000 lands in the third word; the fourth and fifth, which the fire effect
    // does not supply, are filled with 0x10000 and 0.
    EXPECT_EQ(out.raw_actor[0].words, (CueRequestWords{60, 8, 0x12000, 0x10000, 0}));

    // An unowned body's owner word of all ones is no appearance.
    RequestJournal unowned(registry);
    ASSERT_TRUE(push_unowned_entity_effect(unowned, 49, 1, ~0ULL, {74, 4, 0x10000, 0x10000, 0},
                                           cue_kind::kEntityVoice));
    CommittedCues bodies;
    commit_journal_cues(unowned, teams(), bodies);
    ASSERT_EQ(bodies.entity.size(), 1u);
    EXPECT_EQ(bodies.entity[0].appearance, 0u);
}

TEST(CommittedCues, AppendedCuesAreRenumberedBehindTheTicksOwn) {
    CommittedCues tick;
    tick.markers = {{kNoCueSource, cue_kind::kCommonCue, 0, 0, 0}, {3, cue_kind::kRawActorVoice, 1, 20, 0}};
    tick.common.resize(1);
    tick.raw_actor.resize(1);
    // Copied before the extra cue is added, so both sides number their sidecars from 0 and the
    // append has to shift the second set by the tick's earlier list sizes, one each here.
    CommittedCues environment = tick;
    environment.markers.push_back({1, cue_kind::kActorBankCue, 9, 4, 0});
    append_committed_cues(tick, environment);
    ASSERT_EQ(tick.markers.size(), 5u);
    EXPECT_EQ(tick.markers[2].a, 1u);  // the second common entry
    EXPECT_EQ(tick.markers[3].c, 1u);  // the second raw entry
    // An actor bank cue points at no sidecar, so its words must come through unshifted.
    EXPECT_EQ(tick.markers[4], (CueMarker{1, cue_kind::kActorBankCue, 9, 4, 0}));
    EXPECT_EQ(tick.common.size(), 2u);
    EXPECT_EQ(tick.raw_actor.size(), 2u);
}

}  // namespace
}  // namespace kx::client::hotseat_match::engine
