// The frozen configuration of one network session: who takes part, who plays
// each seat, which original assets every machine must hold (only their
// identities travel), the session's identity and revision, the seed, the
// rules identity and the lockstep's timing. It has one byte encoding, and
// its fingerprint is the SHA-256 digest of that encoding, which every peer
// sends to prove it holds the same configuration.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "kx/base/sha256.hpp"
#include "kx/net/error.hpp"

namespace kx::net {

// One machine of a session. 0 is never a valid peer; the host is 1.
using PeerId = std::uint32_t;
inline constexpr PeerId kHostPeer = 1;

// "PeerId(7)".
std::string peer_debug_form(PeerId peer);

using Digest = base::Sha256Digest;
using SessionId = std::array<std::uint8_t, 16>;

inline constexpr std::uint16_t kProtocolVersion = 11;
inline constexpr std::uint32_t kRulesVersion = 27;
inline constexpr std::uint32_t kSnapshotVersion = 37;
inline constexpr std::uint16_t kAiPolicyVersion = 1;
inline constexpr std::uint16_t kTickRate = 50;
inline constexpr std::uint8_t kMaxInputDelay = 8;
inline constexpr std::size_t kMaxPeers = 8;
inline constexpr std::size_t kMinSeats = 2;
inline constexpr std::size_t kMaxSeats = 6;
inline constexpr std::size_t kMaxAssets = 32;

// Who plays one seat: the machine whose player controls it, or a computer
// player of skill 1 to 100.
struct Controller {
    enum class Form : std::uint8_t { Peer, Computer };
    Form form = Form::Peer;
    PeerId peer = 0;         // for Form::Peer
    std::uint8_t skill = 0;  // for Form::Computer

    static Controller of_peer(PeerId peer) { return {Form::Peer, peer, 0}; }
    static Controller computer(std::uint8_t skill) { return {Form::Computer, 0, skill}; }
    friend bool operator==(const Controller&, const Controller&) = default;
};

// The identity of one required asset of the original game data.
struct AssetIdentity {
    std::uint16_t kind = 0;
    std::uint64_t length = 0;
    Digest digest{};

    static AssetIdentity from_bytes(std::uint16_t kind, std::span<const std::uint8_t> bytes);
    friend bool operator==(const AssetIdentity&, const AssetIdentity&) = default;
};

// The rules and formats a machine runs, compared as one unit.
struct RulesIdentity {
    std::uint16_t protocol_version = kProtocolVersion;
    std::uint32_t rules_version = kRulesVersion;
    std::uint32_t snapshot_version = kSnapshotVersion;
    std::uint16_t ai_policy_version = kAiPolicyVersion;
    Digest rules_digest{};

    friend bool operator==(const RulesIdentity&, const RulesIdentity&) = default;
};

struct SessionConfig {
    std::vector<PeerId> peers;          // 1 to 8, strictly ascending, none 0
    std::vector<Controller> seats;      // 2 to 6, in team order
    std::vector<AssetIdentity> assets;  // 1 to 32, strictly ascending by kind
    SessionId session{};                // not all zero
    std::uint64_t revision = 0;         // never 0
    Digest initial_state{};
    PeerId host = 0;  // one of `peers`
    std::uint32_t seed = 0;
    RulesIdentity rules;
    std::uint16_t tick_rate = kTickRate;
    std::uint8_t input_delay = 0;         // 0 to 8
    std::uint8_t victories_required = 1;  // 1 to 9

    // Version for a foreign protocol, whatever else is wrong; then
    // InvalidConfig for any other broken rule.
    [[nodiscard]] std::expected<void, Error> validate() const;
    // Appends the encoding. Callers validate first.
    void encode(std::vector<std::uint8_t>& out) const;
    // The encoding's length in bytes.
    std::size_t encoded_size() const;
    // Reads an encoding at `position` and advances past it; Truncated,
    // Bounds (reserved byte, victories, counts, seat forms), then validate's
    // errors. Bytes after the encoding are the caller's.
    [[nodiscard]] static std::expected<SessionConfig, Error> decode(std::span<const std::uint8_t> bytes,
                                                                    std::size_t& position);
    // The SHA-256 digest of the encoding of a valid configuration.
    [[nodiscard]] std::expected<Digest, Error> fingerprint() const;
    // Whether this machine can play the configuration: validity, rules,
    // assets (same count, equal at each position), initial state.
    [[nodiscard]] std::expected<void, Error> check_local(const RulesIdentity& local_rules,
                                                         std::span<const AssetIdentity> local_assets,
                                                         const Digest& local_initial_state) const;

    friend bool operator==(const SessionConfig&, const SessionConfig&) = default;
};

}  // namespace kx::net
