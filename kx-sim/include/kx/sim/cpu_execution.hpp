// Execution of a computer player's plan. Once per tick the execution machine
// turns a chosen shot into timed aim, weapon and fire actions, and the path
// follower turns a walk along a navigation path into movement actions. Each
// action becomes up to three command packets of the same kinds as human
// input.
#pragma once

#include <array>
#include <cstdint>
#include <variant>

#include "kx/sim/cpu_navigation.hpp"

namespace kx::sim {

struct CpuAction {
    std::int32_t target_x = 0;  // whole pixels
    std::int32_t target_y = 0;
    std::int32_t code = 0;
    std::int32_t weapon = 0;
    std::int32_t fuse_seconds = 0;
    std::int32_t extra = 0;
    friend bool operator==(const CpuAction&, const CpuAction&) = default;

    struct Packets;
    Packets packets(std::uint32_t issuer, std::uint32_t kelbo) const;
};

struct CpuPacket {
    std::uint32_t code = 0;
    std::uint32_t issuer = 0;
    std::uint32_t kelbo = 0;
    std::uint32_t value = 0;
    std::uint32_t second_value = 0;
    std::uint32_t zero = 0;
    std::uint8_t payload_kind = 1;
    friend bool operator==(const CpuPacket&, const CpuPacket&) = default;
};

struct CpuAction::Packets {
    std::array<CpuPacket, 3> slots{};
    std::uint8_t count = 0;
};

// What the tick observes of the acting kelbo each call.
struct CpuObservedStatus {
    std::uint32_t code = 0;  // 101..103 ready; in `i` 103 may charge, 104 charging
    std::int32_t angle = 0;
    std::int32_t power = 0;
    std::int32_t weapon = 0;
};

struct CpuStopped {
    std::uint8_t letter = 0;
    friend bool operator==(const CpuStopped&, const CpuStopped&) = default;
};
struct CpuIdle {
    friend bool operator==(const CpuIdle&, const CpuIdle&) = default;
};
using CpuVisit = std::variant<CpuIdle, CpuAction, CpuStopped>;

struct CpuExecution {
    std::int32_t angle = 0;
    std::int32_t power = 0;
    std::int32_t target_x = 0;  // 16.16
    std::int32_t target_y = 0;
    std::uint32_t random_state = 0;
    std::int32_t progress = 0;
    std::int32_t weapon = 0;
    std::int32_t fuse_seconds = 0;
    std::int32_t timer_ticks = 0;
    std::int32_t pending_turn = 0;
    std::int32_t extra = 0;
    std::uint8_t skill = 0;
    std::uint8_t delay = 0;
    std::uint8_t state = 0;
    std::uint8_t return_state = 0;
    std::uint8_t entry = 0;
    std::uint8_t finish = 0;
    friend bool operator==(const CpuExecution&, const CpuExecution&) = default;

    // Sets a state with its delay and clears the entry flag.
    void go_to(std::uint8_t letter, std::uint8_t ticks = 10) {
        state = letter;
        delay = ticks;
        entry = 0;
    }
    CpuVisit visit(bool paused, const CpuObservedStatus& status, bool timer);
};

struct CpuFollowOutput {
    bool has_action = false;
    std::int32_t action = 0;
    std::uint8_t mark = 0;  // 2 on a failure
};

struct CpuPathFollower {
    std::uint64_t cursor = 0;
    std::int16_t target_x = 0;  // whole pixels
    std::int16_t target_y = 0;
    std::uint32_t steps = 0;
    std::uint32_t failures = 0;
    std::int8_t mode = 0;
    bool issued = false;
    friend bool operator==(const CpuPathFollower&, const CpuPathFollower&) = default;

    // `x` and `y` are the kelbo's position (16.16).
    void progress(std::uint32_t status, std::int32_t x, std::int32_t y, CpuFollowOutput& output);
};

inline constexpr std::uint32_t kCpuFailureMark = 2;

// The execution machine, the follower and the navigation record of one
// computer team, with the failure count a loaded path starts from.
struct CpuPlayer {
    CpuExecution execution;
    CpuPathFollower follower;
    CpuNavigation navigation;
    std::uint32_t failure_base = 0;
};

// Loads candidate `index` of the first or the second list for following and
// sets the machine to `f` with delay 10 and `return_state`; false when there
// is no such candidate.
bool navigation_candidate(CpuPlayer& player, bool second_list, std::size_t index, std::uint8_t return_state);

}  // namespace kx::sim
