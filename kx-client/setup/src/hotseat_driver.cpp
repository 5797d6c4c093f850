// The local match's launch road: starting the preparation with its seed
// plan, the hand-over of the finished job (checked against the setup as it
// was and the selected teams), the match's logic pass and the end of the
// round handed to the application state.
#include "kx/client/setup/hotseat_driver.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>

#include <fmt/format.h>

#include "kx/client/action_replay/owner.hpp"
#include "kx/client/controls_input/controls_input.hpp"
#include "kx/client/cue_audio/match_audio_pump.hpp"
#include "kx/client/cue_audio/match_descriptions.hpp"
#include "kx/client/hotseat_match/preparation/hotseat_factory.hpp"
#include "kx/client/hotseat_match/preparation/hotseat_runtime.hpp"
#include "kx/client/hotseat_match/preparation/preparation_worker.hpp"
#include "kx/client/hotseat_match/runtime/audio_binding.hpp"
#include "kx/client/hotseat_match/runtime/match_hud.hpp"
#include "kx/client/hotseat_match/runtime/replay_execution.hpp"
#include "kx/client/hotseat_match/runtime/runtime_builder.hpp"
#include "kx/client/match_runtime/local_match.hpp"
#include "kx/client/missions/mission_launch.hpp"
#include "kx/client/missions/mission_state.hpp"
#include "kx/client/results/competition_statistics.hpp"
#include "kx/client/setup/match_launch.hpp"
#include "kx/client/frontend_kit/frontend_state.hpp"
#include "kx/client/shell/shell.hpp"
#include "kx/client/source/source_worker.hpp"
#include "kx/client/terrain_work/terrain_work.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/input.hpp"

namespace kx::client::desktop {

namespace preparation = hotseat_match::preparation;
using hotseat_match::runtime::HudCheck;
using hotseat_match::runtime::HudCheckTeam;
using hotseat_match::runtime::MatchHud;

namespace {

std::unexpected<std::string> refuse(std::string_view text) { return std::unexpected(std::string(text)); }

// The inputs a preparation depends on, as the snapshot compares them.
bool same_setup_inputs(const HotseatView& now, const LaunchRecord& then) {
    const shell::Shell& a = now.shell;
    const shell::Shell& b = then.snapshot;
    const auto session = [](const shell::Shell& s) {
        return s.state.session ? std::optional(s.state.session->session) : std::nullopt;
    };
    return a.page == b.page && session(a) == session(b) && a.state.draft == b.state.draft &&
           now.match_options == then.options &&
           a.seed_text == b.seed_text && a.option_bytes == b.option_bytes && a.team_pool == b.team_pool &&
           a.team_selectors == b.team_selectors && a.weapons_id == b.weapons_id && a.weapon_scheme == b.weapon_scheme &&
           a.game_inventories == b.game_inventories && a.game_imported == b.game_imported &&
           a.game_rule_byte == b.game_rule_byte && now.scene_terrain == then.terrain_path &&
           now.terrain.resource_path == then.sprite_archive_path && now.data_directory == then.directory;
}

const MatchHud* hud_of(const std::shared_ptr<const void>& hud) { return static_cast<const MatchHud*>(hud.get()); }

// The team bars a check view keeps.
std::span<const HudCheckTeam> teams_of(const HudCheck& hud) {
    return {hud.teams.data(), std::min(hud.team_count, hud.teams.size())};
}

app::StartSummary summary_of(const preparation::StartIdentity& id) {
    return {std::uint64_t{id.word} << 32 | id.tag, id.seed, id.seedless};
}

// Removes a previous match and installs the new one behind the shell.
void install_match(HotseatView& shell, std::unique_ptr<HotseatRuntime> runtime, app::SessionId session) {
    if (shell.active_match) (void)shell.active_match->runtime->removing(shell.active_match->session);
    shell.active_match.reset();
    shell.active_match = ActiveMatch{std::move(runtime), ++shell.match_sessions, false};
    shell.active_match->app_session = session.value;
    if (shell.shell.state.session)
        shell.active_match->next_round_seed = std::to_string(shell.shell.state.session->resolved_seed);
    const std::uint64_t number = shell.active_match->session;
    shell.prepare_match_music(number, *shell.active_match->runtime);
}

// The prepared runtime checked against the selected teams, with the
// follow-up seed kept when the start derived its seed.
std::expected<PreparedMatch, std::string> check_prepared(HotseatView& shell, const LaunchRecord& launch,
                                                         preparation::PreparationOutcome& out) {
    if (!out) return std::unexpected(std::move(out.error()));
    PreparedMatch prepared(install_local_match(std::move(out->runtime)), summary_of(out->identity));
    const std::shared_ptr<const void> hud = prepared.runtime->hud();
    if (hud == nullptr) return refuse(kTeamCount);
    if (auto valid = validate_hotseat_match(*hud_of(hud), launch.teams); !valid) return std::unexpected(valid.error());
    if (launch.seed.kind == 1 && prepared.summary.seed != launch.seed.seed)
        return refuse("The prepared rematch changed your requested seed.");
    if (launch.seed_plan)
        if (auto kept = store_match_seed(shell.seed_store, *launch.seed_plan); !kept)
            return std::unexpected(kept.error());
    return prepared;
}

// Step A: the finished job's runtime checked and started, or the reason not.
std::expected<void, std::string> take_prepared(HotseatView& shell, const LaunchRecord& launch,
                                               const MatchPreparation& finished, preparation::PreparationOutcome& out) {
    if (finished.cancel_requested()) return refuse(kPreparationCancelled);
    if (!same_setup_inputs(shell, launch)) return refuse(kSetupChanged);
    auto prepared = check_prepared(shell, launch, out);
    if (!prepared) return std::unexpected(std::move(prepared.error()));
    return start_prepared_match(shell, launch.seed, std::move(*prepared));
}

// A mission's match installed like every local match, and the start recorded.
std::expected<void, std::string> install_mission(HotseatView& shell, MissionStartRecord& start,
                                                 preparation::PreparedLaunch prepared) {
    auto session = start_mission_match(shell, std::move(start.mission), std::move(prepared.runtime),
                                       summary_of(prepared.identity));
    if (!session) return std::unexpected(std::move(session.error()));
    record_mission_start(shell.mission_state, shell.mission_notice, start, *session);
    return {};
}

// Step A for a mission: the same checks, and the mission's choices as they were.
std::expected<void, std::string> take_prepared_mission(HotseatView& shell, const LaunchRecord& launch,
                                                       const MatchPreparation& finished,
                                                       preparation::PreparationOutcome& out) {
    if (finished.cancel_requested()) return refuse(kPreparationCancelled);
    if (!same_setup_inputs(shell, launch) || !same_mission_choices(shell.mission_state, shell.missions, *launch.mission))
        return refuse(kSetupChanged);
    if (!out) return std::unexpected(std::move(out.error()));
    return install_mission(shell, *launch.mission, std::move(*out));
}

void take_finished_preparation(HotseatView& shell, const ui::Context& ctx) {
    MatchPreparation& owned = *shell.match_preparation;
    auto polled = owned.job->poll();
    auto* outcome = std::get_if<preparation::PreparationOutcome>(&polled);
    if (outcome == nullptr) return;
    const MatchPreparation finished = std::move(owned);
    shell.match_preparation.reset();
    const std::shared_ptr<LaunchRecord> launch = finished.launch;
    if (launch->mission) {
        // The missions pages show the missions status; the shell's notice
        // only said that the match was being prepared.
        const auto taken = take_prepared_mission(shell, *launch, finished, *outcome);
        if (!taken) shell.mission_notice = taken.error();
        shell.setup_notice.clear();
        ctx.request_repaint();
        return;
    }
    const auto taken = take_prepared(shell, *launch, finished, *outcome);
    const std::string text = taken ? std::string() : taken.error();
    if (launch->pending) menu::claim_results_control(ctx, *launch->pending, taken ? std::nullopt : std::optional(text));
    shell.setup_notice = text;
    ctx.request_repaint();
}

std::optional<app::TeamId> series_winner_of(const shell::Shell& s) {
    if (!s.state.series) return std::nullopt;
    return app::series_winner(*s.state.series);
}

// Step C from the result on: the round's records retained, the results entered.
void finish_round(HotseatView& shell, ActiveMatch& match, const HudCheck& hud, MatchResult result) {
    HotseatRuntime& runtime = *match.runtime;
    const std::span<const HudCheckTeam> bars = teams_of(hud);
    const auto in_hud = [&](std::uint64_t team) {
        return std::ranges::any_of(bars, [&](const auto& bar) { return bar.identity == team; });
    };
    if (result.kind == 0 && !in_hud(result.team)) {
        match.end_handled = true;
        shell.setup_notice = std::string(kWinnerOutside);
        return;
    }
    app::MatchEndRecord end;
    for (const auto& bar : bars) end.health.push_back({app::TeamId{bar.identity}, bar.health});
    const std::optional<std::vector<KelboHealthRow>> kelbo_health = runtime.terminal_kelbo_health();
    end.damage = runtime.terminal_statistics();
    const std::optional<app::RoundReport> report = runtime.terminal_report();
    end.inventory = runtime.terminal_inventory();
    end.outcome_health = runtime.terminal_outcome_health();
    end.forced_draw = runtime.terminal_forced_draw() != 0;
    end.rules = app::round_rules(runtime.terminal_series_rules(), shell.series_wins_needed);
    const app::RoundOutcome outcome =
        result.kind == 0 ? app::RoundOutcome::won_by(app::TeamId{result.team}) : app::RoundOutcome::drawn();
    auto finished =
        shell.shell.state.finish_match(app::SessionId{*match.app_session}, result.ticks, outcome, end, report);
    match.end_handled = true;
    if (!finished) {
        shell.setup_notice = finish_error_text(finished.error());
        return;
    }
    shell.shell.page = shell::ShellPage::Results;
    match.accepted = std::move(result);
    match.results_fresh = true;
    const ResultsMusic music = runtime.results_music_track(series_winner_of(shell.shell));
    if (!shell.mission_state.attempt) {
        shell.account_competition_round(kelbo_health);
        match.results_music = music;
    } else {
        shell.accept_mission_result();
        if (const auto& judged = shell.mission_state.last_outcome)
            match.results_music = ResultsMusic{
                std::holds_alternative<missions::MissionWon>(*judged) ? std::uint8_t{12} : std::uint8_t{13}, false};
    }
    // The audio pump plays it for this match's session.
    if (const std::optional<std::uint64_t> activation = shell.audio_activation(); match.results_music && activation)
        shell.match_audio.results_request =
            cue_audio::ResultsMusicRequest{*activation, match.results_music->track, match.results_music->flag};
}

// The match's check view for this pass: the local runtime's own, else taken
// from the full HUD model; none without a model.
bool check_view(const HotseatRuntime& runtime, HudCheck& out) {
    if (const auto* local = local_match_of(&runtime)) return local->hud_check(out);
    const std::shared_ptr<const void> hud = runtime.hud();
    if (hud == nullptr) return false;
    out = hotseat_match::runtime::hud_check_of(*hud_of(hud));
    return true;
}

// The turn notice follows the banner; the local runtime's banner text is
// built only when its key changes. The match's sound and descriptions go
// through the shell's audio pump, which runs after the frame's ticks.
void follow_banner(ActiveMatch& match, const HudCheck* check) {
    auto* local = local_match_of(match.runtime.get());
    if (check != nullptr && local != nullptr && !local->note_banner(check->banner_key)) return;
    std::shared_ptr<const void> hud = match.runtime->hud();
    if (const MatchHud* model = hud_of(hud)) match.page.turn_notice = model->banner;
}

void run_match(HotseatView& shell, const ui::Context& ctx) {
    ActiveMatch& match = *shell.active_match;
    HotseatRuntime& runtime = *match.runtime;
    if (!match.app_session) {
        // A match the launch road did not start (a demonstration, a test
        // rig) only ticks.
        if (match.input_closed) return;
        runtime.logic(ctx);
        follow_banner(match, nullptr);
        return;
    }
    const bool replay = runtime.action_replay_present() && runtime.action_replay_status().shown;
    const bool in_match = shell.shell.page == shell::ShellPage::Match;
    if (!in_match && !replay) return;
    const bool viewing_only = replay || !in_match;
    if (match.end_handled) return;
    runtime.logic(ctx);
    HudCheck check;
    const bool checked = check_view(runtime, check);
    follow_banner(match, checked ? &check : nullptr);
    if (viewing_only || !shell.active_match || shell.shell.page != shell::ShellPage::Match || match.end_handled) return;
    if (runtime.action_replay_present() && runtime.action_replay_status().shown) return;

    if (!shell.shell.state.session || !checked) return;
    if (auto valid = validate_hotseat_match(check, shell.shell.state.session->draft.teams); !valid) {
        match.end_handled = true;
        // The match page stops taking input and says why.
        match.page.halted = true;
        match.page.action_status = valid.error();
        shell.setup_notice = valid.error();
        return;
    }
    std::optional<MatchResult> result = runtime.result();
    if (!result) return;
    // The round's end keeps the full model for the pages.
    match.last_hud = runtime.hud();
    finish_round(shell, match, check, std::move(*result));
}

// Step B's window-state gate: the window is attended unless what its host
// last reported says it lost the focus, is minimised or is hidden. A frame
// without a window record (a host that does not report, a test) counts as
// attended, so nothing is let go on a guess.
bool window_attended(const ui::RawInput& raw) {
    const auto root = raw.windows.find(0);
    if (root == raw.windows.end()) return true;
    const ui::ViewportInfo& v = root->second;
    return v.focused != false && v.minimized != true && v.visible != false;
}

// Step B: while the window is not attended (or rendering is lost) nothing
// the player holds may stay pressed in the match.
void poll_controller(HotseatView& shell, const ui::Context& ctx) {
    bool attended = false;
    ctx.with_input([&](ui::InputState& input) { attended = window_attended(input.raw); });
    if (attended && !shell.graphics_lost()) return;
    // With nothing engaged or held there is nothing to let go.
    const ControlsState& c = shell.controls;
    if (c.bindings_engaged || !c.input.held.empty() || c.input.aim_direction != 0) shell.release_held_inputs();
}

// What a start or a continuation prepares from, and the record its
// hand-over checks the prepared match against.
struct LaunchPlan {
    std::shared_ptr<LaunchRecord> record;
    preparation::WorkerInputs inputs;
};

preparation::MatchPreparationCache& preparation_cache(HotseatView& shell) {
    if (!shell.preparation_cache) shell.preparation_cache = std::make_shared<preparation::MatchPreparationCache>();
    return *shell.preparation_cache;
}

std::optional<std::uint32_t> requested_seed(const SeedRequest& seed) {
    return seed.kind == 1 ? std::optional(seed.seed) : std::nullopt;
}

// The landscape bytes a match is prepared from, written to the file that
// TARVOLD_MATCH_LANDSCAPE names, for a test that compares them with what a
// page saved; nothing without the variable.
void write_match_landscape(const preparation::WorkerInputs& in) {
    const char* path = std::getenv("TARVOLD_MATCH_LANDSCAPE");
    if (path == nullptr || *path == '\0') return;
    std::vector<std::uint8_t> read;
    const std::vector<std::uint8_t>* bytes = in.preloaded.get();
    if (!bytes && in.directory) {
        auto file = in.directory->read(in.terrain_path);
        if (!file) return;
        read = std::move(file->bytes);
        bytes = &read;
    }
    if (!bytes) return;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
}

// The seed plan and the worker's inputs of a start or a continuation.
std::expected<LaunchPlan, std::string> plan_launch(HotseatView& shell, const SeedRequest& seed,
                                                   std::optional<std::uint32_t> requested) {
    auto setup = shell_setup(shell.shell);
    if (!setup) return std::unexpected(std::move(setup.error()));
    // A continuation without a seed of its own plays the series' seed, as
    // the application state checks; only a new match can need the file.
    if (seed.kind != 2 && !requested && shell.shell.state.session) requested = shell.shell.state.session->resolved_seed;
    const bool own_seed = seed.kind == 2 ? setup->selection.seed.has_value() : requested.has_value();
    // A saved replay's match plays the file's seed, as its start without a
    // seed of its own did, and leaves the stored seed alone.
    const bool replaying = !own_seed && shell.seed_store.replay_seed.has_value();
    const std::uint32_t replay_seed = shell.seed_store.replay_seed.value_or(0);
    auto decision = replaying ? std::expected<SeedDecision, std::string>(SeedNotNeeded{})
                              : load_match_seed(shell.seed_store, own_seed, seed.rematch);
    if (!decision) return std::unexpected(std::move(decision.error()));
    if (!shell.data_directory) return refuse("Choose the original game-data folder before starting.");

    LaunchPlan plan;
    auto& record = plan.record = std::make_shared<LaunchRecord>();
    record->snapshot = clone_setup_inputs(shell);
    record->options = shell.match_options;
    record->directory = shell.data_directory;
    record->terrain_path = shell.scene_terrain;
    record->sprite_archive_path = shell.terrain.resource_path;
    record->teams = shell.shell.state.draft.teams;
    record->seed = seed;
    preparation::WorkerInputs& in = plan.inputs;
    in.shell = std::move(setup->state);
    in.selection = std::move(setup->selection);
    if (seed.kind != 2) in.selection.seed = requested;
    if (const auto* derived = std::get_if<MatchSeedPlan>(&*decision)) {
        record->seed_plan = *derived;
        in.fallback_seed = derived->match_seed;
    }
    if (replaying) in.fallback_seed = replay_seed;
    in.options = shell.match_options;
    in.terrain_path = record->terrain_path;
    // A landscape adopted into the setup lives in memory, not in the data folder.
    if (shell.match_engine && shell.match_engine->name == in.terrain_path && shell.match_engine->data &&
        !shell.match_engine->data->empty())
        in.preloaded = shell.match_engine->data;
    write_match_landscape(in);
    in.sprite_archive_path = record->sprite_archive_path;
    in.default_friction = shell.shell.game_rule_byte;
    in.directory = shell.data_directory;
    in.builder = shell.runtime_builder ? shell.runtime_builder
                                       : std::make_shared<hotseat_match::runtime::EngineRuntimeBuilder>();
    return plan;
}

std::expected<PreparationStart, std::string> launch(HotseatView& shell, const SeedRequest& seed,
                                                    std::optional<std::uint32_t> requested) {
    if (shell.match_preparation) return refuse(kStillCancelling);
    preparation::MatchPreparationCache& cache = preparation_cache(shell);
    if (!cache.background()) return PreparationStart::Foreground;
    auto plan = plan_launch(shell, seed, requested);
    if (!plan) return std::unexpected(std::move(plan.error()));
    auto job = cache.spawn(std::move(plan->inputs));
    if (!job) {
        // A machine that cannot start the worker now will not later: the
        // next start prepares in the foreground rather than failing again.
        cache.set_background(false);
        return std::unexpected("Could not prepare the match in the background: " + job.error());
    }
    MatchPreparation running;
    running.job = std::make_shared<preparation::PreparationJob>(std::move(*job));
    running.launch = std::move(plan->record);
    shell.match_preparation = std::move(running);
    shell.setup_notice = std::string(kPreparing);
    return PreparationStart::Background;
}

// A continuation or a start prepared here and now, when no worker runs it.
std::expected<void, std::string> prepare_in_foreground(HotseatView& shell, const SeedRequest& seed) {
    auto prepared = begin_match_preparation(shell, seed);
    if (!prepared) return std::unexpected(std::move(prepared.error()));
    auto started = start_prepared_match(shell, seed, std::move(*prepared));
    if (started) shell.setup_notice.clear();
    return started;
}

}  // namespace

// Runs every logic pass: no allocation, at most six teams and 49 keys.
std::expected<void, std::string> validate_hotseat_match(const HudCheck& hud, std::span<const app::TeamSlot> teams) {
    if (teams.size() < 2 || teams.size() > 6 || hud.team_count != teams.size()) return refuse(kTeamCount);
    const std::span<const HudCheckTeam> bars = teams_of(hud);
    const auto listed = [&](std::size_t count, std::uint64_t identity) {
        return std::any_of(bars.begin(), bars.begin() + static_cast<std::ptrdiff_t>(count),
                           [&](const auto& bar) { return bar.identity == identity; });
    };
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const auto& bar = bars[i];
        const bool selected =
            std::ranges::any_of(teams, [&](const app::TeamSlot& slot) { return slot.team.value == bar.identity; });
        if (!bar.named || !selected || listed(i, bar.identity))
            return refuse("Match team information does not match your setup.");
    }
    if (hud.active_kelbo && !listed(bars.size(), *hud.active_kelbo))
        return refuse("The active kelbo does not belong to a selected team.");
    std::array<bool, 256> keys{};
    bool keys_valid = hud.weapon_count < 50;
    for (std::size_t i = 0; keys_valid && i < hud.weapon_count; ++i) {
        const std::uint8_t weapon = hud.weapons[i];
        keys_valid = weapon != 0 && !keys[weapon];
        keys[weapon] = true;
    }
    if (!keys_valid || (hud.has_weapon && hud.weapon == 0)) return refuse("Match weapon information is inconsistent.");
    return {};
}

std::expected<void, std::string> validate_hotseat_match(const MatchHud& hud, std::span<const app::TeamSlot> teams) {
    return validate_hotseat_match(hotseat_match::runtime::hud_check_of(hud), teams);
}

std::string finish_error_text(const app::AppStateError& error) { return shell::shell_error_string(error); }

shell::Shell clone_setup_inputs(const HotseatView& shell) { return shell.shell; }

std::expected<PreparationStart, std::string> start_background_preparation(HotseatView& shell, const SeedRequest& seed) {
    return launch(shell, seed, requested_seed(seed));
}

PreparedMatch::PreparedMatch(std::unique_ptr<HotseatRuntime> r, app::StartSummary s)
    : runtime(std::move(r)), summary(s) {}
PreparedMatch::PreparedMatch(PreparedMatch&&) noexcept = default;
PreparedMatch& PreparedMatch::operator=(PreparedMatch&&) noexcept = default;
PreparedMatch::~PreparedMatch() = default;

std::expected<PreparedMatch, std::string> begin_match_preparation(HotseatView& shell, const SeedRequest& seed) {
    auto plan = plan_launch(shell, seed, requested_seed(seed));
    if (!plan) return std::unexpected(std::move(plan.error()));
    preparation::PreparationOutcome out = preparation_cache(shell).prepare_here(std::move(plan->inputs));
    return check_prepared(shell, *plan->record, out);
}

std::expected<void, std::string> start_prepared_match(HotseatView& shell, const SeedRequest& seed,
                                                      PreparedMatch prepared) {
    if (seed.kind == 1 && prepared.summary.seed != seed.seed)
        return refuse("The prepared rematch changed your requested seed.");
    if (seed.kind == 2) {
        auto started = shell.shell.start_match(prepared.summary);
        if (!started) return std::unexpected(std::move(started.error()));
        install_match(shell, std::move(prepared.runtime), started->session);
        // The series plays to the wins chosen now; later changes wait for the next series.
        shell.series_wins_needed = shell.frontend.setup.victories_required;
        shell.begin_competition_statistics();
        return {};
    }
    auto continued = shell.shell.continue_round(seed.kind == 1, seed.seed, prepared.summary);
    if (!continued) return std::unexpected(finish_error_text(continued.error()));
    install_match(shell, std::move(prepared.runtime), continued->session);
    return {};
}

std::expected<app::SessionId, std::string> start_mission_match(HotseatView& shell, shell::Shell mission,
                                                               std::unique_ptr<preparation::PreparedRuntime> runtime,
                                                               const app::StartSummary& summary) {
    auto local = std::make_unique<LocalHotseatRuntime>(std::move(runtime));
    const std::shared_ptr<const void> hud = local->hud();
    if (hud == nullptr) return refuse(kTeamCount);
    if (auto valid = validate_hotseat_match(*hud_of(hud), mission.state.draft.teams); !valid)
        return std::unexpected(valid.error());
    // Checked before the start so that a refusal leaves the shell as it was.
    auto wrapped = std::make_unique<action_replay::ActionReplayRuntime>(std::move(local));
    if (!wrapped->has_initial_preparation()) return refuse(preparation::kNoReplayPreparation);
    auto started = mission.start_match(summary);
    if (!started) return std::unexpected(std::move(started.error()));
    shell.shell = std::move(mission);
    // A mission keeps its own one-win rule, not the setup's series length.
    shell.series_wins_needed.reset();
    // Missions keep no competition statistics.
    shell.competition = results::CompetitionRecord{};
    shell.competition.generation = 0;
    install_match(shell, std::move(wrapped), started->session);
    return started->session;
}

std::expected<void, std::string> start_mission_preparation(HotseatView& shell, MissionLaunch launch) {
    if (shell.match_preparation) return refuse(kStillCancelling);
    preparation::MatchPreparationCache& cache = preparation_cache(shell);
    const preparation::NormalHotseatFactory factory;
    if (!cache.background()) {
        auto prepared = factory.prepare_runtime_for_mission(launch.inputs, launch.terrain, launch.retained);
        if (!prepared) return std::unexpected(std::move(prepared.error()));
        return install_mission(shell, launch.start, std::move(*prepared));
    }
    auto record = std::make_shared<LaunchRecord>();
    record->snapshot = clone_setup_inputs(shell);
    record->options = shell.match_options;
    record->directory = shell.data_directory;
    record->terrain_path = shell.scene_terrain;
    record->sprite_archive_path = shell.terrain.resource_path;
    record->teams = launch.start.mission.state.draft.teams;
    record->mission = std::make_shared<MissionStartRecord>(std::move(launch.start));
    auto job = factory.spawn_runtime_for_mission(std::move(launch.inputs), std::move(launch.terrain),
                                                 std::move(launch.retained));
    if (!job) {
        cache.set_background(false);
        return std::unexpected("Could not prepare the match in the background: " + job.error());
    }
    MatchPreparation running;
    running.job = std::make_shared<preparation::PreparationJob>(std::move(*job));
    running.launch = std::move(record);
    shell.match_preparation = std::move(running);
    shell.setup_notice = std::string(kPreparing);
    return {};
}

std::expected<void, std::string> continue_match_request(HotseatView& shell, bool rematch) {
    const shell::Shell& s = shell.shell;
    if (shell.mission_state.attempt)
        return refuse("Use mission Retry or Next mission; ordinary rematch cannot replace mission rules.");
    if (s.page != shell::ShellPage::Results) return refuse("Finish the current match before starting a rematch.");
    if (!s.state.series) return refuse("The completed round history is unavailable.");
    if (s.state.series->winner()) return refuse("The series winner is decided. Return to setup to start a new series.");
    if (s.state.series->rounds.empty() || !s.state.session ||
        s.state.series->rounds.back().session != s.state.session->session)
        return refuse("Complete the current round before continuing.");
    if (s.state.series->rounds.size() >= app::kMaxRetainedRounds)
        return refuse("The retained round history is full. Return to setup to start a new series.");
    std::optional<std::uint32_t> requested;
    if (rematch) {
        requested = s.state.session->resolved_seed;
    } else {
        auto typed = parse_rematch_seed(s.seed_text);
        if (!typed) return std::unexpected(std::move(typed.error()));
        requested = *typed;
    }
    const SeedRequest seed{requested ? 1u : 0u, requested.value_or(0), rematch};
    auto started = launch(shell, seed, requested);
    if (!started) return std::unexpected(std::move(started.error()));
    if (*started == PreparationStart::Background) return {};
    return prepare_in_foreground(shell, seed);
}

void results_continue_action(HotseatView& shell, const ui::Context& ctx, const menu::ResultsAction& action) {
    const auto& session = shell.shell.state.session;
    if (!session || session->session.value != action.owner.session || !shell.active_match ||
        !shell.active_match->accepted || shell.active_match->accepted->ticks != action.owner.round)
        return;
    std::expected<void, std::string> done;
    switch (action.code) {
        case menu::kRematchSameSeed: done = continue_match_request(shell, true); break;
        case menu::kRematchChosenSeed:
            shell.shell.seed_text = std::to_string(action.seed);
            done = continue_match_request(shell, false);
            break;
        case menu::kNextRound:
            shell.shell.seed_text.clear();
            done = continue_match_request(shell, false);
            break;
        default: shell.go_back(); return;
    }
    if (done && shell.match_preparation && shell.match_preparation->launch) {
        shell.match_preparation->launch->pending = action;
        shell.setup_notice.clear();
        return;
    }
    menu::claim_results_control(ctx, action, done ? std::nullopt : std::optional(done.error()));
    shell.setup_notice = done ? std::string() : done.error();
}

void cancel_launched_preparation(HotseatView& shell) {
    if (!shell.match_preparation || shell.match_preparation->cancel_requested()) return;
    shell.match_preparation->request_cancel();
    shell.setup_notice = std::string(kPreparationCancelled);
}

bool setup_scheme_load_running(const HotseatView& shell) {
    // A path stays pending after its load failed, so only the default weapons'
    // load, which always ends its mark, holds a start back.
    return !shell.source_worker.idle() && shell.frontend.hub.defaults_loading;
}

void await_setup_loads(HotseatView& shell) {
    MatchPreparation waiting;
    waiting.launch = std::make_shared<LaunchRecord>();
    waiting.launch->awaiting_loads = true;
    shell.match_preparation = std::move(waiting);
    shell.setup_notice = std::string(kPreparing);
}

namespace {

// A start that waited for the setup's scheme loads goes ahead once they have
// ended, from the setup as they left it; leaving the setup or cancelling
// drops it.
void resume_awaited_start(HotseatView& shell, const ui::Context& ctx) {
    if (shell.match_preparation->cancel_requested()) {
        shell.match_preparation.reset();
        shell.setup_notice = std::string(kPreparationCancelled);
        return;
    }
    if (setup_scheme_load_running(shell)) return;
    shell.match_preparation.reset();
    if (shell.shell.page != shell::ShellPage::Setup) {
        shell.setup_notice = std::string(kSetupChanged);
        return;
    }
    auto started = request_match_start(shell);
    if (!started) shell.setup_notice = std::move(started.error());
    ctx.request_repaint();
}

}  // namespace

void hotseat_tick(HotseatView& shell, const ui::Context& ctx) {
    if (shell.match_preparation && !shell.match_preparation->job && shell.match_preparation->launch &&
        shell.match_preparation->launch->awaiting_loads)
        resume_awaited_start(shell, ctx);
    if (shell.match_preparation && shell.match_preparation->job) {
        if (shell.match_preparation->launch)
            take_finished_preparation(shell, ctx);
        else
            shell.poll_match_preparation();
    }
    poll_controller(shell, ctx);
    if (shell.active_match) run_match(shell, ctx);
    if (shell.active_match) shell.play_music_track();
}

}  // namespace kx::client::desktop
