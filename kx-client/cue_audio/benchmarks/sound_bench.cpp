// Synthesising the nine interface cues as WAV images, and one match start's
// audio switch with an eight-track game playlist (the CD order plays its
// first eight positions).
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "kx/assets/native.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/cue_audio/menu_audio_source.hpp"
#include "kx/testkit/temp_dir.hpp"

#include "shell_fakes.hpp"

namespace {

using namespace kx::client::desktop;

// The list skips 8, so the nine cues are 0 to 7 and 9. Each pass builds every image afresh from
// its partials.
void BM_SynthesiseNineInterfaceCues(benchmark::State& state) {
    for (auto _ : state) {
        for (std::uint8_t cue : {0, 1, 2, 3, 4, 5, 6, 7, 9}) {
            auto image = wav_image(synthesise(cue_partials(cue)));
            benchmark::DoNotOptimize(image.data());
        }
    }
}
BENCHMARK(BM_SynthesiseNineInterfaceCues)->Unit(benchmark::kMicrosecond);

// Takes the playlist by value and drops it on return, so building and destroying it both count
// towards the measured time.
struct NoMusicRuntime final : HotseatRuntime {
    bool action_replay_present() const override { return false; }
    void presentation_focus(bool) override {}
    void configure_music(kx::client::cue_audio::SourceMusicPlaylist playlist) override {
        benchmark::DoNotOptimize(playlist.order().data());
    }
};

void BM_PrepareMatchMusicEightTracks(benchmark::State& state) {
    kx::testkit::TempDir dir;
    dir.mkdir("storage");
    // Writes Track03 to Track10, eight names padded to two digits. Each holds the single byte "f",
    // so nothing here can be decoded as music.
    for (int track = 3; track <= 10; ++track) dir.write(fmt::format("game/music/Track{:02}.flac", track), "f");
    testing::Rig rig;
    ShellEnvironment env = rig.environment(dir.path() / "storage", std::nullopt, std::nullopt);
    DesktopShell shell(std::nullopt, std::move(env));
    auto directory = kx::assets::NativeDirectory::open(dir / "game", kx::assets::kSourceWorkerLimits);
    // The test of `directory` comes first because the braces after it dereference it.
    if (!directory || !shell.adopt_folder({(dir / "game").string(), std::nullopt, *directory, 8})) {
        state.SkipWithError("the folder was not adopted");
        return;
    }
    kx::client::frontend_cd::OrderWords order{};
    // Sets the top bit over an ascending position: k = 3 gives 0x80000003.
    for (std::uint32_t k = 0; k < 9; ++k) order[k] = 0x8000'0000u | k;
    shell.cd.saved_words = order;
    NoMusicRuntime runtime;
    std::uint64_t number = 0;
    for (auto _ : state) {
        // Raised before the call, so the first start passes 1 and no two iterations pass the same
        // number.
        ++number;
        shell.prepare_match_music({number, number, false}, runtime);
    }
    // Read once after the timed loop, so it judges the notice as the last iteration left it; any
    // other text becomes the benchmark's error.
    if (!shell.audio_notice.starts_with("Audio")) state.SkipWithError(shell.audio_notice.c_str());
}
BENCHMARK(BM_PrepareMatchMusicEightTracks)->Unit(benchmark::kMicrosecond);

}  // namespace
