// The crowd model's steps and its closed-form catch-up.
#include "kx/client/hotseat_match/runtime/crowd.hpp"

#include <algorithm>
#include <utility>

namespace kx::client::hotseat_match::runtime {

namespace {

// Advances a crowd's levels, its swell and an outer counter by a number of pending steps.
// advance_crowd first runs up to kCrowdSingleSteps of them one by one: the mode level, then
// excitement and the heard level, then the swell, so a mode the swell switches on counts from the
// next step. Steps still pending are settled at once, which needs the mode level at its target
// and, unless silenced, the swell at rest. A full level is 65536.
constexpr std::int32_t kOne = 65536;
constexpr std::int32_t kExcitementRest = 29491;

std::int32_t clamp_level(std::int32_t v) { return std::clamp(v, 0, kOne); }

bool excited(const CrowdModel& m) { return m.crowd_mode != 0 || m.cheer_request; }

std::int32_t mode_target(const CrowdModel& m) { return m.crowd_mode != 0 ? kOne : 0; }

// Rises in one step but falls by 3276 until 6553 or less is left, then drops to the target. From
// 65536 to 0 that takes 20 steps: 19 falls down to 3292, then the jump.
void step_mode_level(CrowdModel& m) {
    const std::int32_t target = mode_target(m);
    if (target > m.crowd_mode_level || m.crowd_mode_level - target <= 6553)
        m.crowd_mode_level = target;
    else
        m.crowd_mode_level -= 3276;
}

void step_swell(CrowdModel& m, std::uint32_t& outer_counter) {
    switch (m.swell_phase) {
        case 0:
            m.swell_level = std::max(m.swell_level - 1966, 0);
            // The counter runs while the swell is off and also on the step that ends a release;
            // rising and holding leave it still.
            ++outer_counter;
            break;
        case 1:
            m.swell_level = std::min(m.swell_level + 1966, kOne);
            if (m.swell_level == kOne) {
                if (m.swell_auto_release) {
                    m.crowd_mode = 1;
                    m.swell_phase = 3;
                } else {
                    m.swell_phase = 2;
                }
            }
            break;
        case 3: {
            const std::int32_t next = m.swell_level - 1966;
            if (next < 1) {
                m.swell_level = 0;
                m.swell_phase = 0;
                ++outer_counter;
            } else {
                m.swell_level = next;
            }
            break;
        }
        default: break;  // held
    }
}

void set_diagnostic(std::optional<std::string_view>& diagnostic) {
    if (!diagnostic) diagnostic = kCrowdFixedPointDiagnostic;
}

// Advances the levels by `steps`: iterate until the pair repeats (Brent's
// method: the saved pair moves whenever the distance to it reaches a power
// of two), then only the remainder modulo the cycle's length is stepped.
void catch_up_levels(CrowdModel& m, std::uint64_t steps) {
    const bool on = excited(m);
    std::pair<std::int32_t, std::int32_t> pair{m.crowd_excitement, m.crowd_level};
    // The pair may never settle: from 0, excitement moves in multiples of 14, so it misses 29491
    // and keeps circling it, reaching 31122 at step 19 and then sinking by 196 a step until it is
    // below again. Hence the search for a cycle, not just a fixed point.
    std::pair saved = pair;
    std::uint64_t power = 1;
    std::uint64_t distance = 0;
    while (steps != 0) {
        step_crowd_levels(pair.first, pair.second, on);
        --steps;
        ++distance;
        if (pair == saved) {
            steps %= distance;
            break;
        }
        if (distance == power) {
            saved = pair;
            power *= 2;
            distance = 0;
        }
    }
    for (; steps != 0; --steps) step_crowd_levels(pair.first, pair.second, on);
    m.crowd_excitement = pair.first;
    m.crowd_level = pair.second;
}

}  // namespace

void step_crowd_levels(std::int32_t& excitement, std::int32_t& heard, bool on) {
    if (!on)
        excitement = 0;
    else if (excitement < kExcitementRest)
        excitement += 1638;
    else if (excitement > kExcitementRest)
        excitement -= 196;
    excitement = clamp_level(excitement);
    // Follows the excitement just updated, not the previous one; the clamp below turns a last fall
    // from 100 to -96 into 0.
    if (heard < excitement)
        heard += 655;
    else if (heard > excitement)
        heard -= 196;
    heard = clamp_level(heard);
}

void advance_crowd(CrowdModel& m, CrowdContext c) {
    const bool suppressed = c.diagnostic.has_value() || c.crowd_silence;
    for (std::uint32_t i = 0; i < kCrowdSingleSteps && c.pending_steps != 0; ++i) {
        step_mode_level(m);
        step_crowd_levels(m.crowd_excitement, m.crowd_level, excited(m));
        --c.pending_steps;
        if (!suppressed) step_swell(m, c.outer_counter);
    }
    if (c.pending_steps == 0) return;

    // The catch-up holds only from a fixed point of the mode level and the swell.
    if (m.crowd_mode_level != mode_target(m)) {
        set_diagnostic(c.diagnostic);
        return;
    }
    const std::uint64_t remaining = c.pending_steps;
    if (!c.crowd_silence) {
        if (c.diagnostic) return;
        const bool idle = m.swell_phase == 0 && m.swell_level == 0;
        const bool held = m.swell_phase == 2 && m.swell_level == kOne && !m.swell_auto_release;
        // A moving swell could switch crowd_mode on or change how the counter runs partway, while
        // the catch-up takes both as constant, so the steps stay pending.
        if (!idle && !held) {
            set_diagnostic(c.diagnostic);
            return;
        }
        if (idle) c.outer_counter += static_cast<std::uint32_t>(remaining);  // wraps at 32 bits
    }
    c.pending_steps = 0;
    catch_up_levels(m, remaining);
}

}  // namespace kx::client::hotseat_match::runtime
