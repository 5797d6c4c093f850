// The local match's road from the setup to its results: the preparation a
// start or a continuation leaves running, its hand-over once the worker is
// done (`hotseat_tick`'s first step), the match's logic pass, and the end of
// the round handed to the application state. Everything runs on the main
// thread; the worker is only polled.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kx/app/app_state.hpp"
#include "kx/client/hotseat_match/configuration/match_options.hpp"
#include "kx/client/missions/mission_state.hpp"
#include "kx/client/results/results_page.hpp"
#include "kx/client/setup/match_seed.hpp"
#include "kx/client/setup/match_slots.hpp"
#include "kx/client/setup/setup_view.hpp"
#include "kx/client/shell/shell.hpp"

namespace kx::assets {
class NativeDirectory;
}
namespace kx::ui {
class Context;
}
namespace kx::client::hotseat_match::runtime {
struct MatchHud;
struct HudCheck;
}  // namespace kx::client::hotseat_match::runtime
namespace kx::client::hotseat_match::preparation {
class PreparedRuntime;
class MatchPreparationCache;
class RuntimeBuilder;
}  // namespace kx::client::hotseat_match::preparation
namespace kx::client::cue_audio {
struct MatchAudioPump;
}
namespace kx::client::results {
struct CompetitionRecord;
}

namespace kx::client::desktop {

class HotseatRuntime;
struct ControlsState;
struct MissionLaunch;
struct MissionPage;
struct MissionStartRecord;

// How the seed of the prepared round was asked for: kind 2 a new match, 0 a
// continuation with the series' own seed, 1 one with `seed`.
struct SeedRequest {
    std::uint32_t kind = 2;
    std::uint32_t seed = 0;
    bool rematch = false;
    friend bool operator==(const SeedRequest&, const SeedRequest&) = default;
};

// What a launched preparation was built from and what its hand-over needs:
// the setup inputs as they were (the match options among them), the selected
// teams, the seed plan to keep once the match is accepted, and the results
// action waiting for the outcome. A start that waits for the setup's scheme
// loads owns a record with `awaiting_loads` set and no job yet. A mission's
// start keeps what it records once its match is installed.
struct LaunchRecord {
    shell::Shell snapshot;
    hotseat_match::configuration::SupportedMatchOptions options;
    std::shared_ptr<const assets::NativeDirectory> directory;
    std::string terrain_path;
    std::string sprite_archive_path;
    std::vector<app::TeamSlot> teams;
    std::optional<MatchSeedPlan> seed_plan;
    SeedRequest seed;
    std::optional<menu::ResultsAction> pending;
    bool awaiting_loads = false;
    std::shared_ptr<MissionStartRecord> mission;
};

// What the launch road reads and changes beyond the setup state: the
// running and the prepared match, their counters, the preparation cache,
// the match seed's store, the engine and runtime builder, the missions'
// state, the competition record, the match audio and the controls, with
// the shell's operations it calls.
struct HotseatView : setup::SetupView {
    std::optional<ActiveMatch>& active_match;
    std::uint64_t& match_sessions;
    std::optional<MatchPreparation>& match_preparation;
    std::shared_ptr<hotseat_match::preparation::MatchPreparationCache>& preparation_cache;
    MatchSeedStore seed_store;
    const std::optional<MatchEngine>& match_engine;
    const std::shared_ptr<hotseat_match::preparation::RuntimeBuilder>& runtime_builder;
    MissionState& mission_state;
    // The missions status line and the missions' chosen team, which a
    // mission's hand-over reads and writes.
    std::string& mission_notice;
    const MissionPage& missions;
    results::CompetitionRecord& competition;
    cue_audio::MatchAudioPump& match_audio;
    const ControlsState& controls;
    // The match audio scope's activation; none while no scope is held.
    std::function<std::optional<std::uint64_t>()> audio_activation;
    // Rendering is lost (the device loss slot holds a loss).
    std::function<bool()> graphics_lost;
    // The match start's audio for the match numbered `number`.
    std::function<void(std::uint64_t number, HotseatRuntime& runtime)> prepare_match_music;
    std::function<void()> begin_competition_statistics;
    std::function<void(const std::optional<std::vector<KelboHealthRow>>&)> account_competition_round;
    std::function<void()> accept_mission_result;
    std::function<void()> release_held_inputs;
    std::function<void()> poll_match_preparation;
    std::function<void()> play_music_track;
    std::function<void()> go_back;
    // Stores the current setup as the last battle setup.
    std::function<void()> remember_battle_setup;
    // The scheme files a running load will put in use (0 options, 1 weapons).
    const std::array<std::optional<std::string>, 2>& pending_scheme_paths;
    // The round wins that decide the running series, as its start chose them.
    std::optional<std::uint8_t>& series_wins_needed;
};

inline constexpr std::string_view kPreparationCancelled =
    "Match preparation cancelled. Previous selections are retained.";
inline constexpr std::string_view kSetupChanged =
    "Setup or game data changed during preparation. Previous selections are retained.";
inline constexpr std::string_view kStillCancelling = "Wait for the previous match preparation to finish cancelling.";
inline constexpr std::string_view kTeamCount =
    "Local hotseat requires two through six selected teams and matching match information.";
inline constexpr std::string_view kWinnerOutside = "The match result does not match your selected teams.";
inline constexpr std::string_view kPreparing = "Preparing the match…";

// The prepared or running match's HUD against the selected teams.
[[nodiscard]] std::expected<void, std::string> validate_hotseat_match(const hotseat_match::runtime::MatchHud& hud,
                                                                      std::span<const app::TeamSlot> teams);
// The same checks over the HUD's check view, as each logic pass runs them.
[[nodiscard]] std::expected<void, std::string> validate_hotseat_match(const hotseat_match::runtime::HudCheck& hud,
                                                                      std::span<const app::TeamSlot> teams);

// The sentences of the application state's errors.
std::string finish_error_text(const app::AppStateError& error);

// A full copy of the shell's setup inputs, the application state included:
// what a preparation is checked against when it finishes, and what
// operations that must leave the shell alone until they succeed work on.
shell::Shell clone_setup_inputs(const HotseatView& shell);

// Where a start's preparation runs: on the worker, or (the preparation
// cache's background flag clear) left to the caller's foreground path.
enum class PreparationStart : std::uint8_t { Background, Foreground };

// Starts the preparation on the worker; the notice says it runs.
[[nodiscard]] std::expected<PreparationStart, std::string> start_background_preparation(HotseatView& shell,
                                                                                        const SeedRequest& seed);

// A match prepared on the calling thread, checked against the selected teams
// and with its follow-up seed kept, ready to be started or continued.
struct PreparedMatch {
    std::unique_ptr<HotseatRuntime> runtime;
    app::StartSummary summary;
    PreparedMatch(std::unique_ptr<HotseatRuntime> r, app::StartSummary s);
    PreparedMatch(PreparedMatch&&) noexcept;
    PreparedMatch& operator=(PreparedMatch&&) noexcept;
    ~PreparedMatch();
};
// The foreground preparation of a start (`seed.kind` 2) or a continuation.
[[nodiscard]] std::expected<PreparedMatch, std::string> begin_match_preparation(HotseatView& shell,
                                                                                const SeedRequest& seed);
// Starts (`seed.kind` 2) or continues the series with a prepared match and
// installs it; on failure the runtime is dropped and the setup stays.
[[nodiscard]] std::expected<void, std::string> start_prepared_match(HotseatView& shell, const SeedRequest& seed,
                                                                    PreparedMatch prepared);
// A prepared mission's runtime installed like every local match: its first
// HUD model checked against the mission setup's teams, the match started in
// `mission` (the mission's setup state, which then becomes the shell's),
// wrapped for action replays, installed and its music prepared; missions
// keep no competition record. The application session it started in, or
// the check's or the start's text with nothing of the shell changed.
[[nodiscard]] std::expected<app::SessionId, std::string> start_mission_match(
    HotseatView& shell, shell::Shell mission, std::unique_ptr<hotseat_match::preparation::PreparedRuntime> runtime,
    const app::StartSummary& summary);
// A mission's start: its match prepared on the preparation thread and
// installed by `hotseat_tick` once ready, after the same cancel and change
// checks as every preparation and with the mission's choices unchanged; or
// prepared and installed at once when starts prepare in the foreground.
[[nodiscard]] std::expected<void, std::string> start_mission_preparation(HotseatView& shell, MissionLaunch launch);
// A rematch or the next round from the results.
[[nodiscard]] std::expected<void, std::string> continue_match_request(HotseatView& shell, bool rematch);
// A results page's action, at most one a frame: its outcome reaches the
// page's control now, or once the preparation it started reports.
void results_continue_action(HotseatView& shell, const ui::Context& ctx, const menu::ResultsAction& action);
// A load that puts a scheme into the setup runs: the starter's default
// weapons, or a scheme a setup page chose. A start waits for it rather than
// preparing from the scheme it is about to replace.
bool setup_scheme_load_running(const HotseatView& shell);
// Owns a start that waits for the running scheme loads; `hotseat_tick`
// starts it once they have ended.
void await_setup_loads(HotseatView& shell);

// Raises the launched preparation's cancel flag; it stays owned until the
// worker reports.
void cancel_launched_preparation(HotseatView& shell);

// Once a logic pass: takes a finished preparation over, then runs the match
// and, when it has ended, retains its round and enters the results.
void hotseat_tick(HotseatView& shell, const ui::Context& ctx);

}  // namespace kx::client::desktop
