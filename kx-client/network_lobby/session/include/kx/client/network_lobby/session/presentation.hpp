// The end-of-match barrier: every machine waits for the others to report
// the end of their presentation, gives up on a peer after 1000 ticks, then
// waits 250 ticks and fades out.
#pragma once

#include <cstdint>
#include <vector>

#include "kx/net/config.hpp"

namespace kx::client::network_lobby::session {

inline constexpr std::uint16_t kFinishWait = 1000;
inline constexpr std::uint16_t kFinishDelay = 250;
inline constexpr std::uint32_t kFadeStep = 1310;
inline constexpr std::uint32_t kFadeEnd = 65535;

struct FinishPresentation {
    enum State : std::uint8_t { kWaiting = 2, kClosing = 4, kDone = 5 };
    struct Waiting {
        net::PeerId peer = 0;
        std::uint16_t ticks_left = 0;
        friend bool operator==(const Waiting&, const Waiting&) = default;
    };
    std::vector<net::PeerId> finished_peers;
    std::vector<net::PeerId> dropped;
    std::vector<Waiting> waiting;
    std::uint32_t fade = 0;
    std::uint16_t delay = 0;
    std::uint8_t state = kWaiting;

    // At the match's end: the local peer finished, every other participant
    // waited for.
    static FinishPresentation start(net::PeerId local, const std::vector<net::PeerId>& participants);
    // One tick: the peers given up on this tick, which the host disconnects.
    std::vector<net::PeerId> visit();
    // A peer's end notice; true when it was new.
    bool finished(net::PeerId peer);

    friend bool operator==(const FinishPresentation&, const FinishPresentation&) = default;
};

}  // namespace kx::client::network_lobby::session
