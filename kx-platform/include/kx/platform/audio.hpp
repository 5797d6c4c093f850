// Bounded audio sources: every sound is decoded from a file this program did
// not write, so a source carries a declared length its reader never exceeds,
// and decoding runs within budgets of bytes, read operations and samples. A
// failure on the decoding side is left in a shared status byte that the main
// thread turns into one of the AudioError texts.
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kx/assets/stream.hpp"
#include "kx/base/poison_mutex.hpp"

namespace kx::platform {

enum class AudioError : std::uint8_t {
    OutputUnavailable = 0,
    OutputLost = 1,
    Undecodable = 2,
    NoSamples = 3,
    ChannelCount = 4,
    SampleRate = 5,
    DurationExceeded = 6,
    LengthChanged = 7,
    ReadFailed = 8,
    WorkExhausted = 9,
    FormatChanged = 10,
    InvalidSamples = 11,
    Busy = 12,
    UnsupportedRequest = 13,
    SourceSize = 14,
    VoiceCapacity = 15,
    OutputNotOpen = 16,
};
std::string_view audio_error_text(AudioError error);

enum class AudioFormat : std::uint8_t { Wav = 0, Ogg = 1, Flac = 2 };
std::string_view extension(AudioFormat format);
// The format named by the text after the path's last dot, ignoring ASCII case.
std::optional<AudioFormat> audio_format_from_path(std::string_view path);

// The cue channels: 0 Music, 1 Effects, 2 Speech.
enum class AudioCategory : std::uint8_t { Music = 0, Effects = 1, Speech = 2 };
std::string_view category_name(AudioCategory category);

inline constexpr std::uint64_t kCueInputMaxBytes = 16'777'216;
inline constexpr std::uint64_t kLoopSourceMaxBytes = 268'435'456;
inline constexpr std::uint64_t kReadBudgetMax = 536'870'912;
inline constexpr std::uint64_t kOperationBudget = 1'000'000;
inline constexpr std::uint32_t kMaxSampleRate = 192'000;
inline constexpr std::uint16_t kMaxChannels = 8;
std::uint32_t duration_limit_seconds(AudioCategory category);

// A readable, seekable byte source that may be handed to another thread.
class AudioReader {
public:
    virtual ~AudioReader() = default;
    [[nodiscard]] virtual std::expected<std::size_t, std::string> read(std::span<std::uint8_t> buffer) = 0;
    [[nodiscard]] virtual std::expected<std::uint64_t, std::string> seek(assets::SeekFrom target) = 0;
};

// A stream of the game-data folder as an audio reader.
class StreamReader final : public AudioReader {
public:
    explicit StreamReader(assets::AssetStream stream) : stream_(std::move(stream)) {}
    [[nodiscard]] std::expected<std::size_t, std::string> read(std::span<std::uint8_t> buffer) override;
    [[nodiscard]] std::expected<std::uint64_t, std::string> seek(assets::SeekFrom target) override;

private:
    assets::AssetStream stream_;
};

// An audio reader over bytes held in memory.
class MemoryReader final : public AudioReader {
public:
    explicit MemoryReader(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    [[nodiscard]] std::expected<std::size_t, std::string> read(std::span<std::uint8_t> buffer) override;
    [[nodiscard]] std::expected<std::uint64_t, std::string> seek(assets::SeekFrom target) override;

private:
    std::vector<std::uint8_t> bytes_;
    std::uint64_t position_ = 0;
};

// What voices and checks are handed: a reader, its declared length, its format.
struct AudioSource {
    std::shared_ptr<AudioReader> reader;
    std::uint64_t length = 0;
    AudioFormat format = AudioFormat::Wav;
};

// The status a decoding source shares with the main thread: 0 no failure,
// 1 read failure, 2 work budget, 3 format change, 4 duration, 5 invalid sample.
using SourceStatus = std::shared_ptr<std::atomic<std::uint8_t>>;
AudioError status_error(std::uint8_t status);

// Reads within the declared length and the read and operation budgets.
class BoundedReader final : public AudioReader {
public:
    BoundedReader(std::shared_ptr<AudioReader> inner, SourceStatus status, std::uint64_t length,
                  std::uint64_t read_budget, std::uint64_t operation_budget);
    [[nodiscard]] std::expected<std::size_t, std::string> read(std::span<std::uint8_t> buffer) override;
    [[nodiscard]] std::expected<std::uint64_t, std::string> seek(assets::SeekFrom target) override;
    std::uint64_t position() const { return position_; }
    std::uint64_t length() const { return length_; }

private:
    std::shared_ptr<AudioReader> inner_;
    SourceStatus status_;
    std::uint64_t length_;
    std::uint64_t position_ = 0;
    std::uint64_t read_budget_;
    std::uint64_t operation_budget_;
};

inline constexpr std::string_view kReaderPoisoned = "Audio reader poisoned";

// The decoder's own bounded reader. Nothing else holds it, so it takes no
// lock; an earlier call that ended by an exception leaves it poisoned, and
// every later call fails with kReaderPoisoned.
class SendReader final : public AudioReader {
public:
    explicit SendReader(BoundedReader reader) : reader_(std::move(reader)) {}
    [[nodiscard]] std::expected<std::size_t, std::string> read(std::span<std::uint8_t> buffer) override;
    [[nodiscard]] std::expected<std::uint64_t, std::string> seek(assets::SeekFrom target) override;
    const BoundedReader& bounded() const { return reader_; }
    bool poisoned() const { return poisoned_; }

private:
    BoundedReader reader_;
    bool poisoned_ = false;
};

// One reader shared by several handles (a copy is another handle), each call
// under its lock for the whole call. A call that ended by an exception leaves
// the lock poisoned, and every later call on any handle fails with
// kReaderPoisoned.
class SharedReader final : public AudioReader {
public:
    explicit SharedReader(std::shared_ptr<AudioReader> inner);
    [[nodiscard]] std::expected<std::size_t, std::string> read(std::span<std::uint8_t> buffer) override;
    [[nodiscard]] std::expected<std::uint64_t, std::string> seek(assets::SeekFrom target) override;

private:
    std::shared_ptr<base::PoisonMutex<std::shared_ptr<AudioReader>>> shared_;
};

// A decoder opened and checked: channel count, sample rate, duration and a
// first finite sample. It yields interleaved samples within its budget.
class CheckedSource {
public:
    CheckedSource(CheckedSource&&) noexcept;
    CheckedSource& operator=(CheckedSource&&) noexcept;
    ~CheckedSource();

    std::optional<float> next();
    // As many samples as next() would give in a row, at most out.size().
    std::size_t read(std::span<float> out);
    std::uint16_t channels() const { return channels_; }
    std::uint32_t sample_rate() const { return sample_rate_; }
    const SourceStatus& status() const { return status_; }

private:
    friend std::expected<CheckedSource, AudioError> open_checked_decoder(AudioCategory, const AudioSource&);
    struct Decoder;
    CheckedSource() = default;
    // The decoder's next block; false at its end or once the status is set.
    bool refill();

    std::optional<float> first_;
    std::unique_ptr<Decoder> decoder_;
    SourceStatus status_;
    std::uint64_t sample_budget_ = 0;
    std::uint32_t sample_rate_ = 0;
    std::uint16_t channels_ = 0;
};

[[nodiscard]] std::expected<CheckedSource, AudioError> open_checked_decoder(AudioCategory category,
                                                                            const AudioSource& source);
// A cue's audio checked once before it is kept: the source back, reading
// through a shared reader that later openings seek to its start themselves.
[[nodiscard]] std::expected<AudioSource, AudioError> validate_cue_input(AudioCategory category, AudioSource source);

}  // namespace kx::platform
