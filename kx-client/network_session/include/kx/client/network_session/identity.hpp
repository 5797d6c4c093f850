// A network match ready to run but not yet bound to a session. Every machine
// prepares one from the host's Setup after checking the Setup against its own
// copy of the game data; it holds the local runtime in its initial state and
// the identity every machine must share before the session may start: the
// rules, the one asset identity over the match's sprite resources, the
// digest of the initial state, the seats and the seed. The host offers a
// configuration from it; a player joins, a spectator observes, and a
// machine that must catch up recovers by replaying the host's history,
// starting from a fresh prepared match its recovery base gives.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "kx/client/network_lobby/setup.hpp"
#include "kx/client/network_session/normal.hpp"
#include "kx/net/config.hpp"
#include "kx/net/recovery.hpp"

namespace kx::assets {
class AssetSource;
}

namespace kx::client::network_session {

// What the preparation of a match from the host's Setup left
// (`NetworkSetup::prepare_start`).
using PreparedWorld = network_lobby::PreparedWorld;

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

// What a machine rebuilds its match from before every recovery, without
// asking anything of the host: its own copy of the host's Setup and a shared
// handle of the game-data folder. Each call checks the Setup and rebuilds
// its terrain on that data and prepares a fresh match, or gives the first
// failure's text.
class RecoveryBase {
public:
    RecoveryBase(network_lobby::NetworkSetup setup, std::shared_ptr<const assets::AssetSource> data);

    [[nodiscard]] std::expected<PreparedNetworkMatch, std::string> operator()() const;
    // The one-shot form: the base is given up with the call.
    [[nodiscard]] static std::expected<PreparedNetworkMatch, std::string> once(RecoveryBase base) { return base(); }

    const network_lobby::NetworkSetup& setup() const { return setup_; }

private:
    network_lobby::NetworkSetup setup_;
    std::shared_ptr<const assets::AssetSource> data_;
};

}  // namespace kx::client::network_session
