// The between-round page: its layout on the original dialog template, the
// chat tabs and transcript, the members, the team list, the chat entry, the
// landscape preview and Go, and the one lobby request of the frame.
#include "kx/client/multiplayer_pages/between_round/between_round_page.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include <fmt/format.h>

#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/frontend_kit/classic_list.hpp"
#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/comfort.hpp"
#include "kx/client/frontend_kit/dialog_geometry.hpp"
#include "kx/client/frontend_kit/frontend_widgets.hpp"
#include "kx/client/frontend_kit/host_setup_list.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_kit/push_buttons.hpp"
#include "kx/client/frontend_kit/template_fonts.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/multiplayer/list_order.hpp"
#include "kx/client/multiplayer_pages/chat_transcript.hpp"
#include "kx/client/multiplayer_pages/hub_widgets.hpp"
#include "kx/client/network_chat/chat_box.hpp"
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
#include "kx/ui/widgets/label.hpp"

namespace kx::client::multiplayer_pages::between_round {

namespace between_parts {

using frontend::DialogUnits;

// Draws one frame of the page between two rounds and gathers what the player did in it.
// between_round_page takes a snapshot, picks the host's or the joiner's template, brings the
// record in line with the snapshot, and then runs the controls in a fixed order. The tab, the
// recipients, the sort order and the selected team live in the BetweenRoundsRecord, so they
// outlast the frame. The controls share one optional cue and one LobbyRequest, and both go out
// through the view's callbacks once everything is drawn.
constexpr std::uint32_t kTabsArea = 1206;
constexpr std::uint32_t kPublicTranscript = 1185;
constexpr std::uint32_t kPrivateTranscript = 1191;
constexpr std::uint32_t kMembers = 1187;
constexpr std::uint32_t kChatEntry = 1194;
constexpr std::uint32_t kTeamList = 1250;
constexpr std::uint32_t kPreview = 1207;
constexpr std::uint32_t kGo = 1066;
constexpr std::uint16_t kGoPicture = 235, kGoHighlighted = 237, kGoDisabled = 236;
constexpr float kTabWidth = 90.0f, kTabHeight = 20.0f;
// A team row is one point taller than its icon, which is painted from the top edge of the row.
constexpr float kHeaderHeight = 18.0f, kTeamRowHeight = 17.0f, kIconWidth = 32.0f, kIconHeight = 16.0f;
const ui::Color32 kWhite = ui::Color32::from_rgb(255, 255, 255);

// The fallback rectangles: the host's, then the joiner's where they differ.
DialogUnits fallback(bool host, std::uint32_t control) {
    // The joiner has no Go, so the joiner's team list and preview take up its room: the host's row
    // runs 10 to 200, 207 to 354 and 361 to 408, the joiner's 7 to 239 and 246 to 406. Go itself
    // falls to the default case.
    switch (control) {
        case kTabsArea: return host ? DialogUnits{10, 9, 293, 130} : DialogUnits{7, 9, 293, 130};
        case kPublicTranscript:
        case kPrivateTranscript: return host ? DialogUnits{16, 27, 280, 88} : DialogUnits{13, 27, 280, 88};
        case kMembers: return host ? DialogUnits{307, 9, 102, 130} : DialogUnits{304, 9, 102, 130};
        case kChatEntry: return host ? DialogUnits{16, 119, 280, 13} : DialogUnits{13, 119, 280, 13};
        case kTeamList: return host ? DialogUnits{10, 144, 190, 55} : DialogUnits{7, 144, 232, 55};
        case kPreview: return host ? DialogUnits{207, 144, 147, 55} : DialogUnits{246, 144, 160, 55};
        default: return DialogUnits{361, 144, 47, 55};
    }
}

// Looks the caption up by id in the panel's strings and falls back to the English text given, so a
// page without loaded strings still has captions.
std::string text_or(const frontend::MenuPanel& panel, std::uint16_t id, std::string_view fallback_text) {
    return panel.frontend_string(id).value_or(std::string(fallback_text));
}

// The scroll view of a list inside `area`, its state under `scroll`.
struct ScrolledRows {
    // The id under which the scroll state is kept; the same id must go to
    // finish_classic_list_scroll once the rows are laid out.
    ui::Id scroll;
    ui::Rect view;
    float offset = 0.0f;
    // The child Ui that the rows are added to. Its min_rect grows with them, and the callers read
    // its bottom edge as the content's end.
    ui::Ui content;
};
// Opens the list in three steps: read the stored scroll state, turn it into an offset, and place a
// child Ui shifted up by that offset. The caller adds the rows and then has to finish the scroll
// with the same id, view and offset.
ScrolledRows open_rows(ui::Ui& inner, ui::Id scroll, ui::Rect area) {
    ui::ScrollState state;
    inner.ctx().with_typed_values([&](ui::TypedValues& v) {
        // On the first frame nothing is stored yet, so a default ScrollState stands in.
        state = v.get_value<ui::ScrollState>(ui::scroll_state_key(scroll)).value_or(ui::ScrollState{});
    });
    // The height is kept at one point or more, so a very small box cannot give an empty or
    // inverted view.
    const ui::Rect view{area.min, {area.max.x, area.min.y + std::max(area.height(), 1.0f)}};
    const float offset = frontend::classic_list_offset(inner, scroll, view, state);
    ui::UiOptions options;
    options.id = scroll;
    // The shift moves the content and not the view: with an offset of 34, two team rows of 17 lie
    // above the top edge.
    options.max_rect = view.translate(ui::Vec2{0.0f, -offset});
    ui::Ui content = inner.new_child(options);
    // The shifted rows reach outside the view, so painting is cut to the view and to whatever
    // already clipped the parent.
    content.set_clip_rect(view.intersect(inner.clip_rect()));
    std::vector<ui::ScrollAncestor> ancestors = inner.scroll_ancestors();
    // The list is appended after the ancestors it inherited, which keeps them ordered from the
    // outermost scroll area to this one.
    ancestors.push_back(ui::ScrollAncestor{view, scroll, view.min - ui::Vec2{0.0f, offset}, false, true});
    content.set_scroll_ancestors(std::move(ancestors));
    content.set_bounded(false);
    return {scroll, view, offset, std::move(content)};
}

// Paints the sunken box and returns a child Ui two points inside it. The id comes from the key
// alone, so two boxes on the page must not share a key.
ui::Ui classic_inner(ui::Ui& ui, ui::Rect rect, std::string_view key) {
    frontend::paint_classic_bevel(ui.painter(), rect, true, kWhite);
    ui::UiOptions options;
    options.id = ui::Id::from_text(key);
    options.max_rect = rect.shrink(2.0f);
    ui::Ui inner = ui.new_child(options);
    inner.set_clip_rect(inner.clip_rect().intersect(*options.max_rect));
    frontend::frontend_ui::apply_classic_style(inner);
    return inner;
}

// Step 4: recipients who left, and the local player, go.
void prune_recipients(game_lobby::BetweenRoundsRecord& record, const game_lobby::LobbySnapshot& snapshot) {
    // Order is kept among those who stay. With local player 1 and players 1, 2 and 3, the list 3,
    // 1, 9, 2 becomes 3, 2.
    std::erase_if(record.private_recipients, [&](net::PeerId id) {
        return id == snapshot.local_player ||
               std::ranges::none_of(snapshot.players, [&](const game_lobby::LobbyPlayer& p) { return p.id == id; });
    });
}

// Step 5: the newest line picks the tab; a switch by another's line is heard.
void follow_new_lines(game_lobby::BetweenRoundsRecord& record, const game_lobby::LobbySnapshot& snapshot,
                      std::optional<std::uint32_t>& cue) {
    // Only a count above the one already seen is news, so a tab the player picked by hand stays
    // until another line arrives.
    if (snapshot.chat_line_count > record.chat_lines_seen && !snapshot.chat_lines->empty()) {
        // When several lines arrive between two frames, only the last of them decides the tab and
        // the cue.
        const network_chat::ChatLine& newest = snapshot.chat_lines->back();
        const bool private_line = newest.kind == net::ChatKind::Whisper;
        // Compared before the tab is changed on the next line; the other way round the two would
        // be equal and no cue would be set.
        if (!newest.local && private_line != record.private_tab) cue = private_line ? kPrivateLineCue : kPublicLineCue;
        record.private_tab = private_line;
    }
    // Taken over even when it did not grow, so after a drop in the count the next line is counted
    // as new again.
    record.chat_lines_seen = snapshot.chat_line_count;
}

// Runs after follow_new_lines and before transcript. A click therefore overrides a switch made by
// a new line, and the transcript already shows the clicked tab in the same frame.
void chat_tabs(BetweenRoundView& view, ui::Ui& ui, const frontend::Layout& layout, bool host,
               std::optional<std::uint32_t>& cue) {
    const ui::Rect area = frontend::dialog_control_rect(layout, kTabsArea, fallback(host, kTabsArea));
    std::array<ui::Response, 2> tabs;
    for (std::uint8_t value = 0; value < 2; ++value) {
        // The tabs sit side by side along the top of the area: the first starts at its left edge,
        // the second 90 points further on.
        const ui::Rect rect =
            ui::Rect::from_min_size({area.min.x + kTabWidth * value, area.min.y}, {kTabWidth, kTabHeight});
        const std::string caption = text_or(view.panel, value == 0 ? 251 : 252, value == 0 ? "Public" : "Private");
        tabs[value] = classic_toggle_button(ui, rect, "network-between-board", value, caption,
                                            view.record.private_tab == (value == 1), true);
        // The spoken label is replaced only if the panel has the longer string; otherwise the node
        // keeps the caption as its label.
        if (const auto name = view.panel.frontend_string(value == 0 ? 275 : 276))
            ui.ctx().edit_accessible_node(tabs[value].id, [&](ui::AccessNode& n) { n.label = *name; });
        layout.register_control(kTabsArea, tabs[value]);
        // A click on the tab already shown is ignored, so it neither changes the record nor sounds
        // a cue.
        if (tabs[value].clicked && view.record.private_tab != (value == 1)) {
            view.record.private_tab = value == 1;
            cue = kTabCue;
        }
    }
}

void transcript(BetweenRoundView& view, ui::Ui& ui, const frontend::Layout& layout, bool host,
                const game_lobby::LobbySnapshot& snapshot) {
    const bool private_tab = view.record.private_tab;
    const std::uint32_t control = private_tab ? kPrivateTranscript : kPublicTranscript;
    // Pointers into the snapshot's own lines, which the caller holds for the whole frame, so no
    // text is copied.
    std::vector<const network_chat::ChatLine*> lines;
    // Whispers belong to the Private tab and lines of every other kind to the Public one, the same
    // split follow_new_lines uses.
    for (const network_chat::ChatLine& line : *snapshot.chat_lines)
        if ((line.kind == net::ChatKind::Whisper) == private_tab) lines.push_back(&line);
    chat_transcript(ui, frontend::dialog_control_rect(layout, control, fallback(host, control)), lines);
}

// A member's nation icon from the player icon frames: base 20 for no
// nation, else 22 + 13 × nation, one frame on when ticked; none from nation
// 52 up or without the frame's bitmap.
std::optional<frontend::RowImage> member_icon(const frontend::MenuPanel& panel, std::uint8_t nation, bool ticked) {
    if (nation >= 52) return std::nullopt;
    // Worked through, nation 3 gives 22 + 39 = 61 when ticked and 62 when not, and nation 0 gives
    // 20 or 21.
    const std::size_t frame = (nation == 0 ? 20u : 22u + 13u * nation) + (ticked ? 0u : 1u);
    const frontend::image_lists::Cells& cells = panel.lists.b;
    // The frame number is computed, not looked up, so it has to be checked against the list before
    // it is used as an index.
    if (frame >= cells.size()) return std::nullopt;
    const frontend::image_lists::Cell& c = cells[frame];
    const auto it = panel.menu_images.find(c.bitmap);
    // A zero width is refused here because the texture coordinates below divide by it.
    if (it == panel.menu_images.end() || c.bitmap_width == 0) return std::nullopt;
    const float whole = c.bitmap_width;
    // The cell's left and right edges become fractions of the bitmap's width: a cell at 793, 13
    // wide, in a bitmap of 1300 spans 0.61 to 0.62.
    return frontend::RowImage{it->second.id(), ui::Rect{{c.x / whole, 0.0f}, {(c.x + c.width) / whole, 1.0f}},
                              ui::Vec2{static_cast<float>(c.width), static_cast<float>(c.height)}};
}

// Step 8: the members by name; on the Private tab a choice marks or unmarks
// a recipient.
void members(BetweenRoundView& view, ui::Ui& ui, const frontend::Layout& layout, bool host,
             const game_lobby::LobbySnapshot& snapshot, std::optional<std::uint32_t>& cue) {
    std::vector<const game_lobby::LobbyPlayer*> players;
    for (const auto& p : snapshot.players) players.push_back(&p);
    // Sorts pointers, so the snapshot keeps its own order, and players with equal names stay in
    // the order the snapshot lists them.
    std::ranges::stable_sort(players, [](const auto* a, const auto* b) { return a->name < b->name; });
    auto& recipients = view.record.private_recipients;
    const bool private_tab = view.record.private_tab;

    const ui::Rect rect = frontend::dialog_control_rect(layout, kMembers, fallback(host, kMembers));
    ui::Ui inner = classic_inner(ui, rect, "network-between-members");
    const ui::Id scroll =
        ui::Id::child_str(ui::Id::with(inner.id(), ui::Id::from_text("network-between-members").value()), "scroll");
    ScrolledRows rows = open_rows(inner, scroll, inner.max_rect());
    const frontend::ListRowStyle style = frontend::list_row_style(rows.content);
    std::vector<ui::Response> responses;
    // Must be taken before the first row is declared, because register_declared gets it below as
    // the state from before the list.
    const std::vector<ui::Id> before = ui.ctx().declared_focus_ids();
    std::optional<std::size_t> chosen;
    for (std::size_t i = 0; i < players.size(); ++i) {
        const game_lobby::LobbyPlayer& p = *players[i];
        // Marks are shown only on the Private tab; the recipients themselves are kept while the
        // Public tab is open.
        const bool checked = private_tab && std::ranges::find(recipients, p.id) != recipients.end();
        // On the Private tab the local player cannot be chosen, since nobody whispers to
        // themselves; on the Public tab every row is enabled.
        const bool enabled = !private_tab || p.id != snapshot.local_player;
        // On the Public tab every member gets the ticked frame, so the icons there say nothing
        // about recipients.
        const std::optional<frontend::RowImage> icon = member_icon(view.panel, p.nation, private_tab ? checked : true);
        ui::Response r;
        if (icon) {
            // The icon, then the row beside it; both answer as the row.
            const ui::Rect line =
                rows.content.reserve({rows.content.max_rect().width(), std::max(icon->size.y, style.row_height)});
            rows.content.painter()
                .with_clip_rect(rows.content.clip_rect().intersect(line))
                .image(icon->texture, ui::Rect::from_min_size(line.min, icon->size), icon->uv, kWhite);
            ui::UiOptions beside;
            beside.max_rect = ui::Rect{{line.min.x + icon->size.x, line.min.y}, line.max};
            ui::Ui rest = rows.content.new_child(beside);
            r = frontend::original_list_row(rest, p.name, checked, enabled, style);
            // The row covers only the part beside the icon. This second hit area spans the whole
            // line under an id of its own, so a click on the icon counts too.
            const ui::Response whole =
                rows.content.interact(line, ui::Id::child_str(r.id, "icon"), ui::Sense{enabled, false, false});
            if (whole.clicked && enabled) r.clicked = true;
            const std::string nation = fmt::format("Nation {}", p.nation);
            // The icon carries no text, so the nation is put into the row's description for screen
            // readers.
            rows.content.ctx().edit_accessible_node(r.id, [&](ui::AccessNode& n) { n.description = nation; });
        } else {
            r = frontend::original_list_row(rows.content, p.name, checked, enabled, style);
        }
        responses.push_back(r);
        if (responses.back().clicked) chosen = i;
    }
    // Gives an index into the sorted players, as a click does, and replaces the click if both
    // happen in one frame.
    if (const auto moved = frontend::original_list_navigation(rows.content.ctx(), responses, false)) chosen = *moved;
    frontend::original_list_rows(rows.content, "Players", responses, true);
    frontend::finish_classic_list_scroll(inner, scroll, rows.view, rows.offset, rows.content.min_rect().max.y);
    layout.register_declared(kMembers, before, ui);

    // Leaves only after the list is drawn, scrolled and registered. On the Public tab a choice
    // ends here without effect.
    if (!chosen || !private_tab) return;
    const net::PeerId id = players[*chosen]->id;
    // Checked again although the row is disabled, because the index may also have come from the
    // keyboard.
    if (id == snapshot.local_player) return;
    if (const auto at = std::ranges::find(recipients, id); at != recipients.end()) {
        recipients.erase(at);
        cue = kRecipientCue;
    } else if (recipients.size() < game_lobby::kMaxPrivateRecipients) {
        recipients.push_back(id);
        cue = kRecipientCue;
    }
}

// Scans the events of this frame for a press of Enter; the release does not count. It does not
// look at focus, so the caller has to.
bool enter_pressed(const ui::Ui& ui) {
    bool pressed = false;
    ui.ctx().with_input([&](ui::InputState& in) {
        for (const ui::Event& e : in.events)
            if (const auto* k = e.get_if<ui::Event::KeyEvent>(); k && k->key == ui::Key::Enter && k->pressed)
                pressed = true;
    });
    return pressed;
}

void chat_entry(BetweenRoundView& view, ui::Ui& ui, const frontend::Layout& layout, bool host,
                const game_lobby::LobbySnapshot& snapshot, game_lobby::LobbyRequest& request) {
    const ui::Rect rect = frontend::dialog_control_rect(layout, kChatEntry, fallback(host, kChatEntry));
    const std::vector<ui::Id> before = ui.ctx().declared_focus_ids();
    // The field edits view.chat_entry in place up to kChatEntryLimit, and is disabled once the
    // round is starting.
    const ui::Response r = labelled_text_field(ui, rect, "network-between-chat-entry", "Message", view.chat_entry,
                                               !snapshot.started, kChatEntryLimit, false);
    frontend::register_original_control(ui, r, view.panel.frontend_string(248));
    layout.register_declared(kChatEntry, before, ui);
    // Focus is required, so that Enter used elsewhere on the page sends nothing. Only the flag is
    // raised; the text is left in the entry.
    if (r.has_focus() && enter_pressed(ui)) request.send_chat = true;
}

// Called for the host alone, which is why the fallback is asked for with true. The click only
// marks the request as a start; the page passes it on at the end of the frame.
void go_button(BetweenRoundView& view, ui::Ui& ui, const frontend::Layout& layout,
               const game_lobby::LobbySnapshot& snapshot, game_lobby::LobbyRequest& request) {
    const ui::Rect rect = frontend::dialog_control_rect(layout, kGo, fallback(true, kGo));
    // All three must hold: the round is not yet starting, the lobby names no blocker, and no
    // changed settings are waiting to be applied.
    const bool enabled = !snapshot.started && !snapshot.start_blocker && !view.unapplied_changes;
    ui::Response r;
    // Only the normal picture is looked for. Without it a plain caption button takes the same
    // rectangle, so Go can be used without the artwork.
    if (view.panel.menu_images.contains(kGoPicture)) {
        r = frontend::frontend_ui::image_button(ui, view.panel, rect, rect, {kGoPicture, kGoHighlighted, kGoDisabled},
                                                "Go", enabled, false);
    } else {
        frontend::frontend_ui::CaptionButtonSpec spec;
        spec.font = frontend::frontend_ui::frontend_font(ui);
        spec.rect = rect;
        spec.caption = "Go";
        spec.enabled = enabled;
        r = frontend::frontend_ui::caption_button(ui, ui::Id::from_text("network-between-go"), spec);
    }
    frontend::register_original_control(ui, r, view.panel.frontend_string(267));
    layout.register_control(kGo, r);
    // This cue is asked for directly while the button is held and does not pass through the page's
    // shared cue. The press is marked only if the request was accepted.
    if (enabled && frontend::response_is_held(ui, r) && view.request_cue && view.request_cue(kGoCue) &&
        view.mark_cue_press)
        view.mark_cue_press();
    if (enabled && r.clicked) request.start = true;
}

}  // namespace between_parts

// Sorts the word into one of four icon frames: 0 gives frame 0, 1 to 33 frame 1, 34 to 66 frame 2,
// and anything above frame 3. A negative word has no icon.
std::optional<std::uint8_t> team_icon_frame(std::int32_t cpu_word) {
    if (cpu_word < 0) return std::nullopt;
    if (cpu_word == 0) return 0;
    if (cpu_word <= 33) return 1;
    if (cpu_word <= 66) return 2;
    return 3;
}

// Draws one button of a pair and returns its response; it does not change the selection, so the
// caller acts on the click. Key and value together form the id, which lets both buttons share a
// key.
ui::Response classic_toggle_button(ui::Ui& ui, ui::Rect rect, std::string_view key, std::uint8_t value,
                                   std::string_view caption, bool selected, bool enabled) {
    frontend::frontend_ui::CaptionButtonSpec spec;
    spec.font = frontend::frontend_ui::frontend_font(ui);
    spec.rect = rect;
    spec.caption = std::string(caption);
    spec.enabled = enabled;
    spec.state = selected ? 1 : 0;
    spec.checked_face = selected;
    return frontend::frontend_ui::caption_button(ui, ui::Id::from_text_and_byte(key, value), spec);
}

// Draws the sortable list and writes the sort order and the selection straight into the record.
// The row cue is returned and not played, so that the page can give way to a more important one.
std::optional<std::uint32_t> between_team_list(ui::Ui& ui, const frontend::MenuPanel& panel, ui::Rect rect,
                                               game_lobby::BetweenRoundsRecord& record) {
    using namespace between_parts;
    // 1. The box and its inside.
    ui::Ui inner = classic_inner(ui, rect, "network-between-teams");
    const ui::Rect area = inner.max_rect();
    const float w = area.width();
    // The names get two thirds of the width, rounded down to a whole point: a width of 100 puts
    // the victories at 66.
    const float split = std::floor(2.0f * w / 3.0f);

    // 2. The column heads choose the order.
    const std::array<ui::Rect, 2> heads{
        ui::Rect::from_min_size(area.min, {split, kHeaderHeight}),
        ui::Rect{{area.min.x + split, area.min.y}, {area.max.x, area.min.y + kHeaderHeight}}};
    for (std::uint8_t value = 0; value < 2; ++value) {
        const std::string caption = text_or(panel, value == 0 ? 150 : 296, value == 0 ? "Team" : "Victories");
        const ui::Response head = classic_toggle_button(inner, heads[value], "network-between-sort", value, caption,
                                                        record.sort_by_victories == (value == 1), true);
        // Set before the order is computed below, so the rows are already re-sorted in the frame
        // of the click.
        if (head.clicked) record.sort_by_victories = value == 1;
    }

    // 3-4. The rows in order, in their scroll view.
    std::vector<multiplayer::TeamListRow> keys;
    keys.reserve(record.team_rows.size());
    for (const game_lobby::EnteredTeamRow& team : record.team_rows) keys.push_back({team.name, team.victories});
    // Each entry is an index into team_rows, because keys was filled in that same order. The rows
    // themselves are not moved.
    const std::vector<std::size_t> order = multiplayer::team_list_order(keys, record.sort_by_victories);
    const ui::Id scroll =
        ui::Id::child_str(ui::Id::with(inner.id(), ui::Id::from_text("network-between-team-rows").value()), "scroll");
    ScrolledRows rows = open_rows(inner, scroll, ui::Rect{{area.min.x, area.min.y + kHeaderHeight}, area.max});
    const auto comfort = frontend::normal_ui_comfort_choice(ui.ctx());
    const bool contrast = comfort && comfort->high_contrast;
    const ui::TextureHandle* strip = nullptr;
    if (const auto it = panel.icons.find(kTeamIconStrip); it != panel.icons.end()) strip = &it->second;
    const ui::FontId font = frontend::frontend_ui::frontend_font(rows.content);
    std::optional<std::uint32_t> cue;
    std::vector<ui::Response> responses;
    for (const std::size_t index : order) {
        const game_lobby::EnteredTeamRow& team = record.team_rows[index];
        // The selection is an index into team_rows and not a place on screen, so it stays with its
        // team when the sort order changes.
        const bool selected = record.selected_team == index;
        const ui::Rect row = rows.content.reserve({std::max(rows.content.max_rect().width(), 0.0f), kTeamRowHeight});
        // Built from the index in team_rows too, so a row keeps its id wherever the sort puts it.
        const ui::Id id = ui::Id::with(scroll, static_cast<std::uint64_t>(index));
        const ui::Response r = rows.content.interact(row, id, ui::Sense::clickable());
        const ui::Painter painter = rows.content.painter().with_clip_rect(rows.content.clip_rect().intersect(row));
        const ui::Color32 ink = selected ? (contrast ? frontend::kContrastSelectionText : kWhite) : ui::Color32::kBlack;
        if (selected)
            painter.rect_filled(row, {}, contrast ? frontend::kContrastSelection : frontend::kClassicSelection);
        float name_left = row.min.x + 2.0f;
        if (const auto frame = team_icon_frame(team.cpu_word); frame && strip) {
            // The strip is cut into fifths: frame 2 covers 0.4 to 0.6 of its width.
            painter.image(strip->id(), ui::Rect::from_min_size(row.min, {kIconWidth, kIconHeight}),
                          ui::Rect{{*frame / 5.0f, 0.0f}, {(*frame + 1) / 5.0f, 1.0f}}, kWhite);
            // Names move right only if an icon was painted: they start at 34 points with one and
            // at 2 without.
            name_left += kIconWidth;
        }
        // A missing count is spelled out, which keeps it apart from a team with zero victories.
        const std::string victories = team.victories ? fmt::format("{}", *team.victories) : std::string("Unavailable");
        frontend::paint_text_no_wrap(painter, {name_left, row.min.y}, frontend::TextAnchor{0, false}, team.name, font,
                                     ink);
        frontend::paint_text_no_wrap(painter, {row.min.x + split, row.min.y}, frontend::TextAnchor{0, false}, victories,
                                     font, ink);
        rows.content.ctx().register_widget(
            id, row, ui::WidgetInfo::selected_labelled(ui::WidgetType::Button, true, selected, team.name));
        // The widget was registered as a button; here its node becomes a list option, and the
        // victories, drawn as a separate text, join its description.
        rows.content.ctx().edit_accessible_node(id, [&](ui::AccessNode& n) {
            n.role = ui::Role::ListOption;
            n.label = team.name;
            n.description = fmt::format("Round victories: {}", victories);
        });
        ui::set_accessible_selected(rows.content, r, selected, false);
        frontend::paint_original_focus_frame(rows.content, r, selected ? kWhite : ui::Color32::kBlack, true);
        if (!cue && r.clicked) cue = kRowCue;
        if (r.clicked) record.selected_team = index;
        responses.push_back(r);
    }
    // 5. The keyboard selects too.
    if (const auto moved = frontend::original_list_navigation(rows.content.ctx(), responses, false)) {
        // The keyboard gives a place on screen, and order turns it into the index that the record
        // stores.
        record.selected_team = order[*moved];
        cue = kRowCue;
    }
    // 6-7. The list node and the bar.
    frontend::original_list_rows(rows.content, "Network between-round teams", responses, false);
    frontend::finish_classic_list_scroll(inner, scroll, rows.view, rows.offset, rows.content.min_rect().max.y);
    return cue;
}

// Runs the whole frame in order: the record is updated first, the controls read it, and the cue,
// the focus order and the request follow. It returns nothing when there is no snapshot to show.
std::optional<game_lobby::PlayersPageOutcome> between_round_page(BetweenRoundView& view, ui::Ui& ui, ui::Pos2 origin) {
    using namespace between_parts;
    // 1. The snapshot.
    std::optional<game_lobby::LobbySnapshot> snapshot = view.snapshot ? view.snapshot() : std::nullopt;
    // Leaves before anything is drawn or the record is touched.
    if (!snapshot) return std::nullopt;
    const bool host = snapshot->is_host;

    // 2. The layout on the host's or the joiner's template.
    std::optional<frontend_menu::DialogTemplate> dialog;
    // The bundle, its dialogs and the template may each be absent. The layout is then built
    // without a template and the controls use their fallback rectangles.
    if (view.panel.bundle && view.panel.bundle->dialogs)
        if (const auto it = view.panel.bundle->dialogs->find(host ? kHostTemplate : kJoinerTemplate);
            it != view.panel.bundle->dialogs->end())
            dialog = it->second;
    frontend::original_template_fonts(ui, dialog ? dialog->font : std::nullopt);
    frontend::frontend_ui::apply_classic_style(ui);
    const frontend::Layout layout(dialog, origin);

    // 3-5. The rows, the recipients and the new lines.
    if (snapshot->setup && view.rebuild_team_rows) view.rebuild_team_rows(*snapshot->setup);
    prune_recipients(view.record, *snapshot);
    // Later writers win: a new line sets the cue first, a tab click may replace it, and a
    // recipient change may replace that.
    std::optional<std::uint32_t> cue;
    follow_new_lines(view.record, *snapshot, cue);

    // 6-12. The controls.
    game_lobby::LobbyRequest request;
    chat_tabs(view, ui, layout, host, cue);
    transcript(view, ui, layout, host, *snapshot);
    members(view, ui, layout, host, *snapshot, cue);
    const std::vector<ui::Id> before_teams = ui.ctx().declared_focus_ids();
    const std::optional<std::uint32_t> row_cue = between_team_list(
        ui, view.panel, frontend::dialog_control_rect(layout, kTeamList, fallback(host, kTeamList)), view.record);
    layout.register_declared(kTeamList, before_teams, ui);
    chat_entry(view, ui, layout, host, *snapshot, request);
    received_landscape_preview(view.preview, ui,
                               frontend::dialog_control_rect(layout, kPreview, fallback(host, kPreview)),
                               snapshot->setup.get());
    if (host) go_button(view, ui, layout, *snapshot, request);

    // 13. At most one cue.
    if (!cue) cue = row_cue;
    if (cue && view.request_cue) (void)view.request_cue(*cue);

    // 14-16. The focus order, the request and the outcome.
    layout.finish(ui);
    // A frame in which nothing was asked for makes no call.
    if (!request.empty() && view.handle_lobby_request) view.handle_lobby_request(request);
    // Read from the snapshot taken at the start, so the effect of this frame's request can show in
    // a later frame at the earliest.
    return game_lobby::players_page_outcome(*snapshot);
}

}  // namespace kx::client::multiplayer_pages::between_round
