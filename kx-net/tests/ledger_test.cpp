/*
 * Checks how a ledger records one digest per tick, hands out its own reports in blocks of sixteen
 * ticks, and compares the reports of other peers with what it recorded. The helpers build
 * predictable digests, so a differing salt stands for a machine whose state has diverged. A
 * typical test records ticks in order, feeds in a report, then reads the agreed tick or the first
 * divergence. Tests of refused input compare whole ledgers before and after, which proves that
 * nothing changed.
 */
#include "kx/net/ledger.hpp"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "lockstep_fixture.hpp"

namespace kx::net {
namespace {

using namespace lockstep_testing;

// The digest a machine records for `tick`; `salt` makes one machine differ.
Digest tick_digest(std::uint64_t tick, std::uint8_t salt = 0) {
    Digest d{};
    // Writes the tick low byte first, so each tick gets its own digest. Tick 600 is 0x258 and
    // gives d[0] = 0x58 and d[1] = 0x02.
    for (int i = 0; i < 8; ++i) d[i] = static_cast<std::uint8_t>(tick >> (8 * i));
    d[31] = salt;
    return d;
}

// Builds the report a peer would send for ticks first to first + count - 1. The salt goes into
// every digest, so a nonzero one makes the whole block differ.
HashReport report_of(PeerId peer, std::uint64_t first, std::size_t count, std::uint8_t salt = 0) {
    const SessionConfig c = session_config(2);
    HashReport r;
    r.session = c.session;
    r.revision = c.revision;
    r.peer = peer;
    r.first = first;
    for (std::size_t i = 0; i < count; ++i) r.digests.push_back(tick_digest(first + i, salt));
    return r;
}

// Records ticks up to, not including, `to`, and gives the last report made.
std::optional<HashReport> record_to(HashLedger& ledger, std::uint64_t to) {
    std::optional<HashReport> last;
    while (ledger.next() < to) {
        // The result has two layers: the outer one tells whether the tick was accepted, the inner
        // one whether that tick completed a block and produced a report.
        auto report = ledger.record(ledger.next(), tick_digest(ledger.next()));
        EXPECT_TRUE(report.has_value()) << outcome(report);
        if (report && *report) last = **report;
    }
    return last;
}

// Blocks end just before a multiple of sixteen, wherever recording began. Starting at 100, the
// first report covers 100 to 111, twelve ticks, and the next one 112 to 127.
TEST(HashLedger, ReportsEverySixteenTicksFromItsFirstTick) {
    const SessionConfig c = session_config(2);
    HashLedger from_zero = *HashLedger::starting_at(c, 2, 0);
    EXPECT_FALSE(record_to(from_zero, 15).has_value());
    auto report = from_zero.record(15, tick_digest(15));
    ASSERT_TRUE(report && *report);
    EXPECT_EQ(**report, report_of(2, 0, 16));
    // Tick 16 is next after 15, so recording 17 would leave a gap and is refused.
    EXPECT_EQ(outcome(from_zero.record(17, tick_digest(17))), kind_name(Kind::Sequence));

    // Started later, the first block is only the part it recorded.
    HashLedger later = *HashLedger::starting_at(c, 3, 100);
    EXPECT_EQ(record_to(later, 112), report_of(3, 100, 12));
    EXPECT_EQ(record_to(later, 128), report_of(3, 112, 16));

    EXPECT_EQ(outcome(HashLedger::starting_at(c, 9, 0)), kind_name(Kind::UnauthenticatedPeer));
    EXPECT_EQ(outcome(HashLedger::observing(c, 0, 0)), kind_name(Kind::UnauthenticatedPeer));
}

// Recording 48 ticks completes three blocks yet yields no report, while incoming reports are still
// compared with the recorded digests.
TEST(HashLedger, ASpectatorComparesButNeverReports) {
    HashLedger spectator = *HashLedger::observing(session_config(2), kSpectator, 0);
    EXPECT_FALSE(record_to(spectator, 48).has_value());
    ASSERT_TRUE(spectator.accept_report(2, report_of(2, 16, 16)));
    ASSERT_TRUE(spectator.accept_report(3, report_of(3, 16, 16, 1)));
    EXPECT_EQ(spectator.agreed_through_of(2), 31u);
    ASSERT_TRUE(spectator.divergence_of(3));
    EXPECT_EQ(spectator.divergence_of(3)->tick, 16u);
}

TEST(HashLedger, KeepsThePeersFirstDivergence) {
    HashLedger host = *HashLedger::starting_at(session_config(2), kHost, 0);
    record_to(host, 48);
    HashReport second_differs = report_of(2, 16, 16);
    // Index 1 of a block that starts at 16 is tick 17, so agreement stops at 16 and the divergence
    // holds the local digest first, then the peer's.
    second_differs.digests[1] = tick_digest(17, 5);
    ASSERT_TRUE(host.accept_report(2, second_differs));
    EXPECT_EQ(host.agreed_through_of(2), 16u);
    EXPECT_EQ(host.divergence_of(2), (Divergence{tick_digest(17), tick_digest(17, 5), 17, 2}));
    // A later differing report does not move it, nor the agreement.
    ASSERT_TRUE(host.accept_report(2, report_of(2, 32, 16, 9)));
    EXPECT_EQ(host.divergence_of(2)->tick, 17u);
    EXPECT_EQ(host.agreed_through_of(2), 16u);
    // A report entirely before the first recorded tick is ignored.
    HashLedger later = *HashLedger::starting_at(session_config(2), kHost, 40);
    record_to(later, 48);
    const HashLedger before = later;
    ASSERT_TRUE(later.accept_report(2, report_of(2, 16, 16, 3)));
    EXPECT_EQ(later, before);
}

// A report is held whole until its last tick is recorded. Ticks 0 to 9 already differ here, but no
// divergence shows until tick 15 arrives, and then it is dated to tick 0.
TEST(HashLedger, AReportWaitsUntilItsTicksAreRecorded) {
    HashLedger ledger = *HashLedger::starting_at(session_config(2), kHost, 0);
    record_to(ledger, 10);
    ASSERT_TRUE(ledger.accept_report(2, report_of(2, 0, 16, 4)));
    EXPECT_EQ(ledger.pending().at(2).size(), 1u);
    EXPECT_TRUE(ledger.divergences().empty());
    record_to(ledger, 15);
    EXPECT_TRUE(ledger.divergences().empty());
    // Recording tick 15 makes the report comparable.
    ASSERT_TRUE(ledger.record(15, tick_digest(15)));
    EXPECT_TRUE(ledger.pending().empty());
    EXPECT_EQ(ledger.divergence_of(2)->tick, 0u);

    // Eight early reports wait; the ninth is refused and dropped.
    for (std::uint64_t block = 1; block <= 8; ++block)
        ASSERT_TRUE(ledger.accept_report(3, report_of(3, 16 * block, 16)));
    const HashLedger full = ledger;
    EXPECT_EQ(outcome(ledger.accept_report(3, report_of(3, 16 * 9, 16))), kind_name(Kind::Bounds));
    EXPECT_EQ(ledger, full);
    // Recording through tick 143 releases the eight held reports, blocks 16 to 143. The refused
    // ninth began at 144 and leaves no trace in the agreement.
    record_to(ledger, 16 * 9);
    EXPECT_TRUE(ledger.pending().empty());
    EXPECT_EQ(ledger.agreed_through_of(3), 16u * 9 - 1);
}

TEST(HashLedger, RecoveredComparesOnlyFromItsTick) {
    HashLedger ledger = *HashLedger::starting_at(session_config(2), kHost, 4980);
    record_to(ledger, 5008);
    // This block starts before the ledger's first tick, 4980, so only 4980 to 4991 can be
    // compared, and those differ.
    ASSERT_TRUE(ledger.accept_report(2, report_of(2, 4976, 16, 1)));
    ASSERT_TRUE(ledger.divergence_of(2));
    // Recovery clears both the divergence and the agreement of that peer, and makes 5000 the first
    // tick compared from then on.
    ledger.recovered(2, 5000);
    EXPECT_FALSE(ledger.divergence_of(2));
    EXPECT_FALSE(ledger.agreed_through_of(2));
    // Ticks 4992 to 4999 differ but are no longer compared.
    HashReport report = report_of(2, 4992, 16);
    for (int i = 0; i < 8; ++i) report.digests[i] = tick_digest(4992 + i, 7);
    ASSERT_TRUE(ledger.accept_report(2, report));
    EXPECT_FALSE(ledger.divergence_of(2));
    EXPECT_EQ(ledger.agreed_through_of(2), 5007u);
}

TEST(HashLedger, KeepsTheLast512DigestsAndRefusesOlderReports) {
    HashLedger ledger = *HashLedger::starting_at(session_config(2), kHost, 0);
    record_to(ledger, 600);
    // Ticks 0 to 599 were recorded and 512 are kept, so the oldest one left is 600 - 512 = 88.
    EXPECT_EQ(ledger.kept_from(), 88u);
    EXPECT_FALSE(ledger.local_digest(87));
    EXPECT_EQ(ledger.local_digest(88), tick_digest(88));
    EXPECT_EQ(ledger.local_digest(599), tick_digest(599));
    EXPECT_FALSE(ledger.local_digest(600));
    const HashLedger before = ledger;
    // The block 80 to 95 begins before 88, so the whole report is refused even though its second
    // half is still kept. A block from before the ledger's starting tick is accepted and ignored
    // instead, as an earlier test shows.
    EXPECT_EQ(outcome(ledger.accept_report(2, report_of(2, 80, 16))), kind_name(Kind::OutOfWindow));
    EXPECT_EQ(ledger, before);
    ASSERT_TRUE(ledger.accept_report(2, report_of(2, 96, 16)));
    EXPECT_EQ(ledger.agreed_through_of(2), 111u);
}

TEST(HashLedger, RefusedReportsChangeNothing) {
    HashLedger ledger = *HashLedger::starting_at(session_config(2), kHost, 0);
    record_to(ledger, 40);
    // Each row spoils one thing in an otherwise good report; the sender is separate from the peer
    // named inside, so the two can disagree.
    struct Case {
        const char* name;
        PeerId from;
        std::function<void(HashReport&)> change;
        Kind want;
    };
    const Case cases[] = {
        {"another session", 2, [](HashReport& r) { r.session[0] ^= 1; }, Kind::SessionMismatch},
        {"another revision", 2, [](HashReport& r) { r.revision += 1; }, Kind::RevisionMismatch},
        {"sent for another peer", 3, [](HashReport&) {}, Kind::UnauthenticatedPeer},
        {"from itself", kHost, [](HashReport& r) { r.peer = kHost; }, Kind::UnauthenticatedPeer},
        {"from outside", 9, [](HashReport& r) { r.peer = 9; }, Kind::UnauthenticatedPeer},
        {"off the boundary", 2, [](HashReport& r) { r.first = 3; }, Kind::Bounds},
        {"no digests", 2, [](HashReport& r) { r.digests.clear(); }, Kind::Bounds},
        {"seventeen digests", 2, [](HashReport& r) { r.digests.push_back({}); }, Kind::Bounds},
        {"past the last tick", 2, [](HashReport& r) { r.first = kLast - 15; }, Kind::Bounds},
    };
    for (const Case& k : cases) {
        HashReport report = report_of(2, 16, 16);
        k.change(report);
        // A fresh copy for each row keeps one case from affecting the next, and gives the
        // untouched ledger to compare with.
        HashLedger copy = ledger;
        EXPECT_EQ(outcome(copy.accept_report(k.from, report)), kind_name(k.want)) << k.name;
        EXPECT_EQ(copy, ledger) << k.name;
    }
}

}  // namespace
}  // namespace kx::net
