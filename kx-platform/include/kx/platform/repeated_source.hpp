// A looping audio source: the file is decoded again from its start each time
// it plays to its end, every loop with fresh budgets, over one shared reader.
// Only the repeat status outlives the loops; it is the one the voice reports.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>

#include "kx/platform/audio.hpp"

namespace kx::platform {

inline constexpr std::uint64_t kLoopMaxBytes = 268'435'456;

class RepeatedSource {
public:
    // The first loop opened over a shared reader of the source.
    [[nodiscard]] static std::expected<RepeatedSource, AudioError> open(AudioCategory category, AudioSource source);

    std::optional<float> next();
    // As many samples as next() would give in a row, at most out.size().
    std::size_t read(std::span<float> out);
    std::uint16_t channels() const { return current_.channels(); }
    std::uint32_t sample_rate() const { return current_.sample_rate(); }
    const SourceStatus& status() const { return repeat_status_; }

private:
    RepeatedSource(CheckedSource current, std::shared_ptr<SharedReader> reader, std::uint64_t length,
                   AudioFormat format, AudioCategory category);
    // The next loop in place of the current one; false at the end, with its
    // cause in the repeat status.
    bool reopen();

    CheckedSource current_;
    std::shared_ptr<SharedReader> reader_;
    SourceStatus repeat_status_;
    std::uint64_t length_ = 0;
    AudioFormat format_ = AudioFormat::Wav;
    AudioCategory category_ = AudioCategory::Music;
};

}  // namespace kx::platform
