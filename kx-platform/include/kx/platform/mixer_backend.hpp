// The audio backend over the mixer: each opening runs on its own
// "kx-audio-output" thread, which opens the device, hands back the mixer
// that feeds it and holds the stream until it is asked to stop. The main
// thread keeps the running job, a job still closing (so that a new opening
// never overlaps a device that is being released), the retired markers of
// the sources it handed to the mixer, the lost flag of the running opening
// and, once the opening has answered, the mixer.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "kx/platform/audio_host.hpp"
#include "kx/platform/mixer.hpp"
#include "kx/platform/output_job.hpp"

namespace kx::platform {

using OutputOpening = OutputJob<std::shared_ptr<Mixer>>;

// How long dropping the backend waits for the last output thread to release
// the device.
inline constexpr std::chrono::milliseconds kOutputReleaseWait{1000};

// The device side of the output.
class OutputDriver {
public:
    virtual ~OutputDriver() = default;
    // On the main thread, once for each opening about to start: the step its
    // thread runs. `lost` is that opening's own lost flag, for the stream to
    // set when the device fails or goes away.
    [[nodiscard]] virtual std::expected<OutputOpening::Step, AudioError> opening(SharedFlag lost) = 0;
    // On the main thread once the last output thread has ended.
    virtual void released() {}
};

class MixerBackend final : public AudioBackend {
public:
    explicit MixerBackend(std::unique_ptr<OutputDriver> driver);
    MixerBackend(const MixerBackend&) = delete;
    // Closes and waits at most kOutputReleaseWait for the device's release.
    ~MixerBackend() override;

    [[nodiscard]] std::expected<MixerVoice, AudioError> start_voice(std::uint8_t category, AudioSource source,
                                                                    bool looped) override;
    [[nodiscard]] std::expected<Opening, AudioError> begin_open() override;
    [[nodiscard]] std::optional<std::expected<void, AudioError>> poll_open() override;
    bool lost() const override;
    void close() override;

    bool closing() const { return closing_.has_value(); }
    const std::shared_ptr<Mixer>& mixer() const { return mixer_; }

private:
    std::unique_ptr<OutputDriver> driver_;
    std::optional<OutputOpening> running_;
    std::optional<OutputOpening> closing_;
    std::vector<SharedFlag> retired_;
    SharedFlag lost_ = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<Mixer> mixer_;
};

}  // namespace kx::platform
