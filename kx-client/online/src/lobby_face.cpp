// The lobby card and its overlay cards.
#include "kx/client/online/lobby_face.hpp"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/menu_kit/menu_frame.hpp"
#include "kx/client/menu_kit/menu_state.hpp"
#include "kx/client/menu_kit/menu_text.hpp"
#include "kx/client/menu_kit/option_row.hpp"
#include "kx/client/online/lobby/lobby_act.hpp"
#include "kx/client/online/lobby/lobby_page.hpp"
#include "kx/client/online/online_screen.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"

#include "online_look.hpp"

namespace kx::client::online {

using menu::MenuFrame;
using menu::OnlineOverlay;
using menu::OnlineScreenState;

namespace {

// Draws the lobby page on its card, puts at most one overlay card above it and handles Back.
// draw_lobby_face asks the shell for the current face and stops if there is none. The page, the
// overlay card and the Back key append to one list of acts, which is applied once at the end,
// after everything has been drawn. Which card shows is worked out from the face and the overlay
// state each frame, not stored. cancel_lobby_step ends the session step and leaves a status text
// that fits what was interrupted.
ui::Rect centred(ui::Rect area, float w, float h) {
    const ui::Pos2 c = area.center();
    return {{c.x - w / 2.0f, c.y - h / 2.0f}, {c.x + w / 2.0f, c.y + h / 2.0f}};
}

// Step 1: a create dialog whose request succeeded gives way to the lobby.
void close_finished_create_dialog(OnlineScreenState& st) {
    // Clearing the flag makes this run once per request; later frames return here and leave any
    // new drafts alone.
    if (!st.dialog_busy) return;
    st.dialog_busy = false;
    st.dialog_problem.reset();
    if (st.overlay == OnlineOverlay::CreateGame) {
        // The drafts go with the dialog, so the name and password typed for this game are not
        // there when it is opened again.
        st.overlay.reset();
        st.game_name_draft.clear();
        st.game_password_draft.clear();
    } else if (st.overlay == OnlineOverlay::CreateRoom) {
        st.overlay.reset();
        st.room_name_draft.clear();
        st.room_password_draft.clear();
        st.browser_scroll = 0;
    }
}

// Reports which button was activated this frame; what each one means is up to the card that drew
// them.
struct CardButtons {
    bool first = false;   // Leave / Stay / Cancel
    bool second = false;  // Join / Leave
};

// Two buttons 9u × 3u, 1u apart, centred, 3u above the card's bottom edge.
CardButtons two_buttons(MenuFrame& frame, ui::Rect card, std::string_view first_key, std::string_view first,
                        std::string_view second_key, std::string_view second) {
    const float u = frame.u;
    const float cx = card.center().x;
    const float bottom = card.max.y - 3.0f * u;
    // The outer edges lie 9.5u from the centre and the inner ones 0.5u: 9 + 1 + 9 makes 19u, so a
    // card must be at least that wide.
    const ui::Rect a{{cx - 9.5f * u, bottom - 3.0f * u}, {cx - 0.5f * u, bottom}};
    const ui::Rect b{{cx + 0.5f * u, bottom - 3.0f * u}, {cx + 9.5f * u, bottom}};
    CardButtons out;
    out.first = menu::menu_option_row(frame, ui::Id::make(first_key), a, first, look::kLookFramed, true).activated;
    out.second = menu::menu_option_row(frame, ui::Id::make(second_key), b, second, look::kLookLarge, true).activated;
    return out;
}

// A single button of 10u by 3u at the same height as the pairs. The cards using it share one
// widget id, which works because only one card is drawn per frame.
bool one_button(MenuFrame& frame, ui::Rect card, std::string_view label) {
    const float u = frame.u;
    const float cx = card.center().x;
    const float bottom = card.max.y - 3.0f * u;
    const ui::Rect r{{cx - 5.0f * u, bottom - 3.0f * u}, {cx + 5.0f * u, bottom}};
    return menu::menu_option_row(frame, ui::Id::make("online-overlay-cancel"), r, label, look::kLookFramed, true)
        .activated;
}

// The width and height are given in units of u, unlike the rectangles elsewhere, and are scaled
// here.
ui::Rect overlay_card(MenuFrame& frame, ui::Rect window, float w, float h, std::string_view title, double opened_at) {
    const float u = frame.u;
    // The title card's heading tells a screen reader which card came up.
    return menu::paint_menu_title_card(frame, window, {w * u, h * u}, title, std::nullopt, opened_at);
}

// A paragraph of a card, read out too; its height.
float card_paragraph(MenuFrame& frame, std::string_view key, std::string_view text, ui::Color32 ink, ui::Rect card,
                     float y) {
    // Painting returns the wrapped height, which sizes the registered rectangle and lets the
    // caller stack the next item below.
    const float h = menu::paint_menu_paragraph(frame.ui.painter(), text, ink, card.min.x, y, card.width(), frame.u);
    menu::register_menu_widget(frame.ui, ui::Id::make(key), {{card.min.x, y}, {card.max.x, y + h}},
                               ui::WidgetType::Label, text, true);
    return h;
}

std::string joined_names(const std::vector<std::string>& names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += ", ";
        out += names[i];
    }
    return out;
}

// Draws the chosen overlay card; its actions go to `acts`.
void draw_overlay_card(OnlineShell& shell, MenuFrame& frame, ui::Rect window, const LobbyFace& face, LobbyCard card,
                       std::vector<lobby::Act>& acts) {
    OnlineScreenState& st = shell.menu.online;
    const float u = frame.u;
    switch (card) {
        case LobbyCard::None: return;
        case LobbyCard::Connecting: {
            const ui::Rect c = overlay_card(frame, window, 32, 15, "Connecting…", st.overlay_opened_at);
            // A negative nanosecond count is shown as a clock at zero instead of using the
            // seconds.
            const std::uint64_t elapsed =
                face.view.connecting_nanoseconds >= 0 ? face.view.connecting_seconds : std::uint64_t{0};
            card_paragraph(frame, "online-connecting-text", "Waiting for the host to let you in. " + elapsed_clock(elapsed),
                           look::kBodyInk, c, c.min.y + 3.0f * u);
            if (one_button(frame, c, "Cancel")) acts.push_back(lobby::Act::Cancel{});
            return;
        }
        case LobbyCard::Password: {
            const ui::Rect c = overlay_card(frame, window, 34, 20, "Game password", st.overlay_opened_at);
            float y = c.min.y + 3.0f * u;
            // y runs down the card, each paragraph adding its own height. The field therefore
            // moves down when a status line, such as a reply to an earlier attempt, is present.
            y += card_paragraph(frame, "online-password-text", "This game needs a password to join.", look::kBodyInk, c,
                                y);
            if (!shell.status.empty()) {
                y += 0.4f * u;
                y += card_paragraph(frame, "online-password-status", shell.status, look::kSecondaryInk, c, y);
            }
            y += 2.0f * u;
            const FieldReport typed = online_text_field(shell, frame, ui::Id::make("online-game-password"),
                                                        {{c.min.x, y}, {c.max.x, y + 2.8f * u}},
                                                        OnlineSlot::GamePassword, "Password", 64, false);
            const CardButtons b =
                two_buttons(frame, c, "online-password-leave", "Leave", "online-password-join", "Join");
            if (b.first) acts.push_back(lobby::Act::Cancel{});
            // Submitting from the field counts as pressing Join. The act carries no text; what was
            // typed stays in the state behind the GamePassword slot.
            if (b.second || typed.submitted) acts.push_back(lobby::Act::SubmitPassword{});
            return;
        }
        case LobbyCard::Starting: {
            const ui::Rect c = overlay_card(frame, window, 36, 20, "Starting the match…", st.overlay_opened_at);
            // An empty waiting list means that nobody is left to confirm, so the text changes
            // instead of ending in a bare colon.
            const std::string body = face.view.waiting_for.empty()
                                         ? std::string("Everyone has confirmed. The match is about to begin.")
                                         : "Waiting for: " + joined_names(face.view.waiting_for);
            card_paragraph(frame, "online-starting-text", body, look::kBodyInk, c, c.min.y + 3.0f * u);
            if (one_button(frame, c, "Cancel start")) acts.push_back(lobby::Act::Cancel{});
            return;
        }
        case LobbyCard::LeaveConfirm: {
            const ui::Rect c = overlay_card(frame, window, 34, 18, "Leave the game?", st.overlay_opened_at);
            card_paragraph(frame, "online-leave-text",
                           face.host ? "The game closes for everyone in it. Your own Setup and teams are kept."
                                     : "You return to the game list. Your own Setup and teams are kept.",
                           look::kBodyInk, c, c.min.y + 3.0f * u);
            const CardButtons b = two_buttons(frame, c, "online-leave-stay", "Stay", "online-leave-go", "Leave");
            // Stay only closes the card, so it is settled here without an act. Leave queues the
            // same Cancel as the other cards.
            if (b.first) {
                st.overlay.reset();
                frame.cues.push_back(kCueDismiss);
            }
            if (b.second) acts.push_back(lobby::Act::Cancel{});
            return;
        }
    }
}

}  // namespace

// Hours are not padded and do not wrap; minutes and seconds have two digits. 3725 seconds gives
// 1:02:05.
std::string elapsed_clock(std::uint64_t seconds) {
    return fmt::format("{}:{:02}:{:02}", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

// The order is the priority when several conditions hold: connecting hides the password card,
// which hides the starting card, and the leave question comes last. A hidden leave question is not
// closed by this and shows again once the others have passed.
LobbyCard lobby_overlay_card(const LobbyFace& face, bool leave_confirm_open) {
    if (face.connecting) return LobbyCard::Connecting;
    if (face.view.password_needed) return LobbyCard::Password;
    if (face.starting) return LobbyCard::Starting;
    if (leave_confirm_open) return LobbyCard::LeaveConfirm;
    return LobbyCard::None;
}

void cancel_lobby_step(OnlineShell& shell) {
    // Phase and face are read before the request is sent, because handling it may end the session
    // they describe. The callbacks may be unset, so each is checked first.
    const game_lobby::SessionPhase phase = shell.session_phase ? shell.session_phase() : game_lobby::SessionPhase::None;
    const std::optional<LobbyFace> face = shell.lobby_face ? shell.lobby_face() : std::nullopt;
    const bool connecting = face && face->connecting;
    game_lobby::LobbyRequest request;
    request.leave = true;
    if (shell.handle_lobby_request) shell.handle_lobby_request(request);
    // Starting is tested first, so its text wins if both apply. In any other case the status is
    // left as it was.
    if (phase == game_lobby::SessionPhase::Starting)
        shell.status = "Start cancelled. Your local Setup is retained.";
    else if (connecting)
        shell.status = "Connection cancelled. Your local Setup is retained.";
}

void draw_lobby_face(OnlineShell& shell, MenuFrame& frame, ui::Rect) {
    OnlineScreenState& st = shell.menu.online;
    close_finished_create_dialog(st);
    const std::optional<LobbyFace> face = shell.lobby_face ? shell.lobby_face() : std::nullopt;
    // Without a face there is no lobby to draw; the finished create dialog has already been closed
    // by then.
    if (!face) return;
    const float u = frame.u;
    // Runs on the first lobby frame only, as long as the entry time stays set. It drops focus
    // remembered from the previous page and names the ready control as the one to remember
    // instead.
    if (!st.lobby_entered_at) {
        st.lobby_entered_at = frame.time;
        shell.server_drafts.reset();
        frame.focus.clear_remembered();
        menu::remember_focus_order(frame, ui::Id::make("online-lobby-ready"));
    }
    const ui::Rect window = frame.ui.ctx().content_rect();
    // The card takes 96 by 90 percent of the window, up to 100u by 58u. A 1600 by 900 window with
    // u = 20 gives 1536 by 810. Only the size of this rectangle is passed on.
    const ui::Rect card_rect =
        centred(window, std::min(0.96f * window.width(), 100.0f * u), std::min(0.9f * window.height(), 58.0f * u));
    const ui::Rect inside = menu::paint_menu_title_card(frame, window, card_rect.size(), {}, std::nullopt, 0.0);
    std::vector<lobby::Act> acts;
    {
        // Under a card the lobby takes no input, and the screen reader
        // hears it blocked.
        const menu::PageUnderModal under_card(frame);
        // Drawn inside the block so that under_card covers the page alone. The overlay card is
        // drawn after the block ends, or it would be blocked as well.
        lobby::show(
            shell, frame,
            {{inside.min.x + 0.8f * u, inside.min.y + 0.6f * u}, {inside.max.x - 0.8f * u, inside.max.y - 0.6f * u}},
            face->view, acts);
    }

    // This choice holds for drawing the card and for Back below, even if a button on the card
    // changes the overlay in between.
    const LobbyCard card = lobby_overlay_card(*face, st.overlay == OnlineOverlay::LeaveConfirm);
    // The card's controls join one focus group above the lobby's; from the
    // next frame on the lobby's own take no input while it is open.
    const std::uint32_t page_order = frame.focus.order;
    if (card != LobbyCard::None) {
        frame.focus.order += 1;
        // The maximum keeps a higher group that was already requested from being lowered.
        frame.focus.modal_next = std::max(frame.focus.modal_next, frame.focus.order);
    }
    draw_overlay_card(shell, frame, window, *face, card, acts);
    // Restored so that whatever is drawn later in the frame does not land in the card's focus
    // group.
    frame.focus.order = page_order;

    // Back: open, cancel or close, as the card on top asks.
    if (frame.focus.back && shell.menu.overlay == menu::kNoOverlay) {
        // Consumed here so that the same press is not acted on a second time.
        frame.focus.back = false;
        if (card == LobbyCard::None) {
            // Back never leaves straight from the page; it asks first. Connecting, password and
            // starting cards are cancelled without a question.
            open_online_overlay(shell, frame, static_cast<std::uint8_t>(OnlineOverlay::LeaveConfirm));
        } else if (card == LobbyCard::LeaveConfirm) {
            st.overlay.reset();
            frame.cues.push_back(kCueDismiss);
        } else {
            acts.push_back(lobby::Act::Cancel{});
        }
    }
    // Worked out again because Stay or Back may have opened or closed the leave question since the
    // first choice, and the prompt should name what the next Back will do.
    const LobbyCard shown = lobby_overlay_card(*face, st.overlay == OnlineOverlay::LeaveConfirm);
    std::string_view back = "Leave";
    if (shown == LobbyCard::LeaveConfirm)
        back = "Stay";
    else if (shown != LobbyCard::None)
        back = "Cancel";
    frame.prompts = {{0, "Select"}, {1, std::string(back)}};
    // Applied last, so the face and view used for drawing stay as they were for the whole frame.
    // Acts from the page come first, then those from the card, then Back.
    lobby::apply_lobby_acts(shell, frame, face->host, acts);
}

}  // namespace kx::client::online
