// The fixed lists of sprites a match preparation asks for. Each table is read
// in its order; the preparation decides when (by team count and weapons).
// Sprite-archive tables give full member names; the common scene's theme
// table gives plain names of the terrain's water archive.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "kx/client/hotseat_match/resources/match_sprites.hpp"

namespace kx::client::hotseat_match::resources {

// common scene 1: 2 requests
inline constexpr SpriteRequest kCommonScene1[] = {
    {471, "data\\spr\\missile.spr"},
    {482, "data\\spr\\grenade.spr"},
};
// common scene 2: 19 requests
inline constexpr SpriteRequest kCommonScene2[] = {
    {593, "data\\spr\\flame1.spr"},   {629, "data\\spr\\hexhaust.spr"},  {635, "data\\spr\\smklt25.spr"},
    {636, "data\\spr\\smklt50.spr"},  {637, "data\\spr\\smklt75.spr"},   {639, "data\\spr\\smkdrk20.spr"},
    {640, "data\\spr\\smkdrk30.spr"}, {641, "data\\spr\\smkdrk40.spr"},  {653, "data\\spr\\circle25.spr"},
    {654, "data\\spr\\circle50.spr"}, {655, "data\\spr\\circle75.spr"},  {656, "data\\spr\\circl100.spr"},
    {657, "data\\spr\\uzihit.spr"},   {658, "data\\spr\\uzicase.spr"},   {661, "data\\spr\\shothit.spr"},
    {662, "data\\spr\\shotcase.spr"}, {663, "data\\spr\\kelbohit1.spr"}, {664, "data\\spr\\kelbohit2.spr"},
    {665, "data\\spr\\skdsmoke.spr"},
};
// common scene theme: 3 requests
inline constexpr SpriteRequest kCommonSceneTheme[] = {
    {17, "wdrown.spr"},
    {545, "missile.spr"},
    {554, "grenade.spr"},
};
// Nuclear Bomb (weapon 47): 1 request
inline constexpr SpriteRequest kNuclearBomb[] = {
    {100, "data\\spr\\wnukelk.spr"},
};
// bat poses: 4 requests
inline constexpr SpriteRequest kBatPoses[] = {
    {363, "data\\spr\\wbatlnk.spr"},
    {366, "data\\spr\\wbataim.spr"},
    {369, "data\\spr\\wbatfrd.spr"},
    {22, "data\\spr\\wbatrope.spr"},
};
// launch 17 (Dynamite): 2 requests
inline constexpr SpriteRequest kLaunch17[] = {
    {217, "data\\spr\\wdynlnk.spr"},
    {494, "data\\spr\\dynamite.spr"},
};
// launch 18 (Mine): 3 requests
inline constexpr SpriteRequest kLaunch18[] = {
    {229, "data\\spr\\wminlnk.spr"},
    {469, "data\\spr\\mineon.spr"},
    {470, "data\\spr\\mineoff.spr"},
};
// launch 34 (Voda Vizivud): 3 requests
inline constexpr SpriteRequest kLaunch34[] = {
    {208, "data\\spr\\wthrhgr.spr"},
    {211, "data\\spr\\whgrlnk.spr"},
    {483, "data\\spr\\hgrenade.spr"},
};
// extra 6 (Cluster Bomb): 3 requests
inline constexpr SpriteRequest kExtra6[] = {
    {175, "data\\spr\\wclslnk.spr"},
    {172, "data\\spr\\wthrcls.spr"},
    {178, "data\\spr\\wclsbak.spr"},
};
// extra 8 (Homing Cluster): 3 requests
inline constexpr SpriteRequest kExtra8[] = {
    {184, "data\\spr\\whcllnk.spr"},
    {181, "data\\spr\\wthrhcl.spr"},
    {187, "data\\spr\\whclbak.spr"},
};
// extra 7 and 33 (Zadoda Vero, Zorud Evirod): 3 requests
inline constexpr SpriteRequest kExtra7And33[] = {
    {193, "data\\spr\\wbanlnk.spr"},
    {190, "data\\spr\\wthrban.spr"},
    {196, "data\\spr\\wbanbak.spr"},
};
// second bazooka: 3 requests
inline constexpr SpriteRequest kSecondBazooka[] = {
    {354, "data\\spr\\wbz2lnk.spr"},
    {357, "data\\spr\\wbaz2.spr"},
    {360, "data\\spr\\wbz2bak.spr"},
};
// Zuvoru Ridu: 2 requests
inline constexpr SpriteRequest kZuvoruRidu[] = {
    {199, "data\\spr\\wthrpbm.spr"},
    {202, "data\\spr\\wpbmlnk.spr"},
};
// flames: 4 requests
inline constexpr SpriteRequest kFlames[] = {
    {597, "data\\spr\\petrol2.spr"},
    {598, "data\\spr\\petrol3.spr"},
    {599, "data\\spr\\petrol4.spr"},
    {600, "data\\spr\\petrol5.spr"},
};
// melee: 23 requests
inline constexpr SpriteRequest kMelee[] = {
    {503, "data\\spr\\fireball.spr"}, {504, "data\\spr\\firehit.spr"}, {505, "data\\spr\\kamismk.spr"},
    {506, "data\\spr\\basehit.spr"},  {321, "data\\spr\\wbndlnk.spr"}, {324, "data\\spr\\wfirbl1.spr"},
    {327, "data\\spr\\wfirbl2.spr"},  {123, "data\\spr\\wkamlnk.spr"}, {126, "data\\spr\\wkamjmp.spr"},
    {127, "data\\spr\\wkami1.spr"},   {128, "data\\spr\\wkami2.spr"},  {129, "data\\spr\\wkami3.spr"},
    {130, "data\\spr\\wkami4.spr"},   {131, "data\\spr\\wkami5.spr"},  {334, "data\\spr\\wpnclnk.spr"},
    {337, "data\\spr\\wpncup.spr"},   {338, "data\\spr\\wpnctop.spr"}, {339, "data\\spr\\wpncbak.spr"},
    {151, "data\\spr\\wbsblnk.spr"},  {154, "data\\spr\\wbsbaim.spr"}, {157, "data\\spr\\wbsbswn.spr"},
    {265, "data\\spr\\wprdlnk.spr"},  {291, "data\\spr\\wprod.spr"},
};
// Surrender and Skip Go: 4 requests
inline constexpr SpriteRequest kSurrenderAndSkipGo[] = {
    {268, "data\\spr\\wsurlnk.spr"},
    {271, "data\\spr\\wsurndr.spr"},
    {282, "data\\spr\\wskplnk.spr"},
    {285, "data\\spr\\wskipgo.spr"},
};
// tool kind 0 (blowtorch poses): 3 requests
inline constexpr SpriteRequest kToolKind0[] = {
    {106, "data\\spr\\wblowlk.spr"},
    {112, "data\\spr\\wblowa.spr"},
    {115, "data\\spr\\wbloww.spr"},
};
// tool kind 1 (drill poses): 3 requests
inline constexpr SpriteRequest kToolKind1[] = {
    {144, "data\\spr\\wdrllnk.spr"},
    {147, "data\\spr\\wdrill.spr"},
    {148, "data\\spr\\wdrlbak.spr"},
};
// tool kind 2: 2 requests
inline constexpr SpriteRequest kToolKind2[] = {
    {94, "data\\spr\\whatlnk.spr"},
    {97, "data\\spr\\whatbak.spr"},
};
// tool kind 3 (Shotgun): 4 requests
inline constexpr SpriteRequest kToolKind3[] = {
    {390, "data\\spr\\wshglnk.spr"},
    {393, "data\\spr\\wshotg.spr"},
    {396, "data\\spr\\wshotp.spr"},
    {399, "data\\spr\\wshotf.spr"},
};
// tool kind 4 (Handgun): 3 requests
inline constexpr SpriteRequest kToolKind4[] = {
    {405, "data\\spr\\whgnlnk.spr"},
    {408, "data\\spr\\whandg.spr"},
    {411, "data\\spr\\whandf.spr"},
};
// tool kind 5 (Uzi): 3 requests
inline constexpr SpriteRequest kToolKind5[] = {
    {378, "data\\spr\\wuzilnk.spr"},
    {381, "data\\spr\\wuzi.spr"},
    {384, "data\\spr\\wuzif.spr"},
};
// tool kind 6 (Minigun): 3 requests
inline constexpr SpriteRequest kToolKind6[] = {
    {417, "data\\spr\\wmgnlnk.spr"},
    {420, "data\\spr\\wmini.spr"},
    {423, "data\\spr\\wminif.spr"},
};

inline constexpr std::uint32_t kNoToolKind = 0xFFFF'FFFF;

// The pose table of a weapon's tool kind 0 to 6; none for any other value
// (all bits set means the weapon has no tool poses).
RequestTable tool_kind_requests(std::uint32_t tool_kind);
// The tool kind a firearm word names: 9 to 12 choose 3 to 6; 8 and every
// other value none.
std::optional<std::uint32_t> firearm_tool_kind(std::uint32_t firearm_word);

}  // namespace kx::client::hotseat_match::resources
