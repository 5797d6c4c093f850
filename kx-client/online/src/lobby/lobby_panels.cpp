// The lobby page's top row: Players & Teams, Chat with the invite row, and
// Having a Look with Spectate, with the member row both lists share.
#include <algorithm>
#include <string>

#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/menu_kit/menu_frame.hpp"
#include "kx/client/menu_kit/menu_shapes.hpp"
#include "kx/client/menu_kit/menu_text.hpp"
#include "kx/client/menu_kit/menu_widgets.hpp"
#include "kx/client/menu_kit/option_row.hpp"
#include "kx/client/online/lobby/lobby_page.hpp"
#include "kx/client/online/online_screen.hpp"
#include "kx/client/online/online_shell.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"

#include "lobby_parts.hpp"

namespace kx::client::online::lobby {

namespace {

using game_lobby::LobbyPlayer;
using game_lobby::LobbyView;
using menu::MenuFrame;
using menu::MenuTextStyle;

// The two slot kinds the panels tell apart. The owner is compared only for human slots, so a
// computer slot's owner number never makes a member a player.
constexpr std::uint32_t kHumanSlot = 2;
constexpr std::uint32_t kComputerSlot = 1;
// The member with this id gets the "(host)" mark and no Dismiss button.
constexpr std::uint32_t kHostMember = 1;

// The slot names listed under a row, 1.15u apart; the line below the last.
float paint_slot_names(MenuFrame& frame, float x, float y, const LobbyView& view, std::uint32_t kind,
                       std::uint32_t owner) {
    const float u = frame.u;
    for (std::size_t i = 0; i < view.team_rows.size(); ++i) {
        const game_lobby::TeamRow& row = view.team_rows[i];
        // A human slot must also belong to the given owner. For computer slots the owner is
        // ignored, which is why the caller can pass 0.
        if (row.slot.kind != kind || (kind == kHumanSlot && row.slot.owner != owner)) continue;
        // The id comes from the index in team_rows, not from the position in this list, so the
        // separate calls for each player and for the computers do not give two names the same id.
        menu::paint_heard_menu_text(frame.ui, ui::Id::make("online-lobby-slot-name", static_cast<std::uint64_t>(i)),
                                    row.name, MenuTextStyle::body(kSecondaryInk), x + 1.8f * u, y, 0.78f * u);
        // Two names starting at 10u are drawn at 10u and 11.15u, and 12.3u is returned. Without a
        // match y comes back unchanged.
        y += 1.15f * u;
    }
    return y;
}

// The text is part of the id, so two different notes do not share one.
void paint_panel_note(MenuFrame& frame, ui::Rect c, std::string_view text, float size) {
    menu::paint_heard_menu_paragraph(frame.ui, ui::Id::make("online-lobby-note", text), text, kSecondaryInk, c.min.x,
                                     c.min.y, c.width(), size);
}

// The number is the ink that chat_panel stores with each line for paint_chat_log. Kinds not named
// here share ink 3.
std::uint8_t chat_ink(const network_chat::ChatLine& line) {
    switch (line.kind) {
        case net::ChatKind::Say: return 0;
        case net::ChatKind::Whisper: return 2;
        case net::ChatKind::Anonymous: return 4;
        default: return 3;
    }
}

// Draws either a note or the code with its copy button. A guest in an internet game gets neither,
// and the row stays empty.
void invite_row(MenuFrame& frame, ui::Rect row, const LobbyView& view, std::vector<Act>& acts) {
    const float u = frame.u;
    const ui::Painter& painter = frame.ui.painter();
    const auto note = MenuTextStyle::body(kSecondaryInk);
    // Centres the text by its measured height and returns its width, which the code box below uses
    // to start right after the label.
    const auto left_centred = [&](std::string_view text) {
        const ui::Vec2 s = menu::measure_menu_text(painter.ctx(), text, note, 0.72f * u);
        menu::paint_heard_menu_text(frame.ui, ui::Id::make("online-lobby-invite-note", text), text, note, row.min.x,
                                    row.center().y - s.y / 2.0f, 0.72f * u);
        return s.x;
    };
    // An empty code counts as no code, so the host sees the waiting note rather than an empty box.
    // Guests fail this test even if the view holds a code.
    const bool has_code = view.snapshot.is_host && view.invite_code && !view.invite_code->empty();
    if (!has_code) {
        if (view.local_network)
            left_centred("Local network game");
        else if (view.snapshot.is_host)
            left_centred("The invite code appears once the game is listed.");
        return;
    }
    const std::string& code = *view.invite_code;
    const float label = left_centred("Invite code");
    const ui::Rect copy{{row.max.x - 6.6f * u, row.min.y}, row.max};
    // The box takes what is left between the label and the 6.6u copy button, with half a unit free
    // on both sides.
    const ui::Rect box{{row.min.x + label + 0.5f * u, row.min.y}, {copy.min.x - 0.5f * u, row.max.y}};
    const auto outline = menu::rounded_rect_points(box, 0.3f * u);
    menu::paint_filled_polygon(painter, outline, menu::MenuFill::solid(kPaperWhite));
    menu::paint_menu_outline(painter, outline, kBoxOutline, 1.0f);
    const auto style = MenuTextStyle::display(kBodyInk);
    // The 0.8u taken off the width is a margin of 0.4u on each side, matching the left offset used
    // when the code is painted. The height is measured afterwards because it depends on the fitted
    // size.
    const float size = menu::fit_menu_text_size(painter.ctx(), code, style, 0.9f * u, box.width() - 0.8f * u);
    const ui::Vec2 cs = menu::measure_menu_text(painter.ctx(), code, style, size);
    menu::paint_heard_menu_text(frame.ui, ui::Id::make("online-lobby-invite-code"), code, style, box.min.x + 0.4f * u,
                                box.center().y - cs.y / 2.0f, size);
    if (menu::menu_option_row(frame, ui::Id::make("online-lobby-copy"), copy, "Copy code", kSecondary, true).activated)
        acts.push_back(Act::CopyCode{code});
}

}  // namespace

// Decides which of the two lists a member belongs to: players_panel takes those for whom this is
// true and spectators_panel the others. While team_rows is empty everyone counts as a spectator.
bool member_plays(const LobbyView& view, std::uint32_t id) {
    return std::ranges::any_of(view.team_rows,
                               [&](const auto& r) { return r.slot.kind == kHumanSlot && r.slot.owner == id; });
}

bool holds_slot(const LobbyView& view) { return member_plays(view, view.snapshot.local_player); }

// The marks are added in a fixed order, so a host named Blue who looks at their own row reads
// "Blue (host) · you · Ready".
std::string member_row_text(const LobbyView& view, const LobbyPlayer& member) {
    std::string text = member.name;
    if (member.id == kHostMember) text += " (host)";
    if (member.id == view.snapshot.local_player) text += " · you";
    // Only the lowest bit of ready is looked at: 1 and 3 show as ready, 0 and 2 do not.
    if ((member.ready & 1) != 0) text += " · Ready";
    return text;
}

// The button and label ids are built from the member's id alone. That works because member_plays
// puts a member in only one of the two lists, so a row is not drawn twice in a frame.
void lobby_member_row(MenuFrame& frame, ui::Rect row, const LobbyView& view, const LobbyPlayer& member,
                      std::vector<Act>& acts) {
    const float u = frame.u;
    const float cy = row.center().y;
    // Outside 1 to 49 no badge is drawn, but the text still starts 1.8u in, so the names stay
    // lined up.
    if (member.nation >= 1 && member.nation <= 49)
        menu::paint_nation_badge(frame, {{row.min.x, cy - 0.55f * u}, {row.min.x + 1.35f * u, cy + 0.55f * u}},
                                 member.nation);
    float text_right = row.max.x;
    // The host can dismiss everyone but the host member. After the start the button is disabled
    // rather than removed, so the text keeps the same width.
    if (view.snapshot.is_host && member.id != kHostMember) {
        const ui::Rect dismiss{{row.max.x - 5.0f * u, row.min.y + 0.1f * u}, {row.max.x, row.max.y - 0.1f * u}};
        if (menu::menu_option_row(frame, ui::Id::with_number("online-dismiss", member.id), dismiss, "Dismiss",
                                  kSecondary, !view.snapshot.started)
                .activated)
            acts.push_back(Act::Dismiss{member.id});
        text_right = dismiss.min.x - 0.3f * u;
    }
    const ui::Painter& painter = frame.ui.painter();
    const std::string text = member_row_text(view, member);
    const auto style = MenuTextStyle::display(kBodyInk);
    const float x = row.min.x + 1.8f * u;
    // A long name is fitted to the space before the Dismiss button, or to the row's edge when
    // there is none.
    const float size = menu::fit_menu_text_size(painter.ctx(), text, style, 0.85f * u, text_right - x);
    const ui::Vec2 s = menu::measure_menu_text(painter.ctx(), text, style, size);
    menu::paint_menu_text(painter, text, style, x, cy - s.y / 2.0f, size);
    // A screen reader reads the row as its text.
    menu::register_menu_widget(frame.ui, ui::Id::with_number("online-member", member.id),
                               {{x, row.min.y}, {text_right, row.max.y}}, ui::WidgetType::Label, text, true);
}

void players_panel(MenuFrame& frame, ui::Rect c, const LobbyView& view, std::vector<Act>& acts) {
    const float u = frame.u;
    const ui::Painter& painter = frame.ui.painter();
    float y = c.min.y;
    bool drew = false;
    for (const LobbyPlayer& member : view.snapshot.players) {
        if (!member_plays(view, member.id)) continue;
        // Stops at the first player whose 1.6u row would cross the panel's bottom; those after it
        // are not drawn.
        if (y + 1.6f * u > c.max.y) break;
        lobby_member_row(frame, {{c.min.x, y}, {c.max.x, y + 1.6f * u}}, view, member, acts);
        // The slot names decide where the next player starts. With two teams a player takes 1.6u
        // for the row, 2.3u for the names and 0.5u around the rule, 4.4u in all.
        y = paint_slot_names(frame, c.min.x, y + 1.6f * u, view, kHumanSlot, member.id);
        const float rule = y + 0.2f * u;
        painter.line_segment({c.min.x, rule}, {c.max.x, rule}, {1.0f, with_alpha(kRuleInk, 0x59)});
        y = rule + 0.3f * u;
        drew = true;
    }
    const bool computers =
        std::ranges::any_of(view.team_rows, [](const auto& r) { return r.slot.kind == kComputerSlot; });
    // The computers share one heading with all their slot names under it, and are left out when
    // the players above have used up the room for the heading.
    if (computers && y + 1.6f * u <= c.max.y) {
        menu::paint_heard_menu_text(frame.ui, ui::Id::make("online-lobby-computers"), "Computer",
                                    MenuTextStyle::display(kBodyInk), c.min.x, y + 0.2f * u, 0.85f * u);
        paint_slot_names(frame, c.min.x, y + 1.6f * u, view, kComputerSlot, 0);
        drew = true;
    }
    // The two notes tell an empty team list, where the host has yet to offer anything, from one
    // whose teams nobody holds.
    if (!drew)
        paint_panel_note(frame, c,
                         view.team_rows.empty() ? "Waiting for the host's teams." : "Choose a team below to play.",
                         0.8f * u);
}

void chat_panel(OnlineShell& shell, MenuFrame& frame, ui::Rect c, const LobbyView& view, std::vector<Act>& acts) {
    const float u = frame.u;
    // The rows are laid out from the bottom: 2.2u for the invite, a 0.4u gap, 2.2u for the input
    // and another gap. The log gets the rest, so it ends 5.2u above the panel's bottom and takes
    // up any change in height.
    const ui::Rect invite{{c.min.x, c.max.y - 2.2f * u}, c.max};
    const ui::Rect input{{c.min.x, invite.min.y - 0.4f * u - 2.2f * u}, {c.max.x, invite.min.y - 0.4f * u}};
    const ui::Rect log{c.min, {c.max.x, input.min.y - 0.4f * u}};
    std::vector<menu::ChatLine> lines;
    // chat_lines may be null; the list then stays empty, and the log is still painted with its
    // hint text.
    if (view.snapshot.chat_lines) {
        lines.reserve(view.snapshot.chat_lines->size());
        for (const network_chat::ChatLine& line : *view.snapshot.chat_lines)
            lines.push_back({chat_ink(line), line.text});
    }
    constexpr std::string_view kEmptyChat = "Say hello to the other players.";
    menu::paint_chat_log(frame.ui, ui::Id::make("online-lobby-chat-log"), log, lines, kEmptyChat, u);
    // The field ends 4.8u before the right edge and the Send button is 4.4u wide, which leaves
    // 0.4u between them.
    const FieldReport typed = online_text_field(shell, frame, ui::Id::make("online-lobby-chat"),
                                                {input.min, {input.max.x - 4.8f * u, input.max.y}},
                                                OnlineSlot::LobbyChat, "Message the game…", 200, false);
    const bool send = menu::menu_option_row(frame, ui::Id::make("online-lobby-send"),
                                            {{input.max.x - 4.4f * u, input.min.y}, input.max}, "Send", kSmall, true)
                          .activated;
    // A submit from the field and a press of Send in the same frame give one act, not two. Blank
    // lines are not filtered here but when the act is applied.
    if (typed.submitted || send) acts.push_back(Act::SendChat{});
    invite_row(frame, invite, view, acts);
}

void spectators_panel(MenuFrame& frame, ui::Rect c, const LobbyView& view, std::vector<Act>& acts) {
    const float u = frame.u;
    const bool host = view.snapshot.is_host;
    // Guests need the last 2.2u for the Spectate button and 0.4u above it; the host has no such
    // button, so the list may use the full height.
    const float bottom = host ? c.max.y : c.max.y - 2.2f * u - 0.4f * u;
    float y = c.min.y;
    bool any = false;
    for (const LobbyPlayer& member : view.snapshot.players) {
        if (member_plays(view, member.id)) continue;
        // Set before the check for room, so a panel too small for even one row does not claim that
        // there are no spectators.
        any = true;
        if (y + 1.6f * u > bottom) break;
        lobby_member_row(frame, {{c.min.x, y}, {c.max.x, y + 1.6f * u}}, view, member, acts);
        y += 1.6f * u + 0.2f * u;
    }
    if (!any) {
        const auto style = MenuTextStyle::body(kSecondaryInk);
        const ui::Vec2 s = menu::paint_menu_text(frame.ui.painter(), "No spectators", style, c.min.x, c.min.y, 0.8f * u);
        menu::register_menu_widget(frame.ui, ui::Id::make("online-lobby-no-spectators"),
                                   ui::Rect::from_min_size(c.min, s), ui::WidgetType::Label, "No spectators", true);
    }
    if (host) return;
    // Spectate makes sense for someone who holds a team or still has teams on offer. A guest with
    // neither is already watching, which is what the refusal below says; after the start the
    // button stays disabled and a press gets no notice.
    const bool enabled = !view.snapshot.started && (holds_slot(view) || !view.offered_teams.empty());
    const menu::MenuInteraction in =
        menu::menu_option_row(frame, ui::Id::make("online-lobby-spectate"), {{c.min.x, c.max.y - 2.2f * u}, c.max},
                              "Spectate", kSecondary, enabled);
    if (in.activated)
        acts.push_back(Act::Spectate{});
    else if (activated_while_disabled(frame, in) && !view.snapshot.started)
        refuse(frame, in, "You are already watching", "");
}

}  // namespace kx::client::online::lobby
