// One committed record of sixteen actor cues with cached samples applied by
// the cue audio, beside starting sixteen voices of the same bytes with
// `play_menu_sound` on the same output; and the shell's audio pump for a
// frame without records. The output keeps its voices without mixing, so
// both sides measure only the main thread's work. Beside them, the system
// calls that the record's checks of its files cannot do without.
#include "kx/client/cue_audio/cue_presentation.hpp"

#include <algorithm>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kx/assets/native.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/hotseat_match/preparation/audio_roster.hpp"
#include "kx/client/hotseat_match/runtime/audio_binding.hpp"
#include "kx/client/match_runtime/match_page_state.hpp"
#include "kx/platform/audio_host.hpp"
#include "kx/testkit/paired_timing.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/testkit/wav.hpp"

#include "shell_fakes.hpp"

namespace {

namespace cue_audio = kx::client::cue_audio;
namespace preparation = kx::client::hotseat_match::preparation;
namespace platform = kx::platform;

constexpr std::uint32_t kCues = 16;
constexpr std::uint32_t kFirstEffect = 37;  // Explosion1 and the fifteen after it

struct KeepingBackend final : platform::AudioBackend {
    std::expected<platform::MixerVoice, platform::AudioError> start_voice(std::uint8_t, platform::AudioSource,
                                                                          bool) override {
        return platform::MixerVoice(std::make_shared<platform::VoiceControls>(), 11025);
    }
    std::expected<Opening, platform::AudioError> begin_open() override { return Opening::Open; }
    std::optional<std::expected<void, platform::AudioError>> poll_open() override { return std::nullopt; }
    bool lost() const override { return false; }
    void close() override {}
};

struct CueFolder {
    kx::testkit::TempDir dir;
    std::shared_ptr<const kx::assets::NativeDirectory> index;
    std::vector<std::uint8_t> bytes = kx::testkit::write_wav(kx::testkit::synth_tone(11025, 200, 440));

    CueFolder() {
        for (std::uint32_t id = kFirstEffect; id < kFirstEffect + kCues; ++id)
            dir.write(fmt::format("Data/Wav/Effects/{}", *cue_audio::effect_file(id)), bytes);
        index = kx::assets::NativeDirectory::open(dir.path(), kx::assets::kSourceWorkerLimits).value();
    }
};

// A committed record of the sixteen cues over the folder's cached samples,
// and the cue audio that applies it to its own output.
struct SixteenCueCommit {
    CueFolder folder;
    std::shared_ptr<preparation::Binding> binding = std::make_shared<preparation::Binding>();
    cue_audio::MovementAudioCommit commit;
    platform::AudioHost host{std::make_unique<KeepingBackend>()};
    cue_audio::CueAudio audio;
    kx::client::match_ui::MatchPageState status;
    std::string problem;
    std::uint64_t data = 0;

    SixteenCueCommit() {
        binding->source = folder.index;
        binding->session = 1;
        commit.binding = binding;
        for (std::uint32_t k = 0; k < kCues; ++k) {
            binding->roster.push_back({"", 1 + k / 8, 1 + k % 8});
            preparation::ActorCue cue;
            cue.effect_mode = 1;
            cue.effect_priority = 3;
            cue.team = cue.checked_team = 1 + k / 8;
            cue.kelbo = 1 + k % 8;
            cue.cue = kFirstEffect + k;
            commit.emissions.emplace_back(cue);
        }
        host.open();
        data = kx::client::hotseat_match::runtime::folder_identity(folder.index.get());
    }
    void apply() {
        ++commit.commit_tick;
        cue_audio::apply_audio_commit(1, audio, status, host, problem, data, commit);
    }
};

void BM_ApplySixteenCueCommit(benchmark::State& state) {
    SixteenCueCommit record;
    for (auto _ : state) record.apply();
    if (!record.problem.empty()) state.SkipWithError(record.problem.c_str());
}
BENCHMARK(BM_ApplySixteenCueCommit)->Unit(benchmark::kMicrosecond);

// The system calls alone that re-checking the record's sixteen cached files
// against the folder index takes by whole paths: the root and the three
// folders on the way once for the record, then each file, looked at without
// following links as the index's walk does. The record itself looks the
// names up in held folders instead; the benchmark after this one measures
// those calls.
void BM_StatTheRecordsFilesAndFolders(benchmark::State& state) {
    CueFolder folder;
    const std::string root = folder.index->root().native();
    std::vector<std::string> paths{root, root + "/Data", root + "/Data/Wav", root + "/Data/Wav/Effects"};
    for (std::uint32_t id = kFirstEffect; id < kFirstEffect + kCues; ++id)
        paths.push_back(fmt::format("{}/Data/Wav/Effects/{}", root, *cue_audio::effect_file(id)));
    bool failed = false;
    for (auto _ : state) {
        for (const std::string& path : paths) {
            struct statx st {};
            failed |= ::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT,
                              STATX_BASIC_STATS | STATX_BTIME, &st) != 0;
            benchmark::DoNotOptimize(st);
        }
    }
    if (failed) state.SkipWithError("a file was not found");
}
BENCHMARK(BM_StatTheRecordsFilesAndFolders)->Unit(benchmark::kMicrosecond);

// The system calls alone that the record above makes to re-check its sixteen
// cached files in full, as it does once anything changed on their way, with
// the folders held open as its cache holds them: the root by its path, the
// three folders on the way each in the one above it, once for the record,
// then each file in its folder, none following a link. While nothing
// changes, the record makes one call for all of them instead.
void BM_StatTheRecordsFilesInHeldFolders(benchmark::State& state) {
    CueFolder folder;
    const std::string root = folder.index->root().native();
    std::vector<int> held{::open(root.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
    const std::vector<std::string> folders{"Data", "Wav", "Effects"};
    for (const std::string& name : folders)
        held.push_back(::openat(held.back(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    std::vector<std::string> files;
    for (std::uint32_t id = kFirstEffect; id < kFirstEffect + kCues; ++id)
        files.emplace_back(*cue_audio::effect_file(id));
    bool failed = std::ranges::find(held, -1) != held.end();
    const auto look = [&](int at, const char* name) {
        struct statx st {};
        failed |=
            ::statx(at, name, AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_BTIME, &st) != 0;
        benchmark::DoNotOptimize(st);
    };
    for (auto _ : state) {
        look(AT_FDCWD, root.c_str());
        for (std::size_t k = 0; k < folders.size(); ++k) look(held[k], folders[k].c_str());
        for (const std::string& file : files) look(held.back(), file.c_str());
    }
    for (const int fd : held)
        if (fd >= 0) ::close(fd);
    if (failed) state.SkipWithError("a file was not found");
}
BENCHMARK(BM_StatTheRecordsFilesInHeldFolders)->Unit(benchmark::kMicrosecond);

// The share of the record above that resolving the sixteen cached samples
// takes: each hit reads the held folders' news of changes (none here), and
// its header was checked when it was first read.
void BM_ResolveSixteenCachedSamples(benchmark::State& state) {
    CueFolder folder;
    cue_audio::CueAudio audio;
    audio.bind_source(folder.index);
    bool failed = false;
    for (auto _ : state) {
        for (std::uint32_t id = kFirstEffect; id < kFirstEffect + kCues; ++id) {
            auto sample = audio.resolve_sample(folder.index, id, false, "");
            failed |= !sample;
            benchmark::DoNotOptimize(sample);
        }
    }
    if (failed) state.SkipWithError("a sample did not resolve");
}
BENCHMARK(BM_ResolveSixteenCachedSamples)->Unit(benchmark::kMicrosecond);

// Cached bytes shared by every voice that plays them, as the record's hits
// hand them out: no voice copies them. The output here never reads them.
class SharedBytes final : public platform::AudioReader {
public:
    explicit SharedBytes(std::shared_ptr<const std::vector<std::uint8_t>> bytes) : bytes_(std::move(bytes)) {}
    std::expected<std::size_t, std::string> read(std::span<std::uint8_t> buffer) override {
        const std::size_t n = std::min(buffer.size(), bytes_->size() - position_);
        std::copy_n(bytes_->data() + position_, n, buffer.data());
        position_ += n;
        return n;
    }
    std::expected<std::uint64_t, std::string> seek(kx::assets::SeekFrom) override {
        return std::unexpected(std::string("not seekable"));
    }

private:
    std::shared_ptr<const std::vector<std::uint8_t>> bytes_;
    std::size_t position_ = 0;
};

// Sixteen menu sounds started through an audio host of their own, each over
// the reader `reader` makes of the sound's bytes.
template <class MakeReader>
struct SixteenMenuSounds {
    CueFolder folder;
    std::shared_ptr<const std::vector<std::uint8_t>> bytes =
        std::make_shared<const std::vector<std::uint8_t>>(folder.bytes);
    platform::AudioHost host{std::make_unique<KeepingBackend>()};
    MakeReader reader;
    bool refused = false;

    explicit SixteenMenuSounds(MakeReader make) : reader(std::move(make)) { host.open(); }
    void play() {
        for (std::uint32_t k = 0; k < kCues; ++k) {
            // The menu's capacity is eight plain effects: every eighth start makes room.
            if (k % platform::kEffectsVoiceCapacity == 0)
                host.stop_voices([](const platform::Active&) { return true; });
            platform::AudioSource source{reader(bytes), bytes->size(), platform::AudioFormat::Wav};
            refused |= platform::play_menu_sound(host, 1, std::move(source), false, false) != platform::kNoAudioError;
        }
    }
};

template <class MakeReader>
void play_sixteen_menu_sounds(benchmark::State& state, MakeReader reader) {
    SixteenMenuSounds<MakeReader> sounds(std::move(reader));
    for (auto _ : state) sounds.play();
    if (sounds.refused) state.SkipWithError("a voice was refused");
}

// Each menu sound over its own copy of the bytes, as `play_menu_sound` is given them.
std::shared_ptr<platform::AudioReader> copied_reader(const std::shared_ptr<const std::vector<std::uint8_t>>& bytes) {
    return std::make_shared<platform::MemoryReader>(*bytes);
}

void BM_PlayMenuSoundSixteenVoices(benchmark::State& state) { play_sixteen_menu_sounds(state, copied_reader); }
BENCHMARK(BM_PlayMenuSoundSixteenVoices)->Unit(benchmark::kMicrosecond);

// The record and the sixteen menu sounds in turns in one loop, so that both
// see the same machine; each side a batch of 1,024, which keeps the clocks'
// own cost out of the ratio.
void BM_ApplySixteenCueCommitAgainstPlayMenuSound(benchmark::State& state) {
    constexpr int kBatch = 1024;
    SixteenCueCommit record;
    SixteenMenuSounds sounds(copied_reader);
    kx::testkit::time_in_turns(
        state,
        [&] {
            for (int i = 0; i < kBatch; ++i) record.apply();
        },
        [&] {
            for (int i = 0; i < kBatch; ++i) sounds.play();
        });
    if (!record.problem.empty()) state.SkipWithError(record.problem.c_str());
    if (sounds.refused) state.SkipWithError("a voice was refused");
}
BENCHMARK(BM_ApplySixteenCueCommitAgainstPlayMenuSound)->Unit(benchmark::kMicrosecond);

// The same starts as above over one shared copy of the bytes, as the
// record's voices have them: the one above also copies each sound's bytes
// before it starts, which the record never does.
void BM_PlayMenuSoundSixteenSharedVoices(benchmark::State& state) {
    play_sixteen_menu_sounds(state, [](const std::shared_ptr<const std::vector<std::uint8_t>>& bytes) {
        return std::make_shared<SharedBytes>(bytes);
    });
}
BENCHMARK(BM_PlayMenuSoundSixteenSharedVoices)->Unit(benchmark::kMicrosecond);

struct QuietRuntime final : kx::client::desktop::HotseatRuntime {
    bool action_replay_present() const override { return false; }
    void presentation_focus(bool) override {}
    std::uint8_t audio_paused() const override { return 0; }
};

void BM_AudioPumpFrameWithoutRecords(benchmark::State& state) {
    using namespace kx::client::desktop;
    kx::testkit::TempDir dir;
    dir.mkdir("storage");
    testing::Rig rig;
    DesktopShell shell(std::nullopt, rig.environment(dir.path() / "storage", std::nullopt, std::nullopt));
    shell.active_match.emplace(std::make_unique<QuietRuntime>(), 1);
    shell.audio_scope = AudioScope{1};
    for (auto _ : state) shell.play_music_track();
}
BENCHMARK(BM_AudioPumpFrameWithoutRecords)->Unit(benchmark::kMicrosecond);

}  // namespace
