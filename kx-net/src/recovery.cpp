// The "KXRS" snapshot form, its checks against a session, the replay's
// batches and the reassembly of its chunks.
#include "kx/net/recovery.hpp"

#include <algorithm>
#include <set>

#include "kx/base/bytes.hpp"
#include "kx/base/check.hpp"
#include "kx/base/expected.hpp"
#include "kx/base/sha256.hpp"

#include "lockstep_rules.hpp"

namespace kx::net {

namespace recovery_detail {

using Kind = Error::Kind;
using lockstep::fail;

// A snapshot opens with this magic and the protocol version, as a lobby frame does, but has no
// tag: its fixed fields follow at once.
constexpr std::array<std::uint8_t, 4> kSnapshotMagic{'K', 'X', 'R', 'S'};
// Magic, version, session, revision, fingerprint, tick, control sequence,
// paused and the interrupted count; then the recorded count (4), the pending
// count (1), the checkpoint count (2) and the two final digests.
constexpr std::size_t kSnapshotHead = 80;
// The head is 4 + 2 + 16 + 8 + 32 + 8 + 8 + 1 + 1 = 80 bytes, and the counts and final digests
// bring the total to 151, the size of a snapshot whose lists are all empty. A new fixed field must
// be added here, in encode and in decode.
constexpr std::size_t kSnapshotFixed = kSnapshotHead + 4 + 1 + 2 + 64;

// The tick comes before the peer, the order in which recorded frames are sorted, searched and
// checked for repeats.
FrameKey key_of(const PeerFrame& frame) { return {frame.tick, frame.peer}; }

// A bounded cursor that fails on the first read past the end.
class SnapshotCursor {
public:
    // The cursor views the bytes without owning them, so the buffer must outlive it and the spans
    // that take hands out.
    explicit SnapshotCursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::span<const std::uint8_t> bytes() const { return bytes_; }
    // A mutable reference, so that decode_stored_frame can move the cursor itself and decode can
    // skip the part it has already tested.
    std::size_t& position() { return position_; }
    // The subtraction is unsigned and would wrap if the position passed the size, so whoever moves
    // the position directly must keep it within the bytes.
    std::size_t remaining() const { return bytes_.size() - position_; }

    std::expected<std::span<const std::uint8_t>, Error> take(std::size_t n) {
        // A failed take leaves the position where it was; the typed reads below all go through it
        // and pass its Truncated on.
        if (remaining() < n) return fail(Kind::Truncated);
        auto out = bytes_.subspan(position_, n);
        position_ += n;
        return out;
    }
    std::expected<std::uint8_t, Error> u8() {
        auto b = take(1);
        if (!b) return std::unexpected(b.error());
        return (*b)[0];
    }
    std::expected<std::uint16_t, Error> u16() {
        auto b = take(2);
        if (!b) return std::unexpected(b.error());
        return base::load_u16le(b->data());
    }
    std::expected<std::uint32_t, Error> u32() {
        auto b = take(4);
        if (!b) return std::unexpected(b.error());
        return base::load_u32le(b->data());
    }
    std::expected<std::uint64_t, Error> u64() {
        auto b = take(8);
        if (!b) return std::unexpected(b.error());
        return base::load_u64le(b->data());
    }
    template <std::size_t N>
    std::expected<std::array<std::uint8_t, N>, Error> array() {
        auto b = take(N);
        if (!b) return std::unexpected(b.error());
        std::array<std::uint8_t, N> out;
        std::copy(b->begin(), b->end(), out.begin());
        return out;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

std::expected<std::vector<PeerFrame>, Error> read_frames(SnapshotCursor& in, std::size_t count) {
    std::vector<PeerFrame> frames;
    // The count comes from the input, so the room reserved is also limited by the bytes left: a
    // count of 100000 with 540 bytes remaining reserves 10 places. This is only a starting
    // capacity, not a limit on the frames read.
    frames.reserve(std::min(count, in.remaining() / 54));
    for (std::size_t i = 0; i < count; ++i) {
        auto frame = decode_stored_frame(in.bytes(), in.position());
        if (!frame) return std::unexpected(frame.error());
        frames.push_back(std::move(*frame));
    }
    return frames;
}

// The pairs (t, p) the pending frames must cover at a committed tick: every
// tick from max(D, tick) to tick + D - 1, every seated peer.
std::set<FrameKey> pending_pairs(const SessionConfig& config, std::uint64_t tick) {
    // With a delay of 3 and tick 10 the pairs cover ticks 10, 11 and 12, so two seated peers give
    // six. At tick 1 only tick 3 is left, and at tick 0 the range is empty.
    std::set<FrameKey> pairs;
    const std::vector<PeerId> seated = lockstep::seated_peers(config);
    const std::uint64_t end = tick + config.input_delay;  // tick is bounded by the caller
    for (std::uint64_t t = std::max<std::uint64_t>(config.input_delay, tick); t < end; ++t) {
        for (PeerId peer : seated) pairs.insert({t, peer});
    }
    return pairs;
}

// The frames of tick t, one per seated peer in their order: the recorded
// one where there is one, else an empty frame. The recorded frames of t are
// found by one bisection over their (tick, peer) order; seated peers come in
// ascending order too, so one pass pairs them.
void frames_of_tick(const SessionConfig& config, std::span<const PeerId> seated, const std::vector<PeerFrame>& recorded,
                    std::uint64_t t, std::vector<PeerFrame>& out) {
    // Peer 0 sorts no later than any peer of tick t, so the search lands on that tick's first
    // recorded frame, or on the next later one if it has none. This needs the recorded frames
    // sorted, which validate checks and this function does not.
    auto at = std::ranges::lower_bound(recorded, FrameKey{t, 0}, {}, key_of);
    out.reserve(seated.size());
    for (PeerId peer : seated) {
        while (at != recorded.end() && at->tick == t && at->peer < peer) ++at;
        // The cursor moves on only when its frame is used. With peers 2, 5 and 7 seated and a
        // recorded frame from 5 alone, the result is an empty frame, the recorded one and another
        // empty one.
        if (at != recorded.end() && at->tick == t && at->peer == peer) {
            out.push_back(*at++);
        } else {
            out.push_back(lockstep::empty_frame(config, peer, t));
        }
    }
}

}  // namespace recovery_detail

using namespace recovery_detail;

std::expected<std::vector<std::uint8_t>, Error> RecoverySnapshot::encode() const {
    // These limits also keep the counts within the widths they are written in, so the narrowing
    // casts below depend on them.
    if (recorded.size() > kMaxRecordedFrames || pending.size() > kMaxPendingFrames ||
        checkpoints.size() > kMaxCheckpoints || interrupted.size() > kMaxSnapshotInterrupted) {
        return fail(Kind::Bounds);
    }
    // Every frame is checked and measured before a byte is written, so a
    // refused snapshot costs no output.
    std::size_t size = kSnapshotFixed + 4 * interrupted.size() + 40 * checkpoints.size();
    // Measuring must follow the same layout as the writing below. An interrupted peer adds 4 bytes
    // and a checkpoint 40, its 8-byte tick and 32-byte digest: two peers and three checkpoints
    // without frames come to 151 + 8 + 120 = 279.
    for (const auto* frames : {&recorded, &pending}) {
        for (const PeerFrame& frame : *frames) {
            if (!storable_frame(frame)) return fail(Kind::Bounds);
            size += stored_frame_size(frame);
        }
    }
    if (size > kMaxSnapshotBytes) return fail(Kind::Exhausted);
    // Written into room made once.
    std::vector<std::uint8_t> out(size);
    std::uint8_t* p = out.data();
    std::uint8_t* const end = out.data() + out.size();
    // Captures p by reference and so advances it, unlike the store calls, which need their own
    // step afterwards.
    const auto put = [&p](std::span<const std::uint8_t> bytes) { p = std::copy(bytes.begin(), bytes.end(), p); };
    put(kSnapshotMagic);
    base::store_u16le(p, kProtocolVersion);
    p += 2;
    put(session);
    base::store_u64le(p, revision);
    p += 8;
    put(fingerprint);
    // Four fields are stored at offsets 0, 8, 16 and 17 from p before it moves once by 18, which
    // ends the 80-byte head.
    base::store_u64le(p, tick);
    base::store_u64le(p + 8, control_sequence);
    p[16] = paused ? 1 : 0;
    p[17] = static_cast<std::uint8_t>(interrupted.size());
    p += 18;
    for (PeerId peer : interrupted) {
        base::store_u32le(p, peer);
        p += 4;
    }
    base::store_u32le(p, static_cast<std::uint32_t>(recorded.size()));
    p += 4;
    for (const PeerFrame& frame : recorded) p = store_frame(frame, p, end);
    *p++ = static_cast<std::uint8_t>(pending.size());
    for (const PeerFrame& frame : pending) p = store_frame(frame, p, end);
    base::store_u16le(p, static_cast<std::uint16_t>(checkpoints.size()));
    p += 2;
    for (const Checkpoint& checkpoint : checkpoints) {
        base::store_u64le(p, checkpoint.tick);
        p += 8;
        put(checkpoint.digest);
    }
    put(canonical_digest);
    put(session_digest);
    // Catches a measured size and a written layout that have drifted apart, for instance after a
    // field was added to only one of them.
    KX_CHECK(p == end, "a snapshot fills the room measured for it");
    return out;
}

// Tests only the form: limits, lengths and flags. Whether the content fits a session is left to
// validate, which a caller has to run separately.
std::expected<RecoverySnapshot, Error> RecoverySnapshot::decode(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > kMaxSnapshotBytes) return fail(Kind::Bounds);
    if (bytes.size() < 4) return fail(Kind::Truncated);
    if (!std::equal(kSnapshotMagic.begin(), kSnapshotMagic.end(), bytes.begin())) return fail(Kind::Version);
    if (bytes.size() < 6) return fail(Kind::Truncated);
    if (base::load_u16le(bytes.data() + 4) != kProtocolVersion) return fail(Kind::Version);
    // This one test is what allows the unchecked dereferences that follow, down to the paused and
    // interrupted bytes at offsets 78 and 79.
    if (bytes.size() < kSnapshotHead) return fail(Kind::Truncated);
    // The fixed head is there: its fields are read without further checks.
    SnapshotCursor in(bytes);
    // Skips the magic and the version, compared above.
    in.position() = 6;
    RecoverySnapshot s;
    s.session = *in.array<16>();
    s.revision = *in.u64();
    s.fingerprint = *in.array<32>();
    s.tick = *in.u64();
    s.control_sequence = *in.u64();
    const auto paused = in.u8();
    const auto interrupted = in.u8();
    if (*paused > 1) return fail(Kind::Bounds);
    s.paused = *paused == 1;
    if (*interrupted > kMaxSnapshotInterrupted) return fail(Kind::Bounds);
    for (std::size_t i = 0; i < *interrupted; ++i) {
        auto peer = in.u32();
        if (!peer) return std::unexpected(peer.error());
        s.interrupted.push_back(*peer);
    }
    auto recorded = in.u32();
    if (!recorded) return std::unexpected(recorded.error());
    // The count is refused before any frame is read, so an excessive one costs no decoding.
    if (*recorded > kMaxRecordedFrames) return fail(Kind::Bounds);
    auto recorded_frames = read_frames(in, *recorded);
    if (!recorded_frames) return std::unexpected(recorded_frames.error());
    s.recorded = std::move(*recorded_frames);
    auto pending = in.u8();
    if (!pending) return std::unexpected(pending.error());
    if (*pending > kMaxPendingFrames) return fail(Kind::Bounds);
    auto pending_frames = read_frames(in, *pending);
    if (!pending_frames) return std::unexpected(pending_frames.error());
    s.pending = std::move(*pending_frames);
    auto checkpoints = in.u16();
    if (!checkpoints) return std::unexpected(checkpoints.error());
    if (*checkpoints > kMaxCheckpoints) return fail(Kind::Bounds);
    // The room for all checkpoints is tested at once, 120 bytes for three, so the loop may
    // dereference its reads without a test of each.
    if (in.remaining() < 40 * std::size_t{*checkpoints}) return fail(Kind::Truncated);
    s.checkpoints.reserve(*checkpoints);
    for (std::size_t i = 0; i < *checkpoints; ++i) {
        const std::uint64_t at = *in.u64();
        s.checkpoints.push_back({at, *in.array<32>()});
    }
    if (in.remaining() < 64) return fail(Kind::Truncated);
    s.canonical_digest = *in.array<32>();
    s.session_digest = *in.array<32>();
    // The digests must end the input, so extra bytes after a complete snapshot are an error and
    // are not ignored.
    if (in.remaining() != 0) return fail(Kind::TrailingData);
    return s;
}

std::expected<void, Error> RecoverySnapshot::validate(const SessionConfig& config) const {
    if (session != config.session) return fail(Kind::SessionMismatch);
    if (revision != config.revision) return fail(Kind::RevisionMismatch);
    auto expected_fingerprint = config.fingerprint();
    if (!expected_fingerprint) return std::unexpected(expected_fingerprint.error());
    if (fingerprint != *expected_fingerprint) return fail(Kind::InitialStateMismatch);

    // The tick is limited before pending_pairs adds the delay to it. The pending list needs no
    // limit here, as it must later match an exact set of pairs without repeats.
    if (tick > kMaxSnapshotTick || recorded.size() > kMaxRecordedFrames || checkpoints.size() > kMaxCheckpoints ||
        interrupted.size() > kMaxSnapshotInterrupted) {
        return fail(Kind::Bounds);
    }

    const std::set<PeerId> distinct(interrupted.begin(), interrupted.end());
    // The set drops repeats, so peers 4, 7, 4 leave two of three and are refused.
    if (distinct.size() != interrupted.size()) return fail(Kind::InvalidConfig);
    for (PeerId peer : interrupted) {
        // The host can never be listed as interrupted, and the others must belong to the
        // configuration.
        if (peer == config.host || std::ranges::find(config.peers, peer) == config.peers.end()) {
            return fail(Kind::InvalidConfig);
        }
    }

    const PeerFrame* previous = nullptr;
    for (const PeerFrame& frame : recorded) {
        KX_TRY(lockstep::check_frame(config, frame));
        // Empty frames are not recorded, because frames_of_tick supplies them. With a delay of 3
        // and tick 10, recorded ticks run from 3 to 9.
        if (frame.commands.empty() || frame.tick < config.input_delay || frame.tick >= tick) {
            return fail(Kind::Sequence);
        }
        // Strictly rising keys rule out repeats and give frames_of_tick the order its search
        // needs.
        if (previous != nullptr && key_of(*previous) >= key_of(frame)) return fail(Kind::Sequence);
        previous = &frame;
    }

    std::set<FrameKey> covered;
    for (const PeerFrame& frame : pending) {
        // Repeats are refused first, because the set would hide them from the comparison with
        // pending_pairs.
        if (!covered.insert(key_of(frame)).second) return fail(Kind::Duplicate);
    }
    for (const PeerFrame& frame : pending) KX_TRY(lockstep::check_frame(config, frame));
    // Equality works both ways: a missing pair and one outside the window are both refused.
    if (covered != pending_pairs(config, tick)) return fail(Kind::Sequence);

    const Checkpoint* last = nullptr;
    for (const Checkpoint& checkpoint : checkpoints) {
        // A checkpoint closes an interval: for an interval of N the valid ticks are N - 1, 2N - 1
        // and so on. The comparison with tick comes first, so adding 1 cannot overflow.
        if (checkpoint.tick >= tick || (checkpoint.tick + 1) % kCheckpointInterval != 0 ||
            (last != nullptr && checkpoint.tick <= last->tick)) {
            return fail(Kind::Sequence);
        }
        last = &checkpoint;
    }
    return {};
}

std::expected<std::vector<RecoveryChunk>, Error> RecoverySnapshot::chunks() const {
    auto bytes = encode();
    if (!bytes) return std::unexpected(bytes.error());
    const Digest digest = base::Sha256::digest(*bytes);
    // Division rounded up: 2500 bytes in chunks of at most 1000 would make three, the last holding
    // 500.
    const std::size_t count = std::max<std::size_t>(1, (bytes->size() + kMaxChunkData - 1) / kMaxChunkData);
    std::vector<RecoveryChunk> out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        RecoveryChunk chunk;
        chunk.session = session;
        chunk.revision = revision;
        chunk.snapshot_tick = tick;
        chunk.index = static_cast<std::uint32_t>(i);
        chunk.count = static_cast<std::uint32_t>(count);
        chunk.total_length = static_cast<std::uint32_t>(bytes->size());
        // Each chunk carries the digest of the whole snapshot, not of its own data, so it can be
        // verified only after joining.
        chunk.snapshot_digest = digest;
        const std::size_t from = i * kMaxChunkData;
        const std::size_t to = std::min(from + kMaxChunkData, bytes->size());
        chunk.data.assign(bytes->begin() + static_cast<std::ptrdiff_t>(from),
                          bytes->begin() + static_cast<std::ptrdiff_t>(to));
        out.push_back(std::move(chunk));
    }
    return out;
}

// Gives the frames of tick t and those announced for t plus the delay. With a delay of 3 and tick
// 10, t = 6 announces recorded tick 9, while t = 7 announces tick 10 from the pending frames. For
// t below the delay the frames stay empty.
std::expected<TickBatch, Error> RecoverySnapshot::batch(const SessionConfig& config, std::uint64_t t) const {
    if (t >= tick) return fail(Kind::OutOfWindow);
    const auto announce = lockstep::checked_add(t, config.input_delay);
    // A sum that overflows is refused, and so is one that lands on the last 64-bit tick.
    if (!announce || *announce == lockstep::kLastTick) return fail(Kind::Exhausted);
    const std::vector<PeerId> seated = lockstep::seated_peers(config);
    TickBatch out;
    out.tick = t;
    out.session = config.session;
    out.revision = config.revision;
    out.delay = config.input_delay;
    if (t >= config.input_delay) frames_of_tick(config, seated, recorded, t, out.frames);
    if (*announce < tick) {
        frames_of_tick(config, seated, recorded, *announce, out.announced);
        return out;
    }
    out.announced.reserve(seated.size());
    for (PeerId peer : seated) {
        const auto agreed = std::ranges::find(pending, FrameKey{*announce, peer}, key_of);
        // After a successful validate this does not happen: t is below tick, so the announced tick
        // lies within the window that pending must cover.
        if (agreed == pending.end()) return fail(Kind::Sequence);
        out.announced.push_back(*agreed);
    }
    return out;
}

std::expected<std::optional<RecoverySnapshot>, Error> RecoveryAssembler::accept(const SessionConfig& config,
                                                                                PeerId from,
                                                                                const RecoveryChunk& chunk) {
    if (from != config.host) return fail(Kind::HostOnly);
    if (chunk.session != config.session) return fail(Kind::SessionMismatch);
    if (chunk.revision != config.revision) return fail(Kind::RevisionMismatch);
    // The product is formed in 64 bits so that it cannot wrap and let an impossible total through.
    if (chunk.count < 1 || chunk.count > kMaxSnapshotChunks || chunk.total_length > kMaxSnapshotBytes ||
        chunk.index >= chunk.count || chunk.data.size() > kMaxChunkData ||
        std::uint64_t{chunk.total_length} > std::uint64_t{chunk.count} * kMaxChunkData) {
        return fail(Kind::Bounds);
    }
    // Everything that must be the same across one transfer; the index and the data are left out
    // because they differ from chunk to chunk.
    const Header header{chunk.session, chunk.revision,     chunk.snapshot_tick,
                        chunk.count,   chunk.total_length, chunk.snapshot_digest};
    if (header_ != header) {
        // Another transfer: what the old one left is discarded.
        chunks_.clear();
        received_ = 0;
        header_ = header;
    }
    // A repeated index is refused even if its data is the same, and the chunks already held stay
    // in place.
    if (chunks_.contains(chunk.index)) return fail(Kind::Duplicate);
    // Tested before storing, so the data held never exceeds the announced total: with 2000 of 2500
    // received, a chunk of 600 is refused.
    if (received_ + chunk.data.size() > header.total) return fail(Kind::Bounds);
    chunks_.emplace(chunk.index, chunk.data);
    received_ += chunk.data.size();
    // The indexes are distinct and below the count, so reaching the count means none is missing.
    // Until then an empty optional says that more chunks are needed.
    if (chunks_.size() < header.count) return std::nullopt;

    std::vector<std::uint8_t> joined;
    joined.reserve(received_);
    // The join relies on chunks_ being walked in rising index order; the order of arrival does not
    // matter.
    for (const auto& [index, data] : chunks_) joined.insert(joined.end(), data.begin(), data.end());
    *this = RecoveryAssembler{};
    // The assembler has been reset by now, so a failure from here on leaves nothing behind and the
    // transfer can begin again. The comparison uses the local header, which the reset does not
    // touch.
    if (joined.size() != header.total || base::Sha256::digest(joined) != header.digest) {
        return fail(Kind::InitialStateMismatch);
    }
    auto snapshot = RecoverySnapshot::decode(joined);
    if (!snapshot) return std::unexpected(snapshot.error());
    // The tick is compared separately because validate knows only the configuration. Session and
    // revision need no such test: the chunk was held against the configuration above, and validate
    // holds the snapshot against it too.
    if (snapshot->tick != header.tick) return fail(Kind::Sequence);
    KX_TRY(snapshot->validate(config));
    return std::optional<RecoverySnapshot>(std::move(*snapshot));
}

}  // namespace kx::net
