// The match world, step by step in the order its texts are checked.
#include "kx/client/hotseat_match/preparation/match_world.hpp"

#include <algorithm>
#include <numeric>

#include <fmt/format.h>

#include "kx/client/hotseat_match/preparation/resource_schedule.hpp"
#include "kx/client/hotseat_match/preparation/terrain_friction.hpp"
#include "kx/client/hotseat_match/resources/load_match_resources.hpp"
#include "kx/client/hotseat_match/resources/world_object_resources.hpp"

namespace kx::client::hotseat_match::preparation {
namespace {

std::unexpected<std::string> fail(std::string text) { return std::unexpected(std::move(text)); }

std::uint64_t low_byte(std::int32_t word) { return static_cast<std::uint32_t>(word) & 0xFFu; }

// Every weapon names its physical slot, and no slot twice.
std::expected<void, std::string> check_weapon_ids(std::span<const configuration::MatchWeapon> weapons) {
    std::array<bool, 49> seen{};
    for (const configuration::MatchWeapon& w : weapons) {
        if (w.id == 0) return fail("The crate health/sentinel grammar is not a weapon profile.");
        if (w.id < seen.size() && seen[w.id]) return fail(fmt::format("Duplicate prepared physical weapon {}.", w.id));
        if (w.id < seen.size()) seen[w.id] = true;
    }
    return {};
}

}  // namespace

std::uint64_t pack_world_object_options(const formats::RuleConfiguration& rules) {
    const std::uint64_t word31 = rules.extended() ? low_byte(rules.word(31)) : 0;
    return low_byte(rules.word(23)) | low_byte(rules.word(24)) << 8 | low_byte(rules.word(25)) << 16 |
           low_byte(rules.word(27)) << 24 | low_byte(rules.word(4)) << 32 | low_byte(rules.word(5)) << 40 |
           word31 << 48 | ((20 * low_byte(rules.word(26))) & 0xFFu) << 56;
}

std::expected<PreparedHotseatStart, std::string> prepare_match_world(
    const MatchWorldInputs& in, std::optional<resources::PreparedMatchResources> cached) {
    const bool loaded = !cached;
    PreparedHotseatStart start;
    start.terrain_path = in.terrain_path;
    start.sprite_archive_path = in.sprite_archive;
    if (cached) {
        start.resources = std::move(*cached);
    } else {
        auto r = resources::load_match_resources(
            in.reads, {std::string(in.terrain_path), std::string(in.sprite_archive)}, in.preloaded, true);
        if (!r) return fail(std::move(r.error()));
        start.resources = std::move(*r);
    }
    resources::PreparedMatchResources& r = start.resources;

    if (!in.shell.option_scheme || !in.shell.option_projection) return fail("Select an option scheme before starting.");
    const auto rules = formats::RuleConfiguration::validate(*in.shell.option_scheme);
    if (!rules) return fail(to_string(rules.error()));
    const auto friction = settle_friction(in.reads, r, *rules, in.default_friction);
    if (!friction) return fail(friction.error());
    auto setup = configuration::CheckedHotseatSetup::from_setup(in.shell, in.selection, in.options, *friction);
    if (!setup) return fail(std::move(setup.error()));
    start.setup = std::move(*setup);
    configuration::CheckedHotseatSetup& s = start.setup;
    if (s.match_menu_scope == 0 && !r.short_label) r.short_label = "Sec";

    auto order = order_runtime_teams(s, in.request, in.selection.seed, in.fallback_seed);
    if (!order) return fail(std::move(order.error()));
    start.order = *order;
    const ScheduleInputs schedule{r, in.reads, in.terrain_path, in.sprite_archive, in.preloaded};
    if (loaded)
        if (auto ok = read_common_scene(schedule, s.teams.size()); !ok) return fail(ok.error());

    if (auto ok = check_weapon_ids(s.weapons); !ok) return fail(ok.error());
    start.world_object_options = pack_world_object_options(*rules);
    if (auto ok = resources::read_world_object_resources(r, in.reads, {in.sprite_archive, in.terrain_path, in.preloaded},
                                                         {start.world_object_options});
        !ok)
        return fail(ok.error());
    if (loaded)
        if (auto ok = read_weapon_resources(schedule, s.weapons, s.force_borders); !ok) return fail(ok.error());

    const std::size_t occupied = std::accumulate(s.roster.count.begin(), s.roster.count.end(), std::size_t{0});
    if (occupied > kSharedRegistryEntries)
        return fail("The original 256-entry shared physical registry cannot contain this initial world.");
    if (s.previous_team >= 7 || s.turn_seconds == 0) return fail("Could not initialize the selected turn configuration.");
    start.turns = {s.turn_seconds, s.retreat_seconds, s.previous_team};
    start.identity.seed = in.selection.seed.value_or(in.fallback_seed);
    start.identity.seedless = in.selection.seed ? 0 : 2;
    return start;
}

}  // namespace kx::client::hotseat_match::preparation
