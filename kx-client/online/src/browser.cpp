// The games and rooms browser: its rows and chips by source, the header of
// each face, the scrolled list, the empty-list texts and the offline panel.
#include "kx/client/online/browser.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/menu_kit/menu_frame.hpp"
#include "kx/client/menu_kit/menu_shapes.hpp"
#include "kx/client/menu_kit/menu_state.hpp"
#include "kx/client/menu_kit/menu_text.hpp"
#include "kx/client/menu_kit/menu_widgets.hpp"
#include "kx/client/menu_kit/option_row.hpp"
#include "kx/client/network_transport/join_address.hpp"
#include "kx/client/online/online_screen.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"

#include "online_look.hpp"

namespace kx::client::online {

using menu::MenuFrame;
using menu::MenuInteraction;

namespace {

// Colour of the lobby service's own problem text, the last paragraph of the offline panel.
constexpr ui::Color32 kProblemInk{107, 58, 18, 204};
constexpr ui::Color32 kRuleInk{183, 141, 72, 204};
constexpr std::uint32_t kPanelKind = 21;
constexpr std::uint32_t kOfflineArt = 446;

// A listing matches when it gives both numbers and both equal this program's. A listing that
// leaves one out counts as another version, and so does a newer one: the test is equality, not a
// minimum.
bool advertised_version(std::optional<std::uint32_t> rules, std::optional<std::uint16_t> protocol) {
    return rules && protocol && *rules == network_discovery::kListingRules &&
           *protocol == network_discovery::kListingProtocol;
}

// The id comes from the row's place in the list, not from the game in it. When the listings
// change, focus therefore stays on the place. draw_rows finds the focused row by comparing against
// these same ids, so both uses must go through this function.
ui::Id row_id(std::size_t i) { return ui::Id::with(ui::Id::make("online-game"), static_cast<std::uint64_t>(i)); }

// For a press that is turned down: cue and notice together. An empty detail leaves the title to
// say it.
void browser_refuse(MenuFrame& frame, std::string_view title, std::string_view detail) {
    frame.cues.push_back(kCueRefusal);
    menu::show_menu_notice(frame, std::string(title), std::string(detail));
}

// Speaks for a disabled control that has focus. A press gives the cue and the notice; focus
// arriving without the pointer over the control gives the notice alone; a resting pointer gives
// neither. An enabled control returns at once, so callers can pass any interaction here.
void explain_busy(MenuFrame& frame, const MenuInteraction& in) {
    if (in.enabled || !in.focused) return;
    const bool activated = in.pointer != 0 || frame.focus.activate;
    if (activated) frame.cues.push_back(kCueRefusal);
    // Resting navigation says so once, as it arrives (see the Online screen).
    if (activated || (in.focus_arrived && !in.hovered))
        menu::show_menu_notice(frame, "Just a moment", "The lobby service is answering");
}

// Text at `start` points, one point smaller at a time until it fits `room`,
// not below 8 points.
void paint_fitted(MenuFrame& frame, std::string_view text, ui::Color32 colour, float x, float y, float start,
                  float room) {
    const auto style = menu::MenuTextStyle::body(colour);
    const float size = menu::fit_menu_text_size(frame.ui.ctx(), text, style, start, room);
    menu::paint_menu_text(frame.ui.painter(), text, style, x, y, size);
}

// The same for a header's text that no control reads: it gets a node of its own.
void paint_heard_fitted(MenuFrame& frame, ui::Id id, std::string_view text, ui::Color32 colour, float x, float y,
                        float start, float room) {
    const auto style = menu::MenuTextStyle::body(colour);
    const float size = menu::fit_menu_text_size(frame.ui.ctx(), text, style, start, room);
    menu::paint_heard_menu_text(frame.ui, id, text, style, x, y, size);
}

// The search restarts: the socket closed, the answers dropped.
void refresh_lan(OnlineShell& shell) {
    if (shell.restart_lan_search) shell.restart_lan_search();
    // The header is drawn before the rows, so after a press on Refresh browser_rows finds null in
    // this same frame and draw_rows paints the empty-list text instead of reading answers that are
    // gone.
    shell.lan_games = nullptr;  // the answers went with the search
}

// Does not look for a running operation itself. The callers do: the header disables its button and
// the offline panel tests lobby_operation_in_flight before calling.
void refresh_internet(OnlineShell& shell) {
    shell.searched = true;
    if (shell.find_games) shell.find_games();
}

struct Header {
    ui::Rect rect;
    float bottom = 0.0f;
};

// Refresh is fixed to the right edge; the title and the nearby players share what is left of it.
void draw_local_header(OnlineShell& shell, MenuFrame& frame, ui::Rect h) {
    const float u = frame.u;
    const ui::Rect refresh{{h.max.x - 6.0f * u, h.min.y + 0.2f * u}, {h.max.x, h.max.y - 0.2f * u}};
    // The fit below gets at least 2u, so a very narrow header does not ask for a zero or negative
    // width.
    const float title_room = refresh.min.x - h.min.x;
    paint_heard_fitted(frame, ui::Id::make("online-header-title"), "Local network", look::kBodyInk, h.min.x, h.min.y + 0.5f * u, 1.15f * u,
                 std::max(title_room, 2.0f * u));
    // Measured at the full 1.15u even if the title was painted smaller. A title that had to shrink
    // then fills the space up to Refresh by this measure, and the nearby text is left out.
    const float title_w =
        menu::measure_menu_text(frame.ui.ctx(), "Local network", menu::MenuTextStyle::body(look::kBodyInk), 1.15f * u)
            .x;
    const float left = h.min.x + title_w + 0.8f * u;
    // The nearby text needs more than 3u between the title and Refresh. It is fitted to that gap
    // less 0.4u, which keeps it off the button.
    if (refresh.min.x - left > 3.0f * u) {
        // A list means names, joined as in "Nearby: Ann, Bo"; a plain string is the presence error
        // and is shown without the prefix.
        const auto near = nearby_players(shell);
        std::string text;
        if (const auto* names = std::get_if<std::vector<std::string>>(&near)) {
            text = "Nearby: ";
            for (std::size_t i = 0; i < names->size(); ++i) text += (i > 0 ? ", " : "") + (*names)[i];
        } else {
            text = std::get<std::string>(near);
        }
        paint_heard_fitted(frame, ui::Id::make("online-header-nearby"), text, look::kSecondaryInk, left, h.min.y + 0.7f * u, 0.8f * u,
                     refresh.min.x - left - 0.4f * u);
    }
    // Stays enabled while a lobby operation runs, because the local search does not go through the
    // lobby service.
    if (menu::menu_option_row(frame, ui::Id::make("online-refresh"), refresh, "Refresh", look::kLookFramed, true)
            .activated)
        refresh_lan(shell);
}

// Two faces. In a room: Up, the room's path and the chat button, then an early return. In the
// public lobby: the title, Refresh and + Room, with both buttons disabled while a lobby operation
// is in flight.
void draw_internet_header(OnlineShell& shell, MenuFrame& frame, ui::Rect h, const std::optional<OnlineRoom>& room) {
    const float u = frame.u;
    const bool in_flight = lobby_operation_in_flight(shell);
    if (room) {
        const ui::Rect up{{h.min.x, h.min.y + 0.2f * u}, {h.min.x + 4.6f * u, h.max.y - 0.2f * u}};
        const ui::Rect chat{{h.max.x - 9.0f * u, h.min.y + 0.2f * u}, {h.max.x, h.max.y - 0.2f * u}};
        const std::string title = "Public lobby / " + room->view.name;
        const float x = up.max.x + 0.7f * u;
        paint_heard_fitted(frame, ui::Id::make("online-header-title"), title, look::kBodyInk, x, h.min.y + 0.5f * u, 1.15f * u,
                     std::max(chat.min.x - x, 2.0f * u));
        if (menu::menu_option_row(frame, ui::Id::make("online-room-up"), up, "‹ Up", look::kLookFramed, true)
                .activated) {
            leave_room(shell);
            // The public list and a room's list share this scroll position, so it goes back to the
            // top for the list that comes next. The `room` copy was taken before the header was
            // drawn, so the rest of this frame still shows the old room's games.
            shell.menu.online.browser_scroll = 0;
        }
        if (menu::menu_option_row(frame, ui::Id::make("online-room-chat"), chat, "Chat & players", look::kLookFramed,
                                  true)
                .activated)
            open_online_overlay(shell, frame, static_cast<std::uint8_t>(menu::OnlineOverlay::Room));
        return;
    }
    const ui::Rect add{{h.max.x - 5.4f * u, h.min.y + 0.2f * u}, {h.max.x, h.max.y - 0.2f * u}};
    // Laid out leftwards from + Room: a 0.6u gap, then 6u of button.
    const ui::Rect refresh{{add.min.x - 0.6f * u - 6.0f * u, add.min.y}, {add.min.x - 0.6f * u, add.max.y}};
    paint_heard_fitted(frame, ui::Id::make("online-header-title"), "Public lobby", look::kBodyInk, h.min.x, h.min.y + 0.5f * u, 1.15f * u,
                 std::max(refresh.min.x - h.min.x, 2.0f * u));
    const MenuInteraction r =
        menu::menu_option_row(frame, ui::Id::make("online-refresh"), refresh, "Refresh", look::kLookFramed, !in_flight);
    if (r.activated) refresh_internet(shell);
    const MenuInteraction a =
        menu::menu_option_row(frame, ui::Id::make("online-room-add"), add, "+ Room", look::kLookFramed, !in_flight);
    explain_busy(frame, a);
    // The name gate comes before the dialog: without a pass the dialog stays closed, and the gate
    // itself tells the player why.
    if (a.activated && pass_name_gate(shell, frame))
        open_online_overlay(shell, frame, static_cast<std::uint8_t>(menu::OnlineOverlay::CreateRoom));
}

// The chips in reading order; the bottom of the last line.
float draw_room_chips(OnlineShell& shell, MenuFrame& frame, ui::Rect content, float top) {
    const float u = frame.u;
    const std::vector<RoomChip> chips = room_chips(shell.listings);
    // With no rooms the given top comes back unchanged, so the game list moves up and no empty
    // band remains.
    if (chips.empty()) return top;
    const bool in_flight = lobby_operation_in_flight(shell);
    float x = content.min.x;
    float y = top + 0.5f * u;
    for (std::size_t i = 0; i < chips.size(); ++i) {
        const RoomChip& chip = chips[i];
        const std::string label = chip.password ? chip.name + " · Password" : chip.name;
        // A chip is its label plus 2u of padding, capped at the content width so that a long room
        // name cannot run past the panel.
        const float w = std::min(
            menu::measure_menu_text(frame.ui.ctx(), label, menu::MenuTextStyle::body(look::kBodyInk), 0.9f * u).x +
                2.0f * u,
            content.width());
        if (x > content.min.x && x + w > content.max.x) {
            x = content.min.x;
            y += 2.2f * u + 0.5f * u;
        }
        const ui::Rect r{{x, y}, {x + w, y + 2.2f * u}};
        // A room of another version keeps its chip but cannot be entered; the refusal below says
        // why.
        const bool enabled = !in_flight && chip.same_version;
        const MenuInteraction in =
            menu::menu_option_row(frame, ui::Id::with(ui::Id::make("online-room"), static_cast<std::uint64_t>(i)), r,
                                  label, look::kLookFramed, enabled);
        // Only a press is answered here, not focus arriving. While an operation runs the busy text
        // wins, even on a room of another version.
        if (!enabled && in.focused && (in.pointer != 0 || frame.focus.activate))
            browser_refuse(frame, in_flight ? "Just a moment" : "This room runs another version", {});
        // The flag `true` tells join_listing that the id is a room's; connect_or_join_listing
        // passes `false` for a game.
        if (in.activated && pass_name_gate(shell, frame) && shell.join_listing) shell.join_listing(chip.id, true);
        x += w + 0.5f * u;
    }
    return y + 2.2f * u;
}

// The checks run in a fixed order: the row's own mark, a running lobby operation, then the name
// gate. A closed game therefore says so even while the service is busy, and the player is not
// asked for a name for a game that cannot be joined.
void activate_row(OnlineShell& shell, MenuFrame& frame, const BrowserRow& row) {
    // Marked rows stay enabled in the list so that pressing one reaches this explanation. A mark
    // is either the closed text or the other-version text, hence the two-way choice.
    if (row.mark) {
        browser_refuse(
            frame, *row.mark == kClosedMark ? "The host has closed the door" : "This game runs another version", {});
        return;
    }
    // Applies to local network rows as well, since the test does not look at the row's source.
    if (lobby_operation_in_flight(shell)) {
        browser_refuse(frame, "Just a moment", "The lobby service is answering");
        return;
    }
    if (!pass_name_gate(shell, frame)) return;
    frame.cues.push_back(kCueBack);
    // Set before the join call, so the chosen title is already in place when the shell's callback
    // runs.
    shell.menu.online.chosen_listing = row.title;
    connect_or_join_listing(shell, row.target);
}

// Paints one row and changes nothing but the focus animation; interaction and activation belong to
// draw_rows. The columns are title, host, players and mark, in the arrays' order.
void paint_row(MenuFrame& frame, ui::Id id, const MenuInteraction& in, ui::Rect r, const BrowserRow& row,
               const float (&cols_x)[4], const float (&cols_w)[4]) {
    const float u = frame.u;
    const ui::Painter& painter = frame.ui.painter();
    const float focus =
        menu::animate_menu_value(frame.animations, ui::Id::child_str(id, "focus"), in.focused ? 1.0f : 0.0f, 6.0f);
    const auto outline = menu::rounded_rect_points(r, 0.6f * u);
    // The fill's opacity eases from 120 without focus to 200 with it. The red outline below does
    // not ease: it follows the focus of this frame.
    menu::paint_filled_polygon(
        painter, outline,
        menu::MenuFill::solid(ui::Color32{255, 250, 240, static_cast<std::uint8_t>(120 + 80 * focus)}));
    if (in.focused) menu::paint_menu_outline(painter, outline, ui::Color32{208, 33, 60, 255}, 2.0f);
    float title_x = cols_x[0];
    if (row.password) {
        const ui::Rect lock{{title_x, r.center().y - 0.5f * u}, {title_x + 0.9f * u, r.center().y + 0.5f * u}};
        painter.rect_filled(lock, ui::CornerRadius{}, look::kSecondaryInk);
        // The lock block pushes the title right by 1.6u. The title's room is counted from title_x
        // to the column's end, so it shrinks by the same amount and the title stays out of the
        // host column.
        title_x += 1.6f * u;
    }
    const float h = r.height();
    paint_fitted(frame, row.title, look::kBodyInk, title_x, r.min.y + 0.9f * u, 1.05f * u,
                 cols_x[0] + cols_w[0] - title_x);
    if (row.host) paint_fitted(frame, *row.host, look::kBodyInk, cols_x[1], r.min.y + 1.0f * u, 0.9f * u, cols_w[1]);
    if (row.players_known) {
        const std::string players = fmt::format("{} / {}", row.players, row.capacity);
        // With a watcher count the cell holds two lines, centred at 30% and 82% of the row's
        // height; without one the player count is centred alone. The subtracted 0.475u and 0.36u
        // are half of each text size. In a 3u row the lines start at 0.425u and 2.1u.
        const float y = row.watchers_known ? r.min.y + 0.3f * h - 0.475f * u : r.center().y - 0.475f * u;
        menu::paint_menu_text(painter, players, menu::MenuTextStyle::body(look::kBodyInk), cols_x[2], y, 0.95f * u);
        if (row.watchers_known)
            menu::paint_menu_text(painter, fmt::format("{} watching", row.watchers),
                                  menu::MenuTextStyle::body(look::kSecondaryInk), cols_x[2],
                                  r.min.y + 0.82f * h - 0.36f * u, 0.72f * u);
    }
    if (row.mark) {
        const auto style = menu::MenuTextStyle::body(look::kSecondaryInk);
        // Measured first because the mark is aligned to the right edge of the last column. It is
        // not fitted, so a longer text would grow to the left.
        const float w = menu::measure_menu_text(frame.ui.ctx(), *row.mark, style, 0.8f * u).x;
        menu::paint_menu_text(painter, *row.mark, style, cols_x[3] + cols_w[3] - w, r.center().y - 0.4f * u, 0.8f * u);
    }
}

// Draws the rule, the column heads and then either the empty-list text or the scrolled rows.
// Scrolling is settled before any row is placed, so each row is laid out from the final position.
void draw_rows(OnlineShell& shell, MenuFrame& frame, ui::Rect content, float top, bool local,
               const std::optional<OnlineRoom>& room) {
    const float u = frame.u;
    const ui::Painter& painter = frame.ui.painter();
    const float rule_y = top + 0.5f * u;
    painter.rect_filled({{content.min.x, rule_y}, {content.max.x, rule_y + 1.0f}}, ui::CornerRadius{}, kRuleInk);
    const float heads_y = rule_y + 0.6f * u;
    const float w = content.width();
    // The width less three gaps of u is split into 5.4 shares, the sum of the four factors below.
    // At a width of 57u a share is 10u, the columns are 21u, 13u, 11u and 9u, and with the gaps
    // they fill the 57u again. A changed factor needs the 5.4 changed with it.
    const float cu = (w - 3.0f * u) / 5.4f;
    float cols_w[4] = {2.1f * cu, 1.3f * cu, 1.1f * cu, 0.9f * cu};
    float cols_x[4];
    cols_x[0] = content.min.x;
    for (int i = 1; i < 4; ++i) cols_x[i] = cols_x[i - 1] + cols_w[i - 1] + u;
    // The fourth column, which holds the marks, has no head.
    static constexpr std::string_view kHeads[] = {"Games", "Host", "Players"};
    for (int i = 0; i < 3; ++i)
        menu::paint_heard_menu_caps(frame.ui, ui::Id::with(ui::Id::make("online-column-head"), static_cast<std::uint64_t>(i)),
                                    kHeads[i], look::kSecondaryInk, {cols_x[i], heads_y}, u);

    // Built afresh each frame, and used for painting and activation alike, so the row pressed is
    // the row shown.
    const std::vector<BrowserRow> rows = browser_rows(shell, local, room);
    const float first_top = heads_y + 1.5f * u;
    const float space = content.max.y - first_top;
    if (rows.empty()) {
        std::string text;
        if (local) {
            // Two tests: the pointer may be null, and the optional it points to may be empty. A
            // search error replaces the usual hint.
            text = shell.lan_error && *shell.lan_error
                       ? **shell.lan_error
                       : "No games on your network yet. Host one, or join by its enet:// address.";
        } else if (shell.pending &&
                   std::holds_alternative<multiplayer::PendingOperation::Search>(shell.pending->value)) {
            text = "Looking for games…";
        } else {
            text = room ? "No games in this room yet. Host one!" : "No games here yet. Host one!";
        }
        const float text_h =
            menu::paint_menu_paragraph(painter, text, look::kSecondaryInk, content.min.x, first_top, w, u);
        menu::register_menu_widget(frame.ui, ui::Id::make("online-browser-empty"),
                                   {{content.min.x, first_top}, {content.min.x + w, first_top + text_h}},
                                   ui::WidgetType::Label, text, true);
        return;
    }
    // A row is 3u high with 0.45u between rows, so n rows need 3.45u × n − 0.45u; adding the
    // missing last gap to the space makes it a plain division. For 10u of space, 10.45 / 3.45
    // gives 3 rows, which take 9.9u. At least one row is kept where less than a whole one fits.
    const std::size_t visible =
        std::max<std::size_t>(1, static_cast<std::size_t>(std::floor((0.45f * u + space) / (3.45f * u))));
    // Looked up before the rows interact, so this is the focus as it stood on entry. Focus that
    // moves to a row further down is followed by the scroll in the next frame.
    std::optional<std::size_t> focused;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (frame.focus.current == row_id(i)) focused = i;
    }
    // Counted in rows, not points, and kept in the menu's state between frames.
    std::size_t& scroll = shell.menu.online.browser_scroll;
    const ui::Rect list{{content.min.x, first_top}, {content.max.x, content.max.y}};
    bool wheel_up = false;
    bool wheel_down = false;
    frame.ui.ctx().with_input([&](ui::InputState& in) {
        if (in.pointer && list.contains(*in.pointer)) {
            // The wheel moves the list by one row a frame however large the delta is; movements of
            // half a point or less are ignored.
            wheel_up = in.scroll_delta.y > 0.5f;
            wheel_down = in.scroll_delta.y < -0.5f;
        }
    });
    // The test for 0 matters: the position is unsigned, so a step below 0 would wrap to a huge
    // number and the clamp would throw the list to its end. The step down needs no test, as the
    // clamp limits it.
    if (wheel_up && scroll > 0) --scroll;
    if (wheel_down) ++scroll;
    // Only keyboard or controller focus pulls the list: the pointer focuses
    // the row it rests on, which is on screen already.
    const bool navigated = !frame.focus.pointer_moved && !wheel_up && !wheel_down;
    // Also runs without any scrolling, because the list may have become shorter since the last
    // frame.
    scroll = clamp_browser_scroll(scroll, rows.size(), visible, navigated ? focused : std::nullopt);

    // Rows outside the shown range are not painted but still take part in focus, with a rectangle
    // just above or just below the list. That lets keyboard and controller focus move past the
    // edge, and the scroll then brings the row in. Skipping them here would end navigation at the
    // last shown row.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ui::Rect r;
        if (i < scroll) {
            r = {{list.min.x, list.min.y - 3.45f * u}, {list.max.x, list.min.y - 0.45f * u}};
        } else if (i >= scroll + visible) {
            r = {{list.min.x, list.max.y + 0.45f * u}, {list.max.x, list.max.y + 3.45f * u}};
        } else {
            const float y = first_top + static_cast<float>(i - scroll) * 3.45f * u;
            r = {{list.min.x, y}, {list.max.x, y + 3.0f * u}};
        }
        const MenuInteraction in = menu::menu_interact_focus(frame, row_id(i), r, menu::kFocusButton, true);
        const bool shown = i >= scroll && i < scroll + visible;
        // Only shown rows are painted and registered as widgets, so what is read out matches what
        // is on screen.
        if (shown) {
            paint_row(frame, row_id(i), in, r, rows[i], cols_x, cols_w);
            menu::register_menu_widget(frame.ui, row_id(i), r, ui::WidgetType::Button, browser_row_label(rows[i]),
                                       true);
        }
        if (in.activated) activate_row(shell, frame, rows[i]);
    }
}

// Takes the place of the header, chips and rows while the lobby service cannot be used. Everything
// is stacked from `y` downwards, each text pushing the next by the height it took, so the buttons
// sit below however many lines the texts wrap to.
void draw_offline_panel(OnlineShell& shell, MenuFrame& frame, ui::Rect content, const LobbyReachability& reach) {
    const float u = frame.u;
    const ui::Painter& painter = frame.ui.painter();
    const bool offline = reach.kind == LobbyReachability::Kind::Offline;
    const std::string_view title = offline ? "You're offline" : "Can't reach the lobby";
    const std::string_view body =
        offline ? "Internet games and rooms need a connection. Local battles, missions and local network games all "
                  "still work."
                : "You're connected, but the game lobby isn't answering. It may be back in a moment. Local network "
                  "games still work.";
    const float w = std::min(content.width(), 30.0f * u);
    const float x = content.center().x - w / 2.0f;
    float y = content.center().y - 9.0f * u;
    // The picture sways by 0.3u either way and holds still under reduced motion. The offset is
    // applied to the picture alone; the texts and buttons do not move.
    const float bob =
        frame.animations.reduced_motion ? 0.0f : static_cast<float>(std::sin(1.6 * frame.time)) * 0.3f * u;
    if (frame.paint_art)
        (void)frame.paint_art(frame.ui, kOfflineArt,
                              {{x + w / 2.0f - 2.5f * u, y + bob}, {x + w / 2.0f + 2.5f * u, y + 5.0f * u + bob}});
    // The picture's space is kept even when no paint_art is set.
    y += 5.5f * u;
    // Each text is read out where it is drawn.
    const auto say = [&](std::string_view key, std::string_view text, float top, float height) {
        menu::register_menu_widget(frame.ui, ui::Id::make(key), {{x, top}, {x + w, top + height}},
                                   ui::WidgetType::Label, std::string(text), true);
    };
    paint_fitted(frame, title, look::kBodyInk, x, y, 2.2f * u, w);
    say("online-offline-title", title, y, 2.2f * u);
    y += 3.0f * u;
    const float body_h = menu::paint_menu_paragraph(painter, body, look::kSecondaryInk, x, y, w, u);
    say("online-offline-body", body, y, body_h);
    y += body_h;
    // The service's problem text is shown only when the player has a connection; offline, the main
    // text already gives the reason.
    if (!offline && !reach.text.empty()) {
        y += 0.4f * u;
        const float problem_h = menu::paint_menu_paragraph(painter, reach.text, kProblemInk, x, y, w, 0.8f * u);
        say("online-offline-problem", reach.text, y, problem_h);
        y += problem_h;
    }
    y += u;
    const ui::Rect again{{x, y}, {x + w / 2.0f - 0.5f * u, y + 3.0f * u}};
    const ui::Rect lan{{x + w / 2.0f + 0.5f * u, y}, {x + w, y + 3.0f * u}};
    if (menu::menu_option_row(frame, ui::Id::make("online-try-again"), again, "Try again", look::kLookLarge, true)
            .activated) {
        // The probe comes first because it renews the offline flag, which the "Still offline"
        // notice below reads.
        probe_local_address(shell, frame.time);
        if (shell.online_tab == 2)
            refresh_lan(shell);
        else if (!lobby_operation_in_flight(shell))
            refresh_internet(shell);
        if (shell.menu.online.offline) menu::show_menu_notice(frame, "Still offline", "Check your connection");
    }
    if (menu::menu_option_row(frame, ui::Id::make("online-to-lan"), lan, "Play on local network", look::kLookFramed,
                              true)
            .activated) {
        frame.cues.push_back(kCueBack);
        frame.cues.push_back(kCueTab);
        switch_online_tab(shell, 2);
    }
}

}  // namespace

// `at` is the caller's cursor. It moves past each listing looked at, skipped ones included, so
// start it at 0 and call until nothing comes back. With a room, a hidden game and then a game A,
// the first call returns A and leaves `at` at 3; the second returns none.
std::optional<BrowserRow> next_public_game_row(std::span<const network_discovery::LobbyListing> listings,
                                               std::size_t& at) {
    while (at < listings.size()) {
        const network_discovery::LobbyListing& l = listings[at++];
        if (l.room || l.hidden) continue;
        BrowserRow row;
        row.target = JoinTarget{JoinTarget::Listing{l.id}};
        row.title = l.name;
        row.host = l.host;
        row.password = l.is_protected;
        // The counts are shown only if both are given. The test is for presence, so a game with 0
        // players still shows its count; the zeros filled in below for missing values are not
        // painted.
        row.players_known = l.players && l.capacity;
        row.players = l.players.value_or(0);
        row.capacity = l.capacity.value_or(0);
        row.watchers_known = l.watchers.has_value();
        row.watchers = l.watchers.value_or(0);
        // A locked game is marked closed even if its version differs too: a row carries one mark.
        if (l.locked)
            row.mark = std::string(kClosedMark);
        else if (!advertised_version(l.rules, l.protocol))
            row.mark = std::string(kOtherVersionMark);
        return row;
    }
    return std::nullopt;
}

// Rows from exactly one source: the local search, else the room the player is in, else the public
// listings. The order within the source is kept.
std::vector<BrowserRow> browser_rows(const OnlineShell& shell, bool local_network,
                                     const std::optional<OnlineRoom>& room) {
    std::vector<BrowserRow> rows;
    if (local_network) {
        // Null means no search is running, as right after refresh_lan; an empty result is not an
        // error here.
        if (shell.lan_games == nullptr) return rows;
        for (const network_lan::LanListing& g : *shell.lan_games) {
            BrowserRow row;
            row.target = JoinTarget{JoinTarget::Address{"enet://" + g.address.to_string()}};
            row.title = g.name;
            row.password = g.password_needed;
            row.players_known = true;
            row.players = g.players;
            row.capacity = g.capacity;
            if (!g.open)
                row.mark = std::string(kClosedMark);
            else if (!advertised_version(g.rules, g.protocol))
                row.mark = std::string(kOtherVersionMark);
            rows.push_back(std::move(row));
        }
        return rows;
    }
    if (room) {
        for (const RoomGame& g : room->games) {
            BrowserRow row;
            row.target = JoinTarget{JoinTarget::Address{g.join_address}};
            row.title = g.name;
            // A room's game names its host by member id. If no member has that id the host is not
            // set, and the row's host column stays blank.
            for (const RoomMember& m : room->view.members) {
                if (m.id == g.host_member) row.host = m.name;
            }
            row.password = g.password;
            row.players_known = true;
            row.players = g.players;
            row.capacity = g.capacity;
            // A room's game carries no version numbers, so closed is the one mark it can get.
            if (!g.open) row.mark = std::string(kClosedMark);
            rows.push_back(std::move(row));
        }
        return rows;
    }
    std::size_t at = 0;
    while (auto row = next_public_game_row(shell.listings, at)) rows.push_back(std::move(*row));
    return rows;
}

// The counterpart of next_public_game_row: it keeps the rooms that function skips, and both drop
// hidden listings. Rooms of another version are kept and flagged, for the chip to refuse.
std::vector<RoomChip> room_chips(std::span<const network_discovery::LobbyListing> listings) {
    std::vector<RoomChip> chips;
    for (const auto& l : listings) {
        if (!l.room || l.hidden) continue;
        chips.push_back({l.id, l.name, l.is_protected, advertised_version(l.rules, l.protocol)});
    }
    return chips;
}

// The row as one line for reading out, with unknown parts left out. A protected game gives "Duel,
// hosted by Ann, password 1 / 4, 2 watching".
std::string browser_row_label(const BrowserRow& row) {
    std::string label = row.title;
    if (row.host) label += ", hosted by " + *row.host;
    if (row.password) label += ", password";
    if (row.mark) label += ", " + *row.mark;
    if (row.players_known) label += fmt::format(" {} / {}", row.players, row.capacity);
    if (row.watchers_known) label += fmt::format(", {} watching", row.watchers);
    return label;
}

// Moves the list by the least that shows the focused row, then limits it to the last full page.
// With 10 rows, 4 visible and scroll 0, focus on row 6 gives 6 + 1 − 4 = 3, showing rows 3 to 6.
// Without focus, a scroll of 8 becomes 6.
std::size_t clamp_browser_scroll(std::size_t scroll, std::size_t rows, std::size_t visible,
                                 std::optional<std::size_t> focused) {
    if (focused) {
        if (*focused < scroll) scroll = *focused;
        if (*focused >= scroll + visible) scroll = *focused + 1 - visible;
    }
    // The comparison guards the unsigned subtraction: with fewer rows than places the limit is 0,
    // not a wrapped number. Limiting last means focus cannot push the list past its end either.
    const std::size_t most = rows > visible ? rows - visible : 0;
    return std::min(scroll, most);
}

void draw_games_browser(OnlineShell& shell, MenuFrame& frame, ui::Rect rect, bool local_network,
                        const LobbyReachability& reach) {
    const float u = frame.u;
    const ui::Rect panel{{rect.min.x + 1.2f * u, rect.min.y + 1.2f * u},
                         {rect.max.x - 1.2f * u, rect.max.y - 1.2f * u}};
    menu::paint_menu_paper_panel(frame.ui.painter(), panel, kPanelKind, u, frame.animations.high_contrast);
    const ui::Rect content{{panel.min.x + 1.4f * u, panel.min.y + 1.3f * u},
                           {panel.max.x - 1.4f * u, panel.max.y - 1.3f * u}};
    // Reachability matters to the Internet list alone; local games are shown whatever the lobby
    // service does.
    if (!local_network && reach.kind != LobbyReachability::Kind::Reachable) {
        draw_offline_panel(shell, frame, content, reach);
        return;
    }
    const ui::Rect header{content.min, {content.max.x, content.min.y + 2.4f * u}};
    // Asked for once and handed on, so the header and the rows describe the same room throughout
    // the frame. The local network face does not ask, and so lists local games even while the
    // player is in a room.
    const std::optional<OnlineRoom> room = local_network || !shell.room ? std::nullopt : shell.room();
    float below = header.max.y;
    if (local_network) {
        draw_local_header(shell, frame, header);
    } else {
        draw_internet_header(shell, frame, header, room);
        // Inside a room there are no chips, and the list starts right under the header.
        if (!room) below = draw_room_chips(shell, frame, content, below);
    }
    draw_rows(shell, frame, content, below, local_network, room);
}

// The one way into a game from a row: a listing is joined by its id through the lobby service, an
// address is connected to directly. Neither path reports back; a bad or refused address shows up
// in the status text.
void connect_or_join_listing(OnlineShell& shell, const JoinTarget& target) {
    if (const auto* listing = std::get_if<JoinTarget::Listing>(&target.value)) {
        if (shell.join_listing) shell.join_listing(listing->id, false);
        return;
    }
    const std::string& address = std::get<JoinTarget::Address>(target.value).text;
    // Stored before parsing, so an address that fails to parse is still kept in the direct address
    // entry.
    shell.direct_address = address;
    // Every address, listed or typed, is read before anything connects.
    if (auto parsed = network_transport::enet::JoinAddress::parse(address); !parsed) {
        shell.status = parsed.error().to_string();
        return;
    }
    if (!shell.connect_to_game) return;
    // The status changes only on a refusal; an accepted connection leaves it as it was.
    if (auto refused = shell.connect_to_game(address)) shell.status = std::move(*refused);
}

std::optional<RoomView> room_view(const OnlineShell& shell) {
    if (!shell.room) return std::nullopt;
    std::optional<OnlineRoom> room = shell.room();
    if (!room) return std::nullopt;
    // shell.room returns a fresh value, so its view can be moved out without touching the shell's
    // room; the games are dropped.
    return std::move(room->view);
}

void leave_room(OnlineShell& shell) {
    // The status text is set only when the callback says it left a room, so a call without a room
    // does not claim that one was left.
    if (!shell.leave_room_transport || !shell.leave_room_transport()) return;
    shell.status = "You left the room.";
}

// The alternative held tells the caller which it is: a list for names, possibly empty, or a string
// for the error. An error hides any names still held.
std::variant<std::vector<std::string>, std::string> nearby_players(const OnlineShell& shell) {
    if (shell.presence_error) return *shell.presence_error;
    return shell.nearby;
}

}  // namespace kx::client::online
