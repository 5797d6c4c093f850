/*
 * Turns actions into command packets and back: one tag byte, then a payload whose shape depends on
 * the action's kind. A single table ties each kind's position to its tag and payload shape, and a
 * reverse table built from it leads from a tag back to the position. Sizing, writing and decoding
 * all branch on that payload shape, so a change to a shape has to reach the three of them
 * together. Encoding passes its own output through the decoder, which is where the accepted value
 * ranges are kept.
 */
#include "kx/replay/action.hpp"

#include <new>

#include "kx/base/check.hpp"

namespace kx::replay {

namespace {

using Kind = ReplayError::Kind;

// What follows the tag, and which values it accepts.
enum class Payload : std::uint8_t { None, Control, Word, FourWords, Boolean, Shortcut, Record, Code, Direction };

// The numeric value of an ActionKind indexes the table of these, so the rows must keep the enum's
// order; tags need not rise with it, as position 4 has tag 12.
struct KindInfo {
    std::uint8_t tag;
    Payload payload;
};

// By position.
constexpr std::array<KindInfo, kActionKinds> kKinds{{
    {1, Payload::Control},    {2, Payload::Control},  {3, Payload::None},       {4, Payload::Word},
    {12, Payload::FourWords}, {13, Payload::Word},    {14, Payload::Word},      {5, Payload::None},
    {6, Payload::None},       {7, Payload::None},     {15, Payload::Boolean},   {8, Payload::None},
    {9, Payload::None},       {10, Payload::Boolean}, {11, Payload::None},      {16, Payload::None},
    {18, Payload::None},      {19, Payload::None},    {20, Payload::None},      {21, Payload::Shortcut},
    {17, Payload::Record},    {22, Payload::Code},    {23, Payload::Direction},
}};

// The position of each tag 1..23.
constexpr std::array<std::uint8_t, 24> kPositionOfTag = [] {
    // Slot 0 belongs to no tag and stays 0, which is also the position of tag 1, so a lookup must
    // refuse tag 0 first.
    std::array<std::uint8_t, 24> positions{};
    for (std::size_t p = 0; p < kKinds.size(); ++p) positions[kKinds[p].tag] = static_cast<std::uint8_t>(p);
    return positions;
}();

const KindInfo& info(ActionKind kind) {
    const auto p = static_cast<std::size_t>(kind);
    KX_CHECK(p < kKinds.size(), "an action kind is one of the 23 positions");
    return kKinds[p];
}

// Least significant byte first: 34 12 reads as 0x1234. Each byte is widened before the shift,
// since shifts reach 56 for an eight-byte field.
std::uint64_t read_le(const std::uint8_t* p, std::size_t n) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v |= std::uint64_t{p[i]} << (8 * i);
    return v;
}

// Advances the caller's pointer past the bytes written, so consecutive calls lay fields end to
// end.
void write_le(std::uint8_t*& out, std::uint64_t v, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) *out++ = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

std::uint8_t Action::tag() const { return info(kind).tag; }

// Must agree with write_packet, which fills a buffer of this size without a bound. A present
// record takes 10 bytes: tag, presence byte and eight bytes of value. The default covers the
// shapes with a one-byte payload.
std::size_t Action::packet_size() const {
    switch (info(kind).payload) {
        case Payload::None: return 1;
        case Payload::Word: return 5;
        case Payload::FourWords: return 17;
        case Payload::Record: return record ? 10 : 2;
        default: return 2;
    }
}

// The caller provides at least packet_size() writable bytes.
void Action::write_packet(std::uint8_t* out) const {
    const KindInfo& k = info(kind);
    *out++ = k.tag;
    switch (k.payload) {
        case Payload::None: break;
        case Payload::Word: write_le(out, values[0], 4); break;
        case Payload::FourWords:
            for (const std::uint32_t v : values) write_le(out, v, 4);
            break;
        case Payload::Record:
            *out++ = record ? 1 : 0;
            if (record) write_le(out, *record, 8);
            break;
        default: *out++ = static_cast<std::uint8_t>(values[0]); break;
    }
}

// Reading the packet back applies the decoder's range checks to the action: a Code payload of 0 is
// written, then refused as InvalidTag, and no bytes are returned.
std::expected<std::vector<std::uint8_t>, ReplayError> Action::encode_packet() const {
    const std::size_t size = packet_size();
    std::vector<std::uint8_t> bytes;
    try {
        bytes.resize(size);
    } catch (const std::bad_alloc&) {
        return std::unexpected(ReplayError::of(Kind::Allocation));
    }
    write_packet(bytes.data());
    if (size > kMaxActionPacket) return std::unexpected(ReplayError::limit(size, kMaxActionPacket));
    std::size_t position = 0;
    auto decoded = decode_action_packet(bytes, position);
    if (!decoded) return std::unexpected(decoded.error());
    if (position != bytes.size()) return std::unexpected(ReplayError::of(Kind::TrailingData));
    return bytes;
}

// Reads one packet starting at `position` and moves `position` past it only on success; after an
// error it still points at the packet's tag. Bytes after the packet are left alone, so packets can
// be read one after another.
std::expected<Action, ReplayError> decode_action_packet(std::span<const std::uint8_t> bytes, std::size_t& position) {
    std::size_t p = position;
    if (p >= bytes.size()) return std::unexpected(ReplayError::truncated(p, 1));
    const std::uint8_t tag = bytes[p];
    // This also keeps the lookup in the 24-entry position table within bounds.
    if (tag == 0 || tag > 23) return std::unexpected(ReplayError::value(Kind::InvalidTag, tag));
    ++p;
    Action action;
    action.kind = static_cast<ActionKind>(kPositionOfTag[tag]);

    // One payload field of `n` bytes at `p`.
    const auto field = [&](std::size_t n) -> std::expected<std::uint64_t, ReplayError> {
        std::size_t end = 0;
        // The sum is checked for wrapping before it is compared with the size. For a Word packet
        // cut to 3 bytes, p is 1 and end is 5, giving Truncated with offset 1 and requested 4.
        if (__builtin_add_overflow(p, n, &end)) return std::unexpected(ReplayError::of(Kind::Overflow));
        if (end > bytes.size()) return std::unexpected(ReplayError::truncated(p, n));
        const std::uint64_t v = read_le(bytes.data() + p, n);
        p = end;
        return v;
    };
    // Both bounds are inclusive; `refusal` selects the error kind reported with the offending
    // byte.
    const auto byte_in = [&](std::uint8_t low, std::uint8_t high, Kind refusal) -> std::expected<void, ReplayError> {
        auto v = field(1);
        if (!v) return std::unexpected(v.error());
        if (*v < low || *v > high) return std::unexpected(ReplayError::value(refusal, *v));
        action.values[0] = static_cast<std::uint32_t>(*v);
        return {};
    };

    switch (kKinds[kPositionOfTag[tag]].payload) {
        case Payload::None: break;
        case Payload::Control:
            if (auto v = byte_in(0, 13, Kind::InvalidTag); !v) return std::unexpected(v.error());
            break;
        case Payload::Word: {
            auto v = field(4);
            if (!v) return std::unexpected(v.error());
            action.values[0] = static_cast<std::uint32_t>(*v);
            break;
        }
        case Payload::FourWords:
            for (std::uint32_t& value : action.values) {
                auto v = field(4);
                if (!v) return std::unexpected(v.error());
                value = static_cast<std::uint32_t>(*v);
            }
            break;
        case Payload::Boolean:
            if (auto v = byte_in(0, 1, Kind::InvalidBoolean); !v) return std::unexpected(v.error());
            break;
        case Payload::Shortcut:
            if (auto v = byte_in(0, 22, Kind::InvalidTag); !v) return std::unexpected(v.error());
            break;
        case Payload::Record: {
            auto presence = field(1);
            if (!presence) return std::unexpected(presence.error());
            // Only 0 and 1 are accepted, so a present record has one encoding.
            if (*presence > 1) return std::unexpected(ReplayError::value(Kind::InvalidBoolean, *presence));
            if (*presence == 1) {
                auto v = field(8);
                if (!v) return std::unexpected(v.error());
                action.record = *v;
            }
            break;
        }
        case Payload::Code:
            if (auto v = byte_in(1, 7, Kind::InvalidTag); !v) return std::unexpected(v.error());
            break;
        case Payload::Direction: {
            auto v = field(1);
            if (!v) return std::unexpected(v.error());
            // The accepted values are not one range, so byte_in does not fit. 255 is stored as
            // 255, without sign extension.
            if (*v != 0 && *v != 1 && *v != 255) return std::unexpected(ReplayError::value(Kind::InvalidTag, *v));
            action.values[0] = static_cast<std::uint32_t>(*v);
            break;
        }
    }
    position = p;
    return action;
}

}  // namespace kx::replay
