// The one-row bar of the original-look report page that switches between the
// report, its end-of-round and game-over flavours, the team and revivo
// tables, the award views, and, for the tables, the column set and the
// whole-series figures. It only changes the page state; and the two
// measures the page lays itself out with.
#pragma once

#include <cstdint>

namespace kx::ui {
class Ui;
}

namespace kx::client::results {

struct ReportPageState;
struct ResultsContext;

struct ViewBarPlacement {
    float left = 0.0f;
    float top = 0.0f;
    float width = 0.0f;
};

void results_view_bar(ui::Ui& ui, ReportPageState& state, bool awards_in_bar, bool awards_enabled,
                      std::uint8_t default_sub_view, ViewBarPlacement placement);
float view_bar_height(const ui::Ui& ui);
// The estimated height of a view's content, from the page's top.
float view_content_height(const ResultsContext& context, std::uint8_t view);

}  // namespace kx::client::results
