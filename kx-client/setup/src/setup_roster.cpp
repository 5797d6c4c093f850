// The roster logic behind a click on a team of the setup dialogs.
#include "kx/client/setup/setup_roster.hpp"

#include <algorithm>

#include "kx/client/frontend_kit/frontend_state.hpp"
#include "kx/client/hotseat_match/configuration/match_options.hpp"
#include "kx/client/setup/setup_services.hpp"
#include "kx/client/shell/shell.hpp"
#include "kx/client/terrain_work/terrain_work.hpp"
#include "kx/formats/team.hpp"

namespace kx::client::frontend {

namespace {

using Slots = team_import::TeamSelectors;

// Turns a click on a team into new slots and kelbo counts, and opens the team editor with its
// follow-up message. setup_roster works on copies and stores the remembered teams and counts only
// after the shell has accepted the slots, so a refused click changes just the notice. Slots hold
// pool indices, with -1 for an empty one, and the occupied ones are expected to come first.
constexpr std::string_view kTeamGone = "This team is no longer in the setup pool.";
constexpr std::string_view kSlotsFull = "All six team slots are occupied. Remove a team first.";

std::size_t pool_teams(const setup::SetupView& shell) {
    // The pool is one run of fixed-size records. With no pool the count is zero, so setup_roster
    // refuses every index.
    return shell.shell.team_pool ? shell.shell.team_pool->size() / formats::kTeamRecordSize : 0;
}

std::size_t occupied(const Slots& slots) {
    return static_cast<std::size_t>(std::ranges::count_if(slots, [](std::int32_t s) { return s >= 0; }));
}

// The slots with team i removed (later slots move up) or put in the first
// free slot; none when every slot is taken.
std::optional<Slots> toggled(const Slots& old, std::int32_t i) {
    Slots slots = old;
    if (const auto held = std::ranges::find(slots, i); held != slots.end()) {
        // Removing 7 from 4, 7, 2, -1, -1, -1 gives 4, 2, -1, -1, -1, -1. The last slot is cleared
        // by hand, because after a shift from six full slots it would still hold the old team.
        std::shift_left(held, slots.end(), 1);
        slots.back() = -1;
        return slots;
    }
    const auto free = std::ranges::find(slots, -1);
    if (free == slots.end()) return std::nullopt;
    *free = i;
    return slots;
}

// A kept team brings its old count, a new one `added`; counts outside the
// original limits become uniform at the first team's count, cut to the limit.
KelboCounts counts_for(const Slots& old_slots, const KelboCounts& old_counts, const Slots& slots) {
    // The loop below reads the first n slots, which is right only while no empty slot lies between
    // occupied ones.
    const std::size_t n = occupied(slots);
    const std::uint8_t limit = kelbo_team_limit(n);
    const std::uint8_t first = old_counts[0];
    // A first count of 0 gives a new team 1; a first count of 8 under a limit of 6 gives it 6.
    const std::uint8_t added = first == 0 ? 1 : std::min(first, limit);
    KelboCounts counts{};
    for (std::size_t k = 0; k < n; ++k) {
        // Counts follow the team, not the slot. Teams 4, 7, 2 with counts 3, 4, 5 become teams 4,
        // 2 with counts 3, 5 when 7 is removed.
        const auto was = std::ranges::find(old_slots, slots[k]);
        counts[k] = was != old_slots.end() ? old_counts[static_cast<std::size_t>(was - old_slots.begin())] : added;
    }
    // A roster of fewer than two teams keeps its counts without the check.
    if (n < 2) return counts;
    hotseat_match::configuration::SupportedMatchOptions check;
    check.revivo_per_team = counts;
    if (check.check_kelbo_counts(n)) return counts;
    return uniform_kelbo_counts(n, std::clamp<std::uint8_t>(first, 1, limit));
}

}  // namespace

std::uint8_t kelbo_team_limit(std::size_t team_count) {
    return hotseat_match::configuration::SupportedMatchOptions::max_revivo_per_team(team_count);
}

KelboCounts uniform_kelbo_counts(std::size_t team_count, std::uint8_t count) {
    KelboCounts counts{};
    // The first two entries are filled whatever the team count: one team with count 4 gives 4, 4
    // and then zeros.
    for (std::size_t k = 0; k < counts.size(); ++k) counts[k] = k < 2 || team_count > k ? count : 0;
    return counts;
}

std::size_t selected_team_count(const setup::SetupView& shell) { return occupied(shell.shell.team_selectors); }

bool setup_terrain_pending(const setup::SetupView& shell) { return !shell.terrain.pending.empty(); }

void setup_roster(setup::SetupView& shell, std::uint32_t index) {
    // While a terrain is pending the click is dropped without a notice.
    if (setup_terrain_pending(shell)) return;
    if (index >= pool_teams(shell)) {
        shell.setup_notice = kTeamGone;
        return;
    }
    // Both old values are copied before the selection changes, since counts_for needs the former
    // pairing of slots and counts.
    const Slots old_slots = shell.shell.team_selectors;
    const KelboCounts old_counts = shell.match_options.revivo_per_team;
    const std::optional<Slots> slots = toggled(old_slots, static_cast<std::int32_t>(index));
    if (!slots) {
        shell.setup_notice = kSlotsFull;
        return;
    }
    if (auto selected = shell.shell.select_imported_teams(*slots); !selected) {
        shell.setup_notice = std::move(selected.error());
        return;
    }
    shell.frontend.setup.remembered_teams = *slots;
    shell.match_options.revivo_per_team = counts_for(old_slots, old_counts, *slots);
    shell.setup_notice.clear();
}

void open_setup_team_editor(setup::SetupView& shell, std::uint32_t kind, std::uint32_t index) {
    if (auto opened = edit_setup_team(shell, kind, index); !opened) {
        shell.setup_notice = std::move(opened.error());
        return;
    }
    SetupFlags& setup = shell.frontend.setup;
    setup.last_edited_kind = kind;
    setup.last_edited_index = index;
    // The terrain message belongs to the Setup page alone; elsewhere the flag is dropped, though
    // the last edited team is still recorded.
    if (shell.shell.page != shell::ShellPage::Setup) {
        setup.pending_message = false;
        return;
    }
    setup.pending_message = setup_terrain_pending(shell);
    if (setup.pending_message) shell.setup_notice = shell.terrain.notice;
}

}  // namespace kx::client::frontend
