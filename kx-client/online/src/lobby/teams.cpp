// The lobby page's Teams panel: the slot rows, and a joiner's team picker
// with Add my team and Remove my team.
#include "kx/client/online/lobby/teams.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "kx/client/frontend_kit/classic_controls.hpp"
#include "kx/client/menu_kit/menu_chips.hpp"
#include "kx/client/menu_kit/menu_frame.hpp"
#include "kx/client/menu_kit/menu_shapes.hpp"
#include "kx/client/menu_kit/menu_state.hpp"
#include "kx/client/menu_kit/menu_text.hpp"
#include "kx/client/menu_kit/option_row.hpp"
#include "kx/client/online/online_shell.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"

#include "lobby_parts.hpp"

namespace kx::client::online::lobby::teams {

namespace {

using game_lobby::LobbyView;
using game_lobby::TeamRow;
using menu::MenuFrame;
using menu::MenuTextStyle;

// Draws the Teams panel and queues what the player asks for. teams_panel reserves space at the
// bottom, fills the rest with slot rows, and then gives the host a note or a joiner the picker
// with its add and remove buttons. Slots and offered teams are only read from the view: a press
// appends an act and changes neither. The picker's index is the one value kept between frames, and
// it is clamped before use because the pool may be shorter than when it was stored.
constexpr std::uint32_t kOpen = 0;
constexpr std::uint32_t kComputer = 1;
constexpr std::uint32_t kHuman = 2;

// The kind is tested as well as the owner, so an open or computer slot is never taken for the
// player's own, whatever its owner field holds.
bool own_slot(const LobbyView& view, const TeamRow& row) {
    return row.slot.kind == kHuman && row.slot.owner == view.snapshot.local_player;
}

// The pool's names; a view built without them has none.
const std::vector<std::string>& pool_names(const LobbyView& view) {
    // Static so that the returned reference stays valid after the call.
    static const std::vector<std::string> kNone;
    return view.pool_team_names ? *view.pool_team_names : kNone;
}

// The lists hold indices into the pool, not names, so two teams with the same name stay distinct.
bool listed(const std::vector<std::size_t>& list, std::size_t k) { return std::ranges::find(list, k) != list.end(); }

// Paints one slot and turns its activation into TakeSlot or GiveUpSlot. The act is queued last,
// after the whole row has been painted.
void slot_row(MenuFrame& frame, ui::Rect r, std::size_t i, const LobbyView& view, std::vector<Act>& acts) {
    const float u = frame.u;
    const TeamRow& row = view.team_rows[i];
    const bool open = row.slot.kind == kOpen;
    const bool own = own_slot(view, row);
    // Slots of the computer and of other players are drawn but disabled, and after the start so is
    // every slot.
    const bool enabled = !view.snapshot.started && (open || own);
    const ui::Id id = ui::Id::with_number("online-slot", i);
    const std::string name = row.name.empty() ? std::string("Open team slot") : row.name;
    const std::string status = slot_status_line(view, row);
    const menu::MenuInteraction in = menu::menu_interact_focus(frame, id, r, menu::kFocusButton, enabled);
    menu::register_menu_widget(frame.ui, id, r, ui::WidgetType::Button, fmt::format("{}: {}", name, status), enabled);
    const ui::Painter& painter = frame.ui.painter();
    if (in.focused) {
        const auto outline = menu::rounded_rect_points(r, 0.4f * u);
        menu::paint_filled_polygon(painter, outline, menu::MenuFill::solid(kHighlightFill));
        menu::paint_menu_outline(painter, outline, kFocusOutline, 2.0f);
    }
    // Open slots are drawn at 166 of 255, about 65 percent, so that taken ones stand out.
    const std::uint8_t alpha = open ? 0xA6 : 0xFF;
    // Players count slots from 1, while the acts below carry the index from 0.
    const std::string number = std::to_string(i + 1);
    const auto number_style = MenuTextStyle::display(with_alpha(kHeadingInk, alpha));
    const ui::Vec2 ns = menu::measure_menu_text(painter.ctx(), number, number_style, 0.68f * u);
    // Centres the number in a 1.2u column that starts 0.3u in. A number 0.4u wide starts at 0.7u;
    // the name and status begin at 1.9u.
    menu::paint_menu_text(painter, number, number_style, r.min.x + 0.3f * u + (1.2f * u - ns.x) / 2.0f,
                          r.center().y - ns.y / 2.0f, 0.68f * u);
    menu::paint_menu_text(painter, name, MenuTextStyle::display(with_alpha(kBodyInk, alpha)), r.min.x + 1.9f * u,
                          r.min.y + 0.2f * u, 0.82f * u);
    menu::paint_menu_text(painter, status, MenuTextStyle::body(with_alpha(kSecondaryInk, alpha)), r.min.x + 1.9f * u,
                          r.min.y + 1.2f * u, 0.68f * u);
    painter.line_segment({r.min.x, r.max.y}, {r.max.x, r.max.y}, {1.0f, with_alpha(kRuleInk, 0x59)});
    if (!in.activated) return;
    // An enabled row is either open or the player's own, so the other branch can only mean giving
    // up one's own slot. Widening enabled would break that.
    if (open)
        acts.push_back(Act::TakeSlot{i});
    else
        acts.push_back(Act::GiveUpSlot{i});
}

void slot_list(MenuFrame& frame, ui::Rect c, float limit, const LobbyView& view, std::vector<Act>& acts) {
    const float u = frame.u;
    // The paragraph is painted first because its height is needed for the rectangle registered
    // with the reader.
    if (view.team_rows.empty()) {
        constexpr std::string_view kNoTeams = "The host's teams appear here.";
        const float h =
            menu::paint_menu_paragraph(frame.ui.painter(), kNoTeams, kSecondaryInk, c.min.x, c.min.y, c.width(), 0.8f * u);
        menu::register_menu_widget(frame.ui, ui::Id::make("online-lobby-no-teams"), {c.min, {c.max.x, c.min.y + h}},
                                   ui::WidgetType::Label, kNoTeams, true);
        return;
    }
    float y = c.min.y;
    for (std::size_t i = 0; i < view.team_rows.size(); ++i) {
        const float bottom = y + 2.3f * u;
        // Only rows that fit whole are drawn, ending 0.4u above the limit with one unit of slack
        // for rounding. With u = 20, a top of 100 and a limit of 300, rows are 46 high and may end
        // at 293 at most: four fit, ending at 284, and the fifth would end at 330.
        if (bottom > limit - 0.4f * u + 1.0f) break;
        slot_row(frame, {{c.min.x, y}, {c.max.x, bottom}}, i, view, acts);
        y = bottom;
    }
}

// Offers team k, the one the picker shows. When the button is disabled, the refusal tests repeat
// the conditions of enabled to find which one failed.
void add_my_team(MenuFrame& frame, ui::Rect r, std::size_t k, const LobbyView& view, std::vector<Act>& acts) {
    const auto& pool = pool_names(view);
    const bool started = view.snapshot.started;
    const bool enabled =
        !pool.empty() && !started && !listed(view.offered_teams, k) && view.offered_teams.size() < offer_limit(view);
    const menu::MenuInteraction in =
        menu::menu_option_row(frame, ui::Id::make("online-team-add"), r, "Add my team", kSmall, enabled);
    if (in.activated) {
        // OfferTeams carries the complete new list, not just the addition: {0, 2} with k = 1
        // becomes {0, 2, 1}.
        std::vector<std::size_t> offered = view.offered_teams;
        offered.push_back(k);
        acts.push_back(Act::OfferTeams{std::move(offered)});
        return;
    }
    // After the start a press is ignored without a notice.
    if (!activated_while_disabled(frame, in) || started) return;
    // Must be tested first: with an empty pool k is 0, which names no team.
    if (pool.empty())
        refuse(frame, in, "Your team library is empty", "Make a team in Teams first");
    else if (listed(view.offered_teams, k))
        refuse(frame, in, "That team is already offered", "");
    else
        refuse(frame, in, "Team limit reached", "The host allows fewer teams per player");
}

// Withdraws offers before slots. While offers remain, a press removes the latest one, whichever
// team the picker shows; with none left it gives up the player's first own slot.
void remove_my_team(MenuFrame& frame, ui::Rect r, const LobbyView& view, std::vector<Act>& acts) {
    const bool enabled = !view.snapshot.started && (!view.offered_teams.empty() || holds_slot(view));
    if (!menu::menu_option_row(frame, ui::Id::make("online-team-remove"), r, "Remove my team", kSecondary, enabled)
             .activated)
        return;
    if (!view.offered_teams.empty()) {
        std::vector<std::size_t> offered = view.offered_teams;
        // enabled and the test above ensure the list is not empty, which pop_back requires. {0, 2,
        // 1} becomes {0, 2}.
        offered.pop_back();
        acts.push_back(Act::OfferTeams{std::move(offered)});
        return;
    }
    for (std::size_t i = 0; i < view.team_rows.size(); ++i)
        if (own_slot(view, view.team_rows[i])) {
            // Stops after one slot, so a player with several gives up one per press.
            acts.push_back(Act::GiveUpSlot{i});
            return;
        }
}

void joiner_controls(OnlineShell& shell, MenuFrame& frame, ui::Rect c, float limit, const LobbyView& view,
                     std::vector<Act>& acts) {
    const float u = frame.u;
    // A reference into the shell's state, so the assignment below lasts to the next frame.
    std::size_t& stored = shell.menu.online.team_pick;
    // Taken before the step is applied, so Add my team acts on the team that the picker shows in
    // this frame.
    const std::size_t k = picked_team(view, stored);
    // Leaves 6.8u on the right: a 0.4u gap and 6.4u for Add my team.
    const ui::Rect picker{{c.min.x, limit}, {c.max.x - 6.8f * u, limit + 2.4f * u}};
    const std::int32_t step = menu::menu_labelled_option_row(frame, ui::Id::make("online-team-pick"), picker,
                                                             "Your team", picker_value(view, stored));
    const std::size_t count = pool_names(view).size();
    // The count test also guards the remainder below against division by zero.
    if (step != 0 && count > 0) {
        const auto n = static_cast<std::int64_t>(count);
        // Wraps at both ends. The arithmetic is signed because a remainder in C++ keeps the sign
        // of the dividend: with n = 3, going back from 0 gives -1, then 2 after adding n. The last
        // remainder brings results of n or more back into range.
        stored = static_cast<std::size_t>(((static_cast<std::int64_t>(k) + step) % n + n) % n);
    }
    add_my_team(frame, {{picker.max.x + 0.4f * u, picker.min.y}, {c.max.x, picker.max.y}}, k, view, acts);
    remove_my_team(frame, {{c.min.x, c.max.y - 2.4f * u}, c.max}, view, acts);
}

}  // namespace

// Any kind other than open or computer is treated as a player's slot. An owner not in the player
// list still gets a line, built from the id, such as Player 7.
std::string slot_status_line(const LobbyView& view, const TeamRow& row) {
    switch (row.slot.kind) {
        case kOpen: return "Open · choose to play";
        case kComputer: return "Computer";
        default: break;
    }
    if (row.slot.owner == view.snapshot.local_player) return "You · choose to give up";
    const auto& players = view.snapshot.players;
    const auto owner = std::ranges::find(players, row.slot.owner, &game_lobby::LobbyPlayer::id);
    if (owner != players.end()) return owner->name;
    return fmt::format("Player {}", row.slot.owner);
}

// Clamps instead of resetting: a stored 5 with three teams gives 2. For an empty pool the result
// is 0, which is not a valid index, so callers check the pool before indexing.
std::size_t picked_team(const LobbyView& view, std::size_t stored) {
    const std::size_t count = pool_names(view).size();
    return count == 0 ? 0 : std::min(stored, count - 1);
}

std::string picker_value(const LobbyView& view, std::size_t stored) {
    const auto& pool = pool_names(view);
    if (pool.empty()) return "No teams";
    const std::size_t k = picked_team(view, stored);
    const std::string& name = pool[k];
    // Tested before the offer, so a team that is in both lists reads as in game.
    if (listed(view.entered_teams, k)) return fmt::format("{} · in game", name);
    if (listed(view.offered_teams, k)) return fmt::format("{} · offered", name);
    return name;
}

// Before the host's terms are known a joiner may offer one team. After that the host's limit comes
// from the settings and a joiner's from what was announced.
std::size_t offer_limit(const LobbyView& view) {
    if (view.door == game_lobby::kDoorUnknown) return 1;
    return view.snapshot.is_host ? view.settings.teams_per_player : view.announced_teams_per_player;
}

void teams_panel(OnlineShell& shell, MenuFrame& frame, ui::Rect c, const LobbyView& view, std::vector<Act>& acts) {
    const float u = frame.u;
    const bool host = view.snapshot.is_host;
    // A joiner's 5.2u holds the 2.4u picker, a 0.4u gap and the 2.4u remove button.
    // joiner_controls lays them out from this limit and the bottom edge, so the numbers must
    // change together.
    const float limit = c.max.y - (host ? 2.4f : 5.2f) * u;
    slot_list(frame, c, limit, view, acts);
    if (host) {
        menu::paint_heard_menu_paragraph(frame.ui, ui::Id::make("online-lobby-host-teams"),
                                         "Your teams come from your Play setup. Choose one to play it.", kSecondaryInk,
                                         c.min.x, limit, c.width(), 0.72f * u);
        return;
    }
    joiner_controls(shell, frame, c, limit, view, acts);
}

}  // namespace kx::client::online::lobby::teams
