// The rules a lockstep frame obeys against its session's configuration,
// shared by the coordinator and by the recovery snapshot's checks, so that a
// replayed frame is held to exactly what the host held it to.
#pragma once

#include <cstdint>
#include <expected>
#include <limits>
#include <vector>

#include "kx/net/codec.hpp"
#include "kx/net/config.hpp"
#include "kx/net/error.hpp"

namespace kx::net::lockstep {

inline constexpr std::uint64_t kLastTick = std::numeric_limits<std::uint64_t>::max();

inline std::unexpected<Error> fail(Error::Kind kind) { return std::unexpected(Error::of(kind)); }

// a + b, or none where it would pass the 64-bit maximum.
inline std::optional<std::uint64_t> checked_add(std::uint64_t a, std::uint64_t b) {
    if (a > kLastTick - b) return std::nullopt;
    return a + b;
}

// Whether `peer` controls at least one human seat.
bool is_seated(const SessionConfig& config, PeerId peer);
// The seated peers in the order of the configuration's peer list.
std::vector<PeerId> seated_peers(const SessionConfig& config);

// The frame rules, first violation first: identity (SessionMismatch,
// RevisionMismatch), a seated owner (UnauthenticatedPeer), the three ticks
// (Sequence), the command limits (Bounds), the claim (OutOfTurn).
std::expected<void, Error> check_frame(const SessionConfig& config, const PeerFrame& frame);

// The empty frame of `peer` for `tick`, which the caller keeps at or above D.
PeerFrame empty_frame(const SessionConfig& config, PeerId peer, std::uint64_t tick);

}  // namespace kx::net::lockstep
