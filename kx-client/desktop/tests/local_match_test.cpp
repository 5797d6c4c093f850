// A local match through the shell: the preparation worker started over the
// sample folder, polled by the shell's tick until the match is installed,
// the match's ticks following its clock in the shell's logic passes, its
// inputs through `submit_input`; a failed preparation gives its text back
// and keeps the shell as it was, a failed tick halts only the match.
#include "kx/client/match_runtime/local_match.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/base/bytes.hpp"
#include "kx/client/action_replay/page_commands.hpp"
#include "kx/client/bank_library/library.hpp"
#include "kx/client/bank_library/resolver.hpp"
#include "kx/client/controls_input/controls_file.hpp"
#include "kx/client/controls_input/controls_input.hpp"
#include "kx/client/controls_input/game_bindings.hpp"
#include "kx/client/cue_audio/cue_samples.hpp"
#include "kx/client/desktop/frame_pages.hpp"
#include "kx/client/desktop/frontend_calls.hpp"
#include "kx/client/desktop/menu_frame_pages.hpp"
#include "kx/client/desktop/running_match.hpp"
#include "kx/client/desktop/setup_calls.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/engine/weapons/firearm_world.hpp"
#include "kx/client/hotseat_match/preparation/cue_projection.hpp"
#include "kx/client/hotseat_match/preparation/hotseat_runtime.hpp"
#include "kx/client/hotseat_match/presentation/match_camera.hpp"
#include "kx/client/hotseat_match/presentation/match_presentation.hpp"
#include "kx/client/hotseat_match/replay/replay_identity.hpp"
#include "kx/client/hotseat_match/runtime/log_recorder.hpp"
#include "kx/client/hotseat_match/runtime/normal_hotseat_runtime.hpp"
#include "kx/client/hotseat_match/runtime/prepared_presentation.hpp"
#include "kx/client/hotseat_match/runtime/runtime_builder.hpp"
#include "kx/client/match_runtime/music.hpp"
#include "kx/client/match_ui/match_menu.hpp"
#include "kx/client/match_ui/match_menu_state.hpp"
#include "kx/client/menu/modern_pages.hpp"
#include "kx/client/setup/hotseat_driver.hpp"
#include "kx/client/setup/match_launch.hpp"
#include "kx/formats/team.hpp"
#include "kx/platform/audio_host.hpp"
#include "kx/platform/sdl_audio.hpp"
#include "kx/testkit/bank_names.hpp"
#include "kx/testkit/sample_data.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/testkit/virtual_pad.hpp"
#include "kx/testkit/wav.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/ui.hpp"

#include "drawn_text_check.hpp"
#include "end_to_end_match.hpp"
#include "hotseat_fixture.hpp"
#include "shell_fakes.hpp"

namespace kx::client::desktop {
namespace {

namespace preparation = hotseat_match::preparation;
namespace engine = hotseat_match::engine;

class FakeClock final : public hotseat_match::runtime::MonotonicClock {
public:
    hotseat_match::runtime::Instant now() const override {
        return hotseat_match::runtime::Instant(std::chrono::nanoseconds(ns_.load()));
    }
    void advance(std::chrono::nanoseconds d) { ns_ += d.count(); }

private:
    std::atomic<std::int64_t> ns_{1'000'000'000};
};

// An environment step whose scene caller is gone.
class FailingStep final : public hotseat_match::runtime::EnvironmentBaseStep {
public:
    std::expected<hotseat_match::runtime::EnvironmentStepOutcome, std::string> step(
        hotseat_match::runtime::PresentationState&, engine::MatchCore&, bool, std::optional<std::uint64_t>) override {
        return std::unexpected(std::string("The scene caller is gone."));
    }
};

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
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    // One frame of the shell's logic `step` seconds after the last, on the
    // match's clock and the frame's.
    void frame(double step) {
        clock->advance(std::chrono::nanoseconds(static_cast<std::int64_t>(step * 1e9)));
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
        in.builder = std::make_shared<hotseat_match::runtime::EngineRuntimeBuilder>([clock = clock] {
            hotseat_match::runtime::RuntimeServices services;
            services.clock = clock;
            return services;
        });
        return in;
    }
    void wait_for_preparation() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        while (shell->match_preparation && std::chrono::steady_clock::now() < deadline) {
            frame(0.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // Files a test adds to the sample folder before it is indexed.
    std::function<void(const std::filesystem::path&)> add_files;
    // One frame as the native host runs it, through the window's raw-input
    // hook, logic and interface passes, `step` seconds after the last.
    ui::FrameOutput window_frame(double step, std::vector<ui::Event> events, float height = 800.0f) {
        clock->advance(std::chrono::nanoseconds(static_cast<std::int64_t>(step * 1e9)));
        time += step;
        ui::RawInput raw;
        raw.time = time;
        raw.screen_rect = ui::Rect{{0, 0}, {1280, height}};
        raw.events = std::move(events);
        return testing::run_shell_frame(*shell, ctx, window, std::move(raw));
    }
    // The frontend's pictures the setup pages need, in memory, as built
    // for the folder in use.
    void install_menu_panel() {
        frontend_menu::MenuAssets assets;
        for (const std::uint16_t id : {227, 248, 235, 236, 237})
            assets.images.push_back({std::vector<std::uint8_t>(40 * 30 * 4, 0), id, 40, 30});
        frontend::install_menu_panel(*shell, ctx, std::make_shared<const frontend_menu::MenuAssets>(std::move(assets)),
                                     "ready");
        shell->frontend.built_for = {shell->data_directory, shell->folder_choice_count};
    }
    // The sample folder written and adopted as the data folder in use.
    std::shared_ptr<const assets::NativeDirectory> adopt_sample() {
        const auto root = dir.path() / "Davove2";
        if (!testkit::write_sample_data(root)) return nullptr;
        if (add_files) add_files(root);
        auto directory = assets::NativeDirectory::open(root, assets::kSourceWorkerLimits);
        if (!directory) return nullptr;
        shell->data_directory = *directory;
        return *directory;
    }
    // The sample folder in use as the program's pages see it: the data
    // folder, the match's runtime on the test's clock, and the pages drawn
    // with their accessibility tree.
    std::shared_ptr<const assets::NativeDirectory> adopt_sample_for_pages(std::shared_ptr<frontend::FramePages> pages) {
        auto directory = adopt_sample();
        if (!directory) return nullptr;
        shell->data_folder = directory->root();
        shell->runtime_builder = inputs().builder;
        shell->frontend.pages = std::move(pages);
        ctx.set_accessibility_active(true);
        return directory;
    }
    // The sample match prepared and installed, with two computer teams of
    // one kelbo each when asked; its runtime, none when it did not start.
    LocalHotseatRuntime* start_sample_match(bool computer = false) {
        if (computer) {
            for (auto& team : hotseat.records) team.cpu_word = 100;
            for (std::size_t t = 0; t < 2; ++t) hotseat.options.revivo_per_team[t] = 1;
        }
        if (!adopt_sample() || !shell->start_match_preparation(inputs(), std::nullopt)) return nullptr;
        wait_for_preparation();
        if (!shell->active_match) {
            ADD_FAILURE() << shell->setup_notice;
            return nullptr;
        }
        return local_match_of(shell->active_match->runtime.get());
    }
    // The sample match on the match page, as the setup's Start leaves it.
    LocalHotseatRuntime* start_sample_match_on_its_page() {
        LocalHotseatRuntime* local = start_sample_match();
        if (local == nullptr || shell->page() == ShellPage::Match) return local;
        const bool started = shell->shell.enter(0) && shell->shell.hotseat() && shell->shell.start_match({1, 5, 0});
        return started ? local : nullptr;
    }
};

TEST(LocalMatch, TheShellPreparesTheSampleAndTicksTheMatchByItsClock) {
    LocalShell s;
    const auto directory = s.adopt_sample();
    ASSERT_NE(directory, nullptr);

    const ControlOwner owner{ui::Id::from_text("menu-play-ready-go"), 2};
    ASSERT_TRUE(s.shell->start_match_preparation(s.inputs(), owner));
    EXPECT_EQ(s.shell->start_match_preparation(s.inputs(), owner).error(),
              "Return to setup before starting another match.");
    s.wait_for_preparation();
    ASSERT_FALSE(s.shell->match_preparation);
    ASSERT_TRUE(s.shell->active_match) << s.shell->setup_notice;
    EXPECT_EQ(s.shell->active_match->session, 1u);
    auto* local = local_match_of(s.shell->active_match->runtime.get());
    ASSERT_NE(local, nullptr);
    ASSERT_NE(local->runtime(), nullptr);
    const engine::MatchCore& core = local->runtime()->core();
    EXPECT_EQ(core.team_count, 2);

    // The logic passes run the ticks that came due on the match's clock:
    // 0.1 s is five ticks, and a stalled second at most twelve.
    const std::uint64_t begun = core.actors->tick_counter();
    s.frame(0.1);
    EXPECT_EQ(core.actors->tick_counter(), begun + 5);
    s.frame(1.0);
    EXPECT_EQ(core.actors->tick_counter(), begun + 17);
    for (int f = 0; f < 40 && !(core.state.turn.phase == 1 && core.state.turn.active()); ++f) s.frame(0.1);
    ASSERT_EQ(core.state.turn.phase, 1);
    ASSERT_TRUE(core.state.turn.active());
    EXPECT_FALSE(s.shell->active_match->input_closed) << s.shell->setup_notice;

    // A key held through `submit_input` walks the active kelbo until it is let go.
    const std::size_t slot = (core.state.turn.active_team - 1u) * 8u + core.state.turn.active_kelbo - 1u;
    const auto x = [&] { return core.actors->slots[slot].movement.words[sim::KelboMovementWords::kX]; };
    const std::uint32_t before = x();
    ASSERT_TRUE(local->submit_input({InputCommand::Kind::Press, 1}));
    for (int f = 0; f < 10; ++f) s.frame(0.1);
    ASSERT_TRUE(local->submit_input({InputCommand::Kind::Release, 1}));
    s.frame(0.1);
    const std::uint32_t walked = x();
    EXPECT_NE(walked, before);
    for (int f = 0; f < 5; ++f) s.frame(0.1);
    EXPECT_EQ(x(), walked);

    // A stale input (an earlier tick than the match's) is refused.
    EXPECT_EQ(local->runtime()->submit_input({0, local->runtime()->input_owner(), 1'000'000, 0, 0}).error(),
              "Match input has a stale tick, owner or order.");

    // The match records its replay: the header computed once, when the
    // match was built, and handed back by the recorder's cache at the
    // snapshot of every 50th tick since.
    const auto* recorder = dynamic_cast<const hotseat_match::runtime::LogRecorder*>(local->runtime()->recorder());
    ASSERT_NE(recorder, nullptr);
    EXPECT_EQ(local->runtime()->replay_error(), std::nullopt);
    const hotseat_match::replay::ReplayCache& cache = recorder->cache();
    EXPECT_EQ(cache.computed(), 1u);
    EXPECT_GE(cache.reused(), 1u);
    EXPECT_EQ(cache.reused(), recorder->snapshots_encoded());
    EXPECT_EQ((core.actors->tick_counter() + 49) / 50 - (begun + 49) / 50, recorder->snapshots_encoded());
    EXPECT_EQ(cache.header(),
              hotseat_match::replay::replay_header(hotseat_match::replay::replay_match(local->runtime()->match())));
    EXPECT_EQ(recorder->log().header, cache.header());
    ASSERT_FALSE(recorder->log().snapshots.empty());
    EXPECT_EQ(recorder->log().snapshots.back().tick % 50, 0u);

    // A local match outside the missions takes cheat words: the word is
    // marked for the next tick, which applies and clears it.
    ASSERT_TRUE(local->cheat_words_accepted());
    EXPECT_EQ(local->action({MatchAction::Kind::CheatWord, 4}), std::nullopt);
    EXPECT_EQ(core.state.lead.pending_cheats, 1u << 4);
    s.frame(0.1);
    EXPECT_EQ(core.state.lead.pending_cheats, 0u);
    EXPECT_NE(core.state.lead.applied_cheats & (1u << 4), 0u);
    EXPECT_EQ(local->action({MatchAction::Kind::CheatWord, 8}),
              std::optional<std::string>("This is not one of the seven original cheat words."));

    // The pause key stops the ticks until it is pressed again.
    ASSERT_TRUE(local->submit_input({InputCommand::Kind::Press, 11}));
    const std::uint64_t paused = core.actors->tick_counter();
    s.frame(0.5);
    EXPECT_EQ(core.actors->tick_counter(), paused);
    ASSERT_TRUE(local->submit_input({InputCommand::Kind::Press, 11}));
    s.frame(0.1);
    EXPECT_EQ(core.actors->tick_counter(), paused + 5);

    // Losing the window's focus releases what is held and stops the clock.
    local->presentation_focus(false);
    const std::uint64_t held = core.actors->tick_counter();
    s.frame(0.5);
    EXPECT_EQ(core.actors->tick_counter(), held);
    ASSERT_TRUE(local->runtime()->last_accepted());
    EXPECT_EQ(local->runtime()->last_accepted()->command,
              hotseat_match::runtime::HotseatAction(hotseat_match::runtime::action::Input{4, 0}));
    local->presentation_focus(true);
    s.frame(0.1);
    EXPECT_EQ(core.actors->tick_counter(), held + 5);
}

// The running path of a controller: the shell opens the controller layer
// (SDL's, over a virtual pad with a GameController mapping), its raw-input
// hook gathers the pad's stick into commands for the match, and the match
// walks its active kelbo while the stick is held right and stops when it
// comes back.
TEST(LocalMatch, AVirtualPadsStickWalksTheActiveKelbo) {
    // The controller layer needs no video driver, and the process's windowed
    // tests keep the environment's.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    testkit::VirtualPad pad;
    ASSERT_TRUE(pad.ok()) << SDL_GetError();

    LocalShell s;
    auto* local = s.start_sample_match_on_its_page();
    ASSERT_NE(local, nullptr);
    DesktopShell& shell = *s.shell;
    // One frame as the host runs it: the raw-input hook, then the logic pass.
    auto frame = [&](double step) {
        s.clock->advance(std::chrono::nanoseconds(static_cast<std::int64_t>(step * 1e9)));
        s.time += step;
        ui::RawInput raw;
        raw.time = s.time;
        shell.raw_input_hook(s.ctx, raw);
        s.ctx.run_ui(
            std::move(raw), [&](const ui::Context& c) { shell.logic(c, s.window); }, [](ui::Ui&) {});
    };
    const engine::MatchCore& core = local->runtime()->core();
    for (int f = 0; f < 40 && !(core.state.turn.phase == 1 && core.state.turn.active()); ++f) frame(0.1);
    ASSERT_TRUE(core.state.turn.phase == 1 && core.state.turn.active());

    shell.controls.reopen_requested = true;  // "Retry controller input"
    frame(0.0);
    ASSERT_EQ(shell.controller_notice, "Controller ready: D-pad/stick moves focus, South activates, East goes Back.");
    shell.controls.bindings_engaged = true;  // "Control kelbo"
    frame(0.02);
    frame(0.02);

    const std::size_t slot = (core.state.turn.active_team - 1u) * 8u + core.state.turn.active_kelbo - 1u;
    const auto x = [&] { return core.actors->slots[slot].movement.words[sim::KelboMovementWords::kX]; };
    const std::uint32_t before = x();
    pad.axis(testkit::VirtualPad::LeftX, 32767);
    for (int f = 0; f < 10; ++f) frame(0.1);
    const std::uint32_t walking = x();
    EXPECT_GT(static_cast<std::int32_t>(walking), static_cast<std::int32_t>(before));  // to the right
    pad.axis(testkit::VirtualPad::LeftX, 0);
    frame(0.1);
    const std::uint32_t stopped = x();
    for (int f = 0; f < 5; ++f) frame(0.1);
    EXPECT_EQ(x(), stopped);
    EXPECT_EQ(shell.controls.input.held_controls[1], false);
    // The layer stays up for the pad, which is unplugged after the shell closes its side.
}

// The full-window match has no "Control kelbo" button: its keys drive the
// active kelbo as soon as the turn is under way, through the window's frame.
TEST(LocalMatch, AnArrowKeyHeldInTheWindowWalksTheActiveKelbo) {
    LocalShell s;
    auto* local = s.start_sample_match_on_its_page();
    ASSERT_NE(local, nullptr);
    DesktopShell& shell = *s.shell;
    ASSERT_TRUE(shell.frontend.match.immersive);
    const engine::MatchCore& core = local->runtime()->core();
    for (int f = 0; f < 40 && !(core.state.turn.phase == 1 && core.state.turn.active()); ++f) s.window_frame(0.1, {});
    ASSERT_TRUE(core.state.turn.phase == 1 && core.state.turn.active());
    EXPECT_TRUE(shell.controls.bindings_always_engaged);

    const std::size_t slot = (core.state.turn.active_team - 1u) * 8u + core.state.turn.active_kelbo - 1u;
    const auto x = [&] {
        return static_cast<std::int32_t>(core.actors->slots[slot].movement.words[sim::KelboMovementWords::kX]);
    };
    const std::int32_t before = x();
    s.window_frame(0.02, {ui::Event::key(ui::Key::ArrowRight, true, {})});
    for (int f = 0; f < 10; ++f) s.window_frame(0.1, {});
    const std::int32_t walked = x();
    EXPECT_GT(walked, before);  // to the right
    s.window_frame(0.02, {ui::Event::key(ui::Key::ArrowRight, false, {})});
    s.window_frame(0.1, {});
    const std::int32_t stopped = x();
    for (int f = 0; f < 5; ++f) s.window_frame(0.1, {});
    EXPECT_EQ(x(), stopped);
}

// The launch road in the window: Start on the setup page prepares on the
// worker, the tick takes the match over and keeps the next seed, two
// computer teams play to the end with both rings drained every frame and no
// audio device, and the round is retained with its report as the shell
// enters the results. The status page shows the report frame, and its "Next
// round with original seed" prepares and starts round two, whose match
// content the page shows.
TEST(LocalMatch, AStartedMatchEndsInResultsAndTheNextRoundStarts) {
    LocalShell s;
    const auto directory = s.adopt_sample();
    ASSERT_NE(directory, nullptr);
    auto setup = end_to_end::shell_setup_of(*directory, s.shell->shell);
    ASSERT_TRUE(setup) << setup.error();
    // The seed file decides: it holds 1, so the match plays advance(1).
    s.shell->shell.seed_text.clear();
    s.dir.write("storage/logic-seed-v1.bin", std::vector<std::uint8_t>{'K', 'X', 'S', 'E', 'E', 'D', 1, 0, 1, 0, 0, 0});
    s.shell->match_options.revivo_per_team = {1, 1, 0, 0, 0, 0};
    s.shell->runtime_builder = s.inputs().builder;
    s.shell->frontend.setup.victories_required = 2;  // one round cannot decide the series

    // The setup page of the window, drawn by the router over in-memory artwork.
    s.ctx.set_accessibility_active(true);
    s.install_menu_panel();
    s.shell->frontend.match.immersive = false;  // the status page's layout
    ASSERT_TRUE(s.shell->replace_match_engine("normal", std::make_shared<const std::vector<std::uint8_t>>()));
    ui::FrameOutput last;
    const auto window_frame = [&](double step, std::vector<ui::Event> events = {}) {
        last = s.window_frame(step, std::move(events));
    };
    const auto node = [&](std::string_view label) -> std::optional<std::pair<ui::Id, ui::AccessNode>> {
        if (!last.accessibility_update) return std::nullopt;
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (n.label == label) return std::pair{id, n};
        return std::nullopt;
    };
    const auto click = [&](std::string_view label) {
        const auto found = node(label);
        ASSERT_TRUE(found) << label;
        window_frame(0.0, {ui::Event::accessibility(found->first, ui::action::kClick)});
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    do {
        window_frame(0.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (!(node("Start match") && !node("Start match")->second.disabled) &&
             std::chrono::steady_clock::now() < deadline);
    click("Start match");
    ASSERT_TRUE(s.shell->match_preparation) << s.shell->setup_notice << s.shell->frontend.setup.start_notice;
    EXPECT_EQ(s.shell->setup_notice, kPreparing);
    EXPECT_EQ(request_match_start(*s.shell).error(), kStillCancelling);
    s.wait_for_preparation();
    ASSERT_TRUE(s.shell->active_match) << s.shell->setup_notice;
    EXPECT_EQ(s.shell->setup_notice, "");
    EXPECT_EQ(s.shell->shell.page, ShellPage::Match);
    ASSERT_TRUE(s.shell->next_match_seed);
    const auto seed_file = s.dir.path() / "storage" / kMatchSeedFile;
    ASSERT_TRUE(std::filesystem::exists(seed_file));
    // The match plays the planned seed and the file keeps the one after it.
    EXPECT_EQ(s.shell->shell.state.session->resolved_seed, advance_match_seed(1));
    EXPECT_EQ(*s.shell->next_match_seed, advance_match_seed(advance_match_seed(1)));
    EXPECT_EQ(std::filesystem::file_size(seed_file), 12u);
    auto* local = local_match_of(s.shell->active_match->runtime.get());
    ASSERT_NE(local, nullptr);
    const engine::MatchCore& core = local->runtime()->core();
    EXPECT_FALSE(local->result_text());
    EXPECT_FALSE(local->terminal_report());
    // The match plays through on its own, without automatic replays.
    local->runtime()->set_replay_policy(hotseat_match::runtime::ReplayPolicy{0, 0, 0, false});

    const std::uint64_t begun = core.actors->tick_counter();
    for (int f = 0; f < 40'000 && s.shell->shell.page == ShellPage::Match; ++f) {
        s.frame(0.24);
        ASSERT_TRUE(local->runtime()->audio_commits().empty());
        ASSERT_TRUE(local->runtime()->description_commits().empty());
        ASSERT_FALSE(local->runtime()->failure()) << *local->runtime()->failure();
    }
    const std::uint64_t ticks = core.actors->tick_counter() - begun;
    EXPECT_GE(local->drained_audio(), ticks);
    EXPECT_EQ(local->drained_descriptions(), local->drained_audio());
    ASSERT_TRUE(core.state.turn.outcome) << "after " << ticks << " ticks: " << s.shell->setup_notice;
    const auto& outcome = *core.state.turn.outcome;
    const std::string expected =
        outcome.draw ? std::string("The match is a draw.") : core.teams[outcome.winner - 1].name + " wins.";
    EXPECT_EQ(local->result_text(), expected);
    EXPECT_EQ(local->committed_tick(), core.actors->tick_counter());

    // The round is retained with its report, in the teams' order.
    EXPECT_EQ(s.shell->shell.page, ShellPage::Results) << s.shell->setup_notice;
    ASSERT_TRUE(s.shell->shell.state.series);
    ASSERT_EQ(s.shell->shell.state.series->rounds.size(), 1u);
    const app::CompletedRound& round = s.shell->shell.state.series->rounds[0];
    const auto& teams = s.shell->shell.state.draft.teams;
    ASSERT_TRUE(round.report);
    ASSERT_EQ(round.report->revivo.size(), 2u);
    EXPECT_EQ(round.report->revivo[0].team, teams[0].team);
    EXPECT_EQ(round.report->revivo[1].team, teams[1].team);
    EXPECT_EQ(round.report->duration, core.actors->tick_counter() * 20 / 1000);
    ASSERT_TRUE(round.damage && round.inventory && round.outcome_health);
    EXPECT_EQ(round.outcome.draw, outcome.draw);
    if (!outcome.draw) {
        // The engine's teams stand in the start order; the setup names them.
        EXPECT_EQ(round.outcome.winner.value, local->runtime()->match().start().setup.teams[outcome.winner - 1].app_id);
    }
    ASSERT_TRUE(s.shell->active_match->accepted);
    EXPECT_EQ(s.shell->active_match->results_music, (ResultsMusic{11, true}));
    // The audio pump took it up: the results playlist (silent, the sample has no music).
    ASSERT_TRUE(s.shell->match_audio.playlist);
    EXPECT_TRUE(s.shell->match_audio.playlist->is_results());
    const std::uint64_t first = s.shell->shell.state.session->session.value;

    // The status page shows the results; the report frame's next round with
    // the original seed prepares round two.
    window_frame(0.0);
    window_frame(0.0);
    // The series goes on, so the between-round roster comes first; its
    // statistics lead to the report frame.
    ASSERT_TRUE(node("Between-round page"));
    EXPECT_FALSE(node("Results report"));
    click("Statistics and rematch options");
    window_frame(0.0);
    EXPECT_TRUE(node("Results report"));
    EXPECT_TRUE(node("Series: first to two wins"));
    const auto summary = node("Results summary");
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->second.value, expected);
    // Enabled once the data jobs the setup page started (its Start cue) have ended.
    const auto ready = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!(node("Next round with original seed") && !node("Next round with original seed")->second.disabled) &&
           std::chrono::steady_clock::now() < ready) {
        window_frame(0.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    click("Next round with original seed");
    ASSERT_TRUE(s.shell->match_preparation) << s.shell->setup_notice;
    s.wait_for_preparation();
    ASSERT_TRUE(s.shell->active_match) << s.shell->setup_notice;
    EXPECT_EQ(s.shell->setup_notice, "");
    EXPECT_EQ(s.shell->shell.page, ShellPage::Match);
    EXPECT_NE(s.shell->shell.state.session->session.value, first);
    EXPECT_EQ(s.shell->shell.state.series->rounds.size(), 1u);
    EXPECT_FALSE(s.shell->active_match->accepted);
    s.frame(0.1);
    EXPECT_FALSE(s.shell->active_match->end_handled) << s.shell->setup_notice;
    // Round two's match content: the status strip over the world screen.
    window_frame(0.1);
    EXPECT_FALSE(node("Results report"));
    bool wind = false;
    for (const auto& [id, n] : last.accessibility_update->nodes)
        if (n.value && n.value->starts_with("Wind: ")) wind = true;
    EXPECT_TRUE(wind);
}

// Going back to the setup ends the match, finished or not, and the series
// keeps the finished round with its report: the next Start is accepted at
// once. The original look's page: a match played to its end, Back to setup
// on its report, Start match again. Then, through the launch that the modern
// and plain pages' Start share: a match quit from its menu (Quit game goes
// back), and a match ended as a draw and left through its results.
TEST(LocalMatch, BackToSetupEndsTheMatchSoTheNextStartIsAccepted) {
    LocalShell s;
    const auto directory = s.adopt_sample();
    ASSERT_NE(directory, nullptr);
    auto setup = end_to_end::shell_setup_of(*directory, s.shell->shell);
    ASSERT_TRUE(setup) << setup.error();
    s.shell->match_options.revivo_per_team = {1, 1, 0, 0, 0, 0};
    s.shell->runtime_builder = s.inputs().builder;
    s.ctx.set_accessibility_active(true);
    s.install_menu_panel();
    s.shell->frontend.match.immersive = false;  // the status page's layout
    ASSERT_TRUE(s.shell->replace_match_engine("normal", std::make_shared<const std::vector<std::uint8_t>>()));
    ui::FrameOutput last;
    const auto node = [&](std::string_view label) -> std::optional<std::pair<ui::Id, ui::AccessNode>> {
        if (!last.accessibility_update) return std::nullopt;
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (n.label == label && !n.disabled) return std::pair{id, n};
        return std::nullopt;
    };
    const auto until = [&](std::string_view label) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!node(label) && std::chrono::steady_clock::now() < deadline) {
            last = s.window_frame(0.0, {});
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return node(label).has_value();
    };
    const auto click = [&](std::string_view label) {
        ASSERT_TRUE(until(label)) << label << " · " << s.shell->setup_notice;
        last = s.window_frame(0.0, {ui::Event::accessibility(node(label)->first, ui::action::kClick)});
    };
    const auto started = [&] {
        s.wait_for_preparation();
        if (!s.shell->active_match) return false;
        local_match_of(s.shell->active_match->runtime.get())
            ->runtime()
            ->set_replay_policy(hotseat_match::runtime::ReplayPolicy{0, 0, 0, false});
        return s.shell->shell.page == ShellPage::Match;
    };
    const auto play_out = [&] {
        for (int f = 0; f < 40'000 && s.shell->shell.page == ShellPage::Match; ++f) s.frame(0.24);
    };

    ASSERT_NO_FATAL_FAILURE(click("Start match"));
    ASSERT_TRUE(started()) << s.shell->setup_notice;
    const std::uint64_t first = s.shell->shell.state.session->session.value;
    play_out();
    ASSERT_EQ(s.shell->shell.page, ShellPage::Results) << s.shell->setup_notice;
    // A won round decides the one-win series and the report comes first; a
    // drawn one leaves the roster, whose statistics lead to the report.
    last = s.window_frame(0.0, {});
    last = s.window_frame(0.0, {});
    // The setup's one win needed: first to one win.
    const app::RoundSeries& series = *s.shell->shell.state.series;
    EXPECT_EQ(series.mode, 1);
    EXPECT_EQ(series.target, 1);
    const bool won = !series.rounds.at(0).outcome.draw;
    EXPECT_EQ(node("Start next round").has_value(), !won);
    if (node("Statistics and rematch options")) {
        ASSERT_NO_FATAL_FAILURE(click("Statistics and rematch options"));
    }
    const auto labelled = [&](std::string_view prefix) {
        return std::ranges::any_of(last.accessibility_update->nodes,
                                   [&](const auto& n) { return n.second.label && n.second.label->starts_with(prefix); });
    };
    if (won) {
        EXPECT_EQ(series.winner(), series.rounds[0].outcome.winner);
        EXPECT_TRUE(labelled("Series winner: "));
        EXPECT_EQ(continue_match_request(*s.shell, false).error(),
                  "The series winner is decided. Return to setup to start a new series.");
    } else {
        EXPECT_TRUE(labelled("Series: first to 1 win"));
    }
    ASSERT_NO_FATAL_FAILURE(click("Back to setup"));
    for (int f = 0; f < 4 && s.shell->shell.page != ShellPage::Setup; ++f) last = s.window_frame(0.0, {});
    ASSERT_EQ(s.shell->shell.page, ShellPage::Setup);
    EXPECT_FALSE(s.shell->active_match);
    ASSERT_TRUE(s.shell->shell.state.series);
    ASSERT_EQ(s.shell->shell.state.series->rounds.size(), 1u);
    EXPECT_TRUE(s.shell->shell.state.series->rounds[0].report);
    EXPECT_EQ(s.shell->shell.state.series->rounds[0].session.value, first);

    ASSERT_NO_FATAL_FAILURE(click("Start match"));
    EXPECT_NE(s.shell->frontend.setup.start_notice, "Return to setup before starting another match.");
    ASSERT_TRUE(started()) << s.shell->setup_notice;
    EXPECT_GT(s.shell->shell.state.session->session.value, first);
    EXPECT_TRUE(s.shell->shell.state.series->rounds.empty());  // a new series
    s.frame(0.5);

    // Quit game during play.
    s.shell->go_back();
    ASSERT_EQ(s.shell->shell.page, ShellPage::Setup);
    EXPECT_FALSE(s.shell->active_match);
    ASSERT_TRUE(request_match_start(*s.shell)) << s.shell->setup_notice;
    ASSERT_TRUE(started()) << s.shell->setup_notice;

    // Draw game, then Back to setup from its results.
    for (int f = 0; f < 200 && !s.shell->active_match->runtime->hud_action(hotseat_match::runtime::action::Draw{});
         ++f)
        s.frame(0.1);
    play_out();
    ASSERT_EQ(s.shell->shell.page, ShellPage::Results) << s.shell->setup_notice;
    EXPECT_TRUE(s.shell->shell.state.series->rounds.back().outcome.draw);
    s.shell->go_back();
    EXPECT_FALSE(s.shell->active_match);
    ASSERT_TRUE(request_match_start(*s.shell)) << s.shell->setup_notice;
    ASSERT_TRUE(started()) << s.shell->setup_notice;
}

// The modern look: the finished match shows the local results page, whose
// "Full report" lists both teams' totals from the round's report on the
// Teams tab and round one on the Rounds tab.
TEST(LocalMatch, TheModernLookEndsInTheLocalResultsAndItsFullReport) {
    LocalShell s;
    const auto directory = s.adopt_sample();
    ASSERT_NE(directory, nullptr);
    auto setup = end_to_end::shell_setup_of(*directory, s.shell->shell);
    ASSERT_TRUE(setup) << setup.error();
    s.shell->shell.seed_text.clear();
    s.dir.write("storage/logic-seed-v1.bin", std::vector<std::uint8_t>{'K', 'X', 'S', 'E', 'E', 'D', 1, 0, 1, 0, 0, 0});
    s.shell->match_options.revivo_per_team = {1, 1, 0, 0, 0, 0};
    s.shell->runtime_builder = s.inputs().builder;
    s.shell->frontend.pages = std::make_shared<frontend::MenuFramePages>(std::make_shared<menu::ModernMenuPages>());
    s.ctx.set_accessibility_active(true);
    ASSERT_TRUE(s.shell->replace_match_engine("normal", std::make_shared<const std::vector<std::uint8_t>>()));
    ASSERT_TRUE(request_match_start(*s.shell)) << s.shell->setup_notice;
    s.wait_for_preparation();
    ASSERT_TRUE(s.shell->active_match) << s.shell->setup_notice;
    // The match plays through on its own, without automatic replays.
    local_match_of(s.shell->active_match->runtime.get())
        ->runtime()
        ->set_replay_policy(hotseat_match::runtime::ReplayPolicy{0, 0, 0, false});
    for (int f = 0; f < 40'000 && s.shell->shell.page == ShellPage::Match; ++f) s.frame(0.24);
    ASSERT_EQ(s.shell->shell.page, ShellPage::Results) << s.shell->setup_notice;
    ASSERT_TRUE(s.shell->shell.state.series);
    const app::CompletedRound& round = s.shell->shell.state.series->rounds.at(0);
    ASSERT_TRUE(round.report);

    ui::FrameOutput last;
    const auto node = [&](std::string_view label) -> std::optional<std::pair<ui::Id, ui::AccessNode>> {
        if (!last.accessibility_update) return std::nullopt;
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (n.label == label) return std::pair{id, n};
        return std::nullopt;
    };
    const auto rows = [&] {
        std::vector<std::string> labels;
        for (std::size_t i = 0; last.accessibility_update; ++i) {
            const auto& nodes = last.accessibility_update->nodes;
            const ui::Id id = ui::Id::with_number("menu-report-row", i);
            const auto it = std::ranges::find_if(nodes, [&](const auto& n) { return n.first == id; });
            if (it == nodes.end()) break;
            labels.push_back(it->second.label.value_or(it->second.value.value_or("")));
        }
        return labels;
    };
    const auto click = [&](std::string_view label) {
        const auto found = node(label);
        ASSERT_TRUE(found) << label;
        last = s.window_frame(0.0, {ui::Event::accessibility(found->first, ui::action::kClick)});
    };
    last = s.window_frame(0.0, {});
    last = s.window_frame(0.0, {});
    EXPECT_EQ(s.shell->menu.current_screen(), menu::Screen::Results);
    ASSERT_TRUE(node("Full report"));
    click("Full report");
    last = s.window_frame(0.0, {});
    ASSERT_TRUE(s.shell->menu.results_page.report.open);

    // The Teams tab: one row per team with its totals from the report.
    const auto& teams = s.shell->shell.state.draft.teams;
    const auto team_rows = rows();
    ASSERT_EQ(team_rows.size(), 2u);
    for (const auto& slot : teams) {
        const auto totals = round.report->team_totals(slot.team);
        ASSERT_TRUE(totals);
        const std::string cells = fmt::format("Health: {}, Kills: {}, Damage: {}", (*totals)[2].value_or(-1),
                                              (*totals)[4].value_or(-1), (*totals)[5].value_or(-1));
        EXPECT_TRUE(std::ranges::any_of(team_rows, [&](const std::string& r) { return r.find(cells) != r.npos; }))
            << cells << " in " << team_rows[0] << " / " << team_rows[1];
    }
    click("Rounds");
    last = s.window_frame(0.0, {});
    const auto round_rows = rows();
    ASSERT_EQ(round_rows.size(), 1u);
    EXPECT_TRUE(round_rows[0].starts_with("Round: 1, Result: ")) << round_rows[0];
    EXPECT_TRUE(round_rows[0].ends_with(fmt::format("Seed: {}", round.resolved_seed))) << round_rows[0];
}

// The Teleport through the running match: chosen in the menu, aimed at a
// world point as the frame's pick hands it to `action`, and fired; the
// kelbo lands there. The HUD's labels follow the turn.
TEST(LocalMatch, ATeleportAimedAtAWorldPointMovesTheKelbo) {
    namespace rt = hotseat_match::runtime;
    LocalShell s;
    auto* local = s.start_sample_match();
    ASSERT_NE(local, nullptr);
    ASSERT_NE(local, nullptr);
    rt::NormalHotseatRuntime& match = *local->runtime();
    engine::MatchCore& core = match.core();
    for (int f = 0; f < 60 && !(core.state.turn.phase == 1 && core.state.turn.active()); ++f) s.frame(0.1);
    ASSERT_EQ(core.state.turn.phase, 1);
    const std::size_t slot = (core.state.turn.active_team - 1u) * 8u + core.state.turn.active_kelbo - 1u;
    core.controls.teams[slot / 8].weapon_delays.fill(0);  // the sample scheme delays every weapon one turn
    const auto hud = std::static_pointer_cast<const rt::MatchHud>(local->hud());
    ASSERT_NE(hud, nullptr);
    EXPECT_TRUE(hud->banner.starts_with(core.teams[slot / 8].name + "'s turn")) << hud->banner;

    ASSERT_TRUE(match.action(rt::action::SelectWeapon{32}));
    s.frame(0.1);
    ASSERT_TRUE(core.controls.slots[slot].current_selection);
    ASSERT_EQ(core.weapons[static_cast<std::size_t>(core.controls.slots[slot].descriptor)].weapon_number, 32);
    EXPECT_EQ(std::static_pointer_cast<const rt::MatchHud>(local->hud())->status_line, "Mobility tool");

    // A free point some way from the kelbo, as the Teleport's cursor admits it.
    const auto& words = core.actors->slots[slot].movement.words;
    const auto x0 = static_cast<std::int32_t>(words[sim::KelboMovementWords::kX]);
    const auto y0 = static_cast<std::int32_t>(words[sim::KelboMovementWords::kY]);
    std::optional<engine::WorldPoint> target;
    for (std::int32_t dx = 150; dx <= 900 && !target; dx += 50) {
        for (const std::int32_t sign : {1, -1}) {
            const std::int32_t x = x0 + sign * dx * 65536;
            if (x < 40 * 65536 || x > (1920 - 40) * 65536) continue;
            std::optional<std::string> refusal;
            target = match.match().preview_target({x, y0 - 40 * 65536}, true, false, refusal);
            if (target) break;
        }
    }
    ASSERT_TRUE(target);
    const rt::TargetChoice choice{
        core.actors->tick_counter(), match.input_owner(),
        std::uint64_t{core.state.turn.active_team} | std::uint64_t{core.state.turn.active_kelbo} << 32, target->x,
        target->y};
    ASSERT_TRUE(match.action(rt::action::Target{choice}));
    EXPECT_EQ(std::get<rt::action::Target>(match.queue().back().command).choice, choice);
    s.frame(0.1);
    ASSERT_TRUE(match.action(rt::action::Fire{}));
    for (int f = 0; f < 50 && std::abs(static_cast<std::int32_t>(words[sim::KelboMovementWords::kX]) - x0) < 65536 * 50;
         ++f)
        s.frame(0.1);
    EXPECT_FALSE(match.failure()) << *match.failure();
    EXPECT_NEAR(static_cast<std::int32_t>(words[sim::KelboMovementWords::kX]) >> 16, target->x >> 16, 4);
}

// The match's frame state as the program draws it.
const hotseat_match::presentation::FrameState& drawn_frame(const LocalHotseatRuntime& local) {
    const auto& drawn =
        dynamic_cast<const hotseat_match::runtime::PreparedPresentation&>(local.runtime()->drawn_presentation());
    return drawn.record().frame;
}

// The camera's centre over the world, and where it stands when it is put
// on a world point as nearly as its bounds allow.
viewer::ViewPoint camera_centre(const hotseat_match::presentation::FrameState& frame) {
    return frame.camera->source_center();
}
viewer::ViewPoint centred_on(const hotseat_match::presentation::FrameState& frame, double x, double y) {
    viewer::ViewerCamera camera = *frame.camera;
    camera.center_on(x, y);
    return camera.source_center();
}

// The camera through the window's frames, as a person plays: the
// controls pass decides the pointer's switches from the saved controls and
// hands them to the match, whose frames pan the camera by them: with the
// classic set's mouse camera the pointer's movement pans; with the modern
// set's edge scrolling a pointer resting at the world's right edge does.
TEST(LocalMatch, TheSavedMousePlayFlagsReachTheMatchCamera) {
    LocalShell s;
    ASSERT_TRUE(save_game_controls(s.dir.path() / "storage", classic_game_controls()));
    auto* local = s.start_sample_match_on_its_page();
    ASSERT_NE(local, nullptr);
    const engine::MatchCore& core = local->runtime()->core();
    const auto& frame = drawn_frame(*local);
    for (int f = 0; f < 60 && !(core.state.turn.phase == 1 && core.state.turn.active()); ++f)
        s.window_frame(0.1, {ui::Event::pointer_moved({640, 400})});
    ASSERT_TRUE(frame.camera);
    EXPECT_EQ(s.shell->controls.applied, classic_game_controls());  // read from the saved file
    EXPECT_EQ(frame.pointer_switches, (viewer::PointerSwitches{true, false, false}));

    // The view goes with the pointer: 80 points right moves it right.
    const viewer::ViewPoint before = camera_centre(frame);
    const double points_per_pixel = frame.camera->effective_scale() / frame.camera->viewport.pixels_per_point();
    const bool room_right = centred_on(frame, before.x + 200, before.y).x > before.x + 79 / points_per_pixel;
    const float dx = room_right ? 80.0f : -80.0f;
    s.window_frame(0.02, {ui::Event::pointer_moved({640 + dx, 400}), ui::Event{ui::Event::MouseMoved{{dx, 0.0f}}}});
    EXPECT_NEAR(camera_centre(frame).x - before.x, dx / points_per_pixel, 1.0);
    EXPECT_EQ(frame.focus.manual_hold, 100u);

    // The modern set, applied: the pointer is drawn and the screen edges pan.
    s.shell->controls.applied = modern_game_controls();
    s.window_frame(0.02, {ui::Event::pointer_moved({640, 400})});
    EXPECT_EQ(frame.pointer_switches, (viewer::PointerSwitches{false, true, true}));
    const viewer::ViewPoint resting = camera_centre(frame);
    const bool right = centred_on(frame, resting.x + 50, resting.y).x > resting.x + 1;
    const float edge = right ? 1279.0f : 1.0f;
    for (int f = 0; f < 10; ++f) s.window_frame(0.02, {ui::Event::pointer_moved({edge, 400})});
    if (right)
        EXPECT_GT(camera_centre(frame).x, resting.x + 1);
    else
        EXPECT_LT(camera_centre(frame).x, resting.x - 1);
    EXPECT_FALSE(local->runtime()->failure());
}

// Whether a world point lies in the camera's view.
bool in_view(const hotseat_match::presentation::FrameState& frame, double x, double y) {
    const viewer::ViewerCamera& camera = *frame.camera;
    const double points_per_pixel = camera.effective_scale() / camera.viewport.pixels_per_point();
    const viewer::ViewPoint c = camera.source_center();
    return std::abs(x - c.x) <= camera.viewport.width() / 2 / points_per_pixel &&
           std::abs(y - c.y) <= camera.viewport.height() / 2 / points_per_pixel;
}

// The camera follows the action through the running match, at twice the
// original scale so the world is wider than the view: it keeps the active
// kelbo in view; moved away with the mouse it stays there while nothing
// happens; the shot brings it back to the action, and the next turn to the
// kelbo whose turn it is. Each tick moves the follow focus towards the
// environment base step's camera focus; each frame centres the camera on it.
TEST(LocalMatch, TheCameraFollowsTheActiveKelboItsShotAndTheNextKelbo) {
    namespace rt = hotseat_match::runtime;
    LocalShell s;
    ASSERT_TRUE(save_game_controls(s.dir.path() / "storage", classic_game_controls()));  // the mouse camera
    auto* local = s.start_sample_match_on_its_page();
    ASSERT_NE(local, nullptr);
    rt::NormalHotseatRuntime& match = *local->runtime();
    engine::MatchCore& core = match.core();
    const auto& frame = drawn_frame(*local);
    s.ctx.with_typed_values([](ui::TypedValues& v) {
        v.insert_value(ui::Id::from_text(hotseat_match::presentation::kDisplayChoiceKey),
                       hotseat_match::presentation::WorldScaleChoice{0});
    });
    ui::Pos2 pointer{640, 480};
    const auto window_frame = [&](double step, std::optional<float> move = std::nullopt) {
        std::vector<ui::Event> events;
        if (move) {
            // Back and forth over the window, each move as the mouse reports it.
            pointer.x = pointer.x > 640 ? 440.0f : 840.0f;
            events = {ui::Event::pointer_moved(pointer), ui::Event{ui::Event::MouseMoved{{*move, 0.0f}}}};
        }
        s.window_frame(step, std::move(events), 960.0f);
    };
    const auto turn_under_way = [&] { return core.state.turn.phase == 1 && core.state.turn.active(); };
    for (int f = 0; f < 80 && !turn_under_way(); ++f) window_frame(0.1);
    ASSERT_TRUE(turn_under_way());
    ASSERT_TRUE(frame.camera);
    ASSERT_LT(frame.camera->viewport.width() * frame.camera->viewport.pixels_per_point() / frame.camera->effective_scale(),
              1000.0)
        << "the view takes in most of the world";
    const auto position = [&](std::size_t slot) {
        const auto& w = core.actors->slots[slot].movement.words;
        return std::pair{static_cast<std::int32_t>(w[sim::KelboMovementWords::kX]) / 65536.0,
                         static_cast<std::int32_t>(w[sim::KelboMovementWords::kY]) / 65536.0};
    };
    const auto seen = [&](std::pair<double, double> at) { return in_view(frame, at.first, at.second); };
    const auto centred = [&] {
        const viewer::ViewPoint wanted = centred_on(frame, frame.focus.current.x / 65536.0, frame.focus.current.y / 65536.0);
        return std::abs(camera_centre(frame).x - wanted.x) < 1.0 && std::abs(camera_centre(frame).y - wanted.y) < 1.0;
    };
    const std::size_t shooter = (core.state.turn.active_team - 1u) * 8u + core.state.turn.active_kelbo - 1u;
    for (int f = 0; f < 20; ++f) window_frame(0.1);
    EXPECT_TRUE(seen(position(shooter))) << "the active kelbo is out of view";
    EXPECT_TRUE(centred());

    // The view dragged away from the kelbo by the mouse's movement, towards
    // the far side of the world.
    const bool away_right = position(shooter).first < 960.0;
    for (int f = 0; f < 10; ++f) window_frame(0.02, away_right ? 200.0f : -200.0f);
    EXPECT_FALSE(seen(position(shooter))) << "the mouse did not move the view away";
    for (int f = 0; f < 30; ++f) window_frame(0.1);  // past the hold: the view stays while the kelbo stands
    EXPECT_FALSE(seen(position(shooter))) << "the view went back with nothing happening";

    // A weapon that flies, aimed up, charged and fired.
    core.controls.teams[shooter / 8].weapon_delays.fill(0);  // the sample scheme delays every weapon one turn
    const std::vector<PaletteEntry> entries = local->weapon_palette_entries();
    std::optional<std::uint8_t> weapon;
    for (const char* name : {"Zadoda Vero", "Grenade", "Mortar", "Zivirod"})
        for (const PaletteEntry& e : entries)
            if (!weapon && e.available && e.name == name) weapon = e.slot;
    ASSERT_TRUE(weapon) << "the sample scheme offers none of the thrown or fired weapons";
    ASSERT_TRUE(match.action(rt::action::SelectWeapon{*weapon}));
    window_frame(0.1);
    ASSERT_TRUE(local->submit_input({InputCommand::Kind::Press, 4}));
    for (int f = 0; f < 3; ++f) window_frame(0.1);
    ASSERT_TRUE(local->submit_input({InputCommand::Kind::Release, 4}));
    ASSERT_TRUE(local->submit_input({InputCommand::Kind::Press, 9}));
    for (int f = 0; f < 5; ++f) window_frame(0.1);
    ASSERT_TRUE(local->submit_input({InputCommand::Kind::Release, 9}));
    bool flew = false;
    bool shot_seen = false;  // a projectile in flight lay in view
    bool in_flight = false;
    for (int f = 0; f < 150 && !(flew && !in_flight); ++f) {
        window_frame(0.05);
        in_flight = false;
        for (const engine::MatchProjectile& p : core.state.projectiles) {
            if (!p.live() || p.world_part()) continue;
            flew = in_flight = true;
            const engine::BallisticBody body = p.body();
            const std::int32_t x = p.carrier ? p.carrier->x : body.x, y = p.carrier ? p.carrier->y : body.y;
            shot_seen |= in_view(frame, x / 65536.0, y / 65536.0);
        }
    }
    ASSERT_TRUE(flew) << "the shot launched no projectile";
    EXPECT_TRUE(shot_seen) << "the camera did not come back to the shot in flight";

    // The next turn's kelbo.
    for (int f = 0; f < 400 && !(turn_under_way() && core.state.turn.active_team != shooter / 8 + 1); ++f)
        window_frame(0.1);
    ASSERT_TRUE(turn_under_way());
    ASSERT_NE(core.state.turn.active_team, shooter / 8 + 1);
    for (int f = 0; f < 20; ++f) window_frame(0.1);
    const std::size_t next = (core.state.turn.active_team - 1u) * 8u + core.state.turn.active_kelbo - 1u;
    EXPECT_TRUE(seen(position(next))) << "the next turn's kelbo is out of view";
    EXPECT_TRUE(centred());
    EXPECT_FALSE(match.failure());
}

// A tick that fails halts the match with its text, which the match page
// shows; the shell keeps running.
TEST(LocalMatch, AFailedTickHaltsTheMatchAndTheShellRunsOn) {
    LocalShell s;
    const auto root = s.dir.path() / "Davove2";
    ASSERT_TRUE(testkit::write_sample_data(root).has_value());
    s.shell->data_directory = *assets::NativeDirectory::open(root, assets::kSourceWorkerLimits);
    auto in = s.inputs();
    in.builder = std::make_shared<hotseat_match::runtime::EngineRuntimeBuilder>([&s] {
        hotseat_match::runtime::RuntimeServices services;
        services.clock = s.clock;
        services.environment = std::make_unique<FailingStep>();
        return services;
    });
    ASSERT_TRUE(s.shell->start_match_preparation(std::move(in), std::nullopt));
    s.wait_for_preparation();
    ASSERT_TRUE(s.shell->active_match) << s.shell->setup_notice;
    auto* local = local_match_of(s.shell->active_match->runtime.get());
    s.frame(0.1);
    ASSERT_TRUE(local->runtime()->failure());
    EXPECT_EQ(*local->runtime()->failure(), "The scene caller is gone.");
    EXPECT_EQ(local->input_context(), std::nullopt);
    s.frame(0.1);  // the shell runs on; the match stays halted
    EXPECT_EQ(local->submit_input({InputCommand::Kind::Press, 0}).error(), "The scene caller is gone.");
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

namespace kx::client::desktop {
namespace {

// The sample match in the window's match page, headless: "Skip turn" ends
// the human team's turn, the turn notice follows, and the descriptions
// panel's latest event reads the next team's "Turn started".
TEST(LocalMatch, SkipTurnOnTheMatchPageEndsTheHumanTeamsTurn) {
    LocalShell s;
    auto* local = s.start_sample_match();
    ASSERT_NE(local, nullptr);
    const engine::MatchCore& core = local->runtime()->core();
    s.shell->shell.page = ShellPage::Match;
    s.shell->frontend.match.immersive = false;  // the windowed view
    s.ctx.set_accessibility_active(true);

    ui::FrameOutput last;
    const auto frame = [&](double step, std::vector<ui::Event> events = {}) {
        last = s.window_frame(step, std::move(events), 4000.0f);
    };
    const auto node = [&](std::string_view text) -> const ui::AccessNode* {
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (n.label == text || n.value == text) return &n;
        return nullptr;
    };
    for (int f = 0; f < 80 && !(core.state.turn.phase == 1 && core.state.turn.active()); ++f) frame(0.1);
    ASSERT_EQ(core.state.turn.phase, 1);
    frame(0.02);
    const std::uint8_t team = core.state.turn.active_team;
    const std::string notice = s.shell->active_match->page.turn_notice;
    EXPECT_NE(notice.find("'s turn"), std::string::npos) << notice;
    ASSERT_NE(node(notice), nullptr);

    const ui::AccessNode* skip = node("Skip turn");
    ASSERT_TRUE(skip && skip->bounds);
    const ui::Pos2 p{static_cast<float>((skip->bounds->left + skip->bounds->right) / 2),
                     static_cast<float>((skip->bounds->top + skip->bounds->bottom) / 2)};
    frame(0.02, {ui::Event::pointer_moved(p), ui::Event::button(p, ui::PointerButton::Primary, true),
                 ui::Event::button(p, ui::PointerButton::Primary, false)});
    EXPECT_EQ(s.shell->active_match->page.action_status, "");
    for (int f = 0; f < 200 && !(core.state.turn.phase == 1 && core.state.turn.active_team != team); ++f) frame(0.1);
    ASSERT_NE(core.state.turn.active_team, team);
    frame(0.02);
    EXPECT_NE(s.shell->active_match->page.turn_notice, notice);
    const ui::AccessNode* latest = node("Latest match event");
    ASSERT_NE(latest, nullptr);
    EXPECT_EQ(latest->value, fmt::format("Team {} kelbo {} · Turn started", core.state.turn.active_team,
                                         core.state.turn.active_kelbo));
    EXPECT_FALSE(local->runtime()->failure());
}

// The bank and speech flag a projected cue asks of the sample resolution.
struct CueAsk {
    std::uint32_t word = 0;
    bool speech = false;
    std::string bank;
};
std::optional<CueAsk> cue_ask(const preparation::Emission& e, const preparation::Binding& binding) {
    if (const auto* actor = std::get_if<preparation::ActorCue>(&e)) {
        const bool speech = actor->raw == 0 && actor->speech_selector == 1;
        auto bank = binding.common_bank(0, actor->team, actor->kelbo, speech);
        return CueAsk{actor->cue, speech, bank ? std::string(*bank) : std::string()};
    }
    if (const auto* common = std::get_if<preparation::CommonCue>(&e)) {
        auto bank =
            binding.common_bank(common->source.tag, common->source.team, common->source.words[0], common->speech != 0);
        return CueAsk{common->words[0], common->speech != 0, bank ? std::string(*bank) : std::string()};
    }
    if (const auto* entity = std::get_if<preparation::EntityCue>(&e)) return CueAsk{entity->words[0], false, {}};
    return std::nullopt;
}

TEST(LocalMatch, TheSampleMatchsTicksNameSamplesOfTheSampleFolder) {
    LocalShell s;
    auto* local = s.start_sample_match(true);
    ASSERT_NE(local, nullptr);
    const auto directory = s.shell->data_directory;
    const engine::MatchCore& core = local->runtime()->core();

    cue_audio::CueAudio audio;
    audio.bind_source(directory);
    std::size_t resolved = 0, speech = 0, commits = 0;
    std::set<std::string> failures;
    bool voice_caption = false;
    for (int f = 0; f < 40'000 && !core.state.turn.outcome && (speech == 0 || !voice_caption || f < 400); ++f) {
        s.frame(0.24);
        for (const auto& commit : local->take_audio()) {
            ++commits;
            ASSERT_TRUE(commit.cues);
            ASSERT_TRUE(commit.cues->binding);
            EXPECT_EQ(commit.cues->binding->source, directory);
            for (const auto& e : commit.cues->emissions) {
                if (const auto* failure = std::get_if<preparation::Failure>(&e)) {
                    failures.insert(failure->message);
                    continue;
                }
                const auto ask = cue_ask(e, *commit.cues->binding);
                if (!ask) continue;
                auto sample = audio.resolve_sample(directory, ask->word, ask->speech, ask->bank);
                // Only words the tables name are asked of the folder.
                if (!sample && sample.error().starts_with("Unsupported original")) continue;
                ASSERT_TRUE(sample) << sample.error();
                EXPECT_TRUE(directory->info(sample->path).has_value()) << sample->path;
                ++resolved;
                if (ask->speech) ++speech;
            }
        }
        for (const auto& event : local->caption_events())
            voice_caption = voice_caption || (event.kind == 0 && event.speech && event.sample);
    }
    EXPECT_GT(commits, 0u);
    EXPECT_GT(resolved, 0u);
    EXPECT_GT(speech, 0u);
    // The descriptions name a kelbo's voice line with its sample.
    EXPECT_TRUE(voice_caption);
    for (const auto& failure : failures) ADD_FAILURE() << failure;
    // The cache read each file once however often it sounded.
    EXPECT_LE(audio.cache.disk_reads(), audio.cache.entries().size() + 1);
}

// The disk driver's file, read as the 32-bit floats the mixer wrote.
struct MixedFile {
    std::filesystem::path path;
    std::vector<float> samples() const {
        std::ifstream in(path, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<float> out(bytes.size() / sizeof(float));
        std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
        return out;
    }
    std::size_t size() const {
        std::error_code ec;
        const auto bytes = std::filesystem::file_size(path, ec);
        return ec ? 0 : static_cast<std::size_t>(bytes / sizeof(float));
    }
    // Waits until the file holds `count` samples more than `from`.
    bool grows(std::size_t from, std::size_t count) const {
        for (int i = 0; i < 5000 && size() < from + count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return size() >= from + count;
    }
    bool sounds_between(std::size_t from, std::size_t to) const {
        const auto s = samples();
        to = std::min(to, s.size());
        return std::any_of(s.begin() + static_cast<std::ptrdiff_t>(std::min(from, to)),
                           s.begin() + static_cast<std::ptrdiff_t>(to), [](float v) { return v != 0.0f; });
    }
};

// A team whose speech bank is a saved user bank speaks with that bank's
// sounds: every phrase and effect of the bank is one user WAV, whose bytes
// the voices share while they play.
TEST(LocalMatch, ATeamOfASavedUserBankSpeaksWithItsSounds) {
    testkit::TempDir out;
    const MixedFile mixed{out.path() / "mixed.raw"};
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", mixed.path.c_str(), 1);
    LocalShell s;
    const auto tone = std::make_shared<const std::vector<std::uint8_t>>(
        testkit::write_wav(std::vector<std::int16_t>(11025, 12000), testkit::WavFormat{1, 22050}));
    bank_library::BankLibrary library;
    bank_library::UserBank bank;
    bank.identity = 1;
    bank.name = "Own voices";
    std::vector<testkit::BankCueFields> cues;
    const auto add = [&](bank_library::SoundCategory category, std::string_view file, std::string_view folder) {
        const std::string name(file);
        if (category == bank_library::SoundCategory::Speech) cues.push_back({"Cue " + name, name, "Says " + name});
        bank.phrases.push_back({"Cue " + name, name, "Says " + name, category});
        const auto key = bank_library::PhraseKey::of(category, name);
        bank.sounds.emplace(key, bank_library::UserSound{tone});
        bank.original_sounds.emplace(key, *assets::AssetPath::parse(fmt::format("{}{}", folder, name)));
    };
    for (std::uint32_t id = 1; id < 0x100; ++id)
        if (auto file = cue_audio::speech_file(id))
            add(bank_library::SoundCategory::Speech, *file, "Data/Wav/Speech/English/");
    for (std::uint32_t id = 1; id < 0x100; ++id)
        if (auto file = cue_audio::effect_file(id))
            add(bank_library::SoundCategory::Effects, *file, "Data/Wav/Effects/");
    bank.catalogue = std::make_shared<const std::vector<std::uint8_t>>(testkit::write_bank_names(cues));
    library.banks.push_back(bank);
    library.next_identity = 2;
    auto resolver = bank_library::BankAudioResolver::create(library);
    ASSERT_TRUE(resolver) << resolver.error();
    s.shell->bank_panel.resolver = *resolver;
    for (auto& team : s.hotseat.records) team.speech_bank = bank.choice_name();
    library = {};
    bank = {};
    const long held = tone.use_count();

    s.shell->audio_host = platform::AudioHost(platform::sdl_audio_backend());
    s.shell->audio_host.open();
    for (int i = 0; i < 5000 && s.shell->audio_host.pending; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        platform::poll_audio_output(s.shell->audio_host);
    }
    ASSERT_EQ(s.shell->audio_host.state, platform::OutputState::Open);
    auto* local = s.start_sample_match(true);
    ASSERT_NE(local, nullptr);
    const engine::MatchCore& core = local->runtime()->core();

    // The computer's turns run until a voice plays the bank's WAV.
    std::size_t before = mixed.size();
    for (int f = 0; f < 4000 && !core.state.turn.outcome && tone.use_count() == held; ++f) {
        before = mixed.size();
        s.frame(0.04);
    }
    ASSERT_GT(tone.use_count(), held) << s.shell->match_audio.problem;
    ASSERT_TRUE(mixed.grows(before, 4 * 1024 * 2));
    EXPECT_TRUE(mixed.sounds_between(before, mixed.size()));
}

TEST(LocalMatch, TheSampleMatchIsHeardAndItsPauseHoldsOnlyEffects) {
    testkit::TempDir out;
    const MixedFile mixed{out.path() / "mixed.raw"};
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", mixed.path.c_str(), 1);
    LocalShell s;
    s.add_files = [](const std::filesystem::path& root) {
        const auto tone = testkit::write_wav(testkit::synth_tone(22050, 3000, 330));
        std::filesystem::create_directories(root / "music");
        std::ofstream(root / "music/Track05.wav", std::ios::binary)
            .write(reinterpret_cast<const char*>(tone.data()), static_cast<std::streamsize>(tone.size()));
    };
    s.shell->audio_host = platform::AudioHost(platform::sdl_audio_backend());
    s.shell->audio_host.open();
    for (int i = 0; i < 5000 && s.shell->audio_host.pending; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        platform::poll_audio_output(s.shell->audio_host);
    }
    ASSERT_EQ(s.shell->audio_host.state, platform::OutputState::Open);
    auto* local = s.start_sample_match(true);
    ASSERT_NE(local, nullptr);
    const engine::MatchCore& core = local->runtime()->core();
    constexpr std::size_t kBuffer = 1024 * 2;  // one device buffer of stereo samples

    // The computer's turns run until a cue of the match is heard.
    const auto cue_sounding = [&] {
        return std::ranges::any_of(s.shell->audio_host.voices,
                                   [](const platform::Active& a) { return a.original_slot.has_value(); });
    };
    std::size_t before = mixed.size();
    for (int f = 0; f < 4000 && !core.state.turn.outcome && !cue_sounding(); ++f) {
        before = mixed.size();
        s.frame(0.04);
    }
    ASSERT_TRUE(cue_sounding()) << s.shell->match_audio.problem;
    EXPECT_GT(s.shell->cue_audio.actor_voices.size() + s.shell->cue_audio.cache.entries().size(), 0u);
    ASSERT_TRUE(mixed.grows(before, 4 * kBuffer));
    EXPECT_TRUE(mixed.sounds_between(before, mixed.size()));
    EXPECT_NE(s.shell->match_audio.problem, "The audio commit belongs to a different session or game data.");

    // The match menu pauses the match: its effects and speech hold, and the
    // output falls silent.
    ASSERT_TRUE(local->match_menu_changed(true));
    s.frame(0.04);
    ASSERT_EQ(local->audio_paused(), 1);
    EXPECT_TRUE(s.shell->audio_host.paused);
    for (const platform::Active& a : s.shell->audio_host.voices)
        EXPECT_TRUE(a.category == 0 || a.voice.controls().paused.load());
    const std::size_t held = mixed.size();
    ASSERT_TRUE(mixed.grows(held, 8 * kBuffer));
    EXPECT_FALSE(mixed.sounds_between(held + 2 * kBuffer, mixed.size()));

    // Music offered while paused plays on; a playlist of another session is refused.
    const auto offer = [&](std::uint64_t session) {
        local->configure_music(cue_audio::SourceMusicPlaylist::create(session, s.shell->data_directory, 1, {5}, 0,
                                                                      {{5, "music/Track05.wav", {}}})
                                   .value());
        s.frame(0.04);
    };
    offer(s.shell->active_match->session + 1);
    EXPECT_EQ(s.shell->audio_notice, "The playlist belongs to a different session or game data.");
    offer(s.shell->active_match->session);
    ASSERT_TRUE(s.shell->match_audio.playlist) << s.shell->audio_notice;
    ASSERT_TRUE(s.shell->match_audio.music_playing) << s.shell->audio_notice;
    const std::size_t music = mixed.size();
    ASSERT_TRUE(mixed.grows(music, 8 * kBuffer));
    EXPECT_TRUE(mixed.sounds_between(music + 2 * kBuffer, mixed.size()));
    for (const platform::Active& a : s.shell->audio_host.voices)
        EXPECT_EQ(a.voice.controls().paused.load(), a.category != 0) << int(a.category);
}

// The match menu in the window's own frames: Escape opens it over the
// running match, which then runs no tick, and "Draw game" confirmed ends it.
TEST(LocalMatch, EscapeOpensTheMatchMenuWhichPausesAndDrawGameEndsTheMatch) {
    LocalShell s;
    const auto directory = s.adopt_sample();
    ASSERT_NE(directory, nullptr);
    auto setup = end_to_end::shell_setup_of(*directory, s.shell->shell);
    ASSERT_TRUE(setup) << setup.error();
    s.shell->shell.seed_text.clear();
    s.shell->match_options.revivo_per_team = {1, 1, 0, 0, 0, 0};
    s.shell->runtime_builder = s.inputs().builder;
    ASSERT_TRUE(request_match_start(*s.shell));
    s.wait_for_preparation();
    ASSERT_TRUE(s.shell->active_match) << s.shell->setup_notice;
    ASSERT_EQ(s.shell->shell.page, ShellPage::Match);
    auto* local = local_match_of(s.shell->active_match->runtime.get());
    ASSERT_NE(local, nullptr);
    ASSERT_NE(local->runtime(), nullptr);
    s.ctx.set_accessibility_active(true);
    const engine::MatchCore& core = local->runtime()->core();
    ui::FrameOutput last;
    const auto frame = [&](double step, std::vector<ui::Event> events) {
        last = s.window_frame(step, std::move(events));
    };
    // A frame first, so the dialog has settled at the size of its view.
    const auto click = [&](std::string_view label) {
        frame(0.0, {});
        std::optional<ui::Pos2> at;
        for (const auto& [id, node] : last.accessibility_update->nodes)
            if (node.label == label && node.bounds)
                at = ui::Pos2{static_cast<float>((node.bounds->left + node.bounds->right) / 2),
                              static_cast<float>((node.bounds->top + node.bounds->bottom) / 2)};
        ASSERT_TRUE(at) << label;
        frame(0.0, {ui::Event::pointer_moved(*at), ui::Event::button(*at, ui::PointerButton::Primary, true),
                    ui::Event::button(*at, ui::PointerButton::Primary, false)});
        frame(0.0, {});
    };
    frame(0.1, {});
    const std::uint64_t session = s.shell->active_match->session;
    ASSERT_FALSE(match_ui::match_menu_state(s.ctx, session).open);
    frame(0.0, {ui::Event::key(ui::Key::Escape, true, {}), ui::Event::key(ui::Key::Escape, false, {})});
    ASSERT_TRUE(match_ui::match_menu_state(s.ctx, session).open);
    ASSERT_TRUE(s.shell->active_match) << "Escape must not end the match";
    const std::uint64_t paused_at = core.actors->tick_counter();
    frame(0.5, {});
    EXPECT_EQ(core.actors->tick_counter(), paused_at);

    click("Draw game");
    click("Yes");
    EXPECT_FALSE(match_ui::match_menu_state(s.ctx, session).open);
    // The menu's cues went to the audio pump in the frames that queued them.
    EXPECT_TRUE(local->runtime()->presentation_effects().empty());
    ASSERT_TRUE(s.shell->active_match);
    EXPECT_EQ(s.shell->active_match->runtime->result_text(), std::optional<std::string>("The match is a draw."));
    // A draw asked for in play is accepted with health left, and the
    // results follow.
    EXPECT_EQ(s.shell->active_match->runtime->terminal_forced_draw(), 1u);
    for (int i = 0; i < 4 && s.shell->shell.page != ShellPage::Results; ++i) frame(0.5, {});
    EXPECT_EQ(s.shell->shell.page, ShellPage::Results) << s.shell->setup_notice;
}

}  // namespace
}  // namespace kx::client::desktop

namespace kx::client::desktop {
namespace {

// The controls the program will gather stand in here for the one shortcut:
// the secondary button opens and closes the weapon panel, as the default
// bindings name it.
struct PanelShortcut final : ControlsServices {
    std::vector<InputCommand> gather_gameplay_commands(GameplayInputState&, ui::RawInput& raw,
                                                       const std::optional<GameplayContext>&, bool) override {
        for (const ui::Event& e : raw.events)
            if (const auto* b = e.get_if<ui::Event::PointerButton>();
                b && b->button == ui::PointerButton::Secondary && b->pressed)
                return {{InputCommand::Kind::Shortcut, shortcut::kWeaponPanel, 0}};
        return {};
    }
};

// The sample match on its page: the secondary button opens the weapon
// palette, which slides in at the lower right with the team's weapons; a
// click on a weapon's cell selects it for the active kelbo, and the panel
// closes.
TEST(LocalMatch, AWeaponChosenOnThePaletteIsTheActiveKelbosWeapon) {
    namespace rt = hotseat_match::runtime;
    LocalShell s;
    auto* local = s.start_sample_match();
    ASSERT_NE(local, nullptr);
    s.shell->controls.services = std::make_shared<PanelShortcut>();
    engine::MatchCore& core = local->runtime()->core();
    s.shell->shell.page = ShellPage::Match;
    s.ctx.set_accessibility_active(true);

    ui::FrameOutput last;
    const auto frame = [&](double step, std::vector<ui::Event> events = {}) {
        last = s.window_frame(step, std::move(events));
    };
    const auto click = [](ui::Pos2 p, ui::PointerButton button) {
        return std::vector<ui::Event>{ui::Event::pointer_moved(p), ui::Event::button(p, button, true),
                                      ui::Event::button(p, button, false)};
    };
    for (int f = 0; f < 80 && !(core.state.turn.phase == 1 && core.state.turn.active()); ++f) frame(0.1);
    ASSERT_EQ(core.state.turn.phase, 1);
    const std::size_t slot = (core.state.turn.active_team - 1u) * 8u + core.state.turn.active_kelbo - 1u;
    core.controls.teams[slot / 8].weapon_delays.fill(0);  // the sample scheme delays every weapon one turn
    frame(0.02);

    // The runtime offers the team's weapons with their delays.
    const std::vector<PaletteEntry> entries = local->weapon_palette_entries();
    const auto held = [&]() -> std::optional<std::uint8_t> {
        if (!core.controls.slots[slot].current_selection) return std::nullopt;
        return core.weapons[static_cast<std::size_t>(core.controls.slots[slot].descriptor)].weapon_number;
    };
    const auto wanted = std::ranges::find_if(
        entries, [&](const PaletteEntry& e) { return e.available && e.slot != held().value_or(0) && e.slot != 32; });
    ASSERT_NE(wanted, entries.end());
    EXPECT_EQ(local->weapon_delay(wanted->slot), 0);

    frame(0.02, click({300, 300}, ui::PointerButton::Secondary));
    ASSERT_TRUE(s.shell->controls.input.weapon_panel_open);
    for (int f = 0; f < 5; ++f) frame(0.1);  // the slide's 160 ms
    EXPECT_EQ(local->weapon_palette_fraction().fraction, 65536u);

    const auto node = [&](std::string_view label) -> const ui::AccessNode* {
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (n.label && *n.label == label) return &n;
        return nullptr;
    };
    const ui::AccessNode* cell = node(wanted->name);
    ASSERT_TRUE(cell && cell->bounds) << wanted->name;
    // The palette lies at the lower right of the window.
    EXPECT_GT(cell->bounds->left, 1280 - 169);
    EXPECT_GT(cell->bounds->top, 800 - 29 * 12 - 52);
    const ui::Pos2 p{static_cast<float>((cell->bounds->left + cell->bounds->right) / 2),
                     static_cast<float>((cell->bounds->top + cell->bounds->bottom) / 2)};
    frame(0.02, click(p, ui::PointerButton::Primary));
    EXPECT_EQ(s.shell->match_notice, "");
    EXPECT_FALSE(s.shell->controls.input.weapon_panel_open);
    frame(0.1);
    EXPECT_EQ(held(), wanted->slot);
    EXPECT_FALSE(local->runtime()->failure());
}

// "Quick 1 Player" on the original-look home page: the setup gets a human
// team and a computer team of difficulty 1 on its own, and the match its
// Start begins plays the computer team's turns by itself.
TEST(LocalMatch, QuickOnePlayerOnTheOriginalHomePagePlaysAgainstTheComputer) {
    LocalShell s;
    const auto directory = s.adopt_sample_for_pages(std::make_shared<frontend::FramePages>());
    ASSERT_NE(directory, nullptr);
    frontend_menu::MenuAssets assets;
    // The home page's pictures and the setup's.
    for (const std::uint16_t id : {227, 211, 218, 334, 217, 212, 272, 270, 323, 324, 248, 235, 236, 237})
        assets.images.push_back({std::vector<std::uint8_t>(40 * 30 * 4, 0), id, 40, 30});
    frontend::install_menu_panel(*s.shell, s.ctx, std::make_shared<const frontend_menu::MenuAssets>(std::move(assets)),
                                 "ready");
    s.shell->frontend.built_for = {s.shell->data_directory, s.shell->folder_choice_count};
    ASSERT_TRUE(s.shell->replace_match_engine("normal", std::make_shared<const std::vector<std::uint8_t>>()));

    ui::FrameOutput last;
    const auto node = [&](std::string_view label) -> const ui::AccessNode* {
        if (!last.accessibility_update) return nullptr;
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (n.label == label && n.bounds && !n.disabled) return &n;
        return nullptr;
    };
    const auto until = [&](auto done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            last = s.window_frame(0.05, {});
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    };
    const auto click = [&](std::string_view label) {
        const ui::AccessNode* n = node(label);
        ASSERT_NE(n, nullptr) << label;
        const ui::Pos2 p{static_cast<float>((n->bounds->left + n->bounds->right) / 2),
                         static_cast<float>((n->bounds->top + n->bounds->bottom) / 2)};
        last =
            s.window_frame(0.05, {ui::Event::pointer_moved(p), ui::Event::button(p, ui::PointerButton::Primary, true)});
        last = s.window_frame(0.05, {ui::Event::button(p, ui::PointerButton::Primary, false)});
    };
    ASSERT_TRUE(until([&] { return node("Quick 1 Player") != nullptr; })) << s.shell->status_message;
    ASSERT_NO_FATAL_FAILURE(click("Quick 1 Player"));
    EXPECT_EQ(s.shell->shell.page, ShellPage::Setup);

    // The setup's pool record of a slot's team: its name and CPU word.
    const auto slot_team = [&](std::size_t slot) -> std::optional<std::pair<std::string, std::uint32_t>> {
        const std::int32_t index = s.shell->shell.team_selectors[slot];
        if (index < 0 || !s.shell->shell.team_pool) return std::nullopt;
        const std::uint8_t* record = s.shell->shell.team_pool->data() + std::size_t(index) * formats::kTeamRecordSize;
        return std::pair{std::string(reinterpret_cast<const char*>(record + 2)), base::load_u32le(record + 384)};
    };
    ASSERT_TRUE(until([&] { return slot_team(1) && slot_team(1)->second != 0; })) << s.shell->data_notice;
    EXPECT_EQ(slot_team(0), (std::pair<std::string, std::uint32_t>{"Player 1", 0}));
    EXPECT_EQ(slot_team(1), (std::pair<std::string, std::uint32_t>{"Computer Easy", 1}));
    EXPECT_EQ(s.shell->shell.team_selectors[2], -1);
    EXPECT_EQ(s.shell->data_notice, "Human versus computer selected. Edit the CPU team to choose its difficulty.");

    // The folder's own schemes, with short turns.
    auto options = end_to_end::read_file(*directory, end_to_end::kOptionScheme);
    auto weapons = end_to_end::read_file(*directory, end_to_end::kWeaponScheme);
    ASSERT_TRUE(options && weapons);
    base::store_u32le(options->data() + 7 + 4 * end_to_end::kTurnSecondsWord, end_to_end::kTurnSeconds);
    ASSERT_TRUE(s.shell->shell.import_options(std::move(*options)));
    ASSERT_TRUE(s.shell->shell.import_weapons(*weapons));
    ASSERT_TRUE(until([&] { return node("Start match") != nullptr; })) << s.shell->setup_notice;
    ASSERT_NO_FATAL_FAILURE(click("Start match"));
    ASSERT_TRUE(s.shell->match_preparation || s.shell->active_match) << s.shell->frontend.setup.start_notice;
    s.wait_for_preparation();
    ASSERT_TRUE(s.shell->active_match && s.shell->active_match->runtime) << s.shell->setup_notice;
    LocalHotseatRuntime* local = local_match_of(s.shell->active_match->runtime.get());
    ASSERT_NE(local, nullptr);
    const engine::MatchCore& core = local->runtime()->core();
    ASSERT_TRUE(core.configuration.teams);
    const auto& teams = *core.configuration.teams;
    ASSERT_EQ(core.team_count, 2);
    // The match orders its teams by their start; one of the two is the computer's.
    const auto computer =
        std::ranges::find_if(teams.begin(), teams.begin() + 2, [](const auto& t) { return t.computer_controlled; });
    ASSERT_NE(computer, teams.begin() + 2);
    EXPECT_EQ(computer->cpu_skill, 1);
    EXPECT_FALSE(teams[computer == teams.begin() ? 1 : 0].computer_controlled);
    const auto computer_team = static_cast<std::uint8_t>(computer - teams.begin() + 1);
    // A human turn runs out untouched; the computer takes its own.
    bool computer_turn = false;
    for (int f = 0; f < 6000 && !computer_turn && !core.state.turn.outcome; ++f) {
        s.frame(0.1);
        computer_turn =
            core.state.turn.active() && core.state.turn.active_team == computer_team && core.state.cpu.task.has_value();
    }
    EXPECT_TRUE(computer_turn);
    EXPECT_FALSE(local->runtime()->failure());
}

// The modern menu's road to a battle, as the window runs it on the sample
// folder: the hub's Play card, two teams added through the play page's
// picker, Start and the ready panel's Start battle, which hands the setup
// to the match start; the preparation begins.
TEST(LocalMatch, TheModernPlayPageAddsTwoTeamsAndStartsTheBattle) {
    LocalShell s;
    const auto directory =
        s.adopt_sample_for_pages(std::make_shared<frontend::MenuFramePages>(std::make_shared<menu::ModernMenuPages>()));
    ASSERT_NE(directory, nullptr);
    s.install_menu_panel();
    ASSERT_TRUE(s.shell->replace_match_engine("normal", std::make_shared<const std::vector<std::uint8_t>>()));
    s.shell->menu.stack = {menu::Screen::Hub};
    s.shell->menu.started = true;
    // A run whose automatic choice of two human teams is spent: the user adds the teams.
    s.shell->team_panel.quick_teams_done = true;

    ui::FrameOutput last;
    const auto find = [&](auto matches) -> std::optional<std::pair<ui::Id, ui::AccessNode>> {
        if (!last.accessibility_update) return std::nullopt;
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (matches(id, n)) return std::pair{id, n};
        return std::nullopt;
    };
    const auto enabled = [&](std::string_view label) {
        return find(
            [&](ui::Id, const ui::AccessNode& n) { return n.label && n.label->starts_with(label) && !n.disabled; });
    };
    const auto by_id = [&](ui::Id want) {
        return find([&](ui::Id id, const ui::AccessNode& n) { return id == want && !n.disabled; });
    };
    // Frames at a person's pace until the widget is there and enabled, then a click on it.
    const auto click_when = [&](std::string_view step, auto found) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        std::optional<std::pair<ui::Id, ui::AccessNode>> node;
        while (!(node = found()) && std::chrono::steady_clock::now() < deadline) {
            last = s.window_frame(0.05, {});
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(node) << step << ": " << s.shell->setup_notice;
        last = s.window_frame(0.05, {ui::Event::accessibility(node->first, ui::action::kClick)});
        last = s.window_frame(0.05, {});
    };

    ASSERT_NO_FATAL_FAILURE(click_when("hub", [&] { return enabled("Play:"); }));
    EXPECT_EQ(s.shell->shell.page, ShellPage::Setup);
    EXPECT_EQ(s.shell->menu.current_screen(), menu::Screen::Play);
    // No load runs: the setup's own scheme and library loads, and those a step started.
    const auto settled = [&] { return s.shell->source_worker.idle() && !s.shell->data_job_running; };
    const auto selected = [&] {
        return std::ranges::count_if(s.shell->shell.team_selectors, [](std::int32_t t) { return t >= 0; });
    };
    for (int team = 0; team < 2; ++team) {
        // The library's teams reach the setup's pool once their load has ended.
        const auto pooled = [&] { return s.shell->shell.team_pool && !s.shell->shell.team_pool->empty(); };
        ASSERT_NO_FATAL_FAILURE(
            click_when("add team", [&] { return pooled() ? enabled("+ Add team") : std::nullopt; }));
        ASSERT_EQ(s.shell->menu.play.panel, menu::kPlayPanelPicker);
        const auto picker_row = [&] { return by_id(ui::Id::with_number("menu-play-pick", 0)); };
        if (team == 1) {
            ASSERT_NO_FATAL_FAILURE(click_when("picker", picker_row));
            continue;
        }
        // The first pick lands while a load runs: it waits for the load and
        // is added once the load has ended, not refused or dropped.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!(settled() && picker_row()) && std::chrono::steady_clock::now() < deadline)
            last = s.window_frame(0.05, {});
        ASSERT_TRUE(settled() && picker_row()) << s.shell->setup_notice;
        s.shell->data_job_running = true;
        ASSERT_NO_FATAL_FAILURE(click_when("picker while loading", picker_row));
        EXPECT_EQ(s.shell->menu.play.panel, menu::kPlayPanelNone);
        EXPECT_EQ(selected(), 0);
        s.shell->data_job_running = false;
        last = s.window_frame(0.05, {});
        ASSERT_EQ(selected(), 1) << s.shell->setup_notice;
    }
    ASSERT_EQ(selected(), 2);
    // The folder's own schemes, stepped to on the two scheme cards from the
    // keyboard (a click on a card opens its editor), each load awaited to
    // its end: the setup may hold a scheme already while the step's load runs.
    const auto step_card = [&](std::string_view card, auto loaded) {
        const ui::Id id = ui::Id::from_text(card);
        last = s.window_frame(0.05, {ui::Event::accessibility(id, ui::action::kFocus)});
        last = s.window_frame(0.05,
                              {ui::Event::key(ui::Key::ArrowRight, true), ui::Event::key(ui::Key::ArrowRight, false)});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!(loaded() && settled()) && std::chrono::steady_clock::now() < deadline) {
            last = s.window_frame(0.05, {});
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(loaded() && settled()) << card << ": " << s.shell->setup_notice;
        last = s.window_frame(0.05, {});
    };
    ASSERT_NO_FATAL_FAILURE(step_card("menu-play-options", [&] { return s.shell->shell.option_bytes.has_value(); }));
    ASSERT_NO_FATAL_FAILURE(step_card("menu-play-weapons", [&] { return s.shell->shell.weapon_settings.has_value(); }));
    ASSERT_NO_FATAL_FAILURE(click_when("start", [&] { return enabled("Start battle"); }));
    ASSERT_EQ(s.shell->menu.play.panel, menu::kPlayPanelReady);
    ASSERT_NO_FATAL_FAILURE(click_when("ready", [&] { return by_id(ui::Id::from_text("menu-play-ready-go")); }));
    EXPECT_EQ(s.shell->frontend.setup.start_notice, "");
    ASSERT_TRUE(s.shell->match_preparation || s.shell->active_match) << s.shell->setup_notice;
    s.wait_for_preparation();
    ASSERT_TRUE(s.shell->active_match) << s.shell->setup_notice;

    // The round drawn from its menu ends in the modern results; their Back
    // to setup returns to the play page, whose Start and the ready panel's
    // Start battle begin a second match.
    const std::uint64_t first = s.shell->shell.state.session->session.value;
    for (int f = 0; f < 200 && !s.shell->active_match->runtime->hud_action(hotseat_match::runtime::action::Draw{});
         ++f)
        s.frame(0.1);
    for (int f = 0; f < 40'000 && s.shell->shell.page == ShellPage::Match; ++f) s.frame(0.24);
    ASSERT_EQ(s.shell->shell.page, ShellPage::Results) << s.shell->setup_notice;
    ASSERT_NO_FATAL_FAILURE(click_when("results", [&] { return enabled("Back to setup"); }));
    ASSERT_NO_FATAL_FAILURE(click_when("start again", [&] { return enabled("Start battle"); }));
    ASSERT_EQ(s.shell->menu.play.panel, menu::kPlayPanelReady);
    ASSERT_NO_FATAL_FAILURE(
        click_when("ready again", [&] { return by_id(ui::Id::from_text("menu-play-ready-go")); }));
    EXPECT_EQ(s.shell->frontend.setup.start_notice, "");
    s.wait_for_preparation();
    ASSERT_TRUE(s.shell->active_match) << s.shell->setup_notice;
    EXPECT_GT(s.shell->shell.state.session->session.value, first);
}

// The plain setup page's Start match, clicked again once the first match
// was drawn and left through its results, starts a second match.
TEST(LocalMatch, ThePlainSetupPagesStartBeginsASecondMatchAfterTheFirstEnded) {
    LocalShell s;
    const auto directory = s.adopt_sample_for_pages(std::make_shared<frontend::FramePages>());
    ASSERT_NE(directory, nullptr);
    auto setup = end_to_end::shell_setup_of(*directory, s.shell->shell);
    ASSERT_TRUE(setup) << setup.error();
    s.shell->match_options.revivo_per_team = {1, 1, 0, 0, 0, 0};
    ASSERT_TRUE(s.shell->replace_match_engine("normal", std::make_shared<const std::vector<std::uint8_t>>()));
    ui::FrameOutput last;
    const auto start = [&](std::string_view step) {
        std::optional<ui::Id> button;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!button && std::chrono::steady_clock::now() < deadline) {
            last = s.window_frame(0.05, {});
            if (last.accessibility_update)
                for (const auto& [id, n] : last.accessibility_update->nodes)
                    if (n.label == "Start match" && !n.disabled) button = id;
        }
        ASSERT_TRUE(button) << step << ": " << s.shell->setup_notice;
        last = s.window_frame(0.05, {ui::Event::accessibility(*button, ui::action::kClick)});
        EXPECT_EQ(s.shell->frontend.hub.match_settings_message, "") << step;
        s.wait_for_preparation();
        ASSERT_TRUE(s.shell->active_match) << step << ": " << s.shell->setup_notice;
        EXPECT_EQ(s.shell->shell.page, ShellPage::Match) << step;
    };
    ASSERT_NO_FATAL_FAILURE(start("first match"));
    const std::uint64_t first = s.shell->shell.state.session->session.value;
    for (int f = 0; f < 200 && !s.shell->active_match->runtime->hud_action(hotseat_match::runtime::action::Draw{});
         ++f)
        s.frame(0.1);
    for (int f = 0; f < 40'000 && s.shell->shell.page == ShellPage::Match; ++f) s.frame(0.24);
    ASSERT_EQ(s.shell->shell.page, ShellPage::Results) << s.shell->setup_notice;
    s.shell->go_back();
    ASSERT_EQ(s.shell->shell.page, ShellPage::Setup);
    ASSERT_NO_FATAL_FAILURE(start("second match"));
    EXPECT_GT(s.shell->shell.state.session->session.value, first);
}


// The sample match of two computer teams of one kelbo each, started from the
// shell's setup with the modern look's pages, with no automatic replay
// starting; with `switch_off` the option scheme's automatic-replay switch
// (rule word 11) is off as well.
LocalHotseatRuntime* start_modern_sample(LocalShell& s, bool switch_off = false, std::uint8_t revivo = 1,
                                         bool typed_seed = true) {
    const auto directory = s.adopt_sample();
    if (directory == nullptr) return nullptr;
    auto setup = end_to_end::shell_setup_of(*directory, s.shell->shell);
    EXPECT_TRUE(setup) << setup.error();
    if (!setup) return nullptr;
    // Without a typed seed the start plays the next stored one.
    if (!typed_seed && !s.shell->shell.edit_seed("")) return nullptr;
    if (switch_off) {
        auto options = end_to_end::read_file(*directory, end_to_end::kOptionScheme);
        if (!options) return nullptr;
        const auto word = [&](std::size_t w, std::int32_t value) {
            base::store_u32le(options->data() + 7 + 4 * w, static_cast<std::uint32_t>(value));
        };
        word(end_to_end::kRoundMinutesWord, end_to_end::kRoundMinutes);
        word(end_to_end::kTurnSecondsWord, end_to_end::kTurnSeconds);
        word(end_to_end::kWaterRiseWord, end_to_end::kWaterRisePixels);
        word(11, 0);
        if (!s.shell->shell.import_options(std::move(*options))) return nullptr;
    }
    s.shell->match_options.revivo_per_team = {revivo, revivo, 0, 0, 0, 0};
    s.shell->runtime_builder = s.inputs().builder;
    s.shell->frontend.pages = std::make_shared<frontend::MenuFramePages>(std::make_shared<menu::ModernMenuPages>());
    s.ctx.set_accessibility_active(true);
    if (!s.shell->replace_match_engine("normal", std::make_shared<const std::vector<std::uint8_t>>())) return nullptr;
    if (auto started = request_match_start(*s.shell); !started) {
        ADD_FAILURE() << started.error();
        return nullptr;
    }
    s.wait_for_preparation();
    if (!s.shell->active_match) return nullptr;
    LocalHotseatRuntime* local = local_match_of(s.shell->active_match->runtime.get());
    local->runtime()->set_replay_policy(hotseat_match::runtime::ReplayPolicy{0, 0, 0, false});
    return local;
}

// "Replay this action (R)" on the match page of a match whose setup has
// automatic replays off: R asks for the action under way, and the replay
// starts by itself once the action settles.
TEST(LocalMatch, RRequestsAReplayOfTheCurrentActionWithoutAutomaticReplays) {
    LocalShell s;
    LocalHotseatRuntime* local = start_modern_sample(s, true);
    ASSERT_NE(local, nullptr) << s.shell->setup_notice;
    constexpr std::uint32_t kAutomaticReplays = 1u << 24;
    ASSERT_EQ(local->runtime()->match().replay_options & kAutomaticReplays, 0u) << "the setup has automatic replays on";
    HotseatRuntime& runtime = *s.shell->active_match->runtime;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!runtime.action_replay_status().request_available && std::chrono::steady_clock::now() < deadline &&
           s.shell->page() == ShellPage::Match)
        (void)s.window_frame(0.05, {});
    ASSERT_TRUE(runtime.action_replay_status().request_available) << "no action under way could be asked for";
    (void)s.window_frame(0.02, {ui::Event::key(ui::Key::R, true), ui::Event::key(ui::Key::R, false)});
    EXPECT_TRUE(s.shell->replay_notice.empty()) << s.shell->replay_notice;
    EXPECT_TRUE(runtime.action_replay_status().requested || runtime.action_replay_status().shown);
    // The request holds until the action settles: its replay opens then, or,
    // when the action left nothing to replay, says why it could not start.
    const auto settled = [&] {
        const ActionReplayStatus st = runtime.action_replay_status();
        return st.shown || st.text.starts_with("Action replay could not start: ");
    };
    while (!settled() && std::chrono::steady_clock::now() < deadline && s.shell->page() == ShellPage::Match)
        (void)s.window_frame(0.05, {});
    EXPECT_TRUE(settled()) << runtime.action_replay_status().text;
    EXPECT_FALSE(runtime.action_replay_status().requested);
}

// The first action of the running match that leaves a replay, saved to the
// replays folder; its file name, or empty when none was saved.
std::string save_first_replay(LocalShell& s) {
    // The round may end with the first shot; its results still hold the match.
    for (int f = 0; f < 40'000 && s.shell->active_match; ++f) {
        s.frame(0.24);
        if (s.shell->active_match->runtime->action_replay_status().replay_available) {
            action_replay::save_action_replay(s.shell->replay_page());
            if (s.shell->replay_file_notice.starts_with("Saved replay: ")) return s.shell->selected_replay;
        }
    }
    ADD_FAILURE() << s.shell->replay_file_notice;
    return {};
}

// The modern Workshop's "Replays" over a shell with no match held, reached
// as the menus leave a finished match: back to Home, past the title.
struct WorkshopReplays {
    LocalShell& s;
    ui::FrameOutput last;
    std::vector<menu::Screen> loaded_from;  // the menus' screens "Load replay" was pressed on

    explicit WorkshopReplays(LocalShell& shell) : s(shell) {
        for (int step = 0; step < 4 && s.shell->page() != ShellPage::Home; ++step) s.shell->go_back();
        EXPECT_EQ(s.shell->page(), ShellPage::Home);
        EXPECT_FALSE(s.shell->active_match);
        last = s.window_frame(0.05, {});
        s.shell->menu.stack = {menu::Screen::Hub, menu::Screen::Workshop};
    }
    std::optional<ui::Id> node(std::string_view label) const {
        if (!last.accessibility_update) return std::nullopt;
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (n.label == label) return id;
        return std::nullopt;
    }
    void click(std::string_view label) {
        for (int f = 0; f < 20 && !node(label); ++f) last = s.window_frame(0.05, {});
        ASSERT_TRUE(node(label)) << label;
        last = s.window_frame(0.05, {ui::Event::accessibility(*node(label), ui::action::kClick)});
    }
    // "Load replay" on `file`, as chosen in the drop-down, and the frames
    // until the match started for it has taken it or refused it.
    void load(const std::string& file) {
        loaded_from = s.shell->menu.stack;
        s.shell->selected_replay = file;
        ASSERT_NO_FATAL_FAILURE(click("Load replay"));
        ASSERT_TRUE(s.shell->menu_replay) << s.shell->replay_file_notice;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        while (s.shell->menu_replay && std::chrono::steady_clock::now() < deadline) {
            s.wait_for_preparation();
            last = s.window_frame(0.05, {});
        }
        EXPECT_FALSE(s.shell->menu_replay);
    }
    // The loaded replay played to its end in the match started for it, and
    // the menus back as they were, with its outcome: the match was only the
    // replay's stage.
    void see_it_play(const std::string& file) {
        EXPECT_EQ(s.shell->replay_file_notice, "Loaded replay: " + file);
        ASSERT_TRUE(s.shell->active_match);
        EXPECT_EQ(s.shell->page(), ShellPage::Match);
        EXPECT_TRUE(s.shell->active_match->runtime->action_replay_status().shown);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
        while (s.shell->active_match && std::chrono::steady_clock::now() < deadline) {
            s.frame(0.02);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_FALSE(s.shell->active_match);
        EXPECT_EQ(s.shell->replay_file_notice, "Replay " + file + " played to its end.");
        EXPECT_EQ(s.shell->page(), ShellPage::Home);
        EXPECT_EQ(s.shell->menu.stack, loaded_from);
    }
};

// The modern Workshop's "Replays" with no match held: a replay saved in a
// match plays in a match of the setup started at the file's seed. A copy of
// it from another data folder is refused by that match with the replay's
// text, and the Workshop comes back as it was.
TEST(LocalMatch, TheWorkshopsReplaysPlayASavedReplayAndRefuseAForeignOne) {
    LocalShell s;
    // Three kelbos a team, so that a shot that hurts leaves the round going.
    ASSERT_NE(start_modern_sample(s, false, 3), nullptr) << s.shell->setup_notice;
    const std::string name = save_first_replay(s);
    ASSERT_FALSE(name.empty());
    const std::filesystem::path replays = s.dir.path() / "storage/replays";
    std::vector<std::uint8_t> foreign;
    {
        std::ifstream in(replays / name, std::ios::binary);
        foreign.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_GT(foreign.size(), 92u);
    foreign[56] ^= 0xFF;  // the resources digest of another data folder
    s.dir.write("storage/replays/foreign.kxreplay", foreign);

    WorkshopReplays w(s);
    ASSERT_NO_FATAL_FAILURE(w.click("Replays"));
    const std::vector<menu::Screen> stack = s.shell->menu.stack;
    ASSERT_NO_FATAL_FAILURE(w.load("foreign.kxreplay"));
    EXPECT_EQ(s.shell->replay_file_notice,
              "Could not load foreign.kxreplay: Incompatible replay: mismatch in game assets/resources.");
    EXPECT_EQ(s.shell->page(), ShellPage::Home);
    EXPECT_FALSE(s.shell->active_match);
    EXPECT_EQ(s.shell->menu.stack, stack);

    ASSERT_NO_FATAL_FAILURE(w.load(name));
    ASSERT_NO_FATAL_FAILURE(w.see_it_play(name));
    EXPECT_EQ(s.shell->shell.seed_text, end_to_end::kMatchSeed) << "the setup lost its typed seed";
}

// A match started without a typed seed, as the setup starts one by
// default, plays the next stored seed and records that it had none of its
// own: its saved replay plays from the Workshop all the same, in a match
// that plays the file's seed without a typed one, and the seed stored for
// the next match is neither used up nor advanced by it.
TEST(LocalMatch, TheWorkshopsReplaysPlayAReplayOfAMatchStartedWithoutATypedSeed) {
    LocalShell s;
    ASSERT_NE(start_modern_sample(s, false, 3, false), nullptr) << s.shell->setup_notice;
    const std::string name = save_first_replay(s);
    ASSERT_FALSE(name.empty());
    const std::filesystem::path seed_file = s.dir.path() / "storage" / kMatchSeedFile;
    const auto stored = [&] {
        std::ifstream in(seed_file, std::ios::binary);
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
    };
    const std::vector<std::uint8_t> next_seed = stored();
    ASSERT_FALSE(next_seed.empty()) << "the seedless start stored no next seed";

    WorkshopReplays w(s);
    ASSERT_NO_FATAL_FAILURE(w.click("Replays"));
    ASSERT_NO_FATAL_FAILURE(w.load(name));
    ASSERT_NO_FATAL_FAILURE(w.see_it_play(name));
    EXPECT_EQ(s.shell->shell.seed_text, "") << "the setup took the replay's seed as its own";
    EXPECT_EQ(stored(), next_seed) << "the replay's start advanced the stored seed";
}

}  // namespace
}  // namespace kx::client::desktop

// A turn played the way a person plays it, through the window's frames: the
// raw keys and clicks go through the shell's raw-input hook into the
// running match, which ticks on its clock. The jump keys make the kelbo
// jump and land, a Grenade chosen on the weapon palette is thrown with a
// held Space and explodes, a Minigun fires its whole burst, a weapon held
// back by its delay is shown and refused as such, and the round clock holds
// while no turn runs.
namespace kx::client::desktop {
namespace {

using W = sim::KelboMovementWords;

constexpr std::uint8_t kLiveGrenade = 5;
constexpr std::uint8_t kLiveMinigun = 12;

// The sample match of two human teams in the full window, as the setup's
// Start leaves it, played with the default controls.
struct LivePlay : LocalShell {
    LocalHotseatRuntime* local = nullptr;
    ui::FrameOutput last;

    // One frame as the native host runs it, `step` seconds after the last.
    void frame(double step, std::vector<ui::Event> events = {}) { last = window_frame(step, std::move(events)); }
    // Frames of `step` seconds until `done` holds, at most `limit` of them.
    template <class Done>
    bool until(Done done, int limit, double step = 0.02) {
        for (int f = 0; f < limit && !done(); ++f) frame(step);
        return done();
    }
    bool start() {
        const auto root = dir.path() / "Davove2";
        if (!testkit::write_sample_data(root)) return false;
        auto directory = assets::NativeDirectory::open(root, assets::kSourceWorkerLimits);
        if (!directory) return false;
        shell->data_directory = *directory;
        if (!shell->start_match_preparation(inputs(), std::nullopt)) return false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        while (shell->match_preparation && std::chrono::steady_clock::now() < deadline) {
            frame(0.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (!shell->active_match) return false;
        local = local_match_of(shell->active_match->runtime.get());
        if (local == nullptr) return false;
        if (shell->page() != ShellPage::Match &&
            !(shell->shell.enter(0) && shell->shell.hotseat() && shell->shell.start_match({1, 5, 0})))
            return false;
        ctx.set_accessibility_active(true);
        return true;
    }
    engine::MatchCore& core() const { return local->runtime()->core(); }
    bool turn_under_way() const {
        const sim::TurnState& t = core().state.turn;
        return t.phase == sim::turn_phase::kActive && t.active() && !t.controller_blocked;
    }
    std::size_t slot() const {
        const sim::TurnState& t = core().state.turn;
        return (t.active_team - 1u) * 8u + t.active_kelbo - 1u;
    }
    std::uint32_t word(std::size_t w) const { return core().actors->slots[slot()].movement.words[w]; }
    std::int32_t y() const { return static_cast<std::int32_t>(word(W::kY)); }
    // The team's weapons out of their delays and in stock.
    void arm_team() {
        engine::TeamControls& team = core().controls.teams[slot() / 8];
        team.weapon_delays.fill(0);
    }
    void key(ui::Key k, bool pressed) { frame(0.02, {ui::Event::key(k, pressed, {})}); }
    void tap(ui::Key k) {
        key(k, true);
        key(k, false);
    }
    void hold(ui::Key k, double seconds) {
        key(k, true);
        for (double t = 0.02; t < seconds; t += 0.02) frame(0.02);
        key(k, false);
    }
    const ui::AccessNode* node(std::string_view label) const {
        if (!last.accessibility_update) return nullptr;
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (n.label && *n.label == label) return &n;
        return nullptr;
    }
    static ui::Pos2 centre(const ui::AccessNode& n) {
        return {static_cast<float>((n.bounds->left + n.bounds->right) / 2),
                static_cast<float>((n.bounds->top + n.bounds->bottom) / 2)};
    }
    // The pointer comes to rest first, so the match view has seen where it is.
    void click(ui::Pos2 p, ui::PointerButton button = ui::PointerButton::Primary) {
        frame(0.02, {ui::Event::pointer_moved(p)});
        frame(0.02);
        frame(0.02, {ui::Event::button(p, button, true)});
        frame(0.02, {ui::Event::button(p, button, false)});
    }
    // The weapon palette opened with the secondary button over the world.
    bool open_palette() {
        click({300, 300}, ui::PointerButton::Secondary);
        if (!shell->controls.input.weapon_panel_open) return false;
        for (int f = 0; f < 12; ++f) frame(0.02);  // the slide's 160 ms
        return true;
    }
    // Opens the palette and clicks the named weapon's cell.
    bool choose(std::string_view name) {
        if (!open_palette()) return false;
        const ui::AccessNode* cell = node(name);
        if (cell == nullptr || !cell->bounds) return false;
        click(centre(*cell));
        frame(0.02);
        return true;
    }
    std::optional<std::uint8_t> held_weapon() const {
        const engine::SlotControls& s = core().controls.slots[slot()];
        if (!s.current_selection || s.descriptor < 0) return std::nullopt;
        return core().weapons[static_cast<std::size_t>(s.descriptor)].weapon_number;
    }
};

// W (the "Jump" control, which the classic marker sends as the jump
// shortcut) and Enter (that shortcut's own key) each lift the active kelbo
// off the ground; it lands again where it can stand.
TEST(LivePlay, TheJumpKeysLiftTheActiveKelboAndItLands) {
    LivePlay p;
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(p.until([&] { return p.turn_under_way(); }, 2000, 0.1));
    const auto at_rest = [&] { return p.word(W::kVx) == 0 && p.word(W::kVy) == 0; };
    for (const ui::Key key : {ui::Key::W, ui::Key::Enter}) {
        SCOPED_TRACE(key.name());
        const auto standing = [&] {
            const std::uint32_t m = p.word(W::kMode);
            return at_rest() && (m == 101 || m == 103);
        };
        ASSERT_TRUE(p.until(standing, 100, 0.1));
        const std::int32_t ground = p.y();
        p.tap(key);
        std::int32_t highest = ground;
        int still = 0;
        for (int f = 0; f < 150 && still < 10; ++f) {
            p.frame(0.02);
            highest = std::min(highest, p.y());
            still = standing() && highest < ground ? still + 1 : 0;
        }
        EXPECT_LT(highest, ground - 65536 * 4) << "the kelbo did not leave the ground";
        EXPECT_EQ(still, 10) << "the kelbo did not land";
        EXPECT_FALSE(p.local->runtime()->failure());
    }
}

// Rebound keys reach the match: Jump on J read from the controls file a
// settings page wrote before the run, then Jump moved to K while the match
// runs, applied as the settings rows apply an edit. Each new key lifts the
// active kelbo and the key it replaced no longer does.
TEST(LivePlay, ARecapturedJumpKeyLiftsTheKelboAndTheOldOneNoLonger) {
    LivePlay p;
    GameControls saved = modern_game_controls();
    saved.control_key[2] = ui::Key::J;
    ASSERT_TRUE(save_game_controls(p.dir.path() / "storage", saved));
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(p.until([&] { return p.turn_under_way(); }, 2000, 0.1));
    ASSERT_EQ(p.shell->controls.input.notice, "Saved game controls restored.");

    const auto standing = [&] {
        const std::uint32_t m = p.word(W::kMode);
        return p.word(W::kVx) == 0 && p.word(W::kVy) == 0 && (m == 101 || m == 103);
    };
    // How far the active kelbo rises in the three seconds after a tap.
    const auto rise_after = [&](ui::Key key) {
        EXPECT_TRUE(p.until(standing, 100, 0.1));
        const std::int32_t ground = p.y();
        std::int32_t highest = ground;
        p.tap(key);
        for (int f = 0; f < 150; ++f) {
            p.frame(0.02);
            highest = std::min(highest, p.y());
        }
        return ground - highest;
    };
    constexpr std::int32_t kJumped = 65536 * 4;
    EXPECT_LT(rise_after(ui::Key::W), kJumped) << "W still jumps";
    EXPECT_GT(rise_after(ui::Key::J), kJumped) << "J from the file does not jump";

    p.shell->controls.draft.control_key[2] = ui::Key::K;
    ASSERT_EQ(apply_game_controls(p.shell->controls_shell()), std::nullopt);
    EXPECT_LT(rise_after(ui::Key::J), kJumped) << "J still jumps";
    EXPECT_GT(rise_after(ui::Key::K), kJumped) << "K applied in the match does not jump";
    EXPECT_FALSE(p.local->runtime()->failure());
}

// The projectiles of one weapon in flight.
std::size_t live_in_flight(const engine::MatchCore& core, std::uint8_t weapon) {
    return static_cast<std::size_t>(std::ranges::count_if(core.state.projectiles, [&](const engine::MatchProjectile& m) {
        return m.state != engine::MatchProjectile::kEmpty && m.weapon >= 0 &&
               static_cast<std::size_t>(m.weapon) < core.weapons.size() &&
               core.weapons[static_cast<std::size_t>(m.weapon)].weapon_number == weapon;
    }));
}

// A Grenade chosen on the palette, aimed up a little with the arrow key and
// thrown with Space held for 0.6 s, flies and explodes.
TEST(LivePlay, AGrenadeChosenOnThePaletteIsThrownAndExplodes) {
    LivePlay p;
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(p.until([&] { return p.turn_under_way(); }, 2000, 0.1));
    p.arm_team();
    ASSERT_TRUE(p.choose("Grenade"));
    EXPECT_EQ(p.shell->match_notice, "");
    EXPECT_FALSE(p.shell->controls.input.weapon_panel_open);
    ASSERT_TRUE(p.until([&] { return p.held_weapon() == kLiveGrenade; }, 50));
    p.hold(ui::Key::ArrowUp, 0.4);
    const std::uint64_t blasts = p.core().state.blasts_applied;
    p.hold(ui::Key::Space, 0.6);
    ASSERT_TRUE(p.until([&] { return live_in_flight(p.core(), kLiveGrenade) > 0; }, 100)) << "the Grenade was not thrown";
    ASSERT_TRUE(p.until([&] { return live_in_flight(p.core(), kLiveGrenade) == 0; }, 500)) << "the Grenade never settled";
    EXPECT_GT(p.core().state.blasts_applied, blasts) << "the Grenade did not explode";
    EXPECT_FALSE(p.local->runtime()->failure());
}

// The Minigun chosen on the palette and fired with Space fires every shot
// of its burst, the key's release included.
TEST(LivePlay, AMinigunBurstFiresAllItsShots) {
    LivePlay p;
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(p.until([&] { return p.turn_under_way(); }, 2000, 0.1));
    p.arm_team();
    ASSERT_TRUE(p.choose("Minigun"));
    ASSERT_TRUE(p.until([&] { return p.held_weapon() == kLiveMinigun; }, 50));
    // The sample scheme's Minigun fires one shot; a burst as the original
    // schemes give it takes 19, 60 ms apart.
    for (auto& w : p.core().weapons)
        if (w.weapon_number == kLiveMinigun && w.firearm) {
            w.firearm->shots = 19;
            w.firearm->repeat_delay = 60;
        }
    const std::size_t slot = p.slot();
    const auto gun = [&]() -> const engine::FirearmState& { return p.core().controls.slots[slot].firearm; };
    // Aimed up a little, and fired with Space held as for a thrown weapon.
    p.hold(ui::Key::ArrowUp, 0.4);
    p.hold(ui::Key::Space, 0.7);
    ASSERT_TRUE(p.until([&] { return gun().shots > 0; }, 50)) << "the Minigun did not fire";
    const std::uint32_t shots = gun().shots;
    EXPECT_GT(shots, 1u);
    std::uint32_t fired = 0;
    for (int f = 0; f < 1000 && gun().phase != 4 && gun().phase != 0; ++f) {
        p.frame(0.02);
        fired = std::max(fired, gun().shot);
    }
    EXPECT_EQ(fired, shots) << "the burst stopped early";
    EXPECT_FALSE(p.local->runtime()->failure());
}

// The round clock counts down only while a turn's controls are live: it
// never goes up while the turn is skipped with X and the match settles,
// it stands still once the turn's controls have ended, and the next turn
// starts it from the whole second above where it stood.
TEST(LivePlay, TheRoundClockHoldsBetweenTurns) {
    LivePlay p;
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(p.until([&] { return p.turn_under_way(); }, 2000, 0.1));
    const auto left = [&] { return p.core().state.round.time_left_ms; };
    const std::int32_t started = left();
    for (int f = 0; f < 10; ++f) p.frame(0.1);
    EXPECT_LT(left(), started) << "the clock does not count during the turn";
    const std::uint8_t team = p.core().state.turn.active_team;
    p.tap(ui::Key::X);
    std::int32_t last = left();
    bool next = false;
    for (int f = 0; f < 3000 && !next; ++f) {
        p.frame(0.02);
        const sim::TurnState& t = p.core().state.turn;
        next = t.phase == sim::turn_phase::kActive && t.active_team != team;
        if (next) break;
        ASSERT_LE(left(), last) << "the clock went up in phase " << int{t.phase};
        if (t.phase != sim::turn_phase::kActive && t.controls_ended != 0) {
            ASSERT_EQ(left(), last) << "the clock ran after the turn's controls ended";
        }
        last = left();
    }
    ASSERT_TRUE(next);
    EXPECT_EQ(left(), (last + 999) / 1000 * 1000);
    EXPECT_FALSE(p.local->runtime()->failure());
}

// At the first turn the sample scheme still holds its weapons back: the
// palette names a held-back weapon's delay and refuses it, staying open;
// Skip Go, which has no delay, is taken and closes the palette, and the
// palette stays closed through the next team's turn.
TEST(LivePlay, TheWeaponPaletteShowsAndRefusesAHeldBackWeapon) {
    LivePlay p;
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(p.until([&] { return p.turn_under_way(); }, 2000, 0.1));
    ASSERT_EQ(p.local->weapon_delay(kLiveGrenade), 1);
    const std::optional<std::uint8_t> before = p.held_weapon();
    ASSERT_TRUE(p.open_palette());
    const ui::AccessNode* grenade = p.node("Grenade");
    ASSERT_TRUE(grenade && grenade->value);
    EXPECT_NE(grenade->value->find("Delay: 1"), std::string::npos) << *grenade->value;
    EXPECT_NE(grenade->value->find("Unavailable"), std::string::npos) << *grenade->value;
    p.click(LivePlay::centre(*grenade));
    p.frame(0.02);
    EXPECT_TRUE(p.shell->controls.input.weapon_panel_open);
    EXPECT_EQ(p.held_weapon(), before);

    const ui::AccessNode* skip = p.node("Skip Go");
    ASSERT_TRUE(skip && skip->bounds);
    p.click(LivePlay::centre(*skip));
    p.frame(0.02);
    EXPECT_EQ(p.shell->match_notice, "");
    EXPECT_FALSE(p.shell->controls.input.weapon_panel_open);
    const std::uint8_t team = p.core().state.turn.active_team;
    p.tap(ui::Key::Space);
    ASSERT_TRUE(p.until([&] { return p.turn_under_way() && p.core().state.turn.active_team != team; }, 3000));
    EXPECT_FALSE(p.shell->controls.input.weapon_panel_open);
    EXPECT_EQ(p.node("Skip Go"), nullptr);
    EXPECT_FALSE(p.local->runtime()->failure());
}

}  // namespace
}  // namespace kx::client::desktop

namespace kx::client::desktop {
namespace {

// The sample match started as the setup's Start starts it, on a window tall
// enough for the whole match page, with a helper that clicks a node of the
// last frame by its label.
struct StartedMatch {
    LocalShell s;
    LocalHotseatRuntime* local = nullptr;
    ui::FrameOutput last;

    explicit StartedMatch(bool modern_menus) {
        const auto directory = s.adopt_sample();
        if (!directory) return;
        auto setup = end_to_end::shell_setup_of(*directory, s.shell->shell);
        if (!setup) {
            ADD_FAILURE() << setup.error();
            return;
        }
        s.shell->shell.seed_text.clear();
        s.shell->match_options.revivo_per_team = {1, 1, 0, 0, 0, 0};
        s.shell->runtime_builder = s.inputs().builder;
        s.shell->menu.modern_menus = modern_menus;
        if (!request_match_start(*s.shell)) return;
        s.wait_for_preparation();
        if (!s.shell->active_match) return;
        local = local_match_of(s.shell->active_match->runtime.get());
        s.ctx.set_accessibility_active(true);
    }
    float height = 4000.0f;
    void frame(double step = 0.0, std::vector<ui::Event> events = {}) {
        last = s.window_frame(step, std::move(events), height);
    }
    const ui::AccessNode* node(std::string_view label) const {
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (n.label == label || n.value == label) return &n;
        return nullptr;
    }
    bool shown(std::string_view label) const { return node(label) != nullptr; }
    // A frame first, so the views have settled at the size they measured.
    void click(std::string_view label) {
        frame();
        const ui::AccessNode* n = node(label);
        ASSERT_TRUE(n && n->bounds) << label;
        const ui::Pos2 p{static_cast<float>((n->bounds->left + n->bounds->right) / 2),
                         static_cast<float>((n->bounds->top + n->bounds->bottom) / 2)};
        frame(0.0, {ui::Event::pointer_moved(p), ui::Event::button(p, ui::PointerButton::Primary, true),
                    ui::Event::button(p, ui::PointerButton::Primary, false)});
        frame();
    }
    void escape() {
        frame(0.0, {ui::Event::key(ui::Key::Escape, true, {}), ui::Event::key(ui::Key::Escape, false, {})});
    }
    bool menu_open() const { return match_ui::match_menu_state(s.ctx, s.shell->active_match->session).open; }
    std::shared_ptr<const hotseat_match::runtime::MatchHud> hud() const {
        return std::static_pointer_cast<const hotseat_match::runtime::MatchHud>(local->hud());
    }
};

// The original-look match menu leaves the full-window view: the match page
// shows the world with its control strip and the turn actions, each acting
// on the running match, and the menu's same entry brings the full window
// back.
TEST(LocalMatch, TheMatchMenuLeavesTheFullWindowForTheMatchPageWhoseControlsDriveTheMatch) {
    StartedMatch m(false);
    ASSERT_NE(m.local, nullptr) << m.s.shell->setup_notice;
    engine::MatchCore& core = m.local->runtime()->core();
    for (int f = 0; f < 80 && !(core.state.turn.phase == 1 && core.state.turn.active()); ++f) m.frame(0.1);
    ASSERT_EQ(core.state.turn.phase, 1);
    m.frame(0.02);
    ASSERT_TRUE(m.shown(std::string(frontend::kWorldLabel)));
    EXPECT_FALSE(m.shown("Select next kelbo"));

    m.escape();
    ASSERT_TRUE(m.menu_open());
    ASSERT_NO_FATAL_FAILURE(m.click(match_ui::kFullWindowEntry));
    EXPECT_FALSE(m.s.shell->frontend.match.immersive);
    ASSERT_NO_FATAL_FAILURE(m.click("Return to match"));
    EXPECT_FALSE(m.menu_open());
    m.frame(0.02);
    EXPECT_FALSE(m.shown(std::string(frontend::kWorldLabel)));
    for (const char* control : {"Select next kelbo", "Skip turn", "Pause", "Focus active kelbo", "Fit match",
                                "Match menu", "End match and return to setup"})
        EXPECT_TRUE(m.shown(control)) << control;

    // Pause and Resume reach the match.
    ASSERT_NO_FATAL_FAILURE(m.click("Pause"));
    EXPECT_TRUE(m.hud()->paused);
    const std::uint64_t paused_at = core.actors->tick_counter();
    m.frame(0.5);
    EXPECT_EQ(core.actors->tick_counter(), paused_at);
    ASSERT_NO_FATAL_FAILURE(m.click("Resume"));
    EXPECT_FALSE(m.hud()->paused);

    // The strip's camera controls move the match's camera.
    const auto camera = [&] {
        const auto& prepared =
            dynamic_cast<const hotseat_match::runtime::PreparedPresentation&>(m.local->runtime()->drawn_presentation());
        return *prepared.record().frame.camera;
    };
    ASSERT_NO_FATAL_FAILURE(m.click("Focus active kelbo"));
    EXPECT_EQ(camera().pixel_scale, std::optional<double>(4.0));
    ASSERT_NO_FATAL_FAILURE(m.click("Fit match"));
    EXPECT_EQ(camera().pixel_scale, std::nullopt);

    // The page's "Match menu" button opens the menu, as Escape does; the
    // same entry brings the full window back.
    ASSERT_NO_FATAL_FAILURE(m.click("Match menu"));
    ASSERT_TRUE(m.menu_open());
    ASSERT_NO_FATAL_FAILURE(m.click("Return to match"));
    ASSERT_FALSE(m.menu_open());
    m.escape();
    ASSERT_TRUE(m.menu_open());
    ASSERT_NO_FATAL_FAILURE(m.click(match_ui::kFullWindowEntry));
    ASSERT_NO_FATAL_FAILURE(m.click("Return to match"));
    EXPECT_TRUE(m.s.shell->frontend.match.immersive);
    EXPECT_TRUE(m.shown(std::string(frontend::kWorldLabel)));
    EXPECT_FALSE(m.shown("Select next kelbo"));
    EXPECT_FALSE(m.local->runtime()->failure());
}

// The match page in a window of a person's size, its Visual detail list
// open: every text it draws lies inside the window, and no text of the page
// is painted over the list's rows.
TEST(LocalMatch, TheMatchPagesTextsStayInTheWindowAndUnderTheDetailList) {
    // A window the page fits in, and one it scrolls in.
    for (const float height : {920.0f, 640.0f}) {
        SCOPED_TRACE(height);
        StartedMatch m(false);
        ASSERT_NE(m.local, nullptr) << m.s.shell->setup_notice;
        m.height = height;
        engine::MatchCore& core = m.local->runtime()->core();
        for (int f = 0; f < 80 && !(core.state.turn.phase == 1 && core.state.turn.active()); ++f) m.frame(0.1);
        m.escape();
        ASSERT_TRUE(m.menu_open());
        ASSERT_NO_FATAL_FAILURE(m.click(match_ui::kFullWindowEntry));
        ASSERT_NO_FATAL_FAILURE(m.click("Return to match"));
        m.frame(0.02);
        const ui::Rect window{{0, 0}, {1280, height}};
        const auto outside = [&](std::string_view when) {
            for (const ui::testing::DrawnText& t : ui::testing::drawn_texts(m.last))
                if (!window.contains(t.shown.min) || !window.contains(t.shown.max))
                    ADD_FAILURE() << when << ": \"" << t.text << "\" is drawn at (" << t.shown.min.x << ", "
                                  << t.shown.min.y << ")-(" << t.shown.max.x << ", " << t.shown.max.y
                                  << "), past the window";
        };
        outside("the match page");
        const ui::AccessNode* field = nullptr;
        for (const auto& [id, n] : m.last.accessibility_update->nodes)
            if (n.label && (n.label->starts_with("Detail ") || *n.label == "Minimal visuals")) field = &n;
        ASSERT_NE(field, nullptr) << "the Visual detail field";
        const std::string detail = *field->label;
        ASSERT_NO_FATAL_FAILURE(m.click(detail));
        m.frame(0.02);
        const std::vector<ui::testing::DrawnText> texts = ui::testing::drawn_texts(m.last);
        const auto row = [](std::string_view t) {
            return t.starts_with("Detail ") || t == "Minimal visuals" || t == "Match default";
        };
        std::size_t rows = 0;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            if (!row(texts[i].text)) continue;
            ++rows;
            for (std::size_t j = i + 1; j < texts.size(); ++j)
                if (!row(texts[j].text) && texts[j].shown.intersect(texts[i].shown).is_positive())
                    ADD_FAILURE() << "\"" << texts[j].text << "\" is painted over the list's \"" << texts[i].text
                                  << "\"";
        }
        EXPECT_GT(rows, 2u) << "the list is open";
        outside("the Visual detail list");
    }
}

// The match page's compact palette, laid out among the action controls: a
// click on a weapon's cell selects it for the active kelbo.
TEST(LocalMatch, ACellOfTheMatchPagesCompactPaletteSelectsTheWeapon) {
    LocalShell s;
    auto* local = s.start_sample_match();
    ASSERT_NE(local, nullptr);
    engine::MatchCore& core = local->runtime()->core();
    s.shell->shell.page = ShellPage::Match;
    s.shell->frontend.match.immersive = false;
    s.shell->controls.applied.classic = 0;  // the controls of no saved file: the palette is shown
    s.ctx.set_accessibility_active(true);
    ui::FrameOutput last;
    const auto frame = [&](double step, std::vector<ui::Event> events = {}) {
        last = s.window_frame(step, std::move(events), 4000.0f);
    };
    for (int f = 0; f < 80 && !(core.state.turn.phase == 1 && core.state.turn.active()); ++f) frame(0.1);
    ASSERT_EQ(core.state.turn.phase, 1);
    const std::size_t slot = (core.state.turn.active_team - 1u) * 8u + core.state.turn.active_kelbo - 1u;
    core.controls.teams[slot / 8].weapon_delays.fill(0);  // the sample scheme delays every weapon one turn
    frame(0.02);
    const auto held = [&]() -> std::optional<std::uint8_t> {
        if (!core.controls.slots[slot].current_selection) return std::nullopt;
        return core.weapons[static_cast<std::size_t>(core.controls.slots[slot].descriptor)].weapon_number;
    };
    const std::vector<PaletteEntry> entries = local->weapon_palette_entries();
    const auto wanted = std::ranges::find_if(
        entries, [&](const PaletteEntry& e) { return e.available && e.slot != held().value_or(0) && e.slot != 32; });
    ASSERT_NE(wanted, entries.end());
    frame(0.02);
    const ui::AccessNode* cell = nullptr;
    for (const auto& [id, n] : last.accessibility_update->nodes)
        if (n.label == wanted->name) cell = &n;
    ASSERT_TRUE(cell && cell->bounds) << wanted->name;
    EXPECT_FALSE(s.shell->controls.input.weapon_panel_open);  // not the classic panel's cell
    const ui::Pos2 p{static_cast<float>((cell->bounds->left + cell->bounds->right) / 2),
                     static_cast<float>((cell->bounds->top + cell->bounds->bottom) / 2)};
    frame(0.02, {ui::Event::pointer_moved(p), ui::Event::button(p, ui::PointerButton::Primary, true),
                 ui::Event::button(p, ui::PointerButton::Primary, false)});
    frame(0.1);
    EXPECT_EQ(held(), wanted->slot);
    EXPECT_EQ(s.shell->active_match->page.action_status, "");
    EXPECT_FALSE(local->runtime()->failure());
}

// A match started from the modern menu opens the modern match menu, with the
// running series' tally of every team; its Options hold the same switch.
TEST(LocalMatch, TheModernMatchMenuShowsTheSeriesTallyAndItsOptionsLeaveTheFullWindow) {
    StartedMatch m(true);
    ASSERT_NE(m.local, nullptr) << m.s.shell->setup_notice;
    EXPECT_TRUE(m.s.shell->menu.modern_hud_navigation);
    m.frame(0.1);
    m.escape();
    ASSERT_TRUE(m.menu_open());
    m.frame();
    ASSERT_TRUE(m.shown("Return to match"));
    EXPECT_TRUE(m.shown("Options"));
    const auto hud = m.hud();
    ASSERT_EQ(hud->team_bars.size(), 2u);
    for (const auto& team : hud->team_bars)
        EXPECT_TRUE(m.shown(fmt::format("{}: 0 round wins", team.name))) << team.name;

    ASSERT_NO_FATAL_FAILURE(m.click("Options"));
    ASSERT_NO_FATAL_FAILURE(m.click(match_ui::kFullWindowEntry));
    EXPECT_FALSE(m.s.shell->frontend.match.immersive);
    ASSERT_NO_FATAL_FAILURE(m.click("Back to match menu"));
    ASSERT_NO_FATAL_FAILURE(m.click("Return to match"));
    EXPECT_FALSE(m.menu_open());
    m.frame(0.02);
    EXPECT_TRUE(m.shown("Select next kelbo"));
    EXPECT_TRUE(m.shown("Focus active kelbo"));
    EXPECT_FALSE(m.local->runtime()->failure());
}

}  // namespace
}  // namespace kx::client::desktop

namespace kx::client::desktop {
namespace {

// Where a node lies, and whether a point is inside it.
ui::Rect bounds_of(const ui::AccessNode& n) {
    return n.bounds ? ui::Rect{{static_cast<float>(n.bounds->left), static_cast<float>(n.bounds->top)},
                               {static_cast<float>(n.bounds->right), static_cast<float>(n.bounds->bottom)}}
                    : ui::Rect{};
}

// Whether the frame reports a click on, or the focus moved to, a widget of
// that label.
bool reached(const ui::FrameOutput& out, std::string_view label) {
    return std::ranges::any_of(out.events, [&](const ui::OutputEvent& e) {
        return e.info.label == label &&
               (e.kind == ui::OutputEvent::Kind::Clicked || e.kind == ui::OutputEvent::Kind::FocusGained);
    });
}

// The modern match menu's card over the match, in both layouts: everything
// of the match page under it (the world, the HUD, the turn actions) is heard
// blocked, what the card shows is read, and a click where a page control
// lies under the card does not reach the control.
TEST(LocalMatch, UnderTheModernMatchMenuTheMatchPageIsBlocked) {
    for (const bool full_window : {true, false}) {
        SCOPED_TRACE(full_window ? "full window" : "match page");
        StartedMatch m(true);
        ASSERT_NE(m.local, nullptr) << m.s.shell->setup_notice;
        m.height = 800.0f;
        engine::MatchCore& core = m.local->runtime()->core();
        for (int f = 0; f < 80 && !(core.state.turn.phase == 1 && core.state.turn.active()); ++f) m.frame(0.1);
        m.s.shell->frontend.match.immersive = full_window;
        m.frame(0.02);
        m.frame(0.02);
        std::map<std::uint64_t, ui::AccessNode> page;
        for (const auto& [id, n] : m.last.accessibility_update->nodes)
            if (n.role != ui::Role::Unknown && n.role != ui::Role::WindowRoot) page.emplace(id.value(), n);
        ASSERT_GT(page.size(), 10u);

        m.escape();
        ASSERT_TRUE(m.menu_open());
        m.frame();
        m.frame();
        const auto& nodes = m.last.accessibility_update->nodes;
        const std::vector<std::string> rows{fmt::format("{}: 0 round wins", m.hud()->team_bars[0].name),
                                            fmt::format("{}: 0 round wins", m.hud()->team_bars[1].name)};
        std::vector<std::string> open;
        std::optional<ui::Rect> card;
        for (const auto& [id, n] : nodes) {
            if (n.role == ui::Role::Unknown || n.role == ui::Role::WindowRoot) continue;
            const std::string said = n.label.value_or(n.value.value_or(""));
            if (page.contains(id.value())) {
                EXPECT_TRUE(n.disabled) << "\"" << said << "\" is heard open under the card";
            }
            if (n.disabled) continue;
            open.push_back(said);
            if (n.role == ui::Role::Button || said == "Match menu") card = card ? card->union_with(bounds_of(n)) : bounds_of(n);
        }
        std::ranges::sort(open);
        std::vector<std::string> menu{"Draw game",    "Enter: Select", "Esc: Back", "Force sudden death",
                                      "Match menu",   "Options",       "Quit game", "Return to match",
                                      "Round victories", rows[0], rows[1]};
        std::ranges::sort(menu);
        EXPECT_EQ(open, menu);
        for (const std::string& missing : ui::testing::texts_without_nodes(m.last)) ADD_FAILURE() << missing;
        ASSERT_NO_FATAL_FAILURE(m.click("Options"));
        for (const std::string& missing : ui::testing::texts_without_nodes(m.last))
            ADD_FAILURE() << "Options: " << missing;
        ASSERT_NO_FATAL_FAILURE(m.click("Back to match menu"));
        if (full_window) continue;

        // A page control under the card, at a point no control of the card
        // covers.
        std::optional<std::pair<std::string, ui::Pos2>> target;
        for (const auto& [id, n] : page) {
            if (!n.label || !n.supports(ui::AccessAction::Click) || target) continue;
            ASSERT_TRUE(card);
            const ui::Rect under = bounds_of(n).intersect(*card);
            for (float y = under.min.y + 2.0f; y < under.max.y && !target; y += 4.0f)
                for (float x = under.min.x + 2.0f; x < under.max.x && !target; x += 4.0f)
                    if (std::ranges::none_of(nodes, [&](const auto& e) {
                            return !e.second.disabled && bounds_of(e.second).contains({x, y});
                        }))
                        target = {*n.label, ui::Pos2{x, y}};
        }
        ASSERT_TRUE(target) << "no page control lies under the card";
        const auto click = [&] {
            m.frame(0.0, {ui::Event::pointer_moved(target->second),
                          ui::Event::button(target->second, ui::PointerButton::Primary, true),
                          ui::Event::button(target->second, ui::PointerButton::Primary, false)});
        };
        click();
        EXPECT_FALSE(reached(m.last, target->first)) << "a click through the card reached \"" << target->first << "\"";
        m.frame();
        EXPECT_TRUE(m.menu_open());
        // The same point with the card gone is the control's.
        ASSERT_NO_FATAL_FAILURE(m.click("Return to match"));
        ASSERT_FALSE(m.menu_open());
        click();
        EXPECT_TRUE(reached(m.last, target->first)) << target->first;
        EXPECT_FALSE(m.local->runtime()->failure());
    }
}

}  // namespace
}  // namespace kx::client::desktop
