// The drill and the torch, one tick at a time over the host. Positions are
// 16.16; every draw is one step of the match random source.
#include "kx/sim/terrain_tool.hpp"

#include <fmt/format.h>

#include "kx/base/expected.hpp"
#include "kx/sim/random.hpp"
#include "kx/sim/vectors.hpp"

namespace kx::sim {
namespace {

constexpr std::int32_t kTick = 20;  // milliseconds
constexpr std::uint32_t kIdleState = 101;

std::int32_t wrap_add_wide(std::int64_t a, std::int64_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(a + b)));
}

std::uint32_t draw(TerrainToolStep& step) {
    step.random = lcg_advance(step.random);
    return step.random;
}

std::expected<void, std::string> check_tool_facing(std::int32_t facing) {
    if (facing != 1 && facing != -1)
        return std::unexpected(fmt::format("The terrain tool facing {} is neither 1 nor -1.", facing));
    return {};
}

std::expected<bool, std::string> end_tool(TerrainToolWorld& host, std::size_t slot) {
    KX_TRY(host.enter_mode(slot, kIdleState));
    return true;
}

// The Pneumatic Drill: its loop, debris thrown up beside it, the bite below
// it and the sound of what it bites.
std::expected<bool, std::string> advance_drill(TerrainToolStep& step, TerrainToolWorld& host, std::size_t slot,
                                               const TerrainToolProfile& tool) {
    if (!step.loop) {
        KX_TRY(host.start_loop(slot, step.drill_loop));
        step.loop = true;
    }
    KX_TRY(host.actor_update(slot));
    auto view = host.view(slot);
    if (!view) return std::unexpected(std::move(view.error()));
    if (view->over) return true;
    step.remaining_ms -= kTick;
    // Five chances in sixteen of a piece of debris.
    if (((draw(step) >> 16) & 0xFu) <= 4) {
        const std::uint32_t r1 = draw(step);
        const std::uint32_t r2 = draw(step);
        KX_TRY(check_tool_facing(view->facing));
        if (step.stamps_held + step.debris.size() >= kTerrainStampBudget)
            return std::unexpected(std::string("The accepted tick exceeds its bounded terrain stamp budget."));
        const std::int32_t x = wrap_add_wide(static_cast<std::int64_t>(view->x) + std::int64_t{r1 & 0xFFFFu} * 3,
                                             -std::int64_t{view->facing} * 2 * kFixedOne - (3 * kFixedOne) / 2);
        const std::int32_t y = wrap_add_wide(view->y, r2 & 0xFFFFu);
        step.debris.emplace_back(x >> 16, y >> 16);
    }
    // Bit 8 of the draw turns the bite's push to the left.
    const std::uint32_t flags = draw(step);
    const DigProfile dig{MeleeProfile{0,
                                      {static_cast<std::uint32_t>(tool.damage), static_cast<std::uint32_t>(tool.push),
                                       static_cast<std::uint32_t>(tool.angle)}}};
    KX_TRY(host.contact_sweep(slot, dig.drill_contact(view->x, view->y, flags)));
    // The loop sounds while the drill has something under it.
    auto hit = host.registry_collision(slot, view->x, wrap_add_wide(view->y, 8 * kFixedOne));
    if (!hit) return std::unexpected(std::move(hit.error()));
    KX_TRY(host.loop_volume(slot, *hit ? kFixedOne : 0));
    if (step.remaining_ms > 0) return false;
    return end_tool(host, slot);
}

// The torch: a stride along the aim, the cut at its head and the kelbo
// following it where it may stand.
std::expected<bool, std::string> advance_torch(TerrainToolStep& step, TerrainToolWorld& host, std::size_t slot,
                                               const TerrainToolProfile& tool) {
    auto view = host.view(slot);
    if (!view) return std::unexpected(std::move(view.error()));
    if (view->state != kTorchState)
        return std::unexpected(fmt::format("The torch requires the kelbo's state 115, not {}.", view->state));
    if (view->aim > kMaxAim) return std::unexpected(fmt::format("The torch aim {} exceeds 0x10000.", view->aim));
    KX_TRY(check_tool_facing(view->facing));
    // 1. The stride's progress; each new stride starts from where the kelbo is.
    step.torch_progress = wrap_add_wide(step.torch_progress, kTorchStride);
    if ((step.torch_progress >> 16) != step.torch_whole) {
        step.torch_whole = step.torch_progress >> 16;
        step.torch_anchor_x = view->x;
    }
    KX_TRY(host.provider_phase(slot, step.torch_progress));
    // 2. Forward along the stride, and up or down along the aim.
    const std::int32_t facing = view->facing;
    const std::int32_t x =
        wrap_add_wide(step.torch_anchor_x, std::int64_t{facing} * (step.torch_progress & 0xFFFF) * 9);
    const std::int32_t half =
        facing < 0 ? -static_cast<std::int32_t>(view->aim / 2) : static_cast<std::int32_t>(view->aim / 2);
    const std::int32_t cosine = -phase_vector(static_cast<std::uint32_t>(half)).second;
    const std::int64_t rise = ((std::int64_t{9} * cosine * kTorchStride) >> 14) & ~std::int64_t{3};
    const std::int32_t y = wrap_add_wide(view->y, rise / 5);
    const std::int32_t head_x = wrap_add_wide(x, std::int64_t{facing} * 12 * kFixedOne);
    // 3. The flame's contact at the head.
    KX_TRY(host.contact_sweep(slot, contact_packet(head_x, y, 12 * kFixedOne, 25 * kFixedOne, tool.damage, tool.push,
                                                   tool.angle, facing, {7, 23, 0, 0x806600})));
    // 4. The cut follows the facing and the slope.
    KX_TRY(host.erase(torch_erase_shape(facing, cosine), head_x >> 16, y >> 16));
    // 5. The kelbo follows: to the new position, 6 pixels lower, or back to the stride's start.
    auto previous = host.collision_mask(slot, kToolCollisionMask);
    if (!previous) return std::unexpected(std::move(previous.error()));
    auto taken = host.try_position(slot, x, y);
    if (!taken) return std::unexpected(std::move(taken.error()));
    if (!*taken) {
        KX_TRY(host.collision_mask(slot, *previous));
        taken = host.try_position(slot, x, wrap_add_wide(y, 6 * kFixedOne));
        if (!taken) return std::unexpected(std::move(taken.error()));
        if (!*taken) {
            taken = host.try_position(slot, step.torch_anchor_x, view->y);
            if (!taken) return std::unexpected(std::move(taken.error()));
        }
    }
    if (*taken) return false;
    step.remaining_ms -= kTick;
    if (step.remaining_ms > 0) return false;
    return end_tool(host, slot);
}

}  // namespace

std::uint32_t torch_erase_shape(std::int32_t facing, std::int32_t vertical) {
    const std::uint32_t right = facing < 0 ? 0 : 3;
    if (vertical < -6553) return 1 + right;
    if (vertical > 6553) return 3 + right;
    return 2 + right;
}

std::expected<bool, std::string> advance_terrain_tool(TerrainToolStep& step, TerrainToolWorld& host, std::size_t slot,
                                                      const TerrainToolProfile& tool) {
    switch (tool.id) {
        case kDrillTool: return advance_drill(step, host, slot, tool);
        case kTorchTool: return advance_torch(step, host, slot, tool);
        default: return false;
    }
}

}  // namespace kx::sim
