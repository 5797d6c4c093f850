// The looping source's openings and the mapping of an opening's failure onto
// the repeat status the voice reports.
#include "kx/platform/repeated_source.hpp"

#include <algorithm>

namespace kx::platform {
namespace {

// A repeat status of 0 means the loop is still running. The sample status must stay the highest,
// since read() uses it as the cap for a decoder's own status.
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

// The repeat status is separate from the decoder's, because current_ is replaced at each new loop
// while the voice keeps watching one status.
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
    // The shared wrapper lets each later decoder read the same underlying reader, which the first
    // decoder would otherwise hold alone.
    auto reader = std::make_shared<SharedReader>(std::move(source.reader));
    auto first = open_checked_decoder(category, AudioSource{reader, source.length, source.format});
    if (!first) return std::unexpected(first.error());
    return RepeatedSource(std::move(*first), std::move(reader), source.length, source.format, category);
}

// Fills the buffer across loop joins: with a file of 4 samples, a request for 10 takes 4, 4 and 2.
// A short count means that the repeat has failed, not that the file ended.
std::size_t RepeatedSource::read(std::span<float> out) {
    std::size_t n = 0;
    while (n < out.size() && repeat_status_->load(std::memory_order_acquire) == 0) {
        n += current_.read(out.subspan(n));
        // A full buffer leaves the file's end unexamined. If it fell exactly there, the next call
        // reads nothing, finds status 0 and reopens.
        if (n == out.size()) break;
        const std::uint8_t ended = current_.status()->load(std::memory_order_acquire);
        if (ended != 0) {
            repeat_status_->store(std::min(ended, kSampleStatus), std::memory_order_release);
            break;
        }
        // An empty file is refused at opening, so a reopened decoder has samples to give and the
        // loop cannot spin without progress.
        if (!reopen()) break;  // the file played to its end: the next loop
    }
    return n;
}

std::optional<float> RepeatedSource::next() {
    float sample = 0.0f;
    if (read(std::span(&sample, 1)) == 0) return std::nullopt;
    return sample;
}

// Opens a fresh decoder over the shared reader. On failure the old decoder stays in place and the
// stored status ends later reads.
bool RepeatedSource::reopen() {
    if (length_ == 0 || length_ > kLoopMaxBytes) return false;
    auto again = open_checked_decoder(category_, AudioSource{reader_, length_, format_});
    if (!again) {
        repeat_status_->store(reopen_status(again.error()), std::memory_order_release);
        return false;
    }
    // The voice was started with the first opening's sample rate, so a file that has changed its
    // rate or channels must end the loop instead of playing on.
    if (again->channels() != current_.channels() || again->sample_rate() != current_.sample_rate()) {
        repeat_status_->store(kFormatStatus, std::memory_order_release);
        return false;
    }
    current_ = std::move(*again);
    return true;
}

}  // namespace kx::platform
