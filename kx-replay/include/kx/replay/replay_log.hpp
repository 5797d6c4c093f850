// The record of one match: its replay header, every accepted command in the
// order it was accepted and state snapshots at chosen ticks, in memory
// (`ReplayLog`) and as a "KXREPLAY" file. A `LogWriter` grows a log while the
// match runs and keeps it inside its limits at every step: the memory it may
// hold is counted from reserved capacities, so a running match never holds
// more than `max_bytes`. Decoding checks every record before it reserves
// anything, so a hostile count cannot make it allocate.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "kx/replay/action.hpp"
#include "kx/replay/replay_error.hpp"
#include "kx/replay/replay_header.hpp"
#include "kx/replay/snapshot_bytes.hpp"

namespace kx::replay {

struct ReplayLimits {
    std::uint64_t max_bytes = 0;
    std::uint64_t max_commands = 0;
    std::uint64_t max_snapshots = 0;
    std::uint64_t max_snapshot_bytes = 0;

    // The hard caps, which the match runtime passes.
    static constexpr ReplayLimits caps() { return {536'870'912, 262'144, 4'096, 2'097'152}; }
    // The first field above its cap, in field order.
    [[nodiscard]] std::expected<void, ReplayError> check() const;
    friend bool operator==(const ReplayLimits&, const ReplayLimits&) = default;
};

inline constexpr std::size_t kReplayFileHeader = 100;
inline constexpr std::uint16_t kReplayFormatVersion = 1;
inline constexpr std::uint16_t kReplayTickRate = 50;

struct AcceptedCommand {
    std::uint64_t tick = 0;
    std::uint64_t receipt = 0;
    std::uint64_t owner = 0;
    std::optional<std::uint64_t> input_ordinal;  // a player input's router ordinal
    Action action;
    friend bool operator==(const AcceptedCommand&, const AcceptedCommand&) = default;
};

struct Snapshot {
    std::uint64_t tick = 0;
    SnapshotBytes bytes;  // the match's canonical state at `tick`
    friend bool operator==(const Snapshot& a, const Snapshot& b) { return a.tick == b.tick && a.bytes == b.bytes; }
};

struct ReplayLog {
    ReplayHeader header;
    std::vector<AcceptedCommand> commands;
    std::vector<Snapshot> snapshots;

    // A validated log; the vectors are dropped on failure.
    [[nodiscard]] static std::expected<ReplayLog, ReplayError> create(ReplayHeader header,
                                                                      std::vector<AcceptedCommand> commands,
                                                                      std::vector<Snapshot> snapshots,
                                                                      const ReplayLimits& limits);
    [[nodiscard]] std::expected<void, ReplayError> validate(const ReplayLimits& limits) const;
    [[nodiscard]] std::expected<std::vector<std::uint8_t>, ReplayError> encode(const ReplayLimits& limits) const;
    // The log of a file whose identity equals `expected`.
    [[nodiscard]] static std::expected<ReplayLog, ReplayError> decode(std::span<const std::uint8_t> bytes,
                                                                      const ReplayHeader& expected,
                                                                      const ReplayLimits& limits);
    friend bool operator==(const ReplayLog&, const ReplayLog&) = default;
};

// The identity a file declares (magic, version and tick rate checked, the
// header fields read), for a reader that has no expected header of its own;
// `ReplayLog::decode` with it then checks the rest of the file.
[[nodiscard]] std::expected<ReplayHeader, ReplayError> declared_header(std::span<const std::uint8_t> bytes);

// The exact size of the log's file.
[[nodiscard]] std::expected<std::uint64_t, ReplayError> encoded_size(const ReplayLog& log);
// The memory the log may hold: 100 + 64 a command slot + 32 a snapshot slot
// + the byte capacity of each snapshot, all from reserved capacities.
[[nodiscard]] std::expected<std::uint64_t, ReplayError> footprint(const ReplayLog& log);

// The snapshot checks of `validate`: the count, each length, the running
// total of records against `max_bytes` and the tick order.
[[nodiscard]] std::expected<void, ReplayError> check_snapshots(std::span<const Snapshot> snapshots,
                                                               const ReplayLimits& limits);

class LogWriter {
public:
    // A writer over an empty log; fails when the limits pass their caps.
    [[nodiscard]] static std::expected<LogWriter, ReplayError> create(ReplayHeader header, ReplayLimits limits);

    [[nodiscard]] std::expected<void, ReplayError> push_command(AcceptedCommand command);
    // The snapshot is taken; it is dropped when refused.
    [[nodiscard]] std::expected<void, ReplayError> push_snapshot(Snapshot snapshot);
    // Keeps the latest snapshot at or before `tick` and every later one;
    // returns those dropped, whose buffers the caller may reuse.
    std::vector<Snapshot> retain_snapshots_from(std::uint64_t tick);

    const ReplayLog& log() const { return log_; }
    const ReplayLimits& limits() const { return limits_; }
    std::uint64_t encoded_bytes() const { return encoded_bytes_; }
    std::uint64_t snapshot_capacity() const { return snapshot_capacity_; }

private:
    LogWriter(ReplayHeader header, ReplayLimits limits) : log_{header, {}, {}}, limits_(limits) {}
    // The accounted footprint with these capacities, or the error it is.
    [[nodiscard]] std::expected<std::uint64_t, ReplayError> accounted(std::uint64_t commands, std::uint64_t snapshots,
                                                                      std::uint64_t bytes) const;
    // The capacity a full vector of `slot` accounted bytes grows to: twice
    // its length, but never past what `max_bytes` (with `fixed` bytes
    // already accounted) or `count_cap` leaves.
    std::uint64_t grown(std::uint64_t length, std::uint64_t slot, std::uint64_t fixed, std::uint64_t count_cap) const;

    ReplayLog log_;
    ReplayLimits limits_;
    std::uint64_t encoded_bytes_ = kReplayFileHeader;
    std::uint64_t snapshot_capacity_ = 0;
};

}  // namespace kx::replay
