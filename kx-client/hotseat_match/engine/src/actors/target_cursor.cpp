// Cursor cells and clicked targets of the active kelbo.
#include "kx/client/hotseat_match/engine/actors/target_cursor.hpp"

#include <cstdlib>

#include "kx/client/hotseat_match/engine/cpu/probe_canvas.hpp"
#include "kx/client/hotseat_match/engine/core/registry_collisions.hpp"
#include "kx/client/hotseat_match/engine/core/terrain_changes.hpp"
#include "kx/client/hotseat_match/engine/core/terrain_queries.hpp"
#include "kx/client/hotseat_match/engine/tools/terrain_tools.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

using Words = sim::KelboMovementWords;

// Reach of the Teleport search in each direction, in whole pixel rows. The failure text of
// clicked_teleport_target quotes the same 31, so the two must change together.
constexpr std::int32_t kTeleportSearchRows = 31;
// Under a roof the upward search may use row 8 but nothing above it: from row 20 it tries 19 down
// to 8 and stops at 7.
constexpr std::int32_t kBorderTopRows = 8;

// Turns the 1-based team and kelbo into a flat slot with eight slots to a team: team 2, kelbo 3
// gives 1 * 8 + 2 = 10.
std::optional<std::size_t> active_slot(const MatchCore& match) {
    const auto& turn = match.state.turn;
    // A zero team or kelbo has to leave here, because subtracting 1u from it below would wrap.
    if (turn.active_owner == 0 || turn.active_team < 1 || turn.active_kelbo < 1) return std::nullopt;
    const std::size_t slot = (turn.active_team - 1u) * 8u + (turn.active_kelbo - 1u);
    if (slot >= sim::kActorSlots) return std::nullopt;
    return slot;
}

// Drops the 16-bit fraction and rounds towards minus infinity, so a point just left of the world
// becomes pixel -1, not 0, and fails the bounds tests.
std::int32_t whole(std::int32_t v) { return v >> 16; }
WorldPoint at(std::int32_t x, std::int32_t y) {
    return {static_cast<std::int32_t>(static_cast<std::uint32_t>(x) << 16),
            static_cast<std::int32_t>(static_cast<std::uint32_t>(y) << 16)};
}

}  // namespace

// Gives no position when the active slot shows no target cursor. Weapons of the terrain cell class
// get the position the world admits, while the others keep the given point if it lies on the
// terrain.
std::optional<WorldPoint> target_cursor_position(const MatchCore& match, TargetWorld& world, WorldPoint point) {
    const auto slot = active_slot(match);
    if (!slot || !match.controls.slots[*slot].target_cursor) return std::nullopt;
    expect_settled_terrain_layout(match.terrain);
    const std::int32_t weapon = match.controls.slots[*slot].selected_weapon;
    // The index is checked before the record is read. A selection such as -1 falls through to the
    // plain bounds test.
    if (weapon >= 0 && static_cast<std::size_t>(weapon) < match.weapons.size() &&
        match.weapons[static_cast<std::size_t>(weapon)].class_byte == kTerrainCellWeaponClass)
        return world.terrain_mask_at(whole(point.x), whole(point.y));
    const std::int32_t x = whole(point.x), y = whole(point.y);
    if (match.terrain.width == 0 || match.terrain.height == 0) return std::nullopt;
    if (x < 0 || y < 0 || x >= match.terrain.width || y >= match.terrain.height) return std::nullopt;
    // The point goes back with its fraction intact, unlike the clicked targets below, which at()
    // rebuilds from whole pixels.
    return point;
}

// Looks for a free row in the clicked column only: first the clicked row, then upwards, then
// downwards. The first free row wins, so with row 100 blocked and rows 90 and 101 free the answer
// is 90, although 101 is nearer.
[[nodiscard]] std::expected<WorldPoint, std::string> clicked_teleport_target(const MatchCore& match, TargetWorld& world,
                                                                             WorldPoint point) {
    const auto slot = active_slot(match);
    if (!slot) return std::unexpected("There is no active clicked-target owner.");
    if (match.actors->slots[*slot].empty()) return std::unexpected("The clicked-target actor is unavailable.");
    expect_settled_terrain_layout(match.terrain);
    const std::int32_t x = whole(point.x);
    const std::int32_t row = whole(point.y);
    // Keeps a failed collision check apart from a blocked row: a blocked row lets the search go
    // on, a failure ends it with that error.
    const auto free_at = [&](std::int32_t r) -> std::expected<bool, std::string> {
        auto blocked = world.kelbo_blocked(*slot, at(x, r));
        if (!blocked) return std::unexpected(std::move(blocked.error()));
        return !*blocked;
    };
    auto here = free_at(row);
    if (!here) return std::unexpected(std::move(here.error()));
    if (*here) return at(x, row);
    for (std::int32_t d = 1; d <= kTeleportSearchRows; ++d) {
        // This leaves only the upward loop, so the rows below are still tried when the roof border
        // cuts the search short.
        if (match.terrain.has_roof() && row - d < kBorderTopRows) break;
        auto up = free_at(row - d);
        if (!up) return std::unexpected(std::move(up.error()));
        if (*up) return at(x, row - d);
    }
    for (std::int32_t d = 1; d <= kTeleportSearchRows; ++d) {
        auto down = free_at(row + d);
        if (!down) return std::unexpected(std::move(down.error()));
        if (*down) return at(x, row + d);
    }
    return std::unexpected("There is no free Teleport position within 31 pixels above or below this point.");
}

// Places the chosen girder image around the point, shifts it inside the world, then requires range
// and no overlap. The result is the centre of the shifted image, which can differ from the clicked
// point.
[[nodiscard]] std::expected<WorldPoint, std::string> clicked_girder_target(const MatchCore& match, TargetWorld& world,
                                                                           WorldPoint point) {
    const auto slot = active_slot(match);
    if (!slot) return std::unexpected("There is no active Girder target owner.");
    const std::uint8_t choice = match.controls.slots[*slot].girder_choice;
    // The choice indexes the girder bank, whose cells run from 0 to 17, so this test must come
    // before the lookup.
    if (choice > 17) return std::unexpected("The selected Girder source image is unavailable.");
    if (!match.girders) return std::unexpected(std::string(kGirderBankUnavailableText));
    const GirderImage image = (*match.girders)[choice];
    if (image.width < 1 || image.height < 1)
        return std::unexpected("The selected Girder source dimensions are invalid.");

    // Centred on the point, then pushed inside the world from each edge.
    std::int32_t left = whole(point.x) - image.width / 2;
    std::int32_t top = whole(point.y) - image.height / 2;
    if (left < 0) left = 0;
    if (left + image.width > kGirderWorldWidth) left = kGirderWorldWidth - image.width;
    if (top < 0) top = 0;
    if (top + image.height > kGirderWorldHeight) top = kGirderWorldHeight - image.height;
    // The centre is taken from the shifted corner. A click at x 5 with an image 30 wide gives left
    // -10, pushed to 0, and so a centre of 15.
    const std::int32_t cx = left + image.width / 2;
    const std::int32_t cy = top + image.height / 2;

    const auto& kelbo = match.actors->slots[*slot];
    // An image larger than the world ends up with a negative corner after the far-edge push, and
    // the corner tests refuse it here.
    bool placed = cx >= 0 && cy >= 0 && cx < match.terrain.width && cy < match.terrain.height && left >= 0 &&
                  top >= 0 && left + image.width <= kGirderWorldWidth && top + image.height <= kGirderWorldHeight &&
                  !kelbo.empty();
    if (placed) {
        const std::int64_t kx = whole(static_cast<std::int32_t>(kelbo.movement.words[Words::kX]));
        const std::int64_t ky = whole(static_cast<std::int32_t>(kelbo.movement.words[Words::kY]));
        // Range is the sum of the horizontal and vertical distances from the kelbo to the girder's
        // top left corner. Kelbo (100, 100) and corner (130, 80) give 30 + 20 = 50.
        const std::int64_t distance = std::llabs(kx - left) + std::llabs(ky - top);
        placed = distance <= match.girder_range;
        if (placed) {
            // Runs only for a girder already in range. A failed check returns its own error, while
            // a real overlap ends in the common refusal below.
            auto overlaps = world.girder_overlaps(choice, left, top);
            if (!overlaps) return std::unexpected(std::move(overlaps.error()));
            placed = !*overlaps;
        }
    }
    if (!placed) return std::unexpected("Girder cannot be placed here (blocked or out of range).");
    return at(cx, cy);
}

// Has three outcomes: an error without a bank, a null pointer for a cell above 17, and otherwise a
// pointer into the match's own bank, so callers must test for null as well as for the error.
std::expected<const GirderImage*, std::string> girder_bank(const MatchCore& match, std::uint8_t cell) {
    if (!match.girders) return std::unexpected(std::string(kGirderBankUnavailableText));
    if (cell > 17) return nullptr;
    return &(*match.girders)[cell];
}

// Teleport wins if both flags are set, and with neither the point comes back unchanged. A refusal
// puts its text in error_slot. Success leaves the slot as it was, so an earlier text stays there.
std::optional<WorldPoint> target_cursor_preview(const MatchCore& match, TargetWorld& world, WorldPoint point,
                                                bool teleport, bool girder, std::optional<std::string>& error_slot) {
    if (!teleport && !girder) return point;
    auto target = teleport ? clicked_teleport_target(match, world, point) : clicked_girder_target(match, world, point);
    if (!target) {
        error_slot = std::move(target.error());
        return std::nullopt;
    }
    return *target;
}

// Takes whole pixels and shifts them back to fixed point for the admission test.
std::optional<WorldPoint> MatchTargetWorld::terrain_mask_at(std::int32_t x, std::int32_t y) {
    const auto admitted = admit_target_position(at(x, y).x, at(x, y).y, match_.terrain);
    if (!admitted) return std::nullopt;
    return WorldPoint{admitted->x, admitted->y};
}

std::expected<bool, std::string> MatchTargetWorld::kelbo_blocked(std::size_t slot, WorldPoint point) {
    return registry_collision_at(
        RegistryInputs{*match_.actors, match_.state.projectiles, match_.state.graves, footprints_, match_.weapons},
        match_.terrain.mask(), slot, pack_position(point.x, point.y));
}

std::expected<bool, std::string> MatchTargetWorld::girder_overlaps(std::uint8_t choice, std::int32_t x,
                                                                   std::int32_t y) {
    return committed_girder_overlaps(match_, GirderFootprintSources{footprints_.kelbo, objects_}, choice, x, y);
}

}  // namespace kx::client::hotseat_match::engine
