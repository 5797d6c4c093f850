// Command queues of one tick: admission of the human queue, conversion of the
// computer player's packets into commands, and the merge of both queues (the
// computer's first) into the one list the actor step dispatches.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kx::client::hotseat_match::engine {

struct MatchCore;
struct PreparedWeaponRecord;
struct TickWork;
class RootCaptionSource;

// A command as the engine reads it: its kind, a kind-specific payload and the
// actor slot it addresses (team × 8 + kelbo). The payload beyond what the
// conversion writes belongs to the runtime and the dispatch.
struct MatchCommand {
    std::uint8_t kind = 0;
    std::array<std::uint32_t, 5> payload{};
    std::uint64_t index = 0;  // kind 1: index into the match's weapon records
    std::uint64_t slot = 0;
};

inline constexpr std::uint8_t kCpuTargetCommandKind = 3;
inline constexpr std::size_t kMaxQueuedCommands = 32;
inline constexpr std::size_t kMaxCpuPackets = 3;  // of one computer action
inline constexpr std::string_view kCpuPacketLimitText = "A computer action yields at most 3 command packets.";

// One command packet of a computer action (at most three per action).
struct CpuPacket {
    std::uint32_t code = 0;   // the input code
    std::uint32_t value = 0;  // fuse (1038) or weapon number (1042)
    std::int32_t x = 0;       // target (1041)
    std::int32_t y = 0;
    std::array<std::uint32_t, 2> words{};
    std::uint8_t trailing_byte = 0;
    std::uint32_t trailing_count = 0;
};

// Checks the human queue before the tick copies anything.
[[nodiscard]] std::expected<void, std::string> admit_human_commands(const MatchCore& core,
                                                                    std::span<const MatchCommand> commands);

// Turns the packets of one computer action (at most three) into commands
// addressed to the computer's acting kelbo.
[[nodiscard]] std::expected<std::vector<MatchCommand>, std::string> convert_cpu_packets(
    std::span<const CpuPacket> packets, std::uint64_t acting_slot, std::span<const PreparedWeaponRecord> weapons);

// The computer commands, then the human ones, each in its own order; at most 32.
[[nodiscard]] std::expected<void, std::string> merge_command_queues(std::span<const MatchCommand> cpu,
                                                                    std::span<const MatchCommand> human,
                                                                    std::vector<MatchCommand>& merged);

// How a dispatched command announces that a kelbo became active: the tick's
// working root HUD and the match's captions, with the match's team records,
// the activation list of the working HUD and the caller's slot, style and
// draw byte. Errors are those of push_activation_caption.
[[nodiscard]] std::expected<void, std::string> push_dispatched_activation_caption(
    TickWork& work, const RootCaptionSource& captions, std::uint64_t slot, std::uint32_t style, std::uint8_t draw);

}  // namespace kx::client::hotseat_match::engine
