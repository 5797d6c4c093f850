// The white sunken box of the original dialogs.
#include "kx/client/frontend/sunken_field.hpp"

#include <string>

#include "kx/client/frontend/classic_controls.hpp"
#include "kx/client/frontend/classic_look.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::frontend {

// Paints the white bevel on the parent's painter, then opens a child Ui over the rect less 2 on
// each side, clipped to what the parent shows. No widget is added to the child here; its id, made
// from id_name, keys the accessible node that receives the description.
void classic_sunken_field(ui::Ui& parent, ui::Rect rect, std::string_view id_name, std::string_view description) {
    paint_classic_bevel(parent.painter(), rect, true, ui::Color32::from_rgb(255, 255, 255));
    const ui::Rect inner = rect.shrink(2.0f);
    ui::UiOptions o;
    o.id = ui::Id::from_text(id_name);
    o.max_rect = inner;
    ui::Ui field = parent.new_child(o);
    field.set_clip_rect(inner.intersect(parent.clip_rect()));
    frontend_ui::apply_classic_style(field);
    parent.ctx().edit_accessible_node(field.id(),
                                      [&](ui::AccessNode& n) { n.description = std::string(description); });
}

}  // namespace kx::client::frontend
