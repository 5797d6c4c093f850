// The original-look results report: one fixed frame with the results
// backdrop and illustrations, the two award picture buttons at full size,
// the "Game statistics" caption, "Back to setup", the report page, the fixed
// status lines under the continuation controls and the outcome summary.
// Missing pictures only change the look; leaving the results is the caller's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Ui;
}
namespace kx::client::frontend {
struct MenuPanel;
}

namespace kx::client::results {

struct ContinuationInputs;
struct ResultsContext;
struct ResultsControlRecord;

inline constexpr ui::Vec2 kSmallestReportFrame{220.0f, 180.0f};
inline constexpr ui::Vec2 kFullReportFrame{638.0f, 431.0f};

inline constexpr std::string_view kNextRoundPreparing = "The next round is being prepared.";
inline constexpr std::string_view kResourceOperationBusy =
    "Finish the current resource operation before preparing another round.";
inline constexpr std::string_view kEngineUnavailable = "The normal match engine is unavailable. Results are retained.";
inline constexpr std::string_view kSeriesDecided = "The series winner is decided. Return to setup to start a new series.";
inline constexpr std::string_view kHistoryFull =
    "The retained round history is full. Return to setup to start another series.";
inline constexpr std::string_view kHistoryUnavailable =
    "The completed round history is unavailable. Results are retained.";

struct ReportFrameFlags {
    bool back_enabled = false;
    bool back_focus = false;
    bool awards_available = false;
};

// Why the next round cannot be started from the report (none: it can), and
// what the page does with its details and continuation controls.
struct NextRoundDecision {
    std::optional<std::string_view> message;
    bool close_details = false;
    bool controls_enabled = false;
};
NextRoundDecision next_round_decision(const ResultsContext& context, const ResultsControlRecord& record,
                                      bool action_pending);

// The frame's rectangle in the space `available`: its size clamped between
// the smallest and the full frame, centred on whole points.
ui::Rect report_frame_rect(ui::Rect available);

// Draws one frame; true in the frame in which "Back to setup" was activated.
bool original_results_report(ui::Ui& region, const frontend::MenuPanel* menu, ReportFrameFlags flags,
                             std::string_view outcome_summary, const ResultsContext& context,
                             ContinuationInputs& continuation);

// One status line: a label with the text's first 512 characters, announced
// politely under the title.
void results_status_line(ui::Ui& region, std::string_view title, std::string_view text);

}  // namespace kx::client::results
