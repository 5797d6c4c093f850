// The page's lower half: the tabs' places and cues, the door, what a click
// on each kind of slot asks, when Go and Eyes are enabled, the joiner's own
// teams within the offer limit, and the push buttons without bitmaps.
#include <gtest/gtest.h>

#include "game_rig.hpp"

namespace kx::client::multiplayer_pages {
namespace {

using testing::computer_seat;
using testing::GameRig;
using testing::held;
using testing::open_seat;
using testing::player;

// Checks the part of the page below the players by drawing it through GameRig, clicking tabs,
// slots and buttons, and reading the calls, requests, cues and choices that follow. The two
// helpers set up one lobby seen by the host and one seen by a joiner, with seats chosen so that
// different kinds of slot are at hand. No team names are given, so slots read "Team 1", "Team 2"
// and so on. The rig only records most actions, so tests set the resulting state themselves before
// the next frame.
void tabs_host_lobby(GameRig& r) {
    r.lobby({player("Ada", 1), player("Bo", 2)}, {held(1), open_seat(), held(2), computer_seat()});
}
// The local player is Bo. The seats are another player's, an open one, Bo's own and another
// player's again, which covers each answer a slot click can give a joiner.
void tabs_joiner_lobby(GameRig& r) {
    r.lobby({player("Ada", 1), player("Bo", 2), player("Cy", 3)}, {held(1), open_seat(), held(2), held(3)}, 2);
}

TEST(LobbyTabs, TabsSitAtTheirDialogOffsets) {
    GameRig h;
    tabs_host_lobby(h);
    h.frame();
    // The strip's fallback corner (7, 133) dialog units is (11, 216) points.
    const ui::Pos2 host{GameRig::kOrigin.x + 11, GameRig::kOrigin.y + 216};
    EXPECT_EQ(h.bounds("Teams").min, host);
    // Tabs are 90 wide with a gap of 3, so each begins 93 after the one before.
    EXPECT_EQ(h.bounds("Settings").min, (ui::Pos2{host.x + 93, host.y}));
    EXPECT_EQ(h.bounds("Settings").size(), (ui::Vec2{90, 20}));

    GameRig j;
    tabs_joiner_lobby(j);
    j.frame();
    // The joiner's strip has its own corner, (8, 215) against the host's (11, 216). The step of 93
    // is the same, which puts the sixth tab at 5 × 93 = 465.
    const ui::Pos2 joiner{GameRig::kOrigin.x + 8, GameRig::kOrigin.y + 215};
    const std::vector<std::pair<std::string, float>> tabs = {{"Teams", 0},     {"Your Teams", 93}, {"Options", 186},
                                                             {"Weapons", 279}, {"Landscape", 372}, {"Network", 465}};
    for (const auto& [label, offset] : tabs) EXPECT_EQ(j.bounds(label).min, (ui::Pos2{joiner.x + offset, joiner.y}));
}

TEST(LobbyTabs, AJoinersTabPlaysItsCueTheHostsNone) {
    GameRig j;
    tabs_joiner_lobby(j);
    j.frame();
    j.click_on("Weapons");
    // Tabs count from 0, so Weapons is 3.
    EXPECT_EQ(j.choices.joiner_tab, 3);
    EXPECT_EQ(j.cues, std::vector<std::uint8_t>{9});
    // The calls were not cleared, so this is the first one since the rig was made: the host Setup
    // view is refreshed before anything else is recorded.
    EXPECT_EQ(j.calls.front(), "refresh_host_setup_view");

    GameRig h;
    tabs_host_lobby(h);
    h.frame();
    h.click_on("Settings");
    EXPECT_EQ(h.choices.host_tab, kHostSettingsTab);
    EXPECT_TRUE(h.cues.empty());
}

TEST(LobbyTabs, TheDoorSaysWhatItDoesAndStaysOnBothTabs) {
    GameRig r;
    tabs_host_lobby(r);
    r.action_text = "The door is open: players can join.";
    r.frame();
    ASSERT_NE(r.node("Open Door"), nullptr);
    // Pressed and released in separate frames, since the cue checked below belongs to a held
    // button.
    r.press_on("Open Door");
    EXPECT_TRUE(r.called("set_door:open"));
    EXPECT_EQ(r.status, "The door is open: players can join.");
    EXPECT_EQ(r.cues, std::vector<std::uint8_t>{28});
    // The rig's set_door does not open the door, so the test does it here to get the other
    // caption.
    r.door_open = true;
    r.choices.host_tab = kHostSettingsTab;
    r.frame();
    EXPECT_NE(r.node("Close Door"), nullptr);
    EXPECT_EQ(r.node("Go"), nullptr);  // Go is the Teams tab's
    r.start();
    r.frame();
    EXPECT_FALSE(r.enabled("Close Door"));
}

TEST(LobbyTabs, ASlotClickAsksByTheSlotsKind) {
    struct Case {
        std::string row;
        std::optional<std::size_t> take, give_up;
    };
    // Labels count from 1 and the request's slots from 0: "Team 2" takes slot 1, and Bo's own
    // "Team 3" gives up slot 2. Seats held by others ask for nothing.
    for (const Case& c : std::vector<Case>{{"Team 2: Open \u2014 select to play", 1, {}},
                                           {"Team 3: Bo", {}, 2},
                                           {"Team 4: Cy", {}, {}},
                                           {"Team 1: Ada", {}, {}}}) {
        GameRig r;
        tabs_joiner_lobby(r);
        r.frame();
        r.click_row(c.row);
        const auto asked = r.asked();
        // No request at all and a request without the field both count as no value, so one
        // comparison serves every case.
        EXPECT_EQ(asked.empty() ? std::nullopt : asked.back().take_slot, c.take) << c.row;
        EXPECT_EQ(asked.empty() ? std::nullopt : asked.back().give_up_slot, c.give_up) << c.row;
    }
    GameRig r;
    tabs_host_lobby(r);
    r.frame();
    // A host's click on a computer's seat sends no request either.
    r.click_row("Team 4: Computer");
    EXPECT_TRUE(r.asked().empty());
}

TEST(LobbyTabs, GoWaitsForNoBlockerNoChangesAndNoStart) {
    struct Case {
        bool blocker, changes, started, enabled;
    };
    // The first case is the only one that allows Go; each of the others sets a single obstacle, so
    // a failure names its cause.
    for (const Case c : {Case{false, false, false, true}, Case{true, false, false, false},
                         Case{false, true, false, false}, Case{false, false, true, false}}) {
        GameRig r;
        tabs_host_lobby(r);
        if (c.blocker) r.snapshot->start_blocker = "Every player must be ready.";
        r.setup_changed = c.changes;
        // Sets only the flag and leaves the phase at Lobby, so the disabled Go follows from the
        // snapshot alone.
        if (c.started) r.snapshot->started = true;
        r.frame();
        ASSERT_NE(r.node("Go"), nullptr);
        EXPECT_EQ(r.node("Go")->role, ui::Role::Button);  // a push button without the bitmaps
        EXPECT_EQ(r.enabled("Go"), c.enabled) << c.blocker << c.changes << c.started;
    }
    GameRig r;
    tabs_host_lobby(r);
    r.frame();
    r.press_on("Go");
    ASSERT_FALSE(r.asked().empty());
    EXPECT_TRUE(r.asked().back().start);
    // Compared as a whole list: one press gives its cue exactly once.
    EXPECT_EQ(r.cues, std::vector<std::uint8_t>{9});
}

TEST(LobbyTabs, EyesWantsASeatOrAnOffer) {
    GameRig r;
    r.lobby({player("Ada", 1), player("Bo", 2)}, {held(1), open_seat()}, 2);
    r.frame();
    // Bo holds no seat and offers no team, so there is nothing to give up for watching.
    EXPECT_FALSE(r.enabled("Eyes"));
    // An offer alone is enough, without a seat.
    r.offered = {0};
    r.action_text = "You will watch this game from Having a Look.";
    r.frame();
    ASSERT_TRUE(r.enabled("Eyes"));
    r.press_on("Eyes");
    EXPECT_TRUE(r.called("watch_game"));
    EXPECT_EQ(r.status, "You will watch this game from Having a Look.");
    EXPECT_EQ(r.cues, std::vector<std::uint8_t>{25});
}

TEST(LobbyTabs, OwnTeamsAreOfferedWithinTheLimit) {
    GameRig r;
    tabs_joiner_lobby(r);
    r.choices.joiner_tab = kJoinerOwnTeamsTab;
    r.pool_names = {"Reds", "Blues", "Greens"};
    r.offer_limit = 2;
    // Two offers against a limit of two: Reds and Blues fill it, and Greens, index 2, cannot be
    // added.
    r.offered = {0, 1};
    r.entered = {1};
    r.frame();
    ASSERT_NE(r.row("Offered: Reds"), nullptr);
    // Blues is in both lists, and being in the game decides its text.
    ASSERT_NE(r.row("In game: Blues"), nullptr);
    EXPECT_EQ(r.row("In game: Blues")->toggled, true);  // offered and in the game: checked
    EXPECT_TRUE(r.row("Greens")->disabled);             // the limit is reached
    r.click_row("Offered: Reds");
    // A click on an offered team sends the list without it: {0, 1} becomes {1}.
    EXPECT_TRUE(r.called("offer_teams:1,"));
    // The rig has stored the shorter offer; this frame draws it, and with one of two places used
    // Greens opens up.
    r.frame();
    EXPECT_FALSE(r.row("Greens")->disabled);
    r.click_row("Greens");
    // A newly chosen team joins the end of the offer.
    EXPECT_TRUE(r.called("offer_teams:1,2,"));
    // The entered-team list shows the slots and asks nothing.
    ASSERT_NE(r.row("Team 2: Open \u2014 select to play"), nullptr);
    // Forgets the requests of the earlier frames, so that only this click is judged.
    r.requests.clear();
    r.click_row("Team 2: Open \u2014 select to play");
    EXPECT_TRUE(r.asked().empty());
}

TEST(LobbyTabs, AnEmptyPoolSaysHowToBringTeams) {
    GameRig r;
    tabs_joiner_lobby(r);
    r.choices.joiner_tab = kJoinerOwnTeamsTab;
    r.frame();
    const ui::AccessNode* row = r.row("Import a team library in Setup to bring your own teams.");
    ASSERT_NE(row, nullptr);
    // The advice stands in the list as a row, disabled so that it cannot be chosen as a team.
    EXPECT_TRUE(row->disabled);
    // Options to Network belong to the host Setup view, which draws no team list.
    r.choices.joiner_tab = 2;
    r.frame();
    EXPECT_EQ(r.node("multiplayer-own-teams"), nullptr);
    EXPECT_EQ(r.node("multiplayer-teams"), nullptr);
}

TEST(LobbyTabs, OnceStartedTheListsAndButtonsAreDisabled) {
    GameRig r;
    tabs_joiner_lobby(r);
    r.offered = {0};
    r.pool_names = {"Reds"};
    // Started by the flag alone; the open slot, Bo's own slot and the offered team must all stop
    // answering.
    r.snapshot->started = true;
    r.frame();
    EXPECT_TRUE(r.row("Team 2: Open \u2014 select to play")->disabled);
    EXPECT_TRUE(r.row("Team 3: Bo")->disabled);
    EXPECT_FALSE(r.enabled("Eyes"));
    r.choices.joiner_tab = kJoinerOwnTeamsTab;
    r.frame();
    EXPECT_TRUE(r.row("Offered: Reds")->disabled);
}

TEST(LobbyTabs, TabFollowsTheTemplatesControlsNotTheDrawingOrder) {
    GameRig r;
    tabs_host_lobby(r);
    frontend_menu::DialogTemplate t;
    t.rect = {0, 0, 420, 260};
    // In the order the page is meant to be walked: list, Go, door, tabs. The controls have ids and
    // no rectangles, as only their order matters here.
    for (const std::uint32_t id : {1032u, 1121u, 1066u, 1200u}) {
        frontend_menu::DialogControl c;
        c.id = id;
        t.controls.push_back(c);
    }
    r.bundle().dialogs = frontend_menu::DialogMap{{203, t}};
    r.frames(2);
    const auto go = r.node_id("Go"), door = r.node_id("Open Door"), teams = r.node_id("Teams");
    ASSERT_TRUE(go && door && teams);
    // Drawn as tabs, door, list, Go; the template orders list, Go, door, tabs.
    r.ctx.set_focus(*go);
    r.frame(testing::HubRig::key(ui::Key::Tab));
    r.frame();
    // Go is drawn last, so by drawing order Tab would not lead from it to the door. The focus is
    // read one frame after the key.
    EXPECT_EQ(r.ctx.focused(), door);
    r.frame(testing::HubRig::key(ui::Key::Tab));
    r.frame();
    // By drawing order the list would follow the door; the template puts the tabs there.
    EXPECT_EQ(r.ctx.focused(), teams);
}

}  // namespace
}  // namespace kx::client::multiplayer_pages
