// Mixing checked and looping sources on SDL2's audio callback thread.
#include "kx/platform/sdl_audio.hpp"

#include <algorithm>
#include <mutex>
#include <utility>
#include <variant>

#include <SDL.h>

#include "kx/platform/repeated_source.hpp"

namespace kx::platform {
namespace {

constexpr int kDeviceRate = 48000;
constexpr std::uint16_t kDeviceSamples = 1024;
constexpr std::size_t kMixerSources = 22;  // sources in the mixer at once

// One source in the mixer, stepped through at its own rate.
struct Playing {
    std::shared_ptr<VoiceControls> controls;
    std::shared_ptr<std::atomic<bool>> retired;
    std::variant<CheckedSource, RepeatedSource> source;
    double step = 1.0;      // source frames per device frame
    double position = 1.0;  // fraction of the way to the next source frame
    float left = 0.0f, right = 0.0f;
    bool ended = false;

    // The next source frame as a left/right pair; false once the source is done.
    bool advance() {
        return std::visit([this](auto& s) { return advance_over(s); }, source);
    }
    template <typename Source>
    bool advance_over(Source& s) {
        const std::uint16_t channels = s.channels();
        float first = 0.0f, second = 0.0f;
        for (std::uint16_t c = 0; c < channels; ++c) {
            auto sample = s.next();
            if (!sample) return false;
            if (c == 0) first = *sample;
            if (c == 1) second = *sample;
        }
        left = first;
        right = channels == 1 ? first : second;
        return true;
    }
    void retire() { retired->store(true, std::memory_order_release); }
};

struct Mixer {
    std::mutex lock;
    std::vector<std::unique_ptr<Playing>> playing;

    void mix(float* out, int frames) {
        std::fill(out, out + 2 * frames, 0.0f);
        std::lock_guard guard(lock);
        for (auto& p : playing) {
            if (p->controls->stopped.load(std::memory_order_acquire)) {
                p->ended = true;
                continue;
            }
            if (p->controls->paused.load(std::memory_order_acquire)) continue;
            const float gain = p->controls->gain.load(std::memory_order_acquire);
            for (int f = 0; f < frames && !p->ended; ++f) {
                p->position += p->step;
                while (p->position >= 1.0 && !p->ended) {
                    p->position -= 1.0;
                    if (!p->advance()) p->ended = true;
                }
                out[2 * f] += p->left * gain;
                out[2 * f + 1] += p->right * gain;
            }
            if (p->ended) p->controls->drained.store(true, std::memory_order_release);
        }
        std::erase_if(playing, [](const std::unique_ptr<Playing>& p) {
            if (!p->ended) return false;
            p->retire();
            return true;
        });
        for (int i = 0; i < 2 * frames; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
    }
    void clear() {
        std::lock_guard guard(lock);
        for (auto& p : playing) p->retire();
        playing.clear();
    }
};

void callback(void* userdata, Uint8* stream, int bytes) {
    static_cast<Mixer*>(userdata)->mix(reinterpret_cast<float*>(stream), bytes / static_cast<int>(2 * sizeof(float)));
}

class SdlBackend final : public MixerBackend {
public:
    ~SdlBackend() override { close(); }

    std::expected<MixerVoice, AudioError> start_voice(std::uint8_t category, AudioSource source, bool looped) override {
        if (device_ != 0 && lost()) return std::unexpected(AudioError::OutputLost);
        if (device_ == 0) return std::unexpected(AudioError::OutputUnavailable);
        std::erase_if(retired_, [](const auto& r) { return r->load(std::memory_order_acquire); });
        if (retired_.size() >= kMixerSources) return std::unexpected(AudioError::Busy);
        const auto kind = static_cast<AudioCategory>(std::min<std::uint8_t>(category, 2));
        auto opened = looped ? open_looped(kind, std::move(source)) : open_single(kind, source);
        if (!opened) return std::unexpected(opened.error());
        auto playing = std::make_unique<Playing>(
            Playing{std::make_shared<VoiceControls>(), std::make_shared<std::atomic<bool>>(false), std::move(*opened)});
        const auto [rate, status] = std::visit(
            [](const auto& s) { return std::pair<std::uint32_t, SourceStatus>(s.sample_rate(), s.status()); },
            playing->source);
        playing->step = static_cast<double>(rate) / static_cast<double>(rate_);
        playing->controls->status = status;  // a looped voice reports its repeat status
        MixerVoice voice(playing->controls, rate);
        retired_.push_back(playing->retired);
        std::lock_guard guard(mixer_->lock);
        mixer_->playing.push_back(std::move(playing));
        return voice;
    }

    std::expected<Opening, AudioError> begin_open() override {
        if (device_ != 0) return Opening::Open;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return std::unexpected(AudioError::OutputUnavailable);
        initialised_ = true;
        SDL_AudioSpec want{};
        want.freq = kDeviceRate;
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        want.samples = kDeviceSamples;
        want.callback = callback;
        want.userdata = mixer_.get();
        SDL_AudioSpec have{};
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        if (device_ == 0) return std::unexpected(AudioError::OutputUnavailable);
        rate_ = have.freq > 0 ? have.freq : kDeviceRate;
        SDL_PauseAudioDevice(device_, 0);
        return Opening::Open;
    }

    std::optional<std::expected<void, AudioError>> poll_open() override { return std::nullopt; }

    bool lost() const override { return device_ != 0 && SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED; }

    void close() override {
        if (device_ != 0) SDL_CloseAudioDevice(device_);  // waits for a running callback
        device_ = 0;
        mixer_->clear();
        retired_.clear();
        if (initialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        initialised_ = false;
    }

private:
    using Opened = std::expected<std::variant<CheckedSource, RepeatedSource>, AudioError>;

    static Opened open_single(AudioCategory category, const AudioSource& source) {
        auto checked = open_checked_decoder(category, source);
        if (!checked) return std::unexpected(checked.error());
        return std::move(*checked);
    }
    // A looping file is reopened from its start at every end, so its length
    // must be declared and within the looping bound.
    static Opened open_looped(AudioCategory category, AudioSource source) {
        if (source.length == 0 || source.length > kLoopMaxBytes) return std::unexpected(AudioError::ReadFailed);
        auto repeated = RepeatedSource::open(category, std::move(source));
        if (!repeated) return std::unexpected(repeated.error());
        return std::move(*repeated);
    }

    std::unique_ptr<Mixer> mixer_ = std::make_unique<Mixer>();
    std::vector<std::shared_ptr<std::atomic<bool>>> retired_;
    SDL_AudioDeviceID device_ = 0;
    int rate_ = kDeviceRate;
    bool initialised_ = false;
};

}  // namespace

std::unique_ptr<MixerBackend> sdl_audio_backend() { return std::make_unique<SdlBackend>(); }

}  // namespace kx::platform
