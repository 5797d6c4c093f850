// The initial hazards of a match: the mines (and oil drums) that lie on the
// landscape from the start, settled on the ground and written as world-object
// records of the prepared start, and the ground-slope estimate that turns a
// mine to lie along the ground.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "kx/client/hotseat_match/engine/objects/crate_drops.hpp"
#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/sim/crate_rules.hpp"

namespace kx::client::hotseat_match::engine {

inline constexpr std::int32_t kMaxGroundSearch = 64;

// The slope of the ground under (x, y) (16.16) in 16.16 pixels of height per
// column, positive when it falls toward the right; none when the point is
// not on the ground or nothing could be measured.
[[nodiscard]] std::expected<std::optional<std::int32_t>, std::string> ground_slope(const WorldView& world,
                                                                                   const sim::FootprintMask& body,
                                                                                   std::int32_t x, std::int32_t y,
                                                                                   std::int32_t limit);

// The profile of a mine that lies on the landscape from the start: it looks
// 48 pixels around for revivo and bodies of categories 9, 10 and 12, is armed
// at once and goes off with power 50 once its fuse (the request's) runs out.
inline constexpr std::int32_t kInitialMineRadius = 48;
inline constexpr std::uint32_t kInitialMineProximityMask = 5632;
inline constexpr std::int32_t kInitialMinePower = 50;
MineFamilyState initial_mine_state(std::int32_t fuse_ms);

// The settings every mine's body is made with, an initial or a placed one:
// full gravity, no wind, bouncing back 0.6 of its speed and colliding as a
// mine (0xE44200); `fuse_ms` is its fuse.
BodyProfile mine_body_settings(std::int32_t fuse_ms);

// The body of an initial mine lying at (x, y): a loose body under the full
// gravity and out of the wind, bouncing back 0.6 of its speed, colliding as
// a mine (0xE44200) and at rest until something moves it; its fuse is the
// request's. `friction_percent` is the match's contact friction.
BallisticBody initial_mine_body(std::int32_t x, std::int32_t y, std::int32_t fuse_ms, std::uint8_t friction_percent);

// The body of an initial oil drum lying at (x, y): a loose body under the
// full gravity and out of the wind, bouncing back half its speed and
// colliding as a drum (0x444600), at rest until something moves it.
BallisticBody initial_drum_body(std::int32_t x, std::int32_t y, std::uint8_t friction_percent);

// `InitialConstruction::construct_initial` over a prepared start.
class InitialConstructionHost : public sim::InitialHazardHost {
public:
    InitialConstructionHost(PreparedHotseatStart& start, const WorldFootprints& footprints)
        : start_(start), footprints_(footprints) {}
    [[nodiscard]] std::expected<void, std::string> construct_initial(const sim::InitialConstruction& request) override;

private:
    PreparedHotseatStart& start_;
    const WorldFootprints& footprints_;
};

// What match preparation hands over for the initial world objects.
struct InitialWorldSettings {
    std::expected<sim::CrateSettingsListing, sim::CrateSettingsFault> listing = sim::CrateSettingsListing{};
    bool restrict_special = false;
    sim::InitialObjectsConfiguration configuration;
    std::span<const sim::InitialConstruction> oil_drums;  // placed after the mines
};

// The crate settings of the packed world-object options: byte 0 the crate
// chance and byte 1 the intelligent-crate chance (percent), byte 2 the health
// a health crate gives, which is also the health difference (a third of what
// a team must lag behind) that makes a crate intelligent, and byte 3 the
// secret-weapon switch that lets special crates drop.
void apply_crate_options(CrateState& crates, sim::InitialObjectsConfiguration options);

// Builds the crate state (with the crate settings of the options) and the
// mine deck of the start and lays its initial mines (from the placement
// pool) and oil drums, with the start's random state. A failure leaves the start unusable: the match does not begin.
[[nodiscard]] std::expected<void, std::string> prepare_initial_world_objects(PreparedHotseatStart& start,
                                                                             const InitialWorldSettings& settings,
                                                                             sim::PlacementPool& pool,
                                                                             const WorldFootprints& footprints);

}  // namespace kx::client::hotseat_match::engine
