// The lower half of the Players and Teams page on its template: the tabs,
// the door, the team slots with Go or Eyes, and the joiner's own teams.
#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "kx/client/frontend_kit/dialog_geometry.hpp"
#include "kx/client/frontend_kit/frontend_widgets.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_kit/push_buttons.hpp"
#include "kx/client/multiplayer_pages/hover_hint.hpp"
#include "kx/client/multiplayer_pages/hub_view.hpp"
#include "kx/client/multiplayer_pages/lobby/game_view.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/ui.hpp"

#include "lobby_parts.hpp"
#include "players_page_parts.hpp"

namespace kx::client::multiplayer_pages {

namespace lobby_tabs_detail {

// Draws the tab strip and the body of the chosen tab, with one set of tabs for the host and
// another for joiners. lobby_tabs takes a click on the strip before it draws the body, so the new
// tab shows in the same pass. Each body asks the layout for a control's place and draws through
// on_control, which ties the widgets to the control's number. Seat changes and Go are noted in
// f.request for the page to send, while the door, watching and team offers call the game at once
// and put any returned text in hub.status.
constexpr std::uint8_t kDoorCue = 28;
constexpr std::uint8_t kJoinerTabCue = 9;
constexpr std::uint8_t kGoCue = 9;
constexpr std::uint8_t kEyesCue = 25;
constexpr std::uint16_t kTeamsHint = 45;
constexpr std::string_view kTeamsHintText = "A list of the teams entered into the current game.";
constexpr std::uint16_t kGoImage = 233;
constexpr std::uint16_t kGoPressedImage = 234;
constexpr std::uint16_t kEyesImage = 258;

// x counts just relative to the first tab of the strip, and help is the number of the string
// registered as the tab's help.
struct Tab {
    std::string_view label;
    std::int32_t x;  // dialog units
    std::uint16_t help;
};
// A tab's position here is the number stored in choices.host_tab and compared with
// kHostSettingsTab, so reordering the tabs changes which body they open.
constexpr std::array<Tab, 2> kHostTabs = {{{"Teams", 7, 275}, {"Settings", 69, 276}}};
// The position is stored in choices.joiner_tab and is also passed to host_setup_view, so the order
// must agree with both.
constexpr std::array<Tab, 6> kJoinerTabs = {{{"Teams", 5, 275},
                                             {"Your Teams", 67, 276},
                                             {"Options", 129, 277},
                                             {"Weapons", 191, 291},
                                             {"Landscape", 253, 292},
                                             {"Network", 315, 293}}};

// Draws `draw` and enters the focusable widgets it declared under `control`.
template <typename Draw>
auto on_control(PlayersFrame& f, ui::Ui& ui, std::uint32_t control, Draw&& draw) {
    // A copy of the focus list from before the drawing, from which the layout can tell the new
    // widgets from the old. Nothing else may declare widgets between this line and
    // register_declared, or they would land under this control too.
    const std::vector<ui::Id> before = ui.ctx().declared_focus_ids();
    auto result = draw();
    f.layout.register_declared(control, before, ui);
    return result;
}

// A tab strip on `strip`'s corner, each tab (x − first) dialog units right.
template <std::size_t N>
std::optional<std::uint8_t> tab_strip(PlayersFrame& f, ui::Ui& ui, std::uint32_t strip, frontend::DialogUnits fallback,
                                      const std::array<Tab, N>& tabs, std::string_view key, std::uint8_t current) {
    const ui::Rect area = frontend::dialog_control_rect(f.layout, strip, fallback);
    std::optional<std::uint8_t> chosen;
    on_control(f, ui, strip, [&] {
        for (std::size_t i = 0; i < N; ++i) {
            // Dialog units to whole pixels, with halves rounded up. The second host tab gives (69
            // - 7) * 6 / 4 = 93, which leaves 3 pixels after a tab 90 wide.
            const float offset = std::floor(static_cast<float>(tabs[i].x - tabs[0].x) * 6.0f / 4.0f + 0.5f);
            const ui::Rect rect = ui::Rect::from_min_size({area.min.x + offset, area.min.y}, {90, 20});
            const ui::Response r =
                frontend::selectable_button(ui, rect, {key, tabs[i].label}, tabs[i].label, true, current == i);
            lobby_control_help(f.hub, ui, r, tabs[i].help);
            // A click on the tab that is already open reports nothing, so the caller neither
            // stores a choice nor plays a cue.
            if (r.clicked && current != i) chosen = static_cast<std::uint8_t>(i);
        }
        // A dummy value, since on_control keeps the result in a variable and could not do so with
        // void.
        return 0;
    });
    return chosen;
}

// An original picture button when the bundle has its picture, else a push button.
ui::Response picture_or_push(PlayersFrame& f, ui::Ui& ui, ui::Rect rect, frontend::ButtonPictures pictures,
                             std::string_view key, std::string_view label, bool enabled) {
    // Just the normal picture decides; the others are not looked up here. The key is used by the
    // push button alone.
    if (f.hub.panel.menu_images.contains(pictures.normal))
        return frontend::frontend_ui::image_button(ui, f.hub.panel, rect, rect, pictures, label, enabled, false);
    return lobby_push_button(ui, rect, key, label, enabled);
}

void door_button(PlayersFrame& f, ui::Ui& ui) {
    const ui::Rect rect = frontend::dialog_control_rect(f.layout, 1066, {362, 150, 47, 55});
    // Read once, so the caption and the click agree: an open door shows "Close Door", and clicking
    // it calls set_door(false).
    const bool open = f.game.door_open;
    const bool enabled = !f.snapshot.started;
    const ui::Response r = on_control(f, ui, 1066, [&] {
        return lobby_push_button(ui, rect, "multiplayer-door", open ? "Close Door" : "Open Door", enabled);
    });
    lobby_press_cue(f.hub, ui, r, kDoorCue);
    if (r.clicked && enabled) {
        if (auto text = f.game.set_door(!open)) f.hub.status = std::move(*text);
    }
}

void teams_tab(PlayersFrame& f, ui::Ui& ui) {
    const game_lobby::LobbySnapshot& s = f.snapshot;
    // The host's list ends at 306, which leaves room for Go at 310. The joiner's starts at 62, to
    // the right of Eyes, which covers 10 to 60.
    const frontend::DialogUnits list_fallback =
        s.is_host ? frontend::DialogUnits{11, 149, 295, 55} : frontend::DialogUnits{62, 148, 345, 55};
    const ui::Rect list = frontend::dialog_control_rect(f.layout, 1032, list_fallback);
    const std::string hint = f.hub.panel.frontend_string(kTeamsHint).value_or(std::string(kTeamsHintText));
    hover_hint(ui, list, "multiplayer-teams", hint);
    // One row per seat in seat order, which is why the chosen row can index s.seats below.
    const std::vector<ListRow> rows = team_slot_rows(s);
    const ListOutcome out =
        on_control(f, ui, 1032, [&] { return multiplayer_list(ui, list, "multiplayer-teams", rows, std::nullopt, 0); });
    if (out.chosen) {
        const game_lobby::LobbySeat& seat = s.seats[*out.chosen];
        // 0 is an open seat, which is taken; 2 is a player's seat, given up just when it is the
        // local player's own. A computer's seat or another player's leaves the request alone.
        if (seat.kind == 0)
            f.request.take_slot = *out.chosen;
        else if (seat.kind == 2 && seat.owner == s.local_player)
            f.request.give_up_slot = *out.chosen;
    }
    if (s.is_host) {
        // Unapplied setting changes hold Go back as well, so the host has to apply or cancel them
        // before starting.
        const bool enabled = !s.start_blocker && !s.started && !f.game.has_unapplied_changes();
        const ui::Rect rect = frontend::dialog_control_rect(f.layout, 1121, {310, 150, 47, 55});
        const ui::Response go = on_control(f, ui, 1121, [&] {
            return picture_or_push(f, ui, rect, {kGoImage, kGoImage, kGoPressedImage}, "multiplayer-go", "Go", enabled);
        });
        lobby_press_cue(f.hub, ui, go, kGoCue);
        if (go.clicked && enabled) f.request.start = true;
        // Eyes, below, is for joiners; the host's tab ends with Go.
        return;
    }
    // Eyes needs something to step back from: a seat in the game or at least one offered team.
    const bool enabled = !s.started && (first_own_seat(s).has_value() || !f.game.offered.empty());
    const ui::Rect rect = frontend::dialog_control_rect(f.layout, 1202, {10, 148, 50, 55});
    const ui::Response eyes = on_control(f, ui, 1202, [&] {
        return picture_or_push(f, ui, rect, {kEyesImage, 256, 257}, "multiplayer-eyes", "Eyes", enabled);
    });
    lobby_press_cue(f.hub, ui, eyes, kEyesCue);
    if (eyes.clicked && enabled) {
        if (auto text = f.game.watch_game()) f.hub.status = std::move(*text);
    }
}

void own_teams_tab(PlayersFrame& f, ui::Ui& ui) {
    const std::vector<ListRow> rows = own_team_rows(f.game, f.snapshot.started);
    const ui::Rect own = frontend::dialog_control_rect(f.layout, 1208, {10, 148, 182, 55});
    const ListOutcome out = on_control(
        f, ui, 1208, [&] { return multiplayer_list(ui, own, "multiplayer-own-teams", rows, std::nullopt, 0); });
    // With an empty pool the list holds a single message row, whose index stands for no team.
    if (out.chosen && !f.game.pool_names.empty()) {
        // The change is made on a copy and handed to offer_teams, so game.offered is not altered
        // here.
        std::vector<std::size_t> offered = f.game.offered;
        // A chosen row toggles its team. With a limit of 2 and teams 0 and 3 offered, choosing 3
        // leaves just 0, while choosing 5 leaves the list as it was because it is full.
        if (const auto it = std::ranges::find(offered, *out.chosen); it != offered.end()) {
            offered.erase(it);
        } else if (offered.size() < f.game.offer_limit) {
            offered.push_back(*out.chosen);
        }
        if (auto text = f.game.offer_teams(std::move(offered))) f.hub.status = std::move(*text);
    }
    const ui::Rect entered = frontend::dialog_control_rect(f.layout, 1209, {195, 148, 212, 55});
    const std::vector<ListRow> slots = team_slot_rows(f.snapshot);
    (void)on_control(f, ui, 1209, [&] {
        return multiplayer_list(ui, entered, "multiplayer-entered-teams", slots, std::nullopt, 0);
    });
}

}  // namespace lobby_tabs_detail

std::vector<ListRow> own_team_rows(const GameView& game, bool started) {
    std::vector<ListRow> rows;
    if (game.pool_names.empty()) {
        // The last flag is false, so the message is a disabled row.
        rows.push_back({"Import a team library in Setup to bring your own teams.", false, false});
        return rows;
    }
    for (std::size_t i = 0; i < game.pool_names.size(); ++i) {
        const bool offered = std::ranges::find(game.offered, i) != game.offered.end();
        const bool entered = std::ranges::find(game.entered, i) != game.entered.end();
        const std::string& name = game.pool_names[i];
        // Being in the game outranks being offered: a team that is both reads "In game: " and its
        // name. The row is still marked as selected, since that flag follows the offer.
        std::string text = entered ? "In game: " + name : offered ? "Offered: " + name : name;
        // An offered team stays selectable at the limit so that it can be withdrawn; the others
        // are disabled until there is room. Once the match has started no row is enabled.
        rows.push_back({std::move(text), offered, !started && (offered || game.offered.size() < game.offer_limit)});
    }
    return rows;
}

void lobby_tabs(PlayersFrame& f, ui::Ui& ui) {
    using namespace lobby_tabs_detail;
    // A reference into the game, so the open tab is remembered from one frame to the next.
    LobbyPageChoices& c = f.game.choices;
    if (f.snapshot.is_host) {
        if (const auto t = tab_strip(f, ui, 1200, {7, 133, 407, 74}, kHostTabs, "multiplayer-host-tab", c.host_tab))
            c.host_tab = *t;
        door_button(f, ui);
        if (c.host_tab == kHostSettingsTab) {
            host_settings_tab(f, ui);
        } else {
            teams_tab(f, ui);
        }
        return;
    }
    // Runs before the strip and the view, so whatever is drawn below follows the refresh.
    if (f.game.refresh_host_setup_view) f.game.refresh_host_setup_view();
    if (const auto t = tab_strip(f, ui, 1203, {5, 132, 406, 74}, kJoinerTabs, "multiplayer-joiner-tab", c.joiner_tab)) {
        c.joiner_tab = *t;
        if (f.hub.request_cue(kJoinerTabCue)) f.hub.mark_cue_press();
    }
    if (c.joiner_tab == kJoinerTeamsTab) return teams_tab(f, ui);
    // The view reports whether it drew the tab, and if it did not, the joiner's own teams are
    // drawn instead. When no view is set, just the Your Teams tab falls through to that list, and
    // a tab such as Weapons stays empty below the strip.
    const bool drawn = f.game.host_setup_view ? f.game.host_setup_view(ui, f.layout, c.joiner_tab)
                                              : c.joiner_tab != kJoinerOwnTeamsTab;
    if (!drawn) own_teams_tab(f, ui);
}

}  // namespace kx::client::multiplayer_pages
