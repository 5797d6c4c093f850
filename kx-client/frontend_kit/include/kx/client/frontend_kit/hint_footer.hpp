// The one line of help at the foot of an original-look page, as the old
// dialogs' status line showed it: the help of the control under the pointer,
// else of the control holding the keyboard focus, else the page's default
// text. The footer is placed before the controls, so it keeps a paint slot
// that every later change of the help repaints within the same pass. It is a
// polite live region, so the screen reader reads the help out. Both records
// count only in the pass that wrote them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kx/ui/id.hpp"
#include "kx/ui/paint/geometry.hpp"
#include "kx/ui/paint/text.hpp"

namespace kx::ui {
class Context;
class Ui;
struct Response;
}  // namespace kx::ui

namespace kx::client::frontend {

// The footer of this context's page, under "original-hint-footer".
struct HintFooterRecord {
    ui::FontId font;
    std::string default_text;
    std::uint64_t pass = 0;
    ui::Id footer = ui::Id::from_value(1);
    std::size_t slot = 0;
    ui::Rect rect;
};
ui::Id hint_footer_key();
// The help written by the hovered or focused control, under "original-context-help".
ui::Id context_help_key();

namespace frontend_ui {

ui::Response hint_footer(ui::Ui& ui, ui::Rect rect, std::string_view id_text, std::string_view default_text,
                         const ui::FontId& font);
// The footer of a page without a footer rectangle: the rest of the region
// below its cursor.
ui::Response status_help_line(ui::Ui& ui, std::string_view default_text);

}  // namespace frontend_ui

// Called by a control right after it is drawn. While the control is enabled
// and hovered or focused it writes its help (an empty text counts as none);
// within a pass a hovered control's help is not replaced by a merely
// focused one's.
void set_context_help(const ui::Ui& ui, const ui::Response& response, std::optional<std::string_view> help);
// This pass's help, when a control wrote one.
std::optional<std::string> current_context_help(const ui::Ui& ui);
// The same, for a page's own help line: the record is taken out either way,
// so help written in an earlier pass is dropped, never shown.
std::optional<std::string> take_context_help(const ui::Context& ctx);
// Repaints this pass's footer with the current help.
void refresh_hint_footer(const ui::Ui& ui);

// The help shortened to one line of `room` points: whole when it fits, else
// the longest prefix that fits with "...", else nothing.
std::string fit_hint(const ui::Ui& ui, const std::string& text, const ui::FontId& font, float room);

}  // namespace kx::client::frontend
