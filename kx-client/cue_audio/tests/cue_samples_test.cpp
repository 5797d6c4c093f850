// Cue sample resolution over a small folder of synthetic WAV files: effect
// and speech words, bank names, the default bank, the speech registry and
// the byte cache with its bound and its re-checks.
#include "kx/client/cue_audio/cue_samples.hpp"

#include <filesystem>
#include <fstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/assets/path.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/testkit/wav.hpp"

namespace kx::client::cue_audio {
namespace {

std::vector<std::uint8_t> wav(std::uint32_t ms = 20) {
    const auto tone = testkit::synth_tone(11025, ms, 440);
    return testkit::write_wav(tone);
}

struct Folder {
    testkit::TempDir dir;
    std::shared_ptr<const assets::NativeDirectory> index;

    explicit Folder(std::initializer_list<const char*> files) {
        dir.mkdir("Data/Wav/Effects");
        dir.mkdir("Data/Wav/Speech");
        for (const char* f : files) dir.write(f, wav());
        reopen();
    }
    void reopen() { index = assets::NativeDirectory::open(dir.path(), assets::kSourceWorkerLimits).value(); }
};

TEST(CueSamples, EffectWordsAndTheLoopingSet) {
    Folder f({"Data/Wav/Effects/BlowTorch.wav", "Data/Wav/Effects/Sizzle.wav", "Data/Wav/Effects/TeamBounce.wav"});
    CueAudio audio;
    struct Case {
        std::uint32_t word;
        std::string expected;  // the path, or the failure
    };
    for (const Case& c : {Case{0, "Unsupported original effect cue 0x0."}, Case{87, "Unsupported original effect cue 0x57."},
                          Case{0x10017, "Unsupported original effect cue 0x10017."},
                          Case{0x20015, "Unsupported original effect cue 0x20015."},
                          Case{0x10015, "Data/Wav/Effects/BlowTorch.wav"}, Case{23, "Data/Wav/Effects/Sizzle.wav"},
                          Case{86, "Data/Wav/Effects/TeamBounce.wav"}}) {
        auto sample = audio.resolve_sample(f.index, c.word, false, "");
        if (sample) {
            EXPECT_EQ(sample->path, c.expected) << c.word;
            EXPECT_EQ(sample->identity, c.word & 0xFFFF);
            EXPECT_EQ(sample->category, kEffectsCategory);
        } else {
            EXPECT_EQ(sample.error(), c.expected) << c.word;
        }
    }
}

TEST(CueSamples, SpeechBanksAndTheDefaultBank) {
    Folder f({"Data/Wav/Speech/English/Amazing.wav", "Data/Wav/Speech/Hello.wav"});
    CueAudio audio;
    EXPECT_EQ(audio.resolve_sample(f.index, 57, true, "").error(), "Unsupported original speech cue 0x39.");
    EXPECT_EQ(audio.resolve_sample(f.index, 0x10001, true, "").error(), "Unsupported original speech cue 0x10001.");
    EXPECT_EQ(audio.resolve_sample(f.index, 1, true, "English/Other").error(), "Choose one speech bank folder.");

    auto named = audio.resolve_sample(f.index, 1, true, "English");
    ASSERT_TRUE(named) << named.error();
    EXPECT_FALSE(named->default_substitute);
    EXPECT_EQ(named->category, kSpeechCategory);
    EXPECT_EQ(named->identity, 87);

    // Missing in the bank, present beside it: the default file stands in.
    auto hello = audio.resolve_sample(f.index, 20, true, "English");
    ASSERT_TRUE(hello) << hello.error();
    EXPECT_TRUE(hello->default_substitute);
    EXPECT_EQ(hello->path, "Data/Wav/Speech/Hello.wav");
    EXPECT_EQ(hello->identity, 88);

    // Missing in both: both failures.
    auto boring = audio.resolve_sample(f.index, 2, true, "English");
    ASSERT_FALSE(boring);
    EXPECT_TRUE(boring.error().starts_with("Selected bank: ")) << boring.error();
    EXPECT_NE(boring.error().find("; default bank: "), std::string::npos);

    // The same key keeps its identity; the next new one gets the next.
    EXPECT_EQ(audio.resolve_sample(f.index, 1, true, "English")->identity, 87);
    EXPECT_EQ(audio.resolve_sample(f.index, 20, true, "")->identity, 88);
    f.dir.write("Data/Wav/Speech/English/Hello.wav", wav());
    f.reopen();
    EXPECT_EQ(audio.resolve_sample(f.index, 20, true, "English")->identity, 89);
    EXPECT_EQ(audio.speech.size(), 3u);
}

TEST(CueSamples, SpeechKeysAndBankNamesAreBounded) {
    CueAudio audio;
    const platform::AudioSource none;
    // Bank, two backslashes and file: 64 bytes is one too many.
    EXPECT_EQ(register_speech_sample(audio, std::string(50, 'b') + "\\\\" + "Amazing.wav0", "", "", none).error(),
              "Speech key exceeds its supported 63-byte profile.");
    EXPECT_TRUE(register_speech_sample(audio, std::string(50, 'b') + "\\\\" + "Amazing.wav", "", "", none));
    for (std::size_t i = 1; i < kSpeechRegistryMax; ++i)
        ASSERT_TRUE(register_speech_sample(audio, "k" + std::to_string(i), "", "", none));
    EXPECT_EQ(register_speech_sample(audio, "one more", "", "", none).error(), "Speech registration capacity exceeded.");
    EXPECT_EQ(register_speech_sample(audio, "k359", "", "", none)->identity, 87 + 359);
}

TEST(CueSamples, TheCacheReadsOnceAndNoticesChangedFiles) {
    Folder f({"Data/Wav/Effects/Splash.wav"});
    CueAudio audio;
    audio.bind_source(f.index);
    ASSERT_TRUE(audio.resolve_sample(f.index, 25, false, ""));
    ASSERT_TRUE(audio.resolve_sample(f.index, 25, false, ""));
    EXPECT_EQ(audio.cache.disk_reads(), 1u);
    EXPECT_EQ(audio.cache.entries().size(), 1u);
    EXPECT_EQ(audio.cache.held_folders(), 4u);  // the root and the three on the way

    // Another index of the same folder is read past the cache.
    Folder other({"Data/Wav/Effects/Splash.wav"});
    ASSERT_TRUE(audio.resolve_sample(other.index, 25, false, ""));
    EXPECT_EQ(audio.cache.disk_reads(), 2u);
    EXPECT_EQ(audio.cache.entries().size(), 1u);

    // A file rewritten behind the index's back is refused and evicted.
    f.dir.write("Data/Wav/Effects/Splash.wav", wav(40));
    auto changed = audio.resolve_sample(f.index, 25, false, "");
    EXPECT_FALSE(changed);
    EXPECT_TRUE(audio.cache.entries().empty());
    // Bound to another index, the cache lets the folders go.
    audio.bind_source(other.index);
    EXPECT_EQ(audio.cache.held_folders(), 0u);
}

// Within one record the hits share their folder checks, yet each still checks
// its own file; the next record looks at the folders again.
TEST(CueSamples, ARecordsHitsShareFolderChecksButNotFileChecks) {
    const std::string first = fmt::format("Data/Wav/Effects/{}", *effect_file(37));
    const std::string second = fmt::format("Data/Wav/Effects/{}", *effect_file(38));
    Folder f({first.c_str(), second.c_str()});
    CueAudio audio;
    audio.bind_source(f.index);
    ASSERT_TRUE(audio.resolve_sample(f.index, 37, false, ""));
    ASSERT_TRUE(audio.resolve_sample(f.index, 38, false, ""));
    {
        const CueByteCache::RecordChecks checks(audio.cache);
        ASSERT_TRUE(audio.resolve_sample(f.index, 37, false, ""));
        f.dir.set_mtime(second, 7, 0);
        EXPECT_FALSE(audio.resolve_sample(f.index, 38, false, ""));
    }
    f.dir.set_mtime("Data/Wav", 7, 0);
    const auto moved = audio.resolve_sample(f.index, 37, false, "");
    ASSERT_FALSE(moved);
    EXPECT_NE(moved.error().find("Data/Wav"), std::string::npos) << moved.error();
}

// A hit skips the decoder check its bytes passed once, yet hands out a fresh
// reader of exactly those bytes, and still refuses its file once it is a link.
TEST(CueSamples, AHitServesItsCheckedBytesAndRefusesALink) {
    Folder f({"Data/Wav/Effects/Splash.wav"});
    CueAudio audio;
    audio.bind_source(f.index);
    ASSERT_TRUE(audio.resolve_sample(f.index, 25, false, ""));
    for (int round = 0; round < 2; ++round) {
        const CueByteCache::RecordChecks checks(audio.cache);
        auto hit = audio.resolve_sample(f.index, 25, false, "");
        ASSERT_TRUE(hit) << hit.error();
        const std::vector<std::uint8_t> expected = wav();
        ASSERT_EQ(hit->input.length, expected.size());
        std::vector<std::uint8_t> read(expected.size() + 1);
        auto n = hit->input.reader->read(read);
        ASSERT_TRUE(n);
        read.resize(*n);
        EXPECT_EQ(read, expected);
    }
    EXPECT_EQ(audio.cache.disk_reads(), 1u);

    const auto file = f.dir.path() / "Data/Wav/Effects/Splash.wav";
    std::filesystem::rename(file, f.dir.path() / "Data/Wav/Splash.wav");
    std::filesystem::create_symlink(f.dir.path() / "Data/Wav/Splash.wav", file);
    const CueByteCache::RecordChecks checks(audio.cache);
    EXPECT_FALSE(audio.resolve_sample(f.index, 25, false, ""));
    EXPECT_TRUE(audio.cache.entries().empty());
}

// A hit keeps what it found for the next one only while its bytes stay: once
// they left the cache the file is read again, and the other effects' hits
// are not disturbed.
TEST(CueSamples, AHitWhoseBytesLeftTheCacheReadsItsFileAgain) {
    Folder f({"Data/Wav/Effects/Splash.wav", "Data/Wav/Effects/Splish.wav"});
    CueAudio audio;
    audio.bind_source(f.index);
    for (const std::uint32_t word : {25u, 26u, 25u}) ASSERT_TRUE(audio.resolve_sample(f.index, word, false, ""));
    ASSERT_EQ(audio.cache.disk_reads(), 2u);
    audio.cache.evict(std::string(audio.cache.order().front()));  // Splash's bytes
    const auto again = audio.resolve_sample(f.index, 25, false, "");
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(again->path, "Data/Wav/Effects/Splash.wav");
    std::vector<std::uint8_t> read(again->input.length);
    ASSERT_TRUE(again->input.reader->seek(assets::SeekFrom::start(0)));  // the decoder's check read it
    EXPECT_EQ(again->input.reader->read(read).value_or(0), wav().size());
    EXPECT_EQ(read, wav());
    ASSERT_TRUE(audio.resolve_sample(f.index, 26, false, ""));
    EXPECT_EQ(audio.cache.disk_reads(), 3u);
    // Without names, an effect's hit leaves its path and key out.
    const auto unnamed = audio.resolve_sample(f.index, 26, false, "", false);
    ASSERT_TRUE(unnamed);
    EXPECT_TRUE(unnamed->path.empty() && unnamed->key.empty());
    EXPECT_EQ(unnamed->identity, 26);
}

TEST(CueSamples, TheCacheEvictsTheOldestAtItsBound) {
    CueByteCache cache;
    const auto bytes = [](std::size_t n) { return std::make_shared<const std::vector<std::uint8_t>>(n, 0); };
    constexpr std::uint64_t kTen = 10u << 20;
    cache.store("a", kTen, bytes(kTen), kTen);
    cache.store("b", kTen, bytes(kTen), kTen);
    cache.store("c", kTen, bytes(kTen), kTen);
    EXPECT_EQ(cache.total(), 3 * kTen);
    cache.store("d", kTen, bytes(kTen), kTen);  // 40 MiB: the oldest goes
    EXPECT_EQ(cache.order(), (std::deque<std::string>{"b", "c", "d"}));
    EXPECT_EQ(cache.total(), 3 * kTen);
    cache.store("c", 1, bytes(1), 1);  // the same key again replaces it
    EXPECT_EQ(cache.order(), (std::deque<std::string>{"b", "d", "c"}));
    cache.store("e", kCueCacheMaxBytes + 1, nullptr, kCueCacheMaxBytes + 1);  // never cached
    EXPECT_EQ(cache.entries().count("e"), 0u);
    cache.evict("b");
    EXPECT_EQ(cache.total(), kTen + 1);
}

TEST(CueSamples, AFileAboveTheStreamBoundIsNeverRead) {
    Folder f({});
    std::vector<std::uint8_t> big = wav();
    big.resize(kCueStreamMaxBytes + 1);
    f.dir.write("Data/Wav/Effects/Splash.wav", big);
    f.reopen();
    CueAudio audio;
    audio.bind_source(f.index);
    EXPECT_FALSE(audio.resolve_sample(f.index, 25, false, ""));
    EXPECT_EQ(audio.cache.disk_reads(), 0u);
}

}  // namespace
}  // namespace kx::client::cue_audio
