// The opening handshake with the output thread over a scripted opening step:
// a step that waits at a gate, fails, throws, or opens a mixer without a
// device, and a stream whose release can be held back, so that every order
// of opening, polling and closing is shown without a sound card.
#include "kx/platform/mixer_backend.hpp"

#include <condition_variable>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "kx/testkit/wav.hpp"

namespace kx::platform {
namespace {

using namespace std::chrono_literals;

// Shut until the test opens it.
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    void release() {
        std::lock_guard g(m);
        open = true;
        cv.notify_all();
    }
    void pass() {
        std::unique_lock g(m);
        cv.wait(g, [&] { return open; });
    }
};

struct Script {
    enum class Outcome { Open, Fail, Throw };
    Outcome outcome = Outcome::Open;
    std::shared_ptr<Gate> opening = std::make_shared<Gate>();  // the step waits here first
    std::shared_ptr<Gate> release = std::make_shared<Gate>();  // a dropped stream waits here
    std::atomic<int> openings{0};
    std::atomic<int> released{0};
    std::vector<SharedFlag> lost_flags;  // one per opening, in order
    Script() {
        opening->release();
        release->release();
    }
};

struct FakeStream final : OutputStream {
    std::shared_ptr<Script> script;
    ~FakeStream() override {
        script->release->pass();
        ++script->released;
    }
};

struct ScriptedDriver final : OutputDriver {
    std::shared_ptr<Script> script;
    std::expected<OutputOpening::Step, AudioError> opening(SharedFlag lost) override {
        script->lost_flags.push_back(lost);
        return [s = script]() -> std::expected<OpenedOutput<std::shared_ptr<Mixer>>, AudioError> {
            ++s->openings;
            s->opening->pass();
            if (s->outcome == Script::Outcome::Throw) throw std::runtime_error("no device");
            if (s->outcome == Script::Outcome::Fail) return std::unexpected(AudioError::OutputUnavailable);
            auto stream = std::make_unique<FakeStream>();
            stream->script = s;
            return OpenedOutput<std::shared_ptr<Mixer>>{std::move(stream), std::make_shared<Mixer>(48000)};
        };
    }
};

struct MixerRig {
    std::shared_ptr<Script> script = std::make_shared<Script>();
    std::unique_ptr<MixerBackend> backend;
    MixerRig() {
        auto driver = std::make_unique<ScriptedDriver>();
        driver->script = script;
        backend = std::make_unique<MixerBackend>(std::move(driver));
    }
    // Polls as the frame does until the thread answers.
    std::expected<void, AudioError> answer() {
        for (int i = 0; i < 5000; ++i) {
            if (auto a = backend->poll_open()) return *a;
            std::this_thread::sleep_for(1ms);
        }
        ADD_FAILURE() << "no answer";
        return std::unexpected(AudioError::OutputLost);
    }
    void open() {
        ASSERT_EQ(backend->begin_open(), AudioBackend::Opening::Pending);
        ASSERT_TRUE(answer().has_value());
    }
    // begin_open once the old thread has finished; Busy until then.
    std::expected<AudioBackend::Opening, AudioError> reopen() {
        for (int i = 0; i < 5000; ++i) {
            auto r = backend->begin_open();
            if (r || r.error() != AudioError::Busy) return r;
            std::this_thread::sleep_for(1ms);
        }
        return std::unexpected(AudioError::Busy);
    }
};

bool eventually(const std::function<bool()>& condition) {
    for (int i = 0; i < 5000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

std::string opening_text(const std::expected<AudioBackend::Opening, AudioError>& r) {
    return r ? "(answered)" : std::string(audio_error_text(r.error()));
}

TEST(OutputHandshake, OpensOnceAndAnswersOnce) {
    MixerRig r;
    EXPECT_FALSE(r.backend->poll_open());  // nothing asked yet
    r.script->opening = std::make_shared<Gate>();
    EXPECT_EQ(r.backend->begin_open(), AudioBackend::Opening::Pending);
    EXPECT_EQ(r.backend->begin_open(), AudioBackend::Opening::Pending);  // still opening: no second thread
    EXPECT_FALSE(r.backend->poll_open());
    r.script->opening->release();
    ASSERT_TRUE(r.answer().has_value());
    EXPECT_TRUE(r.backend->mixer());
    EXPECT_FALSE(r.backend->poll_open());                             // the one answer has been given
    EXPECT_EQ(r.backend->begin_open(), AudioBackend::Opening::Open);  // open: nothing started
    EXPECT_EQ(r.script->openings.load(), 1);
    EXPECT_EQ(r.script->lost_flags.size(), 1u);
}

TEST(OutputHandshake, ANewOpeningWaitsForTheOldDeviceToBeReleased) {
    MixerRig r;
    r.open();
    r.script->release = std::make_shared<Gate>();  // the thread cannot drop its stream yet
    r.backend->close();
    EXPECT_FALSE(r.backend->mixer());
    EXPECT_EQ(opening_text(r.backend->begin_open()),
              "Previous audio requests are still finishing. Wait before retrying.");
    EXPECT_EQ(opening_text(r.backend->begin_open()),
              "Previous audio requests are still finishing. Wait before retrying.");
    EXPECT_TRUE(r.backend->closing());
    r.script->release->release();
    EXPECT_EQ(r.reopen(), AudioBackend::Opening::Pending);
    EXPECT_EQ(r.script->released.load(), 1);
    EXPECT_TRUE(r.answer().has_value());
    EXPECT_EQ(r.script->openings.load(), 2);
}

TEST(OutputHandshake, AThreadStoppedWhileOpeningReleasesWithoutAnswering) {
    MixerRig r;
    r.script->opening = std::make_shared<Gate>();
    ASSERT_EQ(r.backend->begin_open(), AudioBackend::Opening::Pending);
    r.backend->close();
    r.script->opening->release();
    EXPECT_TRUE(eventually([&] { return r.script->released.load() == 1; }));  // opened, then dropped at once
    EXPECT_FALSE(r.backend->poll_open());
    EXPECT_FALSE(r.backend->mixer());
    EXPECT_EQ(r.reopen(), AudioBackend::Opening::Pending);  // and the way is clear
}

TEST(OutputHandshake, AFailedOpeningAnswersOnceAndCloses) {
    for (auto outcome : {Script::Outcome::Fail, Script::Outcome::Throw}) {
        MixerRig r;
        r.script->outcome = outcome;
        ASSERT_EQ(r.backend->begin_open(), AudioBackend::Opening::Pending);
        // A thread that ends without answering reads as an unavailable output.
        const auto answer = r.answer();
        ASSERT_FALSE(answer.has_value());
        EXPECT_EQ(audio_error_text(answer.error()), "Audio output is unavailable. Check your device and retry.");
        // Its thread has ended while still registered: nothing new starts.
        EXPECT_EQ(r.backend->begin_open(), AudioBackend::Opening::Pending);
        EXPECT_FALSE(r.backend->poll_open());
        r.backend->close();
        for (int i = 0; i < 3; ++i) EXPECT_FALSE(r.backend->poll_open());
        EXPECT_EQ(r.script->openings.load(), 1);
        EXPECT_EQ(r.reopen(), AudioBackend::Opening::Pending);
        EXPECT_TRUE(eventually([&] { return r.script->openings.load() == 2; }));
    }
}

TEST(OutputHandshake, EachOpeningHasItsOwnLostFlag) {
    MixerRig r;
    r.open();
    r.backend->close();
    ASSERT_EQ(r.reopen(), AudioBackend::Opening::Pending);
    ASSERT_TRUE(r.answer().has_value());
    ASSERT_EQ(r.script->lost_flags.size(), 2u);
    r.script->lost_flags[0]->store(true);  // a late error of the old stream
    EXPECT_FALSE(r.backend->lost());
    EXPECT_EQ(r.backend->begin_open(), AudioBackend::Opening::Open);
    r.script->lost_flags[1]->store(true);
    EXPECT_TRUE(r.backend->lost());
    EXPECT_EQ(r.backend->start_voice(1, AudioSource{}, false).error(), AudioError::OutputLost);
}

// An opening marked lost while it holds the mixer is closed by the next
// begin_open, which then answers as after close rather than "opening" with
// no answer ever to come.
TEST(OutputHandshake, OpeningAgainAfterALossStartsAFreshThread) {
    MixerRig r;
    r.open();
    r.script->release = std::make_shared<Gate>();
    r.script->lost_flags[0]->store(true);
    EXPECT_EQ(opening_text(r.backend->begin_open()),
              "Previous audio requests are still finishing. Wait before retrying.");
    EXPECT_FALSE(r.backend->mixer());
    r.script->release->release();
    EXPECT_EQ(r.reopen(), AudioBackend::Opening::Pending);
    EXPECT_TRUE(r.answer().has_value());
    EXPECT_FALSE(r.backend->lost());
}

TEST(OutputHandshake, DroppingTheBackendReleasesTheDevice) {
    MixerRig r;
    r.open();
    auto script = r.script;
    r.backend.reset();
    EXPECT_EQ(script->released.load(), 1);  // waited for, within its bound
}

// The host over the handshake, with the mixer run by hand in place of a
// device's callback.
struct HostRig {
    MixerRig rig;
    MixerBackend* backend = rig.backend.get();
    AudioHost host{std::move(rig.backend)};
    explicit HostRig(Script::Outcome outcome = Script::Outcome::Open) {
        rig.script->outcome = outcome;
        host.open();
        EXPECT_TRUE(host.pending);
        EXPECT_TRUE(eventually([&] {
            poll_audio_output(host);
            return !host.pending;
        }));
        EXPECT_EQ(host.state == OutputState::Open, outcome == Script::Outcome::Open);
    }
    std::vector<float> mix(std::size_t frames) {
        std::vector<float> out(frames * kMixerChannels);
        backend->mixer()->mix(out);
        return out;
    }
};

// `frames` frames of one constant value at the mixer's own rate.
AudioSource level(float value, std::size_t frames, std::uint32_t rate = 48000) {
    std::vector<std::int16_t> samples(frames, static_cast<std::int16_t>(value * 32768.0f));
    auto bytes = testkit::write_wav(samples, {1, rate});
    const std::uint64_t length = bytes.size();
    return AudioSource{std::make_shared<MemoryReader>(std::move(bytes)), length, AudioFormat::Wav};
}

TEST(HostOverTheHandshake, TheOwnersProtocolSettlesTheOpeningAndTheLoss) {
    HostRig r;
    EXPECT_FALSE(r.host.pending);
    EXPECT_EQ(r.host.last_error, kNoAudioError);
    ASSERT_EQ(play_menu_sound(r.host, 0, level(0.25f, 4800), false, false), kNoAudioError);

    r.rig.script->release = std::make_shared<Gate>();
    r.rig.script->lost_flags[0]->store(true);  // the device went away
    const OutputStatus lost = poll_audio_output(r.host);
    EXPECT_EQ(lost.state, OutputState::Lost);
    EXPECT_EQ(audio_error_text(static_cast<AudioError>(lost.last_error)), "Audio output was lost. Retry your device.");
    EXPECT_TRUE(r.host.voices.empty());
    // A retry while the old thread still releases the device.
    r.host.open();
    EXPECT_EQ(r.host.state, OutputState::Closed);
    EXPECT_FALSE(r.host.pending);
    EXPECT_EQ(audio_error_text(static_cast<AudioError>(r.host.last_error)),
              "Previous audio requests are still finishing. Wait before retrying.");
    r.rig.script->release->release();
    EXPECT_TRUE(eventually([&] {
        r.host.open();
        return r.host.pending;
    }));
    EXPECT_TRUE(eventually([&] { return poll_audio_output(r.host).state == OutputState::Open; }));
    EXPECT_EQ(r.host.last_error, kNoAudioError);

    // A failed opening: the host closes and keeps the error.
    HostRig failing(Script::Outcome::Fail);
    EXPECT_EQ(failing.host.state, OutputState::Closed);
    EXPECT_EQ(audio_error_text(static_cast<AudioError>(failing.host.last_error)),
              "Audio output is unavailable. Check your device and retry.");
    EXPECT_FALSE(failing.backend->mixer());
    EXPECT_TRUE(eventually([&] { return failing.backend->begin_open().has_value(); }));  // closed, so it may retry
}

TEST(HostOverTheHandshake, TheMixerHoldsTwentyTwoSourcesAtOnce) {
    HostRig r;
    for (int i = 0; i < 22; ++i) ASSERT_EQ(play_menu_sound(r.host, 0, level(0.01f, 10), false, false), kNoAudioError);
    EXPECT_EQ(audio_error_text(static_cast<AudioError>(play_menu_sound(r.host, 0, level(0.01f, 10), false, false))),
              "Previous audio requests are still finishing. Wait before retrying.");
    r.mix(64);  // every source plays to its end and leaves the mixer
    EXPECT_EQ(poll_audio_output(r.host).voices[0], 0u);
    EXPECT_EQ(play_menu_sound(r.host, 0, level(0.01f, 10), false, false), kNoAudioError);
}

TEST(HostOverTheHandshake, APausedHostKeepsSpeechSilentAndMusicPlaying) {
    HostRig r;
    r.host.paused = true;
    ASSERT_EQ(play_menu_sound(r.host, 2, level(0.5f, 4800), false, false), kNoAudioError);
    ASSERT_EQ(play_menu_sound(r.host, 0, level(0.25f, 4800), false, false), kNoAudioError);
    for (float s : r.mix(480)) ASSERT_EQ(s, 0.25f);
    r.host.voices[0].voice.set_paused(false);
    for (float s : r.mix(480)) ASSERT_EQ(s, 0.75f);
}

// A voice's frequency is the mixer's stepping through its source: at half
// the recorded rate every source frame lasts two output frames.
TEST(HostOverTheHandshake, AVoicePlaysAtItsFrequency) {
    HostRig r;
    std::vector<std::int16_t> ramp{1024, 2048, 3072, 4096, 5120, 6144};
    auto bytes = testkit::write_wav(ramp, {1, 48000});
    const std::uint64_t length = bytes.size();
    auto voice =
        r.backend->start_voice(1, {std::make_shared<MemoryReader>(std::move(bytes)), length, AudioFormat::Wav}, false);
    ASSERT_TRUE(voice.has_value());
    ASSERT_TRUE(voice->set_frequency(24000).has_value());
    voice->set_paused(false);
    const std::vector<float> out = r.mix(6);
    const float a = 1024 / 32768.0f;
    EXPECT_EQ(out, (std::vector<float>{a, a, a, a, 2 * a, 2 * a, 2 * a, 2 * a, 3 * a, 3 * a, 3 * a, 3 * a}));

    const struct {
        std::uint32_t frequency;
        bool supported;
        float speed;
    } cases[] = {
        {99, false, 0.5f}, {0, true, 1.0f}, {100, true, 100 / 48000.0f}, {192000, true, 4.0f}, {192001, false, 4.0f}};
    for (const auto& c : cases) {
        const auto set = voice->set_frequency(c.frequency);
        EXPECT_EQ(set.has_value(), c.supported) << c.frequency;
        if (!set) {
            EXPECT_EQ(audio_error_text(set.error()),
                      "This original frequency or loop request is unsupported by the audio backend.");
        }
        EXPECT_EQ(voice->controls().speed.load(), c.speed) << c.frequency;
    }
}

}  // namespace
}  // namespace kx::platform
