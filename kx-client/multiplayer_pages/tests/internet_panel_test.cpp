// The Internet tab: the rows of listed games, the placeholder rows, which
// buttons a name and a running operation allow, and one action a frame.
#include <gtest/gtest.h>

#include "kx/client/frontend_kit/classic_game_list.hpp"
#include "kx/client/multiplayer_pages/hub_panels.hpp"

#include "hub_rig.hpp"

namespace kx::client::multiplayer_pages {
namespace {

using network_discovery::LobbyListing;
using testing::HubRig;

// Checks how a lobby listing turns into a row and what the Internet tab does with rows, buttons
// and keys. The helper builds a listing that can be joined (rules 27, protocol 11, 2 of 6
// players), and the tests change single fields of it to reach the other cases. Panel tests set the
// state of a HubRig, draw a frame, send input by visible label and compare the calls the rig
// recorded. A frame has to be drawn after a state change before its nodes can be read or clicked.
LobbyListing game(std::string id, std::string name) {
    LobbyListing l;
    l.id = std::move(id);
    l.name = std::move(name);
    l.rules = 27;
    l.protocol = 11;
    l.players = 2;
    l.capacity = 6;
    return l;
}

TEST(GameRowFromListing, LabelFlagsAndJoinState) {
    struct Case {
        const char* what;
        LobbyListing listing;
        std::string label;
        bool compatible;
        std::uint8_t state;
        std::optional<std::uint8_t> players;
    };
    LobbyListing open = game("a", "Open");
    LobbyListing locked = game("b", "Shut");
    locked.locked = true;
    // Copied after locked was set, so this listing is both closed and of another version. Its row
    // says closed, which shows that closed wins over the version.
    LobbyListing locked_other = locked;
    locked_other.rules = 26;
    LobbyListing other = game("c", "Old");
    other.protocol = 10;
    // A listing that gives no rules number counts as another version, not as a match.
    LobbyListing no_version = game("d", "Bare");
    no_version.rules.reset();
    LobbyListing guarded = game("e", "Guarded");
    guarded.is_protected = true;
    LobbyListing no_counts = game("f", "Quiet");
    no_counts.players.reset();
    no_counts.capacity.reset();
    // The label shows the counts only when both are known: 2 players without a capacity give plain
    // "Half", while standing still holds the 2.
    LobbyListing no_capacity = game("g", "Half");
    no_capacity.capacity.reset();
    // State is 0 for a row that cannot be joined, 1 for an open one and 2 for one that needs a
    // password. Compatible is false exactly where the state is 0.
    const std::vector<Case> cases = {
        {"open and compatible", open, "Open (2/6)", true, 1, 2},
        {"closed", locked, "Shut (2/6) \u2014 closed", false, 0, 2},
        {"closed and of another version", locked_other, "Shut (2/6) \u2014 closed", false, 0, 2},
        {"another protocol", other, "Old (2/6) \u2014 other version", false, 0, 2},
        {"no game version", no_version, "Bare (2/6) \u2014 other version", false, 0, 2},
        {"password", guarded, "Guarded (2/6) \u2014 XXX password", true, 2, 2},
        {"no counts", no_counts, "Quiet", true, 1, std::nullopt},
        {"a count without a maximum", no_capacity, "Half", true, 1, 2},
    };
    for (const Case& c : cases) {
        const frontend::GameRow row = frontend::GameRow::from_listing(c.listing, true);
        EXPECT_EQ(row.description, c.label) << c.what;
        EXPECT_EQ(row.name, c.listing.name) << c.what;
        EXPECT_EQ(row.compatible, c.compatible) << c.what;
        EXPECT_EQ(row.state, c.state) << c.what;
        EXPECT_EQ(row.standing, c.players) << c.what;
        EXPECT_TRUE(row.selected) << c.what;
        EXPECT_TRUE(row.enabled) << c.what;  // every row can be clicked
    }
}

TEST(InternetPanel, WithoutANameOnlyRefreshWorksAndEnterInTheCodeDoesNothing) {
    HubRig r;
    r.listings = {game("g1", "First")};
    // A row is selected so that "Join A Game" is off for want of a name and not for want of a
    // listing.
    r.selected = 0;
    r.frame();
    for (const char* b : {"Quick Join", "Create a Game", "Host Private Game", "Join", "Join A Game"})
        EXPECT_FALSE(r.enabled(b)) << b;
    EXPECT_TRUE(r.enabled("Refresh"));
    r.type_into("Join code", "ABC");
    r.frame(HubRig::key(ui::Key::Enter));
    r.frame();
    EXPECT_EQ(r.calls, std::vector<std::string>{});

    r.settings.name = "Ada";
    r.frame();
    for (const char* b : {"Quick Join", "Create a Game", "Host Private Game", "Join", "Join A Game", "Refresh"})
        EXPECT_TRUE(r.enabled(b)) << b;
    // The code field still has its focus and the "ABC" from before, so Enter alone is enough now
    // that a name is set.
    r.frame(HubRig::key(ui::Key::Enter));
    EXPECT_EQ(r.calls, std::vector<std::string>{"join_with_code"});
}

TEST(InternetPanel, AnOperationInFlightDisablesEveryButton) {
    HubRig r;
    r.settings.name = "Ada";
    r.pending = true;
    r.searching = true;
    r.frame();
    for (const char* b : {"Quick Join", "Create a Game", "Join", "Refresh"}) EXPECT_FALSE(r.enabled(b)) << b;
    // An empty list still shows one row, whose text tells a running search from a finished one.
    EXPECT_NE(r.node(kLookingForGames), nullptr);
    r.pending = r.searching = false;
    r.frame();
    EXPECT_NE(r.node(kNoGamesListed), nullptr);
    EXPECT_EQ(r.node(kLookingForGames), nullptr);
}

TEST(InternetPanel, RowsSelectListingsAndThePlaceholderClearsTheSelection) {
    HubRig r;
    r.settings.name = "Ada";
    LobbyListing room = game("r1", "A room");
    room.room = true;
    LobbyListing old = game("g2", "Old");
    old.rules = 20;
    // The selection is an index into listings, not into the visible rows. The room at 0 is not
    // shown, so the rows "Fresh" and "Old" must give 1 and 2.
    r.listings = {room, game("g1", "Fresh"), old};
    r.frame();
    EXPECT_EQ(r.node("A room"), nullptr);  // rooms are the Rooms tab's
    r.click_on("Old (2/6) \u2014 other version");
    EXPECT_EQ(r.selected, 2u);
    r.frame();
    // A row of another version can be selected, but it cannot be joined.
    EXPECT_FALSE(r.enabled("Join A Game"));
    r.click_on("Fresh (2/6)");
    EXPECT_EQ(r.selected, 1u);
    r.frame();
    r.click_on("Join A Game");
    EXPECT_EQ(r.calls.back(), "join_listing:g1:game");

    // The selection was 1, which would point past the emptied list. A click on the placeholder has
    // to leave it without a value.
    r.listings.clear();
    r.frame();
    r.click_on(kNoGamesListed);
    EXPECT_FALSE(r.selected.has_value());
}

TEST(InternetPanel, HostingPassesUnlistedAndItsMessageReplacesTheStatus) {
    HubRig r;
    r.settings.name = "Ada";
    // The status starts with another text so that the replacement can be seen.
    r.status = "Old news.";
    r.host_message = "Enter a port number between 1 and 65535.";
    r.frame();
    r.click_on("Host Private Game");
    EXPECT_EQ(r.calls.back(), "host_game:unlisted");
    EXPECT_EQ(r.status, "Enter a port number between 1 and 65535.");
    r.frame();
    r.click_on("Create a Game");
    EXPECT_EQ(r.calls.back(), "host_game:listed");
}

TEST(InternetPanel, OnlyTheFirstActionOfAFrameRuns) {
    // Quick Join and Enter in the code field in one frame: Quick Join wins.
    HubRig r;
    r.settings.name = "Ada";
    r.frame();
    // The click gives the code field the focus, without which the later Enter would not count as
    // Enter in that field.
    r.click_on("Join code");
    r.frame();
    const ui::Pos2 quick = r.centre("Quick Join");
    std::vector<ui::Event> e = HubRig::key(ui::Key::Enter);
    const std::vector<ui::Event> c = HubRig::click(quick);
    // The click goes in front of the Enter, so both reach the panel in the same frame.
    e.insert(e.begin(), c.begin(), c.end());
    r.calls.clear();
    r.frame(std::move(e));
    EXPECT_EQ(r.calls, std::vector<std::string>{"quick_join"});
}

TEST(InternetPanel, TheCreatePasswordIsKeptWithoutOuterBlanks) {
    const std::string field = "Password for the game you create (optional)";
    HubRig r;
    r.frame();
    r.type_into(field, "   ");
    // Blanks alone mean no password, not an empty one.
    EXPECT_FALSE(r.create_password.has_value());
    // Typed key by key, the blank between the words survives.
    r.click_on(field);
    r.frame();
    // One frame for each piece, so the panel sees "open " before "sesame" comes. If the trimmed
    // value were written back into the field, that blank would be lost and the result would be
    // "opensesame".
    for (const char* k : {" ", "open", " ", "sesame", " "}) r.frame({{ui::Event::Text{k}}});
    r.frame();
    EXPECT_EQ(r.create_password, "open sesame");
}

}  // namespace
}  // namespace kx::client::multiplayer_pages
