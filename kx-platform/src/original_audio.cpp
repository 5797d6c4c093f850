// Slot choice by priority, the presentation handles' free stack, and the
// hand-over of each started cue voice to the audio host.
#include "kx/platform/original_audio.hpp"

#include <utility>

#include <fmt/format.h>

namespace kx::platform {
namespace {

using Kind = OriginalAudioError::Kind;

std::unexpected<OriginalAudioError> refuse(Kind kind, std::int64_t value = 0) {
    return std::unexpected(OriginalAudioError::of(kind, value));
}
std::unexpected<OriginalAudioError> refuse(AudioError error) { return std::unexpected(OriginalAudioError::of(error)); }

// The cast turns a negative index into a large unsigned number, so one comparison refuses both
// ends: -1 becomes 4294967295.
bool out_of_table(std::int32_t index) { return static_cast<std::uint32_t>(index) > kMaxGainIndex; }

}  // namespace

std::string OriginalAudioError::to_string() const {
    switch (kind) {
        case Kind::Audio: return std::string(audio_error_text(audio));
        case Kind::Request: return fmt::format("Unsupported original audio request: {}", request);
        case Kind::GainIndex: return fmt::format("Unsupported original gain index: {}", value);
        case Kind::SampleMismatch: return "Audio sample does not match its registered source.";
        case Kind::NoCategory: return "Original cues require Effects or Speech.";
        case Kind::Priority: return "All original voices have higher priority.";
        case Kind::HandlesExhausted: return "All original presentation handles are retained.";
        case Kind::HandleNotAllocated: return fmt::format("Presentation handle {} is not allocated.", value);
    }
    return {};
}

// The stack is popped from its end, so the first handle given out is the one of the highest index,
// kPresentationHandles - 1.
OriginalAudio::OriginalAudio() {
    for (std::size_t i = 0; i < kPresentationHandles; ++i) free_[i] = static_cast<std::uint8_t>(i);
    free_count_ = kPresentationHandles;
}

// An empty slot wins at once; otherwise the lowest priority is picked, and with priorities 5, 3, 3
// that is the third slot. The slot may still outrank the new cue, so play() compares the two
// before taking it.
std::uint8_t OriginalAudio::choose_slot() const {
    for (std::uint8_t s = 0; s < kOriginalSlots; ++s)
        if (!slots_[s].active) return s;
    std::uint8_t lowest = 0;
    for (std::uint8_t s = 1; s < kOriginalSlots; ++s)
        if (slots_[s].priority <= slots_[lowest].priority) lowest = s;  // ties go to the later slot
    return lowest;
}

// Frees the slot's record only: the caller stops the host's voice if it still sounds. The handle's
// entry must be marked first, because the reset wipes has_handle and handle_index. The handle
// itself stays allocated until release_presentation().
void OriginalAudio::end_slot(std::uint8_t slot) {
    if (slots_[slot].has_handle) entries_[slots_[slot].handle_index].playing = false;
    slots_[slot] = Slot{};
}

// Returns the slot now playing. Refusals up to the priority check leave running cues alone; after
// that the displaced cue is gone, and a voice already started has to be stopped on every way out.
std::expected<std::uint8_t, OriginalAudioError> OriginalAudio::play(AudioHost& host, const OriginalRequest& request,
                                                                    OriginalSample sample, bool keep) {
    // Slots of voices that have ended are freed first, so that choose_slot() does not displace a
    // running cue while a finished one still holds a slot.
    if (reap_finished(host) != OutputState::Open) return refuse(AudioError::OutputNotOpen);
    const std::uint32_t id = request.word & kCueIdMask;
    if (id < 1 || id > kMaxCueId || id != sample.id) return refuse(Kind::SampleMismatch);
    if (sample.category != 1 && sample.category != 2) return refuse(Kind::NoCategory);
    const std::uint8_t slot = choose_slot();
    if (slots_[slot].active) {
        // Only a strictly higher priority holds its slot: against a lowest priority of 4, a
        // request of 4 displaces it and a request of 3 is refused.
        if (slots_[slot].priority > request.priority) return refuse(Kind::Priority);
        // Displaced before the checks below, so a later refusal leaves the slot empty.
        end_slot(slot);
        host.stop_original(slot);
    }
    // Only a loss since the sweep above can have closed the output.
    if ((host.state != OutputState::Open || host.backend->lost()) &&
        sweep_audio_output(host).state != OutputState::Open)
        return refuse(AudioError::OutputNotOpen);
    if (sample.source.length > kCueInputMaxBytes) return refuse(AudioError::SourceSize);

    auto voice = host.backend->start_voice(sample.category, std::move(sample.source), (request.word & kLoopBit) != 0);
    if (!voice) {
        host.last_error = static_cast<std::uint8_t>(voice.error());
        return refuse(voice.error());
    }
    // The plan needs the decoder's sample rate, so it can only be made once the voice has started.
    // A divisor of 1 leaves divided_frequency equal to frequency.
    auto plan = voice_plan::parameters(request, voice->source_rate(), master_gain_, 1);
    if (!plan) {
        voice->stop();
        return std::unexpected(OriginalAudioError{Kind::Request, {}, plan.error(), 0});
    }
    if (out_of_table(plan->gain_index)) {
        voice->stop();
        return refuse(Kind::GainIndex, plan->gain_index);
    }
    if (auto tuned = voice->set_frequency(static_cast<std::uint32_t>(plan->divided_frequency)); !tuned) {
        voice->stop();
        return refuse(tuned.error());
    }
    const std::uint8_t inserted = host.insert_original_voice(slot, sample.category, std::move(*voice), keep,
                                                             voice_plan::index_gain(plan->gain_index));
    if (inserted != kNoAudioError) return refuse(static_cast<AudioError>(inserted));
    // Written only after the host has taken the voice, so a refused insert leaves the slot empty.
    // The new record has no handle yet; present() attaches one.
    slots_[slot] =
        Slot{request.priority, request.word, static_cast<std::int32_t>(plan->volume), plan->frequency, false, 0, true};
    return slot;
}

// Plays a cue and ties a handle to its slot. The handle outlives the sound and has to be given
// back through release_presentation().
std::expected<std::uint32_t, OriginalAudioError> OriginalAudio::present(AudioHost& host, const OriginalRequest& request,
                                                                        OriginalSample sample) {
    // Checked before play(), so that running out of handles cannot displace a running cue.
    if (free_count_ == 0) return refuse(Kind::HandlesExhausted);
    auto slot = play(host, request, std::move(sample), true);
    if (!slot) return std::unexpected(slot.error());
    // Popped only after play() has succeeded; a refused cue therefore costs no handle.
    const std::uint8_t index = free_[--free_count_];
    allocated_[index] = true;
    entries_[index] = Entry{true, *slot};
    slots_[*slot].has_handle = true;
    slots_[*slot].handle_index = index;
    // Handles are the index plus one, so 0 is never given out.
    return std::uint32_t{index} + 1;
}

std::expected<void, OriginalAudioError> OriginalAudio::set_presentation_volume(AudioHost& host, std::uint32_t handle,
                                                                               std::int32_t volume) {
    // Sweeping first marks the entries of ended voices as not playing, so the change below cannot
    // reach a slot whose sound is over.
    reap_finished(host);
    if (!valid_handle(handle) || !allocated_[handle - 1]) return refuse(Kind::HandleNotAllocated, handle);
    const Entry& entry = entries_[handle - 1];
    // A handle whose sound has ended or been displaced is still valid, and setting its volume
    // succeeds without effect.
    if (!entry.playing) return {};
    Slot& slot = slots_[entry.slot];
    // The volume is used as given, without the clamp and the three-quarter scale of
    // voice_plan::parameters(). The product needs 64 bits: a master gain of 32768 and a volume of
    // 65536 give 2^31, which shifts down to 32768 and index 32.
    const std::int32_t index = (slot.word & kAbsoluteVolumeBit) != 0
                                   ? voice_plan::gain_index(volume)
                                   : voice_plan::gain_index((std::int64_t{master_gain_} * volume) >> 16);
    if (index != 0 && out_of_table(index)) return refuse(Kind::GainIndex, index);
    slot.volume = volume;
    const float gain = voice_plan::index_gain(index);
    for (Active& a : host.voices) {
        if (a.original_slot != entry.slot) continue;
        a.gain_factor = gain;
        // The category's factor is multiplied in again, so a new cue volume does not override the
        // setting of its category.
        a.voice.set_gain(gain * host.category_factor(a.category));
        break;
    }
    return {};
}

std::expected<void, OriginalAudioError> OriginalAudio::release_presentation(AudioHost& host, std::uint32_t handle) {
    if (!valid_handle(handle) || !allocated_[handle - 1]) return refuse(Kind::HandleNotAllocated, handle);
    const std::uint8_t index = static_cast<std::uint8_t>(handle - 1);
    // A playing entry still owns its slot, because end_slot() clears the flag before the slot can
    // be reused. Stopping entry.slot therefore cannot cut off another cue.
    const Entry entry = std::exchange(entries_[index], Entry{});
    if (entry.playing) {
        host.stop_original(entry.slot);
        slots_[entry.slot] = Slot{};
    }
    allocated_[index] = false;
    // The allocated flag is already cleared, so a second release is refused above and cannot push
    // the same index twice. The next present() reuses this index first.
    free_[free_count_++] = index;
    return {};
}

OutputState OriginalAudio::reap_finished(AudioHost& host) {
    const SweptOutput swept = sweep_audio_output(host);
    // Bit s of the mask is set while slot s still has a voice. With a mask of binary 101, slots 0
    // and 2 stay and an active slot 1 is ended.
    for (std::uint8_t s = 0; s < kOriginalSlots; ++s)
        if (slots_[s].active && (swept.original_slots >> s & 1u) == 0) end_slot(s);
    return swept.state;
}

}  // namespace kx::platform
