// The lobby page's Teams panel: the slot rows' status lines and presses,
// the picker's wrap and limit, Add my team's refusals and Remove my team.
#include <gtest/gtest.h>

#include "kx/client/online/lobby/teams.hpp"

#include "lobby_rig.hpp"

namespace kx::client::online::lobby::teams {
namespace {

using game_lobby::LobbyView;
using testing::LobbyRig;
using testing::painted;

// The view shares a list that cannot be changed, so a test swaps in a whole new pool instead of
// editing the old one.
std::shared_ptr<const std::vector<std::string>> pool(std::vector<std::string> names) {
    return std::make_shared<const std::vector<std::string>>(std::move(names));
}

TEST(OnlineLobbyTeams, EachSlotSaysWhoHoldsIt) {
    // In a slot's pair the first number says open (0), computer (1) or player (2), and the second
    // is the player's number. Here player 2 is the local one.
    LobbyView v;
    v.snapshot.local_player = 2;
    v.snapshot.players = {{"Ann", 1, 0, 0}, {"Bo", 2, 0, 0}};
    struct Case {
        game_lobby::LobbySeat slot;
        std::string_view line;
    };
    // The local player's slot reads "You" even though the name Bo is known. Number 7 is not among
    // the players, so its line falls back to the number.
    for (const Case c : {Case{{0, 0}, "Open · choose to play"}, Case{{1, 0}, "Computer"},
                         Case{{2, 2}, "You · choose to give up"}, Case{{2, 1}, "Ann"}, Case{{2, 7}, "Player 7"}})
        EXPECT_EQ(slot_status_line(v, {"Reds", c.slot}), c.line);

    // In the window: the rows' labels, an open unnamed slot, and the presses.
    LobbyRig r(false);
    // A row's place in this list is also its widget number and the slot number in requests, so the
    // order matters to the checks below.
    r.lobby().team_rows = {{"", {0, 0}}, {"Blues", {2, 2}}, {"Greens", {2, 1}}, {"Golds", {1, 0}}};
    r.draw();
    EXPECT_TRUE(r.labelled("Open team slot: Open · choose to play"));
    EXPECT_TRUE(r.labelled("Blues: You · choose to give up"));
    EXPECT_TRUE(r.labelled("Greens: Ann"));
    EXPECT_TRUE(r.live(ui::Id::with_number("online-slot", 0)));
    EXPECT_TRUE(r.live(ui::Id::with_number("online-slot", 1)));
    // Slots held by another player or the computer cannot be pressed. The press on row 2 further
    // down therefore adds no request, and the count stays at two.
    EXPECT_FALSE(r.live(ui::Id::with_number("online-slot", 2)));
    EXPECT_FALSE(r.live(ui::Id::with_number("online-slot", 3)));
    r.press(ui::Id::with_number("online-slot", 0));
    r.press(ui::Id::with_number("online-slot", 1));
    r.press(ui::Id::with_number("online-slot", 2));
    ASSERT_EQ(r.requests.size(), 2u);
    EXPECT_EQ(r.requests[0].take_slot, 0u);
    EXPECT_EQ(r.requests[1].give_up_slot, 1u);

    r.lobby().team_rows.clear();
    EXPECT_TRUE(painted(r.draw(), "The host's teams appear here."));
}

TEST(OnlineLobbyTeams, ThePickerWrapsAndLimitsItsIndex) {
    LobbyView v;
    v.pool_team_names = pool({"Ours", "Yours", "Theirs"});
    // Team 1 is both entered and offered, and its line shows that "in game" wins over "offered".
    v.entered_teams = {1};
    v.offered_teams = {1, 2};
    EXPECT_EQ(picker_value(v, 0), "Ours");
    EXPECT_EQ(picker_value(v, 1), "Yours · in game");
    EXPECT_EQ(picker_value(v, 2), "Theirs · offered");
    // Index 9 is limited to the last team, 2, so a stale pick never reads past the pool.
    EXPECT_EQ(picker_value(v, 9), "Theirs · offered");
    v.pool_team_names = pool({});
    EXPECT_EQ(picker_value(v, 0), "No teams");

    LobbyRig r(false);
    r.lobby().pool_team_names = pool({"Ours", "Yours", "Theirs"});
    r.menu.online.team_pick = 2;
    r.draw();
    const auto pick = r.rect("online-team-pick");
    ASSERT_TRUE(pick);
    // The right edge of the picker steps forward and the left edge steps back, so each click aims
    // 2 points inside its edge.
    const auto forward = testing::click_at({pick->max.x - 2.0f, pick->center().y});
    const auto back = testing::click_at({pick->min.x + 2.0f, pick->center().y});
    r.draw(forward);
    // One step forward from the last of three teams wraps from 2 to 0; the step back below goes
    // from 0 to 2.
    EXPECT_EQ(r.menu.online.team_pick, 0u);
    r.draw(back);
    EXPECT_EQ(r.menu.online.team_pick, 2u);
    // A stored index past the pool shows and steps from the last team.
    r.lobby().pool_team_names = pool({"Ours", "Yours"});
    r.menu.online.team_pick = 5;
    r.draw();
    EXPECT_TRUE(painted(r.last, "Yours"));
    r.draw(forward);
    EXPECT_EQ(r.menu.online.team_pick, 0u);
}

// The refusals are met one after another: an empty library, a team already on offer, then the
// limit. Only a press that passes them all reaches offer_teams.
TEST(OnlineLobbyTeams, AddMyTeamOffersThePickedTeamOrSaysWhyNot) {
    LobbyRig r(false);
    r.press("online-team-add");
    EXPECT_EQ(r.notice_title(), "Your team library is empty");
    EXPECT_EQ(r.notice_detail(), "Make a team in Teams first");

    r.lobby().pool_team_names = pool({"Ours", "Yours", "Theirs"});
    r.lobby().offered_teams = {0};
    r.press("online-team-add");
    EXPECT_EQ(r.notice_title(), "That team is already offered");
    EXPECT_EQ(r.notice_detail(), "");
    // The room's settings unknown: one team only.
    r.menu.online.team_pick = 1;
    r.lobby().door = game_lobby::kDoorUnknown;
    // The announced 3 would leave room for a second team, but it does not count while the door is
    // unknown. The limit is then one, and team 0 already fills it.
    r.lobby().announced_teams_per_player = 3;
    r.press("online-team-add");
    EXPECT_EQ(r.notice_title(), "Team limit reached");
    EXPECT_EQ(r.notice_detail(), "The host allows fewer teams per player");
    EXPECT_TRUE(r.offers.empty());
    // Known, with room for a second.
    r.lobby().door = 0;
    r.lobby().announced_teams_per_player = 2;
    r.press("online-team-add");
    ASSERT_EQ(r.offers.size(), 1u);
    // An offer sends the whole new list, the earlier teams included, and not just the team added.
    EXPECT_EQ(r.offers[0], (std::vector<std::size_t>{0, 1}));
    // Two on offer of two allowed.
    r.lobby().offered_teams = {0, 1};
    // Team 2 is not on offer yet, so this refusal can only come from the limit.
    r.menu.online.team_pick = 2;
    r.press("online-team-add");
    EXPECT_EQ(r.notice_title(), "Team limit reached");
    EXPECT_EQ(r.offers.size(), 1u);
}

TEST(OnlineLobbyTeams, RemoveMyTeamWithdrawsTheLastOfferElseGivesUpTheFirstSlot) {
    LobbyRig r(false);
    r.lobby().team_rows = {{"Reds", {2, 1}}, {"Blues", {2, 2}}, {"Greens", {2, 2}}};
    r.lobby().pool_team_names = pool({"Ours", "Yours"});
    // The last offer is the last in this list, not the highest index: team 0 is withdrawn and team
    // 1 stays.
    r.lobby().offered_teams = {1, 0};
    r.press("online-team-remove");
    ASSERT_EQ(r.offers.size(), 1u);
    EXPECT_EQ(r.offers[0], std::vector<std::size_t>{1});
    // The rig only records the offer, so the test empties the list itself to reach the second
    // stage.
    r.lobby().offered_teams.clear();
    r.press("online-team-remove");
    ASSERT_EQ(r.requests.size(), 1u);
    // Blues and Greens both belong to the local player. The first of them, row 1, is given up.
    EXPECT_EQ(r.requests[0].give_up_slot, 1u);
    r.lobby().team_rows = {{"Reds", {2, 1}}};
    r.draw();
    // With no offer and no slot of one's own there is nothing to remove, so the button goes dead.
    EXPECT_FALSE(r.live("online-team-remove"));
}

TEST(OnlineLobbyTeams, TheHostGetsAnExplanationInsteadOfThePicker) {
    LobbyRig r(true);
    r.lobby().team_rows = {{"Reds", {0, 0}}};
    const auto& out = r.draw();
    EXPECT_TRUE(painted(out, "Your teams come from your Play setup. Choose one to play it."));
    // The three widgets are absent for the host, not just disabled.
    for (std::string_view key : {"online-team-pick", "online-team-add", "online-team-remove"})
        EXPECT_FALSE(r.shown(key)) << key;
    // The host plays by taking an open slot, with the same request as a joiner.
    r.press(ui::Id::with_number("online-slot", 0));
    ASSERT_EQ(r.requests.size(), 1u);
    EXPECT_EQ(r.requests[0].take_slot, 0u);
}

}  // namespace
}  // namespace kx::client::online::lobby::teams
