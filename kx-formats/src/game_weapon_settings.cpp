// The slot table and the settings table are fixed data shared by every user.
// Slots that only repeat another slot's settings at a later offset are written
// as such and expanded once, on first use.
#include "kx/formats/game_weapon_settings.hpp"

#include <algorithm>
#include <vector>

#include "kx/base/bytes.hpp"
#include "kx/base/check.hpp"
#include "kx/formats/game_config.hpp"
#include "kx/formats/weapon_scheme.hpp"

namespace kx::formats {
namespace {

// Only the original data could tell the display names of these two slots;
// until it does they show their short names.
constexpr std::string_view k40LongName = "Zevidu Zazo";
constexpr std::string_view k48LongName = "Duzaz Ozudaz";

// Entry i must describe slot i, because lookups index this table with the slot number. The last
// two values are has_row and row. Rows do not follow slot order (slot 3 has row 33), and a slot
// without a row holds 0 there, which is really slot 1's row, so has_row must be tested before row
// is trusted.
constexpr std::array<GameWeaponSlot, kGameWeaponSlotCount> kSlots{{
    {"", "", {0, 0, 0}, 0, false, 0, false, 0},
    {"Zivirod", "Zivirod", {1, 3, 2}, 1, false, 0, true, 0},
    {"Homing Missile", "Homing Missile", {1, 7, 2}, 2, false, 0, true, 1},
    {"Mortar", "Mortar", {1, 3, 2}, 3, false, 0, true, 33},
    {"Zazedu Zoridu", "Zazedu Zoridu", {1, 7, 2}, 4, false, 0, true, 35},
    {"Grenade", "Grenade", {1, 2, 2}, 5, false, 0, true, 2},
    {"Cluster Bomb", "Cluster Bomb", {1, 2, 2}, 6, false, 0, true, 3},
    {"Zadoda Vero", "Zadoda Vero", {1, 2, 2}, 7, false, 0, true, 4},
    {"Homing Cluster", "Homing Cluster Bomb", {1, 2, 2}, 8, false, 0, true, 6},
    {"Shotgun", "Shotgun", {1, 5, 1}, 9, false, 0, true, 8},
    {"Handgun", "Handgun", {1, 6, 1}, 10, false, 0, true, 9},
    {"Uzi", "Uzi", {1, 1, 1}, 11, false, 0, true, 10},
    {"Minigun", "Minigun", {1, 4, 1}, 12, false, 0, true, 11},
    {"Duvi Zarir", "Duvi Zarir", {4, 1, 30}, 13, false, 0, true, 12},
    {"Zuvure Zuda", "Zuvure Zuda", {4, 3, 66}, 14, false, 0, true, 13},
    {"Kamikaze", "Kamikaze", {4, 4, 500}, 15, false, 0, true, 14},
    {"Prod", "Prod", {4, 8, 0}, 16, false, 0, true, 25},
    {"Dynamite", "Dynamite", {2, 0, 2}, 17, false, 0, true, 15},
    {"Mine", "Mine", {2, 0, 1}, 18, false, 0, true, 16},
    {"Sheep", "Sheep", {2, 0, 2}, 19, false, 0, true, 30},
    {"Vovoz Ezeve", "Vovoz Ezeve", {2, 0, 2}, 20, true, 19, true, 36},
    {"Air Strike", "Air Strike", {3, 0, 500}, 21, false, 0, true, 18},
    {"Homing Strike", "Homing Air Strike", {3, 0, 499}, 22, false, 0, true, 19},
    {"Napalm Strike", "Napalm Strike", {3, 70, 501}, 23, false, 0, true, 20},
    {"Zizu Rozeri", "Zizu Rozeri", {3, 200, 502}, 24, false, 0, true, 21},
    {"Ruze Vovir", "Ruze Vovir", {4, 11, 15}, 25, false, 0, true, 34},
    {"Pneumatic Drill", "Pneumatic Drill", {4, 7, 15}, 26, false, 0, true, 23},
    {"Girder", "Girder", {4, 16, 0}, 27, false, 0, true, 22},
    {"Baseball Bat", "Baseball Bat", {4, 2, 30}, 28, false, 0, true, 24},
    {"Dezar Azed", "Dezar Azed", {4, 5, 0}, 29, false, 0, true, 27},
    {"Bungee", "Bungee", {4, 6, 0}, 30, false, 0, true, 28},
    {"Parachute", "Parachute", {4, 12, 0}, 31, false, 0, true, 29},
    {"Teleport", "Teleport", {4, 10, 0}, 32, false, 0, true, 26},
    {"Zorud Evirod", "Super Zadoda Vero", {1, 2, 2}, 33, false, 0, true, 37},
    {"Voda Vizivud", "Vodi Duvo-Rirarez", {1, 2, 2}, 34, false, 0, true, 5},
    {"Rederudid Orid", "Rederudid Orid", {2, 0, 2}, 35, true, 19, false, 0},
    {"RE Vudi", "RE Vudi", {3, 260, 0}, 36, false, 0, false, 0},
    {"Zuvoru Ridu", "Zuvoru Ridu", {1, 2, 2}, 37, false, 0, true, 7},
    {"Vovu Didu", "Priceless Vovu Didu", {2, 0, 2}, 38, false, 0, true, 17},
    {"Sheep Strike", "Dizoduri Razez Ovoruv", {3, 0, 508}, 39, false, 0, false, 0},
    {"Zevidu Zazo", k40LongName, {3, 0, 510}, 40, false, 0, false, 0},
    {"Zav Oda", "Zav Oda", {2, 1, 2}, 41, true, 19, true, 31},
    {"Ziz Iveze", "Ziz Iveze", {2, 0, 2}, 42, true, 19, true, 32},
    {"Vurizo Daroz", "Vurizo Daroz", {2, 1, 2}, 43, true, 19, false, 0},
    {"Donkey", "Voririvo Vozave", {3, 0, 0}, 44, false, 0, false, 0},
    {"Skip Go", "Skip Go", {4, 14, 0}, 45, false, 0, false, 0},
    {"Surrender", "Surrender", {4, 13, 0}, 46, false, 0, false, 0},
    {"Nuclear Bomb", "Nuclear Bomb", {4, 15, 64}, 47, false, 0, false, 0},
    {"Duzaz Ozudaz", k48LongName, {1, 7, 2}, 48, false, 0, false, 0},
}};

// B(selector, GAME offset, source word) is one of a slot's three per-slot
// bytes; F(field, GAME offset, kind, source word) a descriptor field. The
// source word is the word of the slot's scheme row that the projection writes
// there; kNone where it writes the cell without one.
constexpr std::int8_t kNone = -1;

struct Item {
    std::uint8_t selector;
    std::uint16_t field;
    std::uint16_t offset;
    // Becomes a GameSettingKind in build_tables, where kind 1 is the one that takes two bytes.
    std::uint8_t kind;
    std::int8_t source;
};
// A per-slot byte has a nonzero selector and field 0, while a descriptor field has selector 0.
// GameWeaponSettings::entry relies on this difference.
constexpr Item B(std::uint8_t selector, std::uint16_t offset, std::int8_t source) {
    return {selector, 0, offset, 0, source};
}
constexpr Item F(std::uint16_t field, std::uint16_t offset, std::uint8_t kind, std::int8_t source) {
    return {0, field, offset, kind, source};
}

// With like at 0 the slot has just its own items and from is ignored. Otherwise the own items are
// added after the repeated ones, with offsets that are already final and not shifted.
struct SlotItems {
    std::uint8_t slot;
    std::uint8_t like;   // repeat this slot's settings first ...
    std::uint16_t from;  // ... shifted so that the first lies here
    std::vector<Item> own;
};

// The order of slots and items fixes each setting's index in the table, and
// validate_weapon_descriptors compares such indices with literal ranges. Slot 29 takes indices 278
// to 282 and slot 31 takes 288 to 293, so adding, removing or moving an item before them means
// changing those ranges as well. Every slot listed here has a scheme row in kSlots, which
// project_weapon_scheme depends on.
const std::vector<SlotItems>& slot_items() {
    static const std::vector<SlotItems> items{
        // 1 Zivirod
        {1,
         0,
         0,
         {B(1, 2724, 1), B(2, 2725, 7), B(3, 2726, 5), F(72, 2727, 0, 3), F(88, 2728, 2, 2), F(136, 2729, 0, 8),
          F(132, 2730, 0, 9), F(128, 2731, 0, 10), F(176, 2732, 0, 13)}},
        // 2 Homing Missile
        {2,
         0,
         0,
         {B(1, 2734, 1), B(2, 2735, 7), B(3, 2736, 5), F(72, 2737, 0, kNone), F(88, 2738, 2, 2), F(136, 2739, 0, 8),
          F(132, 2740, 0, 9), F(128, 2741, 0, 10), F(252, 2742, 1, 11), F(256, 2744, 1, 12)}},
        // 3 Mortar
        {3,
         0,
         0,
         {B(1, 2746, 1), B(2, 2747, 7), B(3, 2748, 5), F(72, 2749, 0, 3), F(88, 2750, 2, 2), F(136, 2751, 0, 8),
          F(132, 2752, 0, 9), F(128, 2753, 0, 10), F(176, 2754, 0, 13), F(284, 2756, 0, 15), F(288, 2758, 1, 16),
          F(300, 2760, 0, 17), F(316, 2761, 0, 18)}},
        // 4 Zazedu Zoridu
        {4,
         0,
         0,
         {B(1, 2762, 1), B(2, 2763, 7), B(3, 2764, 5), F(72, 2765, 0, kNone), F(88, 2766, 2, 2), F(136, 2767, 0, 8),
          F(132, 2768, 0, 9), F(128, 2769, 0, 10), F(252, 2770, 1, 11), F(256, 2772, 1, 12)}},
        // 5 Grenade
        {5,
         0,
         0,
         {B(1, 2774, 1), B(2, 2775, 7), B(3, 2776, 5), F(72, 2777, 0, 3), F(88, 2778, 2, 2), F(136, 2779, 0, 8),
          F(132, 2780, 0, 9), F(128, 2781, 0, 10), F(192, 2782, 3, 19), F(176, 2783, 0, 13)}},
        // 6 Cluster Bomb
        {6,
         0,
         0,
         {B(1, 2784, 1), B(2, 2785, 7), B(3, 2786, 5), F(72, 2787, 0, 3), F(88, 2788, 2, 2), F(136, 2789, 0, 8),
          F(132, 2790, 0, 9), F(128, 2791, 0, 10), F(192, 2792, 3, 19), F(176, 2793, 0, 13), F(284, 2794, 0, 15),
          F(288, 2796, 1, 16), F(300, 2798, 0, 17), F(316, 2799, 0, 18)}},
        // 7 Zadoda Vero
        {7,
         0,
         0,
         {B(1, 2800, 1), B(2, 2801, 7), B(3, 2802, 5), F(72, 2803, 0, 3), F(88, 2804, 2, 2), F(136, 2805, 0, 8),
          F(132, 2806, 0, 9), F(128, 2807, 0, 10), F(192, 2808, 3, 19), F(176, 2809, 0, 13), F(284, 2810, 0, 15),
          F(288, 2812, 1, 16), F(300, 2814, 0, 17), F(316, 2815, 0, 18)}},
        // 8 Homing Cluster
        {8,
         0,
         0,
         {B(1, 2816, 1), B(2, 2817, 7), B(3, 2818, 5), F(72, 2819, 0, kNone), F(88, 2820, 2, 2), F(136, 2821, 0, 8),
          F(132, 2822, 0, 9), F(128, 2823, 0, 10), F(192, 2824, 3, 19), F(284, 2830, 0, 15), F(288, 2832, 1, 16),
          F(300, 2834, 0, 17), F(316, 2835, 0, 18), F(432, 2826, 1, 11), F(436, 2828, 1, 12)}},
        // 9 Shotgun
        {9,
         0,
         0,
         {B(1, 2836, 1), B(2, 2837, 7), B(3, 2838, 5), F(72, 2839, 0, 3), F(88, 2840, 2, 2), F(144, 2841, 0, 8),
          F(140, 2842, 0, 9), F(136, 2843, 0, 10), F(112, 2844, 0, 6), F(120, 2845, 0, 34)}},
        // 10 Handgun
        {10, 9, 2846, {}},
        // 11 Uzi
        {11, 9, 2856, {}},
        // 12 Minigun
        {12, 9, 2866, {}},
        // 13 Duvi Zarir
        {13,
         0,
         0,
         {B(1, 2876, 1), B(2, 2877, 7), B(3, 2878, 5), F(72, 2879, 0, 3), F(88, 2880, 2, 2), F(116, 2881, 0, 23),
          F(112, 2882, 0, 24), F(108, 2883, 0, 25), F(120, 2884, 0, 26)}},
        // 14 Zuvure Zuda
        {14,
         0,
         0,
         {B(1, 2886, 1), B(2, 2887, 7), B(3, 2888, 5), F(72, 2889, 0, 3), F(88, 2890, 2, 2), F(128, 2891, 0, 28),
          F(124, 2892, 0, 29), F(120, 2893, 0, 27), F(132, 2894, 1, 30)}},
        // 15 Kamikaze
        {15,
         0,
         0,
         {B(1, 2896, 1), B(2, 2897, 7), B(3, 2898, 5), F(72, 2899, 0, 3), F(88, 2900, 2, 2), F(124, 2901, 0, 23),
          F(128, 2902, 0, 24), F(120, 2903, 0, 25), F(108, 2904, 1, 31), F(112, 2906, 0, 8)}},
        // 16 Prod
        {16,
         0,
         0,
         {B(1, 2908, 1), B(2, 2909, 7), B(3, 2910, 5), F(72, 2911, 0, 3), F(88, 2912, 2, 2), F(112, 2913, 0, 23),
          F(116, 2914, 0, 24), F(108, 2915, 0, 25)}},
        // 17 Dynamite
        {17,
         0,
         0,
         {B(1, 2916, 1), B(2, 2917, 7), B(3, 2918, 5), F(72, 2919, 0, 3), F(88, 2920, 2, 2), F(136, 2921, 0, 8),
          F(132, 2922, 0, 9), F(128, 2923, 0, 10), F(192, 2924, 3, 19)}},
        // 18 Mine
        {18,
         0,
         0,
         {B(1, 2925, 1), B(2, 2926, 7), B(3, 2927, 5), F(72, 2928, 0, 3), F(88, 2929, 2, 2), F(116, 2933, 3, kNone),
          F(136, 2930, 0, 8), F(132, 2931, 0, 9), F(128, 2932, 0, 10)}},
        // 19 Sheep
        {19, 17, 2934, {}},
        // 20 Vovoz Ezeve
        {20, 17, 2943, {}},
        // 21 Air Strike
        {21,
         0,
         0,
         {B(1, 2952, 1), B(2, 2953, 7), B(3, 2954, 5), F(72, 2955, 0, kNone), F(88, 2956, 2, 2), F(152, 2957, 0, 33),
          F(148, 2958, 0, 9), F(144, 2959, 0, 10), F(112, 2960, 0, 32)}},
        // 22 Homing Strike
        {22, 21, 2962, {F(268, 2972, 1, 11), F(272, 2974, 1, 12)}},
        // 23 Napalm Strike
        {23, 21, 2976, {F(300, 2985, 0, 20), F(308, 2986, 4, 22), F(304, 2987, 5, 21)}},
        // 24 Zizu Rozeri
        {24, 21, 2988, {}},
        // 25 Ruze Vovir
        {25,
         0,
         0,
         {B(1, 2998, 1), B(2, 2999, 7), B(3, 3000, 5), F(72, 3001, 0, 3), F(88, 3002, 2, 2), F(112, 3003, 0, 23),
          F(116, 3004, 0, 24), F(108, 3005, 0, 25), F(120, 3006, 1, 31)}},
        // 26 Pneumatic Drill
        {26, 25, 3008, {}},
        // 27 Girder
        {27, 0, 0, {B(1, 3018, 1), B(2, 3019, 7), B(3, 3020, 5), F(72, 3021, 0, kNone), F(88, 3022, 2, 2)}},
        // 28 Baseball Bat
        {28,
         0,
         0,
         {B(1, 3023, 1), B(2, 3024, 7), B(3, 3025, 5), F(72, 3026, 0, 3), F(88, 3027, 2, 2), F(112, 3028, 0, 23),
          F(108, 3029, 0, 25)}},
        // 29 Dezar Azed
        {29, 0, 0, {B(1, 3030, 1), B(2, 3031, 7), B(3, 3032, 5), F(72, 3033, 0, 3), F(88, 3034, 2, 2)}},
        // 30 Bungee
        {30, 29, 3035, {}},
        // 31 Parachute
        {31, 29, 3040, {F(108, 3045, 0, 13)}},
        // 32 Teleport
        {32, 27, 3046, {}},
        // 33 Zorud Evirod
        {33, 3, 3052, {}},
        // 34 Voda Vizivud
        {34, 5, 3068, {}},
        // 37 Zuvoru Ridu
        {37,
         0,
         0,
         {B(1, 3078, 1), B(2, 3079, 7), B(3, 3080, 5), F(72, 3081, 0, 3), F(88, 3082, 2, 2), F(136, 3083, 0, 8),
          F(132, 3084, 0, 9), F(128, 3085, 0, 10), F(284, 3086, 0, 20), F(292, 3087, 4, 22), F(288, 3088, 5, 21)}},
        // 38 Vovu Didu
        {38, 17, 3090, {}},
        // 41 Zav Oda
        {41,
         0,
         0,
         {B(1, 3106, 1), B(2, 3107, 7), B(3, 3108, 5), F(72, 3109, 0, 3), F(88, 3110, 2, 2), F(136, 3111, 0, 8),
          F(132, 3112, 0, 9), F(128, 3113, 0, 10)}},
        // 42 Ziz Iveze
        {42, 17, 3114, {}},
    };
    return items;
}

// Where a GAME offset sits in the projection, worked out once: the editor
// projects a scheme on every edit, and a search of the stores per setting
// made that a quarter of a million steps.
struct Place {
    std::uint16_t at = 0;    // position in the projection of the store covering the offset
    std::uint8_t width = 0;  // width of the store that starts at the offset; 0: none starts there
    bool covered = false;    // some store covers the offset
};

// Settings keep the order of slot_items, while stores are sorted by offset. Store i owns the two
// projection bytes at 2 * i, even when it is one byte wide.
struct Tables {
    std::array<GameWeaponSetting, kGameWeaponSettingCount> settings{};
    std::array<GameWeaponStore, kGameWeaponStoreCount> stores{};
    std::vector<Place> places;  // by GAME offset, up to the end of the last store
};

// Returns a slot's full item list, repeated items first. Both slot and the slot it repeats must be
// in the list, because the search result is used without a test, and a chain of repeats must not
// lead back to itself. Source words and kinds are copied unchanged; only offsets move.
std::vector<Item> expand(std::uint8_t slot, const std::vector<SlotItems>& all) {
    const auto& items = *std::find_if(all.begin(), all.end(), [&](const SlotItems& s) { return s.slot == slot; });
    std::vector<Item> out;
    if (items.like != 0) {
        out = expand(items.like, all);
        // The first item anchors the shift. Slot 22 repeats slot 21 from 2962, and slot 21 starts
        // at 2952, so each repeated offset grows by 10: 2960 becomes 2970, and the slot's own
        // items follow at 2972 and 2974.
        const int shift = static_cast<int>(items.from) - static_cast<int>(out.front().offset);
        for (auto& item : out) item.offset = static_cast<std::uint16_t>(item.offset + shift);
    }
    out.insert(out.end(), items.own.begin(), items.own.end());
    return out;
}

// Builds the settings, then the stores, then the offset index. It must not call tables() or
// anything that uses it, such as projection_position, since it runs while that static is being
// initialised.
Tables build_tables() {
    Tables t;
    std::size_t n = 0;
    std::vector<GameWeaponStore> stores;
    for (const auto& items : slot_items()) {
        for (const Item& item : expand(items.slot, slot_items())) {
            // The checked at() throws if the lists expand to more settings than the table holds.
            t.settings.at(n++) = GameWeaponSetting{game_setting_key(item.selector, items.slot, item.field), item.offset,
                                                   static_cast<GameSettingKind>(item.kind), item.source};
            // Each setting brings one store, so the stores are these plus the four extras below,
            // and that total has to match kGameWeaponStoreCount for the copy into the array.
            stores.push_back({item.offset, static_cast<std::uint8_t>(item.kind == 1 ? 2 : 1)});
        }
    }
    // Stores no setting reads, filled from the Priceless Vovu Didu row.
    for (GameWeaponStore extra : {GameWeaponStore{3100, 1}, {3102, 2}, {3104, 1}, {3105, 1}}) stores.push_back(extra);
    // Needed because the lists are not in offset order: slot 18 names 2933 before 2930, and slot 8
    // names 2835 before 2826. The last store must also be the highest for sizing places.
    std::sort(stores.begin(), stores.end(),
              [](const GameWeaponStore& a, const GameWeaponStore& b) { return a.offset < b.offset; });
    std::copy(stores.begin(), stores.end(), t.stores.begin());
    // The first store that covers an offset gives its place, as a search in
    // store order would.
    const GameWeaponStore& last = t.stores.back();
    // The last store is the single byte at 3122, so places has 3123 elements. Those below 2724,
    // and gaps such as 2755, stay uncovered.
    t.places.resize(std::size_t{last.offset} + last.width);
    for (std::size_t i = t.stores.size(); i-- > 0;) {
        const GameWeaponStore& s = t.stores[i];
        for (std::size_t b = 0; b < s.width; ++b) {
            Place& place = t.places[s.offset + b];
            // Slot 2's two-byte store at 2742 is store 17, so offset 2742 maps to position 34 and
            // 2743 to 35.
            place.at = static_cast<std::uint16_t>(2 * i + b);
            place.covered = true;
        }
    }
    // Set just where a store starts, so the second byte of a wide store keeps width 0: 2742 has
    // width 2 and 2743 has 0.
    for (std::size_t i = t.stores.size(); i-- > 0;) t.places[t.stores[i].offset].width = t.stores[i].width;
    return t;
}

// Built on first call and shared afterwards; initialisation of a local static is safe when several
// threads arrive at once.
const Tables& tables() {
    static const Tables t = build_tables();
    return t;
}

constexpr std::uint8_t kExtraRow = 17;
// Pairs of GAME offset and word in row 17. The offsets must be the same four that build_tables
// adds as extra stores, or projection_position finds no store for them.
constexpr std::array<std::pair<std::uint16_t, std::uint8_t>, 4> kExtraSources{
    {{3100, 15}, {3102, 16}, {3104, 17}, {3105, 18}}};

// Position of a GAME offset in the projection: in the cell of the first store
// that covers it.
std::size_t projection_position(std::size_t offset) {
    const auto& places = tables().places;
    // The bound is tested before the element is read. An offset in a gap, such as 2755, fails here
    // just as one past the table does.
    KX_CHECK(offset < places.size() && places[offset].covered, "GAME weapon setting without a store");
    return places[offset].at;
}

std::int32_t lookup_or(const GameWeaponSettings& settings, std::uint32_t key, std::int32_t fallback) {
    return settings.value(key).value_or(fallback);
}

}  // namespace

std::string to_string(const GameWeaponIdError& error) {
    return fmt::format("GAME weapon selector {} is outside 0..=48", error.raw);
}

// Compares the full 32-bit value before narrowing; otherwise 256 would turn into slot 0. The limit
// is what lets kSlots be indexed by an id without a further check.
std::expected<GameWeaponId, GameWeaponIdError> GameWeaponId::from_raw(std::uint32_t raw) {
    if (raw > kMax) return std::unexpected(GameWeaponIdError{raw});
    return GameWeaponId(static_cast<std::uint8_t>(raw));
}

const std::array<GameWeaponSlot, kGameWeaponSlotCount>& game_weapon_slots() { return kSlots; }
const GameWeaponSlot& game_weapon_slot(GameWeaponId id) { return kSlots[id.value()]; }

// These two return views of the shared static tables, so callers need not keep anything alive and
// must not expect a copy of their own.
std::span<const GameWeaponSetting, kGameWeaponSettingCount> game_weapon_setting_table() { return tables().settings; }
std::span<const GameWeaponStore, kGameWeaponStoreCount> game_weapon_stores() { return tables().stores; }

// Writes the scheme's words into the same compact layout that game_record_weapon_projection
// extracts from a record. Cells with no source word remain 0 here, whereas the record version
// carries whatever the record holds, so a difference in such a cell does not come from the scheme.
GameWeaponProjection project_weapon_scheme(const WeaponSchemeWords& scheme) {
    GameWeaponProjection projection{};
    const auto& t = tables();
    const auto put = [&](std::uint16_t offset, std::int32_t word) {
        const std::size_t at = projection_position(offset);
        // The store's width decides how much of the word survives: 300 is kept in a two-byte store
        // but becomes 44 in a one-byte store.
        if (t.places[offset].width == 2)
            base::store_u16le(&projection[at], static_cast<std::uint16_t>(word));
        else
            projection[at] = static_cast<std::uint8_t>(word);
    };
    for (const auto& setting : t.settings) {
        if (setting.source_word < 0) continue;  // written without a scheme word: left 0
        const auto& slot = kSlots[setting.slot()];
        put(setting.offset, scheme.word(slot.row, static_cast<std::size_t>(setting.source_word)));
    }
    // No setting refers to these four cells, so the loop above does not reach them.
    for (const auto& [offset, word] : kExtraSources) put(offset, scheme.word(kExtraRow, word));
    return projection;
}

// Copies just the bytes that stores cover, reading up to offset 3122 of the record. For a one-byte
// store the second byte of its cell stays 0, as in project_weapon_scheme, which keeps the two
// projections comparable byte by byte.
GameWeaponProjection game_record_weapon_projection(const GameConfigRecord& record) {
    GameWeaponProjection projection{};
    const auto& stores = tables().stores;
    for (std::size_t i = 0; i < stores.size(); ++i)
        for (std::size_t b = 0; b < stores[i].width; ++b) projection[2 * i + b] = record.record[stores[i].offset + b];
    return projection;
}

// Takes word 0 of each slot's row. Slots without a row, such as 35, keep a stock of 0.
StockRow weapon_scheme_base_stock(const WeaponSchemeWords& scheme) {
    StockRow stock{};
    for (const auto& slot : kSlots) {
        if (!slot.has_row) continue;
        const std::int32_t word = scheme.word(slot.row, 0);
        // A word of 10 stands for unlimited and is replaced; other values keep their low byte.
        stock[slot.slot] = word == 10 ? kUnlimitedStock : static_cast<std::uint8_t>(word);
    }
    return stock;
}

std::string to_string(const GameWeaponSettingsError& error) {
    return fmt::format("Weapon setting at GAME{:#x} divides by zero; executable setting view unavailable",
                       error.offset);
}

// Decodes every setting up front, so later lookups cannot fail on arithmetic. A single zero
// divisor rejects the whole view, not just its own setting.
std::expected<GameWeaponSettings, GameWeaponSettingsError> GameWeaponSettings::from_projection(
    std::span<const std::uint8_t, kGameWeaponProjectionBytes> projection) {
    GameWeaponSettings result;
    const auto& settings = tables().settings;
    for (std::size_t i = 0; i < settings.size(); ++i) {
        const auto& s = settings[i];
        const std::uint8_t byte = projection[projection_position(s.offset)];
        std::int32_t value = 0;
        switch (s.kind) {
            case GameSettingKind::Byte: value = byte; break;
            // Low byte first, matching how put stores a wide word: 0x2C and 0x01 give 300.
            case GameSettingKind::Word: value = byte | projection[projection_position(s.offset + 1u)] << 8; break;
            // The cast to a signed byte comes before the multiplication: 0xFF gives -1000 here but
            // 255000 as Thousands.
            case GameSettingKind::SignedThousands: value = static_cast<std::int8_t>(byte) * 1000; break;
            case GameSettingKind::Thousands: value = byte * 1000; break;
            case GameSettingKind::Fifties: value = byte * 50; break;
            case GameSettingKind::TenThousandths:
                // Zero is refused because it is the divisor below. The division drops the
                // remainder, so 3 gives 3333.
                if (byte == 0) return std::unexpected(GameWeaponSettingsError{s.offset});
                value = 10000 / byte;
                break;
        }
        // Values run parallel to the settings table, so one index from entry serves both.
        result.values_[i] = value;
    }
    return result;
}

// Returns the index of the first match in table order. The index itself matters to
// validate_weapon_descriptors, which tests where a setting was found.
std::optional<std::size_t> GameWeaponSettings::entry(std::uint32_t key) const {
    const auto& settings = tables().settings;
    const bool by_selector = (key & 0xFF) != 0;
    for (std::size_t i = 0; i < settings.size(); ++i) {
        const std::uint32_t k = settings[i].key;
        // With a nonzero selector in the low byte only the low sixteen bits are compared, so a
        // field in the upper part of the key is ignored. With selector 0 the whole key has to
        // match.
        if (by_selector ? (k & 0xFFFF) == (key & 0xFFFF) : k == key) return i;
    }
    return std::nullopt;
}

std::optional<std::int32_t> GameWeaponSettings::value(std::uint32_t key) const {
    if (auto i = entry(key)) return values_[*i];
    return std::nullopt;
}

// Settings for fields 100, 104 and 108 override the defaults in kSlots. The table has no setting
// for 100 or 104, so the first two numbers come from kSlots. Slot 31 does have field 108, so its
// result is 4, 12 and the configured value, while slot 32 gets 4, 10 and 0.
std::array<std::int32_t, 3> GameWeaponSettings::discriminators(GameWeaponId slot) const {
    const auto& defaults = kSlots[slot.value()].discriminators;
    return {lookup_or(*this, game_setting_key(0, slot.value(), 100), defaults[0]),
            lookup_or(*this, game_setting_key(0, slot.value(), 104), defaults[1]),
            lookup_or(*this, game_setting_key(0, slot.value(), 108), defaults[2])};
}

// The row counts from zero but the fallback text counts from one: row 33 gives "Mortar", and row
// 38, which no slot uses, gives "Unidentified weapon 39".
std::string weapon_row_name(std::size_t row) {
    for (const auto& slot : kSlots)
        if (slot.has_row && slot.row == row && slot.slot != 0) return std::string(slot.long_name);
    return fmt::format("Unidentified weapon {}", row + 1);
}

// Accepts slots 29 to 32 only and returns at the first check that fails. Slot 29 has its own
// branch; the other three share the code after it. The flag argument is used for slot 29 alone.
[[nodiscard]] std::expected<AttachedToolDescriptor, std::string> validate_weapon_descriptors(
    const GameWeaponSettings& settings, GameWeaponId slot, const TeamStock& stock, std::uint8_t flag) {
    const std::uint8_t s = slot.value();
    const auto key = [s](std::uint8_t selector, std::uint16_t field) { return game_setting_key(selector, s, field); };
    // True if the key exists and its setting lies in the given inclusive index range, which shows
    // that it comes from the expected slot's block of the table.
    const auto within = [&](std::uint32_t k, std::size_t first, std::size_t last) {
        auto i = settings.entry(k);
        return i && *i >= first && *i <= last;
    };
    const auto discriminators = settings.discriminators(slot);

    AttachedToolDescriptor d{slot, false, 0, std::nullopt, std::nullopt, 0, {}};
    // Keeps each team's stock of this one slot.
    for (std::size_t team = 0; team < kSetupTeams; ++team) d.stock[team] = stock[team][s];

    if (s == 29) {
        if (discriminators != std::array<std::int32_t, 3>{4, 5, 0})
            return std::unexpected("The selected descriptor is not an ordinary Dezar Azed.");
        if (!within(key(0, 88), 278, 282)) return std::unexpected("The rope is missing its GAME retirement setting.");
        // The delay must be present, but the rope branch does not copy it: that optional stays
        // empty in the result, as does field_72.
        if (!within(key(1, 0), 278, 282))
            return std::unexpected("The selected rope is missing its initial inventory delay setting.");
        d.rope = true;
        // The value can be read without a test because the range check above has already found
        // this key.
        d.retreat = *settings.value(key(0, 88));
        d.flag = flag;
        return d;
    }

    struct Tool {
        std::uint8_t slot;
        std::string_view name;
        std::int32_t first, second;
    };
    // The two numbers are the first discriminators that kSlots gives these slots. The third is not
    // compared, because for slot 31 it follows the setting of field 108.
    constexpr Tool kTools[] = {{30, "Bungee", 4, 6}, {31, "Parachute", 4, 12}, {32, "Teleport", 4, 10}};
    const auto tool = std::find_if(std::begin(kTools), std::end(kTools), [s](const Tool& t) { return t.slot == s; });
    if (tool == std::end(kTools)) return std::unexpected("The physical weapon is not Bungee, Parachute or Teleport.");

    if (discriminators[0] != tool->first || discriminators[1] != tool->second)
        return std::unexpected(fmt::format("{} has an unsupported factory discriminator.", tool->name));
    const auto missing = [&](std::uint16_t field) {
        return std::unexpected(fmt::format("{} is missing its recovered setting {:#x}.", tool->name, field));
    };
    // Of these three tools only slot 31 has a setting for field 108, so the others must not be
    // asked for it. The check also covers the unguarded read of that setting at the end.
    if (s == 31 && !within(key(0, 108), 288, 293)) return missing(108);
    const auto field_72 = settings.value(key(0, 72));
    if (!field_72) return missing(72);
    const auto retreat = settings.value(key(0, 88));
    if (!retreat) return missing(88);
    const auto initial_delay = settings.value(key(1, 0));
    if (!initial_delay) return std::unexpected(fmt::format("{} is missing its recovered initial delay.", tool->name));

    d.retreat = *retreat;
    d.field_72 = *field_72;
    d.initial_delay = *initial_delay;
    // Slot 31 takes its flag from the field 108 setting, and slots 30 and 32 get 0.
    d.flag = s == 31 ? static_cast<std::uint8_t>(*settings.value(key(0, 108))) : 0;
    return d;
}

}  // namespace kx::formats
