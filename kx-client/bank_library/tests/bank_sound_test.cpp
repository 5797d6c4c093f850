// The user WAV check over hand-built RIFF files, and the bank sound job that
// reads a candidate WAV of the user sound folder through it.
#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/assets/path.hpp"
#include "kx/client/bank_library/bank_jobs.hpp"
#include "kx/client/bank_library/wav.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/testkit/wav.hpp"

#include "manual_spawner.hpp"

namespace kx::client {
namespace {

using bank_library::wav::PcmWavInfo;
using bank_library::wav::validate_pcm_wav;
using Bytes = std::vector<std::uint8_t>;

// Appends the value low byte first, as RIFF sizes and rates are stored. 8000 is 0x1F40 and becomes
// 40 1F 00 00.
void put32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put16(Bytes& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
// The size field holds the body's own length and never counts the pad byte, as RIFF requires. A
// 3-byte body gives 4 + 4 + 3 + 1 = 12 bytes with a size field of 3. With pad false the last byte
// is left out, which is how a file with broken padding is built.
Bytes chunk(std::string_view id, const Bytes& body, bool pad = true) {
    Bytes b(id.begin(), id.end());
    put32(b, static_cast<std::uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    if (pad && body.size() % 2 == 1) b.push_back(0);
    return b;
}
Bytes fmt(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits, std::uint16_t tag = 1) {
    Bytes b;
    put16(b, tag);
    put16(b, channels);
    put32(b, rate);
    // Integer division makes bit depths that are not whole bytes round down: 12 bits mono gives a
    // block of 1 and 20 bits a block of 2. The block and byte rate therefore stay consistent with
    // each other, and only the bit depth is out of place in those cases.
    const std::uint16_t block = static_cast<std::uint16_t>(channels * (bits / 8));
    put32(b, rate * block);
    put16(b, block);
    put16(b, bits);
    return b;
}
// The size field counts "WAVE" and the chunks but not the 8 bytes before them. One fmt chunk and 4
// data bytes give 4 + 24 + 12 = 40 in a 48-byte file. A size_adjust of -1 writes 39 and leaves the
// bytes as they are, so one byte trails the declared end.
Bytes riff(std::initializer_list<Bytes> chunks, int size_adjust = 0) {
    Bytes body{'W', 'A', 'V', 'E'};
    for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
    Bytes b{'R', 'I', 'F', 'F'};
    put32(b, static_cast<std::uint32_t>(static_cast<int>(body.size()) + size_adjust));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}
// Folds success and failure into one string, so a table row can expect either "ok" or the exact
// error text.
std::string verdict(const Bytes& bytes) {
    auto checked = validate_pcm_wav(bytes);
    return checked ? std::string("ok") : checked.error();
}

TEST(UserWav, TheChecksInTheirOrder) {
    // One byte per frame, so a data chunk of any non-zero length holds whole frames. The 3-byte
    // rows then test the padding alone.
    const Bytes mono8 = fmt(1, 8000, 8);
    // Each row breaks one rule and stays valid otherwise. The rows without a fmt or data chunk
    // carry a 16-byte LIST so that they reach 44 bytes; at 43 the first row is refused for its
    // size. In the last two rows, 4 loose bytes are too few for an 8-byte chunk header, and JUNK
    // declares 99 bytes that do not follow.
    const struct {
        Bytes bytes;
        std::string text;
    } cases[] = {
        {Bytes(43, 0), "Choose a complete integer PCM WAV no larger than 16 MiB."},
        {riff({chunk("fmt ", mono8), chunk("data", Bytes(4))}, -1),
         "The WAV length is truncated or has trailing bytes."},
        {riff({chunk("fmt ", mono8), chunk("data", {})}), "The WAV contains empty or incomplete PCM frames."},
        {riff({chunk("fmt ", mono8), chunk("data", Bytes(3), false)}), "The WAV chunk padding is truncated."},
        {riff({chunk("fmt ", mono8), chunk("data", Bytes(3))}), "ok"},
        {riff({chunk("fmt ", mono8), chunk("LIST", Bytes(10)), chunk("data", Bytes(4))}), "ok"},
        {riff({chunk("data", Bytes(4)), chunk("fmt ", mono8)}), "ok"},  // the order is free
        {riff({chunk("fmt ", fmt(1, 8000, 8, 0xFFFE)), chunk("data", Bytes(4))}),
         "User sounds support one integer PCM format chunk (8/16/24/32 bit)."},
        {riff({chunk("fmt ", mono8), chunk("fmt ", mono8), chunk("data", Bytes(4))}),
         "User sounds support one integer PCM format chunk (8/16/24/32 bit)."},
        {riff({chunk("fmt ", mono8), chunk("data", Bytes(4)), chunk("data", Bytes(4))}),
         "User WAVs need one data chunk."},
        {riff({chunk("fmt ", fmt(8, 192000, 32)), chunk("data", Bytes(32))}), "ok"},
        {riff({chunk("fmt ", fmt(9, 8000, 16)), chunk("data", Bytes(36))}),
         "The PCM channel/rate/block alignment is invalid."},
        {riff({chunk("fmt ", fmt(1, 0, 16)), chunk("data", Bytes(4))}),
         "The PCM channel/rate/block alignment is invalid."},
        {riff({chunk("fmt ", fmt(1, 192001, 16)), chunk("data", Bytes(4))}),
         "The PCM channel/rate/block alignment is invalid."},
        {riff({chunk("fmt ", fmt(1, 8000, 12)), chunk("data", Bytes(4))}),
         "The PCM channel/rate/block alignment is invalid."},
        {riff({chunk("fmt ", fmt(1, 8000, 20)), chunk("data", Bytes(4))}),
         "The PCM channel/rate/block alignment is invalid."},
        {riff({chunk("fmt ", fmt(2, 8000, 16)), chunk("data", Bytes(6))}),
         "The WAV contains empty or incomplete PCM frames."},
        {riff({chunk("data", Bytes(4)), chunk("LIST", Bytes(16))}), "The WAV format chunk is missing."},
        {riff({chunk("fmt ", mono8), chunk("LIST", Bytes(16))}), "The WAV sound data is missing."},
        {riff({chunk("fmt ", mono8), chunk("data", Bytes(8)), Bytes(4)}), "Invalid or excessive WAV chunks."},
        {riff({chunk("fmt ", mono8), chunk("data", Bytes(8)), Bytes{'J', 'U', 'N', 'K', 99, 0, 0, 0}}),
         "A WAV chunk is truncated."},
    };
    for (const auto& c : cases) EXPECT_EQ(verdict(c.bytes), c.text) << c.text;

    // 1,024 chunks are walked, the 1,025th is refused.
    Bytes many;
    // 1,022 empty chunks and the fmt and data chunks make 1,024. At 8 bytes each they stay far
    // below the size limit, so only the count can refuse the file.
    for (int i = 0; i < 1022; ++i) {
        const Bytes meta = chunk("meta", {});
        many.insert(many.end(), meta.begin(), meta.end());
    }
    EXPECT_EQ(verdict(riff({chunk("fmt ", mono8), chunk("data", Bytes(4)), many})), "ok");
    EXPECT_EQ(verdict(riff({chunk("fmt ", mono8), chunk("data", Bytes(4)), many, chunk("meta", {})})),
              "Invalid or excessive WAV chunks.");
}

TEST(UserWav, TwoMinutesAndSixteenMebibytesAreTheLimits) {
    // 960,000 one-byte frames at 8,000 a second last exactly 120 seconds. One more frame is
    // refused, and its odd length is padded by chunk(), so the padding check is not what fails.
    const Bytes two_minutes = riff({chunk("fmt ", fmt(1, 8000, 8)), chunk("data", Bytes(960'000))});
    EXPECT_EQ(validate_pcm_wav(two_minutes).value(), (PcmWavInfo{960'000, 8000, 1, 8}));
    EXPECT_EQ(verdict(riff({chunk("fmt ", fmt(1, 8000, 8)), chunk("data", Bytes(960'001, 0))})),
              "User phrase audio must be at most 120 seconds.");
    // 44 header bytes and a data chunk that fills the file to 16 MiB exactly.
    const std::size_t fill = bank_library::wav::kUserWavMaxBytes - 44;
    // The highest rate keeps this file inside the time limit: 16,777,172 frames at 192,000 a
    // second last about 87 seconds. At 8,000 a second it would be refused for its duration
    // instead.
    const Bytes largest = riff({chunk("fmt ", fmt(1, 192000, 8)), chunk("data", Bytes(fill))});
    ASSERT_EQ(largest.size(), bank_library::wav::kUserWavMaxBytes);
    EXPECT_EQ(verdict(largest), "ok");
    // Two more bytes keep the data length even, so no pad byte is added and the file is exactly 2
    // bytes too large.
    EXPECT_EQ(verdict(riff({chunk("fmt ", fmt(1, 192000, 8)), chunk("data", Bytes(fill + 2))})),
              "Choose a complete integer PCM WAV no larger than 16 MiB.");
}

TEST(BankSoundJob, ACandidateWavIsReadAndProvedPlayable) {
    testkit::TempDir dir;
    const Bytes good = testkit::write_wav(testkit::synth_tone(11025, 40, 300));
    // The same good bytes go under both names, so the different answers for .WAV and .wave come
    // from the file name alone.
    dir.write("voices/Hello.WAV", good);
    dir.write("voices/Hello.wave", good);
    // Two 16-bit channels make a 4-byte frame, so 6 bytes are one and a half frames.
    dir.write("voices/Odd.wav", riff({chunk("fmt ", fmt(2, 8000, 16)), chunk("data", Bytes(6))}));
    auto index = assets::NativeDirectory::open(dir.path(), assets::kSourceWorkerLimits).value();
    source::worker_testing::ManualSpawner s;
    source::SourceWorker worker(s.spawner());

    // The call only tells whether the job was taken. The sound or the error comes out of run_one,
    // which is why the refused files below pass this same assertion.
    ASSERT_TRUE(source::bank_sound_bytes(worker, index, "voices/Hello.WAV"));
    const auto sound = source::worker_testing::inspection_of<source::inspection::BankSoundBytes>(
        source::worker_testing::run_one(worker, s));
    EXPECT_EQ(sound.source, "voices/Hello.WAV");
    EXPECT_EQ(sound.bytes, good);

    // The last two texts are taken from the asset layer itself, so the job has to hand on its path
    // and open errors word for word. Both names end in .wav and so get past the extension check.
    const std::pair<std::string, std::string> refusals[] = {
        {"voices/Hello.wave", "Choose a user PCM WAV file."},
        {"voices/Odd.wav", "The WAV contains empty or incomplete PCM frames."},
        {"../Hello.wav", assets::to_string(assets::AssetPath::parse("../Hello.wav").error())},
        {"voices/Missing.wav", assets::to_string(index->open_stream("voices/Missing.wav", 16'777'216).error())},
    };
    for (const auto& [file, text] : refusals) {
        ASSERT_TRUE(source::bank_sound_bytes(worker, index, file));
        EXPECT_EQ(source::worker_testing::error_of(source::worker_testing::run_one(worker, s)), text) << file;
    }
}

}  // namespace
}  // namespace kx::client
