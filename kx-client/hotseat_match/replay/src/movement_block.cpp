/*
 * Turns an actor table into the canonical movement block and feeds it to a projection writer in
 * two passes. encode_buffer first sizes and fills a byte buffer: a header, then one record per
 * slot, with occupied slots copied, sanitized and passed to the caller's encoder.
 * encode_movement_block then walks that buffer with Reader, which checks the schema tags and hands
 * each piece to the writer under a field name. The name tables and the encoded bytes are matched
 * by position alone, so the order and widths here must follow the encoder's layout exactly. A
 * read-back that runs short or leaves bytes over is an error.
 */
#include "kx/client/hotseat_match/replay/movement_block.hpp"

#include <array>
#include <cstring>
#include <vector>

#include <fmt/format.h>

#include "kx/base/bytes.hpp"
#include "kx/base/expected.hpp"
#include "kx/sim/prepared_control.hpp"

namespace kx::client::hotseat_match::replay {

namespace {

using kx::replay::field_name;
using kx::replay::FieldName;
using kx::replay::ProjectionWriter;

// An empty slot is only its zero presence word; an occupied one has the same word set to 1 with
// the control record behind it.
constexpr std::size_t kEmptySlotRecord = 4;
// Four magic bytes followed by a little-endian 32-bit version.
constexpr std::size_t kTagBytes = 8;
constexpr std::size_t kNotificationBytes = 48;

// One field of an occupied slot after its two schema tags.
struct SlotField {
    // Joined to the slot's prefix with a dot, so "vy" in slot 3 is recorded as "actor[3].vy". It
    // is an owning string because many suffixes are formatted at run time.
    std::string suffix;
    std::uint32_t width;
};

// Rows 4 to 15 of an occupied slot: the movement words, the pose providers,
// the context words, the resources, the cleared requests, the common,
// combat, constraint and tool words, and the health flag.
const std::vector<SlotField>& slot_fields() {
    // Built once, on the first call, and shared by every slot afterwards; the returned reference
    // stays valid for the rest of the program.
    static const std::vector<SlotField> fields = [] {
        std::vector<SlotField> f;
        // Appends one 4-byte field per name, in list order. The pattern supplies a common prefix:
        // "combat.{}" with "word_ec" gives "combat.word_ec". Because the pattern is a parameter,
        // it has to go through fmt::runtime.
        const auto words = [&](std::string_view pattern, std::initializer_list<std::string_view> names) {
            for (const std::string_view name : names) f.push_back({fmt::format(fmt::runtime(pattern), name), 4});
        };
        words("{}", {"entry.word_78",
                     "entry.mode",
                     "entry.word_a0",
                     "entry.word_104",
                     "entry.word_130",
                     "entry.word_134",
                     "entry.word_138",
                     "entry.word_154",
                     "entry.word_18c",
                     "entry.word_210",
                     "entry.word_22c",
                     "entry.word_2a0",
                     "vy",
                     "x",
                     "y",
                     "vx",
                     "angle",
                     "angular_velocity",
                     "wake",
                     "landing.word_224",
                     "landing.word_228",
                     "horizontal_scale",
                     "vertical_scale",
                     "tangent_scale",
                     "response",
                     "contact.vx",
                     "contact.vy",
                     "contact.word_19c",
                     "facing",
                     "body.word_84",
                     "body.word_90",
                     "body.word_98",
                     "body.word_a4",
                     "body.word_a8",
                     "body.word_7c",
                     "body.word_128",
                     "body.word_f8",
                     "body.word_fc",
                     "body.word_100",
                     "control.word_94",
                     "control.word_13c",
                     "control.word_144",
                     "control.word_14c",
                     "control.word_1cc",
                     "control.word_1dc",
                     "control.word_1e0",
                     "control.word_1e4",
                     "control.word_214",
                     "control.word_218",
                     "control.word_270",
                     "control.word_274"});
        constexpr std::array<std::string_view, 5> provider{"phase", "resource", "rate", "loop", "divisor"};
        // Entry 0 is the current provider and entries 1 to 16 become queue[0] to queue[15], so e =
        // 3 yields "provider.queue[2].phase" and its four siblings. That is 17 * 5 words, 340
        // bytes.
        for (std::size_t e = 0; e < 17; ++e)
            for (const std::string_view part : provider)
                f.push_back({e == 0 ? fmt::format("provider.current.{}", part)
                                    : fmt::format("provider.queue[{}].{}", e - 1, part),
                             4});
        words("{}", {"provider.tail", "provider.cursor", "context.input_gate", "context.boost", "context.secondary",
                     "state_flag_return", "idle_team_gate", "resources.count"});
        constexpr std::array<std::string_view, 5> resource{"present", "resource", "rate", "loop", "divisor"};
        for (std::size_t r = 0; r < 19; ++r)
            for (const std::string_view part : resource) f.push_back({fmt::format("resources[{}].{}", r, part), 4});
        f.push_back({"sanitized_requests.count", 4});
        // The rows are recorded as a single 1,280-byte field and not split into words, since
        // sanitize has cleared the requests before encoding.
        f.push_back({"sanitized_requests.rows", 1'280});
        words("{}", {"common.word_1a8", "common.word_1ac", "common.word_1c4", "common.word_1c8", "common.word_1d0",
                     "reconcile.word_188", "reconcile.word_1a4"});
        words("combat.{}", {"word_ec", "hit_latch_158", "damage_1ec", "word_204", "word_208", "last_voice_280",
                            "repeated_hits_284"});
        words("constraint.{}", {"anchor108.x", "anchor108.y", "length110", "count114"});
        // Two words for each of 256 segments, 2,048 bytes in all, whatever count114 holds.
        for (std::size_t s = 0; s < 256; ++s) {
            f.push_back({fmt::format("constraint.segment130[{}].word0", s), 4});
            f.push_back({fmt::format("constraint.segment130[{}].angle4", s), 4});
        }
        words("tools.{}", {"word140", "word2ac", "coefficient_c0.present", "coefficient_c0.value",
                           "coefficient_c8.present", "coefficient_c8.value", "clearance198.present",
                           "clearance198.value", "roster_f00", "roster_f80", "roster_60c0"});
        // Must stay the last entry: encode_movement_block picks this flag up with last_u32
        // straight after the run.
        f.push_back({"health.present", 4});
        // The widths add up to 4,408 bytes. This sum has to equal kSlotFieldBytes, because
        // Reader::run advances by the widths when recording and by the constant when not.
        return f;
    }();
    return fields;
}

// Present only behind a set health flag. These 36 bytes and the 48 notification bytes make up the
// 84 by which a bound record is longer than an unbound one.
constexpr std::array<std::string_view, 9> kHealthWords{
    "current", "pending", "word_178", "word_17c", "word_190", "word_1fc", "word_200", "context_1150", "context_1154"};

// What an occupied slot's fields take after its presence word and tags.
constexpr std::size_t kSlotFieldBytes = sim::kControlBytesUnbound - 2 * kTagBytes;

// Only bit 0 counts; other bits in the word do not make a slot bound.
bool bound(const sim::PreparedControl& c) { return (c.binding_present & 1u) != 0; }

// The copy that reaches the canonical state: no pending request row, no
// request count and both notifications in the form that carries nothing
// (the first empty, the second with an empty index), so that their 48
// bytes are always written and always the same.
void sanitize(sim::PreparedControl& c) {
    for (sim::MessageEntry& m : c.messages) m.present = 0;
    c.set_message_count(0);
    c.receipt_a.fill(0);
    c.receipt_b.fill(0);
    c.receipt_b[sim::receipt_word::kTag] = 1;
}

// Writes of the buffer's header, each checked against its capacity.
class HeaderWriter {
public:
    explicit HeaderWriter(std::vector<std::uint8_t>& buffer) : buffer_(buffer) {}
    template <std::size_t N>
    std::expected<void, std::string> put(std::uint64_t value) {
        std::size_t end = 0;
        // Checked before the capacity test, since a wrapped sum would look small and pass it.
        if (__builtin_add_overflow(at_, N, &end))
            return std::unexpected(
                fmt::format("encoding length overflows at byte {} with {} additional bytes", at_, N));
        // A write that ends exactly at the capacity is accepted. On failure neither the buffer nor
        // the position changes.
        if (end > buffer_.size())
            return std::unexpected(
                fmt::format("encoding at byte {} needs {} total bytes; capacity is {}", at_, end, buffer_.size()));
        // Lowest byte first: put<4>(0x01020304) stores 04 03 02 01. N may be at most 8, the width
        // of the value being shifted.
        for (std::size_t i = 0; i < N; ++i) buffer_[at_ + i] = static_cast<std::uint8_t>(value >> (8 * i));
        at_ = end;
        return {};
    }
    std::size_t position() const { return at_; }

private:
    std::vector<std::uint8_t>& buffer_;
    std::size_t at_ = 0;
};

// The read-back of the buffer under names.
class Reader {
public:
    // Both the bytes and the writer are borrowed and must outlive the reader.
    Reader(std::span<const std::uint8_t> bytes, ProjectionWriter& w) : bytes_(bytes), w_(w) {}

    std::size_t left() const { return bytes_.size() - at_; }
    // Does not advance and does not check the length, so the caller must first see that left() is
    // at least 4.
    std::uint32_t peek_u32() const { return base::load_u32le(&bytes_[at_]); }
    // The last four bytes read.
    std::uint32_t last_u32() const { return base::load_u32le(&bytes_[at_ - 4]); }
    // One field of `width` bytes.
    std::expected<void, std::string> field(FieldName name, std::size_t width) {
        if (left() < width) return std::unexpected(std::string(kMovementTruncated));
        kx::replay::put_bytes(w_, std::move(name), bytes_.subspan(at_, width));
        at_ += width;
        return {};
    }
    // An 8-byte schema tag that must be `magic` and `version`.
    std::expected<void, std::string> tag(FieldName name, std::string_view magic, std::uint32_t version) {
        if (left() < kTagBytes) return std::unexpected(std::string(kMovementTruncated));
        // The comparison comes before the field is emitted, so a tag that does not match never
        // reaches the writer. The magic must have at least four characters.
        if (std::memcmp(&bytes_[at_], magic.data(), 4) != 0 || base::load_u32le(&bytes_[at_ + 4]) != version)
            return std::unexpected(std::string(kMovementReview));
        return field(std::move(name), kTagBytes);
    }
    // A run of fields appended in one piece when no name is recorded.
    std::expected<void, std::string> run(std::string_view prefix, std::span<const SlotField> fields,
                                         std::size_t bytes) {
        // Without recording, no per-field name is formatted and the whole run goes out as one
        // append. Both branches must consume the same number of bytes for the reads that follow to
        // line up.
        if (!w_.recording()) {
            if (left() < bytes) return std::unexpected(std::string(kMovementTruncated));
            w_.append(bytes_.subspan(at_, bytes));
            at_ += bytes;
            return {};
        }
        for (const SlotField& f : fields) {
            auto read = field(fmt::format("{}.{}", prefix, f.suffix), f.width);
            if (!read) return read;
        }
        return {};
    }

private:
    std::span<const std::uint8_t> bytes_;
    ProjectionWriter& w_;
    std::size_t at_ = 0;
};

// Names for the words that header_words returns, paired purely by index; a change to one array
// needs the same change in the other.
constexpr std::array<std::string_view, 14> kHeaderWords{
    "accepted_counter",    "registry_counter",    "rng.state_1138",      "rng.state_113c", "rng.state_30c8",
    "terrain.category",    "terrain.class",       "terrain.vx",          "terrain.vy",     "environment.waterline",
    "environment.force_x", "environment.force_y", "environment.context", "slot_count"};

// The shared words behind the header's words, in header order (the slot
// count is the constant 48).
std::array<std::uint32_t, 14> header_words(const sim::ActorTable& t) {
    namespace sw = sim::shared_word;
    // The shared words are not stored in header order: category and class come from indices 4 and
    // 5, ahead of the velocities at 2 and 3. Of the match flags only the low byte is kept, so
    // 0x1234 is written as 0x34.
    const auto& s = t.shared;
    return {s[sw::kActorPasses],
            s[sw::kDryMotionPasses],
            s[sw::kRandomCarryA],
            s[sw::kEffectsRandom],
            s[sw::kMatchRandom],
            s[4],
            s[5],
            s[2],
            s[3],
            s[sw::kWaterline],
            s[sw::kWind],
            s[sw::kRegistryForce],
            s[sw::kMatchFlags] & 0xFFu,
            static_cast<std::uint32_t>(sim::kActorSlots)};
}

std::expected<std::vector<std::uint8_t>, std::string> encode_buffer(const sim::ActorTable& actors,
                                                                    ControlEncoder encoder) {
    // The exact size is computed up front from each slot's state, and the buffer never grows. With
    // all 48 slots empty it is the header plus 192 bytes.
    std::size_t size = kMovementHeaderBytes;
    for (const sim::PreparedControl& c : actors.slots)
        size += c.empty() ? kEmptySlotRecord : 4 + (bound(c) ? sim::kControlBytesBound : sim::kControlBytesUnbound);
    std::vector<std::uint8_t> buffer(size);

    HeaderWriter h(buffer);
    // Loading the letters little-endian and storing them little-endian leaves the bytes K, X, M, S
    // in that order.
    KX_TRY(h.put<4>(base::load_u32le(reinterpret_cast<const std::uint8_t*>("KXMS"))));
    KX_TRY(h.put<4>(kMovementSchemaVersion));
    KX_TRY(h.put<8>(actors.tick_counter()));
    for (const std::uint32_t word : header_words(actors)) KX_TRY(h.put<4>(word));

    std::size_t at = h.position();
    // One scratch record reused for every occupied slot. The table is const, so sanitizing has to
    // happen on a copy.
    sim::PreparedControl copy;
    // Reports a shortfall as an absolute end position, such as at + 4 for a missing presence word.
    const auto short_of = [&](std::size_t needed) {
        return std::unexpected(
            fmt::format("encoding at byte {} needs {} total bytes; capacity is {}", at, at + needed, buffer.size()));
    };
    for (const sim::PreparedControl& c : actors.slots) {
        // The subtraction cannot wrap, because every step that advances the position is checked
        // against the buffer's end first.
        if (buffer.size() - at < 4) return short_of(4);
        base::store_u32le(&buffer[at], c.empty() ? 0u : 1u);
        at += 4;
        if (c.empty()) continue;
        copy = c;
        sanitize(copy);
        // The encoder sees everything up to the end of the buffer, not just this slot's share; the
        // count it returns decides where the next record starts.
        const std::span<std::uint8_t> rest = std::span<std::uint8_t>(buffer).subspan(at);
        auto written = encoder(copy, rest);
        if (!written) return short_of(written.error().needed);
        if (*written > rest.size()) return short_of(*written);
        at += *written;
    }
    return buffer;
}

}  // namespace

std::expected<void, std::string> encode_movement_block(ProjectionWriter& w, const sim::ActorTable& actors,
                                                       ControlEncoder encoder) {
    // Encoding finishes before the writer is touched, so an encoding failure leaves it unchanged.
    // An error during the read-back can leave it with part of the block.
    auto buffer = encode_buffer(actors, encoder);
    if (!buffer) return std::unexpected(std::move(buffer.error()));
    Reader r(*buffer, w);
    KX_TRY(r.tag("movement.schema", "KXMS", kMovementSchemaVersion));
    KX_TRY(r.field("movement.next_tick", 8));
    for (const std::string_view name : kHeaderWords) KX_TRY(r.field(field_name(w, "movement.{}", name), 4));

    for (std::size_t slot = 0; slot < sim::kActorSlots; ++slot) {
        const std::string prefix = field_name(w, "actor[{}]", slot);
        if (r.left() < 4) return std::unexpected(std::string(kMovementTruncated));
        // Taken before field() moves past the word. Any nonzero value counts as occupied.
        const bool occupied = r.peek_u32() != 0;
        KX_TRY(r.field(field_name(w, "{}.present", prefix), 4));
        if (!occupied) continue;
        KX_TRY(r.tag(field_name(w, "{}.control_schema", prefix), "KXPC", 5));
        KX_TRY(r.tag(field_name(w, "{}.movement_schema", prefix), "KXPM", 3));
        KX_TRY(r.run(prefix, slot_fields(), kSlotFieldBytes));
        // The health flag was the run's last field (read from the buffer:
        // a digesting writer may have hashed it already).
        const std::uint32_t health = r.last_u32();
        // The flag comes from the encoded bytes, while the buffer was sized from binding_present;
        // the two must agree for the read-back to end exactly at the last byte.
        if ((health & 1u) == 0) continue;
        for (const std::string_view word : kHealthWords)
            KX_TRY(r.field(field_name(w, "{}.health.{}", prefix, word), 4));
        KX_TRY(r.field(field_name(w, "{}.health.sanitized_notifications", prefix), kNotificationBytes));
    }
    // Bytes remain if, for instance, an encoder wrote less than the size reserved for its slot.
    if (r.left() != 0) return std::unexpected(std::string(kMovementTrailing));
    return {};
}

}  // namespace kx::client::hotseat_match::replay
