// The state-digest ledger. A comparison works out its outcome before it
// changes anything, so a refused report leaves the ledger as it was.
#include "kx/net/ledger.hpp"

#include <algorithm>

#include "kx/base/expected.hpp"

#include "lockstep_rules.hpp"

namespace kx::net {

namespace ledger_detail {

using Kind = Error::Kind;
using lockstep::fail;

// The report's last tick, or none when it is malformed: 1 to 16 digests
// ending on a 16-tick boundary.
std::optional<std::uint64_t> last_tick(const HashReport& report) {
    const std::size_t count = report.digests.size();
    // The count is tested first, so the subtraction at the end can't go below report.first. With
    // the 16-tick interval, first 32 with 16 digests gives 47, and first 40 with 8 gives 47 too,
    // while first 32 with 10 ends at 42 and is refused.
    if (count == 0 || count > kMaxHashDigests) return std::nullopt;
    const auto end = lockstep::checked_add(report.first, count);
    if (!end || *end % kReportInterval != 0) return std::nullopt;
    return *end - 1;
}

}  // namespace ledger_detail

using namespace ledger_detail;

// floor_ stays at the first tick this ledger covers, while next_ is the tick record expects next.
// They start equal, so nothing is recorded yet.
HashLedger::HashLedger(const SessionConfig& config, PeerId local, std::uint64_t tick)
    : peers_(config.peers),
      session_(config.session),
      revision_(config.revision),
      floor_(tick),
      next_(tick),
      local_(local) {}

std::expected<HashLedger, Error> HashLedger::starting_at(const SessionConfig& config, PeerId local,
                                                         std::uint64_t tick) {
    // This form is for participants, so the id must be in config.peers; observing asks only for a
    // nonzero id.
    if (std::ranges::find(config.peers, local) == config.peers.end()) return fail(Kind::UnauthenticatedPeer);
    KX_TRY(config.validate());
    return HashLedger(config, local, tick);
}

std::expected<HashLedger, Error> HashLedger::observing(const SessionConfig& config, PeerId local, std::uint64_t tick) {
    KX_TRY(config.validate());
    if (local == 0) return fail(Kind::UnauthenticatedPeer);
    return HashLedger(config, local, tick);
}

// Decides whether record hands out reports. An observer still records and compares, but produces
// none.
bool HashLedger::reports() const { return std::ranges::find(peers_, local_) != peers_.end(); }

std::optional<Divergence> HashLedger::divergence_of(PeerId peer) const {
    const auto at = divergences_.find(peer);
    return at == divergences_.end() ? std::nullopt : std::optional(at->second);
}

std::optional<Digest> HashLedger::local_digest(std::uint64_t tick) const {
    if (tick < kept_from() || tick >= next_) return std::nullopt;
    // The digests form a ring that starts at floor_. With floor_ 5, tick 5 uses slot 0, and so
    // does tick 5 + kKeptDigests, which overwrites it. The range test above keeps an overwritten
    // tick from being read.
    return local_digests_[(tick - floor_) % kKeptDigests];
}

std::optional<std::uint64_t> HashLedger::agreed_through_of(PeerId peer) const {
    const auto at = agreed_through_.find(peer);
    return at == agreed_through_.end() ? std::nullopt : std::optional(at->second);
}

// Takes ticks strictly in order, without gaps or repeats. It stores the digest, then compares
// reports that were waiting for it, and at each interval boundary returns this machine's own
// report.
std::expected<std::optional<HashReport>, Error> HashLedger::record(std::uint64_t tick, const Digest& digest) {
    if (tick != next_) return fail(Kind::Sequence);
    if (tick == lockstep::kLastTick) return fail(Kind::Exhausted);
    // next_ has to move before the waiting reports are compared, because local_digest refuses
    // ticks at or above it.
    next_ = tick + 1;
    if (local_digests_.size() < kKeptDigests)
        local_digests_.push_back(digest);
    else
        local_digests_[(tick - floor_) % kKeptDigests] = digest;

    // The waiting reports are offered again, in peer order and each peer's
    // in arrival order; those still ahead of the record wait on.
    std::map<PeerId, std::vector<HashReport>> waiting;
    // Swapping the map out lets the loop put reports back into pending_ without changing the map
    // it walks.
    waiting.swap(pending_);
    for (auto& [peer, reports] : waiting) {
        for (HashReport& report : reports) {
            // last_tick can be dereferenced without a test here, as accept_report keeps only
            // reports for which it gave a value.
            if (*last_tick(report) >= next_) {
                pending_[peer].push_back(std::move(report));
                continue;
            }
            KX_TRY(compare(report));
        }
    }

    if (next_ % kReportInterval != 0 || !reports()) return std::nullopt;
    HashReport report;
    report.session = session_;
    report.revision = revision_;
    // The first report may be short. With floor_ 20 and an interval of 16, the report at next_ 32
    // covers ticks 20 to 31, and the one at 48 covers 32 to 47.
    report.first = std::max(floor_, next_ - kReportInterval);
    report.peer = local_;
    report.digests.reserve(next_ - report.first);
    for (std::uint64_t t = report.first; t < next_; ++t) report.digests.push_back(*local_digest(t));
    return report;
}

// Looks for the first tick where the peer's digest differs from the local one. For a report on
// ticks 32 to 47 that differs at 40, agreement is noted through 39, the divergence at 40, and the
// rest is not examined.
std::expected<void, Error> HashLedger::compare(const HashReport& report) {
    const PeerId peer = report.peer;
    std::uint64_t start = floor_;
    // After a recovery, ticks before the recovery point are skipped, so old digests can't bring
    // the divergence back.
    if (const auto from = compare_from_.find(peer); from != compare_from_.end()) start = std::max(start, from->second);
    const bool diverged = divergences_.contains(peer);
    std::optional<std::uint64_t> agreed;
    std::optional<Divergence> divergence;
    for (std::size_t i = 0; i < report.digests.size(); ++i) {
        const std::uint64_t t = report.first + i;
        if (t < start) continue;
        const auto local = local_digest(t);
        if (!local) return fail(Kind::OutOfWindow);
        if (*local != report.digests[i]) {
            // The first divergence stands until recovered clears it. While it does, later reports
            // change neither it nor the agreed tick.
            if (!diverged) divergence = Divergence{*local, report.digests[i], t, peer};
            break;
        }
        if (!diverged) agreed = t;
    }
    if (agreed) agreed_through_.insert_or_assign(peer, *agreed);
    if (divergence) divergences_.emplace(peer, *divergence);
    return {};
}

std::expected<void, Error> HashLedger::keep_pending(PeerId from, const HashReport& report) {
    const auto at = pending_.find(from);
    // The limit is per peer, so one peer far ahead can't use up the room of another.
    if (at != pending_.end() && at->second.size() >= kMaxPendingReports) return fail(Kind::Bounds);
    pending_[from].push_back(report);
    return {};
}

std::expected<void, Error> HashLedger::accept_report(PeerId from, const HashReport& report) {
    if (report.session != session_) return fail(Kind::SessionMismatch);
    if (report.revision != revision_) return fail(Kind::RevisionMismatch);
    if (from != report.peer || from == local_ || std::ranges::find(peers_, from) == peers_.end()) {
        return fail(Kind::UnauthenticatedPeer);
    }
    const auto last = last_tick(report);
    if (!last) return fail(Kind::Bounds);
    // A report that ends before this ledger began has nothing to compare with. It is accepted and
    // dropped, since the sender did nothing wrong.
    if (*last < floor_) return {};
    if (*last < next_) return compare(report);
    // The local record has not reached the report's last tick, so the whole report waits until
    // record does.
    return keep_pending(from, report);
}

// Forgets what was known about the peer, including reports sent before its recovery, and starts
// comparing afresh at the given tick.
void HashLedger::recovered(PeerId peer, std::uint64_t tick) {
    divergences_.erase(peer);
    pending_.erase(peer);
    agreed_through_.erase(peer);
    compare_from_.insert_or_assign(peer, tick);
}

}  // namespace kx::net
