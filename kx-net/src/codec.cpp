// The "KXNS" session frames: one growing buffer to write, one cursor pass to
// read, every count checked against its limit before anything is kept.
#include "kx/net/codec.hpp"

#include <cstring>
#include <limits>

#include "kx/base/bytes.hpp"
#include "kx/base/expected.hpp"
#include "kx/base/overloaded.hpp"

#include "wire.hpp"

namespace kx::net {

namespace session_wire {

using base::put_u16le;
using base::put_u32le;
using base::put_u64le;
using base::put_u8;

// An encoded message opens with these four bytes, then two of protocol version and one of tag, so
// its fields begin at offset 7.
constexpr std::array<std::uint8_t, 4> kSessionMagic{'K', 'X', 'N', 'S'};
// Tags run from 0 to 12. decode() turns away 13 and above, which is what lets the switch in
// read_message() treat its default as unreachable. A new message kind needs this count, a case
// there and a write_fields() overload changed together.
constexpr std::uint8_t kSessionTags = 13;
// Teams count from 1, so both 0 and 7 are refused. kelbo below may be 0 and is tested only against
// its upper limit.
constexpr std::uint8_t kMaxTeam = 6;
constexpr std::uint8_t kMaxKelbo = 7;
// The highest tick is kept out of frames, because a frame's end is tick + 1 and would wrap to 0.
constexpr std::uint64_t kLastTick = std::numeric_limits<std::uint64_t>::max();

std::expected<void, Error> bounds() { return wire::refuse(Error::Kind::Bounds); }
std::expected<void, Error> sequence() { return wire::refuse(Error::Kind::Sequence); }

// --- frame bodies ---------------------------------------------------------

bool body_valid(const PeerFrame& frame) {
    // A claim and commands come together or not at all. A claim with an empty list gives true ==
    // true and is refused; no claim with commands gives false == false and is refused as well.
    if (frame.claim.has_value() == frame.commands.empty()) return false;
    if (frame.commands.size() > kMaxFrameCommands) return false;
    for (const auto& command : frame.commands) {
        if (command.size == 0 || command.size > kMaxCommandBytes) return false;
    }
    if (frame.claim && (frame.claim->team < 1 || frame.claim->team > kMaxTeam || frame.claim->kelbo > kMaxKelbo)) {
        return false;
    }
    return true;
}

// The identities and the body of a frame: Bounds when broken.
bool frame_identity_valid(const PeerFrame& frame) {
    return !wire::all_zero(frame.session) && frame.revision != 0 && frame.peer != 0 && body_valid(frame);
}

// The three ticks of a frame on the wire: Sequence when broken.
bool frame_ticks_valid(const PeerFrame& frame) {
    // The first test guards the subtraction: a tick below its base would wrap to a huge unsigned
    // difference. With base 100 and tick 103 the delay is 3, and end must be 104.
    return frame.tick >= frame.base && frame.tick - frame.base <= kMaxInputDelay && frame.tick != kLastTick &&
           frame.end == frame.tick + 1;
}

// The identity is judged first, so a frame broken in both ways is reported as Bounds, not as
// Sequence.
std::expected<void, Error> check_frame(const PeerFrame& frame) {
    if (!frame_identity_valid(frame)) return bounds();
    if (!frame_ticks_valid(frame)) return sequence();
    return {};
}

// This must agree byte for byte with store_body(), since the room for a body is made from it. The
// 2 is the claim flag and the command count; the 10 is team, kelbo and an eight-byte turn. A claim
// with commands of 3 and 5 bytes takes 2 + 10 + 4 + 6 = 22 bytes.
std::size_t body_size(const PeerFrame& frame) {
    std::size_t size = 2 + (frame.claim ? 10 : 0);
    for (const auto& command : frame.commands) size += 1 + command.size;
    return size;
}

// Writes a body at `p`, which has room for it before `end`, and gives the
// first byte after it. A frame body is at most 2 + 10 + 8 * 18 bytes.
std::uint8_t* store_body(std::uint8_t* p, std::uint8_t* const end, const PeerFrame& frame) {
    *p++ = frame.claim ? 1 : 0;
    if (frame.claim) {
        *p++ = frame.claim->team;
        *p++ = frame.claim->kelbo;
        base::store_u64le(p, frame.claim->turn);
        p += 8;
    }
    *p++ = static_cast<std::uint8_t>(frame.commands.size());
    for (const auto& command : frame.commands) {
        *p++ = command.size;
        // A whole packet's width where the room allows, then what follows
        // overwrites the excess.
        if (end - p >= static_cast<std::ptrdiff_t>(kMaxCommandBytes)) {
            std::memcpy(p, command.bytes.data(), kMaxCommandBytes);
        } else {
            // Close to the end only the packet's own bytes are copied, so nothing is written past
            // the room.
            std::memcpy(p, command.bytes.data(), command.size);
        }
        // The step is the packet's own size, not the width copied, so the next length byte lands
        // directly behind this packet.
        p += command.size;
    }
    return p;
}

// Written into room made once.
void put_body(std::vector<std::uint8_t>& out, const PeerFrame& frame) {
    std::uint8_t* p = wire::append(out, body_size(frame));
    // The end is taken after the room was added, since growing a vector can move its storage.
    store_body(p, out.data() + out.size(), frame);
}

// Reads a body into `frame`; commands beyond the limits are walked, not kept.
void read_body(wire::Reader& in, PeerFrame& frame) {
    const std::uint8_t claimed = in.u8();
    // A flag other than 0 or 1 does not tell whether a claim follows, so the rest of the body
    // cannot be walked and reading stops.
    if (claimed > 1) {
        in.stop();
        return;
    }
    if (claimed == 1) {
        FrameClaim claim;
        claim.team = in.u8();
        claim.kelbo = in.u8();
        claim.turn = in.u64();
        // A claim out of range is a fault, but its length is known, so the walk goes on through
        // the commands behind it.
        if (claim.team < 1 || claim.team > kMaxTeam || claim.kelbo > kMaxKelbo) in.bad();
        frame.claim = claim;
    }
    const std::size_t count = in.u8();
    if (count > kMaxFrameCommands) in.bad();
    // The same pairing as in body_valid(): a claim needs at least one command, and commands need a
    // claim.
    if ((claimed == 1) != (count > 0)) in.bad();
    // The packets are walked over the bytes left, in one tight loop.
    const std::span<const std::uint8_t> rest = in.rest();
    // A count byte of 200 makes room for no more than kMaxFrameCommands packets, while the loop
    // below still tries to walk all 200.
    const std::size_t kept = std::min(count, kMaxFrameCommands);
    frame.commands.resize(kept);
    // offset is where the next packet's length byte lies within rest, and so also the number of
    // bytes used up by whole packets.
    std::size_t offset = 0;
    std::size_t read = 0;
    for (; read < count; ++read) {
        if (offset == rest.size()) break;
        const std::size_t length = rest[offset];
        if (length == 0 || length > kMaxCommandBytes) in.bad();
        // offset is below rest.size() here, so the subtraction cannot wrap. With 10 bytes in rest,
        // offset 6 and length 4, only 10 - 6 - 1 = 3 bytes remain: the packet is cut and the loop
        // ends with read below count.
        if (rest.size() - offset - 1 < length) break;
        // An overlong packet is stepped over but not copied, as it would not fit the packet's
        // fixed array.
        if (read < kept && length <= kMaxCommandBytes) {
            CommandPacket& packet = frame.commands[read];
            // A whole packet's width is copied where the input holds it: a
            // fixed-size copy is a few moves, a sized one a slow string copy.
            const std::uint8_t* from = rest.data() + offset + 1;
            if (rest.size() - offset - 1 >= kMaxCommandBytes) {
                std::memcpy(packet.bytes.data(), from, kMaxCommandBytes);
            } else {
                std::memcpy(packet.bytes.data(), from, length);
            }
            packet.size = static_cast<std::uint8_t>(length);
        }
        offset += 1 + length;
    }
    // The loop worked on a view of the remaining bytes, so the reader itself is moved here, past
    // the whole packets only.
    in.skip(offset);
    // After the skip, rest.size() - offset bytes are left, and asking for one more cannot succeed.
    // With 10 bytes and offset 6, 4 are left and 5 are asked for, which makes the reader record
    // the cut.
    if (read < count) {
        (void)in.take(rest.size() - offset + 1);  // the input ended inside a packet
        frame.commands.clear();
    }
}

// --- writing --------------------------------------------------------------

void put_prefix(std::vector<std::uint8_t>& out, const SessionId& session, std::uint64_t revision) {
    // The prefix is 16 bytes of session and 8 of revision. The constants in reserved_size() count
    // these 24 bytes.
    wire::put_array(out, session);
    put_u64le(out, revision);
}

// The length has sixteen bits, so a text must not exceed 65535 bytes, or the length written would
// no longer match the bytes behind it. Both callers run validate() before they get here.
void put_text16(std::vector<std::uint8_t>& out, std::string_view text) {
    put_u16le(out, static_cast<std::uint16_t>(text.size()));
    base::put_bytes(out, wire::text_bytes(text));
}

std::expected<void, Error> write_fields(std::vector<std::uint8_t>& out, const SessionConfig& config) {
    // encode() checks nothing itself and narrows its list counts to one byte, so the rules have to
    // hold before it is called.
    KX_TRY(config.validate());
    config.encode(out);
    return {};
}

// The fields go out in the order read_ready() takes them: 24 bytes of prefix, 32 of fingerprint, 4
// of peer. No field names or lengths are sent, so changing the order on one side alone would
// misread everything after it.
std::expected<void, Error> write_fields(std::vector<std::uint8_t>& out, const Message::Ready& m) {
    put_prefix(out, m.session, m.revision);
    wire::put_array(out, m.fingerprint);
    put_u32le(out, m.peer);
    return {};
}

std::expected<void, Error> write_fields(std::vector<std::uint8_t>& out, const Message::Start& m) {
    put_prefix(out, m.session, m.revision);
    wire::put_array(out, m.fingerprint);
    return {};
}

std::expected<void, Error> write_fields(std::vector<std::uint8_t>& out, const PeerFrame& frame) {
    // The check comes before the first field, so a refused frame adds none of its bytes to out.
    KX_TRY(check_frame(frame));
    put_prefix(out, frame.session, frame.revision);
    put_u32le(out, frame.peer);
    put_u64le(out, frame.tick);
    // The delay travels in place of base, and end is not sent at all. Tick 103 with base 100 goes
    // out as 103 and 3, from which read_frame() works out base 100 and end 104.
    put_u8(out, static_cast<std::uint8_t>(frame.tick - frame.base));
    put_body(out, frame);
    return {};
}

// The passes are ordered so that a Bounds fault in either list is found before a Sequence fault in
// the other. Judging each frame completely in one loop would change which error a batch with
// several faults gives.
std::expected<void, Error> check_batch(const TickBatch& batch) {
    if (batch.announced.size() > kMaxBatchFrames || batch.frames.size() > kMaxBatchFrames) return bounds();
    if (batch.delay > kMaxInputDelay) return bounds();
    for (const PeerFrame& frame : batch.frames) {
        if (!frame_identity_valid(frame)) return bounds();
    }
    for (const PeerFrame& frame : batch.announced) {
        // An announced frame is sent without its session and revision. They must equal the
        // batch's, because read_tick() fills them in from there.
        if (!frame_identity_valid(frame) || frame.session != batch.session || frame.revision != batch.revision) {
            return bounds();
        }
    }
    // The limit is lowered by the delay instead of adding the delay to the tick, so the test
    // itself cannot wrap. With delay 3 the highest tick that passes is kLastTick - 3.
    if (batch.tick > kLastTick - batch.delay) return sequence();
    for (const PeerFrame& frame : batch.frames) KX_TRY(check_frame(frame));
    for (const PeerFrame& frame : batch.announced) {
        KX_TRY(check_frame(frame));
        // Base and tick of an announced frame are not sent either, so they must be what the reader
        // will rebuild: a batch at tick 100 with delay 3 needs base 100 and tick 103.
        if (frame.base != batch.tick || frame.tick - frame.base != batch.delay) return sequence();
    }
    return {};
}

std::expected<void, Error> write_fields(std::vector<std::uint8_t>& out, const TickBatch& batch) {
    KX_TRY(check_batch(batch));
    put_prefix(out, batch.session, batch.revision);
    put_u64le(out, batch.tick);
    put_u8(out, batch.delay);
    put_u8(out, static_cast<std::uint8_t>(batch.announced.size()));
    // Only the announced frames are written. batch.frames is checked above but does not travel,
    // and read_tick() fills announced alone.
    for (const PeerFrame& frame : batch.announced) {
        put_u32le(out, frame.peer);
        put_body(out, frame);
    }
    return {};
}

std::expected<void, Error> write_fields(std::vector<std::uint8_t>& out, const Message::Control& m) {
    // The reason is tested up front because the visitor below returns nothing and could not report
    // a refusal.
    if (const auto* end = std::get_if<control::End>(&m.kind);
        end != nullptr && static_cast<std::uint8_t>(end->reason) >= kEndReasons) {
        return bounds();
    }
    put_prefix(out, m.session, m.revision);
    put_u64le(out, m.sequence);
    put_u64le(out, m.tick);
    // The variant's index is the code on the wire, so the order of its alternatives is part of the
    // format and must match cases 0 to 5 in read_control(). Reordering them would send one kind
    // under another's number.
    put_u8(out, static_cast<std::uint8_t>(m.kind.index()));
    std::visit(base::Overloaded{
                   [&](const control::Pause& k) { put_u8(out, k.pause ? 1 : 0); },
                   [&](const control::PeerLost& k) {
                       put_u32le(out, k.peer);
                       put_u8(out, k.no_reason ? 1 : 0);
                   },
                   [&](const control::PeerRestored& k) { put_u32le(out, k.peer); },
                   [&](const control::End& k) { put_u8(out, static_cast<std::uint8_t>(k.reason)); },
                   [&](const control::PeerDiverged& k) {
                       put_u32le(out, k.peer);
                       put_u64le(out, k.tick);
                   },
                   [&](const control::PeerForfeited& k) { put_u32le(out, k.peer); },
               },
               m.kind);
    return {};
}

std::expected<void, Error> write_fields(std::vector<std::uint8_t>& out, const HashReport& report) {
    // An empty report is refused as well as one that is too long; read_hash() holds to the same
    // range.
    if (report.digests.empty() || report.digests.size() > kMaxHashDigests) return bounds();
    put_prefix(out, report.session, report.revision);
    put_u32le(out, report.peer);
    put_u64le(out, report.first);
    put_u8(out, static_cast<std::uint8_t>(report.digests.size()));
    for (const Digest& digest : report.digests) wire::put_array(out, digest);
    return {};
}

std::expected<void, Error> write_fields(std::vector<std::uint8_t>& out, const Message::RecoveryChunk& m) {
    // The limit is tested before the length is narrowed to sixteen bits further down.
    if (m.data.size() > kMaxChunkData) return bounds();
    put_prefix(out, m.session, m.revision);
    put_u64le(out, m.snapshot_tick);
    put_u32le(out, m.index);
    put_u32le(out, m.count);
    put_u32le(out, m.total_length);
    wire::put_array(out, m.snapshot_digest);
    put_u16le(out, static_cast<std::uint16_t>(m.data.size()));
    base::put_bytes(out, m.data);
    return {};
}

std::expected<void, Error> write_fields(std::vector<std::uint8_t>& out, const Message::RecoveryConfirm& m) {
    put_prefix(out, m.session, m.revision);
    put_u32le(out, m.peer);
    put_u64le(out, m.tick);
    wire::put_array(out, m.digest);
    return {};
}

std::expected<void, Error> write_fields(std::vector<std::uint8_t>& out, const ChatRequest& m) {
    KX_TRY(m.validate());
    put_u8(out, static_cast<std::uint8_t>(m.kind));
    // A missing target is sent as 0, which optional_peer() turns back into no value. A target of 0
    // would therefore be lost on the way.
    put_u32le(out, m.target.value_or(0));
    put_u8(out, static_cast<std::uint8_t>(m.excluded.size()));
    for (PeerId peer : m.excluded) put_u32le(out, peer);
    put_text16(out, m.text);
    return {};
}

std::expected<void, Error> write_fields(std::vector<std::uint8_t>& out, const ChatDelivery& m) {
    KX_TRY(m.validate());
    put_u8(out, static_cast<std::uint8_t>(m.kind));
    put_u32le(out, m.sender.value_or(0));
    put_u32le(out, m.recipient.value_or(0));
    put_text16(out, m.text);
    return {};
}

std::expected<void, Error> write_fields(std::vector<std::uint8_t>& out, const Message::PresentationDone& m) {
    // read_presentation_done() marks the same three zero values as faults, so both sides agree on
    // what identifies the message.
    if (wire::all_zero(m.session) || m.revision == 0 || m.peer == 0) return bounds();
    put_prefix(out, m.session, m.revision);
    put_u32le(out, m.peer);
    put_u64le(out, m.ticks);
    return {};
}

std::expected<void, Error> write_fields(std::vector<std::uint8_t>& out, const Message::Pace& m) {
    if (wire::all_zero(m.session) || m.revision == 0) return bounds();
    put_prefix(out, m.session, m.revision);
    put_u8(out, m.slack);
    return {};
}

// --- reading --------------------------------------------------------------

struct Prefix {
    SessionId session{};
    std::uint64_t revision = 0;
};

// The two reads are separate statements because their order is the order of the bytes.
Prefix read_prefix(wire::Reader& in) {
    Prefix p;
    p.session = in.array<16>();
    p.revision = in.u64();
    return p;
}

// This is kept apart from read_prefix() because the demand differs by message: read_tick() asks
// for a set prefix only when frames are announced.
bool prefix_set(const Prefix& p) { return !wire::all_zero(p.session) && p.revision != 0; }

Message::Ready read_ready(wire::Reader& in) {
    const Prefix p = read_prefix(in);
    Message::Ready m{p.session, p.revision, {}, 0};
    m.fingerprint = in.array<32>();
    m.peer = in.u32();
    return m;
}

Message::Start read_start(wire::Reader& in) {
    const Prefix p = read_prefix(in);
    return {p.session, p.revision, in.array<32>()};
}

PeerFrame read_frame(wire::Reader& in) {
    const Prefix p = read_prefix(in);
    PeerFrame frame;
    frame.session = p.session;
    frame.revision = p.revision;
    frame.peer = in.u32();
    frame.tick = in.u64();
    const std::uint8_t delay = in.u8();
    // A delay larger than the tick would put base before tick 0, as with tick 2 and delay 3.
    if (delay > kMaxInputDelay || delay > frame.tick || frame.tick == kLastTick) in.bad();
    if (!prefix_set(p) || frame.peer == 0) in.bad();
    // Reading goes on after a fault, so the subtraction is held to the tick: tick 2 with delay 3
    // gives base 0 instead of wrapping.
    frame.base = frame.tick - std::min<std::uint64_t>(delay, frame.tick);
    frame.end = frame.tick + 1;
    read_body(in, frame);
    return frame;
}

TickBatch read_tick(wire::Reader& in) {
    const Prefix p = read_prefix(in);
    TickBatch batch;
    batch.session = p.session;
    batch.revision = p.revision;
    batch.tick = in.u64();
    batch.delay = in.u8();
    const std::size_t count = in.u8();
    if (batch.delay > kMaxInputDelay || count > kMaxBatchFrames) in.bad();
    const bool overflows = batch.tick > kLastTick - batch.delay;
    if (overflows) in.bad();
    // An empty batch may have an unset prefix, or end exactly on kLastTick. One with frames may
    // not, since each frame takes the prefix and its end would wrap to 0. The sum is formed only
    // when it is known not to overflow.
    if (count > 0 && (!prefix_set(p) || (!overflows && batch.tick + batch.delay == kLastTick))) in.bad();
    // The count is capped before memory is reserved, so a count byte of 255 asks for no more than
    // the limit.
    batch.announced.reserve(std::min(count, kMaxBatchFrames));
    PeerFrame beyond;  // a frame past the limit is walked, not kept
    for (std::size_t i = 0; i < count && !in.stopped(); ++i) {
        PeerFrame& frame = i < kMaxBatchFrames ? batch.announced.emplace_back() : beyond;
        frame.session = p.session;
        frame.revision = p.revision;
        frame.peer = in.u32();
        if (frame.peer == 0) in.bad();
        frame.base = batch.tick;
        // This sum can wrap for a batch that overflows, but the fault was marked before the loop.
        frame.tick = batch.tick + batch.delay;
        frame.end = frame.tick + 1;
        read_body(in, frame);
        beyond.commands.clear();
    }
    return batch;
}

Message::Control read_control(wire::Reader& in) {
    const Prefix p = read_prefix(in);
    Message::Control m;
    m.session = p.session;
    m.revision = p.revision;
    m.sequence = in.u64();
    m.tick = in.u64();
    switch (in.u8()) {
        case 0: m.kind = control::Pause{in.flag()}; break;
        case 1: {
            const PeerId peer = in.u32();
            m.kind = control::PeerLost{peer, in.flag()};
            break;
        }
        case 2: m.kind = control::PeerRestored{in.u32()}; break;
        case 3: {
            const std::uint8_t reason = in.u8();
            if (reason >= kEndReasons) in.bad();
            // A reason out of range is replaced by 0, so no value outside the known reasons is
            // stored while the fault marked above stands.
            m.kind = control::End{static_cast<EndReason>(reason < kEndReasons ? reason : 0)};
            break;
        }
        case 4: {
            const PeerId peer = in.u32();
            m.kind = control::PeerDiverged{peer, in.u64()};
            break;
        }
        case 5: m.kind = control::PeerForfeited{in.u32()}; break;
        // The length of an unknown kind's fields is not known, so there is nothing to walk and
        // reading stops.
        default: in.stop(); break;
    }
    return m;
}

HashReport read_hash(wire::Reader& in) {
    const Prefix p = read_prefix(in);
    HashReport report;
    report.session = p.session;
    report.revision = p.revision;
    report.peer = in.u32();
    report.first = in.u64();
    const std::size_t count = in.u8();
    if (count == 0 || count > kMaxHashDigests) in.bad();
    // Digests beyond the limit are read and dropped, so the reader still goes through all the
    // bytes the count announces, unless it stops first.
    for (std::size_t i = 0; i < count && !in.stopped(); ++i) {
        const Digest digest = in.array<32>();
        if (i < kMaxHashDigests) report.digests.push_back(digest);
    }
    return report;
}

Message::RecoveryChunk read_chunk(wire::Reader& in) {
    const Prefix p = read_prefix(in);
    Message::RecoveryChunk m;
    m.session = p.session;
    m.revision = p.revision;
    m.snapshot_tick = in.u64();
    m.index = in.u32();
    m.count = in.u32();
    m.total_length = in.u32();
    m.snapshot_digest = in.array<32>();
    const std::size_t length = in.u16();
    if (length > kMaxChunkData) in.bad();
    // An overlong chunk is still taken from the input, which shows whether its bytes are there,
    // but it is not copied into the message.
    const auto data = in.take(length);
    if (length <= kMaxChunkData) m.data.assign(data.begin(), data.end());
    return m;
}

Message::RecoveryConfirm read_recovery_confirm(wire::Reader& in) {
    const Prefix p = read_prefix(in);
    Message::RecoveryConfirm m;
    m.session = p.session;
    m.revision = p.revision;
    m.peer = in.u32();
    m.tick = in.u64();
    m.digest = in.array<32>();
    return m;
}

// A chat text: the length is checked before the bytes are kept.
std::string read_text16(wire::Reader& in) {
    const std::size_t length = in.u16();
    if (length > kMaxChatText) in.bad();
    const auto bytes = in.take(length);
    if (length > kMaxChatText || in.stopped()) return {};
    std::string text = wire::as_text(bytes);
    // UTF-8 is judged only on a text that was read whole; one cut short could end inside a
    // character and seem badly encoded.
    if (!base::utf8_valid(text)) in.bad();
    return text;
}

// The counterpart of value_or(0) in the chat writers: 0 on the wire means that no peer is named.
std::optional<PeerId> optional_peer(PeerId peer) { return peer == 0 ? std::nullopt : std::optional(peer); }

ChatRequest read_chat_request(wire::Reader& in) {
    ChatRequest m;
    const std::uint8_t kind = in.u8();
    if (kind >= kChatKinds) in.bad();
    m.kind = static_cast<ChatKind>(kind);
    m.target = optional_peer(in.u32());
    const std::size_t count = in.u8();
    if (count > kMaxChatExcluded) in.bad();
    for (std::size_t i = 0; i < count && !in.stopped(); ++i) {
        const PeerId peer = in.u32();
        if (i < kMaxChatExcluded) m.excluded.push_back(peer);
    }
    m.text = read_text16(in);
    // validate() runs only after a clean read, as it would otherwise judge fields that were never
    // filled. Its own error is not passed on; it becomes a fault of the reader like those above.
    if (!in.faulted() && !in.stopped() && !m.validate()) in.bad();
    return m;
}

ChatDelivery read_chat_delivery(wire::Reader& in) {
    ChatDelivery m;
    const std::uint8_t kind = in.u8();
    if (kind >= kChatKinds) in.bad();
    m.kind = static_cast<ChatKind>(kind);
    m.sender = optional_peer(in.u32());
    m.recipient = optional_peer(in.u32());
    m.text = read_text16(in);
    if (!in.faulted() && !in.stopped() && !m.validate()) in.bad();
    return m;
}

Message::PresentationDone read_presentation_done(wire::Reader& in) {
    const Prefix p = read_prefix(in);
    Message::PresentationDone m{p.session, p.revision, in.u32(), 0};
    m.ticks = in.u64();
    if (!prefix_set(p) || m.peer == 0) in.bad();
    return m;
}

Message::Pace read_pace(wire::Reader& in) {
    const Prefix p = read_prefix(in);
    Message::Pace m{p.session, p.revision, in.u8()};
    if (!prefix_set(p)) in.bad();
    return m;
}

std::expected<Message, Error> read_message(std::span<const std::uint8_t> frame, std::uint8_t tag) {
    // Four bytes of magic, two of version and one of tag: 4 + 2 + 1 = 7.
    constexpr std::size_t kFields = 7;
    if (tag == 0) {
        std::size_t position = kFields;
        auto config = SessionConfig::decode(frame, position);
        if (!config) return std::unexpected(config.error());
        // SessionConfig::decode() accepts bytes behind the configuration and only reports where it
        // stopped, so the demand that the frame ends there is made here.
        if (position != frame.size()) return std::unexpected(Error::of(Error::Kind::TrailingData));
        return Message{std::move(*config)};
    }
    wire::Reader in(frame, kFields);
    Message message;
    // The case numbers must agree with what tag() returns for each alternative, since encode()
    // writes that value.
    switch (tag) {
        case 1: message.value = read_ready(in); break;
        case 2: message.value = read_start(in); break;
        case 3: message.value = read_frame(in); break;
        case 4: message.value = read_tick(in); break;
        case 5: message.value = read_control(in); break;
        case 6: message.value = read_hash(in); break;
        case 7: message.value = read_chunk(in); break;
        case 8: message.value = read_recovery_confirm(in); break;
        case 9: message.value = read_chat_request(in); break;
        case 10: message.value = read_chat_delivery(in); break;
        case 11: message.value = read_presentation_done(in); break;
        case 12: message.value = read_pace(in); break;
        default: KX_UNREACHABLE("the tag was checked");
    }
    // The read functions return a message even after a fault, so the result counts only once
    // finish() has passed. Here it is given true, unlike for a stored frame, which may have more
    // bytes behind it.
    KX_TRY(in.finish(true));
    return message;
}

// Room for the whole frame, so that it is written without regrowing.
std::size_t reserved_size(const Message::Value& value) {
    // Enough for the messages of fixed size that end up here; the longest, RecoveryConfirm, takes
    // 7 + 24 + 4 + 8 + 32 = 75 bytes. Chats come here too, and a long text makes the vector grow.
    constexpr std::size_t kSmall = 80;
    if (const auto* batch = std::get_if<TickBatch>(&value)) {
        // Header 7, prefix 24, tick 8, delay 1 and count 1 make 41. Each announced frame then adds
        // a four-byte peer and its body.
        std::size_t size = 41;
        for (const PeerFrame& frame : batch->announced) size += 4 + body_size(frame);
        return size;
    }
    if (const auto* frame = std::get_if<PeerFrame>(&value)) return 44 + body_size(*frame);
    // Header 7, prefix 24, tick 8, three numbers of 4, digest 32 and length 2 make 85.
    if (const auto* chunk = std::get_if<Message::RecoveryChunk>(&value)) return 85 + chunk->data.size();
    if (const auto* report = std::get_if<HashReport>(&value)) return 44 + 32 * report->digests.size();
    if (const auto* config = std::get_if<SessionConfig>(&value)) return 7 + config->encoded_size();
    return kSmall;
}

}  // namespace session_wire

using namespace session_wire;

// An empty packet is accepted here, although body_valid() refuses a frame that holds one.
std::optional<CommandPacket> CommandPacket::of(std::span<const std::uint8_t> packet) {
    if (packet.size() > kMaxCommandBytes) return std::nullopt;
    CommandPacket out;
    std::copy(packet.begin(), packet.end(), out.bytes.begin());
    out.size = static_cast<std::uint8_t>(packet.size());
    return out;
}

bool operator==(const CommandPacket& a, const CommandPacket& b) {
    // Only the bytes in use are compared. The wide copy in read_body() can leave bytes of the
    // following packets behind a short command, so comparing whole arrays would tell equal
    // commands apart.
    return a.size == b.size && std::ranges::equal(a.view(), b.view());
}

// Storing asks for sound identities and a sound body but not for matching ticks, as base, tick and
// end are all stored in full.
bool storable_frame(const PeerFrame& frame) { return frame_identity_valid(frame); }

// Session 16, revision 8, peer 4 and three ticks of 8 make 52. This must match the offsets in
// store_frame().
std::size_t stored_frame_size(const PeerFrame& frame) { return 52 + body_size(frame); }

// Nothing is checked here: the caller provides at least stored_frame_size() bytes before end and a
// frame that storable_frame() accepts. Bytes between the returned pointer and end can be
// overwritten by the wide copy of the last command, so they must not hold data yet.
std::uint8_t* store_frame(const PeerFrame& frame, std::uint8_t* out, std::uint8_t* end) {
    std::memcpy(out, frame.session.data(), frame.session.size());
    out += frame.session.size();
    // The offsets from here on count from behind the session: 8 + 4 + 3 * 8 = 36, where the body
    // starts.
    base::store_u64le(out, frame.revision);
    base::store_u32le(out + 8, frame.peer);
    base::store_u64le(out + 12, frame.base);
    base::store_u64le(out + 20, frame.tick);
    base::store_u64le(out + 28, frame.end);
    return store_body(out + 36, end, frame);
}

std::expected<void, Error> encode_stored_frame(const PeerFrame& frame, std::vector<std::uint8_t>& out) {
    if (!frame_identity_valid(frame)) return bounds();
    std::uint8_t* p = wire::append(out, stored_frame_size(frame));
    store_frame(frame, p, out.data() + out.size());
    return {};
}

// Reading starts at position, which moves behind the frame only on success. A caller can thus read
// frames one after another, and after a failure position still marks the start of the broken one.
std::expected<PeerFrame, Error> decode_stored_frame(std::span<const std::uint8_t> bytes, std::size_t& position) {
    wire::Reader in(bytes, position);
    const Prefix p = read_prefix(in);
    PeerFrame frame;
    frame.session = p.session;
    frame.revision = p.revision;
    frame.peer = in.u32();
    frame.base = in.u64();
    frame.tick = in.u64();
    frame.end = in.u64();
    if (!prefix_set(p) || frame.peer == 0) in.bad();
    read_body(in, frame);
    KX_TRY(in.finish(false));
    position = in.position();
    return frame;
}

std::expected<std::vector<std::uint8_t>, Error> Message::encode() const {
    std::vector<std::uint8_t> out;
    out.reserve(reserved_size(value));
    base::put_bytes(out, kSessionMagic);
    put_u16le(out, kProtocolVersion);
    put_u8(out, tag());
    // The overload is picked by the alternative's type, so an alternative without a matching
    // write_fields() does not compile. On a refusal the partly written buffer is dropped with the
    // function.
    KX_TRY(std::visit([&](const auto& fields) { return write_fields(out, fields); }, value));
    // The finished length is measured, header included, against the same limit decode() applies to
    // what it is given.
    if (out.size() > kMaxFrameBytes) return std::unexpected(Error::of(Error::Kind::Bounds));
    return out;
}

std::expected<Message, Error> Message::decode(std::span<const std::uint8_t> frame) {
    if (frame.size() > kMaxFrameBytes) return std::unexpected(Error::of(Error::Kind::Bounds));
    // Length and content are tested in turn, so the earliest problem decides the error. Three
    // bytes are Truncated, four bytes with another magic are Version, and five bytes with the
    // right magic are Truncated.
    if (frame.size() < 4) return std::unexpected(Error::of(Error::Kind::Truncated));
    if (!std::equal(kSessionMagic.begin(), kSessionMagic.end(), frame.begin())) {
        return std::unexpected(Error::of(Error::Kind::Version));
    }
    if (frame.size() < 6) return std::unexpected(Error::of(Error::Kind::Truncated));
    if (base::load_u16le(frame.data() + 4) != kProtocolVersion) return std::unexpected(Error::of(Error::Kind::Version));
    // Six bytes hold magic and version but no tag. As the version was judged first, six bytes of
    // another version give Version, not Truncated.
    if (frame.size() == 6) return std::unexpected(Error::of(Error::Kind::Truncated));
    if (frame[6] >= kSessionTags) return std::unexpected(Error::of(Error::Kind::Bounds));
    return read_message(frame, frame[6]);
}

}  // namespace kx::net
