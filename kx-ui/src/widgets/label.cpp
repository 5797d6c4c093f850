// Labels: laid out at the available width and shifted so that glyphs reaching
// left of the layout rectangle still start at the reserved edge.
#include "kx/ui/widgets/label.hpp"

#include <algorithm>

#include "kx/ui/style.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"

namespace kx::ui {

Response Label::ui(Ui& ui) && {
    const std::string label = text.text;
    const Style& style = ui.style();
    const std::uint8_t mode = wrap_mode.value_or(style.wrap_mode.value_or(kWrapModeWrap));
    const float width = std::max(ui.available_width(), 0.0f);
    const std::optional<Color32> own_colour = text.colour;
    const auto galley = std::move(text).into_galley(ui, mode, width, TextStyle::Kind::Body);
    Rect bounds = galley->rect;
    if (galley->ink_rect.min.x <= galley->ink_rect.max.x) bounds = bounds.union_with(galley->ink_rect);

    const Id id = ui.take_auto_id();
    const Rect rect = ui.reserve(bounds.size());
    Response response = ui.interact(rect, id, Sense::hover());
    ui.painter().galley(rect.min - bounds.min.to_vec2(), galley, own_colour.value_or(style.text_color()));
    ui.ctx().register_widget(id, rect, WidgetInfo::labelled(WidgetType::Label, ui.enabled(), label));
    return response;
}

Response label_in_rect(Ui& ui, Rect rect, WidgetText label) {
    UiOptions o;
    o.id = ui.next_auto_id();
    o.max_rect = rect;
    Ui child = ui.new_child(o);
    child.set_next_size(rect.size());
    return Label(std::move(label)).ui(child);
}

}  // namespace kx::ui
