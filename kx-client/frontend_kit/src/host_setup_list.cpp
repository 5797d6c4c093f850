// The host-setup lists: one line of label and value, and the list box
// around the lines with their pictures and press tracking.
#include "kx/client/frontend_kit/host_setup_list.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include <fmt/format.h>

#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/frontend_kit/classic_list.hpp"
#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/classic_scroll_box.hpp"
#include "kx/client/frontend_kit/comfort.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_kit/row_press_feedback.hpp"
#include "kx/client/frontend_kit/template_fonts.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/containers/scroll_area.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/scroll.hpp"
#include "kx/ui/style.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"

namespace kx::client::frontend {

namespace {

// Draws the host-setup lists and reports what the user did in them. classic_list_box frames the
// list, scrolls it and calls classic_list_row for each line, with a picture looked up through
// host_list_picture. It then gathers presses, clicks and keyboard moves into one
// ClassicListOutcome. The row responses are kept together, because keyboard navigation and the
// list's accessible node both need the whole set.
constexpr float kTextInset = 2.0f;
constexpr float kValueInset = 4.0f;
const ui::Color32 kListWhite = ui::Color32::from_rgb(255, 255, 255);
constexpr ui::Color32 kChangedFill{255, 255, 192, 255};
constexpr ui::Color32 kChangedText{192, 0, 0, 255};

std::size_t setup_row_picture(const SetupRow& row, bool selected) {
    // Selection hides the changed mark here and in setup_row_colours; for a selected row only the
    // text from setup_row_text still says that it was changed.
    if (selected) return kHighlightedPicture;
    return row.changed ? kFlaggedPicture : kPlainPicture;
}

}  // namespace

SetupRowColours setup_row_colours(bool selected, bool changed, bool high_contrast) {
    if (selected)
        return high_contrast ? SetupRowColours{kContrastSelection, kContrastSelectionText}
                             : SetupRowColours{kClassicSelection, kListWhite};
    if (changed) return {kChangedFill, kChangedText};
    // No fill leaves the white of the list box showing through.
    return {std::nullopt, ui::Color32::kBlack};
}

// The spoken form of a row. A label Port with the value 80 gives "Port: 80", or "Port: 80
// (changed)"; without a value it gives "Port" or "Port (changed)", with no stray colon.
std::string setup_row_text(const SetupRow& row) {
    if (row.value.empty()) return row.changed ? fmt::format("{} ({})", row.label, "changed") : row.label;
    return row.changed ? fmt::format("{}: {} ({})", row.label, row.value, "changed")
                       : fmt::format("{}: {}", row.label, row.value);
}

std::optional<RowImage> host_list_picture(const MenuPanel& panel, std::size_t number) {
    const image_lists::Cells& records = panel.lists.a;
    // The list is empty when its bitmap was not usable or after the panel was cleared, and rows
    // are then drawn without a picture.
    if (number >= records.size()) return std::nullopt;
    const image_lists::Cell& c = records[number];
    const auto it = panel.menu_images.find(c.bitmap);
    // The zero test guards the division below.
    if (it == panel.menu_images.end() || c.bitmap_width == 0) return std::nullopt;
    const float whole = c.bitmap_width;
    // Cells lie side by side in one bitmap, so only the horizontal range is scaled. A cell at x
    // 44, 22 wide, in a bitmap 572 wide runs from 44/572 to 66/572, about 0.077 to 0.115, over the
    // full height.
    return RowImage{it->second.id(), ui::Rect{{c.x / whole, 0.0f}, {(c.x + c.width) / whole, 1.0f}},
                    ui::Vec2{static_cast<float>(c.width), static_cast<float>(c.height)}};
}

ui::Response classic_list_row(ui::Ui& ui, const SetupRow& row, bool selected, const std::optional<RowImage>& image) {
    // 1-2. The line and its sense.
    const float height = image ? image->size.y : kHostListRowHeight;
    const ui::Rect rect = ui.reserve({std::max(ui.available_width(), 0.0f), height});
    const ui::Id id = ui.take_auto_id();
    const ui::Response r = ui.interact(rect, id, ui::Sense::clickable());
    const auto comfort = normal_ui_comfort_choice(ui.ctx());
    const SetupRowColours colours = setup_row_colours(selected, row.changed, comfort && comfort->high_contrast);

    // 3-5. Fill, picture, label and value.
    const ui::Painter painter = ui.painter().with_clip_rect(ui.clip_rect().intersect(rect));
    if (colours.fill) painter.rect_filled(rect, {}, *colours.fill);
    float text_left = rect.min.x + kTextInset;
    if (image) {
        const ui::Rect at = ui::Rect::from_min_size({rect.min.x + kTextInset, rect.min.y}, image->size);
        painter.image(image->texture, at, image->uv, kListWhite);
        // With the row at x 10 and a picture 22 wide, the picture spans 12 to 34 and the text
        // starts at 36; without a picture it starts at 12.
        text_left = at.max.x + kTextInset;
    }
    const ui::FontId font = frontend_ui::frontend_font(ui);
    paint_text_no_wrap(painter, {text_left, rect.center().y}, TextAnchor{0, true}, row.label, font, colours.text);
    if (!row.value.empty())
        paint_text_no_wrap(painter, {rect.max.x - kValueInset, rect.center().y}, TextAnchor{2, true}, row.value, font,
                           colours.text);

    // 6-7. The screen reader's text and the context help.
    const std::string text = setup_row_text(row);
    // Registered as a label first; the edit that follows turns the node into a list option, so it
    // has to come after.
    ui.ctx().register_widget(id, rect,
                             ui::WidgetInfo::selected_labelled(ui::WidgetType::Label, true, selected, row.label));
    ui.ctx().edit_accessible_node(id, [&](ui::AccessNode& n) {
        n.role = ui::Role::ListOption;
        n.label = row.label;
    });
    ui::set_accessible_selected(ui, r, selected, false);
    register_original_control(ui, r, text);

    // 8. The focus frame.
    paint_original_focus_frame(ui, r, selected ? kListWhite : ui::Color32::kBlack, true);
    return r;
}

std::pair<bool, std::uint32_t> host_list_row_press(const ui::Context& ctx, const ui::Response& row) {
    const RowPress press = row_press_feedback(ctx, row, kDoublePressFeedback);
    return {press.pressed, press.cue};
}

ClassicListOutcome classic_list_box(ui::Ui& page, const MenuPanel& panel, ui::Rect rect, std::string_view key,
                                    std::string_view title, std::span<const SetupRow> rows, bool selectable,
                                    std::optional<std::size_t> selected) {
    ClassicListOutcome out;
    // 1-2. The sunken white frame; 3-4. the classic region inside it and its
    // scroll view, the content shifted up by the offset and clipped.
    paint_classic_bevel(page.painter(), rect, true, kListWhite);
    classic_scroll_box(page, rect, key, [&](ui::Ui& content) {
        // 5. The rows; the first row a press tracker answers for gives the cue.
        std::vector<ui::Response> responses;
        responses.reserve(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // An empty selected never equals an index, so no row is highlighted then, nor in a
            // list that does not select.
            const bool is_selected = selectable && selected == i;
            responses.push_back(classic_list_row(content, rows[i], is_selected,
                                                 host_list_picture(panel, setup_row_picture(rows[i], is_selected))));
            // Once one row has given a cue the later rows are no longer asked, so the first
            // pressed row decides the sound.
            if (!out.cue_wanted) {
                const auto [pressed, cue] = host_list_row_press(content.ctx(), responses.back());
                if (pressed) {
                    out.cue_wanted = true;
                    out.cue = cue;
                }
            }
            // A click is reported even when the list does not select, since selectable only
            // governs the highlight and the keyboard.
            if (responses.back().clicked) out.chosen = i;
        }
        // 6. The keyboard wins over a click, in a list that selects.
        if (const std::optional<std::size_t> moved = original_list_navigation(content.ctx(), responses, false);
            moved && selectable) {
            out.chosen = *moved;
            out.cue_wanted = true;
            out.cue = kHostListPress;
        }
        // 7. The list node over the rows; 8-9. the bar and the offset follow.
        original_list_rows(content, title, responses, false);
    });
    return out;
}

}  // namespace kx::client::frontend
