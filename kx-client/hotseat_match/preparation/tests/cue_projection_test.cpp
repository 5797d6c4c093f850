// The audio roster's refusals and the committed cue projection over small
// hand-built ticks: one marker or a few, their sidecar entries, and the
// failure that takes a refused cue's place.
#include "kx/client/hotseat_match/preparation/cue_projection.hpp"

#include <functional>

#include <gtest/gtest.h>

#include "kx/sim/prepared_control.hpp"

namespace kx::client::hotseat_match::preparation {
namespace {

using engine::CommittedCues;
using engine::CueMarker;
namespace cue = engine::cue_kind;

// Runs the projection tests from one fixture of three actors: a test fills CommittedCues by hand
// with markers and the sidecar entries they point to, projects them and compares the emissions in
// order. The number of emissions matters as much as their content, because a sidecar entry that no
// marker consumed adds one more failure after the others. The roster tests call
// project_audio_roster and bank_binding_from_name directly.
constexpr std::uint64_t kNone = engine::kNoCueSource;

std::unique_ptr<sim::ActorTable> actors_of(std::initializer_list<std::tuple<std::size_t, std::uint32_t, std::uint32_t>> list) {
    auto table = std::make_unique<sim::ActorTable>();
    sim::ActorTable::clear(*table);
    using W = sim::KelboMovementWords;
    for (const auto& [slot, team, kelbo] : list) {
        // Zero marks the slot as occupied. The test of a removed actor writes kEmptySlotWord into
        // this same word to empty the slot again.
        table->slots[slot].messages[0].present = 0;
        table->slots[slot].movement.words[W::kIdentity1] = team;
        table->slots[slot].movement.words[W::kIdentity2] = kelbo;
    }
    return table;
}

std::vector<ActorBankBinding> banks(std::initializer_list<std::tuple<const char*, std::uint32_t, std::uint32_t>> list) {
    std::vector<ActorBankBinding> out;
    for (const auto& [bank, team, kelbo] : list) out.push_back({bank, team, kelbo});
    return out;
}

// Team 1 kelbos 1 and 2 in slots 0 and 1, team 2 kelbo 1 in slot 8; team 1
// speaks "Alpha" and "Beta", team 2 the default bank.
struct Match {
    // Must stay declared before roster: members are initialised in declaration order, and the
    // roster's initialiser dereferences this table.
    std::unique_ptr<sim::ActorTable> actors = actors_of({{0, 1, 1}, {1, 1, 2}, {8, 2, 1}});
    // value() throws if the roster is refused, so a broken fixture fails at once and not through
    // misleading cue mismatches.
    AudioRoster roster =
        project_audio_roster(*actors, nullptr, banks({{"Alpha", 1, 1}, {"Beta", 1, 2}, {"", 2, 1}})).value();

    // The tick is fixed at 7, which the raw actor test expects back in cue_tick.
    ProjectedCues project(const CommittedCues& cues) const { return project_committed_cues(roster, *actors, 7, cues); }
};

// Gives placeholder text for an emission of another type, so a wrong result shows up as a readable
// mismatch and not as an exception from std::get.
std::string failure_text(const Emission& e) {
    const auto* f = std::get_if<Failure>(&e);
    return f ? f->message : std::string("(not a failure)");
}

// Expected as the last emission whenever a sidecar entry is left over, and as the only one when
// there are no markers at all.
constexpr std::string_view kUnconsumed = "Committed cue sidecars have missing or unconsumed FIFO markers.";

TEST(AudioRoster, RefusesAmbiguousAndUnboundActors) {
    // Two occupied slots with the same team and kelbo: the one binding fits both, so the identity
    // cannot tell them apart.
    auto twins = actors_of({{0, 1, 1}, {1, 1, 1}});
    EXPECT_EQ(project_audio_roster(*twins, nullptr, banks({{"", 1, 1}})).error(),
              "Movement actors share an ambiguous raw audio identity.");
    // The actor in slot 1 is kelbo 2, for which the single binding below has no row.
    auto lone = actors_of({{0, 1, 1}, {1, 1, 2}});
    EXPECT_EQ(project_audio_roster(*lone, nullptr, banks({{"", 1, 1}})).error(),
              "A movement actor has no explicit speech bank binding.");
    std::vector<ActorBankBinding> many;
    // The identities are all different, running from team 1 kelbo 1 to team 2 kelbo 29, and they
    // cover both actors of lone. The refusal can therefore only come from the count of 129, not
    // from a duplicate or a missing binding.
    for (std::uint32_t i = 0; i < 129; ++i) many.push_back({"", 1 + i / 100, 1 + i % 100});
    EXPECT_EQ(project_audio_roster(*lone, nullptr, many).error(),
              "Audio roster identities are ambiguous or exceed capacity.");
}

TEST(AudioRoster, BankNamesAreOneFolderOfAtMost32Bytes) {
    struct Case {
        std::string name;
        std::string expected;  // the bank, or the failure
        bool ok;
    };
    // The lengths 32 and 33 sit on either side of the limit. An empty name is accepted and stays
    // empty, while either kind of slash is refused.
    for (const Case& c : {Case{"English", "English", true}, Case{"", "", true},
                          Case{std::string(32, 'b'), std::string(32, 'b'), true},
                          Case{std::string(33, 'b'), "The speech bank name exceeds 32 bytes.", false},
                          Case{"Alpha/Beta", "Choose one speech bank folder.", false},
                          Case{"Alpha\\Beta", "Choose one speech bank folder.", false}}) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.name.data());
        auto binding = bank_binding_from_name(2, 3, std::span(bytes, c.name.size()));
        // Has to stop the test on a mismatch, because the next check reads the value or the error
        // according to c.ok, and reading the wrong one is not allowed.
        ASSERT_EQ(binding.has_value(), c.ok) << c.name;
        EXPECT_EQ(c.ok ? binding->bank : binding.error(), c.expected) << c.name;
    }
}

TEST(CueProjection, RawActorMarkersFollowTheirSidecar) {
    Match m;
    CommittedCues cues;
    cues.raw_actor = {{{{60, 8, 0x10000, 0x10000, 0}}}, {{{61, 8, 0x10000, 0x10000, 0}}}};
    // For raw actor markers the first field is the slot, the third the team, the fourth repeats
    // the entry's first word (60, 61) and the fifth is the index into raw_actor.
    cues.markers = {{0, cue::kRawActorEffect, 1, 60, 0}, {1, cue::kRawActorVoice, 1, 61, 1}};
    const auto out = m.project(cues);
    ASSERT_EQ(out.emissions.size(), 2u);
    const auto& effect = std::get<CommonCue>(out.emissions[0]);
    // Slot 0 resolves to team 1, kelbo 1. The voice marker's slot 1 resolves to kelbo 2 below, and
    // its selector 8 is the second word of the entry.
    EXPECT_EQ(effect.source, (CueSource{CueSource::kActor, 1, {1, 0}}));
    EXPECT_EQ(effect.words[0], 60u);
    const auto& voice = std::get<ActorCue>(out.emissions[1]);
    EXPECT_EQ(voice.raw, 1u);
    EXPECT_EQ(voice.kelbo, 2u);
    EXPECT_EQ(voice.speech_selector, 8u);
    EXPECT_EQ(out.cue_tick, 7u);
    EXPECT_EQ(out.binding, m.roster.binding);

    // Out of order: nothing consumed, so the tick ends with the FIFO text too.
    cues.markers = {{0, cue::kRawActorEffect, 1, 60, 1}};
    // One entry remains, so the first marker should carry index 0; it carries 1 and is refused
    // without using the entry.
    cues.raw_actor.resize(1);
    auto late = m.project(cues);
    ASSERT_EQ(late.emissions.size(), 2u);
    EXPECT_EQ(failure_text(late.emissions[0]), "Committed raw actor cue markers are out of order or exceed capacity.");
    EXPECT_EQ(failure_text(late.emissions[1]), kUnconsumed);

    // A slot outside the roster leaves its entry too.
    cues.markers = {{5, cue::kRawActorEffect, 1, 60, 0}};
    auto stray = m.project(cues);
    ASSERT_EQ(stray.emissions.size(), 2u);
    EXPECT_EQ(failure_text(stray.emissions[0]), "Committed raw actor cue has no admitted physical source.");
    EXPECT_EQ(failure_text(stray.emissions[1]), kUnconsumed);

    // Wrong words consume the entry: no FIFO text.
    cues.markers = {{0, cue::kRawActorEffect, 2, 60, 0}};
    auto wrong = m.project(cues);
    // The marker claims team 2 while slot 0 holds team 1. The single emission shows that the entry
    // was taken before the words were compared.
    ASSERT_EQ(wrong.emissions.size(), 1u);
    EXPECT_EQ(failure_text(wrong.emissions[0]), "Committed raw actor cue source or words are invalid.");

    // An entry no marker names, and a marker past the sidecar's end.
    cues.markers.clear();
    EXPECT_EQ(failure_text(m.project(cues).emissions.at(0)), kUnconsumed);
    // With the sidecar empty, index 0 already lies past its end.
    cues.raw_actor.clear();
    cues.markers = {{0, cue::kRawActorEffect, 1, 60, 0}};
    EXPECT_EQ(failure_text(m.project(cues).emissions.at(0)), "Committed raw actor cue marker exceeds its sidecar.");
}

TEST(CueProjection, EntityIdentifiersAroundTheValidRange) {
    Match m;
    struct Case {
        std::uint64_t id;
        bool valid;
    };
    // The samples pin both ends of the accepted range, 48 and 63860, and the single refused
    // identifier 608 with its accepted neighbours.
    for (const Case c : {Case{47, false}, Case{48, true}, Case{607, true}, Case{608, false}, Case{609, true},
                         Case{63860, true}, Case{63861, false}}) {
        CommittedCues cues;
        // Uses both halves of the 64-bit word so that a lost upper half would show: the marker
        // carries the low half 2 in its fourth field and the high half 1 in its fifth. Its third
        // field is the entry index.
        const std::uint64_t word = 0x1'0000'0002ULL;
        cues.entity = {{c.id, word, 0, {17, 4, 0x10000, 0x10000, 0}}};
        cues.markers = {{c.id, cue::kEntityVoice, 0, 2, 1}};
        const auto out = m.project(cues);
        ASSERT_EQ(out.emissions.size(), 1u) << c.id;
        if (c.valid)
            EXPECT_EQ(std::get<EntityCue>(out.emissions[0]).key, (EntityKey{c.id, word})) << c.id;
        else
            EXPECT_EQ(failure_text(out.emissions[0]), "Committed entity cue appearance or source is invalid.") << c.id;
    }
    // An appearance outside the roster; an entity effect becomes a common cue.
    CommittedCues cues;
    // The first appearance joins 9 and 1, which no actor in the fixture has as team and kelbo in
    // either order. The second joins 2 and 1, which does match an actor. The loop above shows that
    // an appearance of 0 is accepted too.
    cues.entity = {{100, 5, (std::uint64_t{9} << 32) | 1, {17, 4, 0x10000, 0x10000, 0}},
                   {101, 6, (std::uint64_t{2} << 32) | 1, {37, 4, 0x10000, 0x10000, 0}}};
    cues.markers = {{100, cue::kEntityVoice, 0, 5, 0}, {101, cue::kEntityEffect, 1, 6, 0}};
    // The last field decides whether an entity is also listed as sustained. Presence is
    // independent of the cues: entity 100 is still present and sustained although its voice is
    // refused.
    cues.presence = {{100, 5, 1}, {101, 6, 0}};
    const auto out = m.project(cues);
    ASSERT_EQ(out.emissions.size(), 2u);
    EXPECT_EQ(failure_text(out.emissions[0]), "Committed entity cue appearance or source is invalid.");
    EXPECT_EQ(std::get<CommonCue>(out.emissions[1]).source, (CueSource{CueSource::kEntity, 0, {101, 6}}));
    EXPECT_EQ(out.present, (std::vector<EntityKey>{{100, 5}, {101, 6}}));
    EXPECT_EQ(out.sustained, (std::vector<EntityKey>{{100, 5}}));
}

TEST(CueProjection, CommonMarkersAndTheirBankCheck) {
    Match m;
    struct Case {
        const char* name;
        CueMarker marker;
        engine::CommonCueEntry entry;
        std::string expected;  // empty: a common cue
        // False where the marker itself is refused before its entry is taken. The entry then stays
        // behind and the FIFO text follows, making two emissions instead of one.
        bool consumed = true;
    };
    const engine::CueRequestWords words{37, 4, 0x10000, 0x10000, 0};
    // Team 1 has two banks in the fixture and team 2 a single one, so the same speech request is
    // ambiguous for the first and accepted for the second.
    const CueSource team1{CueSource::kTeam, 1, {}};
    const CueSource team2{CueSource::kTeam, 2, {}};
    const CueSource environment{CueSource::kEnvironment, 0, {}};
    // In the entries, the first number after the words asks for speech and the second marks a
    // direct cue. The last case sets both and passes although team 1 has two banks, because its
    // source names one actor, kelbo 2. A marker's third field is the entry index, so a lone marker
    // with 1 is out of order.
    const std::vector<Case> cases{
        {"environment effect", {kNone, cue::kCommonCue, 0, 0, 0}, {environment, words, 0, 0, 0}, ""},
        {"marker source", {3, cue::kCommonCue, 0, 0, 0}, {environment, words, 0, 0, 0},
         "Committed common cue marker source or words are invalid.", false},
        {"duplicated", {kNone, cue::kCommonCue, 1, 0, 0}, {environment, words, 0, 0, 0},
         "Committed common cue markers are duplicated or out of order.", false},
        {"environment speech", {kNone, cue::kCommonCue, 0, 0, 0}, {environment, words, 1, 0, 0},
         "The environment has no speech bank."},
        {"ambiguous team banks", {kNone, cue::kCommonCue, 0, 0, 0}, {team1, words, 1, 0, 0},
         "Committed common speech has ambiguous team banks."},
        {"team speech", {kNone, cue::kCommonCue, 0, 0, 0}, {team2, words, 1, 0, 0}, ""},
        {"direct team cue", {kNone, cue::kCommonCue, 0, 0, 0}, {team2, words, 0, 1, 0},
         "Direct common cues need an admitted actor source."},
        {"unknown team", {kNone, cue::kCommonCue, 0, 0, 0}, {{CueSource::kTeam, 5, {}}, words, 0, 0, 0},
         "The common cue has no admitted physical or team source."},
        {"entity source", {kNone, cue::kCommonCue, 0, 0, 0}, {{CueSource::kEntity, 0, {100, 1}}, words, 0, 0, 0},
         "The common cue has no admitted physical or team source."},
        {"direct actor", {kNone, cue::kCommonCue, 0, 0, 0}, {{CueSource::kActor, 1, {2, 0}}, words, 1, 1, 0}, ""},
    };
    for (const Case& c : cases) {
        CommittedCues cues;
        cues.common = {c.entry};
        cues.markers = {c.marker};
        const auto out = m.project(cues);
        // Must stop the test here, since emissions[0] is read next and would not exist in an empty
        // result.
        ASSERT_EQ(out.emissions.size(), c.consumed ? 1u : 2u) << c.name;
        if (c.expected.empty())
            EXPECT_EQ(std::get<CommonCue>(out.emissions[0]).source, c.entry.source) << c.name;
        else
            EXPECT_EQ(failure_text(out.emissions[0]), c.expected) << c.name;
    }
}

TEST(CueProjection, QueuedActorKinds) {
    Match m;
    struct Case {
        const char* name;
        CueMarker marker;
        std::string failure;  // empty: check `check`
        // Left empty in the failing cases; calling an empty std::function throws, so the loop
        // tests the failure text first.
        std::function<void(const Emission&)> check;
    };
    // These kinds carry their data in the marker itself and have no sidecar entry, so no FIFO text
    // can follow and one emission is expected per case. Slots 0 and 1 are team 1 and slot 8 is
    // team 2, while slot 30 is unoccupied and so has no source.
    const std::vector<Case> cases{
        {"water effect b 24", {0, cue::kWaterEffect, 1, 24, 40000}, "The committed queued effect parameters are unsupported.", {}},
        {"splash", {0, cue::kWaterEffect, 1, 25, 40000}, "",
         [](const Emission& e) {
             const auto& c = std::get<CommonCue>(e);
             // The marker's fourth field, 25, becomes the first word and its fifth, 40000, the
             // fourth word; the others are filled in by the projection.
             EXPECT_EQ(c.words, (engine::CueRequestWords{25, 0, 0x10000, 40000, 0}));
         }},
        {"effect at priority 5", {0, cue::kActorEffect, 1, 23, 5}, "",
         [](const Emission& e) { EXPECT_EQ(std::get<CommonCue>(e).words[2], 0x20000u); }},
        {"effect at priority 2", {0, cue::kActorEffect, 1, 23, 2}, "The committed queued effect parameters are unsupported.", {}},
        {"tool stop b 1", {0, cue::kToolSoundStop, 1, 1, 0}, "The committed tool sound words are unsupported.", {}},
        {"tool start of another team", {0, cue::kToolSoundStart, 2, 21, 0}, "The committed tool sound words are unsupported.", {}},
        {"tool start", {1, cue::kToolSoundStart, 1, 0x10015, 0}, "",
         [](const Emission& e) {
             const auto& c = std::get<ActorCue>(e);
             // The marker's value 0x10015 must arrive whole, upper half included, and the selector
             // 3 is supplied by the projection, since the marker does not contain it.
             EXPECT_EQ(c.raw_words, (engine::CueRequestWords{0x10015, 3, 0x10000, 0x10000, 0}));
             EXPECT_EQ(c.kelbo, 2u);
             EXPECT_EQ(c.speech_selector, 3u);
         }},
        {"tool stop", {1, cue::kToolSoundStop, 1, 0, 0}, "",
         [](const Emission& e) { EXPECT_EQ(std::get<StopActorVoice>(e), (StopActorVoice{1, 2})); }},
        {"bank selector 2", {0, cue::kActorBankCue, 20, 3, 2}, "The committed queued cue bank selector is unsupported.", {}},
        {"bank speech", {8, cue::kActorBankCue, 20, 3, 1}, "",
         [](const Emission& e) {
             const auto& c = std::get<CommonCue>(e);
             EXPECT_EQ(c.speech, 1);
             // For a bank cue the third field, 20, is not a team: the source's team 2 and kelbo 1
             // come from slot 8.
             EXPECT_EQ(c.source, (CueSource{CueSource::kActor, 2, {1, 0}}));
         }},
        {"actor cue", {8, cue::kActorCue, 2, 20, 1}, "",
         [](const Emission& e) {
             const auto& c = std::get<ActorCue>(e);
             EXPECT_EQ(c.cue, 20u);
             // Taken from the marker's third field, which here agrees with the team in slot 8.
             EXPECT_EQ(c.checked_team, 2u);
             EXPECT_EQ(c.speech_selector, 1u);
         }},
        {"no source", {30, cue::kActorCue, 2, 20, 1}, "The committed cue has no admitted physical source.", {}},
    };
    for (const Case& c : cases) {
        CommittedCues cues;
        cues.markers = {c.marker};
        const auto out = m.project(cues);
        ASSERT_EQ(out.emissions.size(), 1u) << c.name;
        if (!c.failure.empty())
            EXPECT_EQ(failure_text(out.emissions[0]), c.failure) << c.name;
        else
            c.check(out.emissions[0]);
    }
}

TEST(CueProjection, ActorRemovedEarlierInTheTickKeepsItsIdentity) {
    Match m;
    // The slot is emptied after the fixture has built its roster, and its movement words are left
    // alone. The projection must still resolve slot 1 to kelbo 2 and not demand an occupied slot.
    m.actors->slots[1].messages[0].present = sim::kEmptySlotWord;
    CommittedCues cues;
    cues.markers = {{1, cue::kActorCue, 1, 32, 1}};
    const auto out = m.project(cues);
    ASSERT_EQ(out.emissions.size(), 1u);
    EXPECT_EQ(std::get<ActorCue>(out.emissions[0]).kelbo, 2u);
}

TEST(CueProjection, DescriptionMarkersAreCopiedAndOtherKindsIgnored) {
    Match m;
    CommittedCues cues;
    // The marker of kind 5 stands between the two descriptions to show that it is dropped without
    // a failure and that the others keep their order.
    cues.markers = {{0, cue::kDescriptionA, 1, 2, 663}, {kNone, 5, 0, 0, 0}, {0, cue::kDescriptionB, 0, 0, 0}};
    const auto out = m.project(cues);
    EXPECT_TRUE(out.emissions.empty());
    ASSERT_EQ(out.description_markers.size(), 2u);
    EXPECT_EQ(out.description_markers[0].c, 663u);
    EXPECT_EQ(out.description_markers[1].kind, cue::kDescriptionB);
}

// A projection written over one that held a busier tick (failures, markers,
// presence) equals the fresh projection of the quieter tick, field by field.
TEST(CueProjection, WrittenOverAnEarlierProjectionLeavesNothingOfIt) {
    Match m;
    CommittedCues busy;
    busy.raw_actor = {{{{60, 8, 0x10000, 0x10000, 0}}}};
    // Slot 5 is not in the roster, so this marker fails and leaves its entry unused; the tick thus
    // yields two failures, one description marker and two presence rows to overwrite.
    busy.markers = {{5, cue::kRawActorEffect, 1, 60, 0}, {0, cue::kDescriptionA, 1, 2, 663}};
    busy.presence = {{100, 5, 1}, {101, 6, 0}};
    CommittedCues quiet;
    quiet.markers = {{1, cue::kActorCue, 1, 32, 1}};
    // One entity that is not sustained, so the sustained list must shrink to empty and not keep
    // entity 100.
    quiet.presence = {{102, 7, 0}};
    const auto expect_same = [](const ProjectedCues& a, const ProjectedCues& b) {
        EXPECT_EQ(a.emissions, b.emissions);
        EXPECT_EQ(a.description_markers, b.description_markers);
        EXPECT_EQ(a.present, b.present);
        EXPECT_EQ(a.sustained, b.sustained);
        EXPECT_EQ(a.binding, b.binding);
        EXPECT_EQ(a.cue_tick, b.cue_tick);
        EXPECT_EQ(a.commit_tick, b.commit_tick);
    };
    ProjectedCues reused;
    project_committed_cues_into(reused, m.roster, *m.actors, 3, busy);
    expect_same(reused, project_committed_cues(m.roster, *m.actors, 3, busy));
    // Makes sure the first write really left something behind; otherwise the comparison after the
    // second write would prove nothing.
    ASSERT_EQ(reused.emissions.size(), 2u);  // the stray cue's failure, the FIFO text
    project_committed_cues_into(reused, m.roster, *m.actors, 4, quiet);
    expect_same(reused, project_committed_cues(m.roster, *m.actors, 4, quiet));
    // The binding is the roster's, whatever the projection held.
    reused.binding = nullptr;
    // An empty tick has nothing to write over the old lists with, so they have to be cleared
    // explicitly.
    project_committed_cues_into(reused, m.roster, *m.actors, 4, CommittedCues{});
    expect_same(reused, project_committed_cues(m.roster, *m.actors, 4, CommittedCues{}));
}

}  // namespace
}  // namespace kx::client::hotseat_match::preparation
