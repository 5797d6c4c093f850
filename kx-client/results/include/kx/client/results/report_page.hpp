// The inner page of the original-look results report: the red two-line
// heading of the round, the "Round details" toggle, and, one under the
// other, the current view's content, the view bar and the continuation
// panel, in a scroll area when the page is too low. The page's view state
// lives in the UI memory per finished match. Also the two original-text
// operations of the results pages.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kx/client/results/original_text.hpp"
#include "kx/client/results/results_control.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Ui;
class Id;
struct Response;
}  // namespace kx::ui
namespace kx::client::frontend {
struct MenuPanel;
}

namespace kx::client::results {

struct ContinuationInputs;
struct ResultsContext;

inline constexpr std::uint8_t kViewReport = 0;
inline constexpr std::uint8_t kViewTeams = 1;
inline constexpr std::uint8_t kViewRevivo = 2;
inline constexpr std::uint8_t kViewIndividualAwards = 3;
inline constexpr std::uint8_t kViewTeamAwards = 4;
inline constexpr std::uint8_t kSubViewEndOfRound = 1;
inline constexpr std::uint8_t kSubViewGameOver = 2;

struct ReportPageState {
    ControlIdentity identity;
    std::uint32_t column_set = 0;  // 0 to 3
    // Present exactly while the round details are open: where they are drawn.
    std::optional<ui::Rect> details_rect;
    bool details_open = false;
    bool series_toggle = false;
    std::uint8_t view = kViewReport;
    std::uint8_t sub_view = kSubViewEndOfRound;
    friend bool operator==(const ReportPageState&, const ReportPageState&) = default;
};

// The memory key "results171-report-page".
ui::Id report_page_key();
// The stored state of this match, or none.
std::optional<ReportPageState> stored_report_page_state(const ui::Ui& ui, ControlIdentity identity);

// Draws one frame of the page; the status band of the continuation area, or
// none while the round details are open.
std::optional<ui::Rect> original_report_page(ui::Ui& ui, const ResultsContext& context,
                                             const frontend::MenuPanel* menu, bool close_details,
                                             ContinuationInputs& continuation);

// The content of the current view in `rect` (the summary body, or the
// statistics and award views).
void original_results_body(ui::Ui& ui, const ResultsContext& context, ReportPageState& state,
                           const frontend::MenuPanel* menu, ui::Rect rect);

// A frontend string (an empty one counts as missing) or the fallback,
// expanded and joined, at most 1024 bytes.
std::string resource_text_or(const frontend::MenuPanel* menu, std::uint16_t number, std::string_view fallback,
                             const Placeholders& values);
// The same text shown: one part as a label, several as one row of cells.
ui::Response show_resource_text(ui::Ui& ui, const frontend::MenuPanel* menu, std::uint16_t number,
                                std::string_view fallback, const Placeholders& values);

}  // namespace kx::client::results
