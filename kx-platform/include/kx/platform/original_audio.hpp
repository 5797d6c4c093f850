// The voice manager of the original game's cues: eight voice slots taken by
// priority, as the original mixer had them, and 32 presentation handles
// through which a caller keeps a looping or long cue under control after it
// started. It owns no voice itself: a started cue lives in the audio host's
// voice list with its slot number, and every operation is handed the host.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>

#include "kx/base/display.hpp"
#include "kx/platform/audio_host.hpp"
#include "kx/platform/voice_plan.hpp"

namespace kx::platform {

inline constexpr std::size_t kOriginalSlots = 8;
inline constexpr std::size_t kPresentationHandles = 32;
inline constexpr std::uint32_t kMaxCueId = 499;
inline constexpr std::int32_t kMaxGainIndex = 64;

// A cue's checked audio as it arrives; taken by the operation it is handed to
// and dropped on every refusal.
struct OriginalSample {
    AudioSource source;
    std::uint16_t id = 0;
    std::uint8_t category = 0;  // 1 Effects or 2 Speech; 0 none
};

struct OriginalAudioError {
    enum class Kind : std::uint8_t {
        Audio,
        Request,
        GainIndex,
        SampleMismatch,
        NoCategory,
        Priority,
        HandlesExhausted,
        HandleNotAllocated,
    };
    Kind kind = Kind::Audio;
    AudioError audio = AudioError::OutputUnavailable;  // Audio
    OriginalRequestError request;                      // Request
    std::int64_t value = 0;                            // the index of GainIndex, the handle of HandleNotAllocated

    static OriginalAudioError of(AudioError error) { return {Kind::Audio, error, {}, 0}; }
    static OriginalAudioError of(Kind kind, std::int64_t value = 0) { return {kind, {}, {}, value}; }
    std::string to_string() const;
};

class OriginalAudio {
public:
    struct Slot {
        std::int32_t priority = -1;  // -1: empty
        std::uint32_t word = 0;
        std::int32_t volume = 0;     // 16.16, scaled
        std::int32_t frequency = 0;  // Hz
        bool has_handle = false;
        std::uint8_t handle_index = 0;
        bool active = false;
    };
    struct Entry {
        bool playing = false;  // in `slot`; false: ended or unused
        std::uint8_t slot = 0;
    };

    OriginalAudio();

    // Starts a cue in a slot without a handle; the slot number.
    [[nodiscard]] std::expected<std::uint8_t, OriginalAudioError> play(AudioHost& host, const OriginalRequest& request,
                                                                       OriginalSample sample, bool keep);
    // Starts a cue that stays in the host until its handle is released; the
    // handle, from 1 to 32.
    [[nodiscard]] std::expected<std::uint32_t, OriginalAudioError> present(AudioHost& host,
                                                                           const OriginalRequest& request,
                                                                           OriginalSample sample);
    // `volume` is taken as already scaled.
    [[nodiscard]] std::expected<void, OriginalAudioError> set_presentation_volume(AudioHost& host, std::uint32_t handle,
                                                                                  std::int32_t volume);
    [[nodiscard]] std::expected<void, OriginalAudioError> release_presentation(AudioHost& host, std::uint32_t handle);
    // Frees the slots whose voices have left the host, after sweeping the
    // host's output; the output's state.
    OutputState reap_finished(AudioHost& host);

    const std::array<Slot, kOriginalSlots>& slots() const { return slots_; }
    const Entry& entry(std::size_t index) const { return entries_[index]; }
    bool allocated(std::size_t index) const { return allocated_[index]; }
    std::size_t free_handles() const { return free_count_; }
    std::int32_t master_gain() const { return master_gain_; }

private:
    std::uint8_t choose_slot() const;
    // The slot's cue ended: its handle's entry ends (the handle stays
    // allocated) and the slot is empty again.
    void end_slot(std::uint8_t slot);
    static bool valid_handle(std::uint32_t handle) { return handle - 1 < kPresentationHandles; }

    std::array<Entry, kPresentationHandles> entries_{};
    std::array<bool, kPresentationHandles> allocated_{};
    std::array<Slot, kOriginalSlots> slots_{};
    std::array<std::uint8_t, kPresentationHandles> free_{};
    std::size_t free_count_ = 0;
    std::int32_t master_gain_ = kUnity;
};

}  // namespace kx::platform

template <>
inline constexpr bool kx::base::enable_display<kx::platform::OriginalAudioError> = true;
