// The environment base step: the eased levels, the camera focus and its
// smoothing, the emission record and the fade, committed with the engine's
// environment base event. Everything is 16.16 integer arithmetic, so a
// replay of the same commands eases the same way.
#include "kx/client/hotseat_match/runtime/environment_base_step.hpp"

#include <algorithm>

#include "kx/client/hotseat_match/engine/core/camera_regions.hpp"
#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/engine/turns/environment_event.hpp"
#include "kx/client/hotseat_match/runtime/runtime_services.hpp"
#include "kx/sim/fixed_point.hpp"
#include "kx/sim/prepared_control.hpp"

namespace kx::client::hotseat_match::runtime {
namespace {

using W = sim::KelboMovementWords;

constexpr std::int32_t kLevelASnap = 6554, kLevelADrop = 3276;
constexpr std::int32_t kLevelBStep = 1966;
constexpr std::int32_t kLevelDRise = 1638, kLevelDHold = 29491, kLevelDFall = 196;
constexpr std::int32_t kLevelCRise = 655, kLevelCFall = 196;
constexpr std::int32_t kSmoothSnap = 13107, kSmoothNew = 13107, kSmoothOld = 52428;
constexpr std::int32_t kDriftDecay = 58982, kDriftFloor = 13107;
constexpr std::int32_t kFadeStep = 1966;
constexpr std::uint32_t kCandidateLock = 50;
constexpr std::uint32_t kFlyingPose = 111;
constexpr std::int32_t kFlyingClock = 0x7FFF;
// A projectile's position among its body words (see `engine::BallisticBody`).
constexpr std::size_t kBodyX = 15, kBodyY = 16;

std::int32_t clamp_unit(std::int64_t v) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, kUnit)); }

std::int32_t mul(std::int64_t a, std::int64_t b) { return static_cast<std::int32_t>((a * b) >> 16); }

void join(std::optional<InterestBox>& box, std::int32_t x, std::int32_t y) {
    if (!box) {
        box = InterestBox{x, y, x, y};
        return;
    }
    box->x0 = std::min(box->x0, x);
    box->y0 = std::min(box->y0, y);
    box->x1 = std::max(box->x1, x);
    box->y1 = std::max(box->y1, y);
}

// The candidate records: the followed kelbo (the active one) first; the
// presentation's own points of interest join them once it publishes any.
void refresh_candidates(EnvironmentBaseState& s, const engine::MatchCore& core) {
    InterestCandidate followed;
    if (const auto owner = core.state.turn.active()) {
        const std::size_t slot = sim::actor_slot(owner->team, owner->kelbo);
        if (slot < sim::kActorSlots && !core.actors->slots[slot].empty()) {
            const auto& w = core.actors->slots[slot].movement.words;
            const auto x = static_cast<std::int32_t>(w[W::kX]), y = static_cast<std::int32_t>(w[W::kY]);
            followed = InterestCandidate{true, InterestBox{x, y, x, y}};
        }
    }
    s.candidates[0] = followed;
}

// Step 2: the focus, the zoom and the plane from the match's interest box;
// a refusal text when the fixed arithmetic or the plane rule refuses.
[[nodiscard]] std::expected<void, std::string> choose_focus(EnvironmentBaseState& s,
                                                            const PresentationState& presentation,
                                                            std::optional<InterestBox> box, std::int32_t& target_x,
                                                            std::int32_t& target_y) {
    const std::uint32_t counter = presentation.outer_counter;
    target_x = s.focus_x;
    target_y = s.focus_y;
    if (!box) {
        const bool recent = s.chosen && counter - s.chosen_at < kCandidateLock;
        const std::size_t last = recent ? *s.chosen : kInterestCandidates - 1;
        for (std::size_t i = 0; i <= last && i < kInterestCandidates; ++i) {
            if (!s.candidates[i].present) continue;
            box = s.candidates[i].box;
            if (s.chosen != i || !recent) s.chosen_at = counter;
            s.chosen = i;
            break;
        }
    }
    if (!box) return {};  // the previous focus stays

    // Half the view on each axis; a box wider than that zooms the view out.
    const std::int32_t span_x = presentation.environment_view.view_width / 2,
                       span_y = presentation.environment_view.view_height / 2;
    const std::int64_t width = std::int64_t{box->x1} - box->x0;
    s.zoom = kUnit;
    if (width > span_x) {
        auto ratio = sim::fixed_div(span_x, static_cast<std::int32_t>(std::min<std::int64_t>(width, INT32_MAX)));
        if (!ratio) return std::unexpected(sim::to_string(ratio.error()));
        s.zoom = *ratio;
    }
    // Keep the box within half a span of the focus on each axis; a box too
    // wide for that keeps its middle, and the zoom takes it in.
    const auto keep = [](std::int32_t focus, std::int32_t low, std::int32_t high, std::int32_t span) {
        const std::int64_t half = span / 2;
        if (std::int64_t{high} - low > span) return static_cast<std::int32_t>((std::int64_t{low} + high) / 2);
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(focus, high - half, low + half));
    };
    target_x = keep(s.focus_x, box->x0, box->x1, span_x);
    target_y = keep(s.focus_y, box->y0, box->y1, span_y);
    return {};
}

}  // namespace

std::int32_t ease_level_a(std::int32_t level, std::uint8_t target) {
    const std::int32_t t = std::int32_t{target} * kUnit;
    if (level < t || level - t < kLevelASnap) return t;
    return level - kLevelADrop;
}

std::int32_t ease_level_b(std::int32_t level, bool up) {
    const std::int32_t target = up ? kUnit : 0;
    const std::int32_t distance = std::abs(target - level);
    const std::int32_t step = std::max(mul(distance, 6553), kLevelBStep);
    if (distance < step) return target;
    return level + (target > level ? step : -step);
}

std::int32_t ease_level_d(std::int32_t level, bool flags) {
    if (!flags) return 0;
    if (level < kLevelDHold) return clamp_unit(std::min<std::int64_t>(std::int64_t{level} + kLevelDRise, kLevelDHold));
    if (level > kLevelDHold) return clamp_unit(std::max<std::int64_t>(std::int64_t{level} - kLevelDFall, kLevelDHold));
    return level;
}

std::int32_t ease_level_c(std::int32_t level, std::int32_t d) {
    if (level < d) return clamp_unit(std::min<std::int64_t>(std::int64_t{level} + kLevelCRise, d));
    if (level > d) return clamp_unit(std::max<std::int64_t>(std::int64_t{level} - kLevelCFall, d));
    return level;
}

std::int32_t smooth_focus(std::int32_t old, std::int32_t target) {
    if (std::abs(std::int64_t{target} - old) <= kSmoothSnap) return target;
    return static_cast<std::int32_t>((std::int64_t{target} * kSmoothNew + std::int64_t{old} * kSmoothOld) >> 16);
}

std::int32_t decay_drift(std::int32_t drift) {
    const std::int32_t d = mul(drift, kDriftDecay);
    return std::abs(d) < kDriftFloor ? 0 : d;
}

void step_fade(FadeState& f) {
    switch (f.state) {
        case 0:
            f.level = std::max(f.level - kFadeStep, 0);
            ++f.count;
            break;
        case 1:
            f.level = std::min(f.level + kFadeStep, kUnit);
            if (f.level == kUnit) f.state = f.release ? 3 : 2;
            break;
        case 3: {
            const bool last = f.level <= kFadeStep;
            f.level = std::max(f.level - kFadeStep, 0);
            if (last) {
                f.state = 0;
                ++f.count;
            }
            break;
        }
        default: break;  // 2 holds
    }
}

std::optional<InterestBox> interest_box(const engine::MatchCore& core) {
    std::optional<InterestBox> box;
    for (const engine::MatchProjectile& p : core.state.projectiles) {
        // The world's own objects (crates, drums, mines) lie where they are.
        if (!p.live() || p.held() || p.world_part()) continue;
        if (p.carrier) {
            join(box, p.carrier->x, p.carrier->y);
        } else {
            // The body's position words, as `p.body()` reads them.
            join(box, static_cast<std::int32_t>(p.words[kBodyX]), static_cast<std::int32_t>(p.words[kBodyY]));
        }
    }
    for (std::size_t s = 0; s < sim::kActorSlots; ++s) {
        const sim::PreparedControl& a = core.actors->slots[s];
        if (a.empty() || a.movement.words[W::kMode] != kFlyingPose) continue;
        if (core.controls.slots[s].mobility.clock180 <= kFlyingClock) continue;
        join(box, static_cast<std::int32_t>(a.movement.words[W::kX]),
             static_cast<std::int32_t>(a.movement.words[W::kY]));
    }
    return box;
}

std::uint64_t camera_subject(const engine::MatchCore& core) { return camera_subject(core, interest_box(core)); }

std::uint64_t camera_subject(const engine::MatchCore& core, const std::optional<InterestBox>& box) {
    if (box) return kMovingBoxSubject;
    const auto owner = core.state.turn.active();
    if (!owner) return 0;
    return std::uint64_t{owner->team} << 8 | owner->kelbo;
}

std::expected<void, std::string> environment_base_step(EnvironmentBaseState& state,
                                                       const PresentationState& presentation, engine::MatchCore& core,
                                                       bool live, std::optional<std::uint64_t> record,
                                                       engine::EnvironmentUndo* kept, std::uint64_t* subject) {
    if (presentation.network_match)
        return std::unexpected("The original local-player camera identity is not bound for this session context.");
    EnvironmentBaseState next = state;

    // 1. The levels.
    const EnvironmentViewInputs& view = presentation.environment_view;
    auto& [a, b, c, d] = next.levels;
    if (live && next.hold == 0) a = ease_level_a(a, view.level_a_target);
    b = ease_level_b(b, view.environment_flag && (view.level_a_target & 1u) == 0);
    if (live) {
        d = ease_level_d(d, view.level_d_flags);
        c = ease_level_c(c, d);
    }

    // 2, 3. The focus and its smoothing.
    refresh_candidates(next, core);
    std::int32_t target_x = 0, target_y = 0;
    const std::optional<InterestBox> box = interest_box(core);
    if (auto r = choose_focus(next, presentation, box, target_x, target_y); !r) return r;
    auto plane = engine::target_camera_plane(0, engine::CameraPlane{target_x, target_y, 0, kUnit}, target_x, target_y);
    if (!plane) return std::unexpected("The original camera plane is ineligible.");
    next.plane_x = plane->x;
    next.plane_y = plane->y;
    next.plane_scale = plane->scale;
    next.focus_x = smooth_focus(next.focus_x, target_x);
    next.focus_y = smooth_focus(next.focus_y, target_y);
    next.drift = decay_drift(next.drift);

    // 5, 6. The emission the record names (admitted before the step) and the engine's event.
    engine::EnvironmentInputs inputs;
    if (record) {
        inputs.emission = engine::EmissionRequest{1, static_cast<std::int32_t>(static_cast<std::uint32_t>(*record)),
                                                  static_cast<std::int32_t>(*record >> 32), 0};
        next.last_emission = record;
    }
    auto event = kept != nullptr ? engine::environment_base_event(core, inputs, *kept)
                                 : engine::environment_base_event(core, inputs);
    if (!event) return std::unexpected(std::move(event.error()));

    // 7. Committed: the step, the hold and the fade.
    ++next.steps;
    if (live && next.hold != 0) {
        --next.hold;
    } else {
        if (next.fade.countdown != 0) --next.fade.countdown;
        if (!next.fade.blocked) step_fade(next.fade);
    }
    state = next;
    // The event moves no projectile, no actor and no control, so the box
    // it began with is the box it leaves.
    if (subject != nullptr) *subject = camera_subject(core, box);
    return {};
}

}  // namespace kx::client::hotseat_match::runtime
