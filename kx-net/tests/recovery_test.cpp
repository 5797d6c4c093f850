/*
 * Checks the recovery snapshot against hand-written bytes, its size and count limits and the
 * history of a session, then the assembler that joins its chunks. Two builders feed the tests:
 * sized_snapshot gives an encoding of an exact length that need not fit a session, valid_snapshot
 * one that session_config(2) accepts. The refusal tables take a good value, change it and name the
 * one error kind expected, so a change must leave the checks made before that one satisfied. The
 * later tests follow a recovery in its order: chunks are accepted, the joined snapshot is decoded
 * and validated, its ticks are replayed as batches, and finish_recovery closes the replay.
 */
#include "kx/net/recovery.hpp"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "kx/base/sha256.hpp"

#include "lockstep_rig.hpp"
#include "net_bytes.hpp"

namespace kx::net {
namespace {

using namespace lockstep_testing;
using testing_bytes::Bytes;
using testing_bytes::with_byte;

Digest filled_digest(std::uint8_t v) {
    Digest d;
    d.fill(v);
    return d;
}

// A frame of peer 2 with commands whose stored form is `size` bytes long
// (66 to 208); its ticks mean nothing to the encoding.
PeerFrame frame_of_size(std::size_t size) {
    const SessionConfig c = session_config(2);
    PeerFrame f;
    f.session = c.session;
    f.revision = c.revision;
    f.peer = 2;
    f.base = 10;
    f.tick = 12;
    f.end = 13;
    f.claim = claim_of(2);
    // A claimed frame has 64 fixed bytes, and a packet adds a length byte and up to 17 bytes of
    // data. So this rounds (size - 64) / 18 up: 208 gives 8 packets, 83 gives 2.
    const std::size_t k = std::max<std::size_t>(1, (size - 64 + 17) / 18);
    // The data bytes left to share out once the fixed part and the k length bytes are paid for. A
    // size below 66 would wrap around here.
    std::size_t bytes = size - 64 - k;
    for (std::size_t i = 0; i < k; ++i) {
        // Holds back one byte for each packet still to come, so that none ends up empty. For size
        // 83 there are 17 bytes for two packets: the first takes 16, the second 1.
        const std::size_t n = std::min<std::size_t>(17, bytes - (k - 1 - i));
        f.commands.push_back(command_packet(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(n)));
        bytes -= n;
    }
    return f;
}

// A snapshot whose encoding is exactly `size` bytes.
RecoverySnapshot sized_snapshot(std::size_t size) {
    RecoverySnapshot s;
    s.session.fill(0x5a);
    s.revision = 4;
    // 151 bytes is the encoding with all lists empty. The size must be 151 or at least 217, since
    // the smallest frame added below takes 66.
    std::size_t left = size - 151;
    // Stopping at 416 rather than 208 keeps the remainder large enough to store: taking full
    // frames to the end could leave 1 to 65 bytes, which no claimed frame can fill.
    while (left > 416) {
        s.recorded.push_back(frame_of_size(208));
        left -= 208;
    }
    if (left > 208) {
        // Two halves instead of a full frame and a scrap. For 15,360 bytes the loop adds 72 frames
        // and leaves 233, split into 116 and 117.
        s.recorded.push_back(frame_of_size(left / 2));
        left -= left / 2;
    }
    if (left > 0) s.recorded.push_back(frame_of_size(left));
    return s;
}

// A snapshot the session of `session_config(2)` accepts: committed at
// `tick`, with command frames of peers 1 to 3 at the first `recorded` slots
// from tick 2 and empty pending frames.
RecoverySnapshot valid_snapshot(std::uint64_t tick, std::size_t recorded = 0) {
    const SessionConfig c = session_config(2);
    // One observer can build the frames of all three players, and it derives base and end from the
    // tick and the session's delay.
    const Coordinator spectator = *Coordinator::observe(c, kSpectator);
    RecoverySnapshot s;
    s.session = c.session;
    s.revision = c.revision;
    s.fingerprint = *c.fingerprint();
    s.tick = tick;
    for (std::size_t i = 0; i < recorded; ++i) {
        // Peers turn fastest, so the frames come out in order of tick, then peer: i = 4 is peer 2
        // at tick 3. Validation wants this order, and ticks below the committed one, so `recorded`
        // may be at most 3 * (tick - 2).
        const PeerId peer = static_cast<PeerId>(1 + i % 3);
        // Eight packets of 17 bytes make a 208-byte frame. With the six 54-byte pending frames,
        // valid_snapshot(100, 80) takes 151 + 16,640 + 324 = 17,115 bytes, enough for two chunks.
        std::vector<CommandPacket> packets(8, command_packet(static_cast<std::uint8_t>(i), 17));
        s.recorded.push_back(*spectator.frame_at(peer, 2 + i / 3, claim_of(peer), packets));
    }
    // With a delay of 2, no frame exists for ticks 0 and 1, hence the lower bound. Tick 1 yields
    // tick 2 only, and tick 0 yields nothing.
    for (std::uint64_t t = std::max<std::uint64_t>(2, tick); t < tick + 2; ++t) {
        for (PeerId peer : {1, 2, 3}) s.pending.push_back(*spectator.frame_at(peer, t, {}, {}));
    }
    return s;
}

// "ok" or the name of the error kind, so that one table can hold both accepted and refused cases.
std::string validated(const RecoverySnapshot& s) { return outcome(s.validate(session_config(2))); }

TEST(RecoverySnapshot, TheSmallestSnapshotIs151Bytes) {
    RecoverySnapshot s;
    s.session.fill(0x5a);
    s.revision = 4;
    s.fingerprint = filled_digest(0x01);
    s.control_sequence = 3;
    s.paused = true;
    s.canonical_digest = filled_digest(0xc1);
    s.session_digest = filled_digest(0xd2);
    Bytes want;
    // The head is 80 bytes, up to and including the count of interrupted peers. The three list
    // counts add 7 and the two digests 64, which makes 151.
    want.text("KXRS").u16(11).fill(16, 0x5a).u64(4).fill(32, 0x01).u64(0).u64(3).u8(1).u8(0);
    want.u32(0).u8(0).u16(0).fill(32, 0xc1).fill(32, 0xd2);
    ASSERT_EQ(want.bytes().size(), 151u);
    EXPECT_EQ(*s.encode(), want.bytes());
    EXPECT_EQ(*RecoverySnapshot::decode(want.bytes()), s);
    const auto chunks = *s.chunks();
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(chunks[0].total_length, 151u);
    // The digest covers the whole encoding, not the data of one chunk, so it can be checked only
    // once the transfer is complete.
    EXPECT_EQ(chunks[0].snapshot_digest, base::Sha256::digest(want.bytes()));
}

TEST(RecoverySnapshot, EncodesFramesInTheirStoredForm) {
    const SessionConfig c = session_config(2);
    const Coordinator spectator = *Coordinator::observe(c, kSpectator);
    RecoverySnapshot s = valid_snapshot(4);
    s.interrupted = {3};
    // The distinct bytes of the claim give away any change of order or endianness. The stored form
    // puts its two single bytes before the 64-bit number, unlike the initializer here.
    s.recorded = {*spectator.frame_at(2, 3, FrameClaim{0x0807060504030201, 2, 5}, {command_packet(0xee, 1)})};
    // One pending frame is too few for validation, but encoding does not compare the lists with
    // the session, so the expected bytes can stay short.
    s.pending.resize(1);
    s.checkpoints = {{249, filled_digest(0x77)}};
    Bytes want;
    want.text("KXRS").u16(11).fill(16, 0x5a).u64(4).raw(
        std::vector<std::uint8_t>(s.fingerprint.begin(), s.fingerprint.end()));
    want.u64(4).u64(0).u8(0).u8(1).u32(3);
    // The recorded frame: a count of one, then session, revision, peer, base, tick and end. Base
    // is the tick less the delay, 3 - 2 = 1.
    want.u32(1).fill(16, 0x5a).u64(4).u32(2).u64(1).u64(3).u64(4);
    want.u8(1).u8(2).u8(5).u64(0x0807060504030201).u8(1).u8(1).u8(0xee);
    // Without a claim, the flag is zero and the claim's ten bytes are left out, so this frame
    // takes 54 bytes where one with a claim and a single one-byte command takes 66.
    want.u8(1).fill(16, 0x5a).u64(4).u32(1).u64(2).u64(4).u64(5).u8(0).u8(0);
    want.u16(1).u64(249).fill(32, 0x77).fill(32, 0).fill(32, 0);
    EXPECT_EQ(*s.encode(), want.bytes());
    EXPECT_EQ(*RecoverySnapshot::decode(want.bytes()), s);
}

TEST(RecoverySnapshot, ChunksAreCutAt15360Bytes) {
    struct Case {
        std::size_t size;
        std::size_t count;
        std::size_t last;
    };
    // The sizes sit on both sides of a cut: a full last chunk must not be followed by an empty
    // one, and one byte more must open a new chunk. At the limit, 273 full chunks leave a short
    // 274th.
    for (const Case k : {Case{15360, 1, 15360}, Case{15361, 2, 1}, Case{30720, 2, 15360},
                         Case{kMaxSnapshotBytes, 274, kMaxSnapshotBytes - 273 * 15360}}) {
        const RecoverySnapshot s = sized_snapshot(k.size);
        ASSERT_EQ(s.encode()->size(), k.size);
        const auto chunks = *s.chunks();
        ASSERT_EQ(chunks.size(), k.count) << k.size;
        EXPECT_EQ(chunks.back().data.size(), k.last) << k.size;
        EXPECT_EQ(chunks.back().index, k.count - 1);
        EXPECT_EQ(chunks.front().count, k.count);
        EXPECT_EQ(chunks.front().total_length, k.size);
    }
    // One byte past the limit is refused by encode, and chunks passes on the same error instead of
    // cutting a snapshot that could not be sent.
    EXPECT_EQ(outcome(sized_snapshot(kMaxSnapshotBytes + 1).encode()), kind_name(Kind::Exhausted));
    EXPECT_EQ(outcome(sized_snapshot(kMaxSnapshotBytes + 1).chunks()), kind_name(Kind::Exhausted));
}

TEST(RecoverySnapshot, EncodingRefusesCountsAndFramesPastTheirLimits) {
    struct Case {
        const char* name;
        std::function<void(RecoverySnapshot&)> change;
        Kind want;
    };
    // The two cases with about 65,536 recorded frames show the order of the checks: one too many
    // is Bounds for its count, while 65,536 passes the count and fails on size, as 65,536 * 66 is
    // 4,325,376 bytes.
    const Case cases[] = {
        {"nine interrupted", [](RecoverySnapshot& s) { s.interrupted.assign(9, 2); }, Kind::Bounds},
        {"73 pending", [](RecoverySnapshot& s) { s.pending.assign(73, s.pending.front()); }, Kind::Bounds},
        {"1,441 checkpoints", [](RecoverySnapshot& s) { s.checkpoints.resize(1441); }, Kind::Bounds},
        {"65,537 recorded", [](RecoverySnapshot& s) { s.recorded.assign(65537, frame_of_size(66)); }, Kind::Bounds},
        {"a frame of peer 0", [](RecoverySnapshot& s) { s.pending.front().peer = 0; }, Kind::Bounds},
        {"a claim without commands", [](RecoverySnapshot& s) { s.pending.front().claim = claim_of(1); }, Kind::Bounds},
        // Refused for its size before any frame is written.
        {"65,536 recorded", [](RecoverySnapshot& s) { s.recorded.assign(65536, frame_of_size(66)); }, Kind::Exhausted},
    };
    for (const Case& k : cases) {
        RecoverySnapshot s = valid_snapshot(5);
        k.change(s);
        EXPECT_EQ(outcome(s.encode()), kind_name(k.want)) << k.name;
    }
}

TEST(RecoverySnapshot, DecodingRefusesMalformedBytes) {
    RecoverySnapshot small;
    small.session.fill(0x5a);
    small.revision = 4;
    const std::vector<std::uint8_t> bytes = *small.encode();
    // The first n bytes of the good encoding. The offsets used below follow from its empty lists:
    // paused is at 78, the interrupted count at 79, the recorded count at 80 to 83, pending at 84
    // and checkpoints at 85 and 86.
    const auto cut = [&](std::size_t n) { return std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + n); };
    std::vector<std::uint8_t> longer = bytes;
    longer.push_back(0);
    std::vector<std::uint8_t> recorded_count = bytes;
    // Little-endian: byte 80 adds 1 and byte 82 adds 65,536.
    recorded_count[80] = 0x01;
    recorded_count[82] = 0x01;  // 65,537
    std::vector<std::uint8_t> checkpoint_count = bytes;
    checkpoint_count[85] = 0xa1;
    checkpoint_count[86] = 0x05;  // 1,441
    // One stored frame of peer 0.
    Bytes zero_peer;
    // The frame and the rest of the snapshot are complete, so the peer number alone causes the
    // refusal.
    zero_peer.raw(cut(80)).u32(1).fill(16, 0x5a).u64(4).u32(0).u64(0).u64(2).u64(3).u8(0).u8(0);
    zero_peer.u8(0).u16(0).fill(64, 0);
    Bytes cut_frame;
    // The bytes stop after the frame's peer, which is a valid one, so running out of input is the
    // only error left to find.
    cut_frame.raw(cut(80)).u32(1).fill(16, 0x5a).u64(4).u32(2);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        Kind want;
    };
    // The excessive counts have no matching entries behind them, yet give Bounds and not
    // Truncated: a count is checked before its entries are read. Likewise the oversized input, all
    // zeros, is refused for its length before its magic is looked at.
    const Case cases[] = {
        {"three bytes", cut(3), Kind::Truncated},
        {"another magic", with_byte(bytes, 3, 'T'), Kind::Version},
        {"five bytes", cut(5), Kind::Truncated},
        {"version 10", with_byte(bytes, 4, 10), Kind::Version},
        {"cut in the head", cut(79), Kind::Truncated},
        {"paused 2", with_byte(bytes, 78, 2), Kind::Bounds},
        {"nine interrupted", with_byte(bytes, 79, 9), Kind::Bounds},
        {"65,537 recorded", recorded_count, Kind::Bounds},
        {"73 pending", with_byte(bytes, 84, 73), Kind::Bounds},
        {"1,441 checkpoints", checkpoint_count, Kind::Bounds},
        {"a frame of peer 0", zero_peer.bytes(), Kind::Bounds},
        {"a recorded frame cut short", cut_frame.bytes(), Kind::Truncated},
        {"cut in the last digest", cut(150), Kind::Truncated},
        {"a byte after the digests", longer, Kind::TrailingData},
        {"past 4 MiB", std::vector<std::uint8_t>(kMaxSnapshotBytes + 1, 0), Kind::Bounds},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(outcome(RecoverySnapshot::decode(k.bytes)), kind_name(k.want)) << k.name;
    }
}

TEST(RecoverySnapshot, ValidationHoldsTheHistoryToTheSession) {
    const SessionConfig c = session_config(2);
    const Coordinator spectator = *Coordinator::observe(c, kSpectator);
    struct Case {
        const char* name;
        std::function<void(RecoverySnapshot&)> change;
        std::string want;
    };
    // The base is valid_snapshot(1000, 3): frames of peers 1 to 3 recorded at tick 2, and six
    // pending frames for ticks 1000 and 1001.
    const Case cases[] = {
        {"as built", [](RecoverySnapshot&) {}, "ok"},
        {"another session", [](RecoverySnapshot& s) { s.session[0] ^= 1; }, kind_name(Kind::SessionMismatch)},
        {"another revision", [](RecoverySnapshot& s) { s.revision = 5; }, kind_name(Kind::RevisionMismatch)},
        {"another fingerprint", [](RecoverySnapshot& s) { s.fingerprint[0] ^= 1; },
         kind_name(Kind::InitialStateMismatch)},
        {"tick 360,001", [](RecoverySnapshot& s) { s.tick = 360001; }, kind_name(Kind::Bounds)},
        {"the host interrupted", [](RecoverySnapshot& s) { s.interrupted = {1}; }, kind_name(Kind::InvalidConfig)},
        {"an outsider interrupted", [](RecoverySnapshot& s) { s.interrupted = {7}; }, kind_name(Kind::InvalidConfig)},
        {"a peer interrupted twice",
         [](RecoverySnapshot& s) {
             s.interrupted = {2, 2};
         },
         kind_name(Kind::InvalidConfig)},
        {"checkpoints 249 and 499",
         [](RecoverySnapshot& s) {
             // Checkpoints fall on the last tick of each 250, so 249 and 499 fit. Having none at
             // all is accepted too, as the unchanged case shows.
             s.checkpoints = {{249, {}}, {499, {}}};
         },
         "ok"},
        {"checkpoint 250",
         [](RecoverySnapshot& s) {
             s.checkpoints = {{250, {}}};
         },
         kind_name(Kind::Sequence)},
        {"checkpoints descending",
         [](RecoverySnapshot& s) {
             s.checkpoints = {{499, {}}, {249, {}}};
         },
         kind_name(Kind::Sequence)},
        {"checkpoint at the tick",
         [](RecoverySnapshot& s) {
             // 1249 is a proper checkpoint tick, so it is refused only for lying beyond the
             // committed tick 1000.
             s.checkpoints = {{1249, {}}};
         },
         kind_name(Kind::Sequence)},
        {"recorded twice", [](RecoverySnapshot& s) { s.recorded[1] = s.recorded[0]; }, kind_name(Kind::Sequence)},
        {"recorded out of order", [](RecoverySnapshot& s) { std::swap(s.recorded[0], s.recorded[1]); },
         kind_name(Kind::Sequence)},
        {"recorded without commands", [&](RecoverySnapshot& s) { s.recorded[0] = *spectator.frame_at(1, 2, {}, {}); },
         kind_name(Kind::Sequence)},
        {"recorded at the committed tick",
         [&](RecoverySnapshot& s) {
             // Appended last, it keeps the list in order and carries a command, which leaves its
             // tick as the only fault: recorded frames must lie below the committed tick.
             s.recorded.push_back(*spectator.frame_at(1, 1000, claim_of(1), {command_packet(1)}));
         },
         kind_name(Kind::Sequence)},
        {"recorded on another's seat", [&](RecoverySnapshot& s) { s.recorded[0].claim = claim_of(2); },
         kind_name(Kind::OutOfTurn)},
        {"a pending pair missing", [](RecoverySnapshot& s) { s.pending.pop_back(); }, kind_name(Kind::Sequence)},
        {"a pending pair twice", [](RecoverySnapshot& s) { s.pending.back() = s.pending.front(); },
         kind_name(Kind::Duplicate)},
        {"a pending pair extra",
         [&](RecoverySnapshot& s) { s.pending.push_back(*spectator.frame_at(1, 1002, {}, {})); },
         kind_name(Kind::Sequence)},
        {"a pending frame of another revision", [](RecoverySnapshot& s) { s.pending.front().revision = 9; },
         kind_name(Kind::RevisionMismatch)},
    };
    for (const Case& k : cases) {
        // Built anew for each case, so no change carries over into the next.
        RecoverySnapshot s = valid_snapshot(1000, 3);
        k.change(s);
        EXPECT_EQ(validated(s), k.want) << k.name;
    }
}

TEST(RecoverySnapshot, PendingFramesCoverTheAgreedTicksNotYetExecuted) {
    // D = 2: at committed tick 10, ticks 10 and 11 for every seated peer; at
    // tick 1, tick 2 only; at tick 0, none.
    struct Case {
        std::uint64_t tick;
        std::uint64_t first;
        std::size_t count;
    };
    for (const Case k : {Case{10, 10, 6}, Case{1, 2, 3}, Case{0, 0, 0}}) {
        const RecoverySnapshot s = valid_snapshot(k.tick);
        ASSERT_EQ(s.pending.size(), k.count) << k.tick;
        if (k.count > 0) {
            EXPECT_EQ(s.pending.front().tick, k.first) << k.tick;
        }
        EXPECT_EQ(validated(s), "ok") << k.tick;
    }
    // The frames still cover ticks 10 and 11, but a snapshot committed at 11 needs 11 and 12. The
    // tick cannot be moved without the pending frames.
    RecoverySnapshot shifted = valid_snapshot(10);
    shifted.tick = 11;
    EXPECT_EQ(validated(shifted), kind_name(Kind::Sequence));
}

TEST(RecoverySnapshot, BatchesAreRebuiltFromRecordedAndPendingFrames) {
    const SessionConfig c = session_config(2);
    RecoverySnapshot s = valid_snapshot(10, 2);  // commands of peers 1 and 2 at tick 2
    // Pending frames run by tick, then peer, so index 4 is peer 2 at tick 11. Giving it a command
    // lets the last batch be told from one filled with empty frames.
    s.pending[4] = *Coordinator::observe(c, kSpectator)->frame_at(2, 11, claim_of(2), {command_packet(3)});
    ASSERT_EQ(validated(s), "ok");

    // A batch holds the frames executed at its tick and announces those of two ticks later. Batch
    // 0 thus executes nothing and announces tick 2.
    const TickBatch first = *s.batch(c, 0);
    EXPECT_TRUE(first.frames.empty());
    EXPECT_EQ(first.announced[0], s.recorded[0]);
    EXPECT_EQ(first.announced[1], s.recorded[1]);
    // Peer 3 has no recorded frame at tick 2. Only frames with commands are recorded, so the batch
    // fills the gap with an empty one, base 2 - 2 = 0.
    EXPECT_TRUE(first.announced[2].commands.empty());
    EXPECT_EQ(first.announced[2].base, 0u);
    EXPECT_EQ(first.delay, 2);

    // What batch 0 announced is what batch 2 executes, the filled-in empty frame included.
    const TickBatch third = *s.batch(c, 2);
    EXPECT_EQ(third.frames, first.announced);
    EXPECT_TRUE(third.announced[0].commands.empty());

    // The last ticks announce the pending frames.
    const TickBatch last = *s.batch(c, 9);
    EXPECT_EQ(last.announced, std::vector<PeerFrame>(s.pending.begin() + 3, s.pending.end()));
    // The committed tick is the next to execute, so the last batch to rebuild is the one before
    // it, 9.
    EXPECT_EQ(outcome(s.batch(c, 10)), kind_name(Kind::OutOfWindow));
    EXPECT_EQ(outcome(s.batch(c, 11)), kind_name(Kind::OutOfWindow));
}

// The assembler in its refusals, each leaving it unchanged.
TEST(RecoveryAssembler, RefusesChunksWithoutStoringThem) {
    const SessionConfig c = session_config(2);
    const auto chunks = *valid_snapshot(100, 80).chunks();
    ASSERT_EQ(chunks.size(), 2u);
    RecoveryAssembler started;
    // The outer result says the chunk was accepted; the empty optional inside says the snapshot is
    // not yet whole.
    ASSERT_FALSE(*started.accept(c, kHost, chunks[0]));
    struct Case {
        const char* name;
        PeerId from;
        std::function<void(RecoveryChunk&)> change;
        Kind want;
    };
    // The changes are made to the second chunk, 1,755 bytes long, while the first is already held.
    const Case cases[] = {
        {"from a player", 2, [](RecoveryChunk&) {}, Kind::HostOnly},
        {"another session", kHost, [](RecoveryChunk& k) { k.session[0] ^= 1; }, Kind::SessionMismatch},
        {"another revision", kHost, [](RecoveryChunk& k) { k.revision = 5; }, Kind::RevisionMismatch},
        {"no chunks", kHost, [](RecoveryChunk& k) { k.count = 0; }, Kind::Bounds},
        {"275 chunks", kHost, [](RecoveryChunk& k) { k.count = 275; }, Kind::Bounds},
        {"index past the count", kHost, [](RecoveryChunk& k) { k.index = 2; }, Kind::Bounds},
        {"past 4 MiB", kHost,
         [](RecoveryChunk& k) {
             // 274 chunks could hold 4,208,640 bytes, so the total is refused for the snapshot
             // limit and not for exceeding what the chunks hold.
             k.count = 274;
             k.total_length = kMaxSnapshotBytes + 1;
         },
         Kind::Bounds},
        {"more than the chunks hold", kHost, [](RecoveryChunk& k) { k.total_length = 2 * 15360 + 1; }, Kind::Bounds},
        {"too much data", kHost, [](RecoveryChunk& k) { k.data.resize(15361); }, Kind::Bounds},
        {"a repeated index", kHost,
         [&](RecoveryChunk& k) {
             // The data is identical to the chunk already held, and it is a duplicate all the
             // same.
             k.index = 0;
             k.data = chunks[0].data;
         },
         Kind::Duplicate},
        {"bytes beyond the total", kHost, [](RecoveryChunk& k) { k.data.resize(k.data.size() + 1, 0); }, Kind::Bounds},
    };
    for (const Case& k : cases) {
        RecoveryChunk chunk = chunks[1];
        k.change(chunk);
        // A copy for each case, so that it can be compared with the original: a refused chunk must
        // not cost the transfer in progress.
        RecoveryAssembler copy = started;
        EXPECT_EQ(outcome(copy.accept(c, k.from, chunk)), kind_name(k.want)) << k.name;
        EXPECT_EQ(copy, started) << k.name;
    }
}

TEST(RecoveryAssembler, ReassemblesOneTransferAtATime) {
    const SessionConfig c = session_config(2);
    const RecoverySnapshot older = valid_snapshot(100, 80);
    const RecoverySnapshot newer = valid_snapshot(120, 90);
    const auto old_chunks = *older.chunks();
    const auto new_chunks = *newer.chunks();
    RecoveryAssembler assembler;
    ASSERT_FALSE(*assembler.accept(c, kHost, old_chunks[1]));
    // A chunk of a newer transfer discards the older one.
    ASSERT_FALSE(*assembler.accept(c, kHost, new_chunks[1]));
    // Both chunks have index 1, so one held chunk, and no Duplicate error, proves that the older
    // transfer was dropped rather than mixed with the newer.
    EXPECT_EQ(assembler.chunks_held(), 1u);
    auto done = assembler.accept(c, kHost, new_chunks[0]);
    ASSERT_TRUE(done && *done);
    EXPECT_EQ(**done, newer);
    EXPECT_TRUE(assembler.empty());

    struct Case {
        const char* name;
        std::function<void(std::vector<RecoveryChunk>&)> change;
        Kind want;
    };
    // These faults show only when the last chunk arrives. Unlike a refused chunk, they empty the
    // assembler, because it cannot tell which chunk was bad, and the transfer has to start again.
    const Case cases[] = {
        {"a changed byte", [](std::vector<RecoveryChunk>& k) { k[1].data[7] ^= 1; }, Kind::InitialStateMismatch},
        {"a byte short", [](std::vector<RecoveryChunk>& k) { k[1].data.pop_back(); }, Kind::InitialStateMismatch},
        {"another tick",
         [](std::vector<RecoveryChunk>& k) {
             // Changed in both chunks, so they still belong to one transfer. The digest matches,
             // and only the decoded snapshot's own tick, 100, disagrees.
             for (RecoveryChunk& chunk : k) chunk.snapshot_tick = 99;
         },
         Kind::Sequence},
    };
    for (const Case& k : cases) {
        auto chunks = old_chunks;
        k.change(chunks);
        RecoveryAssembler fresh;
        ASSERT_FALSE(*fresh.accept(c, kHost, chunks[0])) << k.name;
        EXPECT_EQ(outcome(fresh.accept(c, kHost, chunks[1])), kind_name(k.want)) << k.name;
        EXPECT_TRUE(fresh.empty()) << k.name;
    }
    // A whole transfer that fails validation is lost as well.
    RecoverySnapshot host_interrupted = valid_snapshot(100);
    host_interrupted.interrupted = {1};
    RecoveryAssembler fresh;
    EXPECT_EQ(outcome(fresh.accept(c, kHost, host_interrupted.chunks()->front())), kind_name(Kind::InvalidConfig));
    EXPECT_TRUE(fresh.empty());
}

TEST(RecoverySnapshot, FinishingARecoveryChecksThePendingFrames) {
    LockstepRig rig(session_config(3), 11, false);
    rig.start();
    rig.run_to(40);
    const RecoverySnapshot snapshot = rig.snapshot();
    ASSERT_EQ(validated(snapshot), kind_name(Kind::InitialStateMismatch));  // another delay, another config
    ASSERT_TRUE(snapshot.validate(rig.config()));

    Coordinator joiner = *Coordinator::for_recovery(rig.config(), 2);
    // Nothing has been replayed yet, so the joiner is not at the snapshot's tick.
    EXPECT_EQ(outcome(joiner.finish_recovery(snapshot)), kind_name(Kind::Sequence));
    // Ticks are replayed from 0 in order. The last batches also announce the frames that
    // finish_recovery later compares with the snapshot's pending ones.
    for (std::uint64_t t = 0; t < snapshot.tick; ++t)
        ASSERT_TRUE(joiner.acknowledge_tick(kHost, *snapshot.batch(joiner, t)));
    EXPECT_EQ(outcome(rig.host().coordinator.finish_recovery(snapshot)), kind_name(Kind::HostOnly));

    RecoverySnapshot other_pending = snapshot;
    other_pending.pending[0].commands = {command_packet(1)};
    other_pending.pending[0].claim = claim_of(other_pending.pending[0].peer);
    // Makes sure the frame really differs, in case the rig had already given it this very command.
    // Otherwise the refusal below would test nothing.
    if (other_pending.pending[0] == snapshot.pending[0]) other_pending.pending[0].commands[0] = command_packet(2);
    // The altered snapshot is valid in itself, so validation cannot catch it; only comparison with
    // the replayed frames can.
    ASSERT_TRUE(other_pending.validate(rig.config()));
    const Coordinator before = joiner;
    EXPECT_EQ(outcome(joiner.finish_recovery(other_pending)), kind_name(Kind::Sequence));
    // The refusal leaves the joiner as it was, which is why the right snapshot can still finish
    // the recovery below without a new replay.
    EXPECT_EQ(joiner, before);

    ASSERT_TRUE(joiner.finish_recovery(snapshot));
    EXPECT_EQ(joiner.control_sequence(), snapshot.control_sequence);
    // Equal digests show that the joiner has reached the host's own session state, not merely the
    // same tick.
    EXPECT_EQ(*joiner.checkpoint_digest(), *rig.host().coordinator.checkpoint_digest());
}

}  // namespace
}  // namespace kx::net
