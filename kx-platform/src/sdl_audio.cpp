// The output thread's opening on SDL2: the default device, float stereo at
// 48 kHz with the format and rate as the device prefers them, its callback
// mixing into the opening's mixer. The device counts as lost when SDL stops
// it (seen while the thread waits) or reports its removal.
#include "kx/platform/sdl_audio.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <SDL.h>

#include "kx/platform/mixer_backend.hpp"

namespace kx::platform {
namespace {

constexpr int kDeviceRate = 48000;
constexpr std::uint16_t kDeviceSamples = 1024;

// The formats the callback writes; SDL may hand any of them back.
bool writable(SDL_AudioFormat format) {
    return format == AUDIO_F32SYS || format == AUDIO_S32SYS || format == AUDIO_S16SYS;
}

class SdlStream final : public OutputStream {
public:
    explicit SdlStream(SharedFlag lost) : lost_(std::move(lost)) {}
    SdlStream(const SdlStream&) = delete;
    ~SdlStream() override {
        if (device_ == 0) return;
        SDL_CloseAudioDevice(device_);  // waits for a running callback
        SDL_DelEventWatch(&SdlStream::on_event, this);
    }

    // The default device opened, playing into a new mixer; false when it
    // cannot be.
    bool open() {
        SDL_AudioSpec want{};
        want.freq = kDeviceRate;
        want.format = AUDIO_F32SYS;
        want.channels = kMixerChannels;
        want.samples = kDeviceSamples;
        want.callback = &SdlStream::callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                                      SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_FORMAT_CHANGE);
        if (device_ == 0) return false;
        if (have.channels != kMixerChannels || !writable(have.format) || have.freq <= 0) return false;
        format_ = have.format;
        mixer_ = std::make_shared<Mixer>(static_cast<std::uint32_t>(have.freq));
        scratch_.resize(static_cast<std::size_t>(std::max<Uint16>(have.samples, 1)) * kMixerChannels);
        SDL_AddEventWatch(&SdlStream::on_event, this);
        SDL_PauseAudioDevice(device_, 0);  // the callback starts only now, with the mixer in place
        return true;
    }
    const std::shared_ptr<Mixer>& mixer() const { return mixer_; }

    void watch() override {
        if (SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED) lost_->store(true, std::memory_order_release);
    }

private:
    static int on_event(void* self, SDL_Event* event) {
        auto& stream = *static_cast<SdlStream*>(self);
        if (event->type == SDL_AUDIODEVICEREMOVED && event->adevice.iscapture == 0 &&
            event->adevice.which == stream.device_)
            stream.lost_->store(true, std::memory_order_release);
        return 0;
    }

    static void callback(void* self, Uint8* bytes, int length) {
        static_cast<SdlStream*>(self)->fill(bytes, static_cast<std::size_t>(std::max(length, 0)));
    }
    void fill(Uint8* bytes, std::size_t length) {
        if (format_ == AUDIO_F32SYS) {
            mixer_->mix(std::span(reinterpret_cast<float*>(bytes), length / sizeof(float)));
            return;
        }
        const std::size_t width = format_ == AUDIO_S32SYS ? sizeof(std::int32_t) : sizeof(std::int16_t);
        for (std::size_t done = 0; done + width * kMixerChannels <= length;) {
            const std::size_t samples =
                std::min(scratch_.size(), (length - done) / width / kMixerChannels * kMixerChannels);
            std::span<float> block(scratch_.data(), samples);
            mixer_->mix(block);
            if (format_ == AUDIO_S32SYS) {
                auto* out = reinterpret_cast<std::int32_t*>(bytes + done);
                for (std::size_t i = 0; i < samples; ++i)
                    out[i] = static_cast<std::int32_t>(std::lrint(block[i] * 2147483520.0));
            } else {
                auto* out = reinterpret_cast<std::int16_t*>(bytes + done);
                for (std::size_t i = 0; i < samples; ++i)
                    out[i] = static_cast<std::int16_t>(std::lrint(block[i] * 32767.0f));
            }
            done += samples * width;
        }
    }

    SharedFlag lost_;
    SDL_AudioDeviceID device_ = 0;
    SDL_AudioFormat format_ = AUDIO_F32SYS;
    std::shared_ptr<Mixer> mixer_;
    std::vector<float> scratch_;  // the mix before it is converted to the device's format
};

std::expected<OpenedOutput<std::shared_ptr<Mixer>>, AudioError> open_default_output(SharedFlag lost) {
    auto stream = std::make_unique<SdlStream>(std::move(lost));
    if (!stream->open()) return std::unexpected(AudioError::OutputUnavailable);
    std::shared_ptr<Mixer> mixer = stream->mixer();
    return OpenedOutput<std::shared_ptr<Mixer>>{std::move(stream), std::move(mixer)};
}

// SDL's audio subsystem is started on the main thread before the first
// opening and stopped once the last output thread has released its device.
class SdlDriver final : public OutputDriver {
public:
    std::expected<OutputOpening::Step, AudioError> opening(SharedFlag lost) override {
        if (!initialised_) {
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return std::unexpected(AudioError::OutputUnavailable);
            initialised_ = true;
        }
        return [lost = std::move(lost)] { return open_default_output(lost); };
    }
    void released() override {
        if (std::exchange(initialised_, false)) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

private:
    bool initialised_ = false;
};

}  // namespace

std::unique_ptr<AudioBackend> sdl_audio_backend() {
    return std::make_unique<MixerBackend>(std::make_unique<SdlDriver>());
}

}  // namespace kx::platform
