// Waits of the network tests' transports on 127.0.0.1 that end on what the
// transports themselves decide, not on a wall-clock total: a joiner that is
// not admitted is told so by its own answer time-out, and a connection that
// goes quiet is dropped by ENet's peer time-out, so a test waits for that
// verdict however slowly its machine runs. The cap sits far above a normal
// run (a few milliseconds) and only ends a test whose transports hang; the
// match rigs bound their waits on progress by it too.
#pragma once

#include <chrono>
#include <thread>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "kx/client/network_transport/session_transport.hpp"
#include "kx/testkit/progress_wait.hpp"

namespace kx::client::network_session::testing {

// How long any wait of the network tests may last, moving or not.
inline constexpr std::chrono::minutes kNetworkWaitCap{10};

// The instant a transport wait started now gives up, however the machine runs.
inline std::chrono::steady_clock::time_point network_wait_cap() {
    return std::chrono::steady_clock::now() + testkit::scaled(kNetworkWaitCap);
}

// Polls every transport of `pumped` (the joiner among them) until `joiner`
// holds the number `id`. Fails as soon as the joiner's connection ends (its
// answer time-out, a refusal), or at the cap.
inline ::testing::AssertionResult admitted(const std::vector<network_transport::SessionTransport*>& pumped,
                                           const network_transport::SessionTransport& joiner, net::PeerId id) {
    using network_transport::PeerEvent;
    const auto cap = network_wait_cap();
    std::vector<PeerEvent> events;
    while (joiner.local_peer() != id) {
        for (network_transport::SessionTransport* transport : pumped) {
            events.clear();
            if (auto polled = transport->poll(events); !polled)
                return ::testing::AssertionFailure() << "a poll failed: " << polled.error().to_string();
            if (transport != &joiner) continue;
            for (const PeerEvent& e : events)
                if (std::holds_alternative<PeerEvent::Disconnected>(e.value))
                    return ::testing::AssertionFailure() << "joiner " << id << " was not admitted: " << e.debug_form();
        }
        if (std::chrono::steady_clock::now() > cap)
            return ::testing::AssertionFailure() << "joiner " << id << " was neither admitted nor refused by the cap";
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return ::testing::AssertionSuccess();
}

}  // namespace kx::client::network_session::testing
