// The opening handshake with the output thread, the closing job that keeps
// a new opening from overlapping a device still being released, and the
// start of voices on the running opening's mixer.
#include "kx/platform/mixer_backend.hpp"

#include <algorithm>
#include <thread>

#include "kx/platform/repeated_source.hpp"

namespace kx::platform {
namespace {

using Opened = std::expected<std::variant<CheckedSource, RepeatedSource>, AudioError>;

Opened open_single(AudioCategory category, const AudioSource& source) {
    auto checked = open_checked_decoder(category, source);
    if (!checked) return std::unexpected(checked.error());
    return std::move(*checked);
}

// A looping file is reopened from its start at every end, so its length
// must be declared and within the looping bound.
Opened open_looped(AudioCategory category, AudioSource source) {
    if (source.length == 0 || source.length > kLoopMaxBytes) return std::unexpected(AudioError::ReadFailed);
    auto repeated = RepeatedSource::open(category, std::move(source));
    if (!repeated) return std::unexpected(repeated.error());
    return std::move(*repeated);
}

}  // namespace

MixerBackend::MixerBackend(std::unique_ptr<OutputDriver> driver) : driver_(std::move(driver)) {}

MixerBackend::~MixerBackend() {
    close();
    const auto until = std::chrono::steady_clock::now() + kOutputReleaseWait;
    while (closing_ && !closing_->finished() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // A thread that still holds the device keeps what it needs of the driver.
    if (!closing_ || closing_->finished()) driver_->released();
}

std::expected<MixerVoice, AudioError> MixerBackend::start_voice(std::uint8_t category, AudioSource source,
                                                                bool looped) {
    if (lost()) return std::unexpected(AudioError::OutputLost);
    if (!mixer_) return std::unexpected(AudioError::OutputUnavailable);
    std::erase_if(retired_, [](const SharedFlag& r) { return r->load(std::memory_order_acquire); });
    if (retired_.size() >= kMixerSources) return std::unexpected(AudioError::Busy);
    auto marker = std::make_shared<std::atomic<bool>>(false);
    retired_.push_back(marker);
    auto controls = std::make_shared<VoiceControls>();
    const auto kind = static_cast<AudioCategory>(std::min<std::uint8_t>(category, 2));
    auto opened = looped ? open_looped(kind, std::move(source)) : open_single(kind, source);
    if (!opened) {
        marker->store(true, std::memory_order_release);  // it never reached the mixer
        return std::unexpected(opened.error());
    }
    const auto [rate, status] = std::visit(
        [](const auto& s) { return std::pair<std::uint32_t, SourceStatus>(s.sample_rate(), s.status()); }, *opened);
    controls->status = status;  // a looped voice reports its repeat status
    mixer_->add(MixerInput{controls, std::move(marker), std::move(*opened)});
    return MixerVoice(std::move(controls), rate);
}

std::expected<AudioBackend::Opening, AudioError> MixerBackend::begin_open() {
    if (closing_) {
        if (!closing_->finished()) return std::unexpected(AudioError::Busy);
        closing_.reset();
    }
    if (mixer_ && lost_->load(std::memory_order_acquire)) {
        // An opening whose device failed would otherwise stay "opening" with
        // no answer to come: it is closed first, as the caller would.
        close();
        return begin_open();
    }
    if (mixer_ && !running_->finished()) return Opening::Open;
    if (running_) return Opening::Pending;
    retired_.clear();
    lost_ = std::make_shared<std::atomic<bool>>(false);
    auto step = driver_->opening(lost_);
    if (!step) return std::unexpected(step.error());
    auto job = OutputOpening::start(std::move(*step));
    if (!job) return std::unexpected(job.error());
    running_.emplace(std::move(*job));
    return Opening::Pending;
}

std::optional<std::expected<void, AudioError>> MixerBackend::poll_open() {
    if (!running_) return std::nullopt;
    auto answer = running_->poll();
    if (!answer) return std::nullopt;
    if (!*answer) return std::unexpected(answer->error());
    mixer_ = std::move(**answer);
    return std::expected<void, AudioError>{};
}

bool MixerBackend::lost() const {
    return lost_->load(std::memory_order_acquire) || (mixer_ && running_ && running_->finished());
}

void MixerBackend::close() {
    mixer_.reset();
    if (running_) {
        running_->request_stop();
        closing_ = std::move(running_);
        running_.reset();
    }
    if (closing_ && closing_->finished()) closing_.reset();
    retired_.clear();
}

}  // namespace kx::platform
