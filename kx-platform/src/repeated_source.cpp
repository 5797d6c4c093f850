// The looping source's openings and the mapping of an opening's failure onto
// the repeat status the voice reports.
#include "kx/platform/repeated_source.hpp"

namespace kx::platform {
namespace {

constexpr std::uint8_t kReadStatus = 1;
constexpr std::uint8_t kWorkStatus = 2;
constexpr std::uint8_t kFormatStatus = 3;
constexpr std::uint8_t kDurationStatus = 4;
constexpr std::uint8_t kSampleStatus = 5;

std::uint8_t reopen_status(AudioError error) {
    switch (error) {
        case AudioError::ChannelCount:
        case AudioError::SampleRate:
        case AudioError::FormatChanged: return kFormatStatus;
        case AudioError::DurationExceeded: return kDurationStatus;
        case AudioError::WorkExhausted: return kWorkStatus;
        case AudioError::InvalidSamples: return kSampleStatus;
        default: return kReadStatus;  // LengthChanged, ReadFailed and the rest
    }
}

}  // namespace

RepeatedSource::RepeatedSource(CheckedSource current, std::shared_ptr<SharedReader> reader, std::uint64_t length,
                               AudioFormat format, AudioCategory category)
    : current_(std::move(current)),
      reader_(std::move(reader)),
      repeat_status_(std::make_shared<std::atomic<std::uint8_t>>(0)),
      length_(length),
      format_(format),
      category_(category) {}

std::expected<RepeatedSource, AudioError> RepeatedSource::open(AudioCategory category, AudioSource source) {
    if (source.length == 0 || source.length > kLoopMaxBytes) return std::unexpected(AudioError::SourceSize);
    auto reader = std::make_shared<SharedReader>(std::move(source.reader));
    auto first = open_checked_decoder(category, AudioSource{reader, source.length, source.format});
    if (!first) return std::unexpected(first.error());
    return RepeatedSource(std::move(*first), std::move(reader), source.length, source.format, category);
}

std::optional<float> RepeatedSource::next() {
    if (repeat_status_->load(std::memory_order_acquire) != 0) return std::nullopt;
    if (auto sample = current_.next()) return sample;
    const std::uint8_t ended = current_.status()->load(std::memory_order_acquire);
    if (ended != 0) {
        repeat_status_->store(std::min(ended, kSampleStatus), std::memory_order_release);
        return std::nullopt;
    }
    return reopen();
}

std::optional<float> RepeatedSource::reopen() {
    if (length_ == 0 || length_ > kLoopMaxBytes) return std::nullopt;
    auto again = open_checked_decoder(category_, AudioSource{reader_, length_, format_});
    if (!again) {
        repeat_status_->store(reopen_status(again.error()), std::memory_order_release);
        return std::nullopt;
    }
    if (again->channels() != current_.channels() || again->sample_rate() != current_.sample_rate()) {
        repeat_status_->store(kFormatStatus, std::memory_order_release);
        return std::nullopt;
    }
    current_ = std::move(*again);
    return current_.next();
}

}  // namespace kx::platform
