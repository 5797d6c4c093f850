// A local match through the shell: the preparation worker started over the
// sample folder, polled by the shell's tick until the match is installed,
// and the engine's ticks following the frame clock; a failed preparation
// gives its text back and keeps the shell as it was.
#include "kx/client/desktop/local_match.hpp"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/client/controls_input/controls_input.hpp"
#include "kx/client/hotseat_match/preparation/hotseat_runtime.hpp"
#include "kx/testkit/sample_data.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/ui.hpp"

#include "hotseat_fixture.hpp"

namespace kx::client::desktop {
namespace {

namespace preparation = hotseat_match::preparation;
namespace engine = hotseat_match::engine;

struct LocalShell {
    testkit::TempDir dir;
    std::unique_ptr<DesktopShell> shell;
    ui::Context ctx;
    ui::native::WindowState window{nullptr, 1280, 800, false, false, false};
    double time = 0.0;
    preparation::Hotseat hotseat;

    LocalShell() {
        dir.mkdir("storage");
        ShellEnvironment env;
        env.storage = dir.path() / "storage";
        shell = std::make_unique<DesktopShell>(std::nullopt, std::move(env));
    }
    // One frame of the shell's logic `step` seconds after the last.
    void frame(double step) {
        time += step;
        ui::RawInput raw;
        raw.time = time;
        ctx.run_ui(
            std::move(raw), [&](const ui::Context& c) { shell->logic(c, window); }, [](ui::Ui&) {});
    }
    preparation::WorkerInputs inputs() const {
        preparation::WorkerInputs in;
        in.shell = hotseat.shell();
        in.selection = hotseat.selection();
        in.options = hotseat.options;
        in.terrain_path = "Data/land.dat";
        in.sprite_archive_path = "Data/Gfx/Gfx.dir";
        in.fallback_seed = 5;
        in.default_friction = 96;
        return in;
    }
    void wait_for_preparation() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        while (shell->match_preparation && std::chrono::steady_clock::now() < deadline) {
            frame(0.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
};

TEST(LocalMatch, TheShellPreparesTheSampleAndTicksTheMatchByItsClock) {
    LocalShell s;
    const auto root = s.dir.path() / "Davove2";
    ASSERT_TRUE(testkit::write_sample_data(root).has_value());
    auto directory = assets::NativeDirectory::open(root, assets::kSourceWorkerLimits);
    ASSERT_TRUE(directory.has_value());
    s.shell->data_directory = *directory;

    const ControlOwner owner{ui::Id::from_text("menu-play-ready-go"), 2};
    ASSERT_TRUE(s.shell->start_match_preparation(s.inputs(), owner));
    EXPECT_EQ(s.shell->start_match_preparation(s.inputs(), owner).error(),
              "Return to setup before starting another match.");
    s.wait_for_preparation();
    ASSERT_FALSE(s.shell->match_preparation);
    ASSERT_TRUE(s.shell->active_match) << s.shell->setup_notice;
    EXPECT_EQ(s.shell->active_match->session, 1u);
    auto* local = dynamic_cast<LocalHotseatRuntime*>(s.shell->active_match->runtime.get());
    ASSERT_NE(local, nullptr);
    ASSERT_NE(local->engine(), nullptr);
    const engine::MatchCore& core = local->engine()->core();
    EXPECT_EQ(core.team_count, 2);

    // The first frame starts the clock; then 0.1 s is five ticks, and a
    // stalled second runs at most ten.
    s.frame(0.1);
    const std::uint64_t begun = core.actors->tick_counter();
    s.frame(0.1);
    EXPECT_EQ(core.actors->tick_counter(), begun + 5);
    s.frame(1.0);
    EXPECT_EQ(core.actors->tick_counter(), begun + 15);
    for (int f = 0; f < 40; ++f) s.frame(0.1);
    EXPECT_EQ(core.actors->tick_counter(), begun + 215);
    EXPECT_FALSE(s.shell->active_match->input_closed) << s.shell->setup_notice;

    // The replay header was computed once, when the match was installed, and
    // handed back by its cache at each of the four snapshots since.
    const hotseat_match::replay::ReplayCache* cache = local->replay_cache();
    ASSERT_NE(cache, nullptr) << local->replay_failure().value_or("");
    EXPECT_EQ(cache->computed(), 1u);
    EXPECT_EQ(cache->reused(), 4u);
    EXPECT_EQ(cache->header(),
              hotseat_match::replay::replay_header(hotseat_match::replay::replay_match(*local->engine())));
    EXPECT_EQ(cache->header().schema_version, 37u);

    // A local match outside the missions takes cheat words: the word is
    // marked for the next tick, which applies and clears it.
    ASSERT_TRUE(local->cheat_words_accepted());
    EXPECT_EQ(local->action({MatchAction::Kind::CheatWord, 4}), std::nullopt);
    EXPECT_EQ(core.state.lead.pending_cheats, 1u << 4);
    s.frame(0.1);
    EXPECT_EQ(core.state.lead.pending_cheats, 0u);
    EXPECT_NE(core.state.lead.applied_cheats & (1u << 4), 0u);
}

TEST(LocalMatch, AFailedPreparationGivesItsTextAndInstallsNothing) {
    LocalShell s;  // no data folder
    ASSERT_TRUE(s.shell->start_match_preparation(s.inputs(), std::nullopt));
    s.wait_for_preparation();
    EXPECT_FALSE(s.shell->match_preparation);
    EXPECT_FALSE(s.shell->active_match);
    EXPECT_EQ(s.shell->setup_notice, "Choose the original game-data folder before starting.");
}

}  // namespace
}  // namespace kx::client::desktop
