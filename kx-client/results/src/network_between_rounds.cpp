// The network variant of the modern between-rounds page: the room's round
// victories beside its chat, the host's and players' start controls, and the
// leave confirmation. It draws from the room's view and hands back what the
// player asked for; the session performs the lobby requests.
#include <algorithm>

#include <fmt/format.h>

#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/menu_kit/menu_frame.hpp"
#include "kx/client/menu_kit/menu_rows.hpp"
#include "kx/client/menu_kit/menu_shapes.hpp"
#include "kx/client/menu_kit/menu_text.hpp"
#include "kx/client/menu_kit/menu_widgets.hpp"
#include "kx/client/menu_kit/option_row.hpp"
#include "kx/client/results/modern_results_memory.hpp"
#include "kx/client/results/modern_results_page.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::results {
namespace {

using Act = between_rounds::Act;
using menu::MenuFrame;
using menu::MenuTextStyle;

constexpr ui::Color32 kCrimson{138, 13, 34, 255};
constexpr ui::Color32 kBrown{107, 58, 18, 255};
constexpr ui::Color32 kDarkBrown{58, 26, 8, 255};
// Alpha 115 of 255 keeps the leader band partly see-through, so the panel still shows behind the
// row's text.
constexpr ui::Color32 kLeader{255, 207, 63, 115};
constexpr std::uint64_t kChatLimit = 99;

// Fills the panel from the top down with `y` as the cursor. Each paragraph returns the height it
// took, so a series line that wraps pushes the rows down instead of running into them.
void victories_card(MenuFrame& f, ui::Rect card, const RoomView& room) {
    const float u = f.u;
    const ui::Painter& painter = f.ui.painter();
    const ui::Rect inner = menu::paint_menu_titled_panel(f.ui, card, "Round victories", u);
    float y = inner.min.y;
    if (room.standing) {
        const std::string line = victories_series_line(*room.standing);
        y += menu::paint_heard_menu_paragraph(f.ui, ui::Id::from_text("menu-rounds-series"), line,
                                              room.standing->winner ? kCrimson : kBrown, inner.min.x, y, inner.width(),
                                              0.85f * u) +
             0.6f * u;
    }
    const std::vector<RoundVictoryRow> rows = sorted_victory_rows(room.rows);
    // Without rows there is nothing to rank or highlight, so a hint takes their place, below the
    // series line if there is one.
    if (rows.empty()) {
        menu::paint_heard_menu_paragraph(f.ui, ui::Id::from_text("menu-rounds-no-teams"),
                                         "The teams appear once the host's Setup arrives.", kBrown, inner.min.x, y,
                                         inner.width(), 0.85f * u);
        return;
    }
    // Taken from the sorted rows, not from room.rows, so that leaders[i] and rows[i] speak of the
    // same team.
    const std::vector<bool> leaders = highlighted_victory_rows(rows);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ui::Rect r{{inner.min.x, y}, {inner.max.x, y + 2.2f * u}};
        // A row that would not fit whole is left out along with those after it, and none of them
        // gets a widget. Rows are 2.2u high with a 0.2u gap: in 10u of height without a series
        // line, the fourth ends at 9.4u and is shown, while the fifth would end at 11.8u and stops
        // the loop.
        if (r.max.y > inner.max.y) break;
        if (leaders[i])
            menu::paint_filled_polygon(painter, menu::rounded_rect_points(r, 0.5f * u), menu::MenuFill::solid(kLeader));
        // The test is for a present count, not for a nonzero one: zero wins read "0", and the dash
        // stands for a count that is not there.
        const std::string count = rows[i].wins ? fmt::format("{}", *rows[i].wins) : std::string("—");
        const float cy = r.center().y;
        menu::paint_menu_text(painter, rows[i].name, MenuTextStyle::display(kDarkBrown), r.min.x + 0.6f * u,
                              cy - 0.5f * u, u);
        // Measured first because the count is right-aligned: its left edge is the row's right edge
        // less 0.6u and the measured width.
        const ui::Vec2 cs = menu::measure_menu_text(f.ui.ctx(), count, MenuTextStyle::display(kCrimson), u);
        menu::paint_menu_text(painter, count, MenuTextStyle::display(kCrimson), r.max.x - 0.6f * u - cs.x,
                              cy - cs.y / 2, u);
        // Name and count are painted as two separate texts; this widget joins them into one label
        // for the whole row, such as "Red: 3 round wins". The id follows the row's position, so
        // after a change in the order it belongs to another team.
        menu::register_menu_widget(f.ui, ui::Id::with_number("menu-rounds-team", i), r, ui::WidgetType::Label,
                                   fmt::format("{}: {} round wins", rows[i].name, count), true);
        y = r.max.y + 0.2f * u;
    }
}

// Edits `draft` in place and reports a send only as an act. SendChat carries no text, so the
// message is whatever the caller's string holds when it handles the act.
void chat_card(MenuFrame& f, ui::Rect card, const RoomView& room, std::string& draft, std::vector<Act>& acts) {
    const float u = f.u;
    const ui::Rect inner = menu::paint_menu_titled_panel(f.ui, card, "Chat", u);
    std::vector<menu::ChatLine> lines;
    for (const auto& l : room.chat) lines.push_back({0, l});
    // The log stops 3.4u above the panel's bottom: 2.8u for the input line and a 0.6u gap.
    menu::paint_chat_log(f.ui, ui::Id::from_text("menu-rounds-chat-log"),
                         {inner.min, {inner.max.x, inner.max.y - 3.4f * u}}, lines,
                         "Good game! Say something to the other players.", u);
    const float y = inner.max.y - 2.8f * u;
    const ui::Id field = ui::Id::from_text("menu-rounds-chat");
    // Read before the field runs, so that Enter is judged by the focus the field had when the
    // frame reached it, even if handling the key changes that focus.
    const bool focused = f.ui.ctx().has_focus(field);
    menu::menu_text_edit(f, field, {{inner.min.x, y}, {inner.max.x - 6.4f * u, y + 2.8f * u}}, draft,
                         "Message the game…", kChatLimit, false);
    const menu::MenuInteraction send = menu::menu_option_row(
        f, ui::Id::from_text("menu-rounds-send"), {{inner.max.x - 6.0f * u, y}, {inner.max.x, y + 2.8f * u}}, "Send",
        3, !room.starting);
    // A draft of white space alone sends nothing.
    const bool text = std::ranges::any_of(draft, [](char c) { return c != ' ' && c != '\t' && c != '\n' && c != '\r'; });
    // `starting` is tested again here because Enter in the field does not pass through the Send
    // button and its enabled flag.
    if (!room.starting && text && (send.activated || menu::enter_pressed_this_frame(f.ui, focused)))
        acts.push_back({Act::Kind::SendChat, false});
}

// Draws the card and only reports the choice: `memory` is const here, and the flag that keeps the
// card open is changed by the caller when it works through the acts.
void leave_confirmation(MenuFrame& f, ui::Rect page, const ModernResultsMemory& memory, std::vector<Act>& acts) {
    const float u = f.u;
    // The card's buttons join one focus group above the page's; from the
    // next frame on the page's own take no input while it is open.
    const std::uint32_t page_order = f.focus.order;
    f.focus.order += 1;
    // The maximum keeps a higher modal order that was already asked for in this frame.
    f.focus.modal_next = std::max(f.focus.modal_next, f.focus.order);
    const ui::Rect card = menu::paint_menu_title_card(f, page, {26.0f * u, 10.0f * u}, "Leave the game?",
                                                      std::nullopt, memory.leave_opened_at);
    float y = card.min.y;
    y += menu::paint_heard_menu_paragraph(f.ui, ui::Id::from_text("menu-rounds-leave-text"),
                                          "You return to the Online menu; the others play on.", kBrown, card.min.x, y,
                                          card.width(), 0.9f * u) +
         0.8f * u;
    // Two equal buttons with 0.6u between them: a card 24.6u wide gives 12u each.
    const float half = (card.width() - 0.6f * u) / 2;
    const menu::MenuInteraction stay = menu::menu_option_row(
        f, ui::Id::from_text("menu-rounds-stay"), {{card.min.x, y}, {card.min.x + half, y + 2.6f * u}}, "Stay", 1, true);
    const menu::MenuInteraction leave =
        menu::menu_option_row(f, ui::Id::from_text("menu-rounds-confirm-leave"),
                              {{card.max.x - half, y}, {card.max.x, y + 2.6f * u}}, "Leave", 0, true);
    menu::remember_focus_order(f, ui::Id::from_text("menu-rounds-stay"));
    if (stay.activated) acts.push_back({Act::Kind::Stay, false});
    if (leave.activated) acts.push_back({Act::Kind::Leave, false});
    // Put back so that widgets drawn later in the frame do not join the card's focus group.
    f.focus.order = page_order;
}

}  // namespace

// Drawing only collects acts; the loop at the end carries them out. `memory` therefore stays the
// same while the page is drawn, and a confirmation asked for in this frame first appears in the
// next one.
std::vector<Act> network_between_rounds(MenuFrame& f, ui::Rect page, const RoomView& room,
                                        ModernResultsMemory& memory, std::string& chat_draft) {
    const float u = f.u;
    std::vector<Act> acts;
    const float row_h = 2.8f * u;
    const float status_h = 1.6f * u;
    // Leaves room for the action row, the status line and two gaps of 0.6u. On a page 40u high the
    // cards end at 34.4u, the buttons span 35.2u less 0.2u to 37.8u, and the status starts at
    // 38.4u.
    const float cards_bottom = page.max.y - row_h - status_h - 1.2f * u;
    const float split = page.min.x + 0.42f * page.width();
    // Under the leave card the page takes no input, and the screen reader
    // hears it blocked.
    menu::PageUnderModal under_card(f);
    victories_card(f, {page.min, {split - 0.6f * u, cards_bottom}}, room);
    chat_card(f, {{split + 0.6f * u, page.min.y}, {page.max.x, cards_bottom}}, room, chat_draft, acts);

    // The action row.
    float x = page.min.x;
    const float y = cards_bottom + 0.6f * u;
    // Each call moves `x` on by 9.6u, the 9u button and its gap. The callers test their condition
    // before the call, so a button that does not apply is neither drawn nor leaves a hole in the
    // row.
    const auto button = [&](std::string_view id, std::string_view label, bool enabled, std::uint8_t look) {
        const menu::MenuInteraction in =
            menu::menu_option_row(f, ui::Id::from_text(id), {{x, y}, {x + 9.0f * u, y + row_h}}, label, look, enabled);
        x += 9.6f * u;
        return in;
    };
    // Once the next round is starting, Leave goes out at once without the confirmation; Back below
    // follows the same rule.
    if (button("menu-rounds-leave", "Leave", true, 2).activated)
        acts.push_back({room.starting ? Act::Kind::Leave : Act::Kind::AskToLeave, false});
    if (room.host) {
        const bool go_enabled = !room.start_refusal && !room.unapplied && !room.starting;
        const menu::MenuInteraction go = button("menu-rounds-go", "Go!", go_enabled, 1);
        if (go.activated && go_enabled) {
            acts.push_back({Act::Kind::Start, false});
        } else if (go.focused && !go_enabled && (f.focus.activate || go.pointer == 1)) {
            // Pressing the disabled Go! explains itself. Unapplied changes are named first, even
            // when there is a refusal as well.
            if (room.unapplied)
                menu::show_menu_notice(f, "Apply your changes first", "Everyone confirms them again");
            else
                menu::show_menu_notice(f, "Not ready to start", room.start_refusal.value_or(""));
        }
        if (room.unapplied && button("menu-rounds-apply", "Apply", true, 0).activated)
            acts.push_back({Act::Kind::Apply, false});
    }
    if (room.replay_saveable && button("menu-rounds-replay", "Save replay", true, 0).activated)
        acts.push_back({Act::Kind::SaveReplay, false});
    // A copy, since the room's view is const. The checkbox flips the copy and the act carries the
    // new value; the page shows it only when the room's view does.
    bool ready = room.ready;
    if (menu::menu_checkbox_row(f, ui::Id::from_text("menu-rounds-ready"), {{x, y}, {x + 9.0f * u, y + row_h}},
                                "Ready", ready, room.ready_changeable && !room.starting))
        acts.push_back({Act::Kind::SetReady, ready});
    menu::remember_focus_order(f, ui::Id::from_text(room.host ? "menu-rounds-go" : "menu-rounds-ready"));

    // The first that applies wins: the start of the round, the page's own message, the room's
    // status, then a default for host or player.
    std::string status;
    if (room.starting)
        status = "Starting the next round…";
    else if (!memory.status_message.empty())
        status = memory.status_message;
    else if (room.status)
        status = *room.status;
    else
        status = room.host ? "Press Go! for the next round." : "Waiting for the host to start the next round.";
    menu::paint_heard_menu_text(f.ui, ui::Id::from_text("menu-rounds-status"), status, MenuTextStyle::body(kBrown),
                                page.min.x, y + row_h + 0.6f * u, 0.85f * u);

    // Has to end before the confirmation is drawn, or the card would be blocked with the page.
    under_card.end();
    if (memory.leave_confirmation) leave_confirmation(f, page, memory, acts);
    // Cleared once used, so that the same press is not taken again later. With the card open Back
    // means Stay, otherwise it acts like the Leave button.
    if (f.focus.back && !f.modal_open) {
        f.focus.back = false;
        if (memory.leave_confirmation)
            acts.push_back({Act::Kind::Stay, false});
        else
            acts.push_back({room.starting ? Act::Kind::Leave : Act::Kind::AskToLeave, false});
    }
    f.prompts = {{0, "Select"}, {1, memory.leave_confirmation ? "Stay" : "Leave"}};

    // The page's own steps; the lobby requests go back to the caller.
    std::vector<Act> lobby;
    for (const Act& a : acts) {
        switch (a.kind) {
            case Act::Kind::AskToLeave:
                f.cues.push_back(2);
                memory.leave_confirmation = true;
                memory.leave_opened_at = f.time;
                break;
            case Act::Kind::Stay:
                f.cues.push_back(2);
                memory.leave_confirmation = false;
                break;
            case Act::Kind::Leave:
                f.cues.push_back(2);
                // Leave also closes the card, so it is not still open if the page is drawn again.
                memory.leave_confirmation = false;
                lobby.push_back(a);
                break;
            case Act::Kind::Start:
                f.cues.push_back(8);
                lobby.push_back(a);
                break;
            // SendChat, Apply, SaveReplay and SetReady pass through unchanged and add no cue here.
            default: lobby.push_back(a); break;
        }
    }
    return lobby;
}

}  // namespace kx::client::results
