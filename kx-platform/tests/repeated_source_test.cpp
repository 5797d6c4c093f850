// The looping source over small WAV files whose bytes a test can swap
// between loops: fresh loops, a format change, a length change, a failure
// inside a loop, and the statuses they leave.
#include "kx/platform/repeated_source.hpp"

#include <cstring>

#include <gtest/gtest.h>

#include "kx/testkit/wav.hpp"

namespace kx::platform {
namespace {

// A memory reader whose bytes the test replaces while the source plays.
struct SwappableReader final : AudioReader {
    std::shared_ptr<std::vector<std::uint8_t>> bytes;
    std::uint64_t position = 0;
    std::expected<std::size_t, std::string> read(std::span<std::uint8_t> buffer) override {
        if (position >= bytes->size()) return 0;
        const std::size_t n = std::min<std::size_t>(buffer.size(), bytes->size() - position);
        std::memcpy(buffer.data(), bytes->data() + position, n);
        position += n;
        return n;
    }
    std::expected<std::uint64_t, std::string> seek(assets::SeekFrom target) override {
        using W = assets::SeekFrom::Whence;
        if (target.whence == W::Start) position = target.start_offset;
        if (target.whence == W::Current)
            position = static_cast<std::uint64_t>(static_cast<std::int64_t>(position) + target.offset);
        if (target.whence == W::End)
            position = static_cast<std::uint64_t>(static_cast<std::int64_t>(bytes->size()) + target.offset);
        return position;
    }
};

struct Loop {
    std::shared_ptr<std::vector<std::uint8_t>> bytes;
    std::expected<RepeatedSource, AudioError> source = std::unexpected(AudioError::ReadFailed);
    explicit Loop(std::vector<std::uint8_t> wav, std::optional<std::uint64_t> declared = std::nullopt)
        : bytes(std::make_shared<std::vector<std::uint8_t>>(std::move(wav))) {
        auto reader = std::make_shared<SwappableReader>();
        reader->bytes = bytes;
        source = RepeatedSource::open(AudioCategory::Music,
                                      AudioSource{reader, declared.value_or(bytes->size()), AudioFormat::Wav});
    }
    std::vector<float> take(std::size_t n) {
        std::vector<float> out;
        while (out.size() < n) {
            auto s = source->next();
            if (!s) break;
            out.push_back(*s);
        }
        return out;
    }
};

std::vector<std::uint8_t> wav_of(std::vector<std::int16_t> samples, testkit::WavFormat format = {1, 8000}) {
    return testkit::write_wav(samples, format);
}

TEST(RepeatedSource, PlaysTheFileAgainAtEachEnd) {
    Loop loop(wav_of({16384, -16384, 8192}));
    ASSERT_TRUE(loop.source);
    EXPECT_EQ(loop.take(8), (std::vector<float>{0.5f, -0.5f, 0.25f, 0.5f, -0.5f, 0.25f, 0.5f, -0.5f}));
    EXPECT_EQ(loop.source->status()->load(), 0);
    EXPECT_EQ(loop.source->channels(), 1);
}

TEST(RepeatedSource, AReopeningThatDiffersEndsWithItsStatus) {
    const struct {
        const char* name;
        std::vector<std::uint8_t> next_loop;
        std::uint8_t status;
    } cases[] = {
        // Same byte length, other channel count or rate: a format change.
        {"stereo", wav_of({100, 200, 300, 400}, {2, 8000}), 3},
        {"rate", wav_of({100, 200, 300, 400}, {1, 11025}), 3},
        // A file that grew: the declared length no longer holds.
        {"longer", wav_of({100, 200, 300, 400, 500}), 1},
        // Not audio at all.
        {"garbage", std::vector<std::uint8_t>(50, 0x55), 1},
    };
    for (const auto& c : cases) {
        Loop loop(wav_of({100, 200, 300, 400}));
        ASSERT_TRUE(loop.source) << c.name;
        EXPECT_EQ(loop.take(4).size(), 4u) << c.name;
        *loop.bytes = c.next_loop;
        EXPECT_FALSE(loop.source->next()) << c.name;
        EXPECT_EQ(loop.source->status()->load(), c.status) << c.name;
        EXPECT_FALSE(loop.source->next()) << c.name;  // and stays ended
    }
}

TEST(RepeatedSource, AFailureInsideALoopIsKept) {
    Loop loop(wav_of({100, 200, 300, 400, 500, 600}));
    ASSERT_TRUE(loop.source);
    loop.take(1);
    loop.bytes->resize(loop.bytes->size() - 4);  // the file ends before its declared length
    while (loop.source->next()) {}
    EXPECT_EQ(loop.source->status()->load(), 1);

    Loop empty(std::vector<std::uint8_t>{}, 0);
    EXPECT_EQ(empty.source.error(), AudioError::SourceSize);
}

}  // namespace
}  // namespace kx::platform
