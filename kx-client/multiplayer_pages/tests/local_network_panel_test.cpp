// The Local network tab: what a name enables, the address as typed and as
// joined, the rows of the local search with their target address, Refresh,
// and the players nearby with the presence lines.
#include <gtest/gtest.h>

#include "kx/client/multiplayer_pages/hub_panels.hpp"
#include "kx/client/network_lan/lan.hpp"

#include "hub_rig.hpp"

namespace kx::client::multiplayer_pages {
namespace {

using network_lan::LanListing;
using network_transport::SocketAddress;
using testing::HubRig;

// Drives the Local network tab through a HubRig that starts on that tab with a player name, so
// each test takes away or adds only what it is about. The rows come from lan_games, and the
// selection is an index into them. Joining by row or by typed address ends in the same recorded
// call with the target as text. The rig is drawn again after each change made from outside,
// because buttons and rows show the state of the last frame.
HubRig lan_rig() {
    HubRig r;
    r.tab = kLocalNetworkTab;
    r.settings.name = "Ada";
    return r;
}

// An open game without a password and with rules 27 and protocol 11, which makes it one that can
// be joined.
LanListing lan_game(std::string name) {
    LanListing g;
    g.name = std::move(name);
    g.rules = 27;
    g.protocol = 11;
    g.open = true;
    g.players = 1;
    g.capacity = 6;
    g.address = SocketAddress::v4(127, 0, 1, 7, 27215);
    return g;
}

TEST(LocalNetworkPanel, WithoutANameOnlyRefreshWorks) {
    HubRig r = lan_rig();
    r.settings.name.clear();
    // The address and the selected row would both do for joining, so the missing name is the only
    // thing that keeps the buttons off.
    r.address = "enet://127.0.0.1:27215";
    r.lan_games = std::vector<LanListing>{lan_game("Near")};
    r.lan_selection = 0;
    r.frame();
    for (const char* b : {"Create a Game", "Join", "Join A Game"}) EXPECT_FALSE(r.enabled(b)) << b;
    EXPECT_TRUE(r.enabled("Refresh"));
    // Puts the focus in the address field, so that the Enter after it would join if a name were
    // set.
    r.click_on("Host address (enet://IP:PORT or noray://SERVER/ID)");
    r.frame(HubRig::key(ui::Key::Enter));
    EXPECT_TRUE(r.calls.empty());
    r.click_on("Refresh");
    EXPECT_EQ(r.calls, std::vector<std::string>{"drop_lan_search"});
    EXPECT_FALSE(r.lan_selection);
}

TEST(LocalNetworkPanel, TheAddressIsJoinedTrimmedAndABlankOneNever) {
    HubRig r = lan_rig();
    r.address = "   ";
    r.frame();
    EXPECT_FALSE(r.enabled("Join"));
    EXPECT_TRUE(r.enabled("Create a Game"));
    // The call gets the address without the outer blanks, while the field keeps them as typed.
    r.address = "  enet://127.0.0.1:27215 ";
    r.frame();
    r.click_on("Join");
    EXPECT_EQ(r.calls.back(), "connect_to_game:enet://127.0.0.1:27215");
    EXPECT_EQ(r.address, "  enet://127.0.0.1:27215 ");
    // Enter takes the same way as the Join button. The message that comes back from connecting
    // ends up in the status.
    r.connect_message = "Choose a player name first.";
    r.click_on("Host address (enet://IP:PORT or noray://SERVER/ID)");
    r.frame(HubRig::key(ui::Key::Enter));
    EXPECT_EQ(r.calls.back(), "connect_to_game:enet://127.0.0.1:27215");
    EXPECT_EQ(r.status, "Choose a player name first.");
    r.host_message = "Enter a port number between 1 and 65535.";
    r.click_on("Create a Game");
    EXPECT_EQ(r.calls.back(), "host_game:listed");
    EXPECT_EQ(r.status, "Enter a port number between 1 and 65535.");
}

TEST(LocalNetworkPanel, RowsTargetsAndRefresh) {
    HubRig r = lan_rig();
    r.frame();
    EXPECT_NE(r.node(kLookingOnNetwork), nullptr);
    // A status of the search takes the place of the "looking" row.
    r.lan_status = "\"nowhere\" is not an address to search.";
    r.frame();
    EXPECT_NE(r.node("\"nowhere\" is not an address to search."), nullptr);
    EXPECT_EQ(r.node(kLookingOnNetwork), nullptr);
    r.lan_status.reset();

    LanListing open = lan_game("Open");
    LanListing guarded = lan_game("Guarded");
    guarded.password_needed = true;
    guarded.address = *SocketAddress::parse("[::1]:27300");
    LanListing shut_other = lan_game("Shut");
    // Closed and of another version at once: the row names only that it is closed.
    shut_other.open = false;
    shut_other.rules = 26;
    LanListing old = lan_game("Old");
    old.rules = 26;
    LanListing protocol = lan_game("Wire");
    protocol.protocol = 10;
    r.lan_games = std::vector<LanListing>{open, guarded, shut_other, old, protocol};
    r.frame();
    for (const char* row : {"Open (1/6)", "Guarded (1/6) \u2014 XXX password", "Shut (1/6) \u2014 closed",
                            "Old (1/6) \u2014 other version", "Wire (1/6) \u2014 other version"})
        EXPECT_NE(r.node(row), nullptr) << row;

    struct Case {
        std::size_t selected;
        std::optional<std::string> target;
    };
    // Rows 0 and 1 can be joined, the second even though it needs a password. Rows 2 to 4 are
    // closed or of another version, and 7 lies past the five games, so it must turn the button off
    // and not be looked up.
    for (const Case& c : {Case{0, "enet://127.0.1.7:27215"}, Case{1, "enet://[::1]:27300"}, Case{2, std::nullopt},
                          Case{3, std::nullopt}, Case{4, std::nullopt}, Case{7, std::nullopt}}) {
        r.lan_selection = c.selected;
        r.frame();
        EXPECT_EQ(r.enabled("Join A Game"), c.target.has_value()) << c.selected;
        if (!c.target) continue;
        r.click_on("Join A Game");
        EXPECT_EQ(r.calls.back(), "connect_to_game:" + *c.target);
    }
    // Emptied first, so the 3 afterwards can only come from the click. It also shows that a row
    // which cannot be joined can still be selected.
    r.lan_selection.reset();
    r.click_on("Old (1/6) \u2014 other version");
    EXPECT_EQ(r.lan_selection, 3u);

    // Refresh drops the search; a second Refresh finds none and does nothing.
    r.calls.clear();
    r.click_on("Refresh");
    EXPECT_EQ(r.calls, std::vector<std::string>{"drop_lan_search"});
    EXPECT_FALSE(r.lan_selection);
    r.click_on("Refresh");
    EXPECT_EQ(r.calls.size(), 1u);
}

TEST(LocalNetworkPanel, PlayersNearbyAndThePresenceLinesNewestFirst) {
    HubRig r = lan_rig();
    r.frame();
    ASSERT_NE(r.node(kNoPlayersNearby), nullptr);
    EXPECT_TRUE(r.node(kNoPlayersNearby)->disabled);
    r.nearby = {"Bo"};
    // The log holds the oldest line first. The panel turns it round, so "has left" stands above
    // "has joined", and both stand below the players.
    r.presence_log = {"[Cy] has joined", "[Cy] has left"};
    r.frame();
    ASSERT_NE(r.node("Bo"), nullptr);
    EXPECT_FALSE(r.node("Bo")->disabled);
    ASSERT_NE(r.node("[Cy] has left"), nullptr);
    EXPECT_TRUE(r.node("[Cy] has left")->disabled);
    EXPECT_LT(r.node("Bo")->bounds->top, r.node("[Cy] has left")->bounds->top);
    EXPECT_LT(r.node("[Cy] has left")->bounds->top, r.node("[Cy] has joined")->bounds->top);
    EXPECT_EQ(r.node(kNoPlayersNearby), nullptr);
    // An error replaces the players, even though Bo is still in the list.
    r.nearby_error = "Players on the local network are not listed: busy";
    r.frame();
    ASSERT_NE(r.node("Players on the local network are not listed: busy"), nullptr);
    EXPECT_TRUE(r.node("Players on the local network are not listed: busy")->disabled);
    EXPECT_EQ(r.node("Bo"), nullptr);
}

}  // namespace
}  // namespace kx::client::multiplayer_pages
