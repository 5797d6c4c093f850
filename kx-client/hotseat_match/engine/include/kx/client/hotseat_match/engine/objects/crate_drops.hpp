// Crate drops: building a crate in the world, the assisted drop point near a
// weakened kelbo of a team, the random drop point, the weapon-crate notice,
// and the two places the turn flow drops crates: the crate production at
// the end of a turn and the rain of owed special crates.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>

#include "kx/client/hotseat_match/engine/core/tick.hpp"
#include "kx/sim/drop_points.hpp"

namespace kx::client::hotseat_match::engine {

// The body masks the world-object queries place: the kelbo body and the
// world-object body (none: the queries that need it refuse).
struct WorldFootprints {
    const sim::FootprintMask* kelbo = nullptr;
    const sim::FootprintMask* object = nullptr;
};

using DropPosition = std::pair<std::int32_t, std::int32_t>;  // 16.16

// The terrain planes the tick works with: the staged ones once a step has
// staged them, else the match's.
const TerrainPlanes& terrain_in_use(const TickWork& work);
WorldView world_view(const TickWork& work, const sim::ActorTable& table, const WorldFootprints& footprints);

class NormalCrateContext {
public:
    NormalCrateContext(TickWork& work, sim::ActorTable& table, const WorldFootprints& footprints)
        : work_(work), table_(table), footprints_(footprints) {}

    // Builds a crate at (x, y) (16.16) holding `content` (0 health, 1..48 a
    // weapon, −1 the team flag) and `amount`; `materialise` lets it appear in
    // place instead of floating down from the sky.
    [[nodiscard]] std::expected<void, std::string> construct_crate(std::int32_t x, std::int32_t y, std::int32_t content,
                                                                   std::int32_t amount, bool materialise);
    // A drop point near a weakened kelbo of the team, or none.
    [[nodiscard]] std::expected<std::optional<DropPosition>, std::string> assisted_position(std::uint32_t team);
    [[nodiscard]] std::expected<void, std::string> announce_weapon_crate(std::uint32_t team, std::int32_t content);

private:
    [[nodiscard]] std::expected<std::optional<DropPosition>, std::string> test_drop_column(std::int32_t px,
                                                                                           std::int32_t py);

    TickWork& work_;
    sim::ActorTable& table_;
    const WorldFootprints& footprints_;
};

// The crate point queries of a kelbo's body (the holder).
class CratePoints : public sim::CratePointHost {
public:
    CratePoints(const WorldView& world, std::size_t holder) : world_(world), holder_(holder) {}
    [[nodiscard]] std::expected<sim::GroundAnswer, std::string> ground(std::int32_t x, std::int32_t y, std::int32_t dx,
                                                                       std::int32_t limit) override;
    [[nodiscard]] std::expected<bool, std::string> blocked(std::int32_t x, std::int32_t y) override;

private:
    const WorldView& world_;
    std::size_t holder_;
};

struct BodyDistance {
    bool found = false;
    std::int64_t distance = 0;  // 16.16 Manhattan
};
BodyDistance nearest_body_distance(const sim::ActorTable& actors, const std::vector<MatchProjectile>& objects,
                                   std::int32_t x, std::int32_t y, std::uint32_t class_mask);
// The text of a failed world-object query; none stands for a ground search
// that passed the signed coordinates.
std::string construction_query_error(const std::optional<std::string>& inner);

// The random drop point of `find_drop_point` for the crate body, in 16.16.
[[nodiscard]] std::expected<std::optional<DropPosition>, std::string> random_drop_position(
    TickWork& work, sim::ActorTable& table, const WorldFootprints& footprints, bool on_ground);

// The crate production of the settlement for the next team: whether a crate
// was built.
[[nodiscard]] std::expected<bool, std::string> produce_turn_crate(TickWork& work, sim::ActorTable& table,
                                                                  const WorldFootprints& footprints,
                                                                  std::uint8_t next_team);
// One owed special crate, drawn with `draw`; an empty bag or no drop point
// clears the debt. Whether a crate was built.
[[nodiscard]] std::expected<bool, std::string> drop_owed_special_crate(TickWork& work, sim::ActorTable& table,
                                                                       const WorldFootprints& footprints,
                                                                       std::uint32_t draw);

}  // namespace kx::client::hotseat_match::engine
