// The missions model: descriptor word checks, the projected option file, the
// mission's local setup, the judgement of a finished mission match and the
// unlock and tier rules.
#include "kx/client/missions/missions_model.hpp"

#include <algorithm>
#include <bit>
#include <limits>

#include <fmt/format.h>

#include "kx/base/bytes.hpp"
#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/preparation/match_world.hpp"
#include "kx/formats/option_rules.hpp"
#include "kx/formats/team.hpp"

namespace kx::client::missions {
namespace {

// Field words start right after these leading bytes, so field n lies at byte 7 + 4 * n; field 31
// therefore begins at byte 131.
constexpr std::size_t kOptionMagicBytes = 7;
// Offset inside one team record. Zero there marks a human team; prepare_setup_from accepts 1 to
// 128 for the computer team.
constexpr std::size_t kCpuSkillByte = 384;

// Descriptor word → option field; words 5 to 9 go to the setup instead.
struct FieldOverride {
    // Index into the sixteen-word mission descriptor.
    std::size_t word;
    // Index of the 32-bit word in the option file, counted after the leading bytes.
    std::size_t field;
};
// The eleven pairs are neither contiguous nor in field order, so a new pair must be looked up and
// not computed. Word 3 is the one whose value changes on the way; projected_options doubles it.
constexpr std::array<FieldOverride, 11> kFieldOverrides{{
    {0, 0},
    {1, 1},
    {2, 4},
    {3, 19},
    {4, 29},
    {10, 27},
    {11, 26},
    {12, 23},
    {13, 16},
    {14, 15},
    {15, 31},
}};

// Both bounds are inclusive.
bool word_in(std::uint32_t value, std::uint32_t low, std::uint32_t high) { return value >= low && value <= high; }

// Mission 1 is bit 0 and mission 45 is bit 44. The number must be at least 1, as zero would give a
// negative shift; mission_playable rules that out before it calls this.
std::uint64_t mission_bit(std::uint8_t mission) { return std::uint64_t{1} << (mission - 1); }

}  // namespace

std::uint32_t mission_seed(std::uint8_t mission) { return hotseat_match::preparation::mission_match_seed(mission); }

// The sole place here that fills words_, and it does so after the last test, so a refused
// descriptor yields no object at all. The groups cover all sixteen words: flags, revivo counts,
// health, then the five with ranges of their own. The first failing group decides the message, so
// a descriptor with a bad flag and a bad timer reports the flag.
std::expected<MissionOverrides, std::string> MissionOverrides::checked(
    const std::array<std::uint32_t, kOverrideWords>& w) {
    for (const std::size_t i : {3, 4, 5, 10, 11, 13, 15})
        if (w[i] > 1) return fail(fmt::format("Mission descriptor word{} needs a checked 0/1 profile.", i));
    for (const std::size_t i : {6, 7})
        if (!word_in(w[i], 1, 8))
            return fail(fmt::format("Mission descriptor word{} needs one through eight revivo.", i));
    for (const std::size_t i : {8, 9})
        if (!word_in(w[i], 1, 200))
            return fail(fmt::format("Mission descriptor word{} has unsupported initial health.", i));
    // These five words share one message. Words 0, 2, 12 and 14 are unsigned and may be zero, so
    // they need just an upper bound; word 1 must lie from 15 to 90.
    if (w[0] > 30 || !word_in(w[1], 15, 90) || w[2] > 8 || w[12] > 100 || w[14] > 32)
        return fail("Mission descriptor has an unsupported timer, hazard or crate profile.");
    MissionOverrides out;
    out.words_ = w;
    return out;
}

// Builds a new option file from the given one: copy, overwrite the eleven mapped fields, then
// validate the result in full. An out-of-range word in the input is tolerated at first because an
// override may replace it; if it survives the overrides, the second validation refuses it.
std::expected<std::vector<std::uint8_t>, std::string> MissionOverrides::projected_options(
    std::span<const std::uint8_t> options) const {
    // Only the file's shape matters here; its fields are checked once the
    // overrides are in.
    if (auto shape = formats::RuleConfiguration::validate(options);
        !shape && !std::holds_alternative<formats::OptionRulesError::WordOutOfRange>(shape.error().value))
        return fail(formats::to_string(shape.error()));
    std::vector<std::uint8_t> out(kProjectedOptionBytes, 0);
    std::copy(options.begin(), options.end(), out.begin());  // a 131-byte file gets field 31 = 0
    for (const FieldOverride& o : kFieldOverrides) {
        // Word 3 is a checked 0/1 flag, but its field receives 0 or 2.
        const std::uint32_t value = o.word == 3 ? words_[3] * 2 : words_[o.word];
        base::store_u32le(out.data() + kOptionMagicBytes + 4 * o.field, value);
    }
    if (auto rules = formats::RuleConfiguration::validate(out); !rules) return fail(formats::to_string(rules.error()));
    return out;
}

// Turns a prepared bundle and the chosen human record into a ready local setup. The work happens
// on a copy of the shell inside the returned value, so an early return leaves the caller's shell
// as it was. The steps are ordered: inputs are checked first, then the copy is moved to the setup
// page, then teams, options, weapons and seed are imported.
std::expected<MissionSetup, std::string> MissionBundle::prepare_setup_from(const shell::Shell& shell,
                                                                           std::span<const std::uint8_t> human) const {
    // The length is tested first, because the skill byte may be read just from a record of full
    // length.
    if (human.size() != formats::kTeamRecordSize || human[kCpuSkillByte] != 0)
        return fail("Choose a human team before starting a mission.");
    // The pool may hold more than one record; the code below uses the first one alone.
    if (team_pool.size() < formats::kTeamRecordSize)
        return fail(fmt::format("Team record index {} is outside {} stored records.", 0, 0));
    const std::uint8_t cpu_skill = team_pool[kCpuSkillByte];
    if (cpu_skill < 1 || cpu_skill > 128)
        return fail("This mission computer-team profile is not supported. Your previous selection is retained.");
    // The bundle's words pass through checked here too, so out-of-range values are refused before
    // they reach the options or the revivo counts.
    auto checked = MissionOverrides::checked(overrides.words());
    if (!checked) return fail(std::move(checked.error()));
    auto projected = checked->projected_options(options);
    if (!projected) return fail(std::move(projected.error()));

    // Record 0 is the human team and record 1 the computer's. The selection {0, 1, -1, -1, -1, -1}
    // passed to import_teams relies on this order, and so does reading the human team from the
    // front of the draft.
    std::vector<std::uint8_t> team_file(human.begin(), human.end());
    team_file.insert(team_file.end(), team_pool.begin(), team_pool.begin() + formats::kTeamRecordSize);

    MissionSetup setup{shell, *checked};
    shell::Shell& copy = setup.shell;
    std::expected<void, shell::AppStateError> moved;
    // Brings the copy to the setup page from wherever the mission was started. Home needs two
    // steps, and the second is skipped when the first fails, so that its error is the one
    // reported.
    switch (copy.page) {
        case shell::ShellPage::Home:
            moved = copy.enter(0);
            if (moved) moved = copy.hotseat();
            break;
        case shell::ShellPage::LocalPlay: moved = copy.hotseat(); break;
        case shell::ShellPage::Setup: break;
        case shell::ShellPage::Results: moved = copy.back(); break;
        default: return fail("Return to the mission menu or Results before starting a mission.");
    }
    if (!moved) return fail(shell::shell_error_string(moved.error()));
    // Parsed before the import, since the next statement moves team_file away.
    if (auto teams = team_import::TeamImport::from_bytes(team_file); !teams) return fail(std::move(teams.error()));
    if (auto ok = copy.import_teams(std::move(team_file), {0, 1, -1, -1, -1, -1}); !ok)
        return fail(std::move(ok.error()));
    if (auto ok = copy.import_options(std::move(*projected)); !ok) return fail(std::move(ok.error()));
    if (auto ok = copy.import_weapons(weapons); !ok) return fail(std::move(ok.error()));
    if (auto ok = copy.edit_seed(std::to_string(mission_seed(mission.number()))); !ok)
        return fail(std::move(ok.error()));

    setup.human_team = copy.state.draft.teams.front().team.value;  // step 7 selected two teams
    setup.mission = mission.number();
    setup.human_revivo = static_cast<std::uint8_t>(checked->word(6));
    setup.cpu_revivo = static_cast<std::uint8_t>(checked->word(7));
    setup.player_first = checked->word(5) != 0;
    return setup;
}

// Layout: the 32-byte bundle digest, the session number at offset 32 and the tick count at offset
// 40, both little-endian. The same bundle, session and ticks give the same receipt.
std::array<std::uint8_t, kReceiptBytes> terminal_receipt(const base::Sha256Digest& bundle, app::SessionId session,
                                                         std::uint64_t ticks) {
    std::array<std::uint8_t, kReceiptBytes> out{};
    std::copy(bundle.begin(), bundle.end(), out.begin());
    base::store_u64le(out.data() + 32, session.value);
    base::store_u64le(out.data() + 40, ticks);
    return out;
}

// Judges a finished round once per attempt. A win or a loss sets retained together with its tick
// count; the error returns leave both alone, so a refused round can be observed again. The new
// progress is only returned in the update, and the caller's progress object is not changed.
Observation MissionAttempt::observe(const app::CompletedRound& round, const MissionProgress& progress) {
    if (round.session != session) return std::string("The terminal result belongs to a different mission attempt.");
    // Seeing the same round again, recognised by its tick count, is harmless and reports no
    // change. A different tick count is an error, so a later win cannot replace a recorded loss.
    if (retained) {
        if (round.ticks == retained_ticks) return NoChange{};
        return std::string("The mission attempt already retained another result.");
    }
    const bool lists_human =
        std::ranges::any_of(round.setup.teams, [&](const app::TeamSlot& t) { return t.team.value == human_team; });
    if (!lists_human || !round.health || !round.outcome_health)
        return std::string("The mission result lacks its actual selected-team/health observation.");
    // Every outcome this series records is a winner or a draw, so a
    // report-only result cannot reach this point.
    if (round.outcome.draw || round.outcome.winner.value != human_team) {
        // A draw or a loss is retained as well, which closes the attempt; another try needs a new
        // one.
        retained = true;
        retained_ticks = round.ticks;
        return MissionNotCompleted{mission};
    }
    // Checked before anything is written, as generation + 1 would wrap to zero.
    if (progress.generation == std::numeric_limits<std::uint64_t>::max())
        return std::string("Mission progress generation is exhausted; previous progress retained.");
    const MissionId won = MissionId::make(mission).value();
    ProgressUpdate update;
    update.before = progress;
    update.after = progress;
    update.after.receipt = source::MissionReceipt{won, terminal_receipt(bundle, session, round.ticks)};
    // The bit set is that of the mission just won, not of the next one. The mask thus records
    // wins, and mission_playable derives the next mission's access from it.
    update.after.unlocked |= mission_bit(mission);
    update.after.generation = progress.generation + 1;
    // Winning mission 7 points to 8. After the last mission the pointer wraps to 1, and has_next
    // tells the caller that this is no real successor.
    update.after.next_mission = MissionId::make(mission < source::kMissionCount ? mission + 1 : 1).value();
    update.has_next = mission < source::kMissionCount;
    update.next_mission = update.after.next_mission.number();
    update.won_mission = mission;
    retained = true;
    retained_ticks = round.ticks;
    return MissionWon{update};
}

// A mission is open if it starts a tier, was won before, follows a won mission or is the saved
// next mission. With just mission 4 won, 5 is open through the bit of 4, while 6 stays locked
// unless next_mission names it.
bool mission_playable(const MissionProgress& progress, std::uint8_t m) {
    if (m < 1 || m > source::kMissionCount) return false;
    // Returning here for mission 1 also keeps the m - 1 below from reaching zero.
    if (m == 1 || m == 16 || m == 31) return true;
    if ((progress.unlocked & mission_bit(m)) != 0) return true;
    if ((progress.unlocked & mission_bit(m - 1)) != 0) return true;
    return progress.next_mission.number() == m;
}

std::string locked_mission_text(std::uint8_t mission) {
    return fmt::format("Win Mission {} to unlock it", mission - 1);
}

// Integer division gives tiers 0 to 2: mission 15 gives 14 / 15 = 0, mission 16 gives 1 and
// mission 45 gives 2.
std::uint8_t mission_tier(std::uint8_t mission) { return static_cast<std::uint8_t>((mission - 1) / 15); }

// Inverse of mission_tier for the first mission of a tier: 0, 1 and 2 give 1, 16 and 31.
std::uint8_t tier_first_mission(std::uint8_t tier) { return static_cast<std::uint8_t>(15 * tier + 1); }

// Counts wins, since observe sets one bit per mission won; winning a mission twice does not raise
// it.
std::uint8_t completed_missions(const MissionProgress& progress) {
    return static_cast<std::uint8_t>(std::popcount(progress.unlocked));
}

// The mask is fifteen ones shifted to the tier's first bit. For tier 1 it covers bits 15 to 29,
// which are missions 16 to 30.
std::uint8_t completed_in_tier(const MissionProgress& progress, std::uint8_t tier) {
    const std::uint64_t mask = ((std::uint64_t{1} << 15) - 1) << (15 * tier);
    return static_cast<std::uint8_t>(std::popcount(progress.unlocked & mask));
}

}  // namespace kx::client::missions
