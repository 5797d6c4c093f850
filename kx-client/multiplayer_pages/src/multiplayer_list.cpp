// The multiplayer list box: its rows with their icons, the press feedback,
// the list keys and the scroll view with its bar.
#include "kx/client/multiplayer_pages/multiplayer_list.hpp"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/frontend_kit/classic_game_list.hpp"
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
#include "kx/ui/painter.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/scroll.hpp"
#include "kx/ui/style.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"

namespace kx::client::multiplayer_pages {

namespace list_box_parts {

// Draws a list box of selectable rows and reports what this frame's input did to them.
// multiplayer_list picks an icon frame for a row with list_icon_frame, resolves it to a texture
// area through icon_of and hands it to list_row. The row responses then feed press feedback,
// clicks and the list keys into a single ListOutcome, which the caller applies, as the rows
// themselves are not changed here. The hovered row's index is left in the context's typed values,
// where hovered_row can read it until the list is drawn again.
constexpr float kTextLeft = 2.0f;
const ui::Color32 kWhite = ui::Color32::from_rgb(255, 255, 255);

// An icon ready to paint: uv is a fraction of the whole bitmap, size is the cell's own size,
// unscaled.
struct Icon {
    ui::TextureId texture;
    ui::Rect uv;
    ui::Vec2 size;
};

// Gives nothing when the index is past the list, the bitmap is not among the menu images or its
// width is zero. The row is then drawn with its caption only.
std::optional<Icon> icon_of(const frontend::MenuPanel& panel, const IconFrame& frame) {
    const frontend::image_lists::Cells& cells = frame.player_frames ? panel.lists.b : panel.lists.a;
    if (frame.index >= cells.size()) return std::nullopt;
    const frontend::image_lists::Cell& c = cells[frame.index];
    const auto it = panel.menu_images.find(c.bitmap);
    // The zero width has to be caught here because the width divides the uv values below.
    if (it == panel.menu_images.end() || c.bitmap_width == 0) return std::nullopt;
    const float whole = c.bitmap_width;
    // Cells lie side by side and use the full bitmap height. A cell at x 32, 16 wide, in a bitmap
    // 128 wide spans 0.25 to 0.375 across.
    return Icon{it->second.id(), ui::Rect{{c.x / whole, 0.0f}, {(c.x + c.width) / whole, 1.0f}},
                ui::Vec2{static_cast<float>(c.width), static_cast<float>(c.height)}};
}

// Takes the shared list style and replaces its height and selection colours. With no comfort
// choice at all, the normal selection colours apply.
frontend::ListRowStyle row_style(const ui::Ui& ui) {
    frontend::ListRowStyle s = frontend::list_row_style(ui);
    s.row_height = kListRowHeight;
    const std::optional<frontend::ComfortChoice> comfort = frontend::normal_ui_comfort_choice(ui.ctx());
    if (comfort && comfort->high_contrast) {
        s.selection_fill = frontend::kGameListContrastSelection;
        s.selection_text = frontend::kGameListContrastSelectionText;
    } else {
        s.selection_fill = frontend::kGameListSelection;
        s.selection_text = frontend::kGameListSelectionText;
    }
    return s;
}

// One row: the icon (when there is one) and the caption, answering the
// pointer as one. An enabled row takes no child region of its own: rows are
// many and a child copies the scroll view's state.
ui::Response list_row(ui::Ui& content, std::size_t index, const ListRow& row, const std::optional<Icon>& icon,
                      const frontend::ListRowStyle& style, const std::optional<std::string>& description) {
    // A tall icon stretches its row, but a small one never makes it lower than the style's height.
    const float height = icon ? std::max(icon->size.y, style.row_height) : style.row_height;
    const ui::Rect rect = content.reserve({content.max_rect().width(), height});
    // The id comes from the row's position, not its text, so two rows with the same caption stay
    // apart.
    const ui::Id id = ui::Id::child_str(ui::Id::with(content.id(), static_cast<std::uint64_t>(index)), "row");
    std::optional<ui::Ui> disabled;
    // The optional owns the disabled child for the rest of the function, since cell may refer to
    // it.
    if (!row.enabled || !content.enabled()) {
        ui::UiOptions options;
        options.max_rect = rect;
        options.disabled = true;
        disabled.emplace(content.new_child(options));
    }
    ui::Ui& cell = disabled ? *disabled : content;
    const ui::Response r = cell.interact(rect, id, ui::Sense::clickable());
    // The caption does not wrap, so the clip cuts a long one at the row's edge and keeps
    // half-scrolled rows inside the view.
    const ui::Painter painter = cell.painter().with_clip_rect(content.clip_rect().intersect(rect));
    ui::Rect caption = rect;
    if (icon) {
        painter.image(icon->texture, ui::Rect::from_min_size(rect.min, icon->size), icon->uv, kWhite);
        // Moving the left edge past the icon keeps the selection fill off it and starts the text
        // behind it.
        caption.min.x += icon->size.x;
    }
    if (row.checked) painter.rect_filled(caption, {}, style.selection_fill);
    // Checked is tested first, so a disabled row that is checked still gets the selection text
    // colour.
    const ui::Color32 colour = row.checked     ? style.selection_text
                               : r.interactive ? ui::Color32::kBlack
                                               : frontend::kGameListDisabledText;
    frontend::paint_text_no_wrap(painter, {caption.min.x + kTextLeft, caption.center().y},
                                 frontend::TextAnchor{0, true}, row.text, style.font, colour);
    cell.ctx().register_widget(
        r.id, rect, ui::WidgetInfo::selected_labelled(ui::WidgetType::Label, r.interactive, row.checked, row.text));
    cell.ctx().edit_accessible_node(r.id, [&](ui::AccessNode& n) {
        n.role = ui::Role::ListOption;
        if (description) n.description = *description;
    });
    frontend::paint_original_focus_frame(cell, r, row.checked ? kWhite : ui::Color32::kBlack, true);
    return r;
}

}  // namespace list_box_parts

// Pairing a fixed word with the list's key keeps the hover of lists with different keys apart.
ui::Id hovered_row_key(std::string_view key) { return ui::Id::from_pair("multiplayer-hovered-row", key); }

// Returns the index stored when the list was last drawn, or nothing if no row was hovered. The
// rows may have changed since, so compare it with the current count before indexing.
std::optional<std::size_t> hovered_row(const ui::Ui& ui, std::string_view key) {
    std::optional<std::size_t> row;
    ui.ctx().with_typed_values([&](ui::TypedValues& v) { row = v.get_value<std::size_t>(hovered_row_key(key)); });
    return row;
}

// Modes 2 and 1 use the general frames, any other mode the player frames. Only the player frames
// can end in no icon: without a player, or for a nation from kFirstNationWithoutIcon on.
std::optional<IconFrame> list_icon_frame(std::uint8_t mode, bool checked, const std::optional<PlayerIcon>& icon) {
    if (mode == 2) {
        if (!icon) return IconFrame{false, 5};
        return IconFrame{false, icon->kind == 1 && icon->teams == 0 ? 3u : 11u};
    }
    if (mode == 1) return IconFrame{false, checked ? 9u : 17u};
    if (!icon || icon->nation >= kFirstNationWithoutIcon) return std::nullopt;
    // Nation 2 starts at 22 + 26 = 48. With a kind other than 0 and teams above 0 it adds 4, and
    // unticked adds 1, giving frame 53. Kind 0 ignores the teams.
    const std::size_t base = icon->nation == 0 ? 20 : 22 + 13 * static_cast<std::size_t>(icon->nation);
    const std::size_t variant = icon->kind == 0 ? 0 : icon->teams > 0 ? 4 : 2;
    // A ticked value, when set, overrides the row's checked state, so icon and selection fill can
    // differ.
    const std::size_t step = icon->ticked.value_or(checked) ? 0 : 1;
    return IconFrame{true, base + variant + step};
}

ListOutcome multiplayer_list(ui::Ui& ui, ui::Rect rect, std::string_view key, std::span<const ListRow> rows,
                             const std::optional<ListIcons>& icons, std::uint8_t mode) {
    using namespace list_box_parts;
    ListOutcome out;
    // 1-2. The sunken white box; no row is hovered until one says so.
    frontend::paint_classic_bevel(ui.painter(), rect, true, kWhite);
    const ui::Id hovered_key = hovered_row_key(key);
    // Last frame's hover is removed here, so a caller that wants it must call hovered_row before
    // this function.
    ui.ctx().with_typed_values([&](ui::TypedValues& v) { v.take_value<std::size_t>(hovered_key); });

    // 3. The child over the inset box and its scroll view; 6. the bar when
    // the rows are taller than the view, and the offset kept.
    frontend::classic_scroll_box(ui, rect, key, [&](ui::Ui& content) {
        // 4. The rows.
        const frontend::ListRowStyle style = row_style(content);
        std::vector<ui::Response> responses;
        responses.reserve(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const ListRow& row = rows[i];
            std::optional<PlayerIcon> player;
            // The icon span may be shorter than the rows. Rows past its end have no player, yet
            // modes 1 and 2 still find them a frame.
            if (icons && i < icons->icons.size()) player = icons->icons[i];
            std::optional<Icon> icon;
            if (icons) {
                if (const std::optional<IconFrame> frame = list_icon_frame(mode, row.checked, player))
                    icon = icon_of(icons->panel, *frame);
            }
            std::optional<std::string> description;
            if (icons && player) description = fmt::format("Nation {}", player->nation);
            responses.push_back(list_row(content, i, row, icon, style, description));
            const ui::Response& r = responses.back();
            if (r.hovered) ui.ctx().with_typed_values([&](ui::TypedValues& v) { v.insert_value(hovered_key, i); });
            // The first pressed row sets the cue; later rows are not asked once it is set.
            if (!out.pressed) {
                const frontend::RowPress press = frontend::row_press_feedback(content.ctx(), r, mode);
                if (press.pressed) {
                    out.pressed = true;
                    out.cue = press.cue;
                }
            }
            if (r.clicked && r.interactive) out.chosen = i;
        }

        // 5. The list keys.
        if (const std::optional<std::size_t> moved =
                frontend::original_list_navigation(content.ctx(), responses, false)) {
            // A key move is handled after the clicks and replaces a row clicked in the same frame.
            // With kNoPressFeedback it still chooses the row but reports no press.
            out.chosen = *moved;
            if (mode != frontend::kNoPressFeedback) {
                out.pressed = true;
                out.cue = frontend::kRowPressCue;
            }
        }
        frontend::original_list_rows(content, key, responses, false);
    });
    return out;
}

}  // namespace kx::client::multiplayer_pages
