// The commands a running local match accepts, as one tagged record, the
// timestamped raw inputs the desktop hands in, and the record of an accepted
// command with its ordinal, tick, receipt and owner generation.
#pragma once

#include <cstdint>
#include <optional>
#include <variant>

namespace kx::client::hotseat_match::runtime {

// The kind byte of a raw input and of an `Input` command.
namespace input_kind {
inline constexpr std::uint8_t kKeyDown = 0;
inline constexpr std::uint8_t kKeyUp = 1;
inline constexpr std::uint8_t kShortcut = 2;
inline constexpr std::uint8_t kFireButton = 3;
inline constexpr std::uint8_t kReleaseAll = 4;
inline constexpr std::uint8_t kPointerAim = 5;
}  // namespace input_kind

// Key codes the runtime itself reads.
namespace key {
inline constexpr std::uint8_t kLeft = 0, kRight = 1, kJump = 2, kBackJump = 3, kAimUp = 4, kAimDown = 5,
                              kWeaponBack = 6, kWeaponForward = 7, kFuse = 8, kFire = 9, kLaunch = 10, kPause = 11,
                              kLowBounce = 12, kHighBounce = 13;
inline constexpr std::size_t kCount = 12;  // keys 0..11 carry a held byte
}  // namespace key

// A world target chosen for the active kelbo: the tick and owner it was
// chosen under, the kelbo (team in the low, kelbo number in the high 32
// bits, both from 1) and the point in 16.16 landscape pixels.
struct TargetChoice {
    std::uint64_t tick = 0;
    std::uint64_t owner = 0;
    std::uint64_t kelbo = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const TargetChoice&) const = default;
};

namespace action {
struct SelectWeapon {
    std::uint8_t weapon = 0;
    bool operator==(const SelectWeapon&) const = default;
};
struct Target {
    TargetChoice choice;
    bool operator==(const Target&) const = default;
};
struct StrikeDirection {
    std::int32_t direction = 0;
    bool operator==(const StrikeDirection&) const = default;
};
struct GirderVariant {
    std::uint32_t variant = 0;
    bool operator==(const GirderVariant&) const = default;
};
struct AimUp {
    bool operator==(const AimUp&) const = default;
};
struct AimDown {
    bool operator==(const AimDown&) const = default;
};
struct ChangeFuse {
    bool operator==(const ChangeFuse&) const = default;
};
struct Bounce {
    std::uint8_t choice = 0;
    bool operator==(const Bounce&) const = default;
};
struct Fire {
    bool operator==(const Fire&) const = default;
};
struct Prefire {
    bool operator==(const Prefire&) const = default;
};
struct Pause {
    std::uint8_t paused = 0;
    bool operator==(const Pause&) const = default;
};
struct SkipTurn {
    bool operator==(const SkipTurn&) const = default;
};
struct SurrenderTeam {
    bool operator==(const SurrenderTeam&) const = default;
};
struct Draw {
    bool operator==(const Draw&) const = default;
};
struct SuddenDeath {
    bool operator==(const SuddenDeath&) const = default;
};
struct ManualSelection {
    bool operator==(const ManualSelection&) const = default;
};
struct CheatWord {
    std::uint8_t cheat = 0;
    bool operator==(const CheatWord&) const = default;
};
// Two releases are the same command whatever their value byte.
struct Input {
    std::uint8_t kind = 0;
    std::uint8_t value = 0;
    friend bool operator==(const Input& a, const Input& b) {
        if (a.kind != b.kind) return false;
        return a.kind == input_kind::kReleaseAll || a.value == b.value;
    }
};
struct EnvironmentBase {
    std::optional<std::uint64_t> record;
    bool operator==(const EnvironmentBase&) const = default;
};
}  // namespace action

// The tag of each alternative is its index, except `EnvironmentBase`, whose
// tag is 19 (tag 18 is never produced).
using HotseatAction =
    std::variant<action::SelectWeapon, action::Target, action::StrikeDirection, action::GirderVariant, action::AimUp,
                 action::AimDown, action::ChangeFuse, action::Bounce, action::Fire, action::Prefire, action::Pause,
                 action::SkipTurn, action::SurrenderTeam, action::Draw, action::SuddenDeath, action::ManualSelection,
                 action::CheatWord, action::Input, action::EnvironmentBase>;

std::uint8_t action_tag(const HotseatAction& action);

// The `Input` payload when `action` is one of kind `kind`.
std::optional<std::uint8_t> input_value(const HotseatAction& action, std::uint8_t kind);

// One timestamped raw input: the tick and the owner generation the player
// saw, an ordinal that grows per input source, and the kind and value.
struct MatchInput {
    std::uint64_t tick = 0;
    std::uint64_t owner = 0;
    std::uint64_t ordinal = 0;
    std::uint8_t kind = 0;
    std::uint8_t value = 0;
    bool operator==(const MatchInput&) const = default;
};

struct AcceptedMatchCommand {
    std::optional<std::uint64_t> ordinal;
    HotseatAction command;
    std::uint64_t tick = 0;
    std::uint64_t receipt = 0;
    std::uint64_t owner = 0;
    bool operator==(const AcceptedMatchCommand&) const = default;
};

// The command units a queued command costs against the per-tick capacity.
inline constexpr std::uint32_t kCommandCapacityUnits = 29;
std::uint32_t capacity_units(const HotseatAction& action);

// A control of play, refused while a computer team plays: everything but
// the menu commands, the cheat words and the environment base event; of the
// raw inputs the key presses but the pause key, the shortcuts 0..20, a
// pressed fire button and a non-zero pointer aim.
bool gameplay_control(const HotseatAction& action);

}  // namespace kx::client::hotseat_match::runtime
