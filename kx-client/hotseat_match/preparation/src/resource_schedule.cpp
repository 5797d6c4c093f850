// The read schedule: fixed lists in a fixed order, under the conditions the
// team count and the weapon list set.
#include "kx/client/hotseat_match/preparation/resource_schedule.hpp"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/resources/common_bubbles.hpp"
#include "kx/client/hotseat_match/resources/footprint_sets.hpp"
#include "kx/client/hotseat_match/resources/match_resource_reads.hpp"
#include "kx/client/hotseat_match/resources/request_tables.hpp"
#include "kx/client/hotseat_match/resources/sprite_catalogue.hpp"
#include "kx/client/hotseat_match/resources/terrain_tool_resources.hpp"
#include "kx/client/hotseat_match/resources/world_object_resources.hpp"
#include "kx/sim/spawn.hpp"

namespace kx::client::hotseat_match::preparation {
namespace {

namespace res = resources;
using configuration::MatchWeapon;
using res::RequestTable;
using res::SpriteRequest;

// Reads the sprites, masks and poses a match needs into the prepared resources and stops at the
// first failure. read_common_scene covers what depends on the team count alone.
// read_weapon_resources first reads what the weapon list as a whole calls for, then goes through
// the weapons one by one, and ends with the back poses and the terrain borders. The steps keep no
// state of their own: they work on the resources and reads in ScheduleInputs, so a pose can be
// looked up only after the step that read its sprite.
constexpr std::uint32_t kCrossCount = 18;
constexpr std::uint32_t kDrownPose = 17;
constexpr std::uint8_t kGirder = 27;
constexpr std::uint8_t kNuclearBomb = 47;

// Three groups of six, with the variants in the same order in each group. read_common_scene picks
// entries by k % 6, so moving one would give a team position the wrong cross.
constexpr SpriteRequest kCrosses[] = {
    {575, "data\\spr\\crossr1.spr"}, {576, "data\\spr\\crossb1.spr"}, {577, "data\\spr\\crossg1.spr"},
    {578, "data\\spr\\crossy1.spr"}, {579, "data\\spr\\crossp1.spr"}, {580, "data\\spr\\crossc1.spr"},
    {581, "data\\spr\\crossr2.spr"}, {582, "data\\spr\\crossb2.spr"}, {583, "data\\spr\\crossg2.spr"},
    {584, "data\\spr\\crossy2.spr"}, {585, "data\\spr\\crossp2.spr"}, {586, "data\\spr\\crossc2.spr"},
    {587, "data\\spr\\crossr3.spr"}, {588, "data\\spr\\crossb3.spr"}, {589, "data\\spr\\crossg3.spr"},
    {590, "data\\spr\\crossy3.spr"}, {591, "data\\spr\\crossp3.spr"}, {592, "data\\spr\\crossc3.spr"},
};
// Ties the table to the bound of the loop that walks it; a row added or removed without changing
// the count stops the build.
static_assert(std::size(kCrosses) == kCrossCount);

// The projectile sprites by physical weapon id: data sprites, then the
// water-archive copies.
struct ProjectileSprites {
    std::uint8_t id;
    std::array<SpriteRequest, 4> data;
    // The counts give the used front part of each four-place array. The places behind it are empty
    // requests and must not be passed on.
    std::size_t data_count;
    std::array<SpriteRequest, 4> archive;
    std::size_t archive_count;
};
// The two counts are separate because the lists can differ in length: id 8 has two data sprites
// but one archive copy. Ids 7 and 33 use the same sprite, and each id has at most one row.
constexpr ProjectileSprites kProjectiles[] = {
    {2, {{{477, "data\\spr\\hmissil2.spr"}}}, 1, {{{549, "hmissil2.spr"}}}, 1},
    {3,
     {{{486, "data\\spr\\mortar.spr"}, {488, "data\\spr\\clustlet.spr"}}},
     2,
     {{{558, "mortar.spr"}, {560, "clustlet.spr"}}},
     2},
    {4,
     {{{462, "data\\spr\\pigeonr0.spr"},
       {463, "data\\spr\\pigeonr1.spr"},
       {464, "data\\spr\\pigeonr2.spr"},
       {465, "data\\spr\\pigeonr3.spr"}}},
     4,
     {{{539, "pigeonr0.spr"}, {540, "pigeonr1.spr"}, {541, "pigeonr2.spr"}, {542, "pigeonr3.spr"}}},
     4},
    {6,
     {{{488, "data\\spr\\clustlet.spr"}, {487, "data\\spr\\cluster.spr"}}},
     2,
     {{{560, "clustlet.spr"}, {559, "cluster.spr"}}},
     2},
    {7, {{{491, "data\\spr\\banana.spr"}}}, 1, {{{563, "banana.spr"}}}, 1},
    {33, {{{491, "data\\spr\\banana.spr"}}}, 1, {{{563, "banana.spr"}}}, 1},
    {8, {{{489, "data\\spr\\hcluster.spr"}, {490, "data\\spr\\hclustlt.spr"}}}, 2, {{{561, "hcluster.spr"}}}, 1},
    {37, {{{493, "data\\spr\\petrolbm.spr"}}}, 1, {{{565, "petrolbm.spr"}}}, 1},
};

// The mobility tools' sprite lists: the Bungee (30), the Parachute (31) and
// the Teleport (32), with the pose each adds to the movement table.
constexpr SpriteRequest kBungee[] = {{21, "data\\spr\\wbungee.spr"}};
constexpr SpriteRequest kParachute[] = {
    {118, "data\\spr\\wparalnk.spr"}, {119, "data\\spr\\wparacht.spr"}, {120, "data\\spr\\wparbak.spr"}};
constexpr SpriteRequest kTeleport[] = {{309, "data\\spr\\wtellnk.spr"},
                                       {312, "data\\spr\\wteltlk.spr"},
                                       {315, "data\\spr\\wtelbak.spr"},
                                       {318, "data\\spr\\wteldsv.spr"}};

// The movement rules' view of the prepared resources for one mobility tool.
class MobilitySprites final : public sim::MobilityResources {
public:
    // Keeps only a reference, so the inputs have to outlive the object; read_one_weapon creates it
    // for a single call.
    explicit MobilitySprites(const ScheduleInputs& inputs) : inputs_(inputs) {}
    // The profile is the weapon id, and only 30, 31 and 32 have a list. Another number fails
    // before anything is read.
    [[nodiscard]] std::expected<void, std::string> prepare_base(std::uint32_t profile) override {
        RequestTable list;
        switch (profile) {
            case 30: list = kBungee; break;
            case 31: list = kParachute; break;
            case 32: list = kTeleport; break;
            default: return fail("The selected mobility resource profile is unsupported.");
        }
        return res::read_match_resource(inputs_.resources, inputs_.reads, inputs_.sprite_archive, list);
    }
    // Looks the pose up in the prepared resources, so its sprite has to be read already. A pose
    // that cannot be found comes back as an error and not as an empty entry.
    [[nodiscard]] std::expected<sim::PoseEntry, std::string> decode_pose(std::uint32_t provider) override {
        const auto pose = inputs_.resources.pose(provider, 0);
        if (!pose) return fail(pose.error());
        return sim::PoseEntry{1, pose->id, pose->layout_word, pose->loop, pose->steps};
    }

private:
    const ScheduleInputs& inputs_;
};

res::WeaponResourceContext context_of(const ScheduleInputs& in) {
    return {in.resources, in.reads, in.sprite_archive, in.terrain_path, in.preloaded};
}

[[nodiscard]] std::expected<void, std::string> sprites(const ScheduleInputs& in, RequestTable list) {
    return res::read_match_resource(in.resources, in.reads, in.sprite_archive, list);
}
// Unlike sprites, this reads from the terrain path, with the preloaded bytes if there are any, and
// passes a label along.
[[nodiscard]] std::expected<void, std::string> theme(const ScheduleInputs& in, RequestTable list,
                                                     std::string_view label) {
    return res::read_terrain_resources(in.resources, in.reads, in.terrain_path, in.preloaded, list, label);
}

template <class Pred>
bool any_weapon(std::span<const MatchWeapon> weapons, Pred pred) {
    return std::ranges::any_of(weapons, pred);
}

// An id without extra sprites gets an empty table, so read_one_weapon can call this for each
// weapon without a test of its own.
RequestTable throw_list(std::uint8_t id) {
    switch (id) {
        case 6: return res::kExtra6;
        case 7:
        case 33: return res::kExtra7And33;
        case 8: return res::kExtra8;
        default: return {};
    }
}

// Placed weapons other than 17, 18 and 34 get an empty table here and still go through the theme
// sprites and the pose check.
RequestTable placed_list(std::uint8_t id) {
    switch (id) {
        case 17: return res::kLaunch17;
        case 18: return res::kLaunch18;
        case 34: return res::kLaunch34;
        default: return {};
    }
}

// Steps 1 to 7 of the weapon reads: what any weapon of the list asks for.
[[nodiscard]] std::expected<void, std::string> read_list_wide(const ScheduleInputs& in,
                                                              std::span<const MatchWeapon> weapons) {
    // One of these ids is enough, and the list is read once even when all three are present.
    if (any_weapon(weapons, [](const MatchWeapon& w) { return w.id == 2 || w.id == 4 || w.id == 48; }))
        if (auto ok = sprites(in, res::kSecondBazooka); !ok) return ok;
    if (any_weapon(weapons, [](const MatchWeapon& w) { return w.fire.has_value(); })) {
        if (auto ok = sprites(in, res::kZuvoruRidu); !ok) return ok;
        if (auto ok = res::load_sprite_archive_masks(in.resources.footprints, in.resources.archive_cache, in.reads,
                                                     in.sprite_archive);
            !ok)
            return ok;
        if (auto ok = sprites(in, res::kFlames); !ok) return ok;
    }
    if (any_weapon(weapons, [](const MatchWeapon& w) { return w.animal.has_value(); }))
        if (auto ok = res::read_special_weapon_sprites(in.resources, in.reads,
                                                       {in.sprite_archive, in.terrain_path, in.preloaded});
            !ok)
            return ok;
    // Strikes are read per weapon, not once per list, because each profile can name its own
    // payload and fire.
    for (const MatchWeapon& w : weapons)
        if (w.strike)
            if (auto ok = res::read_strike_resources(context_of(in), strike_resource_profile(*w.strike)); !ok)
                return ok;
    // The cutters are recognised by the tool's own id, 0 or 1, and the girder by its weapon id,
    // 27. The two numberings must not be mixed up.
    const bool cutters =
        any_weapon(weapons, [](const MatchWeapon& w) { return w.terrain_tool && w.terrain_tool->id <= 1; });
    const bool girder = any_weapon(weapons, [](const MatchWeapon& w) { return w.id == kGirder; });
    if (cutters || girder) {
        if (auto ok = res::read_terrain_tool_resources(in.resources, in.reads, in.sprite_archive, cutters, girder); !ok)
            return ok;
        // Within this branch each weapon with a terrain tool gets the list of its kind, not just
        // the one that opened the branch.
        for (const MatchWeapon& w : weapons)
            if (w.terrain_tool)
                if (auto ok = sprites(in, res::tool_kind_requests(w.terrain_tool->id)); !ok) return ok;
    }
    if (any_weapon(weapons, [](const MatchWeapon& w) { return w.melee.has_value(); })) {
        if (auto ok =
                res::read_match_masks(in.resources.footprints, in.resources.archive_cache, in.reads, in.sprite_archive);
            !ok)
            return ok;
        if (auto ok = sprites(in, res::kMelee); !ok) return ok;
    }
    // Read whatever the weapons are, even for an empty list.
    return sprites(in, res::kSurrenderAndSkipGo);
}

// Step 8: what each weapon asks for, in list order.
[[nodiscard]] std::expected<void, std::string> read_one_weapon(const ScheduleInputs& in, const MatchWeapon& w) {
    if (w.id == kNuclearBomb) {
        if (auto ok = sprites(in, res::kNuclearBomb); !ok) return ok;
        // The pose is not kept. The lookup proves that resource 100 can be used, so a bad one
        // fails here with its own text.
        if (const auto pose = in.resources.pose(100, 0); !pose)
            return fail(fmt::format("Nuclear selected action resource100: {}", pose.error()));
    }
    if (w.rope)
        if (auto ok = sprites(in, res::kBatPoses); !ok) return ok;
    // These tools extend the movement table, which place_revivo later hands to the spawn as its
    // poses. That is why the weapon reads have to be finished before anything is placed.
    if (w.mobility) {
        MobilitySprites mobility(in);
        if (auto ok = sim::read_mobility_resources(mobility, w.id, in.resources.movement); !ok) return ok;
    }
    if (w.id == 38 || w.id == 48)
        if (auto ok = res::read_special_weapon_resources(context_of(in), w.id); !ok) return ok;
    // Id 38 is served by the special branch above and kept out of this one, even if it has a
    // placed profile. Id 48 is not excluded and goes through both when it has one.
    if (w.id != 38 && w.placed) {
        if (auto ok = sprites(in, placed_list(w.id)); !ok) return ok;
        if (auto ok = res::read_placed_explosive_theme_sprites(context_of(in), w.id); !ok) return ok;
        // Comes last in this branch because it checks the resources that the two reads before it
        // have filled.
        if (auto ok = res::check_placed_action_poses(in.resources, w.id); !ok) return ok;
    }
    if (auto ok = sprites(in, throw_list(w.id)); !ok) return ok;
    for (const ProjectileSprites& p : kProjectiles) {
        if (p.id != w.id) continue;
        if (auto ok = sprites(in, RequestTable(p.data.data(), p.data_count)); !ok) return ok;
        if (auto ok = theme(in, RequestTable(p.archive.data(), p.archive_count), "Projectile"); !ok) return ok;
    }
    // A firearm slot without a tool kind adds no reads and is not an error.
    if (w.firearm)
        if (const auto kind = res::firearm_tool_kind(static_cast<std::uint32_t>(w.firearm->slot)))
            if (auto ok = sprites(in, res::tool_kind_requests(*kind)); !ok) return ok;
    return {};
}

}  // namespace

// The carrier variant decides where the payload comes from: the carrier word for 0 and 1, a
// carrier constant for 2, and the special word above that. Only variants 0 and 1 also set fire;
// for the others it stays 0.
res::StrikeResourceProfile strike_resource_profile(const configuration::StrikeProfile& p) {
    namespace sw = configuration::strike_words;
    res::StrikeResourceProfile out{p.kind, p.carrier_variant, 0, 0};
    if (p.carrier_variant <= 1) {
        // A word that holds no value counts as 0 and does not fail the strike.
        out.payload = p.words.at(sw::kCarrierPayload).value_or(0);
        out.fire = p.words.at(sw::kFireWord).value_or(0);
    } else if (p.carrier_variant == 2) {
        // If the list of constants is too short, the payload keeps its 0.
        if (sw::kSheepCarrierPayload < p.carrier_constants.size())
            out.payload = p.carrier_constants[sw::kSheepCarrierPayload];
    } else {
        out.payload = p.words.at(sw::kSpecialPayload).value_or(0);
    }
    return out;
}

// Accepts 2 to 6 teams and refuses another count before reading anything.
[[nodiscard]] std::expected<void, std::string> read_common_scene(const ScheduleInputs& in, std::size_t team_count) {
    if (team_count < 2 || team_count > 6) return fail("Common scene preparation requires the admitted team count.");
    if (auto ok = sprites(in, res::kCommonScene1); !ok) return ok;
    if (auto ok = sprites(in, res::kCommonScene2); !ok) return ok;
    // The first cross is always in the list, so the loop starts at 1.
    std::vector<SpriteRequest> crosses{kCrosses[0]};
    // Takes the first team_count entries of each group of six. With three teams these are k = 0 to
    // 2, 6 to 8 and 12 to 14: nine crosses, numbered 575 to 577, 581 to 583 and 587 to 589.
    for (std::uint32_t k = 1; k < kCrossCount; ++k)
        if (k % 6 < team_count) crosses.push_back(kCrosses[k]);
    if (auto ok = sprites(in, crosses); !ok) return ok;
    if (auto ok = theme(in, res::kCommonSceneTheme, "Common scene"); !ok) return ok;
    if (auto ok = res::read_common_bubbles(in.resources, in.reads, in.terrain_path, in.preloaded); !ok) return ok;
    // Only makes sure that the drown pose can be found once the scene's sprites are in; the pose
    // itself is dropped.
    if (const auto drown = in.resources.pose(kDrownPose, 0); !drown) return fail(drown.error());
    return res::read_cluster_landscape(in.resources, in.reads, in.terrain_path, in.preloaded);
}

// Expects the final weapon list, since nothing here adds to it later. An empty list still reads
// the surrender sprites and the back poses and prepares the borders.
[[nodiscard]] std::expected<void, std::string> read_weapon_resources(const ScheduleInputs& in,
                                                                     std::span<const MatchWeapon> weapons,
                                                                     bool force_borders) {
    if (auto ok = read_list_wide(in, weapons); !ok) return ok;
    for (const MatchWeapon& w : weapons)
        if (auto ok = read_one_weapon(in, w); !ok) return ok;
    if (auto ok = res::read_back_pose_sprites(context_of(in)); !ok) return ok;
    (void)in.resources.terrain.prepare_borders(force_borders);
    return {};
}

}  // namespace kx::client::hotseat_match::preparation
