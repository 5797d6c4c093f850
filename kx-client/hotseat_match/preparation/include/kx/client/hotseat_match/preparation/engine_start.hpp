// The hand-over from preparation to the engine: the match's collision
// footprints as the engine's masks, and the engine's own start record built
// from an immutable prepared start (every owned part copied, so one prepared
// start can begin any number of matches).
#pragma once

#include <memory>
#include <optional>

#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/preparation/prepared_start.hpp"
#include "kx/sim/dry_motion.hpp"

namespace kx::client::hotseat_match::preparation {

// A footprint as the engine's mask: a view into the footprint's bits, with
// its top-left pixel relative to the anchor as the origin.
sim::FootprintMask footprint_mask(const resources::AnchoredFootprint& footprint);

// The footprints one match runs with, viewing the resources they came from
// (which must outlive them): the kelbo body for every footprint class, the
// plain projectile, and the world objects' body when it was read.
struct EngineFootprints {
    sim::KelboFootprints kelbo;
    sim::FootprintMask projectile;
    std::optional<sim::FootprintMask> object;
};
EngineFootprints engine_footprints(const resources::PreparedMatchResources& resources);

// The engine's rule values of a checked setup in runtime order.
engine::RuleConfiguration engine_rules(const configuration::CheckedHotseatSetup& setup);

// The computer players' weapon knowledge of a checked setup: one entry per
// descriptor of its CPU profile; none when every team is human.
std::shared_ptr<const engine::ai::CpuWeaponTable> cpu_weapons(const configuration::CheckedHotseatSetup& setup);

// The engine's record of one checked weapon, with what its weapon commands
// read; `word_50` is the descriptor's action word of the weapon's slot.
engine::PreparedWeaponRecord engine_weapon_record(const configuration::MatchWeapon& weapon, std::int32_t word_50);

// What a launch of the weapon flies and explodes with, for the thrown and
// fired projectiles (with their children); none for every other family.
std::optional<engine::ProjectileDescriptor> projectile_descriptor(const configuration::MatchWeapon& weapon);
// A strike's part of the weapon commands: its family, the exemption word
// (GAME 0x4c) and its carrier settings.
engine::WeaponCommandProfile::Strike strike_command_profile(const configuration::StrikeProfile& profile);
// What a strike payload's contacts do, met by the footprint `selector`.
engine::StrikeContactProfile strike_contact_profile(const configuration::StrikeProfile& profile,
                                                    std::uint32_t selector);
// The payload a strike's carrier drops; none without a flight profile.
std::optional<engine::ProjectileDescriptor> strike_payload_descriptor(const configuration::MatchWeapon& weapon);

// The engine's start of a local match from the prepared start.
engine::PreparedHotseatStart engine_start(const PreparedHotseatStart& start);

}  // namespace kx::client::hotseat_match::preparation
