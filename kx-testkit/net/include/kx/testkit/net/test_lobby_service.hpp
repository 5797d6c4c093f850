// A nohub lobby service on 127.0.0.1 for network tests: text lines over
// TCP on an ephemeral port, lobbies kept per game, every command of the
// client answered, "lobby/list" streamed and ended by an empty stream line.
// It is strict: a line that breaks the grammar (a mark inside a name, a
// request without an id of "kx" and ten digits, ids not rising by one on a
// connection, an unknown command, a wrong parameter count, an empty pair
// value, 8,192 bytes or more, a carriage return, invalid UTF-8) is answered
// with an "error" line and recorded as a client fault, so each test ends by
// asserting there were none. A script makes it misbehave in the ways a
// real service might.
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kx::testkit::net {

struct LobbyScript {
    enum class Reply : std::uint8_t {
        Normal,
        Crlf,               // the reply ends in a carriage return and a line feed
        UnterminatedQuote,  // the reply's arguments open a quote they never close
        SimpleError,        // "error CODE MESSAGE" without a mark or id, and no reply
        Overlong,           // 8,192 bytes without a line feed
        Longest,            // the reply padded to 8,191 bytes before its line feed
        Silent,             // no answer at all
        Refused,            // an error reply with a code and `refusal_message`
        RefusedBare,        // an error reply without parameters
        WrongKind,          // a stream line where a success is due, a success for a list
        Bare,               // a success without parameters or pairs
        NotUtf8,            // a line of bytes that are not UTF-8
        Close,              // the connection closed instead of a reply
        Endless,            // stream lines, one about every 20 ms, and never the end
    };
    // By command name ("lobby/list", ...); commands not named reply normally.
    std::map<std::string, Reply> replies;
    std::string refusal_message = "the lobby is full";
    // Before each reply: a line of another exchange and an unrelated plain line.
    bool unrelated_lines = false;
    // Listed after the lobbies of the game, each a small open game.
    std::size_t extra_listings = 0;
    // Told for "whereami" instead of the client's address.
    std::optional<std::string> whereami_answer;
};

struct TestLobby {
    std::string game;
    std::string id;
    std::string address;
    bool locked = false;
    bool hidden = false;
    std::vector<std::pair<std::string, std::string>> data;
};

class TestLobbyService {
public:
    static std::expected<std::unique_ptr<TestLobbyService>, std::string> start(LobbyScript script = {});
    ~TestLobbyService();
    TestLobbyService(const TestLobbyService&) = delete;
    TestLobbyService& operator=(const TestLobbyService&) = delete;

    std::uint16_t port() const { return port_; }
    // "127.0.0.1:PORT".
    std::string address() const;
    // Every line a client sent that broke the grammar, with why.
    std::vector<std::string> faults() const;
    // Every line the clients sent, without its line feed, in order.
    std::vector<std::string> lines() const;
    // The command names of those lines, in order.
    std::vector<std::string> commands() const;
    // The lobbies the service keeps, of every game.
    std::vector<TestLobby> lobbies() const;
    // Connections accepted so far.
    std::size_t connections() const;
    // Waits up to `timeout_ms` for the number of lines received to reach `count`.
    bool wait_for_lines(std::size_t count, int timeout_ms) const;

    struct State;

private:
    TestLobbyService() = default;
    void run();

    std::unique_ptr<State> state_;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace kx::testkit::net
