// The main thread's owner of the audio output and of every playing voice: the
// voice list in start order, the volume and mute of the three categories, the
// output state and the last error the pages show. A voice's controls (paused,
// stopped, gain) are single atomics shared with the output thread, so no
// main-thread operation waits for it.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <vector>

#include "kx/platform/audio.hpp"

namespace kx::platform {

inline constexpr std::uint8_t kNoAudioError = 255;  // also "started"
inline constexpr std::size_t kEffectsVoiceCapacity = 8;
inline constexpr std::size_t kOtherVoiceCapacity = 4;
inline constexpr std::size_t kReservedVoices = 21;

inline constexpr std::uint32_t kMinVoiceFrequency = 100;
inline constexpr std::uint32_t kMaxVoiceFrequency = 192'000;

// What a playing voice offers its owner.
class AudioVoice {
public:
    virtual ~AudioVoice() = default;
    // Plays at `frequency` Hz (0: at the recorded rate); UnsupportedRequest
    // outside 100 Hz through 192 kHz, leaving the speed as it was.
    [[nodiscard]] virtual std::expected<void, AudioError> set_frequency(std::uint32_t frequency) = 0;
    virtual void set_gain(float gain) = 0;
};

// What a playing voice shares with the output thread. A voice starts paused.
struct VoiceControls {
    std::atomic<bool> paused{true};
    std::atomic<bool> stopped{false};
    std::atomic<float> gain{1.0f};
    std::atomic<float> speed{1.0f};    // source frames played per recorded frame
    std::atomic<bool> drained{false};  // the player has no sound queued any more
    SourceStatus status = std::make_shared<std::atomic<std::uint8_t>>(0);
};

// One sound on the output; dropping it stops the sound.
class MixerVoice final : public AudioVoice {
public:
    MixerVoice(std::shared_ptr<VoiceControls> controls, std::uint32_t source_rate)
        : controls_(std::move(controls)), source_rate_(source_rate) {}
    MixerVoice(MixerVoice&&) noexcept = default;
    MixerVoice& operator=(MixerVoice&& other) noexcept;
    MixerVoice(const MixerVoice&) = delete;
    ~MixerVoice() override { stop(); }

    [[nodiscard]] std::expected<void, AudioError> set_frequency(std::uint32_t frequency) override;
    void set_gain(float gain) override { controls_->gain.store(gain, std::memory_order_release); }
    void stop() const;
    void set_paused(bool paused) const { controls_->paused.store(paused, std::memory_order_release); }
    const VoiceControls& controls() const { return *controls_; }
    std::uint32_t source_rate() const { return source_rate_; }

private:
    std::shared_ptr<VoiceControls> controls_;
    std::uint32_t source_rate_ = 0;
};

// The output as its owner drives it, all on the main thread: begin_open
// starts an opening without waiting for it, poll_open is asked once a frame
// until it answers, and close may come at any time.
class AudioBackend {
public:
    enum class Opening : std::uint8_t { Pending, Open };
    virtual ~AudioBackend() = default;
    // A paused voice playing the source, or why it cannot start.
    [[nodiscard]] virtual std::expected<MixerVoice, AudioError> start_voice(std::uint8_t category, AudioSource source,
                                                                            bool looped) = 0;
    [[nodiscard]] virtual std::expected<Opening, AudioError> begin_open() = 0;
    // The answer to a pending opening once there is one.
    [[nodiscard]] virtual std::optional<std::expected<void, AudioError>> poll_open() = 0;
    // The device failed while open, or the thread holding it ended.
    virtual bool lost() const = 0;
    virtual void close() = 0;
};

// A backend without a device: it never opens.
std::unique_ptr<AudioBackend> closed_backend();

struct CategorySetting {
    bool muted = false;
    std::uint8_t volume = 100;
};

// One entry of the host's voice list.
struct Active {
    std::optional<std::uint64_t> original_slot;  // set for a voice of an original cue
    MixerVoice voice;
    float gain_factor = 1.0f;
    bool keep = false;
    std::uint8_t category = 0;
};

enum class OutputState : std::uint8_t { Closed = 0, Open = 1, Lost = 3 };

struct OutputStatus {
    std::array<std::uint64_t, 3> voices{};  // Music, Effects, Speech
    std::uint8_t last_error = kNoAudioError;
    OutputState state = OutputState::Closed;
};

class AudioHost {
public:
    explicit AudioHost(std::unique_ptr<AudioBackend> backend = closed_backend());
    AudioHost(AudioHost&&) noexcept = default;
    AudioHost& operator=(AudioHost&&) noexcept = default;
    ~AudioHost();

    float category_factor(std::uint8_t category) const;
    // New settings, with every voice's gain set again.
    void apply_settings(const std::array<CategorySetting, 3>& settings);
    // Stops and removes the voices the predicate names, keeping the others' order.
    template <class Pred>
    void stop_voices(Pred pred) {
        std::erase_if(voices, [&](const Active& a) {
            if (!pred(a)) return false;
            a.voice.stop();
            return true;
        });
    }
    // The owner's opening protocol: the answer recorded, or the opening left pending.
    void open();

    bool original_present(std::uint64_t slot) const;
    // Stops and removes the original cue voice of the slot, if there is one.
    void stop_original(std::uint64_t slot);
    // Adopts a started original cue voice for the slot at `gain` before the
    // category factor: kNoAudioError, or OutputLost (the voice is then stopped).
    std::uint8_t insert_original_voice(std::uint8_t slot, std::uint8_t category, MixerVoice voice, bool keep,
                                       float gain);

    std::unique_ptr<AudioBackend> backend;
    std::vector<Active> voices;
    std::array<CategorySetting, 3> settings{};
    bool pending = false;
    bool paused = false;
    OutputState state = OutputState::Closed;
    std::uint8_t last_error = kNoAudioError;
};

// Plays a source on a category: kNoAudioError when it started, else the
// AudioError code (also kept as the host's last error). Exclusive stops the
// category's voices and lifts its capacity.
std::uint8_t play_menu_sound(AudioHost& host, std::uint8_t category, AudioSource source, bool exclusive, bool looped);
// Settles a pending opening, notices a lost device and sweeps finished or
// failed voices.
OutputStatus poll_audio_output(AudioHost& host);

// The same settling and sweep in one pass over the voices, for a caller that
// needs only the state and the original cue slots still sounding.
struct SweptOutput {
    OutputState state = OutputState::Closed;
    std::uint64_t original_slots = 0;  // bit s: a voice of slot s (below 64) remains
};
SweptOutput sweep_audio_output(AudioHost& host);

}  // namespace kx::platform
