// The sample folder's match prepared once for every test of the network
// session: the first team played by a person, the second by the computer,
// one revivo each so a match lasts a few thousand ticks. Each machine gets
// its own runtime from that one immutable start, the way each machine
// prepares its own from the same Setup.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "kx/client/network_session/identity.hpp"
#include "kx/client/network_session/normal.hpp"
#include "kx/testkit/temp_dir.hpp"

#include "end_to_end_match.hpp"

namespace kx::client::network_session::testing {

inline constexpr net::PeerId kJoiner = 2;
inline constexpr net::PeerId kSpectator = 9;

struct SampleStart {
    std::shared_ptr<const hotseat_match::preparation::PreparedHotseatStart> start;
    std::string failure;
};

inline const SampleStart& sample_start() {
    static const SampleStart prepared = [] {
        SampleStart out;
        testkit::TempDir temp;
        auto match = end_to_end::prepare_match(end_to_end::kLandscape, temp.path(), true, {}, {false, true}, 1);
        if (!match) {
            out.failure = match.error();
            return out;
        }
        const auto* kept = match->kept_start();
        if (kept == nullptr) {
            out.failure = "the runtime kept no start";
            return out;
        }
        out.start = *kept;
        return out;
    }();
    return prepared;
}

inline std::expected<PreparedNetworkMatch, NetworkMatchError> prepare_sample() {
    const SampleStart& s = sample_start();
    if (!s.start) return std::unexpected(NetworkMatchError::text(s.failure));
    return PreparedNetworkMatch::prepare(PreparedWorld{s.start, PreparedWorld::kLocal});
}

inline OfferChoices sample_choices(std::vector<net::PeerId> peers, std::uint8_t delay = 1) {
    OfferChoices c;
    c.peers = std::move(peers);
    c.seats = {net::Controller::of_peer(net::kHostPeer), net::Controller::computer(100)};
    c.session.fill(0x5A);
    c.revision = 1;
    c.host = net::kHostPeer;
    c.input_delay = delay;
    return c;
}

// The host alone in the session of `prepared` with the computer team,
// joined and not started.
inline std::expected<NetworkMatch, NetworkMatchError> join_host(
    std::expected<PreparedNetworkMatch, NetworkMatchError> prepared) {
    if (!prepared) return std::unexpected(std::move(prepared.error()));
    auto config = prepared->offer(sample_choices({net::kHostPeer}));
    if (!config) return std::unexpected(std::move(config.error()));
    return PreparedNetworkMatch::join(std::move(*prepared), *config, net::kHostPeer);
}
inline std::expected<NetworkMatch, NetworkMatchError> join_sample_host() { return join_host(prepare_sample()); }

}  // namespace kx::client::network_session::testing
