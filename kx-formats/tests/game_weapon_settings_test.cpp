/*
 * Checks how weapon settings are stored, decoded and looked up. Bytes reach GameWeaponSettings as
 * a projection, taken either from a GAME record by settings_from_game or from a weapon scheme that
 * is written out, parsed and projected. from_projection then yields one value per table entry or
 * refuses a zero divisor. kGolden is an independent copy of the settings table: one test compares
 * the two, and another uses it to work out the values a scheme must give. The tests at the end
 * pass settings decoded from fixed record bytes to validate_weapon_descriptors.
 */
#include "kx/formats/game_weapon_settings.hpp"

#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "kx/formats/game_config.hpp"
#include "kx/formats/weapon_scheme.hpp"
#include "kx/testkit/game.hpp"
#include "kx/testkit/wepfile.hpp"

namespace kx::formats {
namespace {

// One expected row of the settings table. Rows are matched by index, so an entry inserted into the
// table shifts all later ones and needs its golden row at the same place. Index order is not
// offset order: entries 89 to 92 sit at 2830 to 2835, while 93 and 94 go back to 2826 and 2828.
struct Golden {
    // Packed as field << 16 | slot << 8 | selector. 0x480100 is field 0x48 (72) of slot 1 with
    // selector 0, and 0x000102 is selector 2 of slot 1 with no field. The field can pass 255:
    // 0x1000200 is field 256 of slot 2. game_setting_key takes the same parts in the order
    // selector, slot, field.
    std::uint32_t key;
    // Byte position counted from the start of the GAME record. There are gaps, so an offset cannot
    // be worked out from the one before it: slot 1 ends with a single byte at 2732 and slot 2
    // starts at 2734.
    std::uint16_t offset;
    // Selects how stored bytes become a value: 0 is an unsigned byte, 1 a 16-bit number with the
    // low byte first, 2 a signed byte times 1000, 3 an unsigned byte times 1000, 4 a byte times
    // 50, and 5 is 10000 divided by the byte. Kind 5 is the one with a forbidden input, zero, and
    // occurs twice, at 2987 and 3088.
    std::uint8_t kind;
    // Word within the weapon scheme row that feeds this setting. -1 means that no word does and
    // that the setting is expected to decode from 0, so the type has to stay signed. The row is
    // not kept here because it follows from the slot through game_weapon_slots.
    std::int8_t source;
};

// Key, GAME offset, kind and source word of every setting, in table order.
constexpr Golden kGolden[kGameWeaponSettingCount] = {
    {0x000101, 2724, 0, 1},    // 0 slot 1
    {0x000102, 2725, 0, 7},    // 1 slot 1
    {0x000103, 2726, 0, 5},    // 2 slot 1
    {0x480100, 2727, 0, 3},    // 3 slot 1
    {0x580100, 2728, 2, 2},    // 4 slot 1
    {0x880100, 2729, 0, 8},    // 5 slot 1
    {0x840100, 2730, 0, 9},    // 6 slot 1
    {0x800100, 2731, 0, 10},   // 7 slot 1
    {0xb00100, 2732, 0, 13},   // 8 slot 1
    {0x000201, 2734, 0, 1},    // 9 slot 2
    {0x000202, 2735, 0, 7},    // 10 slot 2
    {0x000203, 2736, 0, 5},    // 11 slot 2
    {0x480200, 2737, 0, -1},   // 12 slot 2
    {0x580200, 2738, 2, 2},    // 13 slot 2
    {0x880200, 2739, 0, 8},    // 14 slot 2
    {0x840200, 2740, 0, 9},    // 15 slot 2
    {0x800200, 2741, 0, 10},   // 16 slot 2
    {0xfc0200, 2742, 1, 11},   // 17 slot 2
    {0x1000200, 2744, 1, 12},  // 18 slot 2
    {0x000301, 2746, 0, 1},    // 19 slot 3
    {0x000302, 2747, 0, 7},    // 20 slot 3
    {0x000303, 2748, 0, 5},    // 21 slot 3
    {0x480300, 2749, 0, 3},    // 22 slot 3
    {0x580300, 2750, 2, 2},    // 23 slot 3
    {0x880300, 2751, 0, 8},    // 24 slot 3
    {0x840300, 2752, 0, 9},    // 25 slot 3
    {0x800300, 2753, 0, 10},   // 26 slot 3
    {0xb00300, 2754, 0, 13},   // 27 slot 3
    {0x11c0300, 2756, 0, 15},  // 28 slot 3
    {0x1200300, 2758, 1, 16},  // 29 slot 3
    {0x12c0300, 2760, 0, 17},  // 30 slot 3
    {0x13c0300, 2761, 0, 18},  // 31 slot 3
    {0x000401, 2762, 0, 1},    // 32 slot 4
    {0x000402, 2763, 0, 7},    // 33 slot 4
    {0x000403, 2764, 0, 5},    // 34 slot 4
    {0x480400, 2765, 0, -1},   // 35 slot 4
    {0x580400, 2766, 2, 2},    // 36 slot 4
    {0x880400, 2767, 0, 8},    // 37 slot 4
    {0x840400, 2768, 0, 9},    // 38 slot 4
    {0x800400, 2769, 0, 10},   // 39 slot 4
    {0xfc0400, 2770, 1, 11},   // 40 slot 4
    {0x1000400, 2772, 1, 12},  // 41 slot 4
    {0x000501, 2774, 0, 1},    // 42 slot 5
    {0x000502, 2775, 0, 7},    // 43 slot 5
    {0x000503, 2776, 0, 5},    // 44 slot 5
    {0x480500, 2777, 0, 3},    // 45 slot 5
    {0x580500, 2778, 2, 2},    // 46 slot 5
    {0x880500, 2779, 0, 8},    // 47 slot 5
    {0x840500, 2780, 0, 9},    // 48 slot 5
    {0x800500, 2781, 0, 10},   // 49 slot 5
    {0xc00500, 2782, 3, 19},   // 50 slot 5
    {0xb00500, 2783, 0, 13},   // 51 slot 5
    {0x000601, 2784, 0, 1},    // 52 slot 6
    {0x000602, 2785, 0, 7},    // 53 slot 6
    {0x000603, 2786, 0, 5},    // 54 slot 6
    {0x480600, 2787, 0, 3},    // 55 slot 6
    {0x580600, 2788, 2, 2},    // 56 slot 6
    {0x880600, 2789, 0, 8},    // 57 slot 6
    {0x840600, 2790, 0, 9},    // 58 slot 6
    {0x800600, 2791, 0, 10},   // 59 slot 6
    {0xc00600, 2792, 3, 19},   // 60 slot 6
    {0xb00600, 2793, 0, 13},   // 61 slot 6
    {0x11c0600, 2794, 0, 15},  // 62 slot 6
    {0x1200600, 2796, 1, 16},  // 63 slot 6
    {0x12c0600, 2798, 0, 17},  // 64 slot 6
    {0x13c0600, 2799, 0, 18},  // 65 slot 6
    {0x000701, 2800, 0, 1},    // 66 slot 7
    {0x000702, 2801, 0, 7},    // 67 slot 7
    {0x000703, 2802, 0, 5},    // 68 slot 7
    {0x480700, 2803, 0, 3},    // 69 slot 7
    {0x580700, 2804, 2, 2},    // 70 slot 7
    {0x880700, 2805, 0, 8},    // 71 slot 7
    {0x840700, 2806, 0, 9},    // 72 slot 7
    {0x800700, 2807, 0, 10},   // 73 slot 7
    {0xc00700, 2808, 3, 19},   // 74 slot 7
    {0xb00700, 2809, 0, 13},   // 75 slot 7
    {0x11c0700, 2810, 0, 15},  // 76 slot 7
    {0x1200700, 2812, 1, 16},  // 77 slot 7
    {0x12c0700, 2814, 0, 17},  // 78 slot 7
    {0x13c0700, 2815, 0, 18},  // 79 slot 7
    {0x000801, 2816, 0, 1},    // 80 slot 8
    {0x000802, 2817, 0, 7},    // 81 slot 8
    {0x000803, 2818, 0, 5},    // 82 slot 8
    {0x480800, 2819, 0, -1},   // 83 slot 8
    {0x580800, 2820, 2, 2},    // 84 slot 8
    {0x880800, 2821, 0, 8},    // 85 slot 8
    {0x840800, 2822, 0, 9},    // 86 slot 8
    {0x800800, 2823, 0, 10},   // 87 slot 8
    {0xc00800, 2824, 3, 19},   // 88 slot 8
    {0x11c0800, 2830, 0, 15},  // 89 slot 8
    {0x1200800, 2832, 1, 16},  // 90 slot 8
    {0x12c0800, 2834, 0, 17},  // 91 slot 8
    {0x13c0800, 2835, 0, 18},  // 92 slot 8
    {0x1b00800, 2826, 1, 11},  // 93 slot 8
    {0x1b40800, 2828, 1, 12},  // 94 slot 8
    {0x000901, 2836, 0, 1},    // 95 slot 9
    {0x000902, 2837, 0, 7},    // 96 slot 9
    {0x000903, 2838, 0, 5},    // 97 slot 9
    {0x480900, 2839, 0, 3},    // 98 slot 9
    {0x580900, 2840, 2, 2},    // 99 slot 9
    {0x900900, 2841, 0, 8},    // 100 slot 9
    {0x8c0900, 2842, 0, 9},    // 101 slot 9
    {0x880900, 2843, 0, 10},   // 102 slot 9
    {0x700900, 2844, 0, 6},    // 103 slot 9
    {0x780900, 2845, 0, 34},   // 104 slot 9
    {0x000a01, 2846, 0, 1},    // 105 slot 10
    {0x000a02, 2847, 0, 7},    // 106 slot 10
    {0x000a03, 2848, 0, 5},    // 107 slot 10
    {0x480a00, 2849, 0, 3},    // 108 slot 10
    {0x580a00, 2850, 2, 2},    // 109 slot 10
    {0x900a00, 2851, 0, 8},    // 110 slot 10
    {0x8c0a00, 2852, 0, 9},    // 111 slot 10
    {0x880a00, 2853, 0, 10},   // 112 slot 10
    {0x700a00, 2854, 0, 6},    // 113 slot 10
    {0x780a00, 2855, 0, 34},   // 114 slot 10
    {0x000b01, 2856, 0, 1},    // 115 slot 11
    {0x000b02, 2857, 0, 7},    // 116 slot 11
    {0x000b03, 2858, 0, 5},    // 117 slot 11
    {0x480b00, 2859, 0, 3},    // 118 slot 11
    {0x580b00, 2860, 2, 2},    // 119 slot 11
    {0x900b00, 2861, 0, 8},    // 120 slot 11
    {0x8c0b00, 2862, 0, 9},    // 121 slot 11
    {0x880b00, 2863, 0, 10},   // 122 slot 11
    {0x700b00, 2864, 0, 6},    // 123 slot 11
    {0x780b00, 2865, 0, 34},   // 124 slot 11
    {0x000c01, 2866, 0, 1},    // 125 slot 12
    {0x000c02, 2867, 0, 7},    // 126 slot 12
    {0x000c03, 2868, 0, 5},    // 127 slot 12
    {0x480c00, 2869, 0, 3},    // 128 slot 12
    {0x580c00, 2870, 2, 2},    // 129 slot 12
    {0x900c00, 2871, 0, 8},    // 130 slot 12
    {0x8c0c00, 2872, 0, 9},    // 131 slot 12
    {0x880c00, 2873, 0, 10},   // 132 slot 12
    {0x700c00, 2874, 0, 6},    // 133 slot 12
    {0x780c00, 2875, 0, 34},   // 134 slot 12
    {0x000d01, 2876, 0, 1},    // 135 slot 13
    {0x000d02, 2877, 0, 7},    // 136 slot 13
    {0x000d03, 2878, 0, 5},    // 137 slot 13
    {0x480d00, 2879, 0, 3},    // 138 slot 13
    {0x580d00, 2880, 2, 2},    // 139 slot 13
    {0x740d00, 2881, 0, 23},   // 140 slot 13
    {0x700d00, 2882, 0, 24},   // 141 slot 13
    {0x6c0d00, 2883, 0, 25},   // 142 slot 13
    {0x780d00, 2884, 0, 26},   // 143 slot 13
    {0x000e01, 2886, 0, 1},    // 144 slot 14
    {0x000e02, 2887, 0, 7},    // 145 slot 14
    {0x000e03, 2888, 0, 5},    // 146 slot 14
    {0x480e00, 2889, 0, 3},    // 147 slot 14
    {0x580e00, 2890, 2, 2},    // 148 slot 14
    {0x800e00, 2891, 0, 28},   // 149 slot 14
    {0x7c0e00, 2892, 0, 29},   // 150 slot 14
    {0x780e00, 2893, 0, 27},   // 151 slot 14
    {0x840e00, 2894, 1, 30},   // 152 slot 14
    {0x000f01, 2896, 0, 1},    // 153 slot 15
    {0x000f02, 2897, 0, 7},    // 154 slot 15
    {0x000f03, 2898, 0, 5},    // 155 slot 15
    {0x480f00, 2899, 0, 3},    // 156 slot 15
    {0x580f00, 2900, 2, 2},    // 157 slot 15
    {0x7c0f00, 2901, 0, 23},   // 158 slot 15
    {0x800f00, 2902, 0, 24},   // 159 slot 15
    {0x780f00, 2903, 0, 25},   // 160 slot 15
    {0x6c0f00, 2904, 1, 31},   // 161 slot 15
    {0x700f00, 2906, 0, 8},    // 162 slot 15
    {0x001001, 2908, 0, 1},    // 163 slot 16
    {0x001002, 2909, 0, 7},    // 164 slot 16
    {0x001003, 2910, 0, 5},    // 165 slot 16
    {0x481000, 2911, 0, 3},    // 166 slot 16
    {0x581000, 2912, 2, 2},    // 167 slot 16
    {0x701000, 2913, 0, 23},   // 168 slot 16
    {0x741000, 2914, 0, 24},   // 169 slot 16
    {0x6c1000, 2915, 0, 25},   // 170 slot 16
    {0x001101, 2916, 0, 1},    // 171 slot 17
    {0x001102, 2917, 0, 7},    // 172 slot 17
    {0x001103, 2918, 0, 5},    // 173 slot 17
    {0x481100, 2919, 0, 3},    // 174 slot 17
    {0x581100, 2920, 2, 2},    // 175 slot 17
    {0x881100, 2921, 0, 8},    // 176 slot 17
    {0x841100, 2922, 0, 9},    // 177 slot 17
    {0x801100, 2923, 0, 10},   // 178 slot 17
    {0xc01100, 2924, 3, 19},   // 179 slot 17
    {0x001201, 2925, 0, 1},    // 180 slot 18
    {0x001202, 2926, 0, 7},    // 181 slot 18
    {0x001203, 2927, 0, 5},    // 182 slot 18
    {0x481200, 2928, 0, 3},    // 183 slot 18
    {0x581200, 2929, 2, 2},    // 184 slot 18
    {0x741200, 2933, 3, -1},   // 185 slot 18
    {0x881200, 2930, 0, 8},    // 186 slot 18
    {0x841200, 2931, 0, 9},    // 187 slot 18
    {0x801200, 2932, 0, 10},   // 188 slot 18
    {0x001301, 2934, 0, 1},    // 189 slot 19
    {0x001302, 2935, 0, 7},    // 190 slot 19
    {0x001303, 2936, 0, 5},    // 191 slot 19
    {0x481300, 2937, 0, 3},    // 192 slot 19
    {0x581300, 2938, 2, 2},    // 193 slot 19
    {0x881300, 2939, 0, 8},    // 194 slot 19
    {0x841300, 2940, 0, 9},    // 195 slot 19
    {0x801300, 2941, 0, 10},   // 196 slot 19
    {0xc01300, 2942, 3, 19},   // 197 slot 19
    {0x001401, 2943, 0, 1},    // 198 slot 20
    {0x001402, 2944, 0, 7},    // 199 slot 20
    {0x001403, 2945, 0, 5},    // 200 slot 20
    {0x481400, 2946, 0, 3},    // 201 slot 20
    {0x581400, 2947, 2, 2},    // 202 slot 20
    {0x881400, 2948, 0, 8},    // 203 slot 20
    {0x841400, 2949, 0, 9},    // 204 slot 20
    {0x801400, 2950, 0, 10},   // 205 slot 20
    {0xc01400, 2951, 3, 19},   // 206 slot 20
    {0x001501, 2952, 0, 1},    // 207 slot 21
    {0x001502, 2953, 0, 7},    // 208 slot 21
    {0x001503, 2954, 0, 5},    // 209 slot 21
    {0x481500, 2955, 0, -1},   // 210 slot 21
    {0x581500, 2956, 2, 2},    // 211 slot 21
    {0x981500, 2957, 0, 33},   // 212 slot 21
    {0x941500, 2958, 0, 9},    // 213 slot 21
    {0x901500, 2959, 0, 10},   // 214 slot 21
    {0x701500, 2960, 0, 32},   // 215 slot 21
    {0x001601, 2962, 0, 1},    // 216 slot 22
    {0x001602, 2963, 0, 7},    // 217 slot 22
    {0x001603, 2964, 0, 5},    // 218 slot 22
    {0x481600, 2965, 0, -1},   // 219 slot 22
    {0x581600, 2966, 2, 2},    // 220 slot 22
    {0x981600, 2967, 0, 33},   // 221 slot 22
    {0x941600, 2968, 0, 9},    // 222 slot 22
    {0x901600, 2969, 0, 10},   // 223 slot 22
    {0x701600, 2970, 0, 32},   // 224 slot 22
    {0x10c1600, 2972, 1, 11},  // 225 slot 22
    {0x1101600, 2974, 1, 12},  // 226 slot 22
    {0x001701, 2976, 0, 1},    // 227 slot 23
    {0x001702, 2977, 0, 7},    // 228 slot 23
    {0x001703, 2978, 0, 5},    // 229 slot 23
    {0x481700, 2979, 0, -1},   // 230 slot 23
    {0x581700, 2980, 2, 2},    // 231 slot 23
    {0x981700, 2981, 0, 33},   // 232 slot 23
    {0x941700, 2982, 0, 9},    // 233 slot 23
    {0x901700, 2983, 0, 10},   // 234 slot 23
    {0x701700, 2984, 0, 32},   // 235 slot 23
    {0x12c1700, 2985, 0, 20},  // 236 slot 23
    {0x1341700, 2986, 4, 22},  // 237 slot 23
    {0x1301700, 2987, 5, 21},  // 238 slot 23
    {0x001801, 2988, 0, 1},    // 239 slot 24
    {0x001802, 2989, 0, 7},    // 240 slot 24
    {0x001803, 2990, 0, 5},    // 241 slot 24
    {0x481800, 2991, 0, -1},   // 242 slot 24
    {0x581800, 2992, 2, 2},    // 243 slot 24
    {0x981800, 2993, 0, 33},   // 244 slot 24
    {0x941800, 2994, 0, 9},    // 245 slot 24
    {0x901800, 2995, 0, 10},   // 246 slot 24
    {0x701800, 2996, 0, 32},   // 247 slot 24
    {0x001901, 2998, 0, 1},    // 248 slot 25
    {0x001902, 2999, 0, 7},    // 249 slot 25
    {0x001903, 3000, 0, 5},    // 250 slot 25
    {0x481900, 3001, 0, 3},    // 251 slot 25
    {0x581900, 3002, 2, 2},    // 252 slot 25
    {0x701900, 3003, 0, 23},   // 253 slot 25
    {0x741900, 3004, 0, 24},   // 254 slot 25
    {0x6c1900, 3005, 0, 25},   // 255 slot 25
    {0x781900, 3006, 1, 31},   // 256 slot 25
    {0x001a01, 3008, 0, 1},    // 257 slot 26
    {0x001a02, 3009, 0, 7},    // 258 slot 26
    {0x001a03, 3010, 0, 5},    // 259 slot 26
    {0x481a00, 3011, 0, 3},    // 260 slot 26
    {0x581a00, 3012, 2, 2},    // 261 slot 26
    {0x701a00, 3013, 0, 23},   // 262 slot 26
    {0x741a00, 3014, 0, 24},   // 263 slot 26
    {0x6c1a00, 3015, 0, 25},   // 264 slot 26
    {0x781a00, 3016, 1, 31},   // 265 slot 26
    {0x001b01, 3018, 0, 1},    // 266 slot 27
    {0x001b02, 3019, 0, 7},    // 267 slot 27
    {0x001b03, 3020, 0, 5},    // 268 slot 27
    {0x481b00, 3021, 0, -1},   // 269 slot 27
    {0x581b00, 3022, 2, 2},    // 270 slot 27
    {0x001c01, 3023, 0, 1},    // 271 slot 28
    {0x001c02, 3024, 0, 7},    // 272 slot 28
    {0x001c03, 3025, 0, 5},    // 273 slot 28
    {0x481c00, 3026, 0, 3},    // 274 slot 28
    {0x581c00, 3027, 2, 2},    // 275 slot 28
    {0x701c00, 3028, 0, 23},   // 276 slot 28
    {0x6c1c00, 3029, 0, 25},   // 277 slot 28
    {0x001d01, 3030, 0, 1},    // 278 slot 29
    {0x001d02, 3031, 0, 7},    // 279 slot 29
    {0x001d03, 3032, 0, 5},    // 280 slot 29
    {0x481d00, 3033, 0, 3},    // 281 slot 29
    {0x581d00, 3034, 2, 2},    // 282 slot 29
    {0x001e01, 3035, 0, 1},    // 283 slot 30
    {0x001e02, 3036, 0, 7},    // 284 slot 30
    {0x001e03, 3037, 0, 5},    // 285 slot 30
    {0x481e00, 3038, 0, 3},    // 286 slot 30
    {0x581e00, 3039, 2, 2},    // 287 slot 30
    {0x001f01, 3040, 0, 1},    // 288 slot 31
    {0x001f02, 3041, 0, 7},    // 289 slot 31
    {0x001f03, 3042, 0, 5},    // 290 slot 31
    {0x481f00, 3043, 0, 3},    // 291 slot 31
    {0x581f00, 3044, 2, 2},    // 292 slot 31
    {0x6c1f00, 3045, 0, 13},   // 293 slot 31
    {0x002001, 3046, 0, 1},    // 294 slot 32
    {0x002002, 3047, 0, 7},    // 295 slot 32
    {0x002003, 3048, 0, 5},    // 296 slot 32
    {0x482000, 3049, 0, -1},   // 297 slot 32
    {0x582000, 3050, 2, 2},    // 298 slot 32
    {0x002101, 3052, 0, 1},    // 299 slot 33
    {0x002102, 3053, 0, 7},    // 300 slot 33
    {0x002103, 3054, 0, 5},    // 301 slot 33
    {0x482100, 3055, 0, 3},    // 302 slot 33
    {0x582100, 3056, 2, 2},    // 303 slot 33
    {0x882100, 3057, 0, 8},    // 304 slot 33
    {0x842100, 3058, 0, 9},    // 305 slot 33
    {0x802100, 3059, 0, 10},   // 306 slot 33
    {0xb02100, 3060, 0, 13},   // 307 slot 33
    {0x11c2100, 3062, 0, 15},  // 308 slot 33
    {0x1202100, 3064, 1, 16},  // 309 slot 33
    {0x12c2100, 3066, 0, 17},  // 310 slot 33
    {0x13c2100, 3067, 0, 18},  // 311 slot 33
    {0x002201, 3068, 0, 1},    // 312 slot 34
    {0x002202, 3069, 0, 7},    // 313 slot 34
    {0x002203, 3070, 0, 5},    // 314 slot 34
    {0x482200, 3071, 0, 3},    // 315 slot 34
    {0x582200, 3072, 2, 2},    // 316 slot 34
    {0x882200, 3073, 0, 8},    // 317 slot 34
    {0x842200, 3074, 0, 9},    // 318 slot 34
    {0x802200, 3075, 0, 10},   // 319 slot 34
    {0xc02200, 3076, 3, 19},   // 320 slot 34
    {0xb02200, 3077, 0, 13},   // 321 slot 34
    {0x002501, 3078, 0, 1},    // 322 slot 37
    {0x002502, 3079, 0, 7},    // 323 slot 37
    {0x002503, 3080, 0, 5},    // 324 slot 37
    {0x482500, 3081, 0, 3},    // 325 slot 37
    {0x582500, 3082, 2, 2},    // 326 slot 37
    {0x882500, 3083, 0, 8},    // 327 slot 37
    {0x842500, 3084, 0, 9},    // 328 slot 37
    {0x802500, 3085, 0, 10},   // 329 slot 37
    {0x11c2500, 3086, 0, 20},  // 330 slot 37
    {0x1242500, 3087, 4, 22},  // 331 slot 37
    {0x1202500, 3088, 5, 21},  // 332 slot 37
    {0x002601, 3090, 0, 1},    // 333 slot 38
    {0x002602, 3091, 0, 7},    // 334 slot 38
    {0x002603, 3092, 0, 5},    // 335 slot 38
    {0x482600, 3093, 0, 3},    // 336 slot 38
    {0x582600, 3094, 2, 2},    // 337 slot 38
    {0x882600, 3095, 0, 8},    // 338 slot 38
    {0x842600, 3096, 0, 9},    // 339 slot 38
    {0x802600, 3097, 0, 10},   // 340 slot 38
    {0xc02600, 3098, 3, 19},   // 341 slot 38
    {0x002901, 3106, 0, 1},    // 342 slot 41
    {0x002902, 3107, 0, 7},    // 343 slot 41
    {0x002903, 3108, 0, 5},    // 344 slot 41
    {0x482900, 3109, 0, 3},    // 345 slot 41
    {0x582900, 3110, 2, 2},    // 346 slot 41
    {0x882900, 3111, 0, 8},    // 347 slot 41
    {0x842900, 3112, 0, 9},    // 348 slot 41
    {0x802900, 3113, 0, 10},   // 349 slot 41
    {0x002a01, 3114, 0, 1},    // 350 slot 42
    {0x002a02, 3115, 0, 7},    // 351 slot 42
    {0x002a03, 3116, 0, 5},    // 352 slot 42
    {0x482a00, 3117, 0, 3},    // 353 slot 42
    {0x582a00, 3118, 2, 2},    // 354 slot 42
    {0x882a00, 3119, 0, 8},    // 355 slot 42
    {0x842a00, 3120, 0, 9},    // 356 slot 42
    {0x802a00, 3121, 0, 10},   // 357 slot 42
    {0xc02a00, 3122, 3, 19},   // 358 slot 42
};

// Dereferences the result without a check, so raw must lie in 0 to 48. A test of a refused
// selector has to call GameWeaponId::from_raw itself.
GameWeaponId slot_id(std::uint32_t raw) { return *GameWeaponId::from_raw(raw); }

// Takes pairs of record offset and byte value and sends them through record parsing, projection
// and decoding. The offsets are the ones listed in kGolden, so {2724, 200} sets entry 0 and a kind
// 1 setting needs two pairs, low byte first.
GameWeaponSettings settings_from_game(std::vector<std::pair<std::size_t, std::uint8_t>> bytes) {
    // The two divisors (Napalm Strike, Zuvoru Ridu) must not be zero; the
    // caller's bytes come after and may set them.
    bytes.insert(bytes.begin(), {{2987, 1}, {3088, 1}});
    const auto record_bytes = testkit::game_record({.size_field = 3284, .layout = 1280, .bytes = bytes});
    auto record = GameConfigRecord::parse(record_bytes);
    EXPECT_TRUE(record);
    auto settings = GameWeaponSettings::from_projection(game_record_weapon_projection(*record));
    // The fatal ASSERT macros work only in functions that return void, so problems here are
    // recorded with EXPECT_TRUE and ADD_FAILURE, which do not leave the function.
    if (!settings) ADD_FAILURE() << to_string(settings.error());
    return settings.value();
}

// Each cell holds 1 + 3 × row + word, which runs from 1 to 1 + 111 + 34 = 146. No cell is 0, so
// both divisors are usable, and each fits in one byte, so cutting a word to its low byte loses
// nothing. Word 2, which is read as a signed byte, reaches 114 at most and stays positive.
// Expectations below rely on these bounds, so a new formula has to keep them.
testkit::WepFile numbered_scheme() {
    testkit::WepFile scheme;
    for (std::size_t r = 0; r < 38; ++r)
        for (std::size_t w = 0; w < 35; ++w) scheme.rows[r][w] = static_cast<std::int32_t>(1 + r * 3 + w);
    return scheme;
}

TEST(GameWeaponSettings, SettingsTableMatchesTheGoldenList) {
    const auto table = game_weapon_setting_table();
    // The index is printed with each mismatch and equals the number in the golden row's trailing
    // comment, which leads straight to the entry concerned.
    for (std::size_t i = 0; i < kGameWeaponSettingCount; ++i) {
        EXPECT_EQ(table[i].key, kGolden[i].key) << "entry " << i;
        EXPECT_EQ(table[i].offset, kGolden[i].offset) << "entry " << i;
        EXPECT_EQ(static_cast<int>(table[i].kind), kGolden[i].kind) << "entry " << i;
        EXPECT_EQ(table[i].source_word, kGolden[i].source) << "entry " << i;
    }
}

TEST(GameWeaponSettings, StoresCoverEverySettingWithoutOverlap) {
    const auto stores = game_weapon_stores();
    std::set<std::uint16_t> setting_offsets;
    for (const auto& s : game_weapon_setting_table()) setting_offsets.insert(s.offset);
    // A set drops duplicates, so reaching the full count also proves that no two settings start at
    // the same offset.
    ASSERT_EQ(setting_offsets.size(), kGameWeaponSettingCount);
    for (std::size_t i = 0; i < stores.size(); ++i) {
        if (i > 0) {
            // Each store has to end at or before the start of the next. This rules out overlap and
            // also fixes the stores in ascending offset order, unlike the settings table. The
            // first store has no predecessor to compare with.
            EXPECT_LE(stores[i - 1].offset + stores[i - 1].width, stores[i].offset) << i;
        }
        EXPECT_GE(stores[i].offset, GameConfigRecord::kWeaponAreaBegin);
        // The end of the area is exclusive: offset plus width is the first byte after the store
        // and may equal kWeaponAreaEnd.
        EXPECT_LE(stores[i].offset + stores[i].width, GameConfigRecord::kWeaponAreaEnd);
    }
    std::vector<std::pair<std::uint16_t, std::uint8_t>> unread;
    // Collects the stores that no setting starts at. The four expected ones lie in the gap between
    // entry 341 at 3098 and entry 342 at 3106, and FillsEachStoreFromItsSlotsRow checks what they
    // hold.
    for (const auto& s : stores)
        if (!setting_offsets.contains(s.offset)) unread.push_back({s.offset, s.width});
    EXPECT_EQ(unread,
              (std::vector<std::pair<std::uint16_t, std::uint8_t>>{{3100, 1}, {3102, 2}, {3104, 1}, {3105, 1}}));
}

TEST(GameWeaponSettings, KindsFormValuesFromTheGameBytes) {
    const auto settings = settings_from_game({
        {2724, 200},  // Zivirod b1, kind 0
        {2742, 0x34},
        {2743, 0x12},  // Homing Missile f252, kind 1
        {2728, 0xFF},  // Zivirod retreat, kind 2
        {2738, 5},     // Homing Missile retreat, kind 2
        {2782, 7},     // Grenade f192, kind 3
        {2986, 9},     // Napalm Strike f308, kind 4
        {2987, 3},     // Napalm Strike f304, kind 5
    });
    EXPECT_EQ(settings.value(0x0101), 200);
    // The bytes 0x34 and 0x12 are joined low byte first. Below, 0xFF is read as -1 and gives
    // -1000, because retreat is signed, and 9 × 50 gives 450. 10000 / 3 gives 3333, as integer
    // division drops the rest; the 3 at 2987 has replaced the 1 that settings_from_game puts
    // there.
    EXPECT_EQ(settings.value(game_setting_key(0, 2, 252)), 0x1234);
    EXPECT_EQ(settings.value(0x580100), -1000);
    EXPECT_EQ(settings.value(game_setting_key(0, 2, 88)), 5000);
    EXPECT_EQ(settings.value(game_setting_key(0, 5, 192)), 7000);
    EXPECT_EQ(settings.value(game_setting_key(0, 23, 308)), 450);
    EXPECT_EQ(settings.value(game_setting_key(0, 23, 304)), 3333);
}

TEST(GameWeaponSettings, ZeroDivisorIsAnError) {
    // Value-initialised, so all bytes are zero and both divisors are invalid. The fault reported
    // is the one met first in table order: entry 238 at 2987 comes before entry 332 at 3088. The
    // message gives the same offset in hex, 0xbab.
    GameWeaponProjection projection{};
    auto refused = GameWeaponSettings::from_projection(projection);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().offset, 2987);
    EXPECT_EQ(to_string(refused.error()),
              "Weapon setting at GAME0xbab divides by zero; executable setting view unavailable");

    // A weapon scheme whose Napalm Strike row holds 0 in that word projects the same fault.
    auto scheme = numbered_scheme();
    // Slot 23 is fed by row 20, and its kind 5 entry reads word 21. The numbering had put 1 + 60 +
    // 21 = 82 there, and the divisor of slot 37 keeps its nonzero number, so 2987 is the single
    // fault.
    scheme.rows[20][21] = 0;
    const auto bytes = testkit::wepfile(scheme);
    auto projected = GameWeaponSettings::from_projection(project_weapon_scheme(*WeaponSchemeWords::parse(bytes)));
    ASSERT_FALSE(projected);
    EXPECT_EQ(projected.error().offset, 2987);
}

TEST(GameWeaponSettings, LookupByKey) {
    const auto settings = settings_from_game({{2724, 11}, {2725, 12}, {2728, 2}, {2879, 9}});
    EXPECT_EQ(settings.value(0x0101), 11);
    // entry gives the position in the settings table, while value gives the decoded number stored
    // for that position.
    EXPECT_EQ(settings.entry(0x0101), 0u);
    EXPECT_EQ(settings.value(0x0102), 12);
    // A non-zero selector matches on selector and slot alone.
    EXPECT_EQ(settings.value(0x12340101), 11);
    // With selector 0 the field part decides the match. Here it is 0x58, or 88, whose byte at 2728
    // is 2 and is scaled by 1000.
    EXPECT_EQ(settings.value(0x580100), 2000);
    EXPECT_EQ(settings.value(game_setting_key(0, 13, 72)), 9);
    // A key without a setting gives nullopt and not 0, because 0 is also a value that a setting
    // can decode to. The misses differ in cause: slot 1 exists but lacks field 252, whereas slot
    // 35 (0x23) has no entries in the table.
    EXPECT_EQ(settings.value(game_setting_key(0, 1, 252)), std::nullopt);  // Zivirod has no such field
    EXPECT_EQ(settings.value(0x0104), std::nullopt);                       // there is no selector 4
    EXPECT_EQ(settings.value(0x2301), std::nullopt);                       // RE Vudi has no settings
    EXPECT_EQ(settings.value(0), std::nullopt);
}

TEST(GameWeaponSettings, DiscriminatorsFallBackToTheSlotDefaults) {
    const auto settings = settings_from_game({{3045, 77}, {2904, 0x10}, {2905, 0x01}});
    // The third number comes from field 108 (0x6c) where the slot has that setting. Slot 31 reads
    // it as the single byte 77 at 3045, and slot 15 as two bytes at 2904, where 0x10 and 0x01 make
    // 0x110. Slots 36 and 48 have no settings, so their three numbers are all defaults.
    EXPECT_EQ(settings.discriminators(slot_id(31)), (std::array<std::int32_t, 3>{4, 12, 77}));
    EXPECT_EQ(settings.discriminators(slot_id(36)), (std::array<std::int32_t, 3>{3, 260, 0}));
    EXPECT_EQ(settings.discriminators(slot_id(15)), (std::array<std::int32_t, 3>{4, 4, 0x110}));
    EXPECT_EQ(settings.discriminators(slot_id(0)), (std::array<std::int32_t, 3>{0, 0, 0}));
    EXPECT_EQ(settings.discriminators(slot_id(48)), (std::array<std::int32_t, 3>{1, 7, 2}));
}

TEST(GameWeaponSlots, TableShape) {
    const auto& slots = game_weapon_slots();
    std::set<std::uint8_t> rows;
    std::vector<std::uint8_t> rowless;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        // Other code indexes this table directly by slot number, as the projection test does to
        // find a row, so position and slot field must agree.
        EXPECT_EQ(slots[i].slot, i);
        if (slots[i].has_row) {
            // insert reports false in second when the row was already present, so two slots that
            // share a scheme row fail here. The int cast makes the message show the row as a
            // number.
            EXPECT_TRUE(rows.insert(slots[i].row).second) << "row " << int(slots[i].row) << " twice";
        } else if (i != 0) {
            // Slot 0 has no row either but is kept out of this list; the comparison with
            // with_settings further down still covers it. That accounts for all 49 slots: 38 with
            // a row, 10 listed here and slot 0.
            rowless.push_back(static_cast<std::uint8_t>(i));
        }
    }
    EXPECT_EQ(rows.size(), 38u);
    // 38 distinct unsigned rows with 37 as the highest leave no room for a gap, so they are
    // exactly 0 to 37.
    EXPECT_EQ(*rows.rbegin(), 37);
    EXPECT_EQ(rowless, (std::vector<std::uint8_t>{35, 36, 39, 40, 43, 44, 45, 46, 47, 48}));
    // Every slot with a row has settings, and only those.
    std::set<std::uint8_t> with_settings;
    for (const auto& s : game_weapon_setting_table()) with_settings.insert(s.slot());
    for (const auto& slot : slots) EXPECT_EQ(with_settings.contains(slot.slot), slot.has_row) << int(slot.slot);

    EXPECT_EQ(slots[8].short_name, "Homing Cluster");
    EXPECT_EQ(slots[8].long_name, "Homing Cluster Bomb");
    // A variant points to its base slot but still has its own row and settings: slot 20 has golden
    // entries 198 to 206, separate from those of slot 19 at 189 to 197.
    EXPECT_TRUE(slots[20].variant);
    EXPECT_EQ(slots[20].base_slot, 19);
    EXPECT_FALSE(slots[19].variant);
    EXPECT_EQ(game_weapon_slot(slot_id(44)).long_name, "Voririvo Vozave");
}

TEST(GameWeaponSlots, IdsAndRowNames) {
    EXPECT_TRUE(GameWeaponId::from_raw(48));
    auto bad = GameWeaponId::from_raw(49);
    ASSERT_FALSE(bad);
    EXPECT_EQ(to_string(bad.error()), "GAME weapon selector 49 is outside 0..=48");
    // Names go by scheme row and not by slot: row 0 belongs to slot 1. Row 38 is one past the last
    // known row, and the fallback text counts from 1, so it says 39.
    EXPECT_EQ(weapon_row_name(0), "Zivirod");
    EXPECT_EQ(weapon_row_name(5), "Vodi Duvo-Rirarez");
    EXPECT_EQ(weapon_row_name(17), "Priceless Vovu Didu");
    EXPECT_EQ(weapon_row_name(37), "Super Zadoda Vero");
    EXPECT_EQ(weapon_row_name(38), "Unidentified weapon 39");
}

TEST(GameWeaponProjection, FillsEachStoreFromItsSlotsRow) {
    const auto bytes = testkit::wepfile(numbered_scheme());
    const auto words = *WeaponSchemeWords::parse(bytes);
    const auto projection = project_weapon_scheme(words);
    auto settings = GameWeaponSettings::from_projection(projection);
    ASSERT_TRUE(settings);
    const auto table = game_weapon_setting_table();
    for (std::size_t i = 0; i < kGameWeaponSettingCount; ++i) {
        // The expected number is built from the golden kind and source word and from the scheme
        // itself, so an error in the projection or in the decoding shows up as a difference. The
        // slot table supplies the row.
        const auto& g = kGolden[i];
        const std::int32_t word =
            g.source < 0 ? 0 : words.word(game_weapon_slots()[table[i].slot()].row, static_cast<std::size_t>(g.source));
        const auto low = static_cast<std::uint8_t>(word);
        std::int32_t expected = 0;
        // Entry 4 reads row 0, word 2, which holds 3, and expects 3000. Entry 238 reads row 20,
        // word 21, which holds 82, and expects 10000 / 82 = 121. The division cannot meet a zero
        // here, as cells start at 1 and both kind 5 entries have a source word.
        switch (g.kind) {
            case 0: expected = low; break;
            case 1: expected = static_cast<std::uint16_t>(word); break;
            case 2: expected = static_cast<std::int8_t>(low) * 1000; break;
            case 3: expected = low * 1000; break;
            case 4: expected = low * 50; break;
            case 5: expected = 10000 / low; break;
        }
        EXPECT_EQ(settings->values()[i], expected) << "entry " << i;
    }
    // The four stores no setting reads come from row 17, words 15 to 18.
    const auto stores = game_weapon_stores();
    for (std::size_t i = 0; i < stores.size(); ++i) {
        if (stores[i].offset == 3100) {
            // A projection keeps two bytes per store, low byte first, so store i starts at 2 × i
            // whatever its width. The four stores follow each other in the table and hold 67, 68,
            // 69 and 70, as row 17 starts at 52. The store at 3102 is two bytes wide, and its high
            // byte is 0 because 68 fits in the low one.
            EXPECT_EQ(projection[2 * i], words.word(17, 15));
            EXPECT_EQ(projection[2 * i + 2], words.word(17, 16));
            EXPECT_EQ(projection[2 * i + 3], 0);
            EXPECT_EQ(projection[2 * i + 4], words.word(17, 17));
            EXPECT_EQ(projection[2 * i + 6], words.word(17, 18));
        }
    }
}

TEST(GameWeaponProjection, BaseStockMarksUnlimited) {
    auto scheme = numbered_scheme();
    // Word 0 of a row is the stock of its slot. A 10 there comes out as 255, but Mortar's 1 + 99 =
    // 100 passes through unchanged, so the rule picks out the number 10 and is not a threshold.
    // Slots without a row get 0.
    scheme.rows[0][0] = 10;
    scheme.rows[5][0] = 3;
    const auto bytes = testkit::wepfile(scheme);
    const auto stock = weapon_scheme_base_stock(*WeaponSchemeWords::parse(bytes));
    EXPECT_EQ(stock[1], 255);         // Zivirod, row 0
    EXPECT_EQ(stock[34], 3);          // Voda Vizivud, row 5
    EXPECT_EQ(stock[3], 1 + 33 * 3);  // Mortar, row 33
    EXPECT_EQ(stock[0], 0);
    EXPECT_EQ(stock[36], 0);  // no row
}

// Supplies a stock table and decoded settings for the four attached tools in slots 29 to 32.
// GoogleTest builds a new fixture object for each test, so the settings are decoded again every
// time and one test cannot affect another.
class AttachedTools : public ::testing::Test {
protected:
    // Gives neighbouring slots and teams different numbers, so a result read from the wrong place
    // shows up. The cast keeps the low 8 bits: team 5 and slot 29 make 279, which is stored as 279
    // - 256 = 23.
    TeamStock stock() const {
        TeamStock s{};
        for (std::size_t t = 0; t < kSetupTeams; ++t)
            for (std::size_t slot = 0; slot < kGameWeaponSlotCount; ++slot)
                s[t][slot] = static_cast<std::uint8_t>(t * 50 + slot);
        return s;
    }
    // Offsets follow the golden rows of slots 29 to 32. Retreat bytes are kind 2 and come out
    // multiplied by 1000; the others are plain bytes.
    GameWeaponSettings settings_ = settings_from_game({
        {3030, 2},
        {3034, 3},  // rope: b1, retreat
        {3035, 4},
        {3038, 6},
        {3039, 1},  // Bungee: b1, f72, retreat
        {3040, 9},
        {3043, 8},
        {3044, 2},
        {3045, 0x2A},  // Parachute: b1, f72, retreat, f108
        {3046, 5},
        {3049, 11},
        {3050, 4},  // Teleport: b1, f72, retreat
    });
};

TEST_F(AttachedTools, RopeKeepsTheCallersFlag) {
    // The last argument is the caller's flag, and the rope is the one tool here that returns it
    // unchanged.
    auto rope = validate_weapon_descriptors(settings_, slot_id(29), stock(), 0xC3);
    ASSERT_TRUE(rope) << rope.error();
    EXPECT_EQ(rope->slot, slot_id(29));
    EXPECT_TRUE(rope->rope);
    EXPECT_EQ(rope->retreat, 3000);
    EXPECT_EQ(rope->field_72, std::nullopt);
    // The rope's byte at 3030 was set to 2, so an empty delay shows that the setting is
    // deliberately not reported for this tool rather than merely being zero.
    EXPECT_EQ(rope->initial_delay, std::nullopt);
    EXPECT_EQ(rope->flag, 0xC3);
    // One number per team for slot 29, in steps of 50; the last has wrapped from 279 to 23.
    EXPECT_EQ(rope->stock, (std::array<std::uint8_t, 6>{29, 79, 129, 179, 229, 23}));
}

TEST_F(AttachedTools, ToolsCarryTheirSettings) {
    struct Case {
        std::uint32_t slot;
        std::int32_t retreat, field_72, delay;
        std::uint8_t flag;
    };
    // Numbers after the slot are retreat, field 72, delay and flag. The caller passes 0xC3 each
    // time, yet slot 31 returns its own field 108 (0x2A) and the other two return 0, so the
    // argument has no effect on these tools.
    const Case cases[] = {{30, 1000, 6, 4, 0}, {31, 2000, 8, 9, 0x2A}, {32, 4000, 11, 5, 0}};
    for (const auto& c : cases) {
        auto tool = validate_weapon_descriptors(settings_, slot_id(c.slot), stock(), 0xC3);
        ASSERT_TRUE(tool) << tool.error();
        EXPECT_FALSE(tool->rope);
        EXPECT_EQ(tool->retreat, c.retreat) << c.slot;
        EXPECT_EQ(tool->field_72, c.field_72) << c.slot;
        EXPECT_EQ(tool->initial_delay, c.delay) << c.slot;
        EXPECT_EQ(tool->flag, c.flag) << c.slot;
        // Team 1 starts at 50, so the numbers run from 80 to 82 and do not wrap.
        EXPECT_EQ(tool->stock[1], 50 + c.slot);
    }
}

TEST_F(AttachedTools, OtherSlotsAreRefused) {
    // 28 and 33 are the direct neighbours of the accepted run 29 to 32; 0 and 48 are the ends of
    // the slot range. The error text is the same for every refused slot.
    for (std::uint32_t slot : {0u, 1u, 27u, 28u, 33u, 48u}) {
        auto refused = validate_weapon_descriptors(settings_, slot_id(slot), stock(), 0);
        ASSERT_FALSE(refused) << slot;
        EXPECT_EQ(refused.error(), "The physical weapon is not Bungee, Parachute or Teleport.");
    }
}

}  // namespace
}  // namespace kx::formats
