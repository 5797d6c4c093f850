// The lobby page's top row: the member row's text, Dismiss and shrinking
// name, Players & Teams, Chat with its invite row, and Having a Look with
// Spectate.
#include <gtest/gtest.h>

#include "kx/client/online/lobby/lobby_page.hpp"

#include "lobby_rig.hpp"

namespace kx::client::online::lobby {
namespace {

using game_lobby::LobbyPlayer;
using game_lobby::LobbyView;
using testing::LobbyRig;
using testing::painted;

TEST(OnlineLobbyMembers, ARowNamesTheMemberWithItsMarks) {
    LobbyView v;
    // Member 2 is the one looking, so Bo is "you". A member is given as name, id and ready flag,
    // followed by one more number that does not show in the text.
    v.snapshot.local_player = 2;
    struct Case {
        LobbyPlayer member;
        std::string_view text;
    };
    // The host mark follows id 1, as nothing else in this view says who hosts. The marks come in a
    // fixed order: host, you, Ready.
    for (const Case& c : {Case{{"Ann", 1, 0, 0}, "Ann (host)"}, Case{{"Bo", 2, 0, 0}, "Bo · you"},
                          Case{{"Bo", 2, 1, 0}, "Bo · you · Ready"}, Case{{"Cy", 3, 1, 0}, "Cy · Ready"}})
        EXPECT_EQ(member_row_text(v, c.member), c.text);
    v.snapshot.local_player = 1;
    EXPECT_EQ(member_row_text(v, {"Ann", 1, 1, 0}), "Ann (host) · you · Ready");
}

TEST(OnlineLobbyMembers, DismissIsTheHostsForEveryoneButItself) {
    LobbyRig host(true);
    host.lobby().snapshot.players.push_back({"Cy", 3, 0, 0});
    host.draw();
    // Dismiss is keyed by member id. Id 1 is the host itself and has no button at all, not a
    // disabled one.
    EXPECT_FALSE(host.shown(ui::Id::with_number("online-dismiss", 1)));
    EXPECT_TRUE(host.live(ui::Id::with_number("online-dismiss", 2)));
    host.press(ui::Id::with_number("online-dismiss", 3));
    ASSERT_EQ(host.requests.size(), 1u);
    // The request carries Cy's id, 3, and not the position in the list, which is 2.
    EXPECT_EQ(host.requests[0].dismiss, 3u);

    LobbyRig joiner(false);
    joiner.draw();
    for (std::uint32_t id : {1u, 2u}) EXPECT_FALSE(joiner.shown(ui::Id::with_number("online-dismiss", id)));
}

TEST(OnlineLobbyMembers, ALongNameShrinksToItsFloor) {
    LobbyRig r(false);
    // A known unit makes the sizes below exact: 0.85 of 20 is 17.
    r.rig.u = 20.0f;
    const LobbyPlayer member{std::string(60, 'W'), 4, 0, 0};
    std::vector<Act> acts;
    const auto out = r.rig.run([&](menu::MenuFrame& f) {
        // The rows are drawn straight into a frame without the page around them, so the two names
        // are the only texts. Sixty wide letters cannot fit in 200, while "Al" fits its row with
        // room to spare.
        lobby_member_row(f, {{0, 0}, {200, 32}}, r.lobby(), member, acts);
        lobby_member_row(f, {{0, 40}, {400, 72}}, r.lobby(), {"Al", 5, 0, 0}, acts);
    });
    std::vector<float> sizes;
    for (const auto& t : menu::testing::texts_of(out)) sizes.push_back(t.size);
    // Exactly two texts also means the long name was shrunk and kept on one line, not split.
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_FLOAT_EQ(sizes[0], 8.0f);
    EXPECT_FLOAT_EQ(sizes[1], 17.0f);  // 0.85u
}

TEST(OnlineLobbyPlayers, PlayersAreListedWithTheirTeamsAndWatchersApart) {
    LobbyRig r(true);
    // A reference into the rig's view, so each change below shows at the next draw.
    auto& v = r.lobby();
    v.snapshot.players.push_back({"Cy", 3, 0, 0});
    // In each pair 2 stands for a member, with the id behind it, 1 for a computer and 0 for an
    // open team.
    v.team_rows = {{"Reds", {2, 2}}, {"Blues", {1, 0}}, {"Greens", {2, 2}}, {"Golds", {0, 0}}};
    const auto& out = r.draw();
    for (std::string_view text : {"Bo", "Reds", "Greens", "Computer", "Blues", "Ann (host) · you", "Cy"})
        EXPECT_TRUE(painted(out, text)) << text;
    EXPECT_FALSE(painted(out, "Choose a team below to play."));
    EXPECT_FALSE(painted(out, "No spectators"));
    // Bo plays, so it has one row, as the watcher Cy has; the Teams panel
    // names it as the holder of its two slots.
    int bo_rows = 0;
    int cy_rows = 0;
    for (const auto& t : menu::testing::texts_of(out)) {
        bo_rows += t.text == "Bo" ? 1 : 0;
        cy_rows += t.text == "Cy" ? 1 : 0;
    }
    EXPECT_EQ(cy_rows, 1);
    // One row among the players and one each for Reds and Greens in the Teams panel.
    EXPECT_EQ(bo_rows, 3);

    // Only computer teams: the heading, no paragraph.
    v.team_rows = {{"Blues", {1, 0}}};
    const auto& computers = r.draw();
    EXPECT_TRUE(painted(computers, "Computer"));
    EXPECT_FALSE(painted(computers, "Choose a team below to play."));
    v.team_rows = {{"Golds", {0, 0}}};
    // Nobody holds the open team, so the hint appears; with no teams at all a different sentence
    // takes its place.
    EXPECT_TRUE(painted(r.draw(), "Choose a team below to play."));
    v.team_rows.clear();
    EXPECT_TRUE(painted(r.draw(), "Waiting for the host's teams."));
    v.snapshot.players.resize(1);
    // Only Ann is left and she now holds Reds, so nobody remains to be listed as watching.
    v.team_rows = {{"Reds", {2, 1}}};
    EXPECT_TRUE(painted(r.draw(), "No spectators"));
}

TEST(OnlineLobbySpectate, AJoinerWatchesOnlyWhenItHasSomethingToGiveUp) {
    LobbyRig r(false);
    r.draw();
    EXPECT_FALSE(r.live("online-lobby-spectate"));
    // Pressing the disabled button explains itself and makes no call.
    r.press("online-lobby-spectate");
    EXPECT_EQ(r.notice_title(), "You are already watching");
    EXPECT_EQ(r.notice_detail(), "");
    EXPECT_EQ(r.watches, 0);
    r.lobby().offered_teams = {0};
    r.press("online-lobby-spectate");
    // An offered team is enough by itself, without a slot in the game.
    EXPECT_EQ(r.watches, 1);
    r.lobby().offered_teams.clear();
    // The other way round: no offer, but a slot held by member 2, who is the joiner here.
    r.lobby().team_rows = {{"Reds", {2, 2}}};
    r.draw();
    EXPECT_TRUE(r.live("online-lobby-spectate"));
    // The host never sees it.
    LobbyRig host(true);
    host.draw();
    EXPECT_FALSE(host.shown("online-lobby-spectate"));
}

TEST(OnlineLobbyChat, EnterOrSendSendsAndTheInviteRowFollowsTheGame) {
    LobbyRig r(true);
    r.lobby_chat = "hi";
    EXPECT_TRUE(painted(r.draw(), "The invite code appears once the game is listed."));
    // Reads the same frame as the line above, since draw() keeps its output in last.
    EXPECT_TRUE(painted(r.last, "Say hello to the other players."));
    r.press("online-lobby-send");
    ASSERT_EQ(r.requests.size(), 1u);
    EXPECT_TRUE(r.requests[0].send_chat);
    // Enter in the focused field sends once.
    r.press("online-lobby-chat");
    // The field was focused by the press above. Key down and key up arrive in one frame, and the
    // total of 2 shows that the pair sends one line, not two.
    r.draw({ui::Event::key(ui::Key::Enter, true), ui::Event::key(ui::Key::Enter, false)});
    EXPECT_EQ(r.requests.size(), 2u);

    r.lobby().invite_code = "K7Q2ZX";
    EXPECT_TRUE(painted(r.draw(), "K7Q2ZX"));
    EXPECT_TRUE(painted(r.last, "Invite code"));
    r.press("online-lobby-copy");
    // The copied text belongs to the output of the frame with the click, so it is read before
    // anything is drawn again.
    EXPECT_EQ(r.last.copied_text, "K7Q2ZX");
    EXPECT_EQ(r.notice_title(), "Copied");

    r.lobby().invite_code.reset();
    r.lobby().local_network = true;
    // A local game has no code to wait for, so the row says what it is instead of promising one.
    EXPECT_TRUE(painted(r.draw(), "Local network game"));
    LobbyRig joiner(false);
    const auto& out = joiner.draw();
    EXPECT_FALSE(painted(out, "The invite code appears once the game is listed."));
    // The invite row is the host's alone: a joiner gets neither the waiting text nor the Copy
    // button.
    EXPECT_FALSE(joiner.shown("online-lobby-copy"));
}

}  // namespace
}  // namespace kx::client::online::lobby
