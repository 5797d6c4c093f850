// The lobby-service client against a strict lobby service on 127.0.0.1:
// every operation, the exchanges' ids and the replies it must refuse.
#include "kx/client/network_discovery/nohub_client.hpp"

#include <cerrno>

#include <gtest/gtest.h>
#include <netdb.h>

#include "kx/testkit/net/test_lobby_service.hpp"

namespace kx::client::network_discovery {
namespace {

using testkit::net::LobbyScript;
using testkit::net::TestLobbyService;
using Reply = LobbyScript::Reply;

// Starts a service with the given script, or with the default one when a test needs nothing
// special.
std::unique_ptr<TestLobbyService> service(LobbyScript script = {}) {
    auto started = TestLobbyService::start(std::move(script));
    EXPECT_TRUE(started) << started.error();
    return std::move(*started);
}

ListingAdvert friday_advert() {
    ListingAdvert advert;
    advert.name = "Friday game";
    advert.host = "Anna";
    advert.players = 2;
    advert.capacity = 8;
    // Set to 0 rather than left empty, so that a watchers pair is sent at all; the first test
    // expects watchers=0 in the command.
    advert.watchers = 0;
    return advert;
}

// A service that answers `command` as scripted, and the client connected to it.
struct Scripted {
    // Declared before the client and therefore destroyed after it, so the client closes its
    // connection while the service still exists.
    std::unique_ptr<TestLobbyService> lobby;
    NohubClient client;
};
Scripted scripted(const std::string& command, Reply reply) {
    LobbyScript script;
    // Only this one command is scripted. The announcement made inside connect is answered as
    // usual, or the client could not be set up.
    script.replies[command] = reply;
    auto lobby = service(std::move(script));
    auto client = NohubClient::connect(lobby->address());
    EXPECT_TRUE(client) << client.error().to_string();
    // Moving the client hands over its descriptors, so the connection stays open when the local
    // one is destroyed.
    return {std::move(lobby), std::move(*client)};
}

TEST(NohubClient, EveryOperationWithRisingIds) {
    // The second round sets unrelated_lines in the script, and the results and ids must come out
    // exactly the same.
    for (const bool unrelated : {false, true}) {
        LobbyScript script;
        script.unrelated_lines = unrelated;
        auto lobby = service(script);
        auto host = NohubClient::connect(lobby->address());
        ASSERT_TRUE(host) << host.error().to_string();
        auto created = host->create("enet://127.0.0.1:27215", friday_advert());
        ASSERT_TRUE(created) << created.error().to_string();
        EXPECT_EQ(created->name, "Friday game");
        EXPECT_EQ(created->host, "Anna");
        EXPECT_EQ(created->players, 2);

        // A second client with a connection and a counter of its own, so its commands do not
        // advance the host's ids.
        auto joiner = NohubClient::connect(lobby->address());
        ASSERT_TRUE(joiner);
        auto listed = joiner->list();
        ASSERT_TRUE(listed) << listed.error().to_string();
        ASSERT_EQ(listed->size(), 1U);
        // The listing built from the reply to create must equal the one read from the list's
        // stream, field for field.
        EXPECT_EQ((*listed)[0], *created);
        // Comparing the expected object with a plain string is true only when it holds a value and
        // the value matches, so an error fails here as well.
        EXPECT_EQ(joiner->join(created->id), "enet://127.0.0.1:27215");

        ListingAdvert more = friday_advert();
        more.players = 3;
        EXPECT_TRUE(host->update(created->id, more));
        EXPECT_TRUE(host->lock(created->id, true));
        auto locked = joiner->list();
        ASSERT_TRUE(locked && locked->size() == 1U);
        EXPECT_TRUE((*locked)[0].locked);
        EXPECT_EQ((*locked)[0].players, 3);
        EXPECT_TRUE(host->lock(created->id, false));
        EXPECT_TRUE(host->hide(created->id));
        // Hidden is not deleted: the lobby is gone from the list, yet the delete below still finds
        // it.
        EXPECT_EQ(joiner->list()->size(), 0U);
        EXPECT_EQ(host->whereami(), "127.0.0.1");
        EXPECT_TRUE(host->delete_lobby(created->id));
        EXPECT_TRUE(lobby->lobbies().empty());

        const std::vector<std::string> lines = lobby->lines();
        ASSERT_GE(lines.size(), 3U);
        // The first two lines are surely the host's, because the joiner connects only after create
        // has been answered.
        EXPECT_EQ(lines[0], "session/set-game?kx0000000001 davove2");
        EXPECT_TRUE(
            lines[1].starts_with("lobby/create?kx0000000002 enet://127.0.0.1:27215 name=\"Friday game\" "
                                 "protocol=11 rules=27 players=2 capacity=8 protected=0 kind=game host=Anna "
                                 "watchers=0"))
            << lines[1];
        // The host's ids run: 1 announcement, 2 create, 3 update, 4 lock, 5 unlock, 6 hide, 7
        // whereami, 8 delete. A skipped or repeated id would shift this last one.
        EXPECT_EQ(lines.back(), "lobby/delete?kx0000000008 " + created->id);
        EXPECT_EQ(lobby->faults(), std::vector<std::string>{});
    }
}

// Refusals reach the client by two ways: an error line with the request's id is handled in request
// or list, and a simple error line without an id already in read_line. Both must give the same
// message.
TEST(NohubClient, RefusalsEndTheRequest) {
    struct Case {
        std::string command;
        Reply reply;
        std::string error;
    };
    const Case cases[] = {
        {"lobby/join", Reply::Refused, "the lobby service refused: the lobby is full"},
        {"lobby/join", Reply::RefusedBare, "the lobby service refused: request refused"},
        {"lobby/join", Reply::SimpleError, "the lobby service refused: the lobby is full"},
        {"lobby/list", Reply::Refused, "the lobby service refused: the lobby is full"},
        {"lobby/list", Reply::SimpleError, "the lobby service refused: the lobby is full"},
    };
    for (const Case& c : cases) {
        auto [lobby, client] = scripted(c.command, c.reply);
        // The table holds only joins and lists, so whatever is not a join is a list.
        const std::string error =
            c.command == "lobby/join" ? client.join("L1").error().to_string() : client.list().error().to_string();
        EXPECT_EQ(error, c.error) << c.command;
        EXPECT_EQ(lobby->faults(), std::vector<std::string>{});
    }
    // A join refused because the service knows no such lobby.
    auto lobby = service();
    auto client = NohubClient::connect(lobby->address());
    // No reply is scripted here; the refusal is the service's own answer to an id it does not
    // hold.
    EXPECT_EQ(client->join("nothing").error().to_string(), "the lobby service refused: no such lobby");
}

TEST(NohubClient, RepliesOfTheWrongShape) {
    struct Case {
        std::string command;
        Reply reply;
        std::string error;
    };
    const std::string unexpected = "the lobby service sent an unexpected reply: ";
    // Each case is caught at a different point: hide in expect_success, the wrong kind of list
    // line in list, the bare replies in join, whereami and the reading of the listing, the open
    // quote in the parser and the overlong line in read_line.
    const Case cases[] = {
        {"lobby/hide", Reply::WrongKind, unexpected + "Stream reply"},
        {"lobby/list", Reply::WrongKind, unexpected + "unexpected list reply"},
        {"lobby/join", Reply::Bare, unexpected + "join reply without an address"},
        {"whereami", Reply::Bare, unexpected + "whereami reply without an address"},
        {"lobby/create", Reply::Bare, unexpected + "lobby without an id"},
        {"lobby/join", Reply::UnterminatedQuote, unexpected + "unterminated quote"},
        {"lobby/join", Reply::Overlong, unexpected + "overlong reply"},
    };
    for (const Case& c : cases) {
        auto [lobby, client] = scripted(c.command, c.reply);
        // Stays empty if no branch below matches, so a new case whose command has no branch fails
        // the comparison instead of passing unnoticed.
        std::string error;
        if (c.command == "lobby/hide") error = client.hide("L1").error().to_string();
        if (c.command == "lobby/list") error = client.list().error().to_string();
        if (c.command == "lobby/join") error = client.join("L1").error().to_string();
        if (c.command == "whereami") error = client.whereami().error().to_string();
        if (c.command == "lobby/create")
            error = client.create("enet://127.0.0.1:1", friday_advert()).error().to_string();
        EXPECT_EQ(error, c.error) << c.command;
        EXPECT_EQ(lobby->faults(), std::vector<std::string>{});
    }
}

// Stream lines far inside the read time-out, and never the end: the list's
// own deadline ends the search.
TEST(NohubClient, AListThatNeverEndsFailsAtItsDeadline) {
    auto [lobby, client] = scripted("lobby/list", Reply::Endless);
    // A short deadline of 300 ms keeps the test quick. The listings received until then are not
    // returned, only the error.
    const auto listed = client.list(std::chrono::milliseconds(300));
    ASSERT_FALSE(listed);
    EXPECT_EQ(listed.error().to_string(), "the lobby service is unavailable: the lobby list did not end in time");
    EXPECT_EQ(lobby->faults(), std::vector<std::string>{});
}

// Covers two limits of read_line: the longest line it still accepts, and the fact that it cuts off
// the line feed alone.
TEST(NohubClient, LongestReplyAndCarriageReturnKept) {
    {
        auto [lobby, client] = scripted("whereami", Reply::Longest);
        EXPECT_EQ(client.whereami(), "127.0.0.1");
    }
    auto [lobby, client] = scripted("lobby/join", Reply::Crlf);
    // A real lobby is created first, so that the join names one the service knows; the script
    // changes only the join's reply.
    auto created = client.create("enet://127.0.0.1:27215", friday_advert());
    ASSERT_TRUE(created);
    // The carriage return reaches the caller as part of the address.
    EXPECT_EQ(client.join(created->id), "enet://127.0.0.1:27215\r");
    EXPECT_EQ(lobby->faults(), std::vector<std::string>{});
}

TEST(NohubClient, ListKeepsTheFirst256AndReadsAnEmptyList) {
    LobbyScript script;
    // With 300 listings and a limit of 256, the last 44 are read and dropped, so the ids kept run
    // from extra0 to extra255.
    script.extra_listings = 300;
    auto lobby = service(script);
    auto client = NohubClient::connect(lobby->address());
    auto listed = client->list();
    ASSERT_TRUE(listed) << listed.error().to_string();
    ASSERT_EQ(listed->size(), 256U);
    EXPECT_EQ(listed->front().id, "extra0");
    EXPECT_EQ(listed->back().id, "extra255");
    // The connection still serves the next exchange after the dropped lines.
    EXPECT_EQ(client->list()->size(), 256U);

    auto empty = service();
    // A list that consists only of its end mark is a success with no entries, not an error. The
    // temporary client lives until the whole expression has been evaluated.
    EXPECT_EQ(NohubClient::connect(empty->address())->list()->size(), 0U);
    EXPECT_EQ(lobby->faults(), std::vector<std::string>{});
}

TEST(NohubClient, EncodingRefusalSendsNothingAndKeepsTheConnection) {
    auto lobby = service();
    auto client = NohubClient::connect(lobby->address());
    ASSERT_TRUE(client);
    // Calls request directly with a parameter that cannot be encoded. The failure comes before the
    // id is counted, so the next command still gets id 2, as the head below assumes.
    auto refused = client->request(Line::command("lobby/join").param("k=v"));
    EXPECT_EQ(refused.error().to_string(), "invalid lobby request: parameter \"k=v\"");
    // The longest command the service takes goes out; one byte more does not.
    const std::string head = "lobby/join?kx0000000002 ";
    // The head is 24 bytes long, which leaves 8167 for the lobby id. The refusal proves that the
    // command reached the service, since an encoding failure would have the kind Invalid.
    EXPECT_EQ(client->join(std::string(8191 - head.size(), 'j')).error().kind, DiscoveryError::Kind::Refused);
    EXPECT_EQ(client->join(std::string(8192 - head.size(), 'j')).error().to_string(),
              "invalid lobby request: a 8193-byte command exceeds the service limit");
    EXPECT_EQ(client->whereami(), "127.0.0.1");
    // Of the three joins only one is in the list, so the two that could not be encoded sent
    // nothing, and the connection still served whereami afterwards.
    EXPECT_EQ(lobby->commands(), (std::vector<std::string>{"session/set-game", "lobby/join", "whereami"}));
    EXPECT_EQ(lobby->faults(), std::vector<std::string>{});
}

// A name that cannot be looked up, or a network that leads nowhere, means
// no connection; a service that refuses or stays silent does not.
TEST(NohubClient, WhichFailuresMeanNoConnection) {
    // EAI_NODATA is not tried here, because it does not exist on every platform.
    for (int status : {EAI_AGAIN, EAI_NONAME, EAI_FAIL}) EXPECT_TRUE(lookup_means_no_connection(status)) << status;
    for (int status : {EAI_SERVICE, EAI_MEMORY, EAI_FAMILY}) EXPECT_FALSE(lookup_means_no_connection(status)) << status;
    for (int error : {ENETUNREACH, ENETDOWN}) EXPECT_TRUE(connect_means_no_connection(error)) << error;
    // A host that cannot be reached does not count either, although its name is close to the
    // unreachable network above.
    for (int error : {ECONNREFUSED, ETIMEDOUT, EHOSTUNREACH}) EXPECT_FALSE(connect_means_no_connection(error)) << error;
}

TEST(NohubClient, UnavailableServices) {
    // A port nothing listens on: the service closed again at once.
    std::uint16_t port = 0;
    {
        // The service ends with this block, which frees its port; only the number is carried out.
        auto gone = service();
        port = gone->port();
    }
    auto refused = NohubClient::connect("127.0.0.1:" + std::to_string(port));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().to_string(),
              "the lobby service is unavailable: 127.0.0.1:" + std::to_string(port) + ": Connection refused");
    // The refusal came back over a working network, so the error must not claim that there is no
    // connection.
    EXPECT_FALSE(refused.error().no_connection);
    // Without a colon there is no port to split off, so this fails before any lookup.
    EXPECT_EQ(NohubClient::connect("127.0.0.1").error().to_string(),
              "the lobby service is unavailable: 127.0.0.1: invalid socket address");

    {
        // Invalid bytes count as an unavailable service, not as an unexpected reply like the other
        // malformed lines.
        auto [lobby, client] = scripted("lobby/join", Reply::NotUtf8);
        EXPECT_EQ(client.join("L1").error().to_string(),
                  "the lobby service is unavailable: stream did not contain valid UTF-8");
    }
    {
        // The connection ends with nothing left in the buffer, which is what selects this message.
        auto [lobby, client] = scripted("lobby/join", Reply::Close);
        EXPECT_EQ(client.join("L1").error().to_string(),
                  "the lobby service is unavailable: the service closed the connection");
    }

    // Silence ends in the read time-out.
    auto [lobby, client] = scripted("whereami", Reply::Silent);
    auto silent = client.whereami();
    ASSERT_FALSE(silent);
    // Only the kind is checked, because the rest of the message is the system's own text for the
    // time-out.
    EXPECT_EQ(silent.error().kind, DiscoveryError::Kind::Unavailable);
}

}  // namespace
}  // namespace kx::client::network_discovery
