// The mixer behind one opening of the output: the sources handed to it on
// the main thread, mixed into interleaved stereo floats on the output's
// callback thread. Each source plays at its own rate times its voice's
// speed, at its voice's gain, and leaves the mixer when it ends or is
// stopped, setting its retired marker then. Handing a source over takes a
// short lock on the incoming list only; mixing never waits for the main
// thread.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <variant>
#include <vector>

#include "kx/platform/audio_host.hpp"
#include "kx/platform/output_job.hpp"
#include "kx/platform/repeated_source.hpp"

namespace kx::platform {

inline constexpr std::size_t kMixerSources = 22;  // sources in the mixer at once
inline constexpr std::uint16_t kMixerChannels = 2;

// One source as it is handed to the mixer.
struct MixerInput {
    std::shared_ptr<VoiceControls> controls;
    SharedFlag retired;  // set once the mixer has dropped the source
    std::variant<CheckedSource, RepeatedSource> source;
};

class Mixer {
public:
    explicit Mixer(std::uint32_t sample_rate);
    Mixer(const Mixer&) = delete;
    ~Mixer();

    std::uint32_t sample_rate() const { return sample_rate_; }
    // Any thread.
    void add(MixerInput input);
    // The output's callback thread only: fills `out`, kMixerChannels samples a
    // frame, clamped to -1..1.
    void mix(std::span<float> out);

private:
    struct Playing;

    std::uint32_t sample_rate_;
    std::mutex incoming_lock_;
    std::vector<std::unique_ptr<Playing>> incoming_;
    std::vector<std::unique_ptr<Playing>> playing_;  // the callback thread's
};

}  // namespace kx::platform
