// Committed cue records presented on the dummy output device: the session,
// owner and order checks, keyed and one-shot actor voices with their
// replacement, entity voices, the handle bound, the effect-mode, raw, water
// and common cue rules, sustained and presence lists, the notice and `reset`.
#include "kx/client/cue_audio/cue_presentation.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/client/hotseat_match/preparation/audio_roster.hpp"
#include "kx/client/hotseat_match/runtime/audio_binding.hpp"
#include "kx/client/match_runtime/match_page_state.hpp"
#include "kx/platform/audio_host.hpp"
#include "kx/platform/sdl_audio.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/testkit/wav.hpp"

namespace kx::client::cue_audio {
namespace {

namespace preparation = hotseat_match::preparation;
using preparation::ActorCue;
using preparation::CommonCue;
using preparation::CueSource;
using preparation::EntityCue;
using preparation::EntityKey;

// The session written into the rig's binding and passed by `apply`; a record applied under any
// other number is refused before it can start a voice.
constexpr std::uint64_t kSession = 7;
constexpr std::uint32_t kUnit = 0x10000;
// The low 16 bits choose the sound and the 0x10000 bit asks for a loop: 0x1002E is word 46 with
// that bit set.
constexpr std::uint32_t kUzi = 0x1002E;  // UziFire, looping

// An output that opens at once and keeps every voice it starts, for the
// cases that hold more voices than the mixer plays at once.
struct KeepingBackend final : platform::AudioBackend {
    // The source is dropped unread and the voice gets fresh controls of its own, so nothing here
    // runs to its end. The number of held voices then depends only on what the presentation starts
    // and releases.
    std::expected<platform::MixerVoice, platform::AudioError> start_voice(std::uint8_t, platform::AudioSource,
                                                                          bool) override {
        return platform::MixerVoice(std::make_shared<platform::VoiceControls>(), 11025);
    }
    std::expected<Opening, platform::AudioError> begin_open() override { return Opening::Open; }
    std::optional<std::expected<void, platform::AudioError>> poll_open() override { return std::nullopt; }
    bool lost() const override { return false; }
    void close() override {}
};

// Everything a record needs in order to be presented, built over a temporary folder of tones.
// `dir` is declared first and so destroyed last, after the members that hold the index of its
// files.
struct Rig {
    testkit::TempDir dir;
    std::shared_ptr<const assets::NativeDirectory> index;
    // Shared because the presentation compares the pointer, not the contents: an equal copy counts
    // as another owner.
    std::shared_ptr<preparation::Binding> binding = std::make_shared<preparation::Binding>();
    platform::AudioHost host;
    CueAudio audio;
    match_ui::MatchPageState status;
    std::string problem;
    std::uint64_t tick = 0;

    explicit Rig(std::unique_ptr<platform::AudioBackend> backend = platform::sdl_audio_backend())
        : host(std::move(backend)) {
        // Two seconds of tone, so a started voice still sounds while a test runs.
        const auto bytes = testkit::write_wav(testkit::synth_tone(11025, 2000, 440));
        // All the files hold the same 11025 Hz tone, so only words and paths tell them apart.
        // Hello lies both in the bank folder and beside it, which lets a test see which of the two
        // was taken.
        for (const char* f : {"Effects/UziFire.wav", "Effects/CowMoo.wav", "Effects/Sizzle.wav", "Effects/Splash.wav",
                              "Effects/Splish.wav", "Effects/BlowTorch.wav", "Effects/Explosion1.wav",
                              "Effects/CrowdPart1.wav", "Effects/CrowdPart2.wav", "Speech/Hello.wav",
                              "Speech/Bank/Hello.wav", "Speech/Bank/Oops.wav"})
            dir.write(std::string("Data/Wav/") + f, bytes);
        // Opened after the writes, so that the index covers the files just made.
        index = assets::NativeDirectory::open(dir.path(), assets::kSourceWorkerLimits).value();
        binding->source = index;
        binding->session = kSession;
        // Eight kelbos in each of five teams make forty entries, and only team 1 has a named bank.
        // Team 6 stays out, for the case of an actor without a binding.
        for (std::uint32_t k = 1; k <= 8; ++k)
            for (std::uint32_t t = 1; t <= 5; ++t) binding->roster.push_back({t == 1 ? "Bank" : "", t, k});
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        // The driver variable has to be set before this call, because SDL picks its output driver
        // when audio starts.
        host.open();
        // Opening may finish later, so the host is polled about once a millisecond for at most
        // 2000 rounds. The loop ends without an error when the time runs out; a test that depends
        // on the output checks `host.state` itself.
        for (int i = 0; i < 2000 && host.pending; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            platform::poll_audio_output(host);
        }
    }
    // Derived from the same index that the binding holds as its source, which is why records made
    // by `commit` match it.
    std::uint64_t data() const { return hotseat_match::runtime::folder_identity(index.get()); }
    // Each call takes the next tick, starting at 1, whether or not the record is ever applied.
    // Records must therefore be applied in the order they were built, or the older one is dropped
    // as stale.
    MovementAudioCommit commit(std::vector<preparation::Emission> emissions) {
        MovementAudioCommit c;
        c.emissions = std::move(emissions);
        c.binding = binding;
        c.cue_tick = c.commit_tick = ++tick;
        return c;
    }
    // Leaves `problem` as it was before the call, so a text from an earlier record can still be
    // there afterwards; `apply_one` clears it first.
    void apply(const MovementAudioCommit& c) { apply_audio_commit(kSession, audio, status, host, problem, data(), c); }
    // Applies one record; the problem text it left (empty: none).
    std::string apply_one(std::vector<preparation::Emission> emissions) {
        problem.clear();
        apply(commit(std::move(emissions)));
        return problem;
    }
    // Counts every voice on the host, including crowd voices and common cues, which have no entry
    // in `actor_voices`.
    std::size_t sounding() const { return host.voices.size(); }
};

// Both team fields get the same value because a cue whose `checked_team` differs is refused. The
// result is a valid effect cue that tests then bend one field at a time.
ActorCue effect(std::uint32_t team, std::uint32_t kelbo, std::uint32_t word, std::uint32_t priority = 3) {
    ActorCue cue;
    cue.effect_mode = 1;
    cue.effect_priority = priority;
    cue.team = cue.checked_team = team;
    cue.kelbo = kelbo;
    cue.cue = word;
    return cue;
}

// Word and priority are stored twice, in the effect fields and again in the raw words, so the two
// always agree here.
ActorCue raw(std::uint32_t team, std::uint32_t kelbo, std::uint32_t word, std::uint32_t priority) {
    ActorCue cue = effect(team, kelbo, word, priority);
    cue.raw = 1;
    cue.raw_words = {word, priority, kUnit, kUnit, 0};
    return cue;
}

// The id comes back as `source.entity` on the voice, which is how a test recognises the survivor.
EntityCue entity(std::uint64_t id, std::uint32_t word, std::uint32_t priority) {
    return EntityCue{EntityKey{id, 0}, 1, {word, priority, kUnit, kUnit, 0}, 1, 1};
}

TEST(CuePresentation, RecordsOfAnotherSessionOwnerOrOrderAreNotPresented) {
    Rig r;
    ASSERT_EQ(r.host.state, platform::OutputState::Open);
    constexpr std::string_view kOther = "The audio commit belongs to a different session or game data.";
    auto c = r.commit({effect(1, 1, 17)});
    apply_audio_commit(kSession + 1, r.audio, r.status, r.host, r.problem, r.data(), c);
    EXPECT_EQ(r.problem, kOther);
    r.problem.clear();
    apply_audio_commit(kSession, r.audio, r.status, r.host, r.problem, 0, c);  // no game-data folder
    EXPECT_EQ(r.problem, kOther);
    EXPECT_FALSE(r.status.audio_failure);  // the problem text only
    EXPECT_FALSE(r.audio.binding);
    EXPECT_EQ(r.sounding(), 0u);

    r.problem.clear();
    // The very record refused twice above, still at tick 1. It is accepted now, so a refusal does
    // not use up its tick.
    r.apply(c);
    EXPECT_EQ(r.problem, "");
    EXPECT_EQ(r.sounding(), 1u);
    EXPECT_EQ(r.audio.binding, r.binding);
    // The same commit tick again, then a smaller one: dropped without a word.
    auto again = r.commit({effect(1, 2, 17)});
    // `commit` gave this record tick 2; it is set back to 1 here and to 0 below. Its cue is for
    // kelbo 2, so presenting it either time would add a second voice.
    again.commit_tick = c.commit_tick;
    r.apply(again);
    again.commit_tick = c.commit_tick - 1;
    r.apply(again);
    EXPECT_EQ(r.problem, "");
    EXPECT_EQ(r.audio.actor_voices.size(), 1u);

    // Another match's binding, even with this session and folder.
    auto other = r.commit({effect(1, 2, 17)});
    // Same contents at a new address. The record carries tick 3, above the accepted 1, so the
    // order check cannot be what stops it.
    other.binding = std::make_shared<preparation::Binding>(*r.binding);
    r.apply(other);
    EXPECT_EQ(r.problem, "The audio commit belongs to a different movement owner.");
    // Unlike the session refusal above, this one also reaches the page status.
    EXPECT_EQ(r.status.audio_failure, r.problem);
    EXPECT_EQ(r.audio.actor_voices.size(), 1u);
}

TEST(CuePresentation, AnActorHoldsOneKeyedAndOneOneShotVoice) {
    Rig r;
    // A looping effect is keyed; a second looping cue of the actor replaces it.
    ASSERT_EQ(r.apply_one({effect(1, 1, kUzi)}), "");
    ASSERT_EQ(r.audio.actor_voices.size(), 1u);
    EXPECT_TRUE(r.audio.actor_voices[0].looping && r.audio.actor_voices[0].keyed);
    ASSERT_EQ(r.apply_one({effect(1, 1, 0x10015)}), "");  // BlowTorch, looping too
    ASSERT_EQ(r.audio.actor_voices.size(), 1u);
    EXPECT_EQ(r.audio.voices.free_handles(), 31u);  // the first one's handle came back
    EXPECT_EQ(r.sounding(), 1u);
    // Handles count from 1 and entries from 0, hence the subtraction; the entry then names the
    // slot that holds the word.
    EXPECT_EQ(r.audio.voices.slots()[r.audio.voices.entry(r.audio.actor_voices[0].handle - 1).slot].word, 0x10015u);

    // A one-shot beside it; the next one-shot releases the first.
    ASSERT_EQ(r.apply_one({effect(1, 1, 17)}), "");
    ASSERT_EQ(r.audio.actor_voices.size(), 2u);
    ActorCue hello;
    hello.team = hello.checked_team = 1;
    hello.kelbo = 1;
    hello.cue = 20;  // Hello, from the team's bank
    hello.speech_selector = 1;
    // Speech and effects share the actor's single one-shot place: Hello pushes out effect 17 while
    // the BlowTorch loop stays, so two handles are in use and 30 are free.
    ASSERT_EQ(r.apply_one({hello}), "");
    ASSERT_EQ(r.audio.actor_voices.size(), 2u);
    EXPECT_EQ(r.audio.voices.free_handles(), 30u);
    ASSERT_TRUE(r.status.bank_speech);
    EXPECT_EQ(r.status.bank_speech->cue, "Hello");
    EXPECT_FALSE(r.status.bank_speech->default_fallback);
    EXPECT_EQ(r.sounding(), 2u);

    // A stop ends only the keyed voice; a raw cue stops it and starts its own.
    ASSERT_EQ(r.apply_one({preparation::StopActorVoice{1, 1}}), "");
    ASSERT_EQ(r.audio.actor_voices.size(), 1u);
    EXPECT_FALSE(r.audio.actor_voices[0].keyed);
    // Both cues travel in one record and are handled in order. The loop takes the keyed place,
    // then the raw cue ends it and takes that place itself without looping. With Hello still held
    // that makes two voices, the raw one last.
    ASSERT_EQ(r.apply_one({effect(1, 1, kUzi), raw(1, 1, 17, 2)}), "");
    ASSERT_EQ(r.audio.actor_voices.size(), 2u);
    EXPECT_TRUE(r.audio.actor_voices[1].keyed);
    EXPECT_FALSE(r.audio.actor_voices[1].looping);
}

TEST(CuePresentation, EntityVoicesReplaceOnlyAtPriorityZeroOrFour) {
    Rig r;
    for (std::uint32_t priority : {1u, 2u, 3u, 5u}) {
        CueAudio fresh;
        // The swap gives the rig an empty state, and resetting the old one releases its voices on
        // the host. Without it, voices of the previous priority would add to this round's count.
        std::swap(r.audio, fresh);
        fresh.reset(r.host);
        const std::uint32_t word = priority == 2 ? 17 : 37;  // priority 2 only for a producer
        ASSERT_EQ(r.apply_one({entity(100, word, priority)}), "") << priority;
        // The same entity and word again: at these priorities the second voice sounds beside the
        // first.
        ASSERT_EQ(r.apply_one({entity(100, word, priority)}), "") << priority;
        EXPECT_EQ(r.audio.actor_voices.size(), 2u) << priority;
    }
    for (std::uint32_t priority : {0u, 4u}) {
        CueAudio fresh;
        std::swap(r.audio, fresh);
        fresh.reset(r.host);
        // Entity 100 asks twice and keeps one voice, entity 101 gets its own: three cues, two
        // voices.
        ASSERT_EQ(r.apply_one({entity(100, 37, priority), entity(100, 37, priority), entity(101, 37, priority)}), "");
        ASSERT_EQ(r.audio.actor_voices.size(), 2u) << priority;
        EXPECT_TRUE(r.audio.actor_voices[0].replaceable);
    }
    EXPECT_EQ(r.apply_one({entity(100, 46, 2)}), "The entity sound producer is unsupported.");
    EXPECT_EQ(r.apply_one({entity(100, 37, 6)}), "The entity sound producer is unsupported.");
    EntityCue bare = entity(100, 37, 1);
    // The same cue was accepted at priority 1 above, so this field alone brings the refusal.
    bare.raw_words = 0;
    EXPECT_EQ(r.apply_one({bare}), "The entity cue has no raw producer words.");
}

TEST(CuePresentation, CueRulesAndTheirTexts) {
    Rig r;
    ActorCue speech_loop;
    speech_loop.team = speech_loop.checked_team = 1;
    speech_loop.kelbo = 1;
    // Word 20, Hello, with the loop bit added: 0x10000 + 0x14. Speech does not loop.
    speech_loop.cue = 0x10014;
    speech_loop.speech_selector = 1;
    ActorCue unchecked = effect(1, 1, 17);
    unchecked.checked_team = 2;
    ActorCue selector;
    selector.team = selector.checked_team = 1;
    selector.kelbo = 1;
    selector.cue = 17;
    selector.speech_selector = 2;
    // Set up like the Splash cue that the next test accepts as word 25; the water rule refuses
    // word 24.
    ActorCue water = effect(1, 1, 24);
    water.effect_mode = 0;
    water.water_selector = 1;
    water.water_volume = 0x8000;
    ActorCue stranger = effect(6, 1, 17);
    struct Case {
        preparation::Emission emission;
        std::string_view text;
    };
    // Several rows sit next to an accepted neighbour. Sizzle, word 23, fails at priority 2 but
    // plays at 3 and 5; raw word 17 fails at priority 6 but plays at 2; a common cue may carry the
    // loop bit on word 0x15 but not on 0x11.
    const std::vector<Case> cases{
        {effect(1, 1, 0x10001), "The committed cue has unsupported playback flags."},  // CrowdPart1 does not loop
        {speech_loop, "The committed cue has unsupported playback flags."},
        {effect(1, 1, 23, 2), "The committed effect kind is unsupported."},
        {raw(1, 1, 46, 2), "The committed raw match effect is unsupported."},
        {raw(1, 1, 17, 6), "The committed raw match effect is unsupported."},
        {unchecked, "Committed movement cue identity is unsupported."},
        {selector, "Committed movement cue identity is unsupported."},
        {water, "The committed water sound parameters are unsupported."},
        {stranger, "Committed actor has no speech bank binding."},
        {CommonCue{CueSource{CueSource::kTeam, 1, {}}, {20, 3, kUnit, kUnit, 0}, 1, 1},
         "Direct speech needs an actual actor source."},
        {CommonCue{CueSource{CueSource::kEnvironment, 0, {}}, {87, 3, kUnit, kUnit, 0}, 0, 0},
         "The common cue identity or playback flags are unsupported."},
        {CommonCue{CueSource{CueSource::kEnvironment, 0, {}}, {0x10011, 3, kUnit, kUnit, 0}, 0, 0},
         "The common cue identity or playback flags are unsupported."},
        {preparation::Failure{"The projection's own text."}, "The projection's own text."},
    };
    // One record per case, so each text is the result of its own emission only.
    for (const Case& c : cases) EXPECT_EQ(r.apply_one({c.emission}), c.text);
    EXPECT_EQ(r.sounding(), 0u);

    // A failure does not stop the record's other cues; the last one is shown.
    EXPECT_EQ(r.apply_one({cases[0].emission, effect(1, 1, 17), cases[2].emission}), cases[2].text);
    EXPECT_EQ(r.sounding(), 1u);
}

TEST(CuePresentation, PrioritiesFrequenciesAndVolumesReachTheSlots) {
    Rig r;
    // Needs a handle that is held: zero would wrap around in the subtraction.
    const auto slot_of = [&](std::uint32_t handle) { return r.audio.voices.slots()[r.audio.voices.entry(handle - 1).slot]; };
    ASSERT_EQ(r.apply_one({effect(1, 1, 23, 5)}), "");  // Sizzle at priority 5: double speed
    EXPECT_EQ(slot_of(r.audio.actor_voices.back().handle).frequency, 22050);
    EXPECT_EQ(slot_of(r.audio.actor_voices.back().handle).priority, 5);
    ASSERT_EQ(r.apply_one({effect(1, 2, 23, 3)}), "");
    EXPECT_EQ(slot_of(r.audio.actor_voices.back().handle).frequency, 11025);
    ActorCue splash = effect(1, 3, 25);
    splash.effect_mode = 0;
    splash.water_selector = 1;
    splash.water_volume = 0x8000;
    ASSERT_EQ(r.apply_one({splash}), "");
    // `effect` filled in priority 3, yet the slot shows 0: a water cue does not take its priority
    // from that field.
    EXPECT_EQ(slot_of(r.audio.actor_voices.back().handle).priority, 0);
    ActorCue plain = effect(1, 4, 37);
    plain.effect_mode = 0;
    ASSERT_EQ(r.apply_one({plain}), "");
    EXPECT_EQ(slot_of(r.audio.actor_voices.back().handle).priority, 3);

    // A non-direct common cue plays once without a handle, its loop bit dropped.
    const std::size_t held = r.audio.actor_voices.size();
    ASSERT_EQ(r.apply_one({CommonCue{CueSource{CueSource::kEnvironment, 0, {}}, {0x10015, 4, kUnit, kUnit, 0}, 0, 0}}),
              "");
    EXPECT_EQ(r.audio.actor_voices.size(), held);
    EXPECT_EQ(r.sounding(), held + 1);
    const auto& slots = r.audio.voices.slots();
    // 0x10015 without the loop bit is 0x15, which is 21.
    EXPECT_TRUE(std::ranges::any_of(slots, [](const auto& s) { return s.active && s.word == 21 && !s.has_handle; }));
    // A direct one speaks from the actor's bank, the default bank standing in.
    ASSERT_EQ(
        r.apply_one({CommonCue{CueSource{CueSource::kActor, 2, {1, 0}}, {20, 3, kUnit, kUnit, 0}, 1, 1}}), "");
    ASSERT_TRUE(r.status.bank_speech);
    EXPECT_EQ(r.status.bank_speech->cue, "Hello");
}

TEST(CuePresentation, TheThirtyThirdHeldVoiceFindsNoHandle) {
    Rig r(std::make_unique<KeepingBackend>());
    std::vector<preparation::Emission> loops;
    // Eight kelbos of four teams fill exactly 32 handles with one loop each. Team 5 is left free
    // to ask for the next one.
    for (std::uint32_t k = 1; k <= 8; ++k)
        for (std::uint32_t t = 1; t <= 4; ++t) loops.push_back(effect(t, k, kUzi));
    ASSERT_EQ(r.apply_one(loops), "");
    EXPECT_EQ(r.audio.actor_voices.size(), 32u);
    EXPECT_EQ(r.audio.voices.free_handles(), 0u);
    EXPECT_EQ(r.apply_one({effect(5, 1, kUzi)}), "All original presentation handles are retained.");
    // The refused cue pushes nobody out; all 32 earlier voices keep their handles.
    EXPECT_EQ(r.audio.actor_voices.size(), 32u);
    // A cue that replaces a held voice gives its handle back first.
    EXPECT_EQ(r.apply_one({effect(1, 1, 0x10015)}), "");
    EXPECT_EQ(r.audio.actor_voices.size(), 32u);
}

TEST(CuePresentation, SustainedAndPresenceListsEndTheirVoices) {
    Rig r;
    // Voices are stored in this order, and the checks below rely on it: kelbo 1's loop, its
    // one-shot, kelbo 2's loop, entity 100, entity 101.
    ASSERT_EQ(r.apply_one({effect(1, 1, kUzi), effect(1, 1, 17), effect(1, 2, kUzi), entity(100, 37, 0),
                           entity(101, 37, 1)}),
              "");
    ASSERT_EQ(r.audio.actor_voices.size(), 5u);
    // No lists: everything goes on.
    r.apply(r.commit({}));
    EXPECT_EQ(r.audio.actor_voices.size(), 5u);

    // Kelbo 2 no longer sustains its loop; kelbo 1's one-shot goes on.
    auto sustained = r.commit({});
    // The list names team 1, kelbo 1. It governs loops only, so the one-shot and both entity
    // voices are untouched and four of the five remain.
    sustained.sustained_actors = std::vector<preparation::ActorAudioIdentity>{{1, 1}};
    r.apply(sustained);
    ASSERT_EQ(r.audio.actor_voices.size(), 4u);
    EXPECT_TRUE(std::ranges::none_of(r.audio.actor_voices, [](const ActorVoice& v) { return v.kelbo == 2; }));

    // Entities gone: the replaceable voice ends, the other one sounds on.
    auto gone = r.commit({});
    // A list that is present but empty says that no entity is left, whereas an absent one, as in
    // the records before, changes nothing.
    gone.entity_presence = EntityPresence{};
    r.apply(gone);
    ASSERT_EQ(r.audio.actor_voices.size(), 3u);
    EXPECT_EQ(r.audio.actor_voices.back().source.entity, 101u);

    // A volume update reaches the actor's looping voice.
    auto louder = r.commit({});
    louder.volume_updates = {{1, 1, 0x8000}};
    r.apply(louder);
    // Still the first entry, because removing the others kept the order.
    const auto& looping = r.audio.actor_voices[0];
    EXPECT_EQ(r.audio.voices.slots()[r.audio.voices.entry(looping.handle - 1).slot].volume, 0x8000);
    EXPECT_EQ(r.problem, "");
}

TEST(CuePresentation, TheCrowdFollowsItsLevelAndResetEndsEverything) {
    Rig r;
    auto crowd = r.commit({effect(1, 1, kUzi)});
    // The last value is the crowd's level. Above zero it starts two crowd voices, which with the
    // actor's loop makes three on the host.
    crowd.environment = EnvironmentAudio{{}, 0, 0x8000};
    r.apply(crowd);
    EXPECT_EQ(r.problem, "");
    EXPECT_EQ(r.audio.environment[2].active, 1u);
    EXPECT_EQ(r.audio.environment[3].active, 1u);
    EXPECT_EQ(r.sounding(), 3u);
    auto quiet = r.commit({});
    // Level zero ends both crowd voices; the actor's loop is not affected.
    quiet.environment = EnvironmentAudio{{}, 0, 0};
    r.apply(quiet);
    EXPECT_EQ(r.audio.environment[2].active, 0u);
    EXPECT_EQ(r.sounding(), 1u);

    // Takes the host because the voices sounding there have to end together with the handles and
    // the cached bytes.
    r.audio.reset(r.host);
    EXPECT_EQ(r.sounding(), 0u);
    EXPECT_TRUE(r.audio.actor_voices.empty());
    EXPECT_EQ(r.audio.voices.free_handles(), platform::kPresentationHandles);
    EXPECT_EQ(r.audio.cache.total(), 0u);
}

TEST(CuePresentation, TheNoticeKeepsTwoThousandFortyEightCharacters) {
    Rig r;
    std::string text(2000, 'a');
    for (int i = 0; i < 100; ++i) text += "\xC3\xA9";  // é, two bytes each
    // The problem text keeps all 2100 characters; only the notice in the page status is shortened.
    ASSERT_EQ(r.apply_one({preparation::Failure{text}}), text);
    ASSERT_TRUE(r.status.audio_failure);
    // The bound counts characters, not bytes: 2000 letters leave room for 48 of the é, 96 bytes,
    // so 2096 bytes remain. A cut at 2048 bytes would have kept only 24 of them.
    EXPECT_EQ(*r.status.audio_failure, text.substr(0, 2000 + 2 * 48));
    EXPECT_EQ(audio_notice_text("short"), "short");
}

}  // namespace
}  // namespace kx::client::cue_audio
