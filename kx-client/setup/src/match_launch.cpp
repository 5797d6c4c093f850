// The local setup's hand-over to the match preparation.
#include "kx/client/setup/match_launch.hpp"

#include <algorithm>

#include "kx/base/bytes.hpp"
#include "kx/client/missions/mission_launch.hpp"
#include "kx/client/setup/hotseat_driver.hpp"
#include "kx/client/setup/last_setup.hpp"
#include "kx/client/shell/shell.hpp"
#include "kx/client/team_library/narrow_display.hpp"
#include "kx/client/team_library/team_library.hpp"
#include "kx/client/team_library/team_panel.hpp"
#include "kx/client/terrain_work/terrain_work.hpp"
#include "kx/formats/team.hpp"

namespace kx::client::desktop {

namespace {

// Reads the team pool as fixed-size records and takes the local setup into a match start. The pool
// readers tell which teams exist, which are selected and whether the only selected one may count
// as human; the restore step fills an absent pool from the team panel's library. The start is a
// chain of tests that can each refuse with a text, followed by background preparation, or by
// preparation on the spot when no worker takes it. Success can therefore mean waiting or
// preparing, not only a match that has begun.
constexpr std::size_t kControlOffset = 384;
constexpr std::string_view kNotOnSetup = "Finish loading and open local hotseat setup first.";

// The name ends at the first zero byte of its window. Without one the whole window is taken, so an
// unterminated name cannot run into the fields behind it.
std::string record_name(std::span<const std::uint8_t> record) {
    const auto name = record.subspan(team_library::kNameOffset, team_library::kNameWindow);
    const auto end = std::ranges::find(name, std::uint8_t{0});
    return team_library::display_narrow(std::span(name.begin(), end));
}

}  // namespace

std::vector<PoolEntry> checked_team_pool_names(const setup::SetupView& shell) {
    std::vector<PoolEntry> entries;
    if (!shell.shell.team_pool) return entries;
    const std::span<const std::uint8_t> pool = *shell.shell.team_pool;
    const auto& slots = shell.shell.team_selectors;
    // Testing the end of record i keeps a trailing partial record out: a pool of two and a half
    // records yields two entries.
    for (std::size_t i = 0; (i + 1) * formats::kTeamRecordSize <= pool.size(); ++i) {
        const auto record = pool.subspan(i * formats::kTeamRecordSize, formats::kTeamRecordSize);
        // Selectors are signed and negative when empty, so the index is compared as a signed value
        // and an empty slot never matches a record.
        const auto index = static_cast<std::int32_t>(i);
        entries.push_back({record_name(record), static_cast<std::uint32_t>(i),
                           std::ranges::find(slots, index) != slots.end(),
                           static_cast<std::int32_t>(base::load_u32le(record.data() + kControlOffset))});
    }
    return entries;
}

std::optional<std::uint32_t> single_selected_human_team(const setup::SetupView& shell) {
    const auto& slots = shell.shell.team_selectors;
    // The one selected team must also sit in the first slot: selectors that start -1, 4 hold one
    // team and still give nothing.
    if (std::ranges::count_if(slots, [](std::int32_t s) { return s >= 0; }) != 1 || slots[0] < 0) return std::nullopt;
    const auto index = static_cast<std::size_t>(slots[0]);
    // A selector may point past the pool, so the end of its record is tested before the raw
    // pointer below is formed.
    if (!shell.shell.team_pool || (index + 1) * formats::kTeamRecordSize > shell.shell.team_pool->size())
        return std::nullopt;
    const std::uint8_t* record = shell.shell.team_pool->data() + index * formats::kTeamRecordSize;
    if (record[kControlOffset] != 0) return std::nullopt;
    return static_cast<std::uint32_t>(index);
}

// Gives nothing away from the setup page, otherwise 1 with a data directory and 0 without. A pool
// that is already there is left alone.
std::optional<std::uint8_t> restore_setup_for_page(setup::SetupView& shell) {
    if (shell.shell.page != shell::ShellPage::Setup) return std::nullopt;
    if (!shell.shell.team_pool) {
        const std::vector<std::uint8_t> library = shell.team_panel.editor.working().pool_bytes();
        // A refused import leaves the setup without teams; the page says so.
        if (!library.empty()) (void)shell.shell.import_teams(library, team_import::kNoTeams);
    }
    // Not the data jobs: the cue that pressing Start plays runs one.
    return static_cast<std::uint8_t>(shell.data_directory ? 1 : 0);
}

std::expected<void, std::string> request_match_start(HotseatView& shell) {
    if (shell.shell.page != shell::ShellPage::Setup || !shell.terrain.pending.empty())
        return std::unexpected(std::string(kNotOnSetup));
    const std::string text = shell.shell.seed_text;
    // Entering the text once more lets a refusal from edit_seed stop the start before anything is
    // prepared.
    if (auto entered = shell.shell.edit_seed(text); !entered) return entered;
    // A preparation blocks a new start only while its launch is unset.
    if (shell.active_match || (shell.match_preparation && !shell.match_preparation->launch))
        return std::unexpected(std::string("Return to setup before starting another match."));
    // A scheme load about to finish is waited for: preparing now would play
    // the scheme it replaces.
    if (!shell.match_preparation && setup_scheme_load_running(shell)) {
        await_setup_loads(shell);
        return {};
    }
    // Runs before preparation, so the setup is remembered even when a step below fails.
    shell.remember_battle_setup();
    auto started = start_background_preparation(shell, SeedRequest{});
    if (!started) return std::unexpected(std::move(started.error()));
    if (*started == PreparationStart::Background) return {};
    // No worker prepares it: the start is prepared and installed here.
    auto prepared = begin_match_preparation(shell, SeedRequest{});
    if (!prepared) return std::unexpected(std::move(prepared.error()));
    auto begun = start_prepared_match(shell, SeedRequest{}, std::move(*prepared));
    if (begun) shell.setup_notice.clear();
    return begun;
}

}  // namespace kx::client::desktop
