// The status line's area and live node.
#include "kx/client/bank_editor/original/status_line.hpp"

#include <string>

#include "kx/ui/accessibility.hpp"
#include "kx/ui/child_region.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/label.hpp"

namespace kx::client::bank_editor {
namespace {
// Draws the status text in a clipped area placed relative to the page's origin and marks it as a
// live region, so that changes are spoken as well as shown.
constexpr std::uint8_t kWrapStatus = 2;  // the label wraps at the area's width
}

void bank_status_line(ui::Ui& page, ui::Pos2 origin, std::string_view status) {
    const ui::Rect rect = kBankStatusArea.translate({origin.x, origin.y});
    ui::Ui area = ui::child_region(page, ui::Id::from_text("original-bank-status"), rect, {.clip = true});
    ui::Label label{ui::WidgetText(std::string(status))};
    label.wrap_mode = kWrapStatus;
    const ui::Response r = std::move(label).ui(area);
    area.ctx().edit_accessible_node(r.id, [](ui::AccessNode& n) {
        // Polite lets a screen reader finish what it is saying first, and atomic makes it read the
        // whole status, not just the changed words.
        n.live = ui::Live::Polite;
        n.live_atomic = true;
    });
}

}  // namespace kx::client::bank_editor
