// One accepted command of a match as a replay log and the lockstep frames
// carry it: 23 kinds in a fixed order, each with a tag byte on the wire (not
// its position + 1) and a payload of fixed width. The library only stores,
// bounds and codes them; the match runtime gives them their meaning.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "kx/replay/replay_error.hpp"

namespace kx::replay {

// The positions of the kinds, the order of declaration.
enum class ActionKind : std::uint8_t {
    ControlPress,     // a control (0..13)
    ControlRelease,   // a control (0..13)
    CancelControls,   // every control let go
    SelectWeapon,     // a 32-bit weapon selector
    Target,           // four 32-bit values
    StrikeDirection,  // a 32-bit value
    GirderVariant,    // a 32-bit value
    AimUp,
    AimDown,
    ChangeFuse,
    BounceChoice,  // a boolean
    Fire,
    Prefire,
    Pause,  // a boolean
    SkipTurn,
    Surrender,
    Draw,
    SuddenDeath,
    ManualSelection,
    ClassicShortcut,  // 0..20 a shortcut, 21 charge start, 22 charge release
    EnvironmentBase,  // an optional 64-bit record
    CheatWord,        // a code 1..7
    PointerAim,       // a direction: 1 up, 0 released, -1 down
};
inline constexpr std::size_t kActionKinds = 23;
inline constexpr std::size_t kMaxActionPacket = 17;

struct Action {
    ActionKind kind = ActionKind::CancelControls;
    // The payload's 32-bit values in order; a byte payload is values[0] (a
    // pointer direction as its byte: 255 for -1).
    std::array<std::uint32_t, 4> values{};
    std::optional<std::uint64_t> record;  // EnvironmentBase only

    static Action of(ActionKind kind, std::uint32_t value = 0) { return {kind, {value, 0, 0, 0}, std::nullopt}; }

    // The wire tag of the kind.
    std::uint8_t tag() const;
    // The packet: the tag and the payload, decoded again before it is returned.
    [[nodiscard]] std::expected<std::vector<std::uint8_t>, ReplayError> encode_packet() const;
    // The packet's length without encoding it: 1 to 17.
    std::size_t packet_size() const;
    // Writes the packet to `out`, which holds `packet_size()` bytes.
    void write_packet(std::uint8_t* out) const;
    friend bool operator==(const Action&, const Action&) = default;
};

// The action at `position` of `bytes`; the position moves past its packet.
// Offsets in the errors are positions in `bytes`.
[[nodiscard]] std::expected<Action, ReplayError> decode_action_packet(std::span<const std::uint8_t> bytes,
                                                                      std::size_t& position);

}  // namespace kx::replay
