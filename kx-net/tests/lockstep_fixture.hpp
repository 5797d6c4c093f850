// A small session for the lockstep tests: the host (peer 1) and two players
// (2 and 3) each own one seat, a fourth seat is a computer's; spectators
// watch as peer 9. Messages between machines go through their "KXNS" bytes,
// as they would over a transport.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kx/net/codec.hpp"
#include "kx/net/config.hpp"
#include "kx/net/coordinator.hpp"

#include "net_bytes.hpp"

namespace kx::net {

// Moves a coordinator to the 64-bit edges no real session reaches.
struct CoordinatorTestAccess {
    static void set_next_tick(Coordinator& c, std::uint64_t tick) { c.next_tick_ = tick; }
    static void set_control_sequence(Coordinator& c, std::uint64_t sequence) { c.control_sequence_ = sequence; }
};

namespace lockstep_testing {

using Kind = Error::Kind;

inline constexpr PeerId kHost = 1;
inline constexpr PeerId kSpectator = 9;
inline constexpr std::uint64_t kLast = std::numeric_limits<std::uint64_t>::max();

inline SessionConfig session_config(std::uint8_t delay) {
    SessionConfig c;
    c.peers = {1, 2, 3};
    c.seats = {Controller::of_peer(1), Controller::of_peer(2), Controller::of_peer(3), Controller::computer(50)};
    c.assets = {{1, 32, {}}};
    c.session.fill(0x5a);
    c.revision = 4;
    c.host = kHost;
    c.seed = 1234;
    c.input_delay = delay;
    c.rules.rules_digest.fill(0x21);
    c.initial_state.fill(0x37);
    return c;
}

inline CommandPacket command_packet(std::uint8_t first, std::uint8_t size = 3) {
    std::vector<std::uint8_t> bytes(size, 0x40);
    bytes[0] = first;
    return *CommandPacket::of(bytes);
}

// The claim of `peer`'s own seat (peer n plays seat n).
inline FrameClaim claim_of(PeerId peer, std::uint64_t turn = 7) {
    return FrameClaim{turn, static_cast<std::uint8_t>(peer), 0};
}

// "Sequence", "WaitingFor(PeerId(2))", or "ok".
template <class T>
std::string outcome(const std::expected<T, Error>& result) {
    return result ? std::string("ok") : result.error().debug_form();
}

inline std::string kind_name(Kind kind) { return Error::of(kind).debug_form(); }

// A value after its trip through the session codec.
template <class T>
T travel(const T& value) {
    auto bytes = Message{value}.encode();
    EXPECT_TRUE(bytes.has_value()) << (bytes ? "" : bytes.error().to_string());
    if (!bytes) return value;
    auto decoded = Message::decode(*bytes);
    EXPECT_TRUE(decoded.has_value()) << (decoded ? "" : decoded.error().to_string());
    if (!decoded) return value;
    return std::get<T>(decoded->value);
}

inline Coordinator player(const SessionConfig& config, PeerId local) { return *Coordinator::create(config, local); }

// Every machine passes the start barrier: each accepts its own Ready, the
// host accepts every player's, then the host's Start.
inline void start(Coordinator& host, std::vector<Coordinator*> players) {
    const SessionConfig& c = host.config();
    const auto ready_of = [&](const Coordinator& m) {
        return travel(*m.ready_message(c.rules, c.assets, c.initial_state));
    };
    ASSERT_TRUE(host.accept_ready(kHost, ready_of(host)));
    for (Coordinator* p : players) {
        const Message::Ready ready = ready_of(*p);
        ASSERT_TRUE(p->accept_ready(p->local(), ready));
        ASSERT_TRUE(host.accept_ready(p->local(), ready));
    }
    const Message::Start begin = travel(*host.start_barrier());
    ASSERT_TRUE(host.accept_start(kHost, begin));
    for (Coordinator* p : players) ASSERT_TRUE(p->accept_start(kHost, begin));
}

// The control the host sends next, at T.
inline Message::Control next_control(const Coordinator& c, ControlKind kind) {
    return Message::Control{c.config().session, c.config().revision, c.control_sequence() + 1, c.next_tick(), kind};
}

}  // namespace lockstep_testing
}  // namespace kx::net
