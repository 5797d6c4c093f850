// The last battle setup: written to the play-setup profile when a match
// starts from the setup, read back once the setup pages open in a later run.
// The profile carries the setup's teams as records, its schemes as their
// bytes and its landscape as a path: the teams come back only while the team
// library still holds them, and the landscape only while the game-data
// folder does (a generated one is replaced by a fresh Quick Game landscape).
#include "kx/client/setup/last_setup.hpp"

#include <algorithm>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "kx/assets/native.hpp"
#include "kx/client/frontend_kit/frontend_state.hpp"
#include "kx/client/hotseat_match/configuration/match_options.hpp"
#include "kx/client/profile_store/user_profile.hpp"
#include "kx/client/setup/demo_setup.hpp"
#include "kx/client/setup/match_launch.hpp"
#include "kx/client/shell/shell.hpp"
#include "kx/client/source/source_worker.hpp"
#include "kx/client/team_library/team_library.hpp"
#include "kx/client/team_library/team_panel.hpp"
#include "kx/client/terrain_work/terrain_work.hpp"
#include "kx/formats/team.hpp"

namespace kx::client::desktop {
namespace {

constexpr std::string_view kNotRestored = "Part of your last battle setup was not restored: ";
constexpr std::string_view kTeamsGone = "its teams are no longer in your library";
constexpr std::string_view kNotSaved = "Setup applies for this run; not saved: ";
constexpr std::string_view kNoStorage = "user storage is unavailable";
constexpr std::size_t kSlots = 6;

// A team's identity in the library: its name bytes up to the first zero.
std::string team_name(std::span<const std::uint8_t> pool, std::size_t index) {
    const auto name =
        pool.subspan(index * formats::kTeamRecordSize + team_library::kNameOffset, team_library::kNameWindow);
    const auto end = std::ranges::find(name, std::uint8_t{0});
    return std::string(name.begin(), end);
}

std::size_t record_count(std::span<const std::uint8_t> pool) { return pool.size() / formats::kTeamRecordSize; }

bool data_settled(const LastSetupView& shell) {
    return shell.source_worker.idle() && !shell.data_job_running &&
           shell.team_panel.library_job == team_library::TeamLibraryJob::None;
}

// The restored pool's selected teams, looked up by name in the library in
// slot order: the first six distinct ones found become the selection and
// the whole library the pool. False when none is there any more.
bool restore_teams(LastSetupView& shell) {
    const std::vector<std::uint8_t> library = shell.team_panel.editor.working().pool_bytes();
    const std::vector<std::uint8_t> restored = shell.shell.team_pool.value_or(std::vector<std::uint8_t>{});
    const team_import::TeamSelectors saved = shell.shell.team_selectors;
    const bool any_saved = std::ranges::any_of(saved, [](std::int32_t s) { return s >= 0; });
    team_import::TeamSelectors selection = team_import::kNoTeams;
    std::size_t taken = 0;
    for (const std::int32_t slot : saved) {
        if (slot < 0 || static_cast<std::size_t>(slot) >= record_count(restored)) continue;
        const std::string name = team_name(restored, static_cast<std::size_t>(slot));
        for (std::size_t i = 0; i < record_count(library) && taken < kSlots; ++i) {
            const auto index = static_cast<std::int32_t>(i);
            if (team_name(library, i) != name || std::ranges::find(selection, index) != selection.end()) continue;
            selection[taken++] = index;
            break;
        }
    }
    if (!library.empty()) {
        if (auto imported = shell.shell.import_teams(library, selection); !imported) return false;
    } else if (taken == 0) {
        (void)shell.shell.import_teams(restored, team_import::kNoTeams);
    }
    shell.frontend.setup.remembered_teams = shell.shell.team_selectors;
    auto& counts = shell.match_options.revivo_per_team;
    counts = {};
    for (std::size_t k = 0; k < taken; ++k) counts[k] = 1;
    if (taken < 2) counts[0] = counts[1] = 1;
    return taken > 0 || !any_saved;
}

// The restored landscape path, when the folder no longer holds it: the
// adopted landscape gives way to a fresh Quick Game landscape, any other
// name is reported and the previous landscape kept.
std::optional<std::string> restore_landscape(LastSetupView& shell, const std::string& previous) {
    const std::string name = shell.scene_terrain;
    if (!shell.data_directory || shell.data_directory->info(name)) return std::nullopt;
    shell.scene_terrain = previous;
    if (name != kAdoptedLandscapePath) return name + " is not in this game-data folder.";
    const auto clock = shell.clock_word();
    if (!clock) return "Your last landscape could not be prepared: " + clock.error();
    if (!shell.terrain.pending.empty()) return std::string("Setup is busy.");
    if (auto prepared = prepare_quick_game_landscape(shell, *clock); !prepared)
        return "Your last landscape could not be prepared: " + prepared.error();
    return std::nullopt;
}

void finish_restore(LastSetupView& shell, LastSetupTasks& tasks, const std::string& previous_landscape) {
    std::vector<std::string> failures;
    if (!restore_teams(shell)) failures.emplace_back(kTeamsGone);
    if (auto landscape = restore_landscape(shell, previous_landscape)) failures.push_back(std::move(*landscape));
    tasks.remembered = std::make_shared<const profile_store::UserProfile>(shell.assemble_setup_profile());
    if (failures.empty()) return;
    std::string text(kNotRestored);
    for (std::size_t k = 0; k < failures.size(); ++k) {
        if (k > 0) text += "; ";
        std::string part = failures[k];
        if (k + 1 == failures.size() && !part.empty() && part.back() == '.') part.pop_back();
        text += part;
    }
    tasks.status = text + ".";
    shell.setup_notice = tasks.status;
}

// The setup's own teams first: the automatic choice of two human teams
// comes before the restore, which then puts the last battle's teams over it.
// A quick game waits until the restore has ended, so that the teams it
// chose are the ones the setup keeps.
void import_setup_teams(LastSetupView& shell, const LastSetupTasks& tasks) {
    const bool restoring = tasks.stage != LastSetupTasks::Stage::Done && shell.data_folder && shell.data_directory;
    const std::optional<std::uint8_t> held =
        restoring ? std::exchange(shell.quick_game_request, std::nullopt) : std::nullopt;
    shell.import_game_teams();
    if (held) shell.quick_game_request = held;
}

}  // namespace

std::optional<std::uint8_t> restore_last_setup(LastSetupView& shell, LastSetupTasks& tasks) {
    if (shell.shell.page != shell::ShellPage::Setup) return std::nullopt;
    import_setup_teams(shell, tasks);
    const auto ready = static_cast<std::uint8_t>(shell.data_directory ? 1 : 0);
    if (tasks.stage == LastSetupTasks::Stage::Done || !shell.data_folder || !shell.data_directory) return ready;
    if (!data_settled(shell)) return ready;
    if (tasks.stage == LastSetupTasks::Stage::NotBegun) {
        // The teams are found in the library: it is read first.
        if (!shell.team_panel.library_loaded && !shell.team_panel.library_load_requested) {
            shell.request_saved_teams();
            if (!data_settled(shell)) return ready;
        }
        if (!shell.user_storage_available(kNoStorage)) {
            tasks.stage = LastSetupTasks::Stage::Done;
            return restore_setup_for_page(shell);
        }
        tasks.profile_applied = false;
        tasks.stage = LastSetupTasks::Stage::ReadingProfile;
        tasks.previous_landscape = shell.scene_terrain;
        shell.restore_saved_setup();
        if (!data_settled(shell)) return ready;
    }
    // The profile's read has ended (or never started); an applied one has
    // finished the restore already.
    tasks.stage = LastSetupTasks::Stage::Done;
    if (!tasks.profile_applied) {
        // No saved setup (or one of another folder): the library's teams as
        // the pool of an empty setup.
        (void)restore_setup_for_page(shell);
        return ready;
    }
    return ready;
}

void finish_last_setup_restore(LastSetupView& shell, LastSetupTasks& tasks) {
    tasks.profile_applied = true;
    tasks.stage = LastSetupTasks::Stage::Done;
    finish_restore(shell, tasks, tasks.previous_landscape);
}

void remember_battle_setup(LastSetupView& shell, LastSetupTasks& tasks) {
    if (tasks.stage != LastSetupTasks::Stage::Done || shell.shell.page != shell::ShellPage::Setup) return;
    // A demonstration's setup is not the user's.
    if (shell.frontend.demo.snapshot) return;
    if (!shell.user_storage_available(kNoStorage)) return;
    auto record = std::make_shared<const profile_store::UserProfile>(shell.assemble_setup_profile());
    if (tasks.remembered && *tasks.remembered == *record) return;
    if (auto savable = shell.check_profile_savable(); !savable) {
        shell.setup_notice = std::string(kNotSaved) + savable.error();
        return;
    }
    tasks.pending = std::move(record);
    save_pending_battle_setup(shell, tasks);
}

void save_pending_battle_setup(LastSetupView& shell, LastSetupTasks& tasks) {
    if (!tasks.pending || shell.data_job_running || !shell.source_worker.idle()) return;
    auto record = std::move(tasks.pending);
    if (auto started = shell.save_setup_profile_record(record); !started) {
        shell.setup_notice = std::string(kNotSaved) + started.error();
        return;
    }
    tasks.remembered = std::move(record);
}

}  // namespace kx::client::desktop
