// The engine's terrain queries over the current mask.
#include "kx/client/hotseat_match/engine/core/terrain_queries.hpp"

#include "kx/base/check.hpp"
#include "kx/client/hotseat_match/engine/turns/turn_steps.hpp"
#include "kx/sim/fixed_point.hpp"
#include "kx/sim/rule_errors.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

// Limits for points outside the landscape, in whole pixels; admit_target_position applies them
// only after its inside test has failed.
constexpr std::int64_t kRowsAboveWithoutRoof = 287;
constexpr std::int64_t kColumnsShortOfRight = 8;
constexpr std::int64_t kRowsBelowBottom = 7;

bool whole(std::int32_t v) { return (static_cast<std::uint32_t>(v) & 0xFFFFu) == 0; }

}  // namespace

// With nothing queued the owned planes are used directly, which saves the copy that staging makes.
// Otherwise the view is handed on to the result, and its borrow must end before further changes
// are queued.
[[nodiscard]] std::expected<CurrentMask, std::string> staged_terrain_mask(PendingTerrainChanges& staged,
                                                                          const LandscapeRef& owned) {
    if (staged.empty()) return CurrentMask(owned.planes);
    auto view = staged.apply_terrain_change(owned);
    if (!view) return std::unexpected(std::move(view.error()));
    return CurrentMask(std::move(*view));
}

MaskBytes expect_owned_terrain_layout(const TerrainPlanes& owned) {
    expect_planes_layout(owned);
    return MaskBytes{owned.mask_bits, owned.byte_length};
}

// The owned planes are checked even when the staged ones are used, so a broken owned layout shows
// up in both cases.
MaskBytes expect_terrain_layout(const TerrainPlanes* staged, const TerrainPlanes& owned) {
    expect_planes_layout(owned);
    if (staged == nullptr) return MaskBytes{owned.mask_bits, owned.byte_length};
    expect_planes_layout(*staged);
    return MaskBytes{staged->mask_bits, staged->byte_length};
}

[[nodiscard]] std::expected<void, std::string> exit_torch_over_current_mask(TurnFlowHooks& hooks, TickWork& work,
                                                                            sim::ActorTable& table, std::size_t slot) {
    // The staged copy wins over the core's terrain when the tick has one; the layouts are checked
    // before the mask is taken.
    const TerrainPlanes* staged = work.context.staged_terrain ? &*work.context.staged_terrain : nullptr;
    (void)expect_terrain_layout(staged, work.core.terrain);
    const sim::MonoMask current = staged != nullptr ? staged->mask() : work.core.terrain.mask();
    return hooks.exit_torch_mode(work, table, slot, current);
}

// Points outside the clip read as clear, and only storage lengths that disagree are an error. The
// mask holds one bit per pixel, lowest bit first: with a stride of 40, x = 19, y = 2 is byte 2 *
// 40 + 19 / 8 = 82, bit 3.
[[nodiscard]] std::expected<bool, std::string> terrain_mask_hit(const sim::MonoMask& mask, std::uint64_t byte_length,
                                                                std::uint64_t packed) {
    if (byte_length != mask.bytes.size() || mask.layout.storage_length != mask.bytes.size())
        return std::unexpected(
            sim::to_string(sim::MaskError{sim::MaskError::Kind::WrongStorageLength, mask.layout.storage_length,
                                          static_cast<std::size_t>(byte_length)}));
    const std::int32_t x = packed_x(packed);
    const std::int32_t y = packed_y(packed);
    if (x < 0) return false;
    const sim::ClipRect& clip = mask.layout.clip;
    if (x < clip.x0 || x >= clip.x1 || y < clip.y0 || y >= clip.y1) return false;
    // A row above the first overflows the unsigned index: clear.
    if (y < 0) return false;
    // Overflow in the product or the sum counts as a clear pixel, like an index past the storage.
    std::uint64_t index = 0;
    if (__builtin_mul_overflow(std::uint64_t{static_cast<std::uint32_t>(y)}, std::uint64_t{mask.layout.stride},
                               &index) ||
        __builtin_add_overflow(index, std::uint64_t{static_cast<std::uint32_t>(x) / 8u}, &index) ||
        index >= byte_length)
        return false;
    const std::uint8_t byte = mask.bytes[static_cast<std::size_t>(index)];
    return ((byte >> (static_cast<std::uint32_t>(x) & 7u)) & 1u) != 0;
}

std::optional<TargetPosition> admit_target_position(std::int32_t x, std::int32_t y,
                                                    const terrain_source::OwnedTerrain& terrain) {
    const std::int64_t width = terrain.width;
    const std::int64_t height = terrain.height;
    // Inside the landscape a point may have a fraction. The limits are multiplied in 64 bits,
    // since a width of 32768 pixels or more in fixed point would not fit a signed 32-bit value.
    if (x >= 0 && x < width * sim::kFixedOne && y >= 0 && y < height * sim::kFixedOne) return TargetPosition{x, y};
    if (!whole(x) || !whole(y) || x < 0) return std::nullopt;
    const std::int64_t column = x >> 16;
    const std::int64_t row = y >> 16;
    // Beyond the edges only whole pixels with x at or above 0 pass. For a landscape of 1000 by 600
    // that means columns up to 992 and rows from -287, or from 0 under a roof, up to 607.
    const std::int64_t highest = terrain.roof != 0 ? 0 : -kRowsAboveWithoutRoof;
    if (column > width - kColumnsShortOfRight || row > height + kRowsBelowBottom || row < highest) return std::nullopt;
    return TargetPosition{x, y};
}

TerrainPlanes copy_terrain_planes(const TerrainPlanes& planes) {
    expect_planes_layout(planes);
    return planes;  // vectors copied; the shared theme texture gains a reference
}

// The collision test gets the staged mask, queued changes included, with the owned planes passed
// beside it. A blocked position is a normal result, not an error, and leaves the position words
// unwritten; they are set only once the slot has been checked too.
[[nodiscard]] std::expected<ActorAdmission, std::string> admit_actor_position(std::size_t slot, std::uint64_t position,
                                                                              PendingTerrainChanges& staged,
                                                                              const LandscapeRef& owned,
                                                                              sim::ActorTable& actors,
                                                                              TerrainRegistry& registry) {
    auto current = staged_terrain_mask(staged, owned);
    if (!current) return std::unexpected(std::move(current.error()));
    auto blocked = registry.registry_collision_at(actors, owned.planes, current->mask(), slot, position);
    if (!blocked) return std::unexpected(std::move(blocked.error()));
    if (*blocked) return ActorAdmission::Blocked;
    if (auto r = check_actor_slot(actors, slot); !r) return std::unexpected(std::move(r.error()));
    auto& words = actors.slots[slot].movement.words;
    words[sim::KelboMovementWords::kX] = static_cast<std::uint32_t>(packed_x(position));
    words[sim::KelboMovementWords::kY] = static_cast<std::uint32_t>(packed_y(position));
    words[sim::KelboMovementWords::kSettled] = 0;  // actor word 450
    return ActorAdmission::Admitted;
}

}  // namespace kx::client::hotseat_match::engine
