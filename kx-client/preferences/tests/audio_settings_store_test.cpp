// The audio settings record and its file store.
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "kx/client/preferences/audio_settings.hpp"
#include "kx/testkit/temp_dir.hpp"

namespace kx::client::desktop {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Four signature bytes, the version at index 4, then a volume and a mute byte for each of three
// channels. The struct lists mute first, so the bytes 50, 1 decode to {1, 50}.
const Bytes kRecord = {'K', 'X', 'A', 'S', 1, 100, 0, 50, 1, 0, 0};

Bytes slurp_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Encoding what was decoded must give back the same bytes. Each broken copy below is then expected
// to produce its own exact sentence.
TEST(AudioSettingsRecord, DecodesAndEncodesTheElevenBytes) {
    auto s = decode_audio_settings(kRecord);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->channels[0], (AudioChannelSettings{0, 100}));
    EXPECT_EQ(s->channels[1], (AudioChannelSettings{1, 50}));
    EXPECT_EQ(s->channels[2], (AudioChannelSettings{0, 0}));
    EXPECT_EQ(encode_audio_settings(*s), kRecord);

    struct Case {
        Bytes bytes;
        std::string error;
    };
    Bytes longer = kRecord;
    longer.push_back(0);
    Bytes version = kRecord;
    version[4] = 2;
    // Volume 101 and mute 2 are set together, so the expected sentence also fixes that the mute
    // flag is reported ahead of the volume.
    Bytes mute_first = kRecord;
    mute_first[5] = 101;
    mute_first[6] = 2;
    Bytes magic = kRecord;
    magic[0] = 'k';
    for (const Case& c :
         {Case{longer, "audio settings require 11 bytes, received 12"},
          Case{version, "unsupported audio settings version 2"}, Case{mute_first, "invalid audio mute flags 2"},
          Case{magic, "invalid audio settings record signature"}}) {
        EXPECT_EQ(decode_audio_settings(c.bytes).error(), c.error);
    }
}

TEST(AudioSettingsStore, LoadsSavesAndLeavesOthersAlone) {
    testkit::TempDir dir;
    for (const char* bad : {"relative/audio-settings.bin", "/a/../audio-settings.bin", "/"}) {
        EXPECT_EQ(open_audio_settings_store(bad).error(),
                  "audio settings require an absolute file path without parent traversal")
            << bad;
    }
    auto store = open_audio_settings_store(dir.path() / "audio-settings.bin");
    ASSERT_TRUE(store);
    AudioSettings fallback;
    // A distinctive volume shows that a missing file returns the caller's own fallback.
    fallback.channels[2].volume = 7;
    EXPECT_EQ((*store)->load(fallback).value(), fallback);

    AudioSettings s = decode_audio_settings(kRecord).value();
    ASSERT_TRUE((*store)->save(s));
    EXPECT_EQ(slurp_bytes(dir.path() / "audio-settings.bin"), kRecord);
    EXPECT_EQ((*store)->load(fallback).value(), s);

    // The file changes to version 2 underneath the open store. Both load and save must then fail,
    // and the bytes on disk must stay as they were.
    Bytes version = kRecord;
    version[4] = 2;
    dir.write("audio-settings.bin", version);
    EXPECT_EQ((*store)->load(fallback).error(), "invalid saved audio settings: unsupported audio settings version 2");
    EXPECT_FALSE((*store)->save(s));
    EXPECT_EQ(slurp_bytes(dir.path() / "audio-settings.bin"), version);

    // The link leads to a valid record, so only its being a link can cause the refusal. Opening
    // the store succeeds; the error appears on load.
    dir.write("real.bin", kRecord);
    dir.symlink("link.bin", dir.path() / "real.bin");
    auto linked = open_audio_settings_store(dir.path() / "link.bin");
    EXPECT_EQ((*linked)->load(fallback).error(), "audio settings path is not a regular file");
}

}  // namespace
}  // namespace kx::client::desktop
