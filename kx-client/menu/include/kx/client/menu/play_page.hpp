// The modern play page: the setup's teams, terrain and rules on three cards,
// the Start button with its readiness and the status line, and the two
// panels over them (the team picker and the ready panel that starts the
// battle). The page reads the shell's setup every frame and changes it only
// through the setup's own actions; every refusal queues the refusal cue and
// shows a notice, leaving the setup as it was.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kx/ui/paint/geometry.hpp"

namespace kx::client::menu {

struct MenuShell;

struct MenuFrame;

inline constexpr std::size_t kPlayMaxTeams = 6;
inline constexpr std::string_view kAddOneOrTwoTeams =
    "Add one human team for Missions, or at least two teams for a battle.";
inline constexpr std::string_view kNoMatchPlay = "Match play is not implemented yet. Your setup remains editable.";
inline constexpr std::string_view kFinishPreparing = "Finish preparing data before starting.";
inline constexpr std::string_view kFinishLoadingMissions = "Finish loading before opening Missions.";
// The match preparation's own refusals without a scheme, shown before Start
// rather than after it.
inline constexpr std::string_view kSelectOptionScheme = "Select an option scheme before starting.";
inline constexpr std::string_view kSelectWeaponScheme = "Select a weapon scheme.";

// What the Start button's readiness is worked out from.
struct PlayStartInputs {
    std::size_t team_count = 0;
    bool single_human = false;               // exactly one human team is selected
    bool data_ready = false;                 // the game data is ready
    bool job_running = false;                // the source worker runs a data job
    bool match_held = false;                 // the hotseat session holds a match
    std::optional<std::string> kelbo_error;  // the kelbo counts' refusal
    bool match_play = false;                 // the shell has a match factory
    bool setup_restored = false;             // the last setup's restore answered yes
    bool option_scheme = false;              // the setup holds an option scheme
    bool weapon_scheme = false;              // the setup holds a weapon scheme
};
struct PlayStart {
    bool missions = false;  // the button reads "Missions"
    bool ready = false;
    std::string reason;  // why not, when not ready
    friend bool operator==(const PlayStart&, const PlayStart&) = default;
};
PlayStart play_start_state(const PlayStartInputs& in);

// The common count of the first `team_count` slots, none when they differ
// ("Mixed"); none for no team.
std::optional<std::uint8_t> common_kelbo_count(std::span<const std::uint8_t, 6> counts, std::size_t team_count);
// The slots after a step of −1 or +1 on the revivo row: the new value (from
// the common count, or the first team's when mixed, clamped to one through
// the team count's limit) in the first two slots and every further slot
// below the team count, 0 in the others; none when the value would not
// change.
std::optional<std::array<std::uint8_t, 6>> stepped_kelbo_counts(std::span<const std::uint8_t, 6> counts,
                                                                std::size_t team_count, std::int32_t step);
// A stepped rule value inside [low, high]; none when already at that end.
std::optional<std::int32_t> stepped_rule_value(std::int32_t value, std::int32_t step, std::int32_t low,
                                               std::int32_t high);

// The option scheme's round time (field 0), turn time (1) and starting
// energy (28) when the bytes are a valid original option file; none
// otherwise, and the rows then show "—".
struct PlayRuleValues {
    std::int32_t round_time = 0;
    std::int32_t turn_time = 0;
    std::int32_t starting_energy = 0;
};
std::optional<PlayRuleValues> play_rule_values(std::span<const std::uint8_t> option_scheme);

// The "Preparing terrain" caption's dots at UI time t: one to three, three times a second.
std::size_t preparing_dots(double t);
// The menu line the battle start plays at UI time t: 8, 1 or 4.
std::uint8_t battle_start_line(double t);

// One frame of the page over the content rectangle.
void menu_play_page(MenuShell& shell, MenuFrame& frame, ui::Rect content);

}  // namespace kx::client::menu
