// The games and rooms browser: rows by source with their marks and labels,
// the room chips, the scroll, the empty-list texts, the header buttons of
// each face and the offline panel.
#include "kx/client/online/browser.hpp"

#include <gtest/gtest.h>

#include "kx/client/menu_kit/menu_state.hpp"

#include "drawn_text_check.hpp"
#include "online_rig.hpp"

namespace kx::client::online {
namespace {

using testing::listed_game;
using testing::OnlineRig;
using testing::painted;

// Builds the id of a game row from a base name and its index. The index counts the whole list and
// not the visible window: the scroll test focuses row 0 while the list is scrolled away, and the
// list moves back to it.
ui::Id game_row(std::size_t i) { return ui::Id::with(ui::Id::make("online-game"), static_cast<std::uint64_t>(i)); }
// Room chips have a base name of their own, so chip 0 and game row 0 can be on screen together
// without sharing an id.
ui::Id chip(std::size_t i) { return ui::Id::with(ui::Id::make("online-room"), static_cast<std::uint64_t>(i)); }

// With rules 27 and protocol 11 a game gets no mark; protocol 10 makes it "Other version". All
// games built here share one address, so a row's target shows where it came from but can't tell
// two of them apart.
network_lan::LanListing lan_game(std::string name, bool open, std::uint32_t rules, std::uint16_t protocol) {
    network_lan::LanListing g;
    g.name = std::move(name);
    g.open = open;
    g.rules = rules;
    g.protocol = protocol;
    g.players = 2;
    g.capacity = 6;
    g.address = network_lan::SocketAddress::v4(127, 0, 0, 7, 27215);
    return g;
}

TEST(OnlineBrowserRows, EachSourceGivesItsTargetsMarksAndLabels) {
    OnlineRig r;
    auto open = listed_game("g1", "Open one");
    open.host = "Bo";
    open.watchers = 3;
    auto closed_other = listed_game("g2", "Shut");
    closed_other.locked = true;
    closed_other.rules = 26;  // closed wins over the version
    auto other = listed_game("g3", "Old");
    // A listing that gives no protocol counts as another version, just like one that gives a
    // different number.
    other.protocol.reset();
    auto hidden = listed_game("g4", "Hidden");
    hidden.hidden = true;
    auto a_room = listed_game("r1", "Room");
    a_room.room = true;
    auto unknown = listed_game("g5", "Counts unknown");
    // Without a capacity the counts are unknown as a whole, so the label leaves them out instead
    // of showing half of "1 / 4".
    unknown.capacity.reset();
    unknown.is_protected = true;
    // The room and the hidden listing stand between the games on purpose. Six listings give four
    // rows, g1, g2, g3 and g5, so row indexes are not indexes into the listings.
    r.listings = {open, closed_other, a_room, other, hidden, unknown};

    // The flag picks the local network and the last argument the joined room; false with no room
    // reads the lobby listings.
    const auto rows = browser_rows(r.view(), false, std::nullopt);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].target, (JoinTarget{JoinTarget::Listing{"g1"}}));
    EXPECT_FALSE(rows[0].mark);
    EXPECT_EQ(browser_row_label(rows[0]), "Open one, hosted by Bo 1 / 4, 3 watching");
    EXPECT_EQ(rows[1].mark, "Closed");
    EXPECT_EQ(rows[2].mark, "Other version");
    EXPECT_FALSE(rows[3].players_known);
    EXPECT_EQ(browser_row_label(rows[3]), "Counts unknown, password");

    OnlineRoom room;
    room.view.name = "Den";
    // The number beside each member is what a game's host is looked up by. The first game carries
    // 7 and finds Cy; the second carries 3, which matches neither 7 nor 9, so it has no host name.
    room.view.members = {{"Cy", 7}, {"Di", 9}};
    room.games = {{"Cy's game", "enet://127.0.0.9:27215", 7, true, true, 1, 4},
                  {"Gone", "enet://127.0.0.8:27215", 3, false, false, 4, 4}};
    // The six listings are still in the view, but a joined room replaces them: only its own two
    // games come back, and their targets are addresses instead of listing ids.
    const auto in_room = browser_rows(r.view(), false, room);
    ASSERT_EQ(in_room.size(), 2u);
    EXPECT_EQ(in_room[0].target, (JoinTarget{JoinTarget::Address{"enet://127.0.0.9:27215"}}));
    EXPECT_EQ(in_room[0].host, "Cy");
    EXPECT_FALSE(in_room[0].mark);
    EXPECT_FALSE(in_room[1].host);  // its host is not listed
    EXPECT_EQ(in_room[1].mark, "Closed");
    EXPECT_EQ(browser_row_label(in_room[0]), "Cy's game, hosted by Cy, password 1 / 4");

    // The list of local games is optional. Unset means that nothing has been heard yet, and it
    // yields no rows, just as an empty list would.
    EXPECT_TRUE(browser_rows(r.view(), true, std::nullopt).empty());  // no answer yet
    r.lan = std::vector{lan_game("Here", true, 27, 11), lan_game("Shut", false, 27, 11), lan_game("Old", true, 27, 10)};
    const auto lan = browser_rows(r.view(), true, std::nullopt);
    ASSERT_EQ(lan.size(), 3u);
    EXPECT_EQ(lan[0].target, (JoinTarget{JoinTarget::Address{"enet://127.0.0.7:27215"}}));
    EXPECT_FALSE(lan[0].mark);
    EXPECT_EQ(lan[1].mark, "Closed");
    EXPECT_EQ(lan[2].mark, "Other version");
}

// The clamp takes the scroll, the row count, the rows that fit and the focused row, if there is
// one. It is checked first with plain numbers and then through real wheel and focus input.
TEST(OnlineBrowserScroll, ClampsToTheRowsAndFollowsTheFocus) {
    // 10 rows, room for 4.
    EXPECT_EQ(clamp_browser_scroll(9, 10, 4, std::nullopt), 6u);
    // Row 9 is in view only when the window covers rows 6 to 9, so the scroll moves from 0 to 6,
    // the least that shows it.
    EXPECT_EQ(clamp_browser_scroll(0, 10, 4, 9), 6u);
    // A focus above the window becomes its first row: the window 6 to 9 moves up to start at 2.
    EXPECT_EQ(clamp_browser_scroll(6, 10, 4, 2), 2u);
    // Row 5 already lies in the window 3 to 6, so focus leaves the scroll alone.
    EXPECT_EQ(clamp_browser_scroll(3, 10, 4, 5), 3u);
    // Three rows fit in four places. The limit is then 0 and must not wrap below zero, as 3 − 4
    // would in unsigned numbers.
    EXPECT_EQ(clamp_browser_scroll(5, 3, 4, std::nullopt), 0u);

    // In the window: the wheel over the list moves a row at a time, never past the end.
    OnlineRig r;
    r.searched = true;
    for (int i = 0; i < 30; ++i)
        r.listings.push_back(listed_game("g" + std::to_string(i), "Game " + std::to_string(i)));
    r.frame(1.0);
    // A centre can be asked for only after a frame has laid the row out. The point is kept for the
    // whole loop, because it stays over the list even after row 0 has scrolled away.
    const auto row0 = r.centre(game_row(0));
    ASSERT_TRUE(row0);
    // Forty notches for thirty rows push well past the end, so the final scroll is the clamp's
    // limit and not just the sum of the notches.
    for (int i = 0; i < 40; ++i) {
        ui::Event::MouseWheel w;
        w.delta = {0.0f, -1.0f};
        ui::Event wheel{w};
        // The pointer move comes before the wheel in the same frame, so that the wheel lands on
        // the list.
        r.frame(1.0 + 0.01 * i, {ui::Event::pointer_moved(*row0), wheel});
    }
    // The exact limit is 30 less the rows that fit, which depends on the layout. The bounds accept
    // a window of one to nine rows.
    const std::size_t last = r.menu.online.browser_scroll;
    EXPECT_GT(last, 20u);
    EXPECT_LT(last, 30u);
    // Focus is set directly, as keyboard or gamepad navigation would leave it, and the next frame
    // must bring row 0 back into view.
    r.rig.focus.current = game_row(0);
    r.frame(1.5);
    EXPECT_EQ(r.menu.online.browser_scroll, 0u);
}

TEST(OnlineBrowserRows, ActivatingARowJoinsOrSaysWhyNot) {
    OnlineRig r;
    r.searched = true;
    auto closed = listed_game("g2", "Shut");
    closed.locked = true;
    auto other = listed_game("g3", "Old");
    other.rules = 3;
    r.listings = {listed_game("g1", "Open one"), closed, other};
    r.click(game_row(1), 1.0);
    EXPECT_EQ(r.notice_title(), "The host has closed the door");
    EXPECT_TRUE(r.cue(kCueRefusal));
    r.click(game_row(2), 1.1);
    EXPECT_EQ(r.notice_title(), "This game runs another version");
    // Checked after both refusals, so neither the closed game nor the other version sent a join
    // before its notice.
    EXPECT_TRUE(r.listing_joins.empty());

    // An open game of the right version still needs a player name. The click asks for the player
    // card and sends no join, so the player has to activate the row again after choosing one.
    r.player_name.clear();
    r.click(game_row(0), 1.2);
    EXPECT_EQ(r.notice_title(), "Choose a player name");
    EXPECT_TRUE(r.player_card_asked());
    EXPECT_TRUE(r.listing_joins.empty());

    r.player_name = "Ada";
    r.click(game_row(0), 1.3);
    // The flag says whether the listing is a room: false for a game row, true for a room chip. The
    // join goes by the listing's id, while the name is kept apart as the chosen listing.
    EXPECT_EQ(r.listing_joins, (std::vector<std::pair<std::string, bool>>{{"g1", false}}));
    EXPECT_EQ(r.menu.online.chosen_listing, "Open one");
    EXPECT_TRUE(r.cue(kCueBack));

    // While the lobby service answers, a row waits.
    r.start_search();
    r.click(game_row(0), 1.4);
    EXPECT_EQ(r.notice_title(), "Just a moment");
    // Still the one join from before, so the click during the search was dropped and not queued
    // for later.
    EXPECT_EQ(r.listing_joins.size(), 1u);
}

TEST(OnlineBrowserRooms, ChipsWrapJoinAndRefuseOtherVersions) {
    OnlineRig r;
    r.searched = true;
    std::vector<network_discovery::LobbyListing> rooms;
    // Eight names of this length can't share one line, which forces the wrap that the rectangles
    // below are compared for.
    for (int i = 0; i < 8; ++i) {
        auto room = listed_game("r" + std::to_string(i), "A rather long room name " + std::to_string(i));
        room.room = true;
        rooms.push_back(room);
    }
    rooms[1].is_protected = true;
    rooms[2].protocol = 3;
    r.listings = rooms;
    const auto out = r.frame(1.0);
    EXPECT_TRUE(painted(out, "A rather long room name 1 · Password"));
    // The chips fill lines and wrap: the first and last are on different lines.
    std::optional<ui::Rect> first;
    std::optional<ui::Rect> last;
    // The focus list holds the rectangles of the last frame, so the positions are read before any
    // click draws another one.
    for (const auto& e : r.rig.focus.list) {
        if (e.id == chip(0)) first = e.rect;
        if (e.id == chip(7)) last = e.rect;
    }
    ASSERT_TRUE(first && last);
    EXPECT_GT(last->min.y, first->min.y);
    EXPECT_LE(last->max.x, 614.0f);

    r.click(chip(2), 1.1);
    EXPECT_EQ(r.notice_title(), "This room runs another version");
    EXPECT_TRUE(r.listing_joins.empty());
    r.click(chip(0), 1.2);
    // Only the chip of the right version joins, and the true marks the listing as a room.
    EXPECT_EQ(r.listing_joins, (std::vector<std::pair<std::string, bool>>{{"r0", true}}));
}

TEST(OnlineBrowserEmpty, EachTabSaysWhyTheListIsEmpty) {
    OnlineRig r;
    r.searched = true;
    EXPECT_TRUE(painted(r.frame(1.0), "No games here yet. Host one!"));
    r.start_search();
    EXPECT_TRUE(painted(r.frame(1.1), "Looking for games…"));
    // Ends the search without an answer, so that the next text comes from the room and not from
    // the running search.
    r.pending.reset();
    r.room = OnlineRoom{};
    r.room->view.name = "Den";
    EXPECT_TRUE(painted(r.frame(1.2), "No games in this room yet. Host one!"));
    // The room is still set here. The local network tab shows its own games regardless, so row 0
    // below is the one from the LAN list.
    r.online_tab = 2;
    r.lan = std::vector{lan_game("Here", true, 27, 11)};
    r.frame(1.3);
    ASSERT_TRUE(r.centre(game_row(0)));
    // Refresh on the local network empties the list at once.
    r.click("online-refresh", 1.4);
    EXPECT_EQ(r.lan_restarts, 1);
    EXPECT_TRUE(painted(r.frame(1.5), "No games on your network yet. Host one, or join by its enet:// address."));
    // The list is still empty, but a fault in listening takes the place of the invitation to host,
    // which would hide the reason.
    r.lan_error = "0.0.0.0:27217: address in use";
    EXPECT_TRUE(painted(r.frame(1.6), "0.0.0.0:27217: address in use"));
}

TEST(OnlineBrowserHeader, RefreshRoomAddUpAndChat) {
    OnlineRig r;
    r.searched = true;
    r.frame(1.0);
    // With searched set, the first frame starts no search of its own, so the count of 1 belongs to
    // this click.
    r.click("online-refresh", 1.05);
    EXPECT_EQ(r.searches, 1);
    // Both header buttons wait while the search runs.
    r.click("online-room-add", 1.1);
    EXPECT_EQ(r.notice_title(), "Just a moment");
    EXPECT_FALSE(r.menu.online.overlay);
    r.click("online-refresh", 1.15);
    // The second refresh was refused while the first ran: the count stays at 1.
    EXPECT_EQ(r.searches, 1);
    r.pending.reset();
    r.click("online-room-add", 1.2);
    EXPECT_EQ(r.menu.online.overlay, menu::OnlineOverlay::CreateRoom);
    r.menu.online.overlay.reset();

    // Inside a room: Chat & players, and ‹ Up even while the lobby is unreachable.
    r.room = OnlineRoom{};
    r.room->view.name = "Den";
    EXPECT_TRUE(painted(r.frame(1.3), "Public lobby / Den"));
    r.click("online-room-chat", 1.35);
    EXPECT_EQ(r.menu.online.overlay, menu::OnlineOverlay::Room);
    r.menu.online.overlay.reset();
    // A scroll that isn't zero, so that the reset on leaving can be seen. The position belonged to
    // the room's list and would mean nothing in the lobby's.
    r.menu.online.browser_scroll = 4;
    r.click("online-room-up", 1.4);
    EXPECT_EQ(r.room_leaves, 1);
    EXPECT_EQ(r.status, "You left the room.");
    EXPECT_EQ(r.menu.online.browser_scroll, 0u);
}

// Which face the Internet tab shows: the lists while the service answers or
// a search runs, "You're offline" when the probe found no address or the
// last search found no connection, "Can't reach the lobby" only when the
// connection is there and the service is not.
TEST(OnlineBrowserOffline, EachFaceUnderItsOwnCondition) {
    // Each case names a text that must be painted and one that must not, so a frame showing two
    // faces at once fails too.
    struct Case {
        const char* what;
        bool offline_probe;
        LobbyProblem problem;
        bool searching;
        const char* shown;
        const char* hidden;
    };
    const char* const kEmpty = "No games here yet. Host one!";
    const char* const offline = "You're offline";
    const char* const unreachable = "Can't reach the lobby";
    // The cases also fix which condition wins. A missing address beats a "refused" from the
    // service and shows the offline face, while a running search beats an earlier "refused" and
    // shows the search text.
    const Case cases[] = {
        {"not asked yet", false, {LobbyProblem::Kind::NotAsked, {}}, false, kEmpty, offline},
        {"answered", false, {LobbyProblem::Kind::None, {}}, false, kEmpty, unreachable},
        {"no address", true, {LobbyProblem::Kind::None, {}}, false, offline, unreachable},
        {"no connection", false, {LobbyProblem::Kind::Offline, {}}, false, offline, unreachable},
        {"no connection, no address", true, {LobbyProblem::Kind::Text, "refused"}, false, offline, unreachable},
        {"service silent", false, {LobbyProblem::Kind::Unreachable, {}}, false, unreachable, offline},
        {"service refused", false, {LobbyProblem::Kind::Text, "refused"}, false, unreachable, offline},
        {"searching again", false, {LobbyProblem::Kind::Text, "refused"}, true, "Looking for games…", unreachable},
    };
    for (const Case& c : cases) {
        // A fresh rig for each case keeps a probe result or a pending search from leaking into the
        // next.
        OnlineRig r;
        r.searched = true;
        r.problem = c.problem;
        if (c.offline_probe) r.probed = "Unavailable";
        if (c.searching) r.start_search();
        auto out = r.frame(1.0);
        EXPECT_TRUE(painted(out, c.shown)) << c.what;
        EXPECT_FALSE(painted(out, c.hidden)) << c.what;
    }
}

TEST(OnlineBrowserOffline, ThePanelTriesAgainOrGoesToTheLocalNetwork) {
    OnlineRig r;
    r.searched = true;
    r.problem = {LobbyProblem::Kind::Text, "nohub: connection refused"};
    auto out = r.frame(1.0);
    EXPECT_TRUE(painted(out, "Can't reach the lobby"));
    EXPECT_TRUE(painted(out, "nohub: connection refused"));
    r.click("online-try-again", 1.1);
    EXPECT_EQ(r.searches, 1);
    EXPECT_EQ(r.probes, 2);
    // The connection is there and only the service failed, so the retry runs without a notice. The
    // second rig below, still without an address, gets one at once.
    EXPECT_FALSE(r.rig.notice);

    OnlineRig o;
    o.searched = true;
    o.probed = "Unavailable";
    EXPECT_TRUE(painted(o.frame(1.0), "You're offline"));
    o.click("online-try-again", 1.1);
    EXPECT_EQ(o.notice_title(), "Still offline");
    EXPECT_EQ(o.notice_detail(), "Check your connection");
    // Any old text will do; it is there to show that changing to the local network clears the
    // status.
    o.status = "old";
    o.click("online-to-lan", 1.2);
    // The change is more than a view: the tab and the connection setting both become 2, and the
    // setting is saved once.
    EXPECT_EQ(o.online_tab, 2);
    EXPECT_EQ(o.connection, 2);
    EXPECT_EQ(o.saves, 1);
    EXPECT_TRUE(o.status.empty());
    EXPECT_TRUE(o.cue(kCueBack) && o.cue(kCueTab));
}

TEST(OnlineBrowserAddresses, ListedAddressesAreReadBeforeTheyConnect) {
    OnlineRig r;
    // The shell is a temporary that lives to the end of the full expression, so it outlasts the
    // call. The address has a good scheme but no usable host and port, so it is refused in the
    // status before a connection is tried.
    connect_or_join_listing(*std::make_unique<OnlineShell>(r.view()), JoinTarget{JoinTarget::Address{"enet://x"}});
    EXPECT_TRUE(r.connects.empty());
    EXPECT_NE(r.status.find("is not a join address"), std::string::npos);
    connect_or_join_listing(*std::make_unique<OnlineShell>(r.view()),
                            JoinTarget{JoinTarget::Address{"enet://127.0.0.9:27215"}});
    EXPECT_EQ(r.connects, std::vector<std::string>{"enet://127.0.0.9:27215"});
    // An accepted address is also kept as the direct address, besides being connected to.
    EXPECT_EQ(r.direct_address, "enet://127.0.0.9:27215");
}

// Every face of the browser reads out all it shows: the listed games with
// their marks, a room with its chips, the empty and offline faces, and the
// local network's list.
TEST(OnlineBrowserScreenReader, EveryFaceHasANodeForEachText) {
    struct Case {
        const char* what;
        // Each case changes the rig through a function, since the faces depend on different
        // fields: listings, a pending search, the probe, the room or the tab.
        std::function<void(OnlineRig&)> set;
    };
    const Case cases[] = {
        {"listed games",
         [](OnlineRig& r) {
             auto open = listed_game("g1", "Open one");
             open.host = "Bo";
             open.watchers = 3;
             auto closed = listed_game("g2", "Shut");
             closed.locked = true;
             auto room = listed_game("r1", "Den");
             room.room = true;
             r.listings = {open, closed, room};
         }},
        {"searching", [](OnlineRig& r) { r.start_search(); }},
        {"empty", [](OnlineRig&) {}},
        {"offline", [](OnlineRig& r) { r.probed = "Unavailable"; }},
        {"lobby unreachable", [](OnlineRig& r) { r.problem = {LobbyProblem::Kind::Unreachable, {}}; }},
        {"in a room",
         [](OnlineRig& r) {
             r.room = OnlineRoom{};
             r.room->view.name = "Den";
             r.room->view.members = {{"Cy", 7}};
             r.room->games = {{"Cy's game", "enet://127.0.0.9:27215", 7, true, true, 1, 4}};
         }},
        {"local network",
         [](OnlineRig& r) {
             r.online_tab = 2;
             r.lan = std::vector{lan_game("Here", true, 27, 11), lan_game("Old", true, 27, 10)};
         }},
        {"local network at fault",
         [](OnlineRig& r) {
             r.online_tab = 2;
             r.lan_error = "0.0.0.0:27217: address in use";
         }},
    };
    for (const Case& c : cases) {
        OnlineRig r;
        // Switched on before the first frame, so that both frames run with the screen reader
        // active.
        r.rig.h.ctx.set_accessibility_active(true);
        r.searched = true;
        // Runs after the common setup, so a case can override it.
        c.set(r);
        r.frame(1.0);
        const ui::FrameOutput out = r.frame(1.1);
        // Each painted text without a node is reported as a failure of its own and the loop goes
        // on, so one run names every gap in every face.
        for (const std::string& missing : ui::testing::texts_without_nodes(out)) ADD_FAILURE() << c.what << ": " << missing;
    }
}

}  // namespace
}  // namespace kx::client::online
