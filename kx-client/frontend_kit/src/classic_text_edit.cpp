// The classic text field.
#include "kx/client/frontend_kit/classic_text_edit.hpp"

#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/id.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"
#include "kx/ui/widgets/label.hpp"
#include "kx/ui/widgets/text_edit.hpp"

namespace kx::client::frontend {

// Shows a caption and an editor working on the caller's string, then registers the editor's node
// again under the caption and draws the focus frame over the finished field.
ui::Response original_text_edit(ui::Ui& ui, std::string_view caption, std::string_view id_text, std::string& text,
                                std::uint64_t char_limit, float desired_width, bool enabled) {
    ui::Label(ui::WidgetText(caption)).ui(ui);
    // Copied before the editor runs, so the widget info can carry the text from before and after
    // this frame's input.
    const std::string before = text;

    const bool was_enabled = ui.enabled();
    // Combined with the Ui's own state, so the argument can only switch the field off, and put
    // back after the edit so that later widgets are not affected.
    ui.set_enabled(was_enabled && enabled);
    ui::StringBuffer buffer(text);
    ui::TextEdit edit(buffer);
    edit.id = ui::Id::from_text(id_text);
    edit.desired_width = desired_width;
    edit.char_limit = char_limit;
    const ui::Response r = std::move(edit).ui(ui);
    ui.set_enabled(was_enabled);

    // The editor names its node by its hint; the caption is what names it here.
    ui.ctx().register_widget(r.id, r.rect, ui::WidgetInfo::text_edit(std::string(caption), enabled, before, text));
    paint_original_focus_frame(ui, r, ui::Color32::kBlack, true);
    return r;
}

}  // namespace kx::client::frontend
