// The white sunken box of the original dialogs.
#include "kx/client/frontend_kit/sunken_field.hpp"

#include <string>

#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/classic_region.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::frontend {

// Paints a white sunken box, then opens a region inside it whose accessible node carries the
// description, so the drawn box also exists for assistive tools.
void classic_sunken_field(ui::Ui& parent, ui::Rect rect, std::string_view id_name, std::string_view description) {
    paint_classic_bevel(parent.painter(), rect, true, ui::Color32::from_rgb(255, 255, 255));
    // Leaves the bevel's edge clear: a box of 100 by 20 gives a region of 96 by 16.
    const ui::Rect inner = rect.shrink(2.0f);
    const ui::Ui field = classic_region(parent, id_name, inner);
    parent.ctx().edit_accessible_node(field.id(),
                                      [&](ui::AccessNode& n) { n.description = std::string(description); });
}

}  // namespace kx::client::frontend
