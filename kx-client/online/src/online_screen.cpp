// The Online screen's frame: its two faces, the housekeeping of the browser
// frame (searches, the address probe), the tabs, the left column with the
// join field and the status pill, and the lobby card with its overlay card.
#include "kx/client/online/online_screen.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include <fmt/format.h>

#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/menu_kit/menu_frame.hpp"
#include "kx/client/menu_kit/menu_shapes.hpp"
#include "kx/client/menu_kit/menu_state.hpp"
#include "kx/client/menu_kit/menu_text.hpp"
#include "kx/client/menu_kit/menu_value_rows.hpp"
#include "kx/client/menu_kit/menu_widgets.hpp"
#include "kx/client/menu_kit/option_row.hpp"
#include "kx/client/online/browser.hpp"
#include "kx/client/online/dialogs.hpp"
#include "kx/client/online/lobby_face.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/memory.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"

#include "online_look.hpp"

namespace kx::client::online {

using menu::MenuFrame;
using menu::MenuInteraction;
using menu::OnlineOverlay;
using menu::OnlineScreenState;

namespace {

// An alpha of 153 out of 255 is 60 per cent; the pill below uses 128, about half.
constexpr ui::Color32 kJoinPanelFill{20, 8, 2, 153};
constexpr ui::Color32 kPillFill{20, 8, 2, 128};
// Tab values are 0 and 2, with no tab for 1. They are stored in shell.online_tab, and
// refresh_online_listing in servers_dialog.cpp compares against a literal 2, so a changed value
// must change there too.
constexpr std::uint8_t kTabInternet = 0;
constexpr std::uint8_t kTabLocal = 2;

OnlineScreenState& screen_state(OnlineShell& shell) { return shell.menu.online; }

// The shared answer to an action that cannot go ahead: the refusal cue and a notice in the same
// frame. The views are copied into strings, so the caller's text need not outlive the call.
void refuse(MenuFrame& frame, std::string_view title, std::string_view detail) {
    frame.cues.push_back(kCueRefusal);
    menu::show_menu_notice(frame, std::string(title), std::string(detail));
}

// A disabled Host game or Quick join says why: with the cue when it was
// activated, without it while navigation rests on it.
void explain_disabled(MenuFrame& frame, const MenuInteraction& in, bool in_flight, const LobbyReachability& reach) {
    // An enabled button needs no reason, and a disabled one stays quiet until focus or the pointer
    // is on it.
    if (in.enabled || !(in.focused || in.hovered)) return;
    const bool activated = in.focused && (in.pointer != 0 || frame.focus.activate);
    // Navigation that rests here says why once, as it arrives: a notice
    // shown anew every frame would never run out, and the page would redraw
    // for as long as the focus rests on the button.
    const bool resting = in.focus_arrived && !in.hovered;
    if (!activated && !resting) return;
    // These defaults cover a pending operation. That case is tested first because a running search
    // makes lobby_reachability report Reachable, and the offline and unreachable wordings would
    // then be untrue.
    std::string_view title = "Just a moment";
    std::string_view detail = "The lobby service is answering";
    if (!in_flight) {
        title = reach.kind == LobbyReachability::Kind::Offline ? "You're offline" : "Can't reach the lobby";
        detail = "Host on the local network instead";
    }
    // The cue goes with a press alone; focus that merely comes to rest here gets the notice in
    // silence.
    if (activated) frame.cues.push_back(kCueRefusal);
    menu::show_menu_notice(frame, std::string(title), std::string(detail));
}

// Maps a slot to the string that backs it. Drafts held in optionals are created on first use, so a
// call can change state as well as look it up, and a reference from an earlier call should not be
// kept across other work on the shell.
std::string& slot_text(OnlineShell& shell, OnlineSlot slot) {
    OnlineScreenState& st = screen_state(shell);
    switch (slot) {
        case OnlineSlot::JoinText: return st.join_text;
        case OnlineSlot::GamePassword: return st.game_password_entry;
        case OnlineSlot::LobbyChat: return shell.lobby_chat_line;
        case OnlineSlot::RoomChat: return st.room_chat_line;
        case OnlineSlot::ServerLobby:
            // Both server slots share one pair, so whichever is asked for first fills both halves
            // from the saved servers. Later calls find the pair present and leave the typed text
            // alone.
            if (!shell.server_drafts) shell.server_drafts.emplace(shell.lobby_server, shell.relay_server);
            return shell.server_drafts->first;
        case OnlineSlot::ServerRelay:
            if (!shell.server_drafts) shell.server_drafts.emplace(shell.lobby_server, shell.relay_server);
            return shell.server_drafts->second;
        case OnlineSlot::RoomPassword: return shell.room_password_entry;
        case OnlineSlot::RoomName: return st.room_name_draft;
        case OnlineSlot::RoomPasswordDraft: return st.room_password_draft;
        case OnlineSlot::GameName: return st.game_name_draft;
        case OnlineSlot::GamePasswordDraft: return st.game_password_draft;
        case OnlineSlot::NameDraft:
            // The name draft starts empty, not as a copy of the current player name; the two
            // setting drafts below start the same way.
            if (!st.name_draft) st.name_draft.emplace();
            return *st.name_draft;
        case OnlineSlot::GamePort: return shell.game_port;
        case OnlineSlot::LanInterface: return shell.lan_interface;
        case OnlineSlot::LanSearch: return shell.lan_search;
        case OnlineSlot::ReplayPath: return shell.replay_path;
        case OnlineSlot::SettingName:
            if (!st.setting_name) st.setting_name.emplace();
            return *st.setting_name;
        case OnlineSlot::SettingPassword:
            if (!st.setting_password) st.setting_password.emplace();
            return *st.setting_password;
    }
    // Reached just for a value outside the enumerators; the join text stands in so that the
    // function still returns a valid reference.
    return st.join_text;
}

// Steps 1 to 6 of the browser frame's housekeeping.
void browser_housekeeping(OnlineShell& shell, MenuFrame& frame) {
    OnlineScreenState& st = screen_state(shell);
    const double now = frame.time;
    // The mark is cleared as it is seen, so the remembered focus and the chosen listing are
    // dropped once and not on every browser frame.
    if (st.lobby_entered_at) {
        st.lobby_entered_at.reset();
        frame.focus.clear_remembered();
        st.chosen_listing.reset();
    }
    // The browser is drawn when there is no session, so a question about leaving one has nothing
    // left to act on.
    if (st.overlay == OnlineOverlay::LeaveConfirm) st.overlay.reset();
    // Brings a stray value back to the Internet tab, for example 1 becomes 0, so that the code
    // after this can treat the tab as one of two.
    if (shell.online_tab != kTabInternet && shell.online_tab != kTabLocal) shell.online_tab = kTabInternet;
    const bool internet = shell.online_tab == kTabInternet;
    // The first search of the Internet tab. The flag is set before the call, so a search that
    // fails or has no handler is not started again every frame; switch_online_tab clears the flag
    // to ask for a new one.
    if (internet && !shell.searched && !shell.pending && !room_view(shell)) {
        shell.searched = true;
        if (shell.find_games) shell.find_games();
    }
    // browser_drawn_at still holds the time of the last browser frame here, so a long gap means
    // the browser was away and its list may be stale. The pending test also prevents a second
    // search if the one above has already set shell.pending. The time must be overwritten after
    // this comparison, or the gap would always be zero.
    if (st.browser_drawn_at && now - *st.browser_drawn_at > kReturnSearchSeconds && internet && !shell.pending) {
        shell.searched = true;
        if (shell.find_games) shell.find_games();
    }
    st.browser_drawn_at = now;
    // Probes on the first browser frame and again once more than kProbeSeconds have passed. The
    // result feeds lobby_reachability, which the frame asks right after the housekeeping.
    if (!st.address_checked_at || now - *st.address_checked_at > kProbeSeconds) probe_local_address(shell, now);
}

void draw_tabs(OnlineShell& shell, MenuFrame& frame, ui::Rect rect) {
    static constexpr std::string_view kLabels[] = {"Internet", "Local network"};
    // The tab bar counts positions 0 and 1 while the shell stores 0 and 2, so the value is
    // translated on the way in and again on the way out.
    std::size_t selected = shell.online_tab == kTabLocal ? 1 : 0;
    if (menu::menu_tab_bar(frame, ui::Id::make("online-tabs"), kLabels, selected, rect.center().x, rect.min.y))
        switch_online_tab(shell, selected == 1 ? kTabLocal : kTabInternet);
}

// The join by text: the grammar, the reachability, the name gate, then the
// shell's join.
void submit_join(OnlineShell& shell, MenuFrame& frame, const LobbyReachability& reach) {
    OnlineScreenState& st = screen_state(shell);
    // Nearly the test lobby_reachability makes, but without the offline check, which reaches
    // judge_join_text separately through reach. A search in flight counts as usable even if an
    // earlier problem is still recorded.
    const bool usable =
        shell.lobby_problem.kind == LobbyProblem::Kind::None ||
        shell.lobby_problem.kind == LobbyProblem::Kind::NotAsked ||
        (shell.pending && std::holds_alternative<multiplayer::PendingOperation::Search>(shell.pending->value));
    const JoinChoice choice = judge_join_text(st.join_text, reach, usable);
    if (choice.kind == JoinChoice::Kind::Refused) {
        // This time starts the shake that draw_left_column plays on the join panel.
        st.join_refused_at = frame.time;
        refuse(frame, choice.title, choice.detail);
        return;
    }
    // The name is asked for after the text has been judged, so unusable text is refused first.
    // Failing here leaves the join text as typed, ready for another press.
    if (!pass_name_gate(shell, frame)) return;
    // A join by text replaces any row picked in the list, so that choice is dropped before either
    // route starts.
    st.chosen_listing.reset();
    if (choice.kind == JoinChoice::Kind::Address) {
        connect_or_join_listing(shell, JoinTarget{JoinTarget::Address{choice.text}});
        return;
    }
    // join_with_code takes no argument, so the code has to be in the shell before the call.
    shell.join_code = choice.text;
    if (shell.join_with_code) shell.join_with_code();
}

void paint_status_pill(OnlineShell& shell, MenuFrame& frame, ui::Rect column, float top, float bottom_limit,
                       const LobbyReachability& reach) {
    if (shell.status.empty()) return;
    // A status that merely repeats the unreachable reason gets no pill. An unreachable state
    // without text cannot match, because an empty status has already returned above.
    if (reach.kind == LobbyReachability::Kind::Unreachable && shell.status == reach.text) return;
    const float u = frame.u;
    const ui::Context& ctx = frame.ui.ctx();
    const float wrap = column.width() - 2.0f * u;
    const float text_h = menu::measure_menu_paragraph(ctx, shell.status, 0.85f * u, wrap);
    // The text plus 0.7 u of padding above and below, cut so that the pill ends at least u above
    // the limit. With u = 10, text 30 high wants 44; from top 400 with a limit of 450 it gets 40.
    const float h = std::min(text_h + 1.4f * u, bottom_limit - u - top);
    // With 2 u or less there is no room for a readable line between the paddings, so nothing is
    // drawn.
    if (h <= 2.0f * u) return;
    const ui::Rect pill{{column.min.x, top}, {column.max.x, top + h}};
    const ui::Painter& painter = frame.ui.painter();
    menu::paint_filled_polygon(painter, menu::rounded_rect_points(pill, 0.8f * u), menu::MenuFill::solid(kPillFill));
    // The paragraph keeps its full measured height even when the pill was cut, so the clip keeps
    // the overflow from running over the Servers button.
    menu::paint_menu_paragraph(painter.with_clip_rect(pill), shell.status, look::kPaperInk, pill.min.x + u,
                               pill.min.y + 0.7f * u, wrap, 0.85f * u);
    // A screen reader reads the pill as its text.
    menu::register_menu_widget(frame.ui, ui::Id::make("online-status-pill"), pill, ui::WidgetType::Label, shell.status,
                               true);
}

void draw_left_column(OnlineShell& shell, MenuFrame& frame, ui::Rect page, float c, float t,
                      const LobbyReachability& reach) {
    OnlineScreenState& st = screen_state(shell);
    const float u = frame.u;
    const float x0 = page.min.x;
    const bool in_flight = lobby_operation_in_flight(shell);
    const bool local = shell.online_tab == kTabLocal;
    // Hosting on the local network does not need the lobby, so reach matters on the Internet tab
    // alone. A pending operation blocks both tabs.
    const bool may_host = !in_flight && (local || reach.kind == LobbyReachability::Kind::Reachable);

    const MenuInteraction host = menu::menu_option_row(
        frame, ui::Id::make("online-host"), {{x0, t}, {x0 + c, t + 3.0f * u}}, "Host game", look::kLookLarge, may_host);
    menu::remember_focus_order(frame, ui::Id::make("online-host"));
    explain_disabled(frame, host, in_flight, reach);
    // The name gate is asked only after a press, since it shows a notice and queues the player
    // card when the name is missing.
    if (host.activated && pass_name_gate(shell, frame)) open_online_overlay(shell, frame, 0);
    // Tracks the bottom of the last button so the join panel closes up when Quick join is absent:
    // the panel starts at t + 4 u on the local tab and at t + 7.6 u on the Internet tab.
    float below = t + 3.0f * u;
    if (!local) {
        const MenuInteraction quick =
            menu::menu_option_row(frame, ui::Id::make("online-quick"), {{x0, t + 4.0f * u}, {x0 + c, t + 6.6f * u}},
                                  "Quick join", look::kLookFramed, may_host);
        explain_disabled(frame, quick, in_flight, reach);
        if (quick.activated && pass_name_gate(shell, frame)) {
            st.chosen_listing.reset();
            if (shell.quick_join) shell.quick_join();
        }
        below = t + 6.6f * u;
    }

    // Join a friend, shaking for 0.4 s after a refusal.
    float shift = 0.0f;
    // The shake runs on elapsed time, so frames must keep coming until it ends; the repaint
    // request below sees to that. With reduced motion the shift stays zero and the panel stands
    // still.
    if (st.join_refused_at && frame.time - *st.join_refused_at < kShakeSeconds) {
        const double s = (frame.time - *st.join_refused_at) / kShakeSeconds;
        if (!frame.animations.reduced_motion) shift = join_panel_shake(s, u);
        frame.ui.ctx().request_repaint();
    }
    const float pt = below + u;
    // The shift moves both edges, and the heading, field and button are all placed from the panel,
    // so the whole group shakes together.
    const ui::Rect panel{{x0 + shift, pt}, {x0 + c + shift, pt + 7.3f * u}};
    const ui::Painter& painter = frame.ui.painter();
    menu::paint_filled_polygon(painter, menu::rounded_rect_points(panel, u), menu::MenuFill::solid(kJoinPanelFill));
    menu::paint_heard_menu_text(frame.ui, ui::Id::make("online-join-heading"), "Join a friend",
                                menu::MenuTextStyle::body(look::kPaperInk), panel.min.x + 1.2f * u, panel.min.y + u, u);
    const float ft = panel.min.y + u + 1.9f * u;
    // The field stops 6.6 u from the panel's right edge and the button starts at 6 u, which leaves
    // a gap of 0.6 u.
    const ui::Rect field{{panel.min.x + 1.2f * u, ft}, {panel.max.x - 6.6f * u, ft + 3.2f * u}};
    const FieldReport typed =
        online_text_field(shell, frame, ui::Id::make("online-join-field"), field, OnlineSlot::JoinText,
                          local ? "enet:// address" : "Invite code or address", 256, true);
    const ui::Rect join_rect{{panel.max.x - 6.0f * u, ft}, {panel.max.x - 1.2f * u, ft + 3.2f * u}};
    const MenuInteraction join =
        menu::menu_option_row(frame, ui::Id::make("online-join"), join_rect, "Join", look::kLookLarge, !in_flight);
    // Enter in the field does not pass through the disabled button, so the pending operation is
    // tested again for that route.
    if (join.activated || (typed.submitted && !in_flight)) submit_join(shell, frame, reach);

    const float y1 = page.max.y;
    const MenuInteraction servers =
        menu::menu_option_row(frame, ui::Id::make("online-servers"), {{x0, y1 - 2.6f * u}, {x0 + 8.0f * u, y1}},
                              "Servers…", look::kLookFramed, true);
    if (servers.activated) open_online_overlay(shell, frame, 3);

    // The pill takes just its left and right edges from this rectangle, so the zero heights do not
    // matter. Its limit is the top of the Servers button.
    paint_status_pill(shell, frame, {{x0, 0.0f}, {x0 + c, 0.0f}}, panel.max.y + u, y1 - 2.6f * u, reach);
}

// One browser frame in a fixed order. The housekeeping comes first because it settles the tab and
// the offline flag; reachability is then worked out once and handed to every part, so the parts
// agree within the frame.
void draw_browser_frame(OnlineShell& shell, MenuFrame& frame, ui::Rect rect) {
    browser_housekeeping(shell, frame);
    const LobbyReachability reach = lobby_reachability(shell);
    const float u = frame.u;
    const float w = rect.width();
    const float m = 0.02f * frame.ui.ctx().content_rect().width();
    // A third of the width after the gap, at least 18 u, but never more than 42 per cent, and the
    // last limit wins. With u = 10, a width of 1000 and a gap of 20 give about 327; a width of 400
    // and a gap of 8 give 131, raised to 180, then cut to 168.
    const float c = std::min(std::max((w - m) / 3.0f, 18.0f * u), 0.42f * w);
    const float t = rect.min.y + 4.6f * u;
    {
        // The guard covers the page's own widgets. The closing brace ends it before the dialogs
        // are drawn, so they must stay outside this block.
        const menu::PageUnderModal under_dialog(frame);
        draw_tabs(shell, frame, rect);
        draw_left_column(shell, frame, rect, c, t, reach);
        draw_games_browser(shell, frame, {{rect.min.x + c + m, t}, rect.max}, shell.online_tab == kTabLocal, reach);
    }
    frame.prompts = {{5, "Switch tab"}, {0, "Join"}, {1, "Back"}};
    draw_online_dialogs(shell, frame, rect);
}

}  // namespace

// A sine that fades out in a straight line as s runs from 0 to 1, about six swings of less than
// half a u. At s = 0.25 it is sin(10) × 0.5 × 0.75, about -0.2 u; at s = 1 it is zero, so the
// panel comes to rest without a jump.
float join_panel_shake(double s, float u) { return static_cast<float>(std::sin(40.0 * s) * 0.5 * u * (1.0 - s)); }

// online_text_field passes this answer on to the text edit. A new password slot must be added
// here, or its field is treated as ordinary text.
bool password_slot(OnlineSlot slot) {
    return slot == OnlineSlot::GamePassword || slot == OnlineSlot::RoomPassword ||
           slot == OnlineSlot::RoomPasswordDraft || slot == OnlineSlot::GamePasswordDraft ||
           slot == OnlineSlot::SettingPassword;
}

// Any pending operation counts, a search included. So during a search Host game is disabled even
// though lobby_reachability says Reachable.
bool lobby_operation_in_flight(const OnlineShell& shell) { return shell.pending.has_value(); }

LobbyReachability lobby_reachability(const OnlineShell& shell) {
    using K = LobbyProblem::Kind;
    const K kind = shell.lobby_problem.kind;
    // Offline is tested first and outranks a running search. The flag comes from the last address
    // probe, the problem kind from the lobby.
    if (shell.menu.online.offline || kind == K::Offline) return {LobbyReachability::Kind::Offline, {}};
    const bool searching =
        shell.pending && std::holds_alternative<multiplayer::PendingOperation::Search>(shell.pending->value);
    // A search under way hides the previous problem until it has an answer, so retrying does not
    // keep showing the old failure.
    if (kind == K::None || kind == K::NotAsked || searching) return {LobbyReachability::Kind::Reachable, {}};
    // Only a problem of kind Text carries words; the other kinds come back unreachable with an
    // empty text.
    return {LobbyReachability::Kind::Unreachable, kind == K::Text ? shell.lobby_problem.text : std::string()};
}

// Returns true when a name is set. Otherwise it refuses, queues the player card and returns false,
// and the action is not remembered: the player has to start it again once named.
bool pass_name_gate(OnlineShell& shell, MenuFrame& frame) {
    if (!shell.player_name.empty()) return true;
    refuse(frame, "Choose a player name", "Others see it in the lobby");
    shell.menu.queue(menu::Request::open_overlay(menu::MenuOverlay::PlayerCard));
    return false;
}

void probe_local_address(OnlineShell& shell, double now) {
    std::string text = shell.probe_address ? shell.probe_address() : network_lan::local_network_address();
    // Compared before the text is moved into the shell on the next line; the other way round the
    // test would read a moved-from string.
    shell.menu.online.offline = text == kUnavailableAddress;
    shell.local_address = std::move(text);
    shell.menu.online.address_checked_at = now;
}

// Moves to a tab and drops what belonged to the old one: the status, the selected listing and the
// scroll position. It also keeps shell.connection in step, 1 for Internet and 2 for local.
void switch_online_tab(OnlineShell& shell, std::uint8_t tab) {
    const std::uint8_t connection_before = shell.connection;
    shell.online_tab = tab;
    shell.status.clear();
    shell.listing_selection.reset();
    if (tab == kTabInternet) {
        // Makes browser_housekeeping search again. The tabs are drawn after the housekeeping, so
        // that happens on the next browser frame at the earliest.
        shell.searched = false;
        shell.connection = 1;
    } else {
        shell.connection = 2;
    }
    // Saved only when the connection really changed, so picking the current tab again writes
    // nothing.
    if (shell.connection != connection_before && shell.save_multiplayer_settings) shell.save_multiplayer_settings();
    shell.menu.online.browser_scroll = 0;
}

// The number is cast to OnlineOverlay without a range check, so callers must pass one of its
// values. An old dialog problem is cleared, and the opening time is what the dialogs hand to their
// title card.
void open_online_overlay(OnlineShell& shell, MenuFrame& frame, std::uint8_t overlay) {
    frame.cues.push_back(kCueOpen);
    shell.menu.online.dialog_problem.reset();
    shell.menu.online.overlay = static_cast<OnlineOverlay>(overlay);
    shell.menu.online.overlay_opened_at = frame.time;
}

FieldReport online_text_field(OnlineShell& shell, MenuFrame& frame, ui::Id id, ui::Rect rect, OnlineSlot slot,
                              std::string_view hint, std::size_t max_chars, bool dark) {
    OnlineScreenState& st = screen_state(shell);
    std::string& buffer = slot_text(shell, slot);
    // The text is moved out for the edit and put back afterwards, so the slot must not be read in
    // between.
    std::string text = std::move(buffer);
    const ui::Response r = menu::menu_text_edit(frame, id, rect, text, hint, max_chars, dark, password_slot(slot));
    // The slot may have moved while the field ran (a draft made on demand).
    slot_text(shell, slot) = std::move(text);
    FieldReport out;
    out.changed = r.changed;
    // Enter is judged by the field that held focus in the previous frame, so the press counts even
    // if the edit lets go of focus while handling it.
    const bool had_focus = st.previous_focused_field == id;
    if (r.has_focus()) st.focused_field = id;
    if (had_focus && menu::enter_pressed_this_frame(frame.ui, true)) {
        out.submitted = true;
        // Puts focus back on the field after Enter so the player can type on, and the record below
        // lets the next Enter count as well.
        frame.ui.ctx().with_memory([&](ui::Memory& memory) { memory.focus = r.id; });
        st.focused_field = id;
    }
    return out;
}

void draw_online_screen(OnlineShell& shell, MenuFrame& frame, ui::Rect rect) {
    OnlineScreenState& st = screen_state(shell);
    // Once a frame, however many passes it takes.
    const std::uint64_t frame_nr = frame.ui.ctx().cumulative_frame_nr();
    // A frame may be laid out in several passes. Without this guard a second pass would overwrite
    // the previous frame's field with the one just recorded, and online_text_field would misjudge
    // Enter.
    if (st.focus_frame != frame_nr) {
        st.focus_frame = frame_nr;
        st.previous_focused_field = std::exchange(st.focused_field, std::nullopt);
    }
    // A shell without a phase handler counts as having no session and gets the browser.
    const game_lobby::SessionPhase phase = shell.session_phase ? shell.session_phase() : game_lobby::SessionPhase::None;
    // During a match the screen draws nothing, though the focus record above has already moved on.
    if (phase == game_lobby::SessionPhase::Match) return;
    if (phase == game_lobby::SessionPhase::None) {
        // No lobby: its landscape picture and any worker's result go.
        st.landscape = {};
        draw_browser_frame(shell, frame, rect);
        return;
    }
    draw_lobby_face(shell, frame, rect);
}

}  // namespace kx::client::online
