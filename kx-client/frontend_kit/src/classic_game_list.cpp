// The classic game and room list box: header buttons, the ordered rows with
// their pictures and players, the scroll view and its bar.
#include "kx/client/frontend_kit/classic_game_list.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include <fmt/format.h>

#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/frontend_kit/classic_list.hpp"
#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/classic_scroll_box.hpp"
#include "kx/client/frontend_kit/comfort.hpp"
#include "kx/client/frontend_kit/frontend_widgets.hpp"
#include "kx/client/frontend_kit/host_setup_list.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_kit/template_fonts.hpp"
#include "kx/client/multiplayer/list_order.hpp"
#include "kx/client/network_discovery/listing.hpp"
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

// A line of text shown in place of a game. It has no player count, so it gets no picture and the
// plain row height, and being marked incompatible it is drawn in the disabled colour unless it is
// selected.
GameRow GameRow::message(std::string text) {
    GameRow row;
    row.name = text;
    row.description = std::move(text);
    row.compatible = false;
    return row;
}

// A locked listing counts as incompatible even when its rules and protocol both match.
bool listing_compatible(const network_discovery::LobbyListing& listing) {
    return !listing.locked && listing.rules == network_discovery::kListingRules &&
           listing.protocol == network_discovery::kListingProtocol;
}

GameRow GameRow::from_listing(const network_discovery::LobbyListing& listing, bool selected) {
    const bool compatible = listing_compatible(listing);
    std::string counts;
    // Both numbers are needed: 3 players of 8 give " (3/8)", while a listing that lacks either one
    // shows no counts.
    if (listing.players && listing.capacity) counts = fmt::format(" ({}/{})", *listing.players, *listing.capacity);
    std::string_view suffix;
    // The lock is tested first because a locked listing is also incompatible and would otherwise
    // be described as another version.
    if (listing.locked) {
        suffix = " \u2014 closed";
    } else if (compatible) {
        suffix = listing.is_protected ? " \u2014 XXX password" : "";
    } else {
        suffix = " \u2014 other version";
    }
    GameRow row;
    row.description = fmt::format("{}{}{}", listing.name, counts, suffix);
    row.name = listing.name;
    row.standing = listing.players;
    row.selected = selected;
    row.compatible = compatible;
    // 0 stands for a listing that cannot be joined, 1 for an open one and 2 for one with a
    // password. The value chooses the row's picture and is part of the key the rows are ordered
    // by. A locked game with a password gets 0, since compatibility is tested first.
    row.state = !compatible ? 0 : listing.is_protected ? 2 : 1;
    return row;
}

namespace game_list_parts {

constexpr float kTextPadding = 2.0f;
const ui::Color32 kFrameWhite = ui::Color32::from_rgb(255, 255, 255);

struct RowColours {
    ui::Color32 fill, text;
};

// The high-contrast comfort choice swaps fill and text together, so that the text stays readable
// on its fill.
RowColours selection_colours(const ui::Context& ctx) {
    const std::optional<ComfortChoice> comfort = normal_ui_comfort_choice(ctx);
    if (comfort && comfort->high_contrast) return {kGameListContrastSelection, kGameListContrastSelectionText};
    return {kGameListSelection, kGameListSelectionText};
}

// The header's two buttons; a click sets the order byte.
void header(ui::Ui& inner, ui::Rect rect, std::string_view id_text, std::uint8_t& sort_column) {
    // The same two-thirds split as the players column of the rows, so the buttons stand above
    // their columns: an area starting at x 10 and 300 points wide splits at 210. Change both
    // places together.
    const float split = rect.min.x + rect.width() * 2.0f / 3.0f;
    const ui::Rect game{rect.min, {split, rect.max.y}};
    const ui::Rect players{{split, rect.min.y}, rect.max};
    if (selectable_button_alt(inner, game, {id_text, "game"}, "Game", true, false).clicked)
        sort_column = kGameListByGame;
    if (selectable_button_alt(inner, players, {id_text, "players"}, "Players", true, false).clicked)
        sort_column = kGameListByPlayers;
}

void paint_row(const ui::Ui& content, ui::Rect rect, float players_left, const GameRow& entry,
               const std::optional<HostListPicture>& picture, const RowColours& selection, const ui::Response& r) {
    const bool shows_players = entry.standing.has_value();
    const ui::Painter painter = content.painter().with_clip_rect(content.clip_rect().intersect(rect));
    if (entry.selected) painter.rect_filled(rect, {}, selection.fill);
    // Selection decides first, so a selected row keeps the selection's text colour even when it is
    // disabled or incompatible.
    const ui::Color32 text = entry.selected                      ? selection.text
                             : r.interactive && entry.compatible ? ui::Color32::kBlack
                                                                 : kGameListDisabledText;
    const ui::FontId font = content.style().override_font.value_or(ui::FontId::proportional(11.0f));
    float text_left = rect.min.x + kTextPadding;
    // A row without a player count keeps its name at the left edge. The picture is drawn at its
    // own size from the row's top-left corner and pushes the name right by its width.
    if (shows_players && picture) {
        painter.image(picture->texture, ui::Rect::from_min_size(rect.min, picture->size), picture->uv, kFrameWhite);
        text_left += picture->size.x;
    }
    // The name is clipped at the players column, so a long one is cut off there instead of running
    // into the count.
    const ui::Painter name_painter =
        painter.with_clip_rect(painter.clip_rect().intersect(ui::Rect{rect.min, {players_left, rect.max.y}}));
    paint_text_no_wrap(name_painter, {text_left, rect.center().y}, TextAnchor{0, true}, entry.name, font, text);
    if (shows_players)
        paint_text_no_wrap(painter, {players_left + kTextPadding, rect.center().y}, TextAnchor{0, true},
                           std::to_string(*entry.standing), font, text);
}

ui::Response row(ui::Ui& content, ui::Id id, float players_left, const GameRow& entry,
                 const std::optional<HostListPicture>& picture, const RowColours& selection) {
    const bool shows_players = entry.standing.has_value();
    // Rows with a picture are as tall as the picture, so one list can mix row heights; a message
    // row or a missing picture falls back to the fixed height.
    const float height = shows_players && picture ? picture->size.y : kHostListRowHeight;
    const ui::Rect rect = content.reserve({content.max_rect().width(), height});
    const bool was_enabled = content.enabled();
    // The enabled state is changed for this one interaction and put back straight after it.
    // Without the restore, one disabled entry would disable the rows that follow it in the same
    // region.
    content.set_enabled(was_enabled && entry.enabled);
    const ui::Response r = content.interact(rect, id, ui::Sense::clickable());
    content.set_enabled(was_enabled);

    // Rows scrolled out of the view take part in the keys and the
    // accessibility tree but paint nothing.
    const ui::Rect shown = content.clip_rect().intersect(rect);
    if (shown.width() > 0.0f && shown.height() > 0.0f)
        paint_row(content, rect, players_left, entry, picture, selection, r);

    content.ctx().register_widget(
        id, rect,
        ui::WidgetInfo::selected_labelled(ui::WidgetType::Label, r.interactive, entry.selected, entry.description));
    // The widget was registered as a label; here its node becomes a list option with a selected
    // state instead of a toggled one. The label is the full description, with counts and suffix,
    // where the painted row shows the bare name.
    content.ctx().edit_accessible_node(id, [&](ui::AccessNode& n) {
        n.role = ui::Role::ListOption;
        n.label = entry.description;
        n.toggled.reset();
        n.selected = entry.selected;
    });
    paint_original_focus_frame(content, r, entry.selected ? selection.text : ui::Color32::kBlack, true);
    return r;
}

// The keys are built in the order of the caller's rows, so the returned numbers are indices into
// that list and not display places.
std::vector<std::size_t> display_order(std::span<const GameRow> rows, std::uint8_t sort_column) {
    std::vector<multiplayer::GameListRow> keys;
    keys.reserve(rows.size());
    for (const GameRow& e : rows) keys.push_back({e.name, e.state, e.standing});
    return multiplayer::game_list_order(keys, sort_column == kGameListByPlayers);
}

}  // namespace game_list_parts

// Any state other than 1 or 2 gets the plain picture.
std::size_t game_list_picture(std::uint8_t state) {
    if (state == 1) return kHighlightedPicture;
    if (state == 2) return kFlaggedPicture;
    return kPlainPicture;
}

// Returns the index, in the caller's list, of the entry chosen in this frame, or nothing. The
// selection itself belongs to the caller, who marks it in the rows.
std::optional<std::size_t> classic_game_list(ui::Ui& page, const MenuPanel& panel, ui::Rect rect,
                                             std::string_view id_text, std::span<const GameRow> rows,
                                             std::uint8_t& sort_column) {
    using namespace game_list_parts;
    // The frame, and the classic region inside it.
    paint_classic_bevel(page.painter(), rect, true, kFrameWhite);
    const ui::Id list_id = ui::Id::from_text(id_text);
    ui::Ui inner = classic_box_region(page, rect, list_id);
    const ui::Rect area = inner.max_rect();

    // The header, then the order it chooses.
    const ui::Rect head{area.min, {area.max.x, std::min(area.min.y + kGameListHeaderHeight, area.max.y)}};
    // The header runs before the order is computed, so a click on it reorders the rows in the same
    // frame.
    header(inner, head, id_text, sort_column);
    const std::vector<std::size_t> order = display_order(rows, sort_column);

    // The scroll view under the header, its state under the list's
    // identifier; the bar when the rows are taller than the view.
    const ui::Id scroll = ui::Id::child_str(list_id, "scroll");
    // The view keeps a height of at least 1 point even when the header takes up the whole area.
    const ui::Rect view{{area.min.x, head.max.y}, {area.max.x, std::max(area.max.y, head.max.y + 1.0f)}};
    const RowColours selection = selection_colours(inner.ctx());
    const float players_left = area.min.x + area.width() * 2.0f / 3.0f;
    std::optional<std::size_t> chosen;
    classic_scroll_view(inner, view, scroll, [&](ui::Ui& content) {
        // The rows in display order, each keyed by its place in the caller's
        // list so that focus stays with an entry when the order changes.
        std::vector<ui::Response> responses;
        responses.reserve(order.size());
        // The pictures are looked up once for the whole list. They stand in the order of states 1,
        // 2 and 0, and the choice inside the loop relies on that order.
        const std::array<std::optional<HostListPicture>, 3> pictures = {host_list_picture(panel, game_list_picture(1)),
                                                                        host_list_picture(panel, game_list_picture(2)),
                                                                        host_list_picture(panel, game_list_picture(0))};
        // A named empty value lets both branches below yield an existing object, so the reference
        // binds without copying a picture.
        const std::optional<HostListPicture> none;
        for (const std::size_t index : order) {
            const GameRow& entry = rows[index];
            const std::optional<HostListPicture>& picture = entry.standing ? pictures[entry.state == 1   ? 0
                                                                                      : entry.state == 2 ? 1
                                                                                                         : 2]
                                                                           : none;
            responses.push_back(row(content, ui::Id::with(scroll, "row", static_cast<std::uint64_t>(index)),
                                    players_left, entry, picture, selection));
            // A click already gives the caller's index, but the navigation below answers with a
            // display place, which has to go through the order: with the order 2, 0, 1 a move to
            // place 0 chooses entry 2.
            if (responses.back().clicked) chosen = index;
        }
        // A list key wins over a click.
        if (const std::optional<std::size_t> moved = original_list_navigation(content.ctx(), responses, false))
            chosen = order[*moved];
        // The responses are in display order, so the screen reader numbers the rows as they are
        // shown.
        original_list_rows(content, "Games", responses, false);
    });
    return chosen;
}

}  // namespace kx::client::frontend
