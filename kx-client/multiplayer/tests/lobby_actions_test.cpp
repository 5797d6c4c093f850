// The search, quick-join and join actions and workers against a strict
// lobby service on 127.0.0.1, the quick-join choice and the status texts.
#include "kx/client/multiplayer/lobby_actions.hpp"

#include <gtest/gtest.h>

#include "kx/client/multiplayer/advert.hpp"
#include "kx/client/network_discovery/nohub_client.hpp"
#include "kx/testkit/net/test_lobby_service.hpp"

namespace kx::client::multiplayer {
namespace {

using namespace std::chrono_literals;
using network_discovery::LobbyListing;
using testkit::net::LobbyScript;
using testkit::net::TestLobbyService;

// The service lives as long as the returned pointer, which lets a test end it early by closing a
// scope.
std::unique_ptr<TestLobbyService> lobby_service(LobbyScript script = {}) {
    auto started = TestLobbyService::start(std::move(script));
    EXPECT_TRUE(started) << started.error();
    return std::move(*started);
}

// Gives up after 15 seconds with an empty optional. That compares unequal to every JoinResult, so
// a worker that never answers fails the check instead of hanging the test.
template <class Result>
std::optional<Result> wait(base::OneShotReceiver<Result>& receiver) {
    std::optional<Result> got;
    receiver.wait_for(got, 15s);
    return got;
}

// The shell's side of the actions.
struct Page {
    explicit Page(std::string e, std::string typed = {}) : endpoint(std::move(e)), entry(std::move(typed)) {}
    std::string endpoint;
    std::string entry;
    // Not empty at the start, so an action that forgot to set its status would be noticed.
    std::string status = "earlier text";
    std::optional<PendingOperation> pending;
    // The actions write status and pending back through the view, so the Page must outlive the
    // call.
    LobbyActionsView view() { return {endpoint, entry, status, pending}; }
    // Valid only while a join is pending: std::get throws if a search is held, and an empty
    // pending must not be dereferenced.
    PendingOperation::Join& join() { return std::get<PendingOperation::Join>(pending->value); }
};

// A listing that quick join accepts as it stands, provided players is below the capacity of 8.
// Tests spoil one field at a time from here.
LobbyListing open_game(std::string id, std::uint8_t players) {
    LobbyListing l;
    l.id = std::move(id);
    l.name = "Game";
    l.rules = 27;
    l.protocol = 11;
    l.players = players;
    l.capacity = 8;
    return l;
}

TEST(QuickJoinChoice, TheFullestOpenCompatibleGameTheLaterOnATie) {
    EXPECT_EQ(quick_join_choice({open_game("a", 2), open_game("b", 5), open_game("c", 5)}), 2U);
    std::vector<LobbyListing> ignored;
    // Each listing differs from an acceptable one in just the field changed, so every rejection
    // rests on a single condition. With an empty result expected, one missing condition is enough
    // to fail the test.
    auto add = [&](auto change) {
        LobbyListing l = open_game("x" + std::to_string(ignored.size()), 7);
        change(l);
        ignored.push_back(l);
    };
    add([](LobbyListing& l) { l.capacity.reset(); });
    add([](LobbyListing& l) { l.players.reset(); });
    add([](LobbyListing& l) { l.players = 8; });
    add([](LobbyListing& l) { l.is_protected = true; });
    add([](LobbyListing& l) { l.locked = true; });
    add([](LobbyListing& l) { l.room = true; });
    add([](LobbyListing& l) { l.protocol = 10; });
    add([](LobbyListing& l) { l.protocol.reset(); });
    add([](LobbyListing& l) { l.rules = 26; });
    EXPECT_EQ(quick_join_choice(ignored), std::nullopt);
    // Being hidden does not rule a game out. With one player it would lose to every acceptable
    // game of 7, so choosing index 9 also shows that the nine before it were excluded and not
    // merely outnumbered.
    LobbyListing hidden = open_game("h", 1);
    hidden.hidden = true;
    ignored.push_back(hidden);
    EXPECT_EQ(quick_join_choice(ignored), ignored.size() - 1);
}

// 3725 seconds is 1 hour, 2 minutes and 5 seconds. Minutes and seconds are padded to two digits,
// the hours are not. Of 15 names the text shows the first 13 and drops the rest without a mark.
TEST(LobbyStatusTexts, ConnectingAndStarting) {
    EXPECT_EQ(connecting_text(3725), "Connecting to the host… 1:02:05");
    EXPECT_EQ(connecting_text(59), "Connecting to the host… 0:00:59");
    EXPECT_EQ(connecting_text(36000), "Connecting to the host… 10:00:00");
    EXPECT_EQ(starting_text({}), "Starting the match…");
    EXPECT_EQ(starting_text({"Anna", "Ben"}), "Starting the match… Waiting for: Anna, Ben");
    std::vector<std::string> names;
    for (int i = 1; i <= 15; ++i) names.push_back("P" + std::to_string(i));
    EXPECT_EQ(starting_text(names),
              "Starting the match… Waiting for: P1, P2, P3, P4, P5, P6, P7, P8, P9, P10, P11, P12, P13");
}

TEST(JoinWithCode, TheCodeIsCheckedBeforeAnyThreadStarts) {
    struct Case {
        std::string entry;
        std::string status;
    };
    // Blanks at the ends are trimmed before the check and before the entry is quoted, so an entry
    // of blanks counts as empty. A blank inside, a dot or a non-ASCII letter makes the code
    // invalid, and a quote in it is escaped in the message.
    const Case cases[] = {
        {"", "Type the join code the host gave you."},
        {" \t ", "Type the join code the host gave you."},
        {" ab.c ", "\"ab.c\" is not a join code."},
        {"a b", "\"a b\" is not a join code."},
        {"caf\xC3\xA9", "\"caf\xC3\xA9\" is not a join code."},
        {"a\"b", "\"a\\\"b\" is not a join code."},
    };
    for (const Case& c : cases) {
        Page page("127.0.0.1:1", c.entry);
        join_with_code(page.view());
        EXPECT_EQ(page.status, c.status) << c.entry;
        // No pending operation means no worker was started, so a bad code never reaches the
        // endpoint.
        EXPECT_FALSE(page.pending);
    }
}

// Every action overwrites the page's one pending operation, so each result is awaited before the
// next action starts.
TEST(LobbyActions, EachActionsStatusAndTheJoinedAddress) {
    auto lobby = lobby_service();
    auto host = network_discovery::NohubClient::connect(lobby->address());
    network_discovery::ListingAdvert advert;
    advert.name = "Friday game";
    advert.players = 1;
    advert.capacity = 8;
    auto created = host->create("enet://127.0.0.1:27215", advert);
    ASSERT_TRUE(created);

    Page page(lobby->address(), "  " + created->id + " ");
    join_with_code(page.view());
    EXPECT_EQ(page.status, "Contacting the game…");
    ASSERT_TRUE(page.pending);
    EXPECT_FALSE(page.join().room);
    EXPECT_EQ(wait(page.join().result), JoinResult("enet://127.0.0.1:27215"));

    // The last argument comes back as the pending join's room flag; joining by code and quick join
    // leave it false.
    join_listing(page.view(), created->id, true);
    EXPECT_EQ(page.status, "Contacting the game…");
    EXPECT_TRUE(page.join().room);
    EXPECT_EQ(wait(page.join().result), JoinResult("enet://127.0.0.1:27215"));

    quick_join(page.view());
    EXPECT_EQ(page.status, "Looking for an open game…");
    EXPECT_FALSE(page.join().room);
    EXPECT_EQ(wait(page.join().result), JoinResult("enet://127.0.0.1:27215"));

    find_games(page.view());
    // A search has no text of its own and clears what the quick join left.
    EXPECT_EQ(page.status, "");
    auto found = wait(std::get<PendingOperation::Search>(page.pending->value).result);
    // The first test is for a result within the time limit, the second for a search that
    // succeeded.
    ASSERT_TRUE(found && *found);
    ASSERT_EQ((*found)->size(), 1U);
    EXPECT_EQ((**found)[0].name, "Friday game");
    EXPECT_EQ(lobby->faults(), std::vector<std::string>{});
}

TEST(LobbyActions, AReplacedOperationsResultIsLost) {
    LobbyScript script;
    // The service takes the join but sends no reply, which keeps that worker waiting while the
    // page moves on.
    script.replies["lobby/join"] = LobbyScript::Reply::Silent;
    auto lobby = lobby_service(script);
    Page page(lobby->address());
    join_listing(page.view(), "lobby1_Q-z", false);
    // Two lines are the session/set-game of the connection and the join itself. Without this wait
    // the search could replace the join before it was sent.
    ASSERT_TRUE(lobby->wait_for_lines(2, 10000));  // the join waits for its reply
    // Replacing the pending operation drops the join's receiver, so whatever the join returns
    // later cannot reach the page. The search finishes although the join is still unanswered.
    find_games(page.view());
    ASSERT_TRUE(std::holds_alternative<PendingOperation::Search>(page.pending->value));
    auto found = wait(std::get<PendingOperation::Search>(page.pending->value).result);
    ASSERT_TRUE(found && *found);
    EXPECT_TRUE((*found)->empty());
    EXPECT_EQ(lobby->faults(), std::vector<std::string>{});
}

TEST(LobbyActions, FailuresBecomeTheStatusTexts) {
    auto empty = lobby_service();
    EXPECT_EQ(quick_join_game(empty->address()), JoinResult(std::unexpected(std::string(kNoOpenGames))));
    LobbyScript script;
    script.replies["lobby/list"] = LobbyScript::Reply::Refused;
    auto refusing = lobby_service(script);
    EXPECT_EQ(search_games(refusing->address()),
              SearchResult(std::unexpected(SearchFailure{"the lobby service refused: the lobby is full"})));
    EXPECT_EQ(join_game(empty->address(), "nothing"),
              JoinResult(std::unexpected(std::string("the lobby service refused: no such lobby"))));
    // A service is started and destroyed just to learn a port on which nothing listens any more,
    // so that the connection is refused.
    std::uint16_t port = 0;
    {
        auto gone = lobby_service();
        port = gone->port();
    }
    const std::string closed = "127.0.0.1:" + std::to_string(port);
    EXPECT_EQ(search_games(closed), SearchResult(std::unexpected(SearchFailure{
                                        "the lobby service is unavailable: " + closed + ": Connection refused"})));
}

TEST(LobbyActions, AJoinerQuickJoinsAGameAHostAdvertises) {
    auto lobby = lobby_service();
    // The channels must stay in scope to the end: dropping the update sender makes the worker
    // delete the listing, and the quick join would find no game.
    AdvertChannels host = spawn_advert(lobby->address(), "enet://0.0.0.0:27215", false);
    AdvertUpdate update;
    update.advert.name = "Anna's game";
    update.advert.host = "Anna";
    update.advert.players = 2;
    update.advert.capacity = 8;
    update.advert.watchers = 1;
    update.open = true;
    host.updates.send(update);
    auto code = wait(host.join_code);
    ASSERT_TRUE(code);

    Page joiner(lobby->address());
    find_games(joiner.view());
    auto found = wait(std::get<PendingOperation::Search>(joiner.pending->value).result);
    ASSERT_TRUE(found && *found && (*found)->size() == 1U);
    const LobbyListing& listing = (**found)[0];
    EXPECT_EQ(listing.id, *code);
    EXPECT_EQ(listing.name, "Anna's game");
    EXPECT_EQ(listing.host, "Anna");
    EXPECT_EQ(listing.players, 2);
    EXPECT_EQ(listing.capacity, 8);
    EXPECT_EQ(listing.watchers, 1);
    // The update sets neither rules nor protocol; the advert side fills them in. They must equal
    // what quick_join_choice asks for, or hosts and joiners of the same build would not find each
    // other.
    EXPECT_EQ(listing.rules, 27U);
    EXPECT_EQ(listing.protocol, 11);
    EXPECT_FALSE(listing.locked || listing.hidden || listing.is_protected || listing.room);

    quick_join(joiner.view());
    // The host gave the any address, so the joiner receives the one the service saw, with the
    // host's port.
    EXPECT_EQ(wait(joiner.join().result), JoinResult("enet://127.0.0.1:27215"));
    EXPECT_EQ(lobby->faults(), std::vector<std::string>{});
}

}  // namespace
}  // namespace kx::client::multiplayer
