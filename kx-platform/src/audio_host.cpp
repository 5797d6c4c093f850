// Starting voices within their category's capacity and gain, settling the
// output's opening and loss, and sweeping voices that ended or failed.
#include "kx/platform/audio_host.hpp"

#include <algorithm>

#include "kx/base/check.hpp"

namespace kx::platform {
namespace {

// Keeps the list of live voices and the state of the output they play on. Voices join through
// play_menu_sound or insert_original_voice, which set the gain before unpausing and then append to
// the list. The sweep behind both polling functions removes ended and failed voices, settles a
// pending opening and notices a loss, so a pending output does not count as open until the host is
// polled. Stopping a voice just raises an atomic flag, which the mixer acts on in its next pass.
constexpr std::uint8_t kMusic = 0;
constexpr std::uint8_t kEffects = 1;
constexpr std::uint8_t kSpeech = 2;

// Refuses to open or to start a voice, so AudioHost::open ends in Closed with OutputUnavailable as
// the last error.
class ClosedBackend final : public AudioBackend {
public:
    std::expected<MixerVoice, AudioError> start_voice(std::uint8_t, AudioSource, bool) override {
        return std::unexpected(AudioError::OutputUnavailable);
    }
    std::expected<Opening, AudioError> begin_open() override { return std::unexpected(AudioError::OutputUnavailable); }
    std::optional<std::expected<void, AudioError>> poll_open() override { return std::nullopt; }
    bool lost() const override { return false; }
    void close() override {}
};

std::uint8_t code(AudioError error) { return static_cast<std::uint8_t>(error); }

std::uint8_t status_code(std::uint8_t status) {
    switch (status) {
        case 1: return code(AudioError::ReadFailed);
        case 2: return code(AudioError::WorkExhausted);
        case 3: return code(AudioError::FormatChanged);
        case 4: return code(AudioError::DurationExceeded);
        default: return code(AudioError::InvalidSamples);
    }
}

bool pausable(std::uint8_t category) { return category == kEffects || category == kSpeech; }

}  // namespace

// The old voice is stopped before its controls are replaced, or the mixer would play on with no
// handle left to stop it. Erasing from the voice list relies on this too, because later voices are
// moved over the erased ones.
MixerVoice& MixerVoice::operator=(MixerVoice&& other) noexcept {
    if (this != &other) {
        stop();
        controls_ = std::move(other.controls_);
        source_rate_ = other.source_rate_;
    }
    return *this;
}

// The speed is a ratio to the source's rate: 22050 on a 44100 source stores 0.5, if the limits
// admit it. Zero restores the source's own rate, so it is handled before the range check. Needs
// controls_ to be set.
std::expected<void, AudioError> MixerVoice::set_frequency(std::uint32_t frequency) {
    if (frequency == 0) {
        controls_->speed.store(1.0f, std::memory_order_release);
        return {};
    }
    if (frequency < kMinVoiceFrequency || frequency > kMaxVoiceFrequency)
        return std::unexpected(AudioError::UnsupportedRequest);
    controls_->speed.store(static_cast<float>(frequency) / static_cast<float>(source_rate_), std::memory_order_release);
    return {};
}

void MixerVoice::stop() const {
    if (controls_) controls_->stopped.store(true, std::memory_order_release);
}

std::unique_ptr<AudioBackend> closed_backend() { return std::make_unique<ClosedBackend>(); }

AudioHost::AudioHost(std::unique_ptr<AudioBackend> b) : backend(std::move(b)) { voices.reserve(kReservedVoices); }

AudioHost::~AudioHost() {
    voices.clear();  // each dropped voice stops
    if (backend) backend->close();
}

// Volume is a percentage, so 80 gives 0.8 and muting gives 0 whatever the volume. A category
// outside the settings plays at full gain.
float AudioHost::category_factor(std::uint8_t category) const {
    if (category >= settings.size()) return 1.0f;
    const CategorySetting& s = settings[category];
    return s.muted ? 0.0f : static_cast<float>(s.volume) / 100.0f;
}

void AudioHost::apply_settings(const std::array<CategorySetting, 3>& next) {
    settings = next;
    // Gains are recomputed from the stored gain_factor, not from the current gain, so repeated
    // changes do not accumulate: a factor of 0.5 at volume 80 is 0.4 each time.
    for (Active& a : voices) a.voice.set_gain(a.gain_factor * category_factor(a.category));
}

bool AudioHost::original_present(std::uint64_t slot) const {
    return std::ranges::any_of(voices, [&](const Active& a) { return a.original_slot == slot; });
}

void AudioHost::stop_original(std::uint64_t slot) {
    stop_voices([&](const Active& a) { return a.original_slot == slot; });
}

// The slot must be free, or the check below fails. Unlike play_menu_sound, a paused host holds
// back a voice of any category here.
std::uint8_t AudioHost::insert_original_voice(std::uint8_t slot, std::uint8_t category, MixerVoice voice, bool keep,
                                              float gain) {
    if (backend->lost()) {
        voice.stop();
        poll_audio_output(*this);
        return code(AudioError::OutputLost);
    }
    KX_CHECK(!original_present(slot), "assertion failed: !self.original_present(slot)");
    voice.set_gain(gain * category_factor(category));
    if (state == OutputState::Open && !paused) voice.set_paused(false);
    voices.push_back(Active{slot, std::move(voice), gain, keep, category});
    last_error = kNoAudioError;
    return kNoAudioError;
}

// Does nothing when already open or waiting. From Closed or Lost it tries again, and a pending
// answer leaves the state as it was until a sweep settles it.
void AudioHost::open() {
    if (state == OutputState::Open || pending) return;
    auto answer = backend->begin_open();
    if (!answer) {
        backend->close();
        state = OutputState::Closed;
        last_error = code(answer.error());
        return;
    }
    if (*answer == AudioBackend::Opening::Pending) {
        pending = true;
        return;
    }
    state = OutputState::Open;
    last_error = kNoAudioError;
}

namespace {

// Settles the opening, notices a loss and sweeps the voices that ended or
// failed, handing each voice that stays to `kept`, all in one pass.
template <class Kept>
void sweep(AudioHost& host, Kept kept) {
    if (host.pending) {
        if (auto answer = host.backend->poll_open()) {
            host.pending = false;
            if (*answer) {
                host.state = OutputState::Open;
                host.last_error = kNoAudioError;
            } else {
                host.backend->close();
                host.state = OutputState::Closed;
                host.last_error = code(answer->error());
            }
        }
    }
    if (host.state == OutputState::Open && host.backend->lost()) {
        // The early return skips kept, so after a loss the caller's counts or slot bits stay zero,
        // matching the emptied list.
        host.voices.clear();
        host.backend->close();
        host.state = OutputState::Lost;
        host.last_error = code(AudioError::OutputLost);
        return;
    }
    // The predicate runs once for each voice, which is what lets kept count inside it.
    std::erase_if(host.voices, [&](const Active& a) {
        const std::uint8_t status = a.voice.controls().status->load(std::memory_order_acquire);
        if (status == 0) {
            // A voice marked keep stays listed after it drains, but a nonzero status removes it
            // all the same.
            if (!a.keep && a.voice.controls().drained.load(std::memory_order_acquire)) return true;
            kept(a);
            return false;
        }
        host.last_error = status_code(status);
        a.voice.stop();
        return true;
    });
}

}  // namespace

SweptOutput sweep_audio_output(AudioHost& host) {
    std::uint64_t original_slots = 0;
    sweep(host, [&](const Active& a) {
        // Slot 3 sets bit 3, value 8. Slots from 64 up are left out because shifting a 64-bit
        // value that far is undefined.
        if (a.original_slot && *a.original_slot < 64) original_slots |= std::uint64_t{1} << *a.original_slot;
    });
    return {host.state, original_slots};
}

OutputStatus poll_audio_output(AudioHost& host) {
    OutputStatus out;
    sweep(host, [&](const Active& a) {
        if (a.category < out.voices.size()) ++out.voices[a.category];
    });
    out.last_error = host.last_error;
    out.state = host.state;
    return out;
}

std::uint8_t play_menu_sound(AudioHost& host, std::uint8_t category, AudioSource source, bool exclusive, bool looped) {
    // Sweeping first frees the places of drained voices and settles the output state before both
    // are tested below.
    poll_audio_output(host);
    auto refuse = [&](AudioError error) {
        host.last_error = code(error);
        return host.last_error;
    };
    if (host.state != OutputState::Open) return refuse(AudioError::OutputNotOpen);
    if (category != kMusic && source.length > kCueInputMaxBytes) return refuse(AudioError::SourceSize);
    // Music and exclusive sounds skip the capacity test. Voices holding an original slot do not
    // use up places either.
    if (!exclusive && category != kMusic) {
        std::size_t plain = 0;
        for (const Active& a : host.voices)
            if (a.category == category && !a.original_slot) ++plain;
        const std::size_t capacity = category == kEffects ? kEffectsVoiceCapacity : kOtherVoiceCapacity;
        if (plain >= capacity) return refuse(AudioError::VoiceCapacity);
    }
    auto voice = host.backend->start_voice(category, std::move(source), looped);
    if (!voice) return refuse(voice.error());
    if (host.backend->lost()) {
        voice->stop();
        // The state is still Open here, so this sweep sees the loss, drops the voices and records
        // OutputLost.
        poll_audio_output(host);
        return code(AudioError::OutputLost);
    }
    voice->set_gain(host.category_factor(category));
    // Runs after the new voice has started, so a failed start leaves the old sound playing, and
    // before the append, so the new voice is not stopped with the rest.
    if (exclusive) host.stop_voices([&](const Active& a) { return a.category == category; });
    if (host.state == OutputState::Open && !(pausable(category) && host.paused)) voice->set_paused(false);
    host.voices.push_back(Active{std::nullopt, std::move(*voice), 1.0f, false, category});
    host.last_error = kNoAudioError;
    return kNoAudioError;
}

}  // namespace kx::platform
