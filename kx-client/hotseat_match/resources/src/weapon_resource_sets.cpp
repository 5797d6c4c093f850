// Weapon resource sets: fixed tables over the sprite and water-archive reads.
#include "kx/client/hotseat_match/resources/weapon_resource_sets.hpp"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/resources/match_resource_reads.hpp"
#include "kx/client/hotseat_match/resources/request_tables.hpp"

namespace kx::client::hotseat_match::resources {
namespace {

// Read for each accepted strike kind, ahead of the per-kind table. Both ids pair with back pose
// 306 in kBackPosePairs, so after a strike is read read_back_pose_sprites has one back sprite to
// fetch for the two.
constexpr SpriteRequest kStrikePoses[] = {{300, "data\\spr\\wairlnk.spr"}, {303, "data\\spr\\wairtlk.spr"}};

// A row has room for three sprites and count says how many are real. Rows with two pad the last
// place with an empty request, which must stay outside count or it would be requested as a sprite
// with no file name.
struct StrikeSet {
    std::array<SpriteRequest, 3> sprites;
    std::size_t count;
    SpriteRequest water;
};
constexpr StrikeSet kStrikeSets[] = {
    {{{{500, "data\\spr\\airjetg.spr"}, {478, "data\\spr\\airmisl.spr"}, {629, "data\\spr\\hexhaust.spr"}}},
     3,
     {550, "airmisl.spr"}},
    {{{{499, "data\\spr\\airjetb.spr"}, {479, "data\\spr\\hairmsl.spr"}, {629, "data\\spr\\hexhaust.spr"}}},
     3,
     {551, "hairmsl.spr"}},
    {{{{501, "data\\spr\\airjeto.spr"}, {478, "data\\spr\\airmisl.spr"}, {629, "data\\spr\\hexhaust.spr"}}},
     3,
     {550, "airmisl.spr"}},
    {{{{502, "data\\spr\\postbox.spr"}, {480, "data\\spr\\letter1.spr"}, {629, "data\\spr\\hexhaust.spr"}}},
     3,
     {552, "letter1.spr"}},
    {{{{507, "data\\spr\\mbbomb.spr"}, {631, "data\\spr\\qexhaust.spr"}, {}}}, 2, {571, "mbbomb.spr"}},
    {{{{508, "data\\spr\\shptruck.spr"}, {509, "data\\spr\\sheepfal.spr"}, {629, "data\\spr\\hexhaust.spr"}}},
     3,
     {574, "sheepfal.spr"}},
    {{{{510, "data\\spr\\cpttruck.spr"}, {512, "data\\spr\\carpet2.spr"}, {629, "data\\spr\\hexhaust.spr"}}},
     3,
     {573, "carpet2.spr"}},
    {{{{473, "data\\spr\\donkey.spr"}, {629, "data\\spr\\hexhaust.spr"}, {}}}, 2, {547, "donkey.spr"}},
};

constexpr SpriteRequest kVovuDidu[] = {
    {223, "data\\spr\\wvaslnk.spr"},  {495, "data\\spr\\vase.spr"},     {496, "data\\spr\\vasebit1.spr"},
    {497, "data\\spr\\vasebit2.spr"}, {498, "data\\spr\\vasebit3.spr"}, {629, "data\\spr\\hexhaust.spr"},
    {630, "data\\spr\\wexhaust.spr"},
};
// Two of the seven sprites above have a water form here; the ids differ so that both forms can be
// held side by side.
constexpr SpriteRequest kVovuDiduWater[] = {{567, "vase.spr"}, {568, "vasebit1.spr"}};
constexpr SpriteRequest kDuzazOzudaz[] = {{472, "data\\spr\\bullet.spr"}};
constexpr SpriteRequest kDuzazOzudazWater[] = {{546, "bullet.spr"}};

// These lists hold ids to be checked, not files to be read. Pose 135 is common to all three, and
// whoever calls check_placed_action_poses must have had the sprites read before.
constexpr std::uint32_t kDynamitePoses[] = {217, 135};
constexpr std::uint32_t kMinePoses[] = {229, 135};
constexpr std::uint32_t kVodaVizivudPoses[] = {211, 208, 135};
constexpr SpriteRequest kDynamiteWater[] = {{566, "dynamite.spr"}};
constexpr SpriteRequest kMineWater[] = {{543, "mineon.spr"}, {544, "mineoff.spr"}};
constexpr SpriteRequest kVodaVizivudWater[] = {{555, "hgrenade.spr"}};

// One row for each distinct back sprite, even where several weapon poses share it: 342 stands here
// once but serves 327, 339, 321 and 331.
constexpr SpriteRequest kBackPoses[] = {
    {297, "data\\spr\\wprdbak.spr"}, {294, "data\\spr\\wprdbk2.spr"}, {148, "data\\spr\\wdrlbak.spr"},
    {288, "data\\spr\\wskpbak.spr"}, {274, "data\\spr\\wsurbak.spr"}, {306, "data\\spr\\wairbak.spr"},
    {342, "data\\spr\\wbndbak.spr"}, {315, "data\\spr\\wtelbak.spr"}, {220, "data\\spr\\wdynbak.spr"},
    {232, "data\\spr\\wminbak.spr"}, {238, "data\\spr\\wcowbak.spr"}, {244, "data\\spr\\wshpbak.spr"},
    {250, "data\\spr\\wclnbak.spr"}, {256, "data\\spr\\wwmnbak.spr"}, {226, "data\\spr\\wvasbak.spr"},
    {97, "data\\spr\\whatbak.spr"},  {103, "data\\spr\\wnukebk.spr"}, {387, "data\\spr\\wuzibak.spr"},
    {351, "data\\spr\\wbazbak.spr"}, {360, "data\\spr\\wbz2bak.spr"}, {402, "data\\spr\\wshgbak.spr"},
    {414, "data\\spr\\whgnbak.spr"}, {426, "data\\spr\\wmgnbak.spr"}, {138, "data\\spr\\wthrbak.spr"},
    {160, "data\\spr\\wbsbbk2.spr"}, {163, "data\\spr\\wbsbbak.spr"}, {375, "data\\spr\\wbatbak.spr"},
    {372, "data\\spr\\wbatbk2.spr"}, {169, "data\\spr\\wgrnbak.spr"}, {178, "data\\spr\\wclsbak.spr"},
    {187, "data\\spr\\whclbak.spr"}, {196, "data\\spr\\wbanbak.spr"}, {205, "data\\spr\\wpbmbak.spr"},
    {214, "data\\spr\\whgrbak.spr"}, {109, "data\\spr\\wblowbk.spr"},
};
// Many weapon poses may map to one back pose, which is why 41 pairs need 35 sprites.
// read_back_pose_sprites matches on the weapon and back ids, and callers get the whole table
// through back_pose_pairs.
constexpr BackPosePair kBackPosePairs[] = {
    {265, 297, 0}, {291, 294, 0}, {147, 148, 0}, {285, 288, 0}, {271, 274, 0}, {303, 306, 0}, {327, 342, 0},
    {339, 342, 0}, {321, 342, 0}, {331, 342, 0}, {300, 306, 0}, {318, 315, 0}, {309, 315, 0}, {217, 220, 0},
    {229, 232, 0}, {235, 238, 0}, {241, 244, 0}, {247, 250, 0}, {253, 256, 0}, {144, 148, 0}, {223, 226, 0},
    {94, 97, 0},   {100, 103, 0}, {381, 387, 1}, {348, 351, 1}, {357, 360, 1}, {393, 402, 1}, {408, 414, 1},
    {420, 426, 1}, {135, 138, 1}, {157, 160, 1}, {154, 163, 1}, {366, 375, 1}, {369, 372, 1}, {141, 169, 1},
    {172, 178, 1}, {181, 187, 1}, {190, 196, 1}, {199, 205, 1}, {208, 214, 1}, {112, 109, 1},
};
// Guards the two sizes only. A new pair whose back id has no row in kBackPoses would still compile
// once the counts are updated, and its back sprite would not be collected.
static_assert(std::size(kBackPoses) == 35 && std::size(kBackPosePairs) == 41);

// Cuts the strike footprint out of Masks.IMG. The result is stored as the last step, so after a
// failure strike_footprint is still empty and a later call tries again.
[[nodiscard]] std::expected<void, std::string> read_strike_footprint(const WeaponResourceContext& c) {
    const auto archive = read_sprite_archive(c.resources.archive_cache, c.reads, c.sprite_archive);
    if (!archive) return fail(archive.error());
    const auto masks = (*archive)->get(kMasksImgMember);
    if (!masks) return fail("The sprite archive is missing Masks.IMG.");
    auto footprint = read_masks_img(masks->payload, kStrikeCut);
    if (!footprint) return fail(std::move(footprint.error()));
    c.resources.strike_footprint = std::move(*footprint);
    return {};
}

// The action poses of a placed explosive's slot, or none.
std::span<const std::uint32_t> placed_action_poses(std::uint8_t slot) {
    switch (slot) {
        case 17: return kDynamitePoses;
        case 18: return kMinePoses;
        case 34: return kVodaVizivudPoses;
        // An empty span stands for an unknown slot; check_placed_action_poses turns it into an
        // error.
        default: return {};
    }
}

}  // namespace

// The view refers to a constant table with static lifetime, so callers may keep it.
std::span<const BackPosePair> back_pose_pairs() { return kBackPosePairs; }

// Reads in a fixed order and stops at the first error: footprint if needed, common poses, the
// kind's sprites, its water sprite, then flames if the profile burns.
[[nodiscard]] std::expected<void, std::string> read_strike_resources(const WeaponResourceContext& c,
                                                                     const StrikeResourceProfile& profile) {
    // Must come before kStrikeSets is indexed. With eight rows, kinds 0 to 7 pass and 8 is
    // refused.
    if (profile.kind >= std::size(kStrikeSets)) return fail("The selected descriptor is not a verified strike.");
    // One payload needs the footprint, and one already present is reused, so repeated strikes do
    // not cut it again.
    if (profile.payload == kStrikeFootprintPayload && !c.resources.strike_footprint)
        if (auto ok = read_strike_footprint(c); !ok) return ok;
    if (auto ok = read_match_resource(c.resources, c.reads, c.sprite_archive, kStrikePoses); !ok) return ok;
    const StrikeSet& set = kStrikeSets[profile.kind];
    // The table covers the first count entries, so for kind 4 it ends after 631 and the padding is
    // left out.
    if (auto ok =
            read_match_resource(c.resources, c.reads, c.sprite_archive, RequestTable(set.sprites.data(), set.count));
        !ok)
        return ok;
    // A table of one element laid over the row's water field; the row is static, so the pointer
    // outlives the call.
    if (auto ok = read_terrain_resources(c.resources, c.reads, c.terrain_path, c.preloaded, RequestTable(&set.water, 1),
                                         "Strike");
        !ok)
        return ok;
    // Both conditions are needed: variant 2 or above skips the flames even with a nonzero fire
    // value, and variants 0 and 1 skip them when fire is 0.
    if (profile.carrier_variant <= 1 && profile.fire != 0) {
        if (auto ok =
                load_sprite_archive_masks(c.resources.footprints, c.resources.archive_cache, c.reads, c.sprite_archive);
            !ok)
            return ok;
        return read_match_resource(c.resources, c.reads, c.sprite_archive, kFlames);
    }
    return {};
}

// Slots 38 and 48 have tables; any other slot succeeds without reading anything, so callers need
// not filter.
[[nodiscard]] std::expected<void, std::string> read_special_weapon_resources(const WeaponResourceContext& c,
                                                                             std::uint8_t slot) {
    RequestTable sprites, water;
    if (slot == 38) {
        sprites = kVovuDidu;
        water = kVovuDiduWater;
    } else if (slot == 48) {
        sprites = kDuzazOzudaz;
        water = kDuzazOzudazWater;
    } else {
        return {};
    }
    if (auto ok = read_match_resource(c.resources, c.reads, c.sprite_archive, sprites); !ok) return ok;
    if (auto ok = read_terrain_resources(c.resources, c.reads, c.terrain_path, c.preloaded, water, "Special weapon");
        !ok)
        return ok;
    // A successful read is not taken as enough: each sprite must also yield a pose. Ids are
    // printed in hexadecimal, so a failure on 223 for slot 38 begins "Special weapon 38 resource
    // 0xdf: ".
    for (const SpriteRequest& r : sprites)
        if (const auto pose = c.resources.pose(r.id, 0); !pose)
            return fail(fmt::format("Special weapon {} resource {:#x}: {}", slot, r.id, pose.error()));
    return {};
}

// Loads nothing and stops at the first id without a pose. Unlike the two readers around it, it
// treats an unlisted slot as an error, so call it for slots 17, 18 and 34.
[[nodiscard]] std::expected<void, std::string> check_placed_action_poses(const PreparedMatchResources& resources,
                                                                         std::uint8_t slot) {
    const auto poses = placed_action_poses(slot);
    if (poses.empty()) return fail(fmt::format("The placed action resource profile {} is unsupported.", slot));
    for (std::uint32_t id : poses)
        if (const auto pose = resources.pose(id, 0); !pose)
            return fail(fmt::format("Placed weapon {} action resource {:#x}: {}", slot, id, pose.error()));
    return {};
}

// Reads just the water forms; the action poses are checked separately. An unlisted slot is a
// success with nothing read.
[[nodiscard]] std::expected<void, std::string> read_placed_explosive_theme_sprites(const WeaponResourceContext& c,
                                                                                   std::uint8_t slot) {
    RequestTable water;
    switch (slot) {
        case 17: water = kDynamiteWater; break;
        case 18: water = kMineWater; break;
        case 34: water = kVodaVizivudWater; break;
        default: return {};
    }
    return read_terrain_resources(c.resources, c.reads, c.terrain_path, c.preloaded, water, "Placed explosive");
}

// Run this after the weapon sprites are in place, since what is already prepared decides which
// backs are wanted.
[[nodiscard]] std::expected<void, std::string> read_back_pose_sprites(const WeaponResourceContext& c) {
    const auto prepared = [&](std::uint32_t id) { return c.resources.find_sprite(id) != nullptr; };
    std::vector<SpriteRequest> collected;
    for (const SpriteRequest& back : kBackPoses) {
        // Skipping prepared backs makes a second call cheap and avoids requesting the same id
        // twice.
        if (prepared(back.id)) continue;
        // One prepared weapon pose is enough. With 300 and 303 both present, 306 is still added
        // once, because the outer loop runs over backs and not over pairs.
        if (std::ranges::any_of(kBackPosePairs,
                                [&](const BackPosePair& p) { return p.back == back.id && prepared(p.weapon); }))
            collected.push_back(back);
    }
    // Nothing wanted means the sprite archive is not opened at all.
    if (collected.empty()) return {};
    const auto archive = read_sprite_archive(c.resources.archive_cache, c.reads, c.sprite_archive);
    if (!archive) return fail(archive.error());
    // Back sprites are optional: names the archive lacks are dropped here, so they do not become
    // errors in the read below.
    std::erase_if(collected, [&](const SpriteRequest& r) { return !(*archive)->get(r.file).has_value(); });
    return read_match_sprites(c.resources, (*archive)->view(), collected);
}

}  // namespace kx::client::hotseat_match::resources
