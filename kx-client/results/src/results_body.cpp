// The view content of the report page. Until the summary body and the
// statistics and award views are drawn here, it only takes its estimated
// height, so that the page's layout and its compact switch are already right.
#include "kx/client/results/report_page.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::results {

void original_results_body(ui::Ui& ui, const ResultsContext&, ReportPageState&, const frontend::MenuPanel*,
                           ui::Rect rect) {
    (void)ui.interact(rect, ui::Id::with(ui.id(), std::string_view("results171-body")), ui::Sense::hover());
}

}  // namespace kx::client::results
