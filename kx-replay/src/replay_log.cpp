/*
 * Builds, checks, encodes and decodes replay logs: a fixed header, then command records, then
 * snapshot records, all little-endian. `ReplayLog` handles whole logs, with `validate` run by
 * creation, encoding and decoding alike. `LogWriter` grows a log one record at a time under the
 * same ordering rules, keeping running totals instead of rescanning. Two sizes are held to
 * `max_bytes`: the encoded length, and a footprint that charges for reserved capacity. Failures
 * come back as `ReplayError` values, and the allocations guarded here turn `bad_alloc` into one
 * too.
 */
#include "kx/replay/replay_log.hpp"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <utility>

namespace kx::replay {

namespace {

using Kind = ReplayError::Kind;

// Footprint charge for one command slot in memory, unrelated to the encoded record size.
constexpr std::uint64_t kCommandSlot = 64;
constexpr std::uint64_t kSnapshotSlot = 32;
// The named fields take 4 + 8 + 8 + 8 + 1 = 29 bytes; the thirtieth is the one action byte a
// record must have at least, matching the lower bound of 26 after L in `decode`.
constexpr std::uint64_t kCommandRecordFixed = 30;  // L, tick, receipt, owner, presence
// Tick (8) and byte length (4).
constexpr std::uint64_t kSnapshotRecordFixed = 12;
constexpr std::array<std::uint8_t, 8> kMagic{'K', 'X', 'R', 'E', 'P', 'L', 'A', 'Y'};

std::unexpected<ReplayError> fail(ReplayError e) { return std::unexpected(e); }

// On overflow `sum` holds the wrapped value, so a caller must give it up when this returns false.
bool add(std::uint64_t& sum, std::uint64_t value) { return !__builtin_add_overflow(sum, value, &sum); }
bool mul(std::uint64_t a, std::uint64_t b, std::uint64_t& out) { return !__builtin_mul_overflow(a, b, &out); }

// The length after a command record's L field.
std::uint64_t command_length(const AcceptedCommand& c) {
    // Tick, receipt, owner and presence make 25 bytes. With an ordinal and a 5-byte action the
    // result is 25 + 8 + 5 = 38. `encode` writes this figure as L and `encoded_size` sums it, so
    // it must match what `encode` emits.
    return 25 + (c.input_ordinal ? 8 : 0) + c.action.packet_size();
}

// No bounds check here: the caller must have shown that `at + n` bytes exist, and n may be at most
// 8.
std::uint64_t read_le(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t n) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v |= std::uint64_t{bytes[at + i]} << (8 * i);
    return v;
}

// Moves the caller's cursor on by n. Bits above n bytes are dropped silently, so a value's range
// has to be checked beforehand.
void put_le(std::uint8_t*& out, std::uint64_t v, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) *out++ = static_cast<std::uint8_t>(v >> (8 * i));
}

std::expected<std::uint64_t, ReplayError> footprint_of(std::uint64_t commands, std::uint64_t snapshots,
                                                       std::uint64_t bytes) {
    // Two command slots, one snapshot slot and 100 snapshot bytes give the file header plus 128 +
    // 32 + 100. Each step is checked, since a wrapped total would look small and pass the limit.
    std::uint64_t total = kReplayFileHeader, part = 0;
    if (!mul(commands, kCommandSlot, part) || !add(total, part)) return fail(ReplayError::of(Kind::Overflow));
    if (!mul(snapshots, kSnapshotSlot, part) || !add(total, part)) return fail(ReplayError::of(Kind::Overflow));
    if (!add(total, bytes)) return fail(ReplayError::of(Kind::Overflow));
    return total;
}

// The snapshot checks a log's validation and `first_difference` share.
std::expected<void, ReplayError> check_snapshot_list(std::span<const Snapshot> snapshots, const ReplayLimits& limits) {
    if (snapshots.size() > limits.max_snapshots)
        return fail(ReplayError::limit(snapshots.size(), limits.max_snapshots));
    // Sums snapshot records alone, without file header or commands; `validate` applies the same
    // limit to the full encoded size later.
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < snapshots.size(); ++i) {
        const std::uint64_t length = snapshots[i].bytes.size();
        if (length > limits.max_snapshot_bytes) return fail(ReplayError::limit(length, limits.max_snapshot_bytes));
        if (!add(total, length) || !add(total, kSnapshotRecordFixed)) return fail(ReplayError::of(Kind::Overflow));
        if (total > limits.max_bytes) return fail(ReplayError::limit(total, limits.max_bytes));
        // Snapshot ticks must strictly rise, so a duplicate is an error. `retain_snapshots_from`
        // searches by tick and depends on this order.
        if (i > 0 && snapshots[i].tick <= snapshots[i - 1].tick)
            return fail(ReplayError::tick_order(snapshots[i - 1].tick, snapshots[i].tick));
    }
    return {};
}

}  // namespace

// Gives code outside this unit, such as `first_difference`, access to the internal check.
std::expected<void, ReplayError> check_snapshots(std::span<const Snapshot> snapshots, const ReplayLimits& limits) {
    return check_snapshot_list(snapshots, limits);
}

// A caller may tighten the limits but not raise them above the caps; equal values pass.
std::expected<void, ReplayError> ReplayLimits::check() const {
    const ReplayLimits cap = caps();
    if (max_bytes > cap.max_bytes) return fail(ReplayError::limit(max_bytes, cap.max_bytes));
    if (max_commands > cap.max_commands) return fail(ReplayError::limit(max_commands, cap.max_commands));
    if (max_snapshots > cap.max_snapshots) return fail(ReplayError::limit(max_snapshots, cap.max_snapshots));
    if (max_snapshot_bytes > cap.max_snapshot_bytes)
        return fail(ReplayError::limit(max_snapshot_bytes, cap.max_snapshot_bytes));
    return {};
}

std::expected<std::uint64_t, ReplayError> encoded_size(const ReplayLog& log) {
    // An empty log encodes to the bare file header. The 4 added per command is the L field, which
    // L itself does not count.
    std::uint64_t size = kReplayFileHeader;
    for (const AcceptedCommand& c : log.commands)
        if (!add(size, 4 + command_length(c))) return fail(ReplayError::of(Kind::Overflow));
    for (const Snapshot& s : log.snapshots)
        if (!add(size, kSnapshotRecordFixed) || !add(size, s.bytes.size()))
            return fail(ReplayError::of(Kind::Overflow));
    return size;
}

std::expected<std::uint64_t, ReplayError> footprint(const ReplayLog& log) {
    std::uint64_t bytes = 0;
    // Capacity, not size: a snapshot of 10 bytes in a buffer of 64 is charged 64. A log can
    // therefore encode within `max_bytes` and still be refused for its footprint.
    for (const Snapshot& s : log.snapshots)
        if (!add(bytes, s.bytes.capacity())) return fail(ReplayError::of(Kind::Overflow));
    return footprint_of(log.commands.capacity(), log.snapshots.capacity(), bytes);
}

std::expected<void, ReplayError> ReplayLog::validate(const ReplayLimits& limits) const {
    // The limits come first, because the later comparisons mean nothing if the limits themselves
    // exceed the caps.
    if (auto checked = limits.check(); !checked) return checked;
    if (commands.size() > limits.max_commands) return fail(ReplayError::limit(commands.size(), limits.max_commands));
    if (snapshots.size() > limits.max_snapshots)
        return fail(ReplayError::limit(snapshots.size(), limits.max_snapshots));
    if (auto checked = check_snapshot_list(snapshots, limits); !checked) return checked;
    // Starts at the second command, so logs with none or one have no order to break. Receipts must
    // strictly rise while ticks may repeat: receipts 1 and 2 on tick 5 pass, but receipt 2 twice
    // fails.
    for (std::size_t i = 1; i < commands.size(); ++i) {
        const AcceptedCommand& previous = commands[i - 1];
        const AcceptedCommand& command = commands[i];
        if (command.receipt <= previous.receipt)
            return fail(ReplayError::receipt_order(previous.receipt, command.receipt));
        if (command.tick < previous.tick) return fail(ReplayError::tick_order(previous.tick, command.tick));
    }
    auto size = encoded_size(*this);
    if (!size) return fail(size.error());
    if (*size > limits.max_bytes) return fail(ReplayError::limit(*size, limits.max_bytes));
    auto held = footprint(*this);
    if (!held) return fail(held.error());
    if (*held > limits.max_bytes) return fail(ReplayError::limit(*held, limits.max_bytes));
    return {};
}

std::expected<ReplayLog, ReplayError> ReplayLog::create(ReplayHeader header, std::vector<AcceptedCommand> commands,
                                                        std::vector<Snapshot> snapshots, const ReplayLimits& limits) {
    // The vectors are moved in with whatever spare capacity they carry, and the footprint check
    // counts it. When validation fails, their contents go away with the local log.
    ReplayLog log{header, std::move(commands), std::move(snapshots)};
    if (auto valid = log.validate(limits); !valid) return fail(valid.error());
    return log;
}

std::expected<std::vector<std::uint8_t>, ReplayError> ReplayLog::encode(const ReplayLimits& limits) const {
    if (auto valid = validate(limits); !valid) return fail(valid.error());
    auto size = encoded_size(*this);
    if (!size) return fail(size.error());
    // Both counts are stored in 4-byte fields, where `put_le` would cut a larger number short.
    if (commands.size() > 0xFFFF'FFFFu || snapshots.size() > 0xFFFF'FFFFu) return fail(ReplayError::of(Kind::Overflow));
    std::vector<std::uint8_t> out;
    try {
        // Sized once up front, because the cursor below writes without bounds checks. Any change
        // to the record layout must be made in `encoded_size` or `command_length` as well, or the
        // writes leave the buffer.
        out.resize(static_cast<std::size_t>(*size));
    } catch (const std::bad_alloc&) {
        return fail(ReplayError::of(Kind::Allocation));
    }
    std::uint8_t* p = out.data();
    std::memcpy(p, kMagic.data(), kMagic.size());
    p += kMagic.size();
    // From here the offsets are version 8, tick rate 10, profile 12, seed 20, digests 24 and 56,
    // schema version 88, counts 92 and 96. `read_identity` and `decode` read at these fixed
    // positions, so the writes must keep both order and widths.
    put_le(p, kReplayFormatVersion, 2);
    put_le(p, kReplayTickRate, 2);
    put_le(p, header.profile, 8);
    put_le(p, header.seed, 4);
    std::memcpy(p, header.configuration_digest.data(), 32);
    p += 32;
    std::memcpy(p, header.resources_digest.data(), 32);
    p += 32;
    put_le(p, header.schema_version, 4);
    put_le(p, commands.size(), 4);
    put_le(p, snapshots.size(), 4);
    for (const AcceptedCommand& c : commands) {
        put_le(p, command_length(c), 4);
        put_le(p, c.tick, 8);
        put_le(p, c.receipt, 8);
        put_le(p, c.owner, 8);
        *p++ = c.input_ordinal ? 1 : 0;
        if (c.input_ordinal) put_le(p, *c.input_ordinal, 8);
        c.action.write_packet(p);
        // Advances by the same `packet_size` that went into L, so the next record begins where L
        // says it does.
        p += c.action.packet_size();
    }
    for (const Snapshot& s : snapshots) {
        // The length field below has 4 bytes.
        if (s.bytes.size() > 0xFFFF'FFFFu) return fail(ReplayError::of(Kind::Overflow));
        put_le(p, s.tick, 8);
        put_le(p, s.bytes.size(), 4);
        s.bytes.copy_to(p);
        p += s.bytes.size();
    }
    return out;
}

namespace {

// The identity of a file: magic, version, tick rate and the header fields.
std::expected<ReplayHeader, ReplayError> read_identity(std::span<const std::uint8_t> in) {
    // Fields are tested one by one, so the error names the first that does not fit: 30 input bytes
    // give offset 24, requested 32. It also lets a wrong magic or version be reported even when
    // the rest of the header is cut off.
    const auto need = [&](std::size_t offset, std::size_t size) -> std::expected<void, ReplayError> {
        if (in.size() < offset + size) return fail(ReplayError::truncated(offset, size));
        return {};
    };
    if (auto ok = need(0, 8); !ok) return fail(ok.error());
    if (!std::equal(kMagic.begin(), kMagic.end(), in.begin())) return fail(ReplayError::of(Kind::Magic));
    if (auto ok = need(8, 2); !ok) return fail(ok.error());
    if (const auto v = read_le(in, 8, 2); v != kReplayFormatVersion) return fail(ReplayError::value(Kind::Version, v));
    if (auto ok = need(10, 2); !ok) return fail(ok.error());
    if (const auto r = read_le(in, 10, 2); r != kReplayTickRate) return fail(ReplayError::value(Kind::TickRate, r));
    if (auto ok = need(12, 8); !ok) return fail(ok.error());
    if (auto ok = need(20, 4); !ok) return fail(ok.error());
    if (auto ok = need(24, 32); !ok) return fail(ok.error());
    if (auto ok = need(56, 32); !ok) return fail(ok.error());
    if (auto ok = need(88, 4); !ok) return fail(ok.error());
    ReplayHeader read;
    read.profile = read_le(in, 12, 8);
    read.seed = static_cast<std::uint32_t>(read_le(in, 20, 4));
    std::copy_n(in.begin() + 24, 32, read.configuration_digest.begin());
    std::copy_n(in.begin() + 56, 32, read.resources_digest.begin());
    read.schema_version = static_cast<std::uint32_t>(read_le(in, 88, 4));
    return read;
}

// The identity compared with the expected header before the counts are read.
std::expected<void, ReplayError> check_identity(std::span<const std::uint8_t> in, const ReplayHeader& expected) {
    auto read = read_identity(in);
    if (!read) return fail(read.error());
    // A header mismatch is reported ahead of cut-off counts.
    if (*read != expected) return fail(ReplayError::of(Kind::IncompatibleHeader));
    // The two 4-byte counts end at 100. `decode` reads them without a further test, relying on
    // these two lines.
    if (in.size() < 96) return fail(ReplayError::truncated(92, 4));
    if (in.size() < 100) return fail(ReplayError::truncated(96, 4));
    return {};
}

// Where one checked command record lies in the body.
struct CommandSpan {
    std::size_t at;  // the first byte after L
    std::size_t length;
};

}  // namespace

std::expected<ReplayHeader, ReplayError> declared_header(std::span<const std::uint8_t> bytes) {
    // Compares with no expected header and looks at neither the counts nor the records, so success
    // says nothing about the body.
    return read_identity(bytes);
}

std::expected<ReplayLog, ReplayError> ReplayLog::decode(std::span<const std::uint8_t> in, const ReplayHeader& expected,
                                                        const ReplayLimits& limits) {
    // Decoding walks the body twice. The first walk proves lengths, order and the footprint; the
    // second reads the same offsets again without testing them. A new rule on the input belongs in
    // the first walk.
    if (auto checked = limits.check(); !checked) return fail(checked.error());
    if (in.size() > limits.max_bytes) return fail(ReplayError::limit(in.size(), limits.max_bytes));
    if (auto identity = check_identity(in, expected); !identity) return fail(identity.error());
    const std::uint64_t command_count = read_le(in, 92, 4);
    const std::uint64_t snapshot_count = read_le(in, 96, 4);
    if (command_count > limits.max_commands) return fail(ReplayError::limit(command_count, limits.max_commands));
    if (snapshot_count > limits.max_snapshots) return fail(ReplayError::limit(snapshot_count, limits.max_snapshots));
    const std::span<const std::uint8_t> body = in.subspan(kReplayFileHeader);
    // Refuses counts the body cannot hold before looping over them: 10 commands and 2 snapshots
    // need at least 300 + 24 = 324 bytes. The counts come from 4-byte fields, so the products fit
    // in 64 bits.
    if (body.size() < kCommandRecordFixed * command_count + kSnapshotRecordFixed * snapshot_count)
        return fail(ReplayError::of(Kind::CountLength));

    // Every record is checked before anything is reserved.
    std::size_t p = 0;
    std::uint64_t previous_receipt = 0, previous_tick = 0;
    for (std::uint64_t i = 0; i < command_count; ++i) {
        // p never exceeds the body size, so the subtraction cannot wrap. Offsets reported from
        // here on count from the start of the body, not of the file.
        if (body.size() - p < 4) return fail(ReplayError::truncated(p, 4));
        const std::uint64_t length = read_le(body, p, 4);
        // The least length is 25 fixed bytes plus one action byte. At 50, an action that follows
        // an ordinal has 17 bytes. This also keeps `record[24]` below within the record.
        if (length < 26 || length > 50) return fail(ReplayError::of(Kind::CountLength));
        if (body.size() - p - 4 < length) return fail(ReplayError::truncated(p + 4, length));
        const std::span<const std::uint8_t> record = body.subspan(p + 4, static_cast<std::size_t>(length));
        const std::uint8_t presence = record[24];
        if (presence > 1) return fail(ReplayError::value(Kind::InvalidBoolean, presence));
        // 25 fixed bytes and 8 for the ordinal. The reported offset counts from the start of this
        // record.
        if (presence == 1 && length < 33) return fail(ReplayError::truncated(25, 8));
        std::size_t at = presence == 1 ? 33 : 25;
        // `at` goes in as the start of the action and comes back as its end. With an ordinal and a
        // length of 40, the action must use exactly 7 bytes; fewer leave trailing data inside the
        // record.
        auto action = decode_action_packet(record, at);
        if (!action) return fail(action.error());
        if (at != record.size()) return fail(ReplayError::of(Kind::TrailingData));
        const std::uint64_t tick = read_le(record, 0, 8);
        const std::uint64_t receipt = read_le(record, 8, 8);
        // The first record has no predecessor, so tick 0 and receipt 0 are accepted there.
        if (i > 0) {
            if (receipt <= previous_receipt) return fail(ReplayError::receipt_order(previous_receipt, receipt));
            if (tick < previous_tick) return fail(ReplayError::tick_order(previous_tick, tick));
        }
        previous_receipt = receipt;
        previous_tick = tick;
        p += 4 + static_cast<std::size_t>(length);
    }
    // Kept so that the second walk can start on the snapshots directly.
    const std::size_t snapshots_at = p;
    std::uint64_t snapshot_bytes = 0;
    for (std::uint64_t i = 0; i < snapshot_count; ++i) {
        // Tick and length are tested apart so the error names the field that is cut off.
        if (body.size() - p < 8) return fail(ReplayError::truncated(p, 8));
        if (body.size() - p - 8 < 4) return fail(ReplayError::truncated(p + 8, 4));
        const std::uint64_t tick = read_le(body, p, 8);
        const std::uint64_t n = read_le(body, p + 8, 4);
        if (n > limits.max_snapshot_bytes) return fail(ReplayError::limit(n, limits.max_snapshot_bytes));
        // `previous_tick` still holds the last command's tick when this loop starts. The test on i
        // keeps the first snapshot from being compared with it: commands and snapshots are ordered
        // separately.
        if (i > 0 && tick <= previous_tick) return fail(ReplayError::tick_order(previous_tick, tick));
        if (!add(snapshot_bytes, n)) return fail(ReplayError::of(Kind::Overflow));
        // The 12 fixed bytes are known to be there, so this cannot wrap; it must come before p
        // moves past the data.
        if (body.size() - p - 12 < n) return fail(ReplayError::truncated(p + 12, n));
        previous_tick = tick;
        p += 12 + static_cast<std::size_t>(n);
    }
    // The records must fill the body exactly.
    if (p != body.size()) return fail(ReplayError::of(Kind::TrailingData));
    // Charges the counts as if they were capacities, so an oversized log is refused before any
    // memory is reserved for it.
    auto held = footprint_of(command_count, snapshot_count, snapshot_bytes);
    if (!held) return fail(held.error());
    if (*held > limits.max_bytes) return fail(ReplayError::limit(*held, limits.max_bytes));

    // Checked: reserve exactly and read.
    ReplayLog log{expected, {}, {}};
    try {
        log.commands.reserve(static_cast<std::size_t>(command_count));
        log.snapshots.reserve(static_cast<std::size_t>(snapshot_count));
        // Back to the first record; the lengths read again are the ones already tested.
        p = 0;
        for (std::uint64_t i = 0; i < command_count; ++i) {
            const auto length = static_cast<std::size_t>(read_le(body, p, 4));
            const std::span<const std::uint8_t> record = body.subspan(p + 4, length);
            AcceptedCommand c;
            c.tick = read_le(record, 0, 8);
            c.receipt = read_le(record, 8, 8);
            c.owner = read_le(record, 16, 8);
            std::size_t at = 25;
            if (record[24] == 1) {
                c.input_ordinal = read_le(record, 25, 8);
                at = 33;
            }
            // Dereferenced without a test because the first walk decoded this same record
            // successfully.
            c.action = *decode_action_packet(record, at);
            log.commands.push_back(c);
            p += 4 + length;
        }
        p = snapshots_at;
        for (std::uint64_t i = 0; i < snapshot_count; ++i) {
            Snapshot s;
            s.tick = read_le(body, p, 8);
            const auto n = static_cast<std::size_t>(read_le(body, p + 8, 4));
            std::vector<std::uint8_t> bytes;
            // Asks for n bytes exactly, as the footprint charges capacity.
            bytes.reserve(n);
            bytes.assign(body.begin() + static_cast<std::ptrdiff_t>(p + 12),
                         body.begin() + static_cast<std::ptrdiff_t>(p + 12 + n));
            s.bytes = std::move(bytes);
            log.snapshots.push_back(std::move(s));
            p += 12 + n;
        }
    } catch (const std::bad_alloc&) {
        return fail(ReplayError::of(Kind::Allocation));
    }
    // Runs the common rules once more on the finished log, now with the capacities the vectors
    // really received, which `reserve` may make larger than requested.
    if (auto valid = log.validate(limits); !valid) return fail(valid.error());
    return log;
}

std::expected<LogWriter, ReplayError> LogWriter::create(ReplayHeader header, ReplayLimits limits) {
    // The pushes use these limits without testing them against the caps again.
    if (auto checked = limits.check(); !checked) return fail(checked.error());
    return LogWriter(header, limits);
}

std::expected<std::uint64_t, ReplayError> LogWriter::accounted(std::uint64_t commands, std::uint64_t snapshots,
                                                               std::uint64_t bytes) const {
    // Takes slot counts and snapshot bytes as they would stand after a push, so a push can be
    // refused before anything changes.
    auto total = footprint_of(commands, snapshots, bytes);
    if (!total) return total;
    if (*total > limits_.max_bytes) return fail(ReplayError::limit(*total, limits_.max_bytes));
    return total;
}

std::uint64_t LogWriter::grown(std::uint64_t length, std::uint64_t slot, std::uint64_t fixed,
                               std::uint64_t count_cap) const {
    // Slots that fit in all, including those in use, since `fixed` leaves out the whole slot
    // array.
    const std::uint64_t room = (limits_.max_bytes - fixed) / slot;  // fixed <= max_bytes: checked first
    const std::uint64_t doubled = std::max<std::uint64_t>(length * 2, 16);
    // Doubles from a floor of 16 but stays within the memory and count limits. With length 20,
    // slot 64, fixed 1000 and `max_bytes` 3000, room is 31 and doubled is 40, so a count cap of
    // 100 gives 31. The outer max ensures space for the pending element, which the caller has
    // already accounted for.
    return std::max(length + 1, std::min({doubled, room, count_cap}));
}

std::expected<void, ReplayError> LogWriter::push_command(AcceptedCommand command) {
    std::vector<AcceptedCommand>& commands = log_.commands;
    // The tests run before the log changes, so a refused command leaves its records and totals as
    // they were. The order rules are those of `validate`, applied to the last command alone.
    if (!commands.empty()) {
        const AcceptedCommand& last = commands.back();
        if (command.receipt <= last.receipt) return fail(ReplayError::receipt_order(last.receipt, command.receipt));
        if (command.tick < last.tick) return fail(ReplayError::tick_order(last.tick, command.tick));
    }
    if (commands.size() >= limits_.max_commands)
        return fail(ReplayError::limit(commands.size() + 1, limits_.max_commands));
    std::uint64_t size = encoded_bytes_;
    if (!add(size, 4 + command_length(command))) return fail(ReplayError::of(Kind::Overflow));
    if (size > limits_.max_bytes) return fail(ReplayError::limit(size, limits_.max_bytes));
    // With spare capacity the charge stays at the present capacity; a full vector is charged one
    // slot more. Size 16 with capacity 16 gives 17.
    const std::uint64_t needed = std::max<std::uint64_t>(commands.size() + 1, commands.capacity());
    auto held = accounted(needed, log_.snapshots.capacity(), snapshot_capacity_);
    if (!held) return fail(held.error());
    // Growth is done here by hand, as `push_back` would pick a new capacity without regard to
    // `max_bytes`.
    if (commands.size() == commands.capacity()) {
        // The accounted footprint of everything but the command slots.
        const std::uint64_t fixed = *held - kCommandSlot * needed;
        try {
            commands.reserve(
                static_cast<std::size_t>(grown(commands.size(), kCommandSlot, fixed, limits_.max_commands)));
        } catch (const std::bad_alloc&) {
            return fail(ReplayError::of(Kind::Allocation));
        }
    }
    // There is room by now, so this does not reallocate, and the encoded total is updated only
    // once the command is in.
    commands.push_back(command);
    encoded_bytes_ = size;
    return {};
}

std::expected<void, ReplayError> LogWriter::push_snapshot(Snapshot snapshot) {
    std::vector<Snapshot>& snapshots = log_.snapshots;
    // Read before the snapshot is moved from at the end.
    const std::uint64_t length = snapshot.bytes.size();
    if (length > limits_.max_snapshot_bytes) return fail(ReplayError::limit(length, limits_.max_snapshot_bytes));
    if (!snapshots.empty() && snapshot.tick <= snapshots.back().tick)
        return fail(ReplayError::tick_order(snapshots.back().tick, snapshot.tick));
    if (snapshots.size() >= limits_.max_snapshots)
        return fail(ReplayError::limit(snapshots.size() + 1, limits_.max_snapshots));
    std::uint64_t size = encoded_bytes_;
    if (!add(size, kSnapshotRecordFixed) || !add(size, length)) return fail(ReplayError::of(Kind::Overflow));
    if (size > limits_.max_bytes) return fail(ReplayError::limit(size, limits_.max_bytes));
    std::uint64_t bytes = snapshot_capacity_;
    // The running total follows buffer capacity, as `footprint` does, while `encoded_bytes_`
    // follows the byte length.
    if (!add(bytes, snapshot.bytes.capacity())) return fail(ReplayError::of(Kind::Overflow));
    const std::uint64_t needed = std::max<std::uint64_t>(snapshots.size() + 1, snapshots.capacity());
    auto held = accounted(log_.commands.capacity(), needed, bytes);
    if (!held) return fail(held.error());
    if (snapshots.size() == snapshots.capacity()) {
        // As for commands: the charge without the snapshot slots, which `grown` needs to work out
        // the room left.
        const std::uint64_t fixed = *held - kSnapshotSlot * needed;
        try {
            snapshots.reserve(
                static_cast<std::size_t>(grown(snapshots.size(), kSnapshotSlot, fixed, limits_.max_snapshots)));
        } catch (const std::bad_alloc&) {
            return fail(ReplayError::of(Kind::Allocation));
        }
    }
    snapshot_capacity_ = bytes;
    snapshots.push_back(std::move(snapshot));
    encoded_bytes_ = size;
    return {};
}

std::vector<Snapshot> LogWriter::retain_snapshots_from(std::uint64_t tick) {
    std::vector<Snapshot>& snapshots = log_.snapshots;
    if (snapshots.empty()) return {};
    // Keeps the newest snapshot at or before `tick` and all later ones, and returns the older
    // ones. With ticks 10, 20, 30 and 40 and a `tick` of 35, three lie at or before it, so 10 and
    // 20 are dropped and 30 stays as the starting point.
    const auto after = std::ranges::upper_bound(snapshots, tick, {}, &Snapshot::tick);
    const auto at_or_before = static_cast<std::size_t>(after - snapshots.begin());
    // With none or one at or before `tick`, nothing precedes the snapshot to keep.
    if (at_or_before < 2) return {};
    const std::size_t count = at_or_before - 1;
    for (std::size_t i = 0; i < count; ++i) {
        // Subtracts exactly what `push_snapshot` added, and must run before the move below, after
        // which sizes and capacities can no longer be relied on.
        encoded_bytes_ -= kSnapshotRecordFixed + snapshots[i].bytes.size();
        snapshot_capacity_ -= snapshots[i].bytes.capacity();
    }
    const auto end = snapshots.begin() + static_cast<std::ptrdiff_t>(count);
    std::vector<Snapshot> dropped(std::make_move_iterator(snapshots.begin()), std::make_move_iterator(end));
    // Erasing leaves the vector's capacity alone, so the slots remain charged and can be reused by
    // later pushes.
    snapshots.erase(snapshots.begin(), end);
    return dropped;
}

}  // namespace kx::replay
