// The Players and Teams page's upper half: player rows with their teams,
// computer rows and watchers, seat names past the Setup's, both Dismiss
// buttons and Remove My Team, the chat's Send and Enter, and the host's
// join code.
#include <gtest/gtest.h>

#include "kx/ui/context.hpp"

#include "game_rig.hpp"

namespace kx::client::multiplayer_pages {
namespace {

using testing::computer_seat;
using testing::GameRig;
using testing::held;
using testing::open_seat;
using testing::player;

// The list's rows as the screen reader reads them, in order.
std::vector<std::string> rows_of(const GameRig& r, std::string_view list) {
    std::vector<std::string> out;
    const ui::AccessNode* l = r.node(list);
    // A list missing from the tree gives no rows, so the comparison fails and null is never
    // dereferenced.
    if (l == nullptr) return out;
    // The outer loop follows the list's own child order and the inner one finds each child's node,
    // so the order of nodes in the update does not matter. A row gives its value, else its label.
    for (const ui::Id child : l->children)
        for (const auto& [id, n] : r.out.accessibility_update->nodes)
            if (id == child) out.push_back(n.value.value_or(n.label.value_or("")));
    return out;
}

TEST(PlayersPage, PlayersWithTheirTeamsThenComputersAndWatchersApart) {
    GameRig r;
    // Ada holds seats one and four, Bo seat three, and seat two is the computer's. Only three
    // names are given, so Ada's fourth seat reads "Team 4". Cy holds no seat and is therefore
    // listed as a watcher.
    r.lobby({player("Ada", 1, true), player("Bo", 2), player("Cy", 3)}, {held(1), computer_seat(), held(2), held(1)}, 1,
            {"Reds", "Blues", "Greens"});
    r.frame();
    EXPECT_EQ(rows_of(r, "multiplayer-players"),
              (std::vector<std::string>{"Ada (host) \u2014 ready", "    Reds", "    Team 4", "Bo", "    Greens",
                                        "Computer: Blues"}));
    EXPECT_EQ(rows_of(r, "multiplayer-watchers"), std::vector<std::string>{"Cy"});
}

TEST(PlayersPage, DismissNeedsAnotherListedPlayerOnTheRightList) {
    GameRig r;
    r.lobby({player("Ada", 1), player("Bo", 2), player("Cy", 3)}, {held(1), held(2)});
    r.frame();
    // Both buttons carry the same label, so this gathers the enabled state of each. It reads the
    // latest output and must be called after the frame it is meant to check.
    const auto dismiss_ids = [&] {
        std::vector<bool> on;
        for (const auto& [id, n] : r.out.accessibility_update->nodes)
            if (n.label == "Dismiss") on.push_back(!n.disabled);
        return on;
    };
    EXPECT_EQ(dismiss_ids(), (std::vector<bool>{false, false}));
    r.click_row("Ada (host)");
    EXPECT_EQ(r.choices.selected_player, std::optional<net::PeerId>(1));
    r.frame();
    EXPECT_EQ(dismiss_ids(), (std::vector<bool>{false, false}));  // never the host

    r.choices.selected_player = 2;  // a player with a team: the players' Dismiss
    r.frame();
    // A click by label could not tell the two Dismiss buttons apart, so they are clicked by
    // position. This one's centre is 90 right and 198 down from the origin; the watchers' is 540
    // right at the same height.
    const ui::Rect players_dismiss =
        ui::Rect::from_min_size({GameRig::kOrigin.x + 16, GameRig::kOrigin.y + 188}, {148, 20});
    r.frame(testing::HubRig::click(players_dismiss.center()));
    ASSERT_FALSE(r.asked().empty());
    EXPECT_EQ(r.asked().back().dismiss, std::optional<net::PeerId>(2));

    r.requests.clear();
    r.click_row("Cy");  // a watcher: the watchers' Dismiss
    EXPECT_EQ(r.choices.selected_player, std::optional<net::PeerId>(3));
    // The players' Dismiss must ignore a selected watcher; only then is the watchers' button tried
    // with the same selection.
    r.frame(testing::HubRig::click(players_dismiss.center()));
    EXPECT_TRUE(r.asked().empty());
    r.frame(testing::HubRig::click({GameRig::kOrigin.x + 540, GameRig::kOrigin.y + 198}));
    ASSERT_FALSE(r.asked().empty());
    EXPECT_EQ(r.asked().back().dismiss, std::optional<net::PeerId>(3));

    r.choices.selected_player = 9;  // who has left enables nothing
    r.frame();
    EXPECT_EQ(dismiss_ids(), (std::vector<bool>{false, false}));
}

TEST(PlayersPage, RemoveMyTeamGivesUpTheFirstOwnSeat) {
    GameRig r;
    // Bo, id 2 and the own player here, holds the seats at index 2 and 5. The request must name
    // index 2, counted from zero over all seats, open and computer ones included.
    r.lobby({player("Ada", 1), player("Bo", 2)}, {held(1), open_seat(), held(2), computer_seat(), open_seat(), held(2)},
            2);
    r.frame();
    ASSERT_TRUE(r.enabled("Remove My Team"));
    r.click_on("Remove My Team");
    ASSERT_FALSE(r.asked().empty());
    EXPECT_EQ(r.asked().back().give_up_slot, std::optional<std::size_t>(2));

    // Without a seat Bo has nothing to give up, and as he is not the host the page has no Dismiss
    // at all.
    GameRig none;
    none.lobby({player("Ada", 1), player("Bo", 2)}, {held(1), open_seat()}, 2);
    none.frame();
    EXPECT_FALSE(none.enabled("Remove My Team"));
    EXPECT_EQ(none.node("Dismiss"), nullptr);
}

TEST(PlayersPage, SendWantsTextWhileEnterAlwaysAsks) {
    GameRig r;
    r.lobby({player("Ada", 1)}, {held(1)});
    // Spaces alone count as no text for the Send button, yet Enter in the field still raises the
    // request.
    r.chat_text = "   ";
    r.frame();
    EXPECT_FALSE(r.enabled("Send"));
    r.click_on("Message");
    r.requests.clear();
    r.frame(testing::HubRig::key(ui::Key::Enter));
    ASSERT_FALSE(r.asked().empty());
    EXPECT_TRUE(r.asked().back().send_chat);
    r.chat_text = "hello";
    r.frame();
    r.requests.clear();
    r.click_on("Send");
    ASSERT_FALSE(r.asked().empty());
    EXPECT_TRUE(r.asked().back().send_chat);
}

TEST(PlayersPage, OnlyTheHostSeesAndCopiesTheJoinCode) {
    GameRig r;
    r.lobby({player("Ada", 1)}, {held(1)});
    r.code = "ABC-123";
    r.frame();
    ASSERT_NE(r.node("Join code: ABC-123"), nullptr);
    r.click_on("Copy");
    EXPECT_EQ(r.status, "Join code copied. Send it to your friends.");
    EXPECT_EQ(r.out.copied_text, "ABC-123");

    GameRig j;
    j.lobby({player("Ada", 1), player("Bo", 2)}, {held(1)}, 2);
    j.code = "ABC-123";
    j.frame();
    EXPECT_EQ(j.node("Join code: ABC-123"), nullptr);
    EXPECT_EQ(j.node("Copy"), nullptr);
}

TEST(PlayersPage, OnceStartedOnlyTheChatStaysUsable) {
    GameRig r;
    r.lobby({player("Ada", 1), player("Bo", 2)}, {held(1), held(2)});
    // Before the start this selection enables a Dismiss, so its disabled state below comes from
    // the started flag.
    r.choices.selected_player = 2;
    r.chat_text = "gl hf";
    r.snapshot->started = true;  // the start-waiting dialog would cover the page
    r.frame();
    EXPECT_FALSE(r.enabled("Dismiss"));
    EXPECT_TRUE(r.enabled("Send"));
    EXPECT_FALSE(r.field("Message")->disabled);
}

}  // namespace
}  // namespace kx::client::multiplayer_pages
