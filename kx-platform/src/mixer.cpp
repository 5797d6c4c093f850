// Mixing on the output's callback thread: each source is decoded a block at a
// time into stereo frames, then stepped through at its own rate against the
// output's. At the output's own rate every output frame takes the next source
// frame, and the block is added in one pass.
#include "kx/platform/mixer.hpp"

#include <algorithm>

namespace kx::platform {
namespace {

constexpr std::size_t kBlockFrames = 1024;  // the decoder's own block

// to[i] += from[i] × gain, in whole chunks of eight first so that the
// compiler makes vector code of it.
void add_scaled(float* __restrict to, const float* __restrict from, std::size_t count, float gain) {
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8)
        for (std::size_t j = 0; j < 8; ++j) to[i + j] += from[i + j] * gain;
    for (; i < count; ++i) to[i] += from[i] * gain;
}

}  // namespace

struct Mixer::Playing {
    MixerInput input;
    std::uint16_t channels = 1;
    std::uint32_t rate = 1;
    std::vector<float> frames = std::vector<float>(kBlockFrames * kMixerChannels);  // decoded, stereo
    std::vector<float> raw;  // the source's own layout, when it is not stereo
    std::size_t have = 0;    // frames decoded into `frames`
    std::size_t at = 0;      // the next of them
    // How far the output has moved past the current source frame, in source
    // frames; at 1 or more the next source frame is due.
    double position = 1.0;
    float left = 0.0f;
    float right = 0.0f;
    bool ended = false;

    explicit Playing(MixerInput in) : input(std::move(in)) {
        std::visit(
            [this](const auto& s) {
                channels = s.channels();
                rate = s.sample_rate();
            },
            input.source);
        if (channels != kMixerChannels) raw.resize(kBlockFrames * channels);
    }
    Playing(const Playing&) = delete;
    ~Playing() { input.retired->store(true, std::memory_order_release); }

    // The next block of source frames; false at the source's end.
    bool fill() {
        at = 0;
        float* into = channels == kMixerChannels ? frames.data() : raw.data();
        const std::size_t samples =
            std::visit([&](auto& s) { return s.read(std::span<float>(into, kBlockFrames * channels)); }, input.source);
        have = samples / channels;
        if (channels == 1) {
            for (std::size_t i = 0; i < have; ++i) frames[2 * i] = frames[2 * i + 1] = raw[i];
        } else if (channels > kMixerChannels) {
            for (std::size_t i = 0; i < have; ++i) {
                frames[2 * i] = raw[i * channels];
                frames[2 * i + 1] = raw[i * channels + 1];
            }
        }
        return have > 0;
    }

    bool next_frame() {
        if (at == have && !fill()) return false;
        left = frames[2 * at];
        right = frames[2 * at + 1];
        ++at;
        return true;
    }

    void mix_into(std::span<float> out, std::uint32_t output_rate) {
        const VoiceControls& c = *input.controls;
        if (c.stopped.load(std::memory_order_acquire)) {
            ended = true;
            return;
        }
        if (c.paused.load(std::memory_order_acquire)) return;
        const float gain = c.gain.load(std::memory_order_acquire);
        const double step = static_cast<double>(c.speed.load(std::memory_order_acquire)) * rate / output_rate;
        const std::size_t count = out.size() / kMixerChannels;
        if (step == 1.0 && position >= 1.0 && position < 2.0) {
            ended = !add_in_step(out.data(), count, gain);
            return;
        }
        for (std::size_t f = 0; f < count; ++f) {
            for (; position >= 1.0; position -= 1.0) {
                if (!next_frame()) {
                    ended = true;
                    return;
                }
            }
            out[2 * f] += left * gain;
            out[2 * f + 1] += right * gain;
            position += step;
        }
    }

    // One source frame an output frame, block by block; false at the end.
    bool add_in_step(float* out, std::size_t count, float gain) {
        for (std::size_t f = 0; f < count;) {
            if (at == have && !fill()) return false;
            const std::size_t k = std::min(count - f, have - at);
            const float* from = frames.data() + 2 * at;
            float* to = out + 2 * f;
            add_scaled(to, from, 2 * k, gain);
            left = from[2 * k - 2];
            right = from[2 * k - 1];
            at += k;
            f += k;
        }
        return true;
    }
};

Mixer::Mixer(std::uint32_t sample_rate) : sample_rate_(sample_rate) {
    incoming_.reserve(kMixerSources);
    playing_.reserve(kMixerSources);
}

Mixer::~Mixer() = default;

void Mixer::add(MixerInput input) {
    auto playing = std::make_unique<Playing>(std::move(input));
    std::lock_guard guard(incoming_lock_);
    incoming_.push_back(std::move(playing));
}

void Mixer::mix(std::span<float> out) {
    {
        std::lock_guard guard(incoming_lock_);
        for (auto& p : incoming_) playing_.push_back(std::move(p));
        incoming_.clear();
    }
    std::fill(out.begin(), out.end(), 0.0f);
    for (auto& p : playing_) {
        p->mix_into(out, sample_rate_);
        if (p->ended) p->input.controls->drained.store(true, std::memory_order_release);
    }
    std::erase_if(playing_, [](const std::unique_ptr<Playing>& p) { return p->ended; });
    for (float& s : out) s = std::clamp(s, -1.0f, 1.0f);
}

}  // namespace kx::platform
