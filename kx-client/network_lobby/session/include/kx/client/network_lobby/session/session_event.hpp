// One event of a network session's frame, as the session message handler
// and the tick driver report it to the running match.
#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include "kx/client/network_session/normal.hpp"
#include "kx/net/codec.hpp"
#include "kx/net/config.hpp"
#include "kx/net/error.hpp"

namespace kx::client::network_lobby::session {

struct SessionEvent {
    // The match went live here: the start barrier passed, or joined as an observer.
    struct Started {
        friend bool operator==(const Started&, const Started&) = default;
    };
    // The fate of each command of an applied tick.
    struct Decisions {
        std::vector<network_session::FrameDecision> decisions;
        friend bool operator==(const Decisions&, const Decisions&) = default;
    };
    struct PeerLost {
        net::PeerId peer = 0;
        friend bool operator==(const PeerLost&, const PeerLost&) = default;
    };
    struct Diverged {
        net::PeerId peer = 0;
        std::uint64_t tick = 0;
        friend bool operator==(const Diverged&, const Diverged&) = default;
    };
    struct Rebuilding {
        friend bool operator==(const Rebuilding&, const Rebuilding&) = default;
    };
    struct Rejoined {
        net::PeerId peer = 0;
        friend bool operator==(const Rejoined&, const Rejoined&) = default;
    };
    struct Left {
        net::PeerId peer = 0;
        friend bool operator==(const Left&, const Left&) = default;
    };
    struct HostRefused {
        net::Refusal refusal{};
        friend bool operator==(const HostRefused&, const HostRefused&) = default;
    };
    struct ChatLine {
        friend bool operator==(const ChatLine&, const ChatLine&) = default;
    };
    struct Ended {
        net::EndReason reason = net::EndReason::MatchOver;
        friend bool operator==(const Ended&, const Ended&) = default;
    };

    using Value =
        std::variant<Started, Decisions, PeerLost, Diverged, Rebuilding, Rejoined, Left, HostRefused, ChatLine, Ended>;
    Value value;
    friend bool operator==(const SessionEvent&, const SessionEvent&) = default;
};

}  // namespace kx::client::network_lobby::session
