// The original-look push buttons.
#include "kx/client/frontend_kit/push_buttons.hpp"

#include <string>

#include "kx/client/frontend_kit/frontend_widgets.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_kit/page_operations.hpp"
#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/dialog_faces.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/scroll.hpp"
#include "kx/ui/style.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"
#include "kx/ui/widgets/button.hpp"

namespace kx::client::frontend {

// Builds the original-look buttons in two ways. The captioned ones differ in how they form their
// id and choose their font, then hand over to the shared caption_button. The classic and image
// buttons do their own interaction or drawing here and finish with the original focus frame,
// painted last so that it lies on top. Each returns the response, from which the caller reads the
// click.
ui::Response original_push_button(ui::Ui& ui, ui::Rect rect, std::string_view id_text, std::string_view caption,
                                  bool enabled, bool focus_request) {
    return frontend_ui::caption_button(ui, ui::Id::from_text(id_text),
                                       {frontend_ui::frontend_font(ui), enabled, rect, focus_request,
                                        frontend_ui::kPushButton, std::string(caption), false});
}

ui::Response indexed_push_button(ui::Ui& ui, ui::Rect rect, std::string_view key, std::uint16_t index,
                                 std::string_view caption, bool enabled) {
    // A font set on the style wins over the system face, so buttons follow a template font applied
    // to their ui. The index in the id tells apart buttons that share one key.
    const auto& own = ui.style().override_font;
    const ui::FontId font = own ? *own : frontend_ui::system_face_font().font;
    return frontend_ui::caption_button(
        ui, ui::Id::make(key, index),
        {font, enabled, rect, false, frontend_ui::kPushButton, std::string(caption), false});
}

namespace frontend_ui {

ui::Response classic_button(ui::Ui& ui, std::string_view caption, bool enabled) {
    const bool was_enabled = ui.enabled();
    // Only a false is applied, so passing true does not enable a button inside a ui that is
    // already disabled. The earlier state is put back afterwards for the widgets that follow.
    if (!enabled) ui.set_enabled(false);
    const ui::Response r = ui::Button(ui::WidgetText(caption)).ui(ui);
    ui.set_enabled(was_enabled);
    paint_original_focus_frame(ui, r, ui::Color32::kBlack, true);
    return r;
}

ui::Response image_button(ui::Ui& ui, const MenuPanel& panel, ui::Rect button, ui::Rect picture,
                          ButtonPictures pictures, std::string_view label, bool enabled, bool focus_request) {
    ui::UiOptions options;
    // The id comes from the label, so a changed label makes this a different button to the ui,
    // with its focus left behind.
    options.id = ui::Id::make(std::string_view("original-image-button"), label);
    options.max_rect = button;
    ui::Ui child = ui.new_child(options);
    apply_classic_style(child);
    if (!enabled) child.set_enabled(false);

    const ui::Id id = ui::Id::child_str(child.id(), "button");
    const ui::Response r = child.interact(button, id, ui::Sense::clickable());
    // Taken before the focus request below, so focus gained through that request does not
    // highlight the picture until a later frame.
    const KeyPressState press = key_press_state(r);
    // A disabled button ignores the focus request.
    if (focus_request && press.interactive) {
        r.request_focus();
        r.scroll_to_me(ui::kAlignCenter);
    }
    child.ctx().register_widget(id, button,
                                ui::WidgetInfo::labelled(ui::WidgetType::Button, r.interactive, std::string(label)));

    // Disabled outranks the rest, then any one of hover, press or focus is enough. A focused
    // button without the pointer over it shows the highlighted picture.
    const std::uint16_t shown = !r.interactive                                    ? pictures.disabled
                                : press.hovered || press.pressed || press.focused ? pictures.highlighted
                                                                                  : pictures.normal;
    // A picture that is not in the panel is left out, and the button still answers clicks and
    // keeps its accessible name.
    if (auto it = panel.menu_images.find(shown); it != panel.menu_images.end()) {
        child.painter().image(it->second.id(), picture, {{0, 0}, {1, 1}}, ui::Color32::from_rgb(255, 255, 255));
    }
    paint_original_focus_frame(child, r, ui::Color32::kBlack, true);
    // The label is given for both states, so the button keeps its text when disabled.
    return r.set_accessible_text(label).set_accessible_text_inactive(label);
}

}  // namespace frontend_ui

}  // namespace kx::client::frontend
