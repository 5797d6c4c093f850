// The online lobby page: header, panel grid, action bar and status line,
// drawn in that order so that the actions reach the list in drawing order.
#include "kx/client/online/lobby/lobby_page.hpp"

#include <algorithm>
#include <optional>

#include <fmt/format.h>

#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/menu_kit/menu_frame.hpp"
#include "kx/client/menu_kit/menu_shapes.hpp"
#include "kx/client/menu_kit/menu_state.hpp"
#include "kx/client/menu_kit/menu_text.hpp"
#include "kx/client/menu_kit/menu_widgets.hpp"
#include "kx/client/menu_kit/option_row.hpp"
#include "kx/client/online/lobby/settings_panels.hpp"
#include "kx/client/online/lobby/teams.hpp"
#include "kx/client/online/online_screen.hpp"
#include "kx/client/online/online_shell.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"

#include "lobby_parts.hpp"

namespace kx::client::online::lobby {

namespace {

using game_lobby::LobbyView;
using menu::MenuFrame;
using menu::MenuInteraction;
using menu::MenuTextStyle;

struct PanelGrid {
    float top = 0.0f;
    float bottom = 0.0f;  // the grid's bottom, where the action bar's rule runs
};

// Returns the y at which the panels start, half a unit below the title. The badge has no say in
// this height, so it has to stay within the title's line.
float paint_header(MenuFrame& frame, ui::Rect rect, const LobbyView& view) {
    const float u = frame.u;
    const ui::Painter& painter = frame.ui.painter();
    const std::string_view title = page_title(view);
    const ui::Vec2 ts = menu::paint_menu_text(painter, title, MenuTextStyle::title(), rect.min.x, rect.min.y, 1.8f * u);
    menu::register_menu_widget(frame.ui, ui::Id::make("online-lobby-title"), ui::Rect::from_min_size(rect.min, ts),
                               ui::WidgetType::Label, title, true);
    const std::string badge = connection_badge(view);
    const auto style = MenuTextStyle::body(kSecondaryInk);
    const ui::Vec2 bs = menu::measure_menu_text(painter.ctx(), badge, style, 0.8f * u);
    // The badge starts after the measured title width, so it follows when page_title changes. The
    // factor 0.6 puts it a little below the middle of the title's height; 0.5 would centre it.
    const ui::Pos2 at{rect.min.x + ts.x + 0.8f * u, rect.min.y + 0.6f * (ts.y - bs.y)};
    menu::paint_menu_text(painter, badge, style, at.x, at.y, 0.8f * u);
    menu::register_menu_widget(frame.ui, ui::Id::make("online-lobby-badge"), ui::Rect::from_min_size(at, bs),
                               ui::WidgetType::Label, badge, true);
    return rect.min.y + ts.y + 0.5f * u;
}

// The rectangle handed back by the titled panel, not r, is what the panel functions lay their
// content out in.
ui::Rect titled(MenuFrame& frame, ui::Rect r, std::string_view title) {
    return menu::paint_menu_titled_panel(frame.ui, r, title, frame.u);
}

// The two rows of panels: 3.8 column units across, the top row 0.9/2.05 of
// the height left.
PanelGrid panel_grid(OnlineShell& shell, MenuFrame& frame, ui::Rect rect, float top, const LobbyView& view,
                     std::vector<Act>& acts) {
    const float u = frame.u;
    const float g = 0.65f * u;
    // Each row holds three panels and two gaps, and its widths add up to 3.8 units: 1 + 1.8 + 1
    // above and 1 + 1.15 + 1.65 below. A changed width needs another in the same row to make up
    // for it, or the row misses the right edge.
    const float c = (rect.width() - 2.0f * g) / 3.8f;
    // The action bar gets 3.2u plus one gap under the grid; action_bar and status_line both
    // measure from this bottom.
    PanelGrid grid{top, rect.max.y - 3.2f * u - g};
    const float h = grid.bottom - top - g;
    // The gap between the rows is already taken out of h, so the lower row gets the remaining
    // 1.15/2.05. With h at 205 the rows are 90 and 115 high.
    const float row1_bottom = top + h * 0.9f / 2.05f;
    const float row2_top = row1_bottom + g;
    float x = rect.min.x;
    // Each call moves x past the panel just placed, so the calls have to stay in left to right
    // order, with x set back to the left edge before the second row.
    const auto next = [&](float width, float y0, float y1) {
        const ui::Rect r{{x, y0}, {x + width, y1}};
        x += width + g;
        return r;
    };
    players_panel(frame, titled(frame, next(c, top, row1_bottom), "Players & Teams"), view, acts);
    chat_panel(shell, frame, titled(frame, next(1.8f * c, top, row1_bottom), "Chat"), view, acts);
    spectators_panel(frame, titled(frame, next(c, top, row1_bottom), "Having a Look"), view, acts);
    x = rect.min.x;
    teams::teams_panel(shell, frame, titled(frame, next(c, row2_top, grid.bottom), "Teams"), view, acts);
    lobby_landscape_panel(shell, frame, titled(frame, next(1.15f * c, row2_top, grid.bottom), "Landscape"), view, acts);
    lobby_settings_panel(shell, frame, titled(frame, next(1.65f * c, row2_top, grid.bottom), "Game settings"), view,
                         acts);
    return grid;
}

// Places the bar's buttons from the right edge leftwards.
struct ButtonRow {
    float right = 0.0f;
    float top = 0.0f;
    float bottom = 0.0f;
    float gap = 0.0f;
    // Hands out the rightmost free piece and moves the edge past it and the gap. With right at
    // 100, gap 0.45 and width 5, the button spans 95 to 100 and the next one ends at 94.55. The
    // first button taken is therefore the one furthest right.
    ui::Rect take(float width) {
        const ui::Rect r{{right - width, top}, {right, bottom}};
        right -= width + gap;
        return r;
    }
};

ui::Id bar_id(std::string_view key) { return ui::Id::from_pair("online-lobby", key); }

// The box shows the snapshot's ready state and does not flip it here: a press only queues SetReady
// with the opposite value, and the tick changes once a later snapshot says so.
void ready_box(MenuFrame& frame, ui::Rect r, const LobbyView& view, std::vector<Act>& acts) {
    const float u = frame.u;
    const bool ready = view.snapshot.ready;
    const bool enabled = view.may_ready && !view.snapshot.started;
    const ui::Id id = ui::Id::make("online-lobby-ready");
    const MenuInteraction in = menu::menu_interact_focus(frame, id, r, menu::kFocusButton, enabled);
    menu::register_menu_toggle(frame.ui, id, r, ui::WidgetType::Checkbox, "Ready", enabled, ready);
    const ui::Painter& painter = frame.ui.painter();
    if (in.focused) {
        const auto outline = menu::rounded_rect_points(r, 0.6f * u);
        menu::paint_filled_polygon(painter, outline, menu::MenuFill::solid(kHighlightFill));
        menu::paint_menu_outline(painter, outline, kFocusOutline, 2.0f);
    }
    // A disabled box is drawn at 0x73, which is 115 of 255 or about 45 percent opacity, for paper,
    // outline and label alike; the tick keeps its full colour.
    const std::uint8_t alpha = enabled ? 255 : 0x73;
    const float cy = r.center().y;
    const ui::Rect box{{r.min.x + 0.4f * u, cy - 0.7f * u}, {r.min.x + 1.8f * u, cy + 0.7f * u}};
    const auto outline = menu::rounded_rect_points(box, 0.3f * u);
    menu::paint_filled_polygon(painter, outline, menu::MenuFill::solid(with_alpha(kPaperWhite, alpha)));
    menu::paint_menu_outline(painter, outline, with_alpha(kBoxOutline, alpha), 2.0f);
    if (ready) {
        const ui::Stroke tick{0.22f * u, kFocusOutline};
        const ui::Pos2 a{box.min.x + 0.3f * u, cy};
        const ui::Pos2 b{box.min.x + 0.6f * u, cy + 0.35f * u};
        const ui::Pos2 c{box.max.x - 0.25f * u, cy - 0.4f * u};
        painter.line_segment(a, b, tick);
        painter.line_segment(b, c, tick);
    }
    const auto style = MenuTextStyle::display(with_alpha(kBodyInk, alpha));
    const ui::Vec2 ls = menu::measure_menu_text(painter.ctx(), "Ready", style, u);
    menu::paint_menu_text(painter, "Ready", style, box.max.x + 0.5f * u, cy - ls.y / 2.0f, u);
    if (in.activated) {
        frame.cues.push_back(kCueToggle);
        acts.push_back(Act::SetReady{!ready});
    } else if (activated_while_disabled(frame, in) && !view.snapshot.started) {
        refuse(frame, in, "Not ready yet", view.ready_blocker.value_or("Wait for the host's Setup"));
    }
}

// Leave, the host's Go!, door, Apply and Cancel changes, Save replay and
// Ready; the left edge the Ready box leaves for the status line.
float action_bar(OnlineShell& shell, MenuFrame& frame, ui::Rect rect, float grid_bottom, const LobbyView& view,
                 std::vector<Act>& acts) {
    const float u = frame.u;
    frame.ui.painter().line_segment({rect.min.x, grid_bottom}, {rect.max.x, grid_bottom}, {1.0f, kRuleInk});
    // Centres the buttons between half a unit below the rule and the bottom of the page.
    // status_line uses the same formula, so text and buttons share a middle line and the two have
    // to change together.
    const float cy = (grid_bottom + 0.5f * u + rect.max.y) / 2.0f;
    ButtonRow row{rect.max.x, cy - 1.2f * u, cy + 1.2f * u, 0.45f * u};
    const bool started = view.snapshot.started;

    // Leaving does not go through the act list: the confirm overlay is opened at once, after the
    // problem text of an earlier dialog has been cleared so that it does not show up again.
    if (menu::menu_option_row(frame, bar_id("leave"), row.take(5.0f * u), "Leave", kSecondary, true).activated) {
        shell.menu.online.dialog_problem.reset();
        open_online_overlay(shell, frame, static_cast<std::uint8_t>(menu::OnlineOverlay::LeaveConfirm));
    }
    if (view.snapshot.is_host) {
        // All three conditions must hold: no blocker, no unapplied changes and no running game.
        // The refusals below explain the first two, and a press after the start gets no notice.
        const bool go_enabled = !view.snapshot.start_blocker && !view.changes_pending && !started;
        const MenuInteraction go =
            menu::menu_option_row(frame, bar_id("go"), row.take(4.2f * u), "Go!", kPrimary, go_enabled);
        if (go.activated) {
            acts.push_back(Act::Start{});
        } else if (activated_while_disabled(frame, go)) {
            // Pending changes are named before the start blocker, so when both apply the host is
            // told to apply first.
            if (view.changes_pending)
                refuse(frame, go, "Apply your changes first", "Everyone confirms them again");
            else if (view.snapshot.start_blocker)
                refuse(frame, go, "Not ready to start", *view.snapshot.start_blocker);
        }
        // Only the value 1 counts as open; any other value shows "Open door", and a press then
        // asks for the door to be opened.
        const bool open = view.door == 1;
        if (menu::menu_option_row(frame, bar_id("door"), row.take(6.6f * u), open ? "Close door" : "Open door",
                                  kPrimary, !started)
                .activated)
            acts.push_back(Act::SetDoor{!open});
        // Apply follows changes_pending while Cancel changes follows the presence of a settings
        // draft, so the two buttons need not be enabled together.
        if (menu::menu_option_row(frame, bar_id("apply"), row.take(5.0f * u), "Apply", kPrimary,
                                  view.changes_pending && !started)
                .activated)
            acts.push_back(Act::Apply{});
        if (menu::menu_option_row(frame, bar_id("cancel"), row.take(8.2f * u), "Cancel changes", kSecondary,
                                  view.settings_draft && !started)
                .activated)
            acts.push_back(Act::CancelChanges{});
    }
    // The test of shared_replay comes first, so without a replay take is not called and no space
    // is left: Ready moves 7.45u to the right, into the place the button would have had.
    if (view.shared_replay &&
        menu::menu_option_row(frame, bar_id("replay"), row.take(7.0f * u), "Save replay", kSecondary, true).activated)
        acts.push_back(Act::SaveReplay{});
    const ui::Rect ready = row.take(6.2f * u);
    ready_box(frame, ready, view, acts);
    // For a guest without a replay this lies 5 + 0.45 + 6.2 = 11.65u from the right edge; for a
    // host without one, the four extra buttons and their gaps make it 37.45u.
    return ready.min.x;
}

void status_line(OnlineShell& shell, MenuFrame& frame, ui::Rect rect, float grid_bottom, float right,
                 const LobbyView& view) {
    const float u = frame.u;
    const ui::Painter& painter = frame.ui.painter();
    const std::string text = status_line_text(view, shell.status);
    // The text stops 0.6u short of the Ready box. On a narrow page the difference can fall to zero
    // or below, so the width is kept to at least one unit.
    const float width = std::max(right - 0.6f * u - rect.min.x, u);
    const float para = menu::measure_menu_paragraph(painter.ctx(), text, 0.75f * u, width);
    // The extra 0.1u and 1.1u are the gap and height of the pending line drawn below, counted here
    // so that both texts are centred as one block. They have to match the values used there.
    const float total = para + (view.changes_pending ? 0.1f * u + 1.1f * u : 0.0f);
    const float cy = (grid_bottom + 0.5f * u + rect.max.y) / 2.0f;
    // A block too tall to centre starts half a unit under the rule and grows downwards, so a long
    // status never runs up into the panels.
    const float top = std::max(cy - total / 2.0f, grid_bottom + 0.5f * u);
    menu::paint_menu_paragraph(painter, text, kBodyInk, rect.min.x, top, width, 0.75f * u);
    menu::register_menu_widget(frame.ui, ui::Id::make("online-lobby-status"),
                               {{rect.min.x, top}, {rect.min.x + width, top + std::max(para, 1.0f)}},
                               ui::WidgetType::Label, text, true);
    if (view.changes_pending) {
        constexpr std::string_view kPending = "Changes pending · Apply to share";
        const float y = top + para + 0.1f * u;
        menu::paint_menu_text(painter, kPending, MenuTextStyle::display(kHeadingInk), rect.min.x, y, 0.75f * u);
        menu::register_menu_widget(frame.ui, ui::Id::make("online-lobby-pending"),
                                   {{rect.min.x, y}, {rect.min.x + width, y + 1.1f * u}}, ui::WidgetType::Label,
                                   kPending, true);
    }
}

}  // namespace

// A guest sees the same title for listed and unlisted games; only the host is told the difference.
std::string_view page_title(const LobbyView& view) {
    if (!view.snapshot.is_host) return "Game lobby";
    return view.unlisted ? "Host private game" : "Host game";
}

// A local network game is named before the role is looked at, and relay or direct is shown to the
// host alone. An unlisted game adds its suffix to either form, as in "Internet · Direct ·
// Unlisted" or "Local network · Unlisted".
std::string connection_badge(const LobbyView& view) {
    std::string badge;
    if (view.local_network)
        badge = "Local network";
    else if (!view.snapshot.is_host)
        badge = "Internet";
    else
        badge = view.relay ? "Internet · Noray" : "Internet · Direct";
    if (view.snapshot.is_host && view.unlisted) badge = fmt::format("{} · Unlisted", badge);
    return badge;
}

// The first text that applies wins: the shell's status, then what keeps the player from being
// ready, then a standing hint for host or guest. A status therefore hides the blocker until it is
// emptied.
std::string status_line_text(const LobbyView& view, std::string_view status) {
    if (!status.empty()) return std::string(status);
    if (view.ready_blocker) return *view.ready_blocker;
    if (view.snapshot.is_host) return "Configure the game, open the door to invite players, then close it before Go.";
    return "Only the host can change the setup or start the match.";
}

// Catches a press on a disabled control, by pointer or by activating it while it has focus, so
// that the caller can say why nothing happened. An enabled control gives false, which keeps this
// apart from a normal activation.
bool activated_while_disabled(const MenuFrame& frame, const MenuInteraction& in) {
    return !in.enabled && (in.pointer != 0 || (in.focused && frame.focus.activate));
}

// The refusal cue is pushed for pointer presses only; a press made through the focus gets the
// notice without a cue from here.
void refuse(MenuFrame& frame, const MenuInteraction& in, std::string_view title, std::string_view detail) {
    if (in.pointer != 0) frame.cues.push_back(kCueRefused);
    menu::show_menu_notice(frame, std::string(title), std::string(detail));
}

// Each step needs a result of the one before: the header gives the grid's top, the grid gives the
// bar's rule, and the bar gives the right limit of the status line. The status line comes last
// because the width left depends on which buttons were placed.
void show(OnlineShell& shell, MenuFrame& frame, ui::Rect rect, const LobbyView& view, std::vector<Act>& acts) {
    const float top = paint_header(frame, rect, view);
    const PanelGrid grid = panel_grid(shell, frame, rect, top, view, acts);
    const float ready_left = action_bar(shell, frame, rect, grid.bottom, view, acts);
    status_line(shell, frame, rect, grid.bottom, ready_left, view);
}

}  // namespace kx::client::online::lobby
