// The audio and frontend-cue jobs through the worker: the format by name,
// the stream bound of each channel, and the cue check of a frontend sample.
#include "kx/client/source/audio_jobs.hpp"

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/testkit/wav.hpp"

#include "manual_spawner.hpp"

namespace kx::client::source {
namespace {

using worker_testing::error_of;
using worker_testing::inspection_of;
using worker_testing::ManualSpawner;
using worker_testing::run_one;

// Called again in the assertions for its size, so it has to give the same number of bytes on each
// call.
std::vector<std::uint8_t> tone() { return testkit::write_wav(testkit::synth_tone(11025, 50, 440)); }

// Write the files first and call open() afterwards: opening builds the index that the jobs read
// through. The folder goes away with this object, so it must outlive the jobs.
struct SoundFolder {
    testkit::TempDir dir;
    std::shared_ptr<const assets::NativeDirectory> open() const {
        return assets::NativeDirectory::open(dir.path(), assets::kSourceWorkerLimits).value();
    }
};

TEST(AudioJobs, ASoundFileOpensOnItsChannel) {
    SoundFolder f;
    f.dir.write("Data/Wav/Effects/Laugh.WAV", tone());
    f.dir.write("music/Track01.mp3", "ID3");
    f.dir.write("empty.wav", "");
    f.dir.write("big.wav", "");
    // Grows the empty file to one byte past the cue limit without writing any sound data. The
    // refusals and the success below therefore depend on size and name, not on content.
    f.dir.truncate("big.wav", kCueStreamBytes + 1);
    auto dir = f.open();
    ManualSpawner s;
    SourceWorker worker(s.spawner());

    ASSERT_TRUE(worker.audio(dir, "Data/Wav/Effects/Laugh.WAV", 1));
    const auto audio = inspection_of<inspection::Audio>(run_one(worker, s));
    EXPECT_EQ(audio.path, "Data/Wav/Effects/Laugh.WAV");
    EXPECT_EQ(audio.length, tone().size());
    EXPECT_EQ(audio.channel, 1);
    EXPECT_EQ(audio.reader.length, tone().size());
    EXPECT_EQ(audio.reader.format, platform::AudioFormat::Wav);
    // Opening a decoder on the returned reader shows that it still works after the job has ended,
    // beyond having the right length and format noted.
    EXPECT_TRUE(platform::open_checked_decoder(platform::AudioCategory::Effects, audio.reader).has_value());

    struct Case {
        std::string path;
        std::uint8_t channel;
        std::string text;
    };
    // The mp3 is refused by its name although it has content. Laugh.wav exists only under
    // Data/Wav/Effects, so the bare name shows that files are not searched for. Where a text comes
    // from the directory, it is taken from the same open_stream call, so the test does not depend
    // on its wording.
    const Case refusals[] = {
        {"music/Track01.mp3", 0, "Choose a WAV, OGG or FLAC file under the selected data folder."},
        {"empty.wav", 1, "Audio source exceeds the supported byte limit or is empty."},
        {"Laugh.wav", 1, assets::to_string(dir->open_stream("Laugh.wav", kCueStreamBytes).error())},
        // Effects and Speech streams stop at 16 MiB; music may be longer.
        {"big.wav", 2, assets::to_string(dir->open_stream("big.wav", kCueStreamBytes).error())},
    };
    // One worker serves all cases. Each run_one takes the refusal and leaves the worker idle;
    // otherwise the next start would be refused as busy.
    for (const Case& c : refusals) {
        ASSERT_TRUE(worker.audio(dir, c.path, c.channel));
        EXPECT_EQ(error_of(run_one(worker, s)), c.text) << c.path;
    }
    // The file that channel 2 has just refused opens on channel 0, with its full length reported.
    ASSERT_TRUE(worker.audio(dir, "big.wav", 0));
    EXPECT_EQ(inspection_of<inspection::Audio>(run_one(worker, s)).length, kCueStreamBytes + 1);
}

TEST(AudioJobs, AFrontendCueIsCheckedBeforeItIsHandedBack) {
    // 0 and 27 are the two ends of the range that from_variant can give.
    EXPECT_EQ(frontend_cue_path(0), "Data/Wav/Speech/YesSir.wav");
    EXPECT_EQ(frontend_cue_path(27), "Data/Wav/Effects/Explosion3.wav");
    SoundFolder f;
    f.dir.write("Data/Wav/Effects/Laugh.wav", tone());
    // Sits at the path of cue 1. The name ends in .wav, but 64 letters are no sound, so only a job
    // that tries to decode the file can refuse it.
    f.dir.write("Data/Wav/Effects/OhDear.wav", std::string(64, 'x'));
    auto dir = f.open();
    ManualSpawner s;
    SourceWorker worker(s.spawner());

    const auto laugh = FrontendWaveformCue::from_variant(3, 2, 0);  // kind 3 gives cue 3
    ASSERT_TRUE(laugh.has_value());
    // The request number is passed through and comes back in the result, so an answer can be
    // matched to its question.
    ASSERT_TRUE(worker.frontend_waveform(dir, *laugh, 41));
    const auto cue = inspection_of<inspection::FrontendWaveform>(run_one(worker, s));
    EXPECT_EQ(cue.source, "Data/Wav/Effects/Laugh.wav");
    EXPECT_EQ(cue.request, 41u);
    EXPECT_EQ(cue.cue, 3);
    EXPECT_TRUE(platform::open_checked_decoder(platform::AudioCategory::Effects, cue.reader).has_value());

    ASSERT_TRUE(worker.frontend_waveform(dir, FrontendWaveformCue{1}, 42));
    EXPECT_EQ(error_of(run_one(worker, s)),
              "Could not decode this file. Choose a supported PCM WAV, OGG Vorbis or FLAC file.");
    // The file of cue 0 was not written, so this is the missing-file case: the directory's own
    // refusal comes back, not the decoding text.
    ASSERT_TRUE(worker.frontend_waveform(dir, FrontendWaveformCue{0}, 43));
    EXPECT_EQ(error_of(run_one(worker, s)),
              assets::to_string(dir->open_stream("Data/Wav/Speech/YesSir.wav", kCueStreamBytes).error()));

    // A cancel before the job starts leaves only the cancellation text.
    ASSERT_TRUE(worker.frontend_waveform(dir, *laugh, 44));
    worker.cancel();
    // The body has to run even though the job is cancelled. Until it fills or closes the channel,
    // poll() has nothing to report and the worker stays busy.
    s.run_next();
    EXPECT_EQ(worker.poll().kind, SourcePoll::Kind::Cancelled);
}

}  // namespace
}  // namespace kx::client::source
