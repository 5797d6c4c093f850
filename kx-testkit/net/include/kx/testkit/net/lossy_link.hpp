// A bad network on the loopback interface, for network tests: a UDP
// forwarder between a front port on 127.0.0.1 and a target port that drops,
// duplicates, delays and reorders datagrams in both directions after a
// seeded schedule. Each sender seen on the front port gets a socket of its
// own towards the target, so the target sees distinct peers. It forwards on
// a thread of its own and refuses any address outside 127.0.0.0/8; nothing
// on the machine's own interfaces (tc, netem) is touched.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace kx::testkit::net {

struct LossSchedule {
    std::uint64_t seed = 1;
    double drop = 0;       // chance that a datagram is lost
    double duplicate = 0;  // chance that a datagram that is not lost arrives twice
    // Each copy waits a time drawn evenly from this range.
    std::chrono::milliseconds delay_minimum{0};
    std::chrono::milliseconds delay_maximum{0};
    // Chance that a copy is held back a further `reorder_hold`, so that
    // later datagrams overtake it.
    double reorder = 0;
    std::chrono::milliseconds reorder_hold{25};
};

// What the link did so far.
struct LinkCounts {
    std::uint64_t received = 0;
    std::uint64_t delivered = 0;
    std::uint64_t dropped = 0;
    std::uint64_t duplicated = 0;
    std::uint64_t reordered = 0;
};

class LossyLink {
public:
    // A link to `target_ip`:`target_port`; the failure names the reason
    // (an address outside 127.0.0.0/8, or a socket the system refused).
    static std::expected<std::unique_ptr<LossyLink>, std::string> open(std::string_view target_ip,
                                                                       std::uint16_t target_port,
                                                                       const LossSchedule& schedule);
    ~LossyLink();
    LossyLink(const LossyLink&) = delete;
    LossyLink& operator=(const LossyLink&) = delete;

    // The port on 127.0.0.1 that senders use in place of the target's.
    std::uint16_t front_port() const { return front_port_; }
    LinkCounts counts() const;

    struct Impl;

private:
    explicit LossyLink(std::unique_ptr<Impl> impl, std::uint16_t front_port);
    std::unique_ptr<Impl> impl_;
    std::uint16_t front_port_ = 0;
    std::jthread thread_;
};

}  // namespace kx::testkit::net
