// The diagnostic record of a divergence. When the host's ledger finds that
// a peer diverged, the host freezes, before the peer is rebuilt, the session's
// identity and rules, the divergence, the last tick the peer still agreed on,
// and its own view of the 16 ticks up to the divergent one: the frames it
// executed, its digests and the match core's three shared words. The "KXDC"
// form holds all of it, so that a capture can be kept and read apart from
// the session.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "kx/net/codec.hpp"
#include "kx/net/config.hpp"
#include "kx/net/error.hpp"
#include "kx/net/ledger.hpp"

namespace kx::net {

inline constexpr std::size_t kMaxCapturedTicks = 16;
inline constexpr std::size_t kCaptureRingTicks = 512;

// The host's record of one executed tick.
struct CapturedTick {
    std::vector<PeerFrame> frames;  // at most 8
    std::uint64_t tick = 0;
    Digest session_digest{};
    Digest canonical_digest{};
    // The match's random generator state, then its second and its first
    // shared word, after the tick; the caller reads them from the match.
    std::array<std::uint32_t, 3> shared_words{};
    friend bool operator==(const CapturedTick&, const CapturedTick&) = default;
};

// The latest 512 executed ticks, the oldest dropped first.
class CaptureRing {
public:
    void push(CapturedTick tick);
    // The records whose tick lies from `first` to `last`, ascending.
    std::vector<CapturedTick> between(std::uint64_t first, std::uint64_t last) const;
    std::size_t size() const { return ticks_.size(); }

private:
    // Once full, the next tick is written over the oldest, at `oldest_`: a
    // tick's push then allocates nothing.
    std::vector<CapturedTick> ticks_;
    std::size_t oldest_ = 0;
};

struct DesyncCapture {
    std::optional<std::uint64_t> agreed_through;  // the peer's last matching tick
    std::vector<CapturedTick> ticks;              // divergence tick - 15 (or 0) to it, at most 16
    SessionId session{};
    std::uint64_t revision = 0;
    Digest fingerprint{};
    Divergence divergence;
    RulesIdentity rules;
    PeerId local = 0;

    // The capture of `divergence` from the host's ring and ledger.
    [[nodiscard]] static std::expected<DesyncCapture, Error> capture(const SessionConfig& config, PeerId local,
                                                                     const Divergence& divergence,
                                                                     const HashLedger& ledger, const CaptureRing& ring);
    // The "KXDC" bytes; Bounds for more than 16 ticks, more than 8 frames in
    // a tick or a frame that cannot be stored.
    [[nodiscard]] std::expected<std::vector<std::uint8_t>, Error> encode() const;

    friend bool operator==(const DesyncCapture&, const DesyncCapture&) = default;
};

}  // namespace kx::net
