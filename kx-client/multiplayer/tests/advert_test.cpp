// The game advert worker against a strict lobby service on 127.0.0.1: when
// a game is listed, how its listing follows the door, and how it goes.
#include "kx/client/multiplayer/advert.hpp"

#include <thread>

#include <gtest/gtest.h>

#include "kx/client/network_discovery/nohub_client.hpp"
#include "kx/testkit/net/test_lobby_service.hpp"

namespace kx::client::multiplayer {
namespace {

using namespace std::chrono_literals;
using testkit::net::LobbyScript;
using testkit::net::TestLobbyService;
using Commands = std::vector<std::string>;

// The error text is streamed only when the check fails, because gtest evaluates the message on the
// failing branch alone, so error() is not called on a started service. ASSERT cannot be used here:
// it returns without a value, and this function has a result.
std::unique_ptr<TestLobbyService> advert_service(LobbyScript script = {}) {
    auto started = TestLobbyService::start(std::move(script));
    EXPECT_TRUE(started) << started.error();
    return std::move(*started);
}

// Only the door and the player count vary between updates; name, host and capacity stay fixed, so
// a test can put each change on the wire down to one of these two arguments.
AdvertUpdate update(bool open, std::uint8_t players = 1) {
    AdvertUpdate u;
    u.advert.name = "Friday game";
    u.advert.host = "Anna";
    u.advert.players = players;
    u.advert.capacity = 8;
    u.open = open;
    return u;
}

// The worker on a thread the test joins, so that it can tell when it ended.
struct Worker {
    // Optional so that leave() can destroy the sender while the rest of the Worker lives on. After
    // leave() it is empty and must not be dereferenced.
    std::optional<base::BoundedSender<AdvertUpdate>> updates;
    base::OneShotReceiver<std::string> join_code;
    // A std::thread destroyed while still joinable terminates the program, so a test has to call
    // leave() before its Worker goes out of scope.
    std::thread thread;

    Worker(base::BoundedSender<AdvertUpdate> u, base::OneShotReceiver<std::string> code, std::thread t)
        : updates(std::move(u)), join_code(std::move(code)), thread(std::move(t)) {}
    // Drops the update channel and waits for the worker's end.
    void leave() {
        // The order matters: the closed channel is what tells the worker to end. Joining first
        // would wait on a worker that is itself still waiting for updates.
        updates.reset();
        thread.join();
    }
    // Empty when no code was delivered, which is how the tests recognise a game that never got
    // one. It reads only the receiver, so it also works after leave().
    std::optional<std::string> code() {
        std::optional<std::string> got;
        join_code.wait_for(got, 10s);
        return got;
    }
};

Worker start(const TestLobbyService& lobby, std::string address, bool is_private = false) {
    auto [tx, rx] = base::bounded_channel<AdvertUpdate>(kAdvertUpdateCapacity);
    auto [code_tx, code_rx] = base::one_shot<std::string>();
    // Runs run_advert on a thread made here, since the test needs the handle to join. Once that
    // join returns, the worker sends nothing more and the service's log can be compared as a
    // whole.
    std::thread thread(run_advert, AdvertInputs{lobby.address(), address, is_private}, std::move(rx),
                       std::move(code_tx));
    return Worker(std::move(tx), std::move(code_rx), std::move(thread));
}

// Both updates have the door closed. Zero connections shows that the worker does not even contact
// the service before the first open update, and the count is final because leave() has already
// joined the thread.
TEST(AdvertWorker, AGameNeverOpenedIsNeverListed) {
    auto lobby = advert_service();
    Worker worker = start(*lobby, "enet://127.0.0.1:27215");
    worker.updates->send(update(false));
    worker.updates->send(update(false, 2));
    worker.leave();
    EXPECT_EQ(worker.code(), std::nullopt);
    EXPECT_EQ(lobby->connections(), 0U);
}

// The closed update sends nothing and the first open one sends set-game and create. Then 3 players
// gives set-data, closing gives set-data and lock, 4 players gives set-data, and reopening gives
// set-data and unlock. That makes eight lines up to the unlock, the number awaited below.
TEST(AdvertWorker, TheListingFollowsTheDoorWithOneLockOrUnlockPerChange) {
    auto lobby = advert_service();
    Worker worker = start(*lobby, "enet://127.0.0.1:27215");
    worker.updates->send(update(false));
    worker.updates->send(update(true, 2));
    // Waiting for the code here fixes the create in place before the later updates are sent.
    const auto code = worker.code();
    ASSERT_TRUE(code);
    ASSERT_EQ(lobby->lobbies().size(), 1U);
    EXPECT_EQ(lobby->lobbies()[0].id, *code);
    EXPECT_EQ(lobby->lobbies()[0].address, "enet://127.0.0.1:27215");
    worker.updates->send(update(true, 3));
    worker.updates->send(update(false, 3));
    worker.updates->send(update(false, 4));
    worker.updates->send(update(true, 4));
    // The service answers one line after another: a search made once the
    // unlock arrived sees the listing open with the newest players.
    ASSERT_TRUE(lobby->wait_for_lines(8, 10000));
    auto searcher = network_discovery::NohubClient::connect(lobby->address());
    auto listed = searcher->list();
    ASSERT_TRUE(listed && listed->size() == 1U);
    EXPECT_FALSE((*listed)[0].locked);
    EXPECT_EQ((*listed)[0].players, 4);
    worker.leave();
    // The second session/set-game and the lobby/list come from the searcher's own connection. The
    // worker's delete is last because leave() is called only after the search was answered.
    EXPECT_EQ(lobby->commands(), (Commands{"session/set-game", "lobby/create", "lobby/set-data", "lobby/set-data",
                                           "lobby/lock", "lobby/set-data", "lobby/set-data", "lobby/unlock",
                                           "session/set-game", "lobby/list", "lobby/delete"}));
    EXPECT_TRUE(lobby->lobbies().empty());
    EXPECT_EQ(lobby->faults(), Commands{});
}

TEST(AdvertWorker, APrivateGameIsHiddenBeforeItsCodeIsSent) {
    auto lobby = advert_service();
    Worker worker = start(*lobby, "enet://127.0.0.1:27215", true);
    worker.updates->send(update(true));
    const auto code = worker.code();
    ASSERT_TRUE(code);
    // Read as soon as the code has arrived: the hide is already in the log, so the host never
    // holds a code for a private game that is still publicly listed.
    EXPECT_EQ(lobby->commands(), (Commands{"session/set-game", "lobby/create", "lobby/hide"}));
    auto searcher = network_discovery::NohubClient::connect(lobby->address());
    // Hiding takes the game out of searches only; a join with its code still yields the address.
    EXPECT_TRUE(searcher->list()->empty());
    EXPECT_EQ(searcher->join(*code), "enet://127.0.0.1:27215");
    worker.leave();
    EXPECT_EQ(lobby->faults(), Commands{});
}

// A private game that cannot be hidden must not stay listed. The worker takes the refused hide as
// a failure of the whole listing: it deletes the lobby and gives out no code.
TEST(AdvertWorker, AFailedHideDeletesTheListing) {
    LobbyScript script;
    script.replies["lobby/hide"] = LobbyScript::Reply::Refused;
    auto lobby = advert_service(script);
    Worker worker = start(*lobby, "enet://127.0.0.1:27215", true);
    worker.updates->send(update(true));
    EXPECT_EQ(worker.code(), std::nullopt);
    worker.leave();
    EXPECT_EQ(lobby->commands(), (Commands{"session/set-game", "lobby/create", "lobby/hide", "lobby/delete"}));
    EXPECT_TRUE(lobby->lobbies().empty());
    EXPECT_EQ(lobby->faults(), Commands{});
}

// Other machines cannot connect to the any address, so the worker asks whereami before it creates
// the listing and puts the answer in place of the host, keeping the port 27215.
TEST(AdvertWorker, TheAnyAddressBecomesWhatTheServiceSawOrNothingIsListed) {
    {
        auto lobby = advert_service();
        Worker worker = start(*lobby, "enet://0.0.0.0:27215");
        worker.updates->send(update(true));
        ASSERT_TRUE(worker.code());
        EXPECT_EQ(lobby->lobbies().at(0).address, "enet://127.0.0.1:27215");
        worker.leave();
        EXPECT_EQ(lobby->commands(), (Commands{"session/set-game", "whereami", "lobby/create", "lobby/delete"}));
    }
    LobbyScript script;
    // A host name is not an IP address, so there is nothing to publish, and the worker stops after
    // whereami without a create.
    script.whereami_answer = "lobby.example";
    auto lobby = advert_service(script);
    Worker worker = start(*lobby, "enet://0.0.0.0:27215");
    worker.updates->send(update(true));
    EXPECT_EQ(worker.code(), std::nullopt);
    worker.leave();
    EXPECT_EQ(lobby->commands(), (Commands{"session/set-game", "whereami"}));
    EXPECT_TRUE(lobby->lobbies().empty());

    EXPECT_EQ(published_address("enet://0.0.0.0:27215", "203.0.113.9"), "enet://203.0.113.9:27215");
    // An IPv6 address gets brackets, as its own colons would otherwise run into the one before the
    // port.
    EXPECT_EQ(published_address("enet://0.0.0.0:27215", "2001:db8::1"), "enet://[2001:db8::1]:27215");
    // Only a bare IP address is accepted. An empty reply, a name, an added port, ready-made
    // brackets, a trailing blank and a whole URL each give no address.
    for (const char* reply : {"", "lobby.example", "1.2.3.4:5", "[::1]", "1.2.3.4 ", "enet://1.2.3.4:5"}) {
        EXPECT_EQ(published_address("enet://0.0.0.0:27215", reply), std::nullopt) << reply;
    }
}

TEST(AdvertWorker, LeavingDuringAnUpdateDeletesTheListingAfterItsReply) {
    auto lobby = advert_service();
    Worker worker = start(*lobby, "enet://127.0.0.1:27215");
    worker.updates->send(update(true));
    ASSERT_TRUE(worker.code());
    worker.updates->send(update(true, 5));
    // Leaves at once after the send, without waiting for the update. The set-data in the log shows
    // that a queued update is still sent before the closed channel leads to the delete.
    worker.leave();
    EXPECT_EQ(lobby->commands(), (Commands{"session/set-game", "lobby/create", "lobby/set-data", "lobby/delete"}));
    EXPECT_EQ(lobby->faults(), Commands{});
}

TEST(AdvertWorker, AFullUpdateChannelEndsAtTheNewestAdvert) {
    auto lobby = advert_service();
    Worker worker = start(*lobby, "enet://127.0.0.1:27215");
    worker.updates->send(update(true));
    ASSERT_TRUE(worker.code());
    // Sent without waiting for the worker, so how many of the 40 become set-data lines depends on
    // timing. The checks below therefore look only at the end of the log.
    for (int players = 1; players <= 40; ++players)
        worker.updates->send(update(true, static_cast<std::uint8_t>(players)));
    worker.leave();
    const auto all = lobby->lines();
    // At least set-game, create, one set-data and the delete.
    ASSERT_GE(all.size(), 4U);
    // The last line before the delete must carry the newest count. The blanks around it keep a
    // number such as 140 from matching.
    EXPECT_NE(all[all.size() - 2].find(" players=40 "), std::string::npos) << all[all.size() - 2];
    EXPECT_TRUE(all.back().starts_with("lobby/delete?"));
    EXPECT_EQ(lobby->faults(), Commands{});
}

}  // namespace
}  // namespace kx::client::multiplayer
