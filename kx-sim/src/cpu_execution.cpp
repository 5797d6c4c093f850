// The computer player's execution machine, path follower and packets.
#include "kx/sim/cpu_execution.hpp"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "kx/sim/cpu_aim.hpp"
#include "kx/sim/fixed_point.hpp"
#include "kx/sim/random.hpp"

namespace kx::sim {
namespace {

// Carries out a computer player's chosen move by turning states into actions and actions into
// packets. CpuExecution::visit looks at the observed status, changes state and returns idle, an
// action or a stop; CpuAction::packets expands an action code into the packets to send. Walking
// runs beside it: navigation_candidate loads a path target, and CpuPathFollower::progress compares
// positions with it and emits its mode as the action code. Visits must come in sequence, because
// state, delay, random state and the pending turn persist between them.
bool ready(const CpuObservedStatus& status) { return status.code >= 101 && status.code <= 103; }

bool is_resume_letter(std::uint8_t letter) { return letter >= 0x7B && letter <= 0x7D; }

}  // namespace

CpuVisit CpuExecution::visit(bool paused, const CpuObservedStatus& status, bool timer) {
    // A pause leaves the delay untouched. A delay of 3 makes three unpaused visits idle, and the
    // fourth acts.
    if (paused) return CpuIdle{};
    if (delay > 0) {
        --delay;
        return CpuIdle{};
    }
    const auto act = [&](std::int32_t code) -> CpuVisit {
        return CpuAction{whole_pixels(target_x), whole_pixels(target_y), code, weapon, fuse_seconds, extra};
    };
    const auto weapon_action = [&]() -> CpuVisit { return status.weapon != weapon ? act(108) : CpuVisit{CpuIdle{}}; };
    // Sends the stored turn once, clearing it before the action is returned. Callers try it before
    // comparing angles, so the turn goes out ahead of any aiming.
    const auto turn_first = [&]() -> std::optional<CpuVisit> {
        if (pending_turn == 0) return std::nullopt;
        const bool negative = pending_turn < 0;
        pending_turn = 0;
        return act(negative ? 102 : 103);
    };
    // Valid only after equality has been ruled out, since an equal angle would yield 112. States
    // 'h' and 'm' repeat it on each ready visit until the angles match.
    const auto aim_toward = [&]() { return act(status.angle > angle ? 113 : 112); };

    switch (state) {
        case 'g': {
            // Error is applied here once and the results overwrite the planned angle and power;
            // the state moves on at once, so later visits do not perturb them again.
            const CpuAim aim = CpuAim::prepare(angle, power, skill, random_state);
            angle = aim.angle;
            power = aim.power;
            random_state = aim.random_state;
            go_to('h');
            if (!timer) return weapon_action();
            // Rounds ticks to the nearest 50 and keeps the result from 1 to 5: 120 gives 2, 125
            // gives 3 and 300 gives 5. The timer alone is sent when the weapon is already in hand;
            // otherwise 109 selects the weapon as well.
            fuse_seconds = timer_ticks < 25 ? 1 : std::min((timer_ticks + 25) / 50, 5);
            return act(status.weapon == weapon ? 107 : 109);
        }
        case 'h':
            if (!ready(status)) return CpuIdle{};
            if (auto turn = turn_first()) return *turn;
            if (status.angle == angle) {
                progress = 0;
                go_to('i');
                return CpuIdle{};
            }
            return aim_toward();
        case 'i':
            // Code 103 requests the charge, and code 104 keeps this state comparing power on each
            // visit. The match is exact, so the wanted power has to be a value the charge actually
            // passes through, which is why its rounding in CpuAim::prepare matters.
            if (status.code == 103) return act(104);
            // A charge that ended by itself gives up the shot, unless the
            // power it reached is the one asked for: then it is released.
            if (status.code != 104) go_to('d');
            if (status.power == power) {
                go_to('j');
                return act(105);
            }
            return CpuIdle{};
        case 'k':
        case '|':
            if (state == 'k' && status.code != 101) return CpuIdle{};
            {
                // Remembered first because go_to replaces the state. Only 'k' waits for code 101;
                // '|' returns at once and also sends 111.
                const bool bar = state == '|';
                go_to(return_state, is_resume_letter(return_state) ? 3 : 10);
                if (return_state == 'i') progress = 0;
                return bar ? act(111) : CpuVisit{CpuIdle{}};
            }
        case 'l':
            // This route spends one draw, on the angle alone, and leaves power as it was.
            random_state = lcg_advance(random_state);
            angle = CpuAim::noisy_angle(angle, random_state, skill);
            go_to('m');
            return weapon_action();
        case 'm':
            if (!ready(status)) return CpuIdle{};
            if (auto turn = turn_first()) return *turn;
            if (status.angle == angle) {
                go_to('n');
                return act(106);
            }
            return aim_toward();
        case 'n':
            if (!ready(status)) return CpuIdle{};
            // Bit 0 of finish chooses between moving on to 'd' and stopping here; the stop keeps
            // the state, so it is reported again on later visits.
            if ((finish & 1u) != 0) {
                go_to('d');
                return CpuIdle{};
            }
            return CpuStopped{'n'};
        case 'o':
            fuse_seconds = 5;
            go_to('p');
            return act(109);
        case 'p':
        case 'y':
            if (!ready(status)) return CpuIdle{};
            if (auto turn = turn_first()) return *turn;
            go_to(state == 'p' ? 'q' : 'z');
            return act(106);
        case 'r': {
            random_state = lcg_advance(random_state);
            // Gives an even number from -65536 to 65534, just under one pixel either way in 16.16.
            // At skill 50 it is multiplied by 50, so the target moves up to 50 pixels sideways; at
            // skill 100 it does not move. The height is never altered.
            const std::int32_t shift = static_cast<std::int32_t>((random_state >> 7) & 0x1FFFEu) - 65536;
            target_x =
                static_cast<std::int32_t>(static_cast<std::uint32_t>(target_x) +
                                          static_cast<std::uint32_t>(shift * (100 - static_cast<std::int32_t>(skill))));
            go_to('s');
            return act(110);
        }
        case 's':
        case 'v':
            if (!ready(status)) return CpuIdle{};
            go_to(state == 's' ? 't' : 'w');
            return act(106);
        case 'u': go_to('v'); return act(110);
        case 'w':
            if (!ready(status)) return CpuIdle{};
            go_to('d');
            return CpuIdle{};
        case 'x': go_to('y'); return weapon_action();
        case '~': go_to('e'); return act(100);
        // Letters without a case, such as 'd' or 'j', are handed back unchanged for the caller to
        // deal with.
        default: return CpuStopped{state};
    }
}

// Mode is both the follower's state and the action code it emits; 0 means the step is finished.
// Distance is Manhattan, in whole pixels. A failure raises the counter and sets the mark but
// leaves the mode as it is.
void CpuPathFollower::progress(std::uint32_t status, std::int32_t x, std::int32_t y, CpuFollowOutput& output) {
    const std::int32_t d = std::abs(whole_pixels(x) - target_x) + std::abs(whole_pixels(y) - target_y);
    const auto fail = [&]() {
        ++failures;
        output.mark = kCpuFailureMark;
    };
    const auto count_step = [&]() {
        // Visits at status 102 are free; the 51st counted one fails, and so does each counted one
        // after it.
        if (status == 102) return;
        if (++steps >= 51) fail();
    };
    const auto write = [&]() {
        output.has_action = true;
        output.action = mode;
    };
    switch (mode) {
        case 2:
        case 3:
        case -2:
        case -3:
            // These modes act once. The next visit judges the landing: up to 5 pixels off
            // completes the step, more is a failure.
            if (!issued) {
                issued = true;
                write();
            } else if (d >= 6) {
                fail();
            } else {
                mode = 0;
            }
            return;
        case 1:
        case -1: {
            if (d > 32) {
                fail();
                count_step();
                return;
            }
            const std::int32_t tx = static_cast<std::int32_t>(target_x) * kFixedOne;
            // Stopping short is allowed by 3 pixels only, while overshoot is bounded by the
            // distance test. Walking right to 100, x = 97 and x = 104 both finish, but x = 96
            // walks on.
            const bool close = mode == 1 ? x >= tx - 3 * kFixedOne : x <= tx + 3 * kFixedOne;
            if (d <= 5 && close) {
                mode = 0;
            } else {
                write();
            }
            count_step();
            return;
        }
        case 4:
            if (d <= 5) {
                mode = 0;
                return;
            }
            if (status != 102) ++steps;
            if (steps < 51) {
                mode = 0;
            } else {
                fail();
            }
            return;
        default: return;
    }
}

// Packets fill the slots in sending order, and an unknown code yields none. Codes 1 to 3 and their
// negatives come from the path follower, those from 100 up from visit.
CpuAction::Packets CpuAction::packets(std::uint32_t issuer, std::uint32_t kelbo) const {
    Packets out;
    const auto plain = [&](std::uint32_t code) {
        CpuPacket p;
        p.code = code;
        p.issuer = issuer;
        out.slots[out.count++] = p;
    };
    const auto timer = [&]() {
        // Seconds are sent less one, so 1 to 5 become 0 to 4; zero would wrap to a huge unsigned
        // value.
        CpuPacket p{1038, issuer, kelbo, static_cast<std::uint32_t>(fuse_seconds - 1), 0, 0, 3};
        out.slots[out.count++] = p;
    };
    const auto choose = [&]() {
        CpuPacket p{1042, issuer, kelbo, static_cast<std::uint32_t>(weapon), 1, 0, 4};
        out.slots[out.count++] = p;
    };
    const auto target = [&]() {
        // x fills the low half and y the high half: (300, 200) packs to 200 * 65536 + 300 =
        // 13107500. The mask stops a negative x from spilling into y.
        const std::uint32_t point =
            (static_cast<std::uint32_t>(target_x) & 0xFFFFu) | (static_cast<std::uint32_t>(target_y) << 16);
        CpuPacket p{1041, issuer, kelbo, point, static_cast<std::uint32_t>(extra), 0, 5};
        out.slots[out.count++] = p;
    };
    switch (code) {
        case 1: plain(1024); break;
        case -1: plain(1023); break;
        case 2:
            plain(1028);
            plain(1029);
            break;
        case -2:
            plain(1027);
            plain(1029);
            break;
        case 3:
            plain(1027);
            plain(1029);
            plain(1029);
            break;
        case -3:
            plain(1028);
            plain(1029);
            plain(1029);
            break;
        case 100: plain(1033); break;
        case 101: plain(1030); break;
        case 102: plain(1027); break;
        case 103: plain(1028); break;
        case 104: plain(1031); break;
        case 105: plain(1032); break;
        case 106:
            plain(1031);
            plain(1032);
            break;
        case 107: timer(); break;
        case 108: choose(); break;
        case 109:
            choose();
            timer();
            break;
        case 110:
            choose();
            target();
            break;
        case 111: plain(1054); break;
        case 112: plain(1025); break;
        case 113: plain(1026); break;
        default: break;
    }
    return out;
}

bool navigation_candidate(CpuPlayer& player, bool second_list, std::size_t index, std::uint8_t return_state) {
    const CpuCandidateList& list = second_list ? player.navigation.second : player.navigation.candidates;
    // Checked before any write, so a false result leaves the player unchanged.
    if (index >= list.count) return false;
    const CpuCandidate& candidate = list.entries[index];
    CpuPathFollower& follower = player.follower;
    follower.cursor = candidate.path_offset;
    follower.target_x = candidate.x;
    follower.target_y = candidate.y;
    follower.steps = 0;
    follower.mode = 0;
    follower.issued = false;
    // Counting resumes from the player's base instead of zero, so earlier failures can carry over
    // to this candidate.
    follower.failures = player.failure_base;
    player.execution.go_to('f', 10);
    // States 'k' and '|' later jump to this letter.
    player.execution.return_state = return_state;
    return true;
}

}  // namespace kx::sim
