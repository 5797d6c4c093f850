// The setup's teams chosen without the team editor: once a run the first two
// human teams of the library, and for a quick game from the hub two teams of
// the asked kinds, found in the library or created there. A quick game works
// on a copy of the team editor and replaces it only when the setup took the
// teams, so a refusal leaves the library and the setup as they were.
#include "kx/client/team_library/quick_game_teams.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "kx/base/check.hpp"
#include "kx/client/shell/shell.hpp"
#include "kx/client/source/source_worker.hpp"
#include "kx/client/team_library/team_panel.hpp"

namespace kx::client::team_library {
namespace {

using team_import::TeamImport;
using team_import::TeamSelectors;

constexpr std::size_t kNumberedPrefixBytes = 12;
constexpr int kLastNumber = 100;

bool is_human(const LibraryTeam& team) { return record_word(team.record, kCpuWordOffset) == 0; }
bool is_computer(const LibraryTeam& team) {
    const std::int32_t word = record_word(team.record, kCpuWordOffset);
    return word >= 1 && word <= kMaxComputerDifficulty;
}

bool name_taken(std::string_view name, const TeamLibrary& library) {
    return std::ranges::any_of(library.teams, [&](const LibraryTeam& team) {
        return std::ranges::equal(record_text(team.record, kNameOffset, kNameWindow), name,
                                  [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); });
    });
}

std::expected<TeamImport, std::string> library_import(const TeamLibrary& library) {
    return TeamImport::from_bytes(library.pool_bytes());
}

bool accepted(const TeamImport& import, const TeamSelectors& chosen) { return import.selected(chosen).has_value(); }

// The first team of the planned kind not chosen yet that the setup accepts in
// the slot; none when the library has no such team.
std::expected<std::optional<std::int32_t>, std::string> suitable_team(const TeamEditor& editor,
                                                                      const TeamSelectors& chosen, std::size_t slot,
                                                                      const QuickTeamPlan& plan) {
    auto import = library_import(editor.working());
    if (!import) return std::unexpected(std::move(import.error()));
    const auto& teams = editor.working().teams;
    for (std::size_t i = 0; i < teams.size(); ++i) {
        const auto index = static_cast<std::int32_t>(i);
        if (!(plan.difficulty == 0 ? is_human(teams[i]) : is_computer(teams[i]))) continue;
        if (std::ranges::find(chosen, index) != chosen.end()) continue;
        TeamSelectors trial = chosen;
        trial[slot] = index;
        if (accepted(*import, trial)) return index;
    }
    return std::nullopt;
}

// A new team of the plan, at the end of the working library.
std::expected<std::int32_t, std::string> created_team(TeamEditor& editor, const QuickTeamPlan& plan) {
    const std::string name = free_team_name(plan.name, editor.working());
    auto identity = editor.create();
    if (!identity) return std::unexpected(std::move(identity.error()));
    auto team = editor.working().team(*identity);
    if (!team) return std::unexpected(std::move(team.error()));
    TeamFields fields = TeamFields::from_record((*team)->record);
    fields.name = name;
    const std::string_view prefix = plan.difficulty == 0 ? "Kelbo" : "CPU";
    for (std::size_t k = 0; k < fields.kelbo_names.size(); ++k)
        fields.kelbo_names[k] = fmt::format("{} {}", prefix, k + 1);
    fields.cpu_word = plan.difficulty;
    if (auto edited = editor.edit(*identity, fields); !edited) return std::unexpected(std::move(edited.error()));
    return static_cast<std::int32_t>(editor.working().teams.size() - 1);
}

}  // namespace

std::optional<QuickGamePlan> quick_game_plan(std::uint8_t mode) {
    switch (mode) {
        case kQuickTwoHumans: return QuickGamePlan{{{"Player 1", 0}, {"Player 2", 0}}};
        case kQuickHumanVersusComputer: return QuickGamePlan{{{"Player 1", 0}, {"Computer Easy", 1}}};
        case kQuickTwoComputers: return QuickGamePlan{{{"Computer Good", 50}, {"Computer Hard", 100}}};
        default: return std::nullopt;
    }
}

std::string_view quick_game_notice(std::uint8_t mode) {
    switch (mode) {
        case kQuickTwoHumans: return "Two human teams selected.";
        case kQuickHumanVersusComputer:
            return "Human versus computer selected. Edit the CPU team to choose its difficulty.";
        default: return "Two computer teams selected. Both take their turns automatically.";
    }
}

TeamLibrary first_run_teams() {
    TeamEditor editor(TeamLibrary::starter_teams());
    const QuickTeamPlan computer = (*quick_game_plan(kQuickHumanVersusComputer))[1];
    const auto created = created_team(editor, computer);
    KX_CHECK(created.has_value(), "the starter library takes its computer team");
    return editor.working();
}

std::vector<std::uint8_t> new_pool_records(std::span<const std::uint8_t> pool, const TeamLibrary& library) {
    std::vector<std::uint8_t> fresh;
    for (std::size_t at = 0; at + formats::kTeamRecordSize <= pool.size(); at += formats::kTeamRecordSize) {
        const auto record = pool.subspan(at, formats::kTeamRecordSize);
        const bool known = std::ranges::any_of(
            library.teams, [&](const LibraryTeam& team) { return std::ranges::equal(team.record, record); });
        if (!known) fresh.insert(fresh.end(), record.begin(), record.end());
    }
    return fresh;
}

std::string free_team_name(std::string_view planned, const TeamLibrary& library) {
    if (!name_taken(planned, library)) return std::string(planned);
    const std::string_view prefix = planned.substr(0, kNumberedPrefixBytes);
    for (int number = 1; number < kLastNumber; ++number) {
        std::string name = fmt::format("{} {}", prefix, number);
        if (!name_taken(name, library)) return name;
    }
    return fmt::format("{} {}", prefix, kLastNumber);
}

std::expected<QuickGameTeams, std::string> prepare_quick_game(TeamEditor editor, std::optional<std::uint64_t> selected,
                                                              const std::optional<TeamFields>& form,
                                                              std::span<const std::uint8_t> setup_pool,
                                                              const QuickGamePlan& plan) {
    if (selected && form)
        if (auto applied = editor.edit(*selected, *form); !applied) return std::unexpected(std::move(applied.error()));
    if (const auto fresh = new_pool_records(setup_pool, editor.working()); !fresh.empty())
        if (auto imported = editor.import(fresh); !imported) return std::unexpected(std::move(imported.error()));
    TeamSelectors chosen = team_import::kNoTeams;
    for (std::size_t slot = 0; slot < plan.size(); ++slot) {
        auto found = suitable_team(editor, chosen, slot, plan[slot]);
        if (!found) return std::unexpected(std::move(found.error()));
        if (*found) {
            chosen[slot] = **found;
            continue;
        }
        auto created = created_team(editor, plan[slot]);
        if (!created) return std::unexpected(std::move(created.error()));
        chosen[slot] = *created;
    }
    auto import = library_import(editor.working());
    if (!import) return std::unexpected(std::move(import.error()));
    if (auto teams = import->selected(chosen); !teams) return std::unexpected(std::move(teams.error()));
    std::vector<std::uint8_t> pool = editor.working().pool_bytes();
    return QuickGameTeams{std::move(editor), std::move(pool), chosen};
}

namespace {

constexpr std::uint8_t kQuickGameKelbos = 4;
constexpr std::uint8_t kFirstRemovedTeam = 3;

bool user_storage_available(const QuickGameView& view) {
    return view.storage.host.storage.folder(kTeamStorageUnavailable).has_value();
}

// A team job whose outcome never arrived: it was cancelled or failed.
void drop_ended_team_job(const QuickGameView& view) {
    TeamPanel& panel = view.storage.panel;
    if (panel.library_job == TeamLibraryJob::None || !view.storage.host.worker.idle()) return;
    panel.library_job = TeamLibraryJob::None;
    view.storage.editor.waiting = false;
    view.storage.editor.notice = view.data_notice + " Existing teams retained.";
}

// Once a run, after the saved library is in (or the starter teams are, where
// nothing can be saved); a setup that brought its own teams keeps them.
void choose_teams_automatically(const QuickGameView& view) {
    TeamPanel& panel = view.storage.panel;
    if (view.setup.team_pool && !view.setup.team_pool->empty()) {
        panel.quick_teams_done = true;
        return;
    }
    if (!view.storage.host.worker.idle() || panel.library_job != TeamLibraryJob::None) return;
    if (panel.library_load_requested) {
        panel.quick_teams_done = true;
        select_two_human_teams(view);
        return;
    }
    panel.library_load_requested = true;
    if (user_storage_available(view)) {
        load_team_library(view.storage);
        return;
    }
    (void)offer_starter_teams(view.storage);
    panel.quick_teams_done = true;
    select_two_human_teams(view);
}

// The setup's kelbo counts for two teams: the first two teams get four
// where they had none, the others none, and a start from a team no longer
// there goes back to the original start order.
void two_team_counts(const QuickGameView& view) {
    for (std::size_t k = 0; k < view.revivo_per_team.size(); ++k) {
        std::uint8_t& count = view.revivo_per_team[k];
        if (k >= 2)
            count = 0;
        else if (count == 0)
            count = kQuickGameKelbos;
    }
    if (view.first_team >= kFirstRemovedTeam) view.first_team = 0;
}

void adopt_quick_game(const QuickGameView& view, QuickGameTeams teams, std::uint8_t mode) {
    TeamPanel& panel = view.storage.panel;
    panel.editor = std::move(teams.editor);
    panel.reset_form();
    view.computer_skill = kDefaultComputerSkill;
    panel.library_load_requested = true;
    panel.quick_teams_done = true;
    const auto& library = panel.editor.working().teams;
    for (std::size_t k = 0; k < teams.chosen.size(); ++k) {
        const std::int32_t index = teams.chosen[k];
        panel.match_slots[k] =
            index >= 0 ? std::optional(library[static_cast<std::size_t>(index)].identity) : std::nullopt;
    }
    two_team_counts(view);
    view.teams_summary = std::string(quick_game_notice(mode));
    view.data_notice = view.teams_summary;
}

// The pending quick game, on the local setup once no job runs and the saved
// library (where there is one) is in.
void run_quick_game(const QuickGameView& view) {
    TeamPanel& panel = view.storage.panel;
    if (view.setup.page != shell::ShellPage::Setup) {
        view.quick_game_request.reset();
        return;
    }
    if (!view.storage.host.worker.idle() || panel.library_job != TeamLibraryJob::None) return;
    if (user_storage_available(view) && !panel.library_loaded) {
        if (!panel.library_load_requested) {
            panel.library_load_requested = true;
            load_team_library(view.storage);
            return;
        }
        view.quick_game_request.reset();
        view.data_notice = fmt::format("Quick game could not load your teams. {}", view.storage.editor.notice);
        return;
    }
    const std::uint8_t mode = *std::exchange(view.quick_game_request, std::nullopt);
    const std::optional<QuickGamePlan> plan = quick_game_plan(mode);
    if (!plan) return;
    const std::vector<std::uint8_t> setup_pool = view.setup.team_pool.value_or(std::vector<std::uint8_t>{});
    auto teams = prepare_quick_game(panel.editor, panel.selected, panel.form, setup_pool, *plan);
    if (!teams) {
        view.data_notice = std::move(teams.error());
        return;
    }
    if (auto imported = view.setup.import_teams(teams->pool, teams->chosen); !imported) {
        view.data_notice = std::move(imported.error());
        return;
    }
    adopt_quick_game(view, std::move(*teams), mode);
}

// The first human team the setup accepts in slot 1, and after it the next
// one it accepts beside it in slot 2.
std::optional<team_import::TeamSelectors> two_human_teams(const TeamLibrary& library,
                                                          const team_import::TeamImport& import) {
    const auto human = [&](std::size_t i) { return record_word(library.teams[i].record, kCpuWordOffset) == 0; };
    team_import::TeamSelectors chosen = team_import::kNoTeams;
    for (std::size_t slot = 0; slot < 2; ++slot) {
        const std::size_t from = slot == 0 ? 0 : static_cast<std::size_t>(chosen[0]) + 1;
        for (std::size_t i = from; i < library.teams.size() && chosen[slot] < 0; ++i) {
            team_import::TeamSelectors trial = chosen;
            trial[slot] = static_cast<std::int32_t>(i);
            if (human(i) && import.selected(trial)) chosen = trial;
        }
        if (chosen[slot] < 0) return std::nullopt;
    }
    return chosen;
}

}  // namespace

void import_game_teams(const QuickGameView& view) {
    drop_ended_team_job(view);
    if (!view.storage.panel.quick_teams_done) choose_teams_automatically(view);
    if (view.quick_game_request) run_quick_game(view);
}

void select_two_human_teams(const QuickGameView& view) {
    const TeamLibrary& library = view.storage.panel.editor.working();
    std::vector<std::uint8_t> pool = library.pool_bytes();
    const auto import = team_import::TeamImport::from_bytes(pool);
    if (!import) return;
    const std::optional<team_import::TeamSelectors> chosen = two_human_teams(library, *import);
    if (!chosen) return;
    if (auto imported = view.setup.import_teams(std::move(pool), *chosen); !imported) {
        view.storage.editor.notice = std::move(imported.error());
        return;
    }
    view.storage.panel.match_slots = {};
    for (std::size_t slot = 0; slot < 2; ++slot)
        view.storage.panel.match_slots[slot] = library.teams[static_cast<std::size_t>((*chosen)[slot])].identity;
    // The two teams need a kelbo each before Start accepts them, as a team
    // added to the roster by hand gets one; a pending quick game gives its
    // own counts.
    if (!view.quick_game_request)
        for (std::size_t slot = 0; slot < 2; ++slot)
            if (view.revivo_per_team[slot] == 0) view.revivo_per_team[slot] = 1;
    view.teams_summary = "Two human teams selected. Open Teams to change them.";
}

}  // namespace kx::client::team_library
