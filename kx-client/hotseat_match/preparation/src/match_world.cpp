// The match world, step by step in the order its texts are checked.
#include "kx/client/hotseat_match/preparation/match_world.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "kx/base/debug_form.hpp"
#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/configuration/settings_view.hpp"
#include "kx/client/hotseat_match/engine/objects/initial_hazards.hpp"
#include "kx/client/hotseat_match/preparation/engine_start.hpp"
#include "kx/client/hotseat_match/preparation/resource_schedule.hpp"
#include "kx/client/hotseat_match/preparation/terrain_friction.hpp"
#include "kx/client/hotseat_match/presentation/theme_presentation.hpp"
#include "kx/client/hotseat_match/resources/load_match_resources.hpp"
#include "kx/client/hotseat_match/resources/world_object_resources.hpp"

namespace kx::client::hotseat_match::preparation {
namespace {

// Builds the whole starting state of a match from the shell's settings, a terrain and a sprite
// archive, and gives up with a text at the first check that fails. prepare_match_world drives the
// rest: resources, then friction and the checked setup, then team order, crate weapons and the
// packed options word, then placement. One PlacementPool goes from place_revivo to
// place_initial_world, so the world objects can use only the keys the first step left. The rule
// words come from the option scheme and the crate listing from the weapon settings, and both must
// be present before anything is placed. The result owns its resources, its setup and the placed
// world together.
std::uint64_t low_byte(std::int32_t word) { return static_cast<std::uint32_t>(word) & 0xFFu; }

// The crate values the weapon settings list: scheme fields 2 and 3 and GAME
// setting 0x4c of every slot.
[[nodiscard]] std::expected<sim::CrateSettingsListing, std::string> crate_settings_listing(
    const configuration::ShellSetupState& shell) {
    // Two layers are unwrapped here. The outer one tells whether weapon settings exist at all; the
    // inner one holds either the settings or an error whose GAME offset goes into the message in
    // hexadecimal.
    if (!shell.weapon_settings) return fail("Crate weapons are unavailable.");
    if (!*shell.weapon_settings)
        return fail(fmt::format("Weapon setting at GAME {:#x} divides by zero; executable setting view unavailable",
                                shell.weapon_settings->error().offset));
    const configuration::GameSettingsView view(**shell.weapon_settings);
    sim::CrateSettingsListing listing;
    // Slot 0 is filled as well, so the listing can be indexed directly by weapon id with no shift.
    for (std::uint8_t slot = 0; slot < sim::kCrateWeaponEntries; ++slot) {
        listing.weight[slot] = view.field(slot, 2);
        listing.quantity[slot] = view.field(slot, 3);
        listing.descriptor_flag[slot] = view.game(slot, 0x4c);
    }
    return listing;
}

// The crate weapons: the special weapons of the crate weight table when the
// scheme turns secret weapons on, and every team's ordinary candidates of
// both crate kinds (the second with the override flags) when crates drop.
// The special ones are those the match's special crates and their rain can
// hold: the slots whose descriptor flag (GAME 0x4c) enables them.
std::array<bool, sim::kCrateWeaponEntries> mark_crate_weapons(const configuration::CheckedHotseatSetup& s,
                                                              const sim::CrateTables& tables,
                                                              const formats::RuleConfiguration& rules) {
    std::array<bool, sim::kCrateWeaponEntries> marked{};
    // Only candidates of kind 1 name a weapon, and the size test keeps a larger id from writing
    // past the array. Marking twice changes nothing, so a weapon offered by several teams or in
    // both passes still becomes one entry.
    const auto mark = [&](const sim::CrateCandidates& candidates) {
        for (std::size_t i = 0; i < candidates.count; ++i) {
            const sim::CrateCandidate& c = candidates.entries[i];
            if (c.kind == 1 && c.weapon < marked.size()) marked[c.weapon] = true;
        }
    };
    // This comes before the early return below, so the special weapons stay marked even when rule
    // word 23 is zero and no ordinary candidates are gathered.
    if (s.secret_weapons) mark(sim::crate_weight_table(tables.descriptor_flag, true));
    if (rules.word(23) == 0) return marked;
    // The stock differs from team to team, so candidates are worked out per team and joined: one
    // team that can draw a weapon is enough to have it marked.
    for (std::size_t t = 0; t < s.teams.size(); ++t) {
        sim::CrateSettingsView view;
        for (std::size_t w = 0; w < sim::kCrateWeaponEntries; ++w) {
            // An unlimited stock (255, read as a signed byte) needs no crate.
            view.sign[w] = static_cast<std::int8_t>(s.initial_inventory[t][w]);
            view.weights[w] = tables.weight[w];
            // A nonzero flag becomes 1 whatever its value, so a flag of 4 counts the same as a
            // flag of 1.
            view.overrides[w] = tables.descriptor_flag[w] != 0 ? 1 : 0;
        }
        for (const bool overrides : {false, true}) {
            view.use_overrides = overrides;
            mark(sim::ordinary_crate_candidates(view));
        }
    }
    return marked;
}

// Appends every marked slot not yet in the list, in slot order, checked as
// the setup checks its own weapons.
[[nodiscard]] std::expected<void, std::string> append_crate_weapons(
    configuration::CheckedHotseatSetup& s, const std::array<bool, sim::kCrateWeaponEntries>& marked,
    const formats::GameWeaponSettings& settings, std::uint8_t option_word_13) {
    const configuration::GameSettingsView view(settings);
    // Slot 0 is left out because check_weapon_ids treats id 0 as no weapon, and that check has
    // already run over the list when this loop appends to it.
    for (std::uint8_t slot = 1; slot < marked.size(); ++slot) {
        if (!marked[slot]) continue;
        // Skipping listed ids keeps the list free of duplicates. A weapon the setup already holds
        // keeps its own checked entry and its place in the list.
        if (std::ranges::any_of(s.weapons, [&](const configuration::MatchWeapon& w) { return w.id == slot; })) continue;
        // Slots 29 to 32 go through the attached tool check, which also needs option word 13; slot
        // 31 takes that path, slot 33 the ordinary one. A failure in either ends the whole
        // preparation, with the slot number in the text.
        auto weapon = slot >= 29 && slot <= 32
                          ? configuration::check_attached_tool(settings, slot, s.initial_inventory, option_word_13)
                          : configuration::check_weapon_settings(view, slot, s.initial_inventory);
        if (!weapon) return fail(fmt::format("Crate capability {}: {}", slot, weapon.error()));
        s.weapons.push_back(std::move(*weapon));
    }
    return {};
}

// The revivo placed from the terrain's keys and dropped onto it; the pool
// keeps the keys left for the initial world objects.
[[nodiscard]] std::expected<std::unique_ptr<sim::ActorTable>, std::string> place_revivo(
    const resources::PreparedMatchResources& r, const configuration::CheckedHotseatSetup& s, bool jump_flag,
    std::uint32_t seed, sim::PlacementPool& pool) {
    sim::RosterConfiguration configuration;
    configuration.health = s.roster.health;
    configuration.counts = s.roster.count;
    // A local copy that the placement draws from. The caller's seed stays as it was and is the
    // value that goes into the start's identity.
    std::uint32_t random = seed;
    const auto roster = sim::place_roster(configuration, pool, random);
    if (!roster) return fail(fmt::format("Could not place the selected revivo: {}", debug_form(roster.error())));

    // The array starts zeroed and the slot index is kept, so roster entry 5 becomes placement 5
    // and an empty roster entry leaves a zero placement behind instead of closing the gap.
    std::array<sim::spawn::StartPlacement, sim::kActorSlots> placements{};
    for (std::size_t slot = 0; slot < placements.size(); ++slot) {
        const sim::RosterEntry& e = roster->entries[slot];
        if (e.occupancy == sim::occupancy::kEmpty) continue;
        placements[slot] = sim::spawn::StartPlacement{e.x, e.y, e.health, e.damage_total, e.facing, e.team, e.kelbo, 0};
    }
    sim::MovementTerrain view;
    view.terrain = r.terrain.mask();
    view.footprint = footprint_mask(r.body_footprint);
    view.class_mask = ~0u;
    sim::spawn::SpawnParameters parameters;
    parameters.poses = r.movement;
    parameters.gravity = static_cast<std::int32_t>(s.gravity);
    parameters.fall_damage_factor = s.fall_damage;
    parameters.contact_percent = s.friction;
    parameters.jump_flag = jump_flag ? 1u : 0u;
    // The placement's draws go before the match's: the state they leave
    // seeds the match random source.
    auto table = sim::spawn::initialize_movement(placements, {0, 0, random}, view, parameters);
    if (!table)
        return fail(fmt::format("Could not initialize revivo on this terrain: spawn result {} at placement {}",
                                table.error().code, table.error().index));
    return std::move(*table);
}

// Lays the initial mines (from the keys the revivo left) and fills the crate
// state through the engine's own construction of them.
[[nodiscard]] std::expected<PlacedWorld, std::string> place_initial_world(const PreparedHotseatStart& start,
                                                                          std::unique_ptr<sim::ActorTable> actors,
                                                                          sim::CrateSettingsListing listing,
                                                                          bool restrict_special,
                                                                          sim::PlacementPool& pool) {
    // A scratch start with just the terrain and the actors. The real start is const here; the
    // caller stores the returned PlacedWorld in it.
    PreparedHotseatStart placed_start;
    placed_start.resources.terrain = start.resources.terrain;
    placed_start.placed.actors = std::move(actors);
    engine::PreparedHotseatStart world = engine_start(placed_start);
    // world_footprints below only points into this local, so it has to live until
    // prepare_initial_world_objects returns. When there is no object footprint, a null pointer is
    // passed in its place.
    const EngineFootprints footprints = engine_footprints(start.resources);
    const engine::WorldFootprints world_footprints{&footprints.kelbo.by_class[0],
                                                   footprints.object ? &*footprints.object : nullptr};
    engine::InitialWorldSettings settings;
    settings.listing = std::move(listing);
    settings.restrict_special = restrict_special;
    settings.configuration = {start.world_object_options};
    if (auto ok = engine::prepare_initial_world_objects(world, settings, pool, world_footprints); !ok)
        return fail(std::move(ok.error()));
    // The actors parameter was moved away above, so the result has to take the actors out of
    // world, along with the projectiles, the initial objects and the crate state.
    return PlacedWorld{std::move(world.actors), std::move(world.projectiles), std::move(world.initial_world_objects),
                       std::move(world.crates), std::move(world.world)};
}

// A mission's two teams: exactly the sizes and start the mission names, each
// team still the player's (slot 0) or the computer's (slot 1), with the
// mission's starting health in every place, and the mission's menu scope.
std::expected<void, std::string> apply_mission_record(configuration::CheckedHotseatSetup& s,
                                                      const configuration::SupportedMatchOptions& options,
                                                      const MissionRecord& mission) {
    // The options list six team sizes, so the four places a mission does not use must be zero: a
    // mission of 4 against 4 matches only 4, 4, 0, 0, 0, 0. The first team has to be 0 when the
    // player starts and 1 otherwise.
    const std::array<std::uint8_t, 6> sizes{mission.revivo[0], mission.revivo[1], 0, 0, 0, 0};
    if (s.teams.size() != 2 || options.revivo_per_team != sizes || options.first_team != (mission.player_first ? 1 : 0))
        return fail("The retained mission roster or starting-order override changed.");
    for (std::size_t t = 0; t < s.teams.size(); ++t) {
        // Health follows the selected slot, not the team's position: if team 0 has slot 1, its
        // places get health[1]. The range test has to come before the slot is used as an index.
        const std::uint64_t slot = s.teams[t].selected_slot;
        if (slot > 1) return fail("The mission team lost its selected human/CPU identity.");
        s.roster.health[t].fill(mission.health[slot]);
    }
    s.match_menu_scope = 2;
    return {};
}

}  // namespace

// Ids are bytes: every value is tracked, the out-of-range ones too, so a
// repeated id is never let through.
std::expected<void, std::string> check_weapon_ids(std::span<const configuration::MatchWeapon> weapons) {
    std::array<bool, 256> seen{};
    for (const configuration::MatchWeapon& w : weapons) {
        if (w.id == 0) return fail("The crate health/sentinel grammar is not a weapon profile.");
        if (seen[w.id]) return fail(fmt::format("Duplicate prepared physical weapon {}.", w.id));
        seen[w.id] = true;
    }
    return {};
}

// Actors and world objects share one registry, so their sum is limited and not each count alone.
// With the 256 entries the text names, 48 actors and 208 objects fit, and one more object fails.
std::expected<void, std::string> check_shared_registry(std::size_t occupied_slots, std::size_t world_objects) {
    if (occupied_slots + world_objects > kSharedRegistryEntries)
        return fail("The original 256-entry shared physical registry cannot contain this initial world.");
    return {};
}

// Accepts a previous team from 0 to 6 and a turn of at least one second. The retreat time is
// passed on as it is, zero included.
std::expected<TurnConfiguration, std::string> turn_configuration(const configuration::CheckedHotseatSetup& s) {
    if (s.previous_team >= 7 || s.turn_seconds == 0)
        return fail("Could not initialize the selected turn configuration.");
    return TurnConfiguration{s.turn_seconds, s.retreat_seconds, s.previous_team};
}

// Packs eight rule words into one byte each, from the lowest byte up: words 23, 24, 25, 27, 4, 5
// and 31, then twenty times word 26. Only the low byte of a word counts, so 0x1FF is packed as
// 0xFF.
std::uint64_t pack_world_object_options(const formats::RuleConfiguration& rules) {
    // Word 31 is read only from an extended configuration; otherwise its byte is 0.
    const std::uint64_t word31 = rules.extended() ? low_byte(rules.word(31)) : 0;
    // low_byte returns 64 bits, which the shifts by 32 and more depend on. In the top byte a word
    // 26 of 5 gives 100, while 13 gives 260 and is stored as 4.
    return low_byte(rules.word(23)) | low_byte(rules.word(24)) << 8 | low_byte(rules.word(25)) << 16 |
           low_byte(rules.word(27)) << 24 | low_byte(rules.word(4)) << 32 | low_byte(rules.word(5)) << 40 |
           word31 << 48 | ((20 * low_byte(rules.word(26))) & 0xFFu) << 56;
}

// With cached resources the common scene and weapon reads are skipped, but the settings are
// checked and the world is placed again. The cached value is received by value and moved from.
// cluster_working_copy may be null and is written only once nothing can fail any more.
[[nodiscard]] std::expected<PreparedHotseatStart, std::string> prepare_match_world(
    const MatchWorldInputs& in, std::optional<resources::PreparedMatchResources> cached,
    std::optional<resources::ClusterTerrain>* cluster_working_copy) {
    // Two later steps depend on this flag: the common scene and the weapon reads run only for
    // freshly loaded resources.
    const bool loaded = !cached;
    PreparedHotseatStart start;
    start.terrain_path = in.terrain_path;
    start.sprite_archive_path = in.sprite_archive;
    if (cached) {
        start.resources = std::move(*cached);
    } else {
        auto r = resources::load_match_resources(in.reads,
                                                 {std::string(in.terrain_path), std::string(in.sprite_archive)},
                                                 in.preloaded, true, presentation::theme_presentation());
        if (!r) return fail(std::move(r.error()));
        start.resources = std::move(*r);
    }
    // An alias into start, so everything the later reads add ends up in the returned value.
    resources::PreparedMatchResources& r = start.resources;

    if (!in.shell.option_scheme || !in.shell.option_projection) return fail("Select an option scheme before starting.");
    const auto rules = formats::RuleConfiguration::validate(*in.shell.option_scheme);
    if (!rules) return fail(to_string(rules.error()));
    // Friction has to be settled first because from_setup takes it as an input, and place_revivo
    // later uses the setup's value as the contact percentage.
    const auto friction = settle_friction(in.reads, r, *rules, in.default_friction);
    if (!friction) return fail(friction.error());
    auto setup = configuration::CheckedHotseatSetup::from_setup(in.shell, in.selection, in.options, *friction);
    if (!setup) return fail(std::move(setup.error()));
    start.setup = std::move(*setup);
    configuration::CheckedHotseatSetup& s = start.setup;
    // The mission changes the starting health and the menu scope, so it has to be applied before
    // the scope is tested for the label below and before place_revivo reads the health.
    if (in.mission)
        if (auto ok = apply_mission_record(s, in.options, *in.mission); !ok) return fail(ok.error());
    start.mission = in.mission.has_value();
    if (s.match_menu_scope == 0 && !r.short_label) r.short_label = "Sec";

    auto order = order_runtime_teams(s, in.request, in.selection.seed, in.fallback_seed);
    if (!order) return fail(std::move(order.error()));
    start.order = *order;
    const ScheduleInputs schedule{r, in.reads, in.terrain_path, in.sprite_archive, in.preloaded};
    if (loaded)
        if (auto ok = read_common_scene(schedule, s.teams.size()); !ok) return fail(ok.error());
    // Success here also proves that both layers of the weapon settings hold a value, which the
    // double dereference in the append_crate_weapons call relies on.
    auto listing = crate_settings_listing(in.shell);
    if (!listing) return fail(std::move(listing.error()));
    const auto marked = mark_crate_weapons(s, sim::read_crate_tables(*listing), *rules);

    if (auto ok = check_weapon_ids(s.weapons); !ok) return fail(ok.error());
    if (auto ok =
            append_crate_weapons(s, marked, **in.shell.weapon_settings, static_cast<std::uint8_t>(rules->word(13)));
        !ok)
        return fail(ok.error());
    start.world_object_options = pack_world_object_options(*rules);
    // Keeps the lower 56 bits and replaces the top byte, so a mission's own value takes the place
    // of the one derived from rule word 26.
    if (in.mission)
        start.world_object_options = (start.world_object_options & 0x00FF'FFFF'FFFF'FFFFull) |
                                     std::uint64_t{in.mission->world_object_byte} << 56;
    // Unlike the reads around it, this step also runs for cached resources, with the options word
    // just completed.
    if (auto ok = resources::read_world_object_resources(
            r, in.reads, {in.sprite_archive, in.terrain_path, in.preloaded}, {start.world_object_options});
        !ok)
        return fail(ok.error());
    // Has to follow append_crate_weapons, so that weapons found only in crates get their resources
    // too.
    if (loaded)
        if (auto ok = read_weapon_resources(schedule, s.weapons, s.force_borders); !ok) return fail(ok.error());

    // The test is whether a seed was selected, not its value, so a selected seed of 0 is used as
    // 0.
    const std::uint32_t seed = in.selection.seed.value_or(in.fallback_seed);
    std::vector<std::int32_t> keys;
    // The loop ends at the smaller of the stated count and the array's size, so a count beyond the
    // array reads nothing past its end.
    for (std::size_t k = 0; k < r.terrain.placement_keys.count && k < r.terrain.placement_keys.keys.size(); ++k)
        keys.push_back(static_cast<std::int32_t>(r.terrain.placement_keys.keys[k]));
    auto pool = sim::PlacementPool::create(keys);
    if (!pool) return fail(fmt::format("Terrain placement keys are unavailable: {}", debug_form(pool.error())));
    auto actors = place_revivo(r, s, rules->word(29) != 0, seed, *pool);
    if (!actors) return fail(std::move(actors.error()));
    auto placed = place_initial_world(start, std::move(*actors), std::move(*listing), s.secret_weapons, *pool);
    if (!placed) return fail(std::move(placed.error()));
    start.placed = std::move(*placed);

    std::size_t occupied = 0;
    for (const sim::PreparedControl& slot : start.placed.actors->slots) occupied += slot.empty() ? 0 : 1;
    if (auto ok = check_shared_registry(occupied, start.placed.projectiles.size()); !ok) return fail(ok.error());
    auto turns = turn_configuration(s);
    if (!turns) return fail(std::move(turns.error()));
    start.turns = *turns;

    // The cluster terrain only served to build the cluster landscape: the
    // start goes without it, the caller may keep it with its resources.
    if (cluster_working_copy) *cluster_working_copy = std::move(r.cluster_terrain);
    // A moved-from optional still counts as filled, so the explicit reset is needed for the start
    // to really go without it.
    r.cluster_terrain.reset();
    start.identity.seed = seed;
    // The value is 0 when the seed was selected and 2 when the fallback seed was used.
    start.identity.seedless = in.selection.seed ? 0 : 2;
    return start;
}

}  // namespace kx::client::hotseat_match::preparation
