// The modern look's results: the between-rounds page in its three variants
// (the local results, a mission's result, a network game's between rounds)
// and the full round report the local results page opens. Both are drawn
// every frame from the shell's state; what they remember lives in the menu
// state (`ModernResultsMemory`).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kx/client/results/results_control.hpp"
#include "kx/client/results/round_report_tables.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::client::desktop {
class HotseatRuntime;
}
namespace kx::client::shell {
class Shell;
}
namespace kx::client::menu {
struct MenuFrame;
}

namespace kx::client::results {

enum class ResultsVariant : std::uint8_t;
struct ResultsShell;

// One frame of the page; the page router calls it on the Results screen.
void results_between_rounds(ResultsShell& view, menu::MenuFrame& frame, ui::Rect page);

// One frame of the full report of the match `identity` names; `series_line`
// is the line the results page shows (the Rounds tab's subtitle).
void results_report_page(ResultsShell& view, menu::MenuFrame& frame, ui::Rect page,
                         std::span<const ReportTeam> teams, ControlIdentity identity,
                         const std::optional<std::string>& series_line);

// Which variant the shell's state asks for this frame (None: draw nothing):
// over the running match's runtime (none without one) and whether its result
// was accepted, the setup and whether a mission match was started.
ResultsVariant choose_results_variant(const desktop::HotseatRuntime* runtime, bool accepted, const shell::Shell& setup,
                                      bool mission);
ResultsVariant choose_results_variant(const ResultsShell& view);

// The mission result's texts.
struct MissionResultText {
    std::string title;    // upper case
    std::string heading;
    std::string body;
};
// "BEGINNER · MISSION 7"; a mission outside 1 to 45 is titled "MISSION".
std::string mission_result_title(std::uint8_t mission);
struct MissionResultInputs {
    enum class Outcome : std::uint8_t { Pending, Failed, Won };
    Outcome outcome = Outcome::Pending;
    std::uint8_t mission = 0;
    bool has_next = false;
    std::uint8_t next_mission = 0;
    bool saved = false;  // the progress save reported its write
};
MissionResultText mission_result_text(const MissionResultInputs& in);

// A team of the network variant's round victories.
struct RoundVictoryRow {
    std::string name;
    std::optional<std::uint8_t> wins;
    friend bool operator==(const RoundVictoryRow&, const RoundVictoryRow&) = default;
};
// Rows with a count first, higher counts first, then by name in byte order;
// rows without a count last, by name.
std::vector<RoundVictoryRow> sorted_victory_rows(std::vector<RoundVictoryRow> rows);
// Whether a row is highlighted: its count is the highest, above zero.
std::vector<bool> highlighted_victory_rows(std::span<const RoundVictoryRow> rows);
// The series line over the round victories: a winner's line, else the goal
// text with the rounds played ("· 1 round played", "· 3 rounds played").
struct SeriesStanding {
    std::optional<std::string> winner;
    std::uint32_t rounds_played = 0;
    bool missed_rounds = false;
    std::uint8_t victories_required = 0;
};
std::string victories_series_line(const SeriesStanding& standing);

// The network variant: what the game room's view gives the page, and the
// actions a frame collects, performed in order after drawing.
struct RoomView {
    bool host = false;
    bool ready = false;
    bool ready_changeable = false;
    bool starting = false;
    bool unapplied = false;
    std::optional<std::string> start_refusal;
    std::optional<std::string> status;
    std::vector<std::string> chat;
    bool replay_saveable = false;
    std::vector<RoundVictoryRow> rows;
    std::optional<SeriesStanding> standing;
};
namespace between_rounds {
struct Act {
    enum class Kind : std::uint8_t { SetReady, SendChat, Start, Apply, SaveReplay, AskToLeave, Stay, Leave };
    Kind kind = Kind::Stay;
    bool value = false;  // SetReady
    friend bool operator==(const Act&, const Act&) = default;
};
}  // namespace between_rounds
// One frame of the network layout over `room`; the leave confirmation's
// opening and closing are applied to `memory`, the rest is returned.
struct ModernResultsMemory;
std::vector<between_rounds::Act> network_between_rounds(menu::MenuFrame& frame, ui::Rect page, const RoomView& room,
                                                        ModernResultsMemory& memory, std::string& chat_draft);

}  // namespace kx::client::results
