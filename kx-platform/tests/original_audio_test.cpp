// The original cue voices over a host whose backend records the voices it
// starts: slot choice by priority, the presentation handles' stack, the
// original volumes and frequencies as gains and playback speeds, and what
// each refusal leaves untouched.
#include "kx/platform/original_audio.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "fake_backend.hpp"

namespace kx::platform {
namespace {

// Drives OriginalAudio against a fake host and checks its slots, its handles and the controls of
// the voices it started after each call. A Rig pairs a fresh OriginalAudio with that host, so slot
// numbers start again from 0 in every test. Requests go in through play(), which reports a slot,
// or through present(), which reports a handle. Tests then end a sound by setting drained or a
// status by hand, and reap_finished() or the next play() brings the slots up to date.
constexpr std::uint8_t kEffects = 1;
constexpr std::uint8_t kSpeech = 2;

// The identity sits in the low 16 bits of the word and the flag bits are OR-ed in above it. kUnity
// stands for 1.0 in 16.16 fixed point, so a default request changes neither volume nor frequency.
OriginalRequest request(std::uint16_t id, std::int32_t priority = 0, std::uint32_t bits = 0) {
    return OriginalRequest{id | bits, priority, kUnity, kUnity, 0};
}

// The reader is null because these tests depend only on the id, the category and the declared
// length.
OriginalSample sample(std::uint16_t id, std::uint8_t category = kEffects, std::uint64_t length = 100) {
    return OriginalSample{AudioSource{nullptr, length, AudioFormat::Wav}, id, category};
}

struct Rig : testing::FakeHost {
    OriginalAudio audio;
    // Indexed by order of starting, not by slot. The two agree only until a slot is used a second
    // time: after one displacement from eight full slots, started[8] is the newcomer.
    VoiceControls& voice(std::size_t i) { return *backend->started[i].controls; }
    VoiceControls& last() { return *backend->started.back().controls; }
    // Folds both outcomes into one string, a slot number or the error text, so a single comparison
    // covers success and refusal.
    std::string play(const OriginalRequest& r, OriginalSample s) {
        auto played = audio.play(host, r, std::move(s), false);
        return played ? std::to_string(*played) : played.error().to_string();
    }
    std::vector<std::int32_t> priorities() const {
        std::vector<std::int32_t> out;
        for (const auto& s : audio.slots()) out.push_back(s.priority);
        return out;
    }
};

TEST(OriginalAudio, TheLowestPriorityGivesWayAndTiesGoToTheLastSlot) {
    Rig r;
    const std::int32_t held[] = {5, 3, 3, 7, 3, 9, 8, 6};
    // With free slots left, cues fill them in order whatever their priority.
    for (std::uint8_t s = 0; s < 8; ++s) ASSERT_EQ(r.play(request(1, held[s]), sample(1)), std::to_string(s));
    // The lowest held priority is 3, in slots 1, 2 and 4. An equal priority is enough to displace,
    // and the last of the tied slots is taken.
    EXPECT_EQ(r.play(request(2, 3), sample(2)), "4");
    EXPECT_TRUE(r.voice(4).stopped.load());  // the displaced cue
    EXPECT_EQ(r.audio.slots()[4].word, 2u);

    const auto before = r.priorities();
    // Priority 2 is below every held one, so nothing gives way. The start count stays at nine,
    // eight fills and one displacement, which shows the refusal comes before the backend is asked.
    EXPECT_EQ(r.play(request(3, 2), sample(3)), "All original voices have higher priority.");
    EXPECT_EQ(r.priorities(), before);
    EXPECT_EQ(r.host.voices.size(), 8u);
    EXPECT_EQ(r.backend->started.size(), 9u);

    // A slot whose cue ended is the first free one again.
    r.voice(2).drained = true;
    // Even priority -5 gets in, because a free slot is used without comparing priorities. No
    // reap_finished() is needed first: play() notices the drained voice itself.
    EXPECT_EQ(r.play(request(4, -5), sample(4)), "2");
}

TEST(OriginalAudio, RequestsThatDoNotMatchTheirSampleAreRefused) {
    const struct {
        std::uint32_t word;
        std::uint16_t sample_id;
        std::uint8_t category;
        const char* text;
    } cases[] = {
        {0, 0, kEffects, "Audio sample does not match its registered source."},
        {500, 500, kEffects, "Audio sample does not match its registered source."},
        {5 | kLoopBit, 6, kEffects, "Audio sample does not match its registered source."},
        {499, 499, 0, "Original cues require Effects or Speech."},
        {499, 499, kSpeech, "0"},
        {0x12340000u | 7, 7, kEffects, "0"},  // bits above the identity are carried, not compared
    };
    for (const auto& c : cases) {
        Rig r;
        // The word is replaced whole, since the table's words already carry their flag bits.
        // Identities 1 to 499 pass; 0 and 500 fail even when the sample's id agrees.
        OriginalRequest req = request(0);
        req.word = c.word;
        EXPECT_EQ(r.play(req, sample(c.sample_id, c.category)), c.text) << c.word;
    }
    Rig closed;
    closed.host.state = OutputState::Closed;
    EXPECT_EQ(closed.play(request(1), sample(1)), "Audio output is unavailable; retry the device explicitly.");
    EXPECT_TRUE(closed.backend->started.empty());
}

TEST(OriginalAudio, OriginalVolumesAndFrequenciesBecomeGainsAndSpeeds) {
    // Full volume is three quarters of full gain: index 48, with or without
    // the absolute bit, at the category's factor.
    for (std::uint32_t bits : {0u, kAbsoluteVolumeBit}) {
        Rig r;
        // A setting of 50 gives the factor 0.5, which multiplies the gain of index 48.
        r.host.settings[kEffects] = {false, 50};
        ASSERT_EQ(r.play(request(1, 0, bits), sample(1)), "0");
        EXPECT_NEAR(r.last().gain.load(), 0.5f * 0.620155f, 1e-5f) << bits;
        // Three quarters of 0x10000 is 0xC000, and 0xC000 >> 10 is the index 48 behind the gain
        // above.
        EXPECT_EQ(r.audio.slots()[0].volume, 0xC000);
        EXPECT_FALSE(r.last().paused.load());
    }
    Rig r;
    OriginalRequest half = request(1);
    half.frequency = kUnity / 2;
    ASSERT_EQ(r.play(half, sample(1)), "0");
    // Half of 22,050 Hz is 11,025 Hz, and the playback speed is that frequency over the sample's
    // own rate, 0.5.
    EXPECT_EQ(r.audio.slots()[0].frequency, 11025);
    EXPECT_FLOAT_EQ(r.last().speed.load(), 0.5f);
    EXPECT_FALSE(r.backend->started.back().looped);

    // 0x100 of 22,050 Hz is 86 Hz, below what a voice plays: the voice is
    // stopped, the slot stays empty.
    OriginalRequest low = request(2, 0, kLoopBit);
    low.frequency = 0x100;
    EXPECT_EQ(r.play(low, sample(2)), "This original frequency or loop request is unsupported by the audio backend.");
    EXPECT_TRUE(r.backend->started.back().looped);
    // The voice had already been started when its speed was refused, so it has to be stopped
    // explicitly or it would sound without a slot or host entry to control it.
    EXPECT_TRUE(r.last().stopped.load());
    EXPECT_FALSE(r.audio.slots()[1].active);
    EXPECT_EQ(r.host.voices.size(), 1u);

    EXPECT_EQ(voice_plan::index_gain(0), 0.0f);
    EXPECT_EQ(voice_plan::index_gain(64), 1.0f);
    // The expected gains fit a loss of 10 dB for each halving of the index: 32 is one halving from
    // 64, giving 0.3162, and 1 is six halvings, 60 dB, giving 0.001. Index 0 is outside that curve
    // and is plain silence.
    EXPECT_NEAR(voice_plan::index_gain(32), 0.3162f, 1e-4f);
    EXPECT_NEAR(voice_plan::index_gain(1), 0.001f, 1e-6f);
}

TEST(OriginalAudio, TheVoicePlanRefusesADivisionItCannotMake) {
    EXPECT_EQ(voice_plan::parameters(request(1), 22050, kUnity, 0).error().to_string(), "FrequencyDivisionByZero");
    OriginalRequest lowest = request(1);
    lowest.frequency = std::numeric_limits<std::int32_t>::min();
    // INT32_MIN divided by -1 would be 2^31, one more than a 32-bit signed integer holds, so it
    // needs its own refusal beside division by zero.
    EXPECT_EQ(voice_plan::parameters(lowest, 0x10000, kUnity, -1).error().to_string(), "FrequencyDivisionOverflow");
    const OriginalAudioError wrapped{
        OriginalAudioError::Kind::Request, {}, {OriginalRequestError::Kind::InvalidId, 7}, 0};
    EXPECT_EQ(fmt::format("{}", wrapped), "Unsupported original audio request: InvalidId(7)");

    auto plan = voice_plan::parameters(request(9, 4, kLoopBit), 22050, kUnity / 2, 1);
    ASSERT_TRUE(plan.has_value());
    // 64 * 3/4 * 1/2 = 24. The master gain lowers only the index; the reported volume stays at
    // 0xC000.
    EXPECT_EQ(plan->gain_index, 24);  // half the master gain
    EXPECT_EQ(plan->volume, 0xC000u);
    EXPECT_EQ(plan->frequency, 22050);
    EXPECT_TRUE(plan->looped);
    EXPECT_EQ(plan->id, 9);
}

TEST(OriginalAudio, HandlesRunDownFromThirtyTwoAndComeBackWhenReleased) {
    Rig r;
    EXPECT_EQ(r.audio.present(r.host, request(1), sample(1)).value(), 32u);
    ASSERT_TRUE(r.audio.release_presentation(r.host, 32).has_value());
    EXPECT_TRUE(r.last().stopped.load());
    EXPECT_FALSE(r.audio.slots()[0].active);
    EXPECT_EQ(r.audio.release_presentation(r.host, 32).error().to_string(), "Presentation handle 32 is not allocated.");
    // All cues have priority 0, so handles 32 to 25 fill slots 0 to 7 and each later one takes
    // slot 7 from the handle before it.
    for (std::uint32_t handle = 32; handle >= 1; --handle)
        ASSERT_EQ(r.audio.present(r.host, request(1), sample(1)).value(), handle);  // each one displaces the last
    // The 33rd finds every handle retained and drops its sample.
    auto reader = std::make_shared<MemoryReader>(std::vector<std::uint8_t>{});
    const std::size_t started = r.backend->started.size();
    auto refused = r.audio.present(r.host, request(1), OriginalSample{{reader, 10, AudioFormat::Wav}, 1, kEffects});
    EXPECT_EQ(refused.error().to_string(), "All original presentation handles are retained.");
    // Only the local pointer is left, so the refused call kept no reference to the sample's
    // reader.
    EXPECT_EQ(reader.use_count(), 1);
    EXPECT_EQ(r.backend->started.size(), started);
    // The handle of a displaced cue stays allocated, ended; the first seven
    // cues still play in their slots.
    EXPECT_TRUE(r.audio.allocated(1));
    // entry() counts from 0: entry(1) belongs to handle 2, pushed out of slot 7 by handle 1, while
    // entry(31) belongs to handle 32, still in slot 0.
    EXPECT_FALSE(r.audio.entry(1).playing);
    EXPECT_TRUE(r.audio.entry(31).playing);
    EXPECT_TRUE(r.audio.release_presentation(r.host, 32).has_value());
    // The handle released last is handed out first.
    EXPECT_EQ(r.audio.present(r.host, request(1), sample(1)).value(), 32u);
}

TEST(OriginalAudio, APresentationsVolumeFollowsItsHandle) {
    Rig r;
    const std::uint32_t handle = r.audio.present(r.host, request(1), sample(1)).value();
    ASSERT_TRUE(r.audio.set_presentation_volume(r.host, handle, kUnity).has_value());
    EXPECT_EQ(r.last().gain.load(), 1.0f);  // index 64
    EXPECT_EQ(r.host.voices[0].gain_factor, 1.0f);

    // 66,560 >> 10 is 65 and -1024 >> 10 is -1, one step past either end of 0 to 64. A refusal
    // must leave both the live gain and the slot's stored volume alone.
    for (std::int32_t volume : {66'560, -1024}) {  // index 65, and an index below 0
        auto refused = r.audio.set_presentation_volume(r.host, handle, volume);
        EXPECT_EQ(refused.error().to_string(), fmt::format("Unsupported original gain index: {}", volume >> 10));
        EXPECT_EQ(r.last().gain.load(), 1.0f);
        EXPECT_EQ(r.audio.slots()[0].volume, kUnity);
    }
    // 0 and 33 lie outside the handle range, while handle - 1 is 31, a valid number that nobody
    // has been given.
    for (std::uint32_t wrong : {0u, 33u, handle - 1}) {
        EXPECT_EQ(r.audio.set_presentation_volume(r.host, wrong, kUnity).error().to_string(),
                  fmt::format("Presentation handle {} is not allocated.", wrong));
    }
    // A kept voice outlives its sound until the handle is released.
    r.last().drained = true;
    r.audio.reap_finished(r.host);
    EXPECT_TRUE(r.audio.slots()[0].active);
    // Once the voice has left the host the cue has ended: a volume changes nothing.
    r.last().status->store(1);
    r.audio.reap_finished(r.host);
    EXPECT_FALSE(r.audio.slots()[0].active);
    EXPECT_FALSE(r.audio.entry(handle - 1).playing);
    // The handle is still allocated after its cue ended, so the call succeeds without effect and
    // the handle must still be released.
    EXPECT_TRUE(r.audio.set_presentation_volume(r.host, handle, 0).has_value());
    EXPECT_TRUE(r.audio.release_presentation(r.host, handle).has_value());
}

TEST(OriginalAudio, ACueThatEndsFreesItsSlot) {
    Rig r;
    ASSERT_EQ(r.play(request(1), sample(1)), "0");
    r.audio.reap_finished(r.host);
    EXPECT_TRUE(r.audio.slots()[0].active);
    r.last().drained = true;
    r.audio.reap_finished(r.host);
    EXPECT_FALSE(r.audio.slots()[0].active);
    // -1 is what an empty slot holds, but active is the field to test, since a playing cue may
    // have a negative priority too.
    EXPECT_EQ(r.audio.slots()[0].priority, -1);
    EXPECT_TRUE(r.host.voices.empty());
}

TEST(OriginalAudio, SamplesUpToSixteenMebibytesPlay) {
    Rig r;
    // 16,777,216 is 2^24, and the limit is inclusive. The declared length decides, as there is no
    // reader to measure.
    EXPECT_EQ(r.play(request(1), sample(1, kEffects, 16'777'216)), "0");
    EXPECT_EQ(r.play(request(2), sample(2, kEffects, 16'777'217)),
              "Audio source exceeds the supported byte limit or is empty.");
    EXPECT_EQ(r.backend->started.size(), 1u);
}

TEST(OriginalAudio, InsertionWhilePausedWaitsAndWhileLostStops) {
    Rig r;
    r.host.paused = true;
    ASSERT_EQ(r.play(request(1), sample(1, kSpeech)), "0");
    EXPECT_TRUE(r.last().paused.load());

    // The device goes away while the voice starts.
    r.backend->lose_on_start = true;
    EXPECT_EQ(r.play(request(2), sample(2)), "Audio output was lost. Retry your device.");
    EXPECT_TRUE(r.last().stopped.load());
    EXPECT_EQ(r.host.state, OutputState::Lost);
    // Losing the output removes the earlier paused voice as well as the one being started; its
    // slot is cleared by the following reap_finished().
    EXPECT_TRUE(r.host.voices.empty());
    r.audio.reap_finished(r.host);
    EXPECT_FALSE(r.audio.slots()[0].active);
    // Inserting straight into a lost host is refused with the error code, without going through
    // OriginalAudio.
    EXPECT_EQ(r.host.insert_original_voice(3, kEffects, MixerVoice(std::make_shared<VoiceControls>(), 1), false, 1.0f),
              static_cast<std::uint8_t>(AudioError::OutputLost));
}

}  // namespace
}  // namespace kx::platform
