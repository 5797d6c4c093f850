// Points in the world as targets: the cursor cell of aimed weapons and the
// clicked targets of the Teleport and the girder, each either a valid target
// for the active kelbo or the sentence that says why not.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "kx/client/hotseat_match/engine/core/match_core.hpp"

namespace kx::client::hotseat_match::engine {

struct WorldPoint {
    std::int32_t x = 0;  // 16.16
    std::int32_t y = 0;
    bool operator==(const WorldPoint&) const = default;
};

// What the target queries ask of the world.
class TargetWorld {
public:
    virtual ~TargetWorld() = default;
    // The terrain mask cell at a pixel (whole pixels), none outside the terrain.
    virtual std::optional<WorldPoint> terrain_mask_at(std::int32_t x, std::int32_t y) = 0;
    // Whether the kelbo of `slot`, placed at the point (16.16), meets the
    // terrain or a registered body.
    [[nodiscard]] virtual std::expected<bool, std::string> kelbo_blocked(std::size_t slot, WorldPoint point) = 0;
    // Whether a girder with its top-left corner at (x, y) overlaps terrain or
    // bodies (whole pixels), or the admission's error text.
    [[nodiscard]] virtual std::expected<bool, std::string> girder_overlaps(std::uint8_t choice, std::int32_t x,
                                                                           std::int32_t y) = 0;
};

struct ProjectileFootprints;
class PreparedFootprints;

// The target queries over the committed match, outside any tick: the
// prepared world's point rule, the registry collision query of the kelbo
// over the committed bodies and landscape, and the read-only Girder
// admission, which never sees the changes a tick queues. `objects` are the
// world objects' footprints (none when the match prepared none).
class MatchTargetWorld final : public TargetWorld {
public:
    MatchTargetWorld(const MatchCore& match, const ProjectileFootprints& footprints, const PreparedFootprints* objects)
        : match_(match), footprints_(footprints), objects_(objects) {}
    std::optional<WorldPoint> terrain_mask_at(std::int32_t x, std::int32_t y) override;
    [[nodiscard]] std::expected<bool, std::string> kelbo_blocked(std::size_t slot, WorldPoint point) override;
    [[nodiscard]] std::expected<bool, std::string> girder_overlaps(std::uint8_t choice, std::int32_t x,
                                                                   std::int32_t y) override;

private:
    const MatchCore& match_;
    const ProjectileFootprints& footprints_;
    const PreparedFootprints* objects_;
};

inline constexpr std::int32_t kGirderWorldWidth = 1920;
inline constexpr std::int32_t kGirderWorldHeight = 696;
inline constexpr std::uint8_t kTerrainCellWeaponClass = 32;
inline constexpr std::string_view kGirderBankUnavailableText = "The Girder resource bank is unavailable.";

// The prepared girder image of a bank cell (0..17); none for a cell past the
// bank, the bank's sentence when the match prepared no girders.
[[nodiscard]] std::expected<const GirderImage*, std::string> girder_bank(const MatchCore& match, std::uint8_t cell);

// The cursor cell of the active kelbo's selected weapon, none without an
// active turn, a cursor or a cell.
std::optional<WorldPoint> target_cursor_position(const MatchCore& match, TargetWorld& world, WorldPoint point);

// The clicked target of the Teleport (`teleport`), the girder (`girder`) or
// the plain point. A refusal leaves its sentence in `error_slot` and gives no
// target; nothing in the match changes.
std::optional<WorldPoint> target_cursor_preview(const MatchCore& match, TargetWorld& world, WorldPoint point,
                                                bool teleport, bool girder, std::optional<std::string>& error_slot);

[[nodiscard]] std::expected<WorldPoint, std::string> clicked_girder_target(const MatchCore& match, TargetWorld& world,
                                                                           WorldPoint point);
[[nodiscard]] std::expected<WorldPoint, std::string> clicked_teleport_target(const MatchCore& match, TargetWorld& world,
                                                                             WorldPoint point);

}  // namespace kx::client::hotseat_match::engine
