// Bounded audio sources: formats by name, the bounded reader's budgets and
// seeks, and the checks made when a decoder is opened, over small WAV files.
#include "kx/platform/audio.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "kx/testkit/wav.hpp"

namespace kx::platform {
namespace {

// A declared length replaces the true size, so a test can claim more or fewer bytes than the
// reader holds.
AudioSource memory(std::vector<std::uint8_t> bytes, std::optional<std::uint64_t> declared = std::nullopt) {
    const std::uint64_t length = declared.value_or(bytes.size());
    return AudioSource{std::make_shared<MemoryReader>(std::move(bytes)), length, AudioFormat::Wav};
}

// The count is in frames, so the file holds frames times channels samples. Their shared value of
// 1000 does not matter to the opening checks.
std::vector<std::uint8_t> wav(std::size_t frames, testkit::WavFormat format) {
    std::vector<std::int16_t> samples(frames * format.channels, 1000);
    return testkit::write_wav(samples, format);
}

// A successful opening gets a text of its own, so each check compares strings and a mismatch
// prints the actual error.
std::string error_text(const std::expected<CheckedSource, AudioError>& opened) {
    return opened ? std::string("(opened)") : std::string(audio_error_text(opened.error()));
}

TEST(AudioFormat, TheLastDotNamesTheFormat) {
    // The table covers mixed case, a dot that belongs to a directory, a trailing dot with nothing
    // after it, an unsupported ending and no dot at all.
    const std::pair<std::string_view, std::optional<AudioFormat>> cases[] = {
        {"Data/Wav/Effects/Laugh.WAV", AudioFormat::Wav},
        {"music/Track01.Flac", AudioFormat::Flac},
        {"a.ogg", AudioFormat::Ogg},
        {"Data/Wav.d/Laugh", std::nullopt},
        {"Laugh.", std::nullopt},
        {"Laugh.mp3", std::nullopt},
        {"Laugh", std::nullopt},
    };
    for (const auto& [path, format] : cases) EXPECT_EQ(audio_format_from_path(path), format) << path;
}

// Three readers are tried: one that reaches its end normally, one whose data runs out early and
// one that uses up its budget. The status is shared with the reader, so the test sees the failure
// that would otherwise show only in the returned text.
TEST(BoundedReader, BudgetsAndSeeksStayWithinTheDeclaredLength) {
    auto status = std::make_shared<std::atomic<std::uint8_t>>(0);
    auto inner = std::make_shared<MemoryReader>(std::vector<std::uint8_t>(100, 7));
    BoundedReader reader(inner, status, 100, 1000, 10);
    std::vector<std::uint8_t> buffer(60);
    // The 60-byte buffer meets a declared length of 100, so the second read is cut to the
    // remaining 40.
    EXPECT_EQ(reader.read(buffer).value(), 60u);
    EXPECT_EQ(reader.read(buffer).value(), 40u);
    EXPECT_EQ(reader.read(buffer).value(), 0u);  // a normal end
    EXPECT_EQ(reader.seek(assets::SeekFrom::end(0)).value(), 100u);
    // The end itself can be sought, but one byte past it is refused, and that refusal also sets
    // the read-failure status.
    EXPECT_EQ(reader.seek(assets::SeekFrom::end(1)).error(), "Audio seek exceeds declared source");
    EXPECT_EQ(status->load(), 1);

    // A reader that ends before the declared length.
    auto short_status = std::make_shared<std::atomic<std::uint8_t>>(0);
    // The source holds 10 of its declared 20 bytes. The short first read is accepted; only the
    // next one, which gets nothing before the declared end, is a failure.
    BoundedReader early(std::make_shared<MemoryReader>(std::vector<std::uint8_t>(10)), short_status, 20, 1000, 10);
    EXPECT_EQ(early.read(buffer).value(), 10u);
    EXPECT_EQ(early.read(buffer).error(), "Audio source ended before declared length");
    EXPECT_EQ(short_status->load(), 1);
    EXPECT_EQ(status_error(1), AudioError::ReadFailed);

    auto work = std::make_shared<std::atomic<std::uint8_t>>(0);
    BoundedReader budget(inner, work, 100, 50, 2);
    // The first reader left the shared inner reader at its end, so this one has to go back to the
    // start before it can read.
    ASSERT_TRUE(budget.seek(assets::SeekFrom::start(0)));
    // The byte budget of 50 cuts the 60-byte request, although the declared length would allow it.
    // The next read is refused with status 2 instead of looking like a normal end.
    EXPECT_EQ(budget.read(buffer).value(), 50u);
    EXPECT_EQ(budget.read(buffer).error(), "Audio input operation budget exhausted");
    EXPECT_EQ(work->load(), 2);
}

// Limits are tested on both sides where possible: 192000 Hz opens and 192001 does not, 120 seconds
// of an effect opens and 121 does not.
TEST(CheckedDecoder, OpeningChecksFormatDurationAndSamples) {
    EXPECT_EQ(error_text(open_checked_decoder(AudioCategory::Effects, memory(wav(10, {1, 11025})))), "(opened)");
    EXPECT_EQ(error_text(open_checked_decoder(AudioCategory::Effects, memory(wav(10, {9, 11025})))),
              "Audio must have between one and eight channels.");
    EXPECT_EQ(error_text(open_checked_decoder(AudioCategory::Effects, memory(wav(10, {1, 192000})))), "(opened)");
    EXPECT_EQ(error_text(open_checked_decoder(AudioCategory::Effects, memory(wav(10, {1, 192001})))),
              "Audio must use a sample rate from 1 Hz through 192 kHz.");
    // At one sample a second, 121 frames run past the 120 seconds of an effect, not the 1,800 of music.
    EXPECT_EQ(error_text(open_checked_decoder(AudioCategory::Effects, memory(wav(120, {1, 1})))), "(opened)");
    EXPECT_EQ(error_text(open_checked_decoder(AudioCategory::Effects, memory(wav(121, {1, 1})))),
              "This audio file exceeds the allowed playback duration.");
    EXPECT_EQ(error_text(open_checked_decoder(AudioCategory::Music, memory(wav(121, {1, 1})))), "(opened)");
    EXPECT_EQ(error_text(open_checked_decoder(AudioCategory::Effects, memory(wav(0, {1, 11025})))),
              "This audio file contains no samples.");
    // Ten mono 16-bit frames and a 44-byte header make 64 bytes, so a declared length of 50
    // disagrees with what the reader holds.
    EXPECT_EQ(error_text(open_checked_decoder(AudioCategory::Effects, memory(wav(10, {1, 11025}), 50))),
              "The audio file length changed. Inspect your data folder again.");
    // The declared length is right here, so the refusal comes from the contents and not from the
    // length check.
    EXPECT_EQ(error_text(open_checked_decoder(AudioCategory::Effects, memory(std::vector<std::uint8_t>(64, 'x')))),
              "Could not decode this file. Choose a supported PCM WAV, OGG Vorbis or FLAC file.");
}

TEST(CheckedDecoder, SamplesComeInterleavedUntilTheEnd) {
    // Two stereo frames. Samples are divided by 32768, so 16384 becomes 0.5 and 8192 becomes 0.25;
    // these fractions are exact in a float and can be compared directly.
    std::vector<std::int16_t> samples{16384, -16384, 0, 8192};
    auto opened = open_checked_decoder(AudioCategory::Speech, memory(testkit::write_wav(samples, {2, 8000})));
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(opened->channels(), 2);
    EXPECT_EQ(opened->sample_rate(), 8000u);
    std::vector<float> got;
    while (auto s = opened->next()) got.push_back(*s);
    EXPECT_EQ(got, (std::vector<float>{0.5f, -0.5f, 0.0f, 0.25f}));
    // Status 0 tells a normal end from a failure, since next() returns nothing in both cases.
    EXPECT_EQ(opened->status()->load(), 0);
}

// A mono 32-bit float WAV at 8 kHz.
std::vector<std::uint8_t> float_wav(const std::vector<float>& samples) {
    std::vector<std::uint8_t> out;
    // Copies the four letters of a chunk name without the string's closing zero.
    auto text = [&](const char* t) { out.insert(out.end(), t, t + 4); };
    // WAV numbers are little-endian; writing byte by byte keeps the result the same on any host.
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](std::uint16_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    const auto data = static_cast<std::uint32_t>(samples.size() * 4);
    text("RIFF");
    // The RIFF size leaves out its own 8-byte header: 4 bytes for WAVE, 24 for the format chunk
    // and 8 for the data header make 36, plus the samples.
    u32(36 + data);
    text("WAVE");
    text("fmt ");
    u32(16);
    u16(3);  // IEEE float
    u16(1);
    u32(8000);
    // Bytes per second, followed by bytes per frame and bits per sample. These must agree with one
    // 4-byte channel at 8000 Hz.
    u32(8000 * 4);
    u16(4);
    u16(32);
    text("data");
    u32(data);
    // The bits are copied unchanged, so NaN and infinity reach the file as they are.
    for (float f : samples) u32(std::bit_cast<std::uint32_t>(f));
    return out;
}

// Decoding stops at the first sample that is not a number, wherever it lies
// in the file's blocks.
TEST(CheckedDecoder, ASampleThatIsNotFiniteEndsTheSource) {
    // The positions lie near the start, further in and late in the file. Infinity is used at 700
    // and NaN at the other two, so both kinds are covered.
    for (std::size_t at : {std::size_t{1}, std::size_t{700}, std::size_t{2500}}) {
        std::vector<float> samples(3000, 0.25f);
        samples[at] = at == 700 ? std::numeric_limits<float>::infinity() : std::numeric_limits<float>::quiet_NaN();
        auto opened = open_checked_decoder(AudioCategory::Effects, memory(float_wav(samples)));
        ASSERT_TRUE(opened.has_value()) << at;
        // The buffer is larger than the 3000 samples, so a short count can only come from the
        // source ending. A bad sample at index 700 leaves exactly the 700 before it.
        std::vector<float> got(4096);
        EXPECT_EQ(opened->read(got), at);
        EXPECT_EQ(audio_error_text(status_error(opened->status()->load())),
                  "This audio file contains invalid samples.");
        // The end is final: the good samples after the bad one are not delivered by a later read.
        EXPECT_EQ(opened->read(got), 0u);
    }
}

// A memory reader that keeps the size of every read asked of it.
struct ReadSizeRecorder final : AudioReader {
    explicit ReadSizeRecorder(std::vector<std::uint8_t> bytes) : inner(std::move(bytes)) {}
    std::expected<std::size_t, std::string> read(std::span<std::uint8_t> buffer) override {
        // Records the size asked for, not the size returned, because the test is about how the
        // decoder asks. Seeks are passed on without being recorded.
        reads.push_back(buffer.size());
        return inner.read(buffer);
    }
    std::expected<std::uint64_t, std::string> seek(assets::SeekFrom target) override { return inner.seek(target); }

    MemoryReader inner;
    std::vector<std::size_t> reads;
};

// A WAV with chunks the decoder skips between "fmt " and "data": one within
// the decoder's buffer and one larger than it.
std::vector<std::uint8_t> wav_with_skipped_chunks(std::span<const std::int16_t> samples) {
    std::vector<std::uint8_t> out = testkit::write_wav(samples, {1, 11025});
    std::vector<std::uint8_t> chunks;
    // Both sizes are even, so the chunks need no padding byte after them.
    for (const std::uint32_t size : {10u, 40'000u}) {
        // The size is little-endian, and its top byte can be a fixed 0 because both sizes are
        // small: 40,000 is 0x9C40 and is written as 0x40, 0x9C, 0, 0.
        const std::uint8_t header[8]{'J', 'U', 'N', 'K', static_cast<std::uint8_t>(size),
                                     static_cast<std::uint8_t>(size >> 8), static_cast<std::uint8_t>(size >> 16), 0};
        chunks.insert(chunks.end(), header, header + 8);
        chunks.insert(chunks.end(), size, 0x5A);
    }
    // The 12-byte RIFF header and the 24-byte format chunk come first, so offset 36 is where the
    // data chunk begins and the extra chunks go in ahead of it.
    constexpr std::size_t kAfterFormat = 36;
    out.insert(out.begin() + kAfterFormat, chunks.begin(), chunks.end());
    // The insertion adds 40,026 bytes, so the size at offset 4 has to be written again or the file
    // would claim to end too early.
    const auto riff = static_cast<std::uint32_t>(out.size() - 8);
    for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<std::uint8_t>(riff >> (8 * i));
    return out;
}

// libsndfile parses a header a few bytes at a time; the source sees reads of
// the decoder's whole buffer (or of what is left of it), and the samples
// after skipped chunks are the file's.
TEST(CheckedDecoder, ReadsItsSourceABufferAtATime) {
    std::vector<std::int16_t> samples(3000);
    // A ramp from -10,000 to 10,993 gives each sample its own value, so a lost, repeated or
    // shifted block shows up as a mismatch. The unsigned subtraction wraps, and the cast brings
    // back the negative values.
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>(i * 7 - 10'000);
    for (const bool skipped : {false, true}) {
        auto bytes = skipped ? wav_with_skipped_chunks(samples) : testkit::write_wav(samples, {1, 11025});
        const std::uint64_t length = bytes.size();
        auto counting = std::make_shared<ReadSizeRecorder>(std::move(bytes));
        auto opened = open_checked_decoder(AudioCategory::Effects, AudioSource{counting, length, AudioFormat::Wav});
        ASSERT_TRUE(opened.has_value()) << skipped;
        // One place more than the file needs, so the read has to meet the end instead of stopping
        // at a full buffer.
        std::vector<float> got(samples.size() + 1);
        ASSERT_EQ(opened->read(got), samples.size()) << skipped;
        for (std::size_t i = 0; i < samples.size(); ++i)
            ASSERT_EQ(got[i], static_cast<float>(samples[i]) / 32768.0f) << skipped << " at " << i;
        EXPECT_EQ(opened->status()->load(), 0);
        // The plain file is 6,044 bytes long, so small header reads passed straight to the source
        // would fail this bound. The limit of four calls also catches a decoder that reads through
        // skipped data in small pieces.
        for (const std::size_t asked : counting->reads) EXPECT_GE(asked, 6'000u) << skipped;
        EXPECT_LE(counting->reads.size(), 4u) << skipped;
    }
}

TEST(CueInput, MusicAndSizeBoundsAreRefusedBeforeDecoding) {
    // The file itself is good, so the refusal can only come from the Music category.
    EXPECT_EQ(validate_cue_input(AudioCategory::Music, memory(wav(10, {1, 11025}))).error(), AudioError::SourceSize);
    // The reader is empty, yet the answer is SourceSize and not ReadFailed: the declared size is
    // judged before any data is needed. One byte over the limit is enough.
    EXPECT_EQ(validate_cue_input(AudioCategory::Effects, memory({}, kCueInputMaxBytes + 1)).error(),
              AudioError::SourceSize);
    EXPECT_EQ(validate_cue_input(AudioCategory::Effects, memory({})).error(), AudioError::ReadFailed);
    auto checked = validate_cue_input(AudioCategory::Effects, memory(wav(10, {1, 11025})));
    ASSERT_TRUE(checked.has_value());
    // The checked source opens again from its start.
    EXPECT_TRUE(open_checked_decoder(AudioCategory::Effects, *checked).has_value());
}

// A reader that throws once `allowed` bytes have been read, and counts how
// many calls are inside it at once.
struct ThrowingReader final : AudioReader {
    // With the default limit the reader never throws and serves only to count overlapping calls.
    explicit ThrowingReader(std::vector<std::uint8_t> bytes, std::size_t allowed = SIZE_MAX)
        : inner(std::move(bytes)), allowed(allowed) {}
    std::expected<std::size_t, std::string> read(std::span<std::uint8_t> buffer) override {
        const int now = ++inside;
        most = std::max(most.load(), now);
        // Giving up the processor while counted as inside makes an overlap likely to show if the
        // caller's lock were missing.
        std::this_thread::yield();
        // The size asked for is tested before anything is read, so with 10 bytes allowed a first
        // request for 20 throws at once.
        if (served + buffer.size() > allowed) {
            // The count has to go down on this way out too, or a later call would look like an
            // overlap.
            --inside;
            throw std::runtime_error("device gone");
        }
        auto got = inner.read(buffer);
        if (got) served += *got;
        --inside;
        return got;
    }
    std::expected<std::uint64_t, std::string> seek(assets::SeekFrom target) override { return inner.seek(target); }

    MemoryReader inner;
    std::size_t allowed;
    // A plain number, unlike the two counters, so calls from several threads rely on the lock of
    // the SharedReader around this one.
    std::size_t served = 0;
    std::atomic<int> inside{0};
    std::atomic<int> most{0};
};

// The exception reaches the first caller, and the wrapper then refuses further use, since the
// reader's position is unknown after a call that was cut short.
TEST(ReaderGuards, AReaderLeftByAnExceptionIsPoisoned) {
    auto status = std::make_shared<std::atomic<std::uint8_t>>(0);
    auto throwing = std::make_shared<ThrowingReader>(std::vector<std::uint8_t>(100), 10);
    SendReader own(BoundedReader(throwing, status, 100, 1000, 100));
    std::vector<std::uint8_t> buffer(20);
    EXPECT_THROW((void)own.read(buffer), std::runtime_error);
    EXPECT_EQ(own.read(buffer).error(), "Audio reader poisoned");
    // Seeking is refused as well, although the inner reader's own seek would not throw.
    EXPECT_EQ(own.seek(assets::SeekFrom::start(0)).error(), "Audio reader poisoned");

    SharedReader first(std::make_shared<ThrowingReader>(std::vector<std::uint8_t>(100), 10));
    // The copy shares its state with the first, so a failure through one of them poisons both.
    SharedReader second = first;
    EXPECT_THROW((void)first.read(buffer), std::runtime_error);
    EXPECT_EQ(second.read(buffer).error(), "Audio reader poisoned");
    EXPECT_EQ(second.seek(assets::SeekFrom::start(0)).error(), "Audio reader poisoned");
}

// The decoder's C code never sees the exception: the source ends with a read
// failure, and opening over such a reader fails the same way.
TEST(ReaderGuards, AThrowingReaderUnderTheDecoderEndsTheSource) {
    // The file is 200,044 bytes long, about twice what the late reader allows, so the failure
    // comes during playback and not at opening.
    auto bytes = wav(100'000, {1, 11025});
    const std::uint64_t length = bytes.size();
    // The decoder's first few buffers: the header and the first block.
    auto late = std::make_shared<ThrowingReader>(bytes, 100'000);
    auto opened = open_checked_decoder(AudioCategory::Effects, AudioSource{late, length, AudioFormat::Wav});
    ASSERT_TRUE(opened.has_value());
    std::size_t samples = 0;
    while (opened->next()) ++samples;
    // Fewer samples than the file holds show that decoding was cut short; the status then has to
    // name the read failure instead of passing it off as a normal end.
    EXPECT_LT(samples, 100'000u);
    EXPECT_EQ(audio_error_text(status_error(opened->status()->load())),
              "The audio file could not be read or changed during playback.");

    // Eight bytes do not cover the header, so this reader throws while the decoder is being
    // opened.
    auto early = std::make_shared<ThrowingReader>(bytes, 8);
    EXPECT_EQ(error_text(open_checked_decoder(AudioCategory::Effects, AudioSource{early, length, AudioFormat::Wav})),
              "The audio file could not be read or changed during playback.");
}

// Two threads use copies of one SharedReader over the same inner reader, each with its own buffer.
// Seek and read are separate calls, so only single calls are kept apart, and the test makes no
// claim about the bytes read.
TEST(ReaderGuards, ASharedReaderIsLockedForAWholeCall) {
    auto inner = std::make_shared<ThrowingReader>(std::vector<std::uint8_t>(1 << 16));
    SharedReader a(inner);
    SharedReader b = a;
    auto hammer = [](SharedReader reader) {
        std::vector<std::uint8_t> buffer(1);
        for (int i = 0; i < 2000; ++i) {
            (void)reader.seek(assets::SeekFrom::start(0));
            (void)reader.read(buffer);
        }
    };
    std::thread one(hammer, a);
    std::thread two(hammer, b);
    one.join();
    two.join();
    // Exactly 1 shows both that reads took place and that no two of them were seen inside the
    // reader together.
    EXPECT_EQ(inner->most.load(), 1);
}

}  // namespace
}  // namespace kx::platform
