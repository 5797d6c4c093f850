// The error texts, formats, bounded and shared readers, and the opening of a
// checked decoder over libsndfile's virtual input.
#include "kx/platform/audio.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include <sndfile.h>

namespace kx::platform {
namespace {

constexpr std::size_t kDecodeFrames = 1024;
// What the decoder reads of its source at a time: libsndfile asks for a few
// bytes at once while it parses a header, and each call below it counts
// against the operation budget and, over the game data, checks the file
// twice.
constexpr std::size_t kReadBufferBytes = 32'768;

void set_status(const SourceStatus& status, std::uint8_t value) {
    std::uint8_t expected = 0;
    status->compare_exchange_strong(expected, value, std::memory_order_release, std::memory_order_relaxed);
}

// How many samples from the start are finite. Whole chunks of eight first,
// without an early exit, which the compiler turns into vector code: this
// runs over every decoded sample on the output's callback thread.
std::size_t finite_prefix(const float* samples, std::size_t count) {
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        // An exponent of all ones (infinite or NaN) carries into bit 31.
        std::uint32_t carried = 0;
        for (std::size_t j = 0; j < 8; ++j)
            carried |= ((std::bit_cast<std::uint32_t>(samples[i + j]) & 0x7F80'0000u) + 0x0080'0000u) & 0x8000'0000u;
        if (carried != 0) break;
    }
    while (i < count && std::isfinite(samples[i])) ++i;
    return i;
}

// 16-bit samples as floats from -1 to 1, in chunks of eight as above.
void scale_pcm16(float* __restrict out, const short* __restrict in, std::size_t count) {
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8)
        for (std::size_t j = 0; j < 8; ++j) out[i + j] = static_cast<float>(in[i + j]) * (1.0f / 32768.0f);
    for (; i < count; ++i) out[i] = static_cast<float>(in[i]) * (1.0f / 32768.0f);
}

// Where a seek lands, or none when it leaves 0..length or overflows.
std::optional<std::uint64_t> seek_target(assets::SeekFrom target, std::uint64_t position, std::uint64_t length) {
    using W = assets::SeekFrom::Whence;
    if (target.whence == W::Start) {
        if (target.start_offset > length) return std::nullopt;
        return target.start_offset;
    }
    const std::uint64_t base = target.whence == W::End ? length : position;
    if (target.offset < 0) {
        const std::uint64_t back = static_cast<std::uint64_t>(-(target.offset + 1)) + 1;
        if (back > base) return std::nullopt;
        return base - back;
    }
    const auto ahead = static_cast<std::uint64_t>(target.offset);
    if (ahead > length || base > length - ahead) return std::nullopt;
    return base + ahead;
}

}  // namespace

std::string_view audio_error_text(AudioError error) {
    switch (error) {
        case AudioError::OutputUnavailable: return "Audio output is unavailable. Check your device and retry.";
        case AudioError::OutputLost: return "Audio output was lost. Retry your device.";
        case AudioError::Undecodable:
            return "Could not decode this file. Choose a supported PCM WAV, OGG Vorbis or FLAC file.";
        case AudioError::NoSamples: return "This audio file contains no samples.";
        case AudioError::ChannelCount: return "Audio must have between one and eight channels.";
        case AudioError::SampleRate: return "Audio must use a sample rate from 1 Hz through 192 kHz.";
        case AudioError::DurationExceeded: return "This audio file exceeds the allowed playback duration.";
        case AudioError::LengthChanged: return "The audio file length changed. Inspect your data folder again.";
        case AudioError::ReadFailed: return "The audio file could not be read or changed during playback.";
        case AudioError::WorkExhausted: return "This audio file exceeds the bounded decoding work.";
        case AudioError::FormatChanged: return "The audio format changed during playback. Choose another file.";
        case AudioError::InvalidSamples: return "This audio file contains invalid samples.";
        case AudioError::Busy: return "Previous audio requests are still finishing. Wait before retrying.";
        case AudioError::UnsupportedRequest:
            return "This original frequency or loop request is unsupported by the audio backend.";
        case AudioError::SourceSize: return "Audio source exceeds the supported byte limit or is empty.";
        case AudioError::VoiceCapacity: return "Audio channel has reached its bounded voice capacity.";
        case AudioError::OutputNotOpen: return "Audio output is unavailable; retry the device explicitly.";
    }
    return {};
}

std::string_view extension(AudioFormat format) {
    switch (format) {
        case AudioFormat::Wav: return "wav";
        case AudioFormat::Ogg: return "ogg";
        case AudioFormat::Flac: return "flac";
    }
    return {};
}

std::optional<AudioFormat> audio_format_from_path(std::string_view path) {
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || dot + 1 == path.size()) return std::nullopt;
    std::string ext(path.substr(dot + 1));
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (AudioFormat f : {AudioFormat::Wav, AudioFormat::Ogg, AudioFormat::Flac})
        if (ext == extension(f)) return f;
    return std::nullopt;
}

std::string_view category_name(AudioCategory category) {
    switch (category) {
        case AudioCategory::Music: return "Music";
        case AudioCategory::Effects: return "Effects";
        case AudioCategory::Speech: return "Speech";
    }
    return {};
}

std::uint32_t duration_limit_seconds(AudioCategory category) { return category == AudioCategory::Music ? 1800 : 120; }

AudioError status_error(std::uint8_t status) {
    switch (status) {
        case 0: return AudioError::Undecodable;
        case 1: return AudioError::ReadFailed;
        case 2: return AudioError::WorkExhausted;
        case 3: return AudioError::FormatChanged;
        case 4: return AudioError::DurationExceeded;
        default: return AudioError::InvalidSamples;
    }
}

std::expected<std::size_t, std::string> StreamReader::read(std::span<std::uint8_t> buffer) {
    auto n = stream_.read(buffer);
    if (!n) return std::unexpected(assets::to_string(n.error()));
    return *n;
}

std::expected<std::uint64_t, std::string> StreamReader::seek(assets::SeekFrom target) {
    auto at = stream_.seek(target);
    if (!at) return std::unexpected(assets::to_string(at.error()));
    return *at;
}

std::expected<std::size_t, std::string> MemoryReader::read(std::span<std::uint8_t> buffer) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), bytes_.size() - position_));
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(position_), n, buffer.begin());
    position_ += n;
    return n;
}

std::expected<std::uint64_t, std::string> MemoryReader::seek(assets::SeekFrom target) {
    auto to = seek_target(target, position_, bytes_.size());
    if (!to) return std::unexpected(std::string(assets::kStreamSeekOutOfRange));
    position_ = *to;
    return position_;
}

BoundedReader::BoundedReader(std::shared_ptr<AudioReader> inner, SourceStatus status, std::uint64_t length,
                             std::uint64_t read_budget, std::uint64_t operation_budget)
    : inner_(std::move(inner)),
      status_(std::move(status)),
      length_(length),
      read_budget_(read_budget),
      operation_budget_(operation_budget) {}

std::expected<std::size_t, std::string> BoundedReader::read(std::span<std::uint8_t> buffer) {
    if (operation_budget_ == 0) {
        set_status(status_, 2);
        return std::unexpected(std::string("Audio input operation budget exhausted"));
    }
    --operation_budget_;
    const std::uint64_t m = std::min<std::uint64_t>({buffer.size(), read_budget_, length_ - position_});
    if (m == 0) {
        if (buffer.empty() || position_ == length_) return 0;
        set_status(status_, 2);
        return std::unexpected(std::string("Audio input read budget exhausted"));
    }
    auto got = inner_->read(buffer.first(static_cast<std::size_t>(m)));
    if (!got) {
        set_status(status_, 1);
        return got;
    }
    if (*got == 0) {
        set_status(status_, 1);
        return std::unexpected(std::string("Audio source ended before declared length"));
    }
    if (*got > m) {
        set_status(status_, 1);
        return std::unexpected(std::string("Audio reader exceeded requested byte count"));
    }
    position_ += *got;
    read_budget_ -= *got;
    return *got;
}

std::expected<std::uint64_t, std::string> BoundedReader::seek(assets::SeekFrom target) {
    if (operation_budget_ == 0) {
        set_status(status_, 2);
        return std::unexpected(std::string("Audio input operation budget exhausted"));
    }
    --operation_budget_;
    const auto to = seek_target(target, position_, length_);
    if (!to) {
        set_status(status_, 1);
        return std::unexpected(std::string("Audio seek exceeds declared source"));
    }
    auto at = inner_->seek(assets::SeekFrom::start(*to));
    if (!at || *at != *to) {
        set_status(status_, 1);
        return std::unexpected(std::string("Audio source seek failed"));
    }
    position_ = *to;
    return position_;
}

namespace {

// The call, unless the reader is poisoned; an exception out of it poisons.
template <class Call>
auto guarded(bool& poisoned, Call call) -> decltype(call()) {
    if (poisoned) return std::unexpected(std::string(kReaderPoisoned));
    try {
        return call();
    } catch (...) {
        poisoned = true;
        throw;
    }
}

}  // namespace

std::expected<std::size_t, std::string> SendReader::read(std::span<std::uint8_t> buffer) {
    return guarded(poisoned_, [&] { return reader_.read(buffer); });
}

std::expected<std::uint64_t, std::string> SendReader::seek(assets::SeekFrom target) {
    return guarded(poisoned_, [&] { return reader_.seek(target); });
}

SharedReader::SharedReader(std::shared_ptr<AudioReader> inner)
    : shared_(std::make_shared<base::PoisonMutex<std::shared_ptr<AudioReader>>>(std::move(inner))) {}

std::expected<std::size_t, std::string> SharedReader::read(std::span<std::uint8_t> buffer) {
    auto guard = shared_->lock();
    if (!guard) return std::unexpected(std::string(kReaderPoisoned));
    return (**guard)->read(buffer);
}

std::expected<std::uint64_t, std::string> SharedReader::seek(assets::SeekFrom target) {
    auto guard = shared_->lock();
    if (!guard) return std::unexpected(std::string(kReaderPoisoned));
    return (**guard)->seek(target);
}

// libsndfile's side of a checked source: its virtual input reads through the
// decoder's own reader, whose failures it only sees as short reads, by way
// of a buffer of kReadBufferBytes. A read at least that large goes straight
// through; a seek empties the buffer, so the reader's position is ahead of
// libsndfile's by what the buffer still holds. No exception may cross into
// libsndfile's C code: one that comes up from a reader has poisoned that
// reader on its way, and is taken here as a read failure of the source.
struct CheckedSource::Decoder {
    std::unique_ptr<SendReader> reader;
    SourceStatus status;
    std::unique_ptr<std::uint8_t[]> buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kReadBufferBytes);
    std::size_t buffered_at = 0;   // the next byte libsndfile reads
    std::size_t buffered_end = 0;  // the end of what the buffer holds
    SNDFILE* file = nullptr;
    SF_INFO info{};
    std::vector<float> frames;
    std::size_t next = 0;
    std::vector<short> pcm;  // 16-bit samples before they are scaled

    ~Decoder() {
        if (file != nullptr) sf_close(file);
    }

    // Up to `frames` frames into `out`. 16-bit PCM, the original game's
    // samples, is read as it is stored and scaled here in a loop the compiler
    // vectorises, which gives the same floats as libsndfile's own scaling at a
    // fraction of its cost on the callback thread.
    sf_count_t decode(float* out, sf_count_t frames) {
        if ((info.format & SF_FORMAT_SUBMASK) != SF_FORMAT_PCM_16) return sf_readf_float(file, out, frames);
        pcm.resize(static_cast<std::size_t>(frames * info.channels));
        const sf_count_t got = sf_readf_short(file, pcm.data(), frames);
        const std::size_t samples = static_cast<std::size_t>(std::max<sf_count_t>(got, 0) * info.channels);
        scale_pcm16(out, pcm.data(), samples);
        return got;
    }

    static Decoder& of(void* self) { return *static_cast<Decoder*>(self); }
    void failed() const { set_status(status, 1); }

    std::size_t held() const { return buffered_end - buffered_at; }

    static sf_count_t length(void* self) { return static_cast<sf_count_t>(of(self).reader->bounded().length()); }
    static sf_count_t seek(sf_count_t offset, int whence, void* self) {
        Decoder& d = of(self);
        if (whence == SEEK_SET && offset < 0) return -1;
        // A seek from the current position is one from libsndfile's, which
        // lies behind the reader's by what the buffer holds.
        sf_count_t from_reader = offset;
        if (whence == SEEK_CUR && __builtin_sub_overflow(offset, static_cast<sf_count_t>(d.held()), &from_reader)) {
            d.failed();
            return -1;
        }
        const assets::SeekFrom target = whence == SEEK_SET ? assets::SeekFrom::start(static_cast<std::uint64_t>(offset))
                                        : whence == SEEK_END ? assets::SeekFrom::end(offset)
                                                             : assets::SeekFrom::current(from_reader);
        d.buffered_at = d.buffered_end = 0;
        try {
            auto at = d.reader->seek(target);
            return at ? static_cast<sf_count_t>(*at) : -1;
        } catch (...) {
            d.failed();
            return -1;
        }
    }
    static sf_count_t read(void* into, sf_count_t count, void* self) {
        Decoder& d = of(self);
        auto* bytes = static_cast<std::uint8_t*>(into);
        sf_count_t total = 0;
        try {
            while (total < count) {
                const auto wanted = static_cast<std::size_t>(count - total);
                if (d.held() != 0) {
                    const std::size_t n = std::min(d.held(), wanted);
                    std::memcpy(bytes + total, d.buffer.get() + d.buffered_at, n);
                    d.buffered_at += n;
                    total += static_cast<sf_count_t>(n);
                    continue;
                }
                if (wanted >= kReadBufferBytes) {
                    auto got = d.reader->read(std::span(bytes + total, wanted));
                    if (!got || *got == 0) break;
                    total += static_cast<sf_count_t>(*got);
                    continue;
                }
                auto got = d.reader->read(std::span(d.buffer.get(), kReadBufferBytes));
                if (!got || *got == 0) break;
                d.buffered_at = 0;
                d.buffered_end = *got;
            }
        } catch (...) {
            d.failed();
        }
        return total;
    }
    static sf_count_t write(const void*, sf_count_t, void*) { return 0; }
    static sf_count_t tell(void* self) {
        const Decoder& d = of(self);
        return static_cast<sf_count_t>(d.reader->bounded().position() - d.held());
    }
};

CheckedSource::CheckedSource(CheckedSource&&) noexcept = default;
CheckedSource& CheckedSource::operator=(CheckedSource&&) noexcept = default;
CheckedSource::~CheckedSource() = default;

bool CheckedSource::refill() {
    Decoder& d = *decoder_;
    d.frames.resize(kDecodeFrames * channels_);
    const sf_count_t got = d.decode(d.frames.data(), static_cast<sf_count_t>(kDecodeFrames));
    d.frames.resize(static_cast<std::size_t>(std::max<sf_count_t>(got, 0)) * channels_);
    d.next = 0;
    return !d.frames.empty() && status_->load(std::memory_order_acquire) == 0;
}

// Block by block, with the checks of every single sample: the status ends
// the source, the duration budget ends it with status 4 and a sample that is
// not finite with status 5. Whole frames asked for once the decoder's block
// is used up are decoded straight into `out`.
std::size_t CheckedSource::read(std::span<float> out) {
    std::size_t n = 0;
    while (n < out.size()) {
        if (status_->load(std::memory_order_acquire) != 0) break;
        float kept = 0.0f;
        std::span<float> block;
        bool direct = false;
        if (first_) {
            kept = *std::exchange(first_, std::nullopt);
            block = std::span<float>(&kept, 1);
        } else if (const std::size_t frames = std::min((out.size() - n) / channels_, kDecodeFrames);
                   decoder_->next == decoder_->frames.size() && frames > 0) {
            const sf_count_t got = decoder_->decode(out.data() + n, static_cast<sf_count_t>(frames));
            block = out.subspan(n, static_cast<std::size_t>(std::max<sf_count_t>(got, 0)) * channels_);
            if (block.empty() || status_->load(std::memory_order_acquire) != 0) break;
            direct = true;
        } else {
            if (decoder_->next == decoder_->frames.size() && !refill()) break;
            block = std::span<float>(decoder_->frames).subspan(decoder_->next);
        }
        if (sample_budget_ == 0) {
            set_status(status_, 4);
            break;
        }
        const std::size_t take =
            static_cast<std::size_t>(std::min<std::uint64_t>({block.size(), out.size() - n, sample_budget_}));
        const std::size_t k = finite_prefix(block.data(), take);
        if (!direct) std::copy_n(block.begin(), k, out.begin() + static_cast<std::ptrdiff_t>(n));
        n += k;
        sample_budget_ -= k;
        if (!direct && block.data() != &kept) decoder_->next += k;
        if (k < take) {
            set_status(status_, 5);
            break;
        }
        if (direct && take < block.size()) {  // decoded past the duration budget
            set_status(status_, 4);
            break;
        }
    }
    return n;
}

std::optional<float> CheckedSource::next() {
    float sample = 0.0f;
    if (read(std::span(&sample, 1)) == 0) return std::nullopt;
    return sample;
}

[[nodiscard]] std::expected<CheckedSource, AudioError> open_checked_decoder(AudioCategory category,
                                                                            const AudioSource& source) {
    auto end = source.reader->seek(assets::SeekFrom::end(0));
    if (!end) return std::unexpected(AudioError::ReadFailed);
    if (*end != source.length) return std::unexpected(AudioError::LengthChanged);
    auto start = source.reader->seek(assets::SeekFrom::start(0));
    if (!start || *start != 0) return std::unexpected(AudioError::ReadFailed);

    CheckedSource out;
    out.status_ = std::make_shared<std::atomic<std::uint8_t>>(0);
    const std::uint64_t budget = source.length > (kReadBudgetMax - 32'768) / 4
                                     ? kReadBudgetMax
                                     : std::min(kReadBudgetMax, 4 * source.length + 32'768);
    out.decoder_ = std::make_unique<CheckedSource::Decoder>();
    CheckedSource::Decoder& d = *out.decoder_;
    d.reader = std::make_unique<SendReader>(
        BoundedReader(source.reader, out.status_, source.length, budget, kOperationBudget));
    d.status = out.status_;
    SF_VIRTUAL_IO io{&CheckedSource::Decoder::length, &CheckedSource::Decoder::seek, &CheckedSource::Decoder::read,
                     &CheckedSource::Decoder::write, &CheckedSource::Decoder::tell};
    d.file = sf_open_virtual(&io, SFM_READ, &d.info, &d);
    if (d.file == nullptr) return std::unexpected(status_error(out.status_->load(std::memory_order_acquire)));
    if (d.info.channels < 1 || d.info.channels > kMaxChannels) return std::unexpected(AudioError::ChannelCount);
    if (d.info.samplerate < 1 || static_cast<std::uint32_t>(d.info.samplerate) > kMaxSampleRate)
        return std::unexpected(AudioError::SampleRate);
    out.channels_ = static_cast<std::uint16_t>(d.info.channels);
    out.sample_rate_ = static_cast<std::uint32_t>(d.info.samplerate);
    const std::uint64_t limit = duration_limit_seconds(category);
    const bool known = d.info.frames > 0 && d.info.frames != std::numeric_limits<sf_count_t>::max();
    if (known && static_cast<std::uint64_t>(d.info.frames) > limit * out.sample_rate_)
        return std::unexpected(AudioError::DurationExceeded);

    const bool decoded = out.refill();
    const std::uint8_t status = out.status_->load(std::memory_order_acquire);
    if (d.frames.empty()) return std::unexpected(status == 0 ? AudioError::NoSamples : status_error(status));
    if (!std::isfinite(d.frames[0])) return std::unexpected(AudioError::InvalidSamples);
    if (!decoded) return std::unexpected(status_error(status));
    out.first_ = d.frames[d.next++];
    out.sample_budget_ = std::uint64_t{out.sample_rate_} * limit * out.channels_;
    return out;
}

[[nodiscard]] std::expected<AudioSource, AudioError> validate_cue_input(AudioCategory category, AudioSource source) {
    if (category == AudioCategory::Music || source.length > kCueInputMaxBytes)
        return std::unexpected(AudioError::SourceSize);
    auto shared = std::make_shared<SharedReader>(std::move(source.reader));
    if (source.length == 0) return std::unexpected(AudioError::ReadFailed);
    auto checked = open_checked_decoder(category, AudioSource{shared, source.length, source.format});
    if (!checked) return std::unexpected(checked.error());
    return AudioSource{shared, source.length, source.format};
}

}  // namespace kx::platform
