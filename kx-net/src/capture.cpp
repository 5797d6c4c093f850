// The capture ring and the "KXDC" form.
#include "kx/net/capture.hpp"

#include "kx/base/bytes.hpp"
#include "kx/base/expected.hpp"

#include "lockstep_rules.hpp"

namespace kx::net {

namespace capture_detail {

// Keeps recent ticks in a ring that overwrites its oldest entry and turns part of it into a record
// of a divergence. The capture step copies the ticks leading up to the diverging one out of the
// ring, together with the session's identity and the two digests that differ. The encoder then
// writes that record in a fixed field order, integers in little-endian form, and refuses counts
// past their limits.
constexpr std::array<std::uint8_t, 4> kCaptureMagic{'K', 'X', 'D', 'C'};

}  // namespace capture_detail

using namespace capture_detail;

void CaptureRing::push(CapturedTick tick) {
    // The oldest index stays 0 while the ring fills, so it already names the right entry when the
    // first overwrite comes.
    if (ticks_.size() < kCaptureRingTicks) {
        ticks_.push_back(std::move(tick));
        return;
    }
    ticks_[oldest_] = std::move(tick);
    oldest_ = (oldest_ + 1) % ticks_.size();
}

std::vector<CapturedTick> CaptureRing::between(std::uint64_t first, std::uint64_t last) const {
    std::vector<CapturedTick> out;
    for (std::size_t i = 0; i < ticks_.size(); ++i) {
        // Walking from the oldest entry and wrapping round returns the ticks in the order they
        // were pushed. An empty ring never reaches the modulo.
        const CapturedTick& tick = ticks_[(oldest_ + i) % ticks_.size()];
        if (tick.tick >= first && tick.tick <= last) out.push_back(tick);
    }
    return out;
}

std::expected<DesyncCapture, Error> DesyncCapture::capture(const SessionConfig& config, PeerId local,
                                                           const Divergence& divergence, const HashLedger& ledger,
                                                           const CaptureRing& ring) {
    auto fingerprint = config.fingerprint();
    if (!fingerprint) return std::unexpected(fingerprint.error());
    // The window ends at the diverging tick and includes it. The comparison keeps the unsigned
    // subtraction from wrapping near the start of a match: with a limit of 4, tick 10 would give 7
    // to 10 and tick 2 would give 0 to 2.
    const std::uint64_t first = divergence.tick < kMaxCapturedTicks - 1 ? 0 : divergence.tick - (kMaxCapturedTicks - 1);
    DesyncCapture out;
    out.agreed_through = ledger.agreed_through_of(divergence.peer);
    out.ticks = ring.between(first, divergence.tick);
    out.session = config.session;
    out.revision = config.revision;
    out.fingerprint = *fingerprint;
    out.divergence = divergence;
    out.rules = config.rules;
    out.local = local;
    return out;
}

std::expected<std::vector<std::uint8_t>, Error> DesyncCapture::encode() const {
    using namespace base;
    if (ticks.size() > kMaxCapturedTicks) return lockstep::fail(Error::Kind::Bounds);
    std::vector<std::uint8_t> out;
    out.reserve(196 + ticks.size() * 128);
    put_bytes(out, kCaptureMagic);
    put_u16le(out, kProtocolVersion);
    put_bytes(out, session);
    put_u64le(out, revision);
    put_bytes(out, fingerprint);
    put_u16le(out, rules.protocol_version);
    put_u32le(out, rules.rules_version);
    put_u32le(out, rules.snapshot_version);
    put_u16le(out, rules.ai_policy_version);
    put_bytes(out, rules.rules_digest);
    put_u32le(out, local);
    put_u32le(out, divergence.peer);
    put_u64le(out, divergence.tick);
    put_bytes(out, divergence.local_digest);
    put_bytes(out, divergence.peer_digest);
    // The flag tells "nothing agreed" apart from "agreed through tick 0"; the eight bytes after it
    // are written either way, so later fields keep their offsets.
    put_u8(out, agreed_through ? 1 : 0);
    put_u64le(out, agreed_through.value_or(0));
    put_u8(out, static_cast<std::uint8_t>(ticks.size()));
    for (const CapturedTick& tick : ticks) {
        if (tick.frames.size() > kMaxBatchFrames) return lockstep::fail(Error::Kind::Bounds);
        put_u64le(out, tick.tick);
        put_bytes(out, tick.session_digest);
        put_bytes(out, tick.canonical_digest);
        for (std::uint32_t word : tick.shared_words) put_u32le(out, word);
        put_u8(out, static_cast<std::uint8_t>(tick.frames.size()));
        for (const PeerFrame& frame : tick.frames) KX_TRY(encode_stored_frame(frame, out));
    }
    return out;
}

}  // namespace kx::net
