// Image widgets: one textured rectangle over the reserved space.
#include "kx/ui/widgets/image.hpp"

#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"

namespace kx::ui {

Response Image::ui(Ui& ui) && {
    const Id id = ui.take_auto_id();
    const Rect rect = ui.reserve(size);
    Response response = ui.interact(rect, id, Sense::hover());
    ui.painter().image(texture, rect, Rect{{0, 0}, {1, 1}}, Color32::kWhite);
    ui.ctx().register_widget(id, rect, WidgetInfo::labelled(WidgetType::Image, response.interactive, "Image"));
    return response;
}

}  // namespace kx::ui
