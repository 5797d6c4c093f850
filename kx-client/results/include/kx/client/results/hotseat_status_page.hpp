// The central area of the original-look frontend while a local match or its
// results are on screen: the action-replay review, the running match's
// status strip and world, and after the end the mission outcome or the
// results region, where the finished round becomes the series' next step.
// The page keeps nothing of its own; the results controls' record and the
// report page's state live in the UI memory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kx/client/results/results_context.hpp"

namespace kx::ui {
class Ui;
}
namespace kx::client::hotseat_match::runtime {
struct MatchHud;
}

namespace kx::client::results {

struct ResultsShell;

inline constexpr std::string_view kSessionAbsent = "The completed session is absent. Results are retained.";

// The weapon classes whose value counts shots rather than charge.
bool counts_shots(std::optional<std::uint8_t> weapon_class);

// The results context of this frame, read from the shell; clears the running
// match's one-shot fresh-results flag.
ResultsContext build_results_context(ResultsShell& view, const hotseat_match::runtime::MatchHud& hud);

// The next-round seed text no longer names the completed round.
bool seed_dirty(const ResultsControlRecord& record, std::string_view seed_text, std::uint32_t completed_seed);

// Why the between-round roster may not offer the next round; none: it may.
std::optional<std::string_view> roster_refusal(const ResultsContext& context, const ResultsControlRecord& record);

// One frame of the page in `region`: `results` once an accepted result is
// held, `end_handled` the running match's end-handled flag.
void hotseat_status_page(ResultsShell& view, ui::Ui& region, bool results, bool end_handled,
                         const hotseat_match::runtime::MatchHud& hud);

}  // namespace kx::client::results
