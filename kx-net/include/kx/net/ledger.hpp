// Detects that two machines of a session no longer compute the same match.
// After every executed tick the bridge records this machine's 32-byte
// session digest of that tick; every 16 ticks a player's ledger gives the
// report of its last block, which goes to every other machine. A received
// report is compared tick by tick with the local digests, and the first
// tick at which a peer differs is kept as that peer's divergence. The
// ledger only detects: the bridge decides what a divergence means, and
// `recovered` clears it once the peer was rebuilt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <vector>

#include "kx/net/codec.hpp"
#include "kx/net/config.hpp"
#include "kx/net/error.hpp"

namespace kx::net {

inline constexpr std::uint64_t kReportInterval = 16;
inline constexpr std::size_t kKeptDigests = 512;
inline constexpr std::size_t kMaxPendingReports = 8;

// The first mismatch with one peer.
struct Divergence {
    Digest local_digest{};  // this machine's
    Digest peer_digest{};   // the reported one
    std::uint64_t tick = 0;
    PeerId peer = 0;
    friend bool operator==(const Divergence&, const Divergence&) = default;
};

class HashLedger {
public:
    // A player's ledger, recording from `tick` on.
    [[nodiscard]] static std::expected<HashLedger, Error> starting_at(const SessionConfig& config, PeerId local,
                                                                      std::uint64_t tick);
    // A spectator's: it compares what it receives and never reports.
    [[nodiscard]] static std::expected<HashLedger, Error> observing(const SessionConfig& config, PeerId local,
                                                                    std::uint64_t tick);

    // Records the digest of the next tick, compares the waiting reports it
    // makes comparable, and on a 16-tick boundary gives this player's report.
    [[nodiscard]] std::expected<std::optional<HashReport>, Error> record(std::uint64_t tick, const Digest& digest);
    // Takes a report from `from`: compared now, ignored when it is all
    // before the first recorded tick, or kept until its ticks are recorded.
    // A refused report changes nothing.
    [[nodiscard]] std::expected<void, Error> accept_report(PeerId from, const HashReport& report);
    // Forgets everything about a rebuilt peer and compares its reports only
    // from `tick` on.
    void recovered(PeerId peer, std::uint64_t tick);

    const std::map<PeerId, Divergence>& divergences() const { return divergences_; }
    const std::map<PeerId, std::uint64_t>& agreed_through() const { return agreed_through_; }
    std::optional<Divergence> divergence_of(PeerId peer) const;
    std::optional<std::uint64_t> agreed_through_of(PeerId peer) const;
    const std::map<PeerId, std::vector<HashReport>>& pending() const { return pending_; }
    // The local digests kept: those of the ticks from `kept_from()` to `next()`.
    std::uint64_t kept_from() const { return next_ - local_digests_.size(); }
    std::optional<Digest> local_digest(std::uint64_t tick) const;
    std::uint64_t floor() const { return floor_; }
    std::uint64_t next() const { return next_; }
    PeerId local() const { return local_; }

    friend bool operator==(const HashLedger&, const HashLedger&) = default;

private:
    HashLedger(const SessionConfig& config, PeerId local, std::uint64_t tick);

    bool reports() const;
    // Compares a report whose last tick is recorded.
    std::expected<void, Error> compare(const HashReport& report);
    std::expected<void, Error> keep_pending(PeerId from, const HashReport& report);

    std::vector<PeerId> peers_;
    SessionId session_{};
    std::uint64_t revision_ = 0;
    std::uint64_t floor_ = 0;
    std::uint64_t next_ = 0;
    // The last `kKeptDigests` recorded, tick `floor_ + i` at `i % kKeptDigests`:
    // once full, a tick's record writes over the oldest and allocates nothing.
    std::vector<Digest> local_digests_;
    std::map<PeerId, std::vector<HashReport>> pending_;
    std::map<PeerId, std::uint64_t> agreed_through_;
    std::map<PeerId, Divergence> divergences_;
    std::map<PeerId, std::uint64_t> compare_from_;
    PeerId local_ = 0;
};

}  // namespace kx::net
