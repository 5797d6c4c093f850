// A network match ready to run but not yet bound to a session. Every machine
// prepares one from the host's Setup after checking the Setup against its own
// copy of the game data; it holds the local runtime in its initial state and
// the identity every machine must share before the session may start: the
// rules, the one asset identity over the match's sprite resources, the
// digest of the initial state, the seats and the seed. The host offers a
// configuration from it; a player joins, a spectator observes, and a
// machine that must catch up recovers by replaying the host's history.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <vector>

#include "kx/client/network_session/normal.hpp"
#include "kx/net/config.hpp"
#include "kx/net/recovery.hpp"

namespace kx::client::hotseat_match::preparation {
struct PreparedHotseatStart;
}

namespace kx::client::network_session {

// What the preparation of a match left: its immutable start and what kind of
// match it is.
struct PreparedWorld {
    enum Kind : std::uint8_t { kLocal = 0, kNetwork = 1, kMission = 2 };
    std::shared_ptr<const hotseat_match::preparation::PreparedHotseatStart> start;
    std::uint8_t kind = kLocal;
};

inline constexpr std::string_view kMissionNotMultiplayerText = "Mission configuration is not a multiplayer session.";
inline constexpr std::string_view kSeatsDifferText =
    "Session controllers, CPU skills or seed differ from the checked normal Setup.";
inline constexpr std::string_view kRecoveredDigestText = "Recovered state does not reproduce the host snapshot digest.";

// SHA-256 of the nine fixed rule values of this version.
net::Digest rules_digest();

// The host's choices an offer is built from.
struct OfferChoices {
    std::vector<net::PeerId> peers;
    std::vector<net::Controller> seats;
    net::SessionId session{};
    std::uint64_t revision = 0;
    net::PeerId host = net::kHostPeer;
    std::uint8_t input_delay = 0;
    std::uint8_t victories_required = 1;
};

class PreparedNetworkMatch {
public:
    PreparedNetworkMatch(PreparedNetworkMatch&&) noexcept;
    PreparedNetworkMatch& operator=(PreparedNetworkMatch&&) noexcept;
    ~PreparedNetworkMatch();

    [[nodiscard]] static std::expected<PreparedNetworkMatch, NetworkMatchError> prepare(PreparedWorld world);

    [[nodiscard]] std::expected<net::SessionConfig, NetworkMatchError> offer(const OfferChoices& choices) const;
    [[nodiscard]] std::expected<void, NetworkMatchError> check_prepared(const net::SessionConfig& config) const;
    [[nodiscard]] static std::expected<NetworkMatch, NetworkMatchError> join(PreparedNetworkMatch prepared,
                                                                             net::SessionConfig config,
                                                                             net::PeerId local);
    [[nodiscard]] static std::expected<NetworkMatch, NetworkMatchError> observe(PreparedNetworkMatch prepared,
                                                                                net::SessionConfig config,
                                                                                net::PeerId local);
    [[nodiscard]] static std::expected<NetworkMatch, NetworkMatchError> recover(PreparedNetworkMatch prepared,
                                                                                net::SessionConfig config,
                                                                                net::PeerId local,
                                                                                const net::RecoverySnapshot& snapshot);

    const NormalHotseatRuntime& runtime() const { return *runtime_; }
    const MatchIdentity& identity() const { return identity_; }

private:
    PreparedNetworkMatch(std::unique_ptr<NormalHotseatRuntime> runtime, MatchIdentity identity);
    std::unique_ptr<NormalHotseatRuntime> runtime_;
    MatchIdentity identity_;
};

}  // namespace kx::client::network_session
