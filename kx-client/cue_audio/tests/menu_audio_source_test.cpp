// The menu's sound set: sample counts and golden samples of the synthesis,
// the WAV header, overlapping partials, the tables with and without data,
// the speech bank before the plain path, and the worker started by adoption.
#include "kx/client/cue_audio/menu_audio_source.hpp"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "kx/base/bytes.hpp"

#include "sound_rig.hpp"

namespace kx::client::desktop {
namespace {

std::string text(const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t n) {
    return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                       bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
}

TEST(MenuAudioSource, SampleCountsAndGoldenSamples) {
    const std::vector<std::int16_t> cue4 = synthesise(cue_partials(4));
    ASSERT_EQ(cue4.size(), 1985u);  // ceil(0.045 × 44100)
    // Worked through the synthesis steps in 32-bit floats, outside this program.
    const std::vector<std::int16_t> head{0, 6, 16, 31, 47, 63, 77, 87, 91, 87, 76, 55};
    EXPECT_EQ(std::vector<std::int16_t>(cue4.begin(), cue4.begin() + 12), head);
    EXPECT_EQ(std::vector<std::int16_t>(cue4.begin() + 100, cue4.begin() + 106),
              (std::vector<std::int16_t>{-883, -1001, -1068, -1080, -1037, -940}));
    EXPECT_EQ(std::vector<std::int16_t>(cue4.begin() + 1000, cue4.begin() + 1004),
              (std::vector<std::int16_t>{-125, -180, -227, -262}));
    EXPECT_EQ(cue4.back(), 0);  // the 10 ms tail after the last partial

    // Cue 1's second partial starts 2646 samples in and overlaps the first.
    const std::vector<std::int16_t> cue1 = synthesise(cue_partials(1));
    const std::vector<std::int16_t> first = synthesise(cue_partials(1).first(1));
    ASSERT_EQ(cue1.size(), 11025u);
    EXPECT_TRUE(std::equal(first.begin(), first.begin() + 2647, cue1.begin()));  // its first sample is silent
    EXPECT_NE(first[2647], cue1[2647]);
    EXPECT_EQ(std::vector<std::int16_t>(cue1.begin() + 2644, cue1.begin() + 2650),
              (std::vector<std::int16_t>{-362, -417, -468, -507, -534, -553}));
    for (std::uint8_t cue : {8, 10, 11}) EXPECT_TRUE(cue_partials(cue).empty());
}

TEST(MenuAudioSource, TheWavHeader) {
    const std::vector<std::uint8_t> image = wav_image(synthesise(cue_partials(4)));
    ASSERT_EQ(image.size(), 44u + 3970u);
    EXPECT_EQ(text(image, 0, 4), "RIFF");
    EXPECT_EQ(base::load_u32le(&image[4]), 36u + 3970u);
    EXPECT_EQ(text(image, 8, 8), "WAVEfmt ");
    EXPECT_EQ(base::load_u32le(&image[16]), 16u);
    EXPECT_EQ(base::load_u16le(&image[20]), 1u);
    EXPECT_EQ(base::load_u16le(&image[22]), 1u);
    EXPECT_EQ(base::load_u32le(&image[24]), 44100u);
    EXPECT_EQ(base::load_u32le(&image[28]), 88200u);
    EXPECT_EQ(base::load_u16le(&image[32]), 2u);
    EXPECT_EQ(base::load_u16le(&image[34]), 16u);
    EXPECT_EQ(text(image, 36, 4), "data");
    EXPECT_EQ(base::load_u32le(&image[40]), 3970u);
    EXPECT_EQ(base::load_u16le(&image[44 + 2 * 3]), 31u);  // sample 3
}

TEST(MenuAudioSource, TablesWithAndWithoutData) {
    std::atomic<bool> stop{false};
    const MenuSounds none = build_menu_sounds(nullptr, stop);
    std::vector<std::uint8_t> cues;
    for (const auto& [cue, bytes] : none.cues) cues.push_back(cue);
    EXPECT_EQ(cues, (std::vector<std::uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 9}));
    EXPECT_TRUE(none.lines.empty());

    // Sounds are kept only when they decode: a text where a WAV belongs and a
    // WAV cut inside its header are damaged, named and left out.
    const std::vector<std::uint8_t> plain = wav_image(std::vector<std::int16_t>(441, 100));
    const std::vector<std::uint8_t> bank = wav_image(std::vector<std::int16_t>(441, -100));
    testkit::TempDir dir;
    dir.write("Data/Wav/Effects/Splash.wav", plain);
    dir.write("Data/Wav/Effects/Teleport.wav", std::string_view("teleport"));
    dir.write("Data/Wav/Effects/Explosion1.wav", std::span(plain).first(30));
    dir.write("Data/Wav/Speech/Hello.wav", plain);
    dir.write("Data/Wav/Speech/Laugh.wav", plain);
    dir.write("Data/Wav/Speech/Cockney Wideboy/Laugh.wav", bank);
    auto directory = assets::NativeDirectory::open(dir.path(), assets::kSourceWorkerLimits);
    ASSERT_TRUE(directory);
    const MenuSounds read = build_menu_sounds(*directory, stop);
    EXPECT_EQ(read.cues.size(), 10u);
    EXPECT_EQ(*read.cues.at(11), plain);
    EXPECT_FALSE(read.cues.contains(8));
    EXPECT_FALSE(read.cues.contains(10));
    ASSERT_EQ(read.damaged.size(), 2u);
    EXPECT_EQ(read.damaged[0].path, "Data/Wav/Effects/Teleport.wav");
    EXPECT_EQ(read.damaged[1].path, "Data/Wav/Effects/Explosion1.wav");
    EXPECT_FALSE(read.damaged[0].text.empty());
    ASSERT_EQ(read.lines.size(), 2u);
    EXPECT_EQ(*read.lines.at(0), plain);  // no bank file: the plain path
    EXPECT_EQ(*read.lines.at(6), bank);   // the bank path first

    stop = true;
    EXPECT_TRUE(build_menu_sounds(*directory, stop).cues.empty());
}

TEST(MenuAudioSource, AdoptingAFolderStartsTheWorker) {
    testing::SoundRig r;  // its folder holds the Teleport effect
    ASSERT_TRUE(r.shell->menu_audio.loading());
    for (int i = 0; i < 500 && r.shell->menu_audio.loading(); ++i) {
        r.shell->menu_audio.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(r.shell->menu_audio.loading());
    EXPECT_EQ(r.shell->menu_audio.sounds().cues.size(), 10u);
    EXPECT_TRUE(r.shell->menu_audio.sounds().cues.contains(8));
}

}  // namespace
}  // namespace kx::client::desktop
