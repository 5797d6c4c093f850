// The "KXSU" Setup as it travels: its byte layout, the size limit on both
// sides, and each way a received Setup is refused.
#include <cstring>

#include <gtest/gtest.h>

#include "kx/base/bytes.hpp"
#include "kx/base/sha256.hpp"
#include "kx/client/network_lobby/setup.hpp"

namespace kx::client::network_lobby {
namespace {

// Held as std::string so that they can fill the string member of the case table below as well as
// being compared with a returned error.
const std::string kMalformed(kMalformedSetup);
const std::string kVersion(kSetupVersionText);

// Leaves the drawing empty and the drawing mode unset; the round-trip test adds both itself. The
// theme identity is a filler pattern, which is enough here because nothing in these tests rebuilds
// the terrain.
TerrainRecipe sample_recipe() {
    TerrainRecipe r;
    r.settings.theme = "Data/LEVEL/ART";
    r.settings.water = "Data/Water/Blue";
    r.settings.shape = 0x12345678;
    r.settings.object_code = 4242;
    r.settings.roughness_first = 35;
    r.settings.roughness_second = 65;
    r.settings.object_amount = 60;
    r.theme_identity.fill(0x33);
    return r;
}

// The values are chosen so that a swapped field or byte order shows: the slots run 1, 0 instead of
// 0, 1, the two digests differ, and the seed has four different bytes. The pool is only filler of
// the length of two team records, since encoding and decoding carry it without needing real names
// in it. There is no recipe, which goes with a landscape from the data folder.
NetworkSetup sample_setup() {
    NetworkSetup s;
    s.landscape = {"Data/land.dat", {}};
    s.landscape.digest.fill(0x11);
    s.sprite_archive = {"Data/Gfx/Gfx.dir", {}};
    s.sprite_archive.digest.fill(0x22);
    s.team_pool = std::vector<std::uint8_t>(2 * kTeamRecordBytes, 0x41);
    s.option_scheme = std::vector<std::uint8_t>{'O', 'P', 'T', 'F', 'I', 'L', 'E', 9};
    s.team_slots = {1, 0, kEmptySlot, kEmptySlot, kEmptySlot, kEmptySlot};
    s.seed = 0xA1B2C3D4;
    s.seed_entered = true;
    s.options.revivo_per_team = {4, 3, 0, 0, 0, 0};
    s.options.first_team = 2;
    s.options.gravity_percent = 90;
    s.options.fuse_seconds = 5;
    return s;
}

TEST(SetupCodec, WritesTheFixedFieldsAtTheirOffsetsAndReadsEveryFieldBack) {
    const NetworkSetup setup = sample_setup();
    auto bytes = setup.encode();
    ASSERT_TRUE(bytes) << bytes.error();
    const std::vector<std::uint8_t>& b = *bytes;
    // Guards the fixed part, bytes 0 to 43, before the lines below index into it.
    ASSERT_GE(b.size(), 44u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "KXSU");
    EXPECT_EQ(base::load_u16le(&b[4]), 2);
    // The nine single-byte options follow the 2-byte version: six kelbo counts, then the first
    // team, gravity and fuse, in that order.
    EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 6, b.begin() + 15),
              (std::vector<std::uint8_t>{4, 3, 0, 0, 0, 0, 2, 90, 5}));
    // Six slots of 4 bytes fill offsets 15 to 38, so slot n is at 15 + 4n. Slot 2, at 23, shows
    // that an empty slot travels as all ones.
    EXPECT_EQ(base::load_u32le(&b[15]), 1u);
    EXPECT_EQ(base::load_u32le(&b[19]), 0u);
    EXPECT_EQ(base::load_u32le(&b[23]), 0xFFFFFFFFu);
    EXPECT_EQ(base::load_u32le(&b[39]), 0xA1B2C3D4u);
    EXPECT_EQ(b[43], 1);
    // An asset is a 2-byte path length, the path, then a 32-byte digest. With 13 path bytes from
    // 46, the landscape digest starts at 59.
    EXPECT_EQ(base::load_u16le(&b[44]), 13);
    EXPECT_EQ(std::string(b.begin() + 46, b.begin() + 59), "Data/land.dat");
    EXPECT_EQ(b[59], 0x11);
    // Sprite archive, then pool (present), options (present), weapons and
    // game choices (absent), no recipe.
    const std::size_t after_assets = 59 + 32 + 2 + 16 + 32;
    // The landscape digest ends at 91; the sprite archive adds 2 + 16 + 32 bytes, so the pool's
    // presence flag is at 141. A present blob is that flag, a 4-byte length and the content.
    EXPECT_EQ(b[after_assets], 1);
    EXPECT_EQ(base::load_u32le(&b[after_assets + 1]), 2 * kTeamRecordBytes);
    // The pool takes 5 bytes plus its records and the option scheme 5 + 8. The three single bytes
    // are the flags of the absent weapon scheme, game choices and recipe.
    EXPECT_EQ(b.size(), after_assets + 5 + 2 * kTeamRecordBytes + 5 + 8 + 1 + 1 + 1);
    EXPECT_EQ(std::vector<std::uint8_t>(b.end() - 3, b.end()), (std::vector<std::uint8_t>{0, 0, 0}));

    auto digest = setup.digest();
    ASSERT_TRUE(digest);
    // The digest covers the whole encoding, so a change to an encoded field or to the layout
    // changes it too.
    EXPECT_EQ(*digest, base::Sha256::digest(b));
    auto decoded = NetworkSetup::decode(b);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(*decoded, setup);

    // With the editor's terrain, the recipe follows and is read back whole,
    // drawing and all.
    NetworkSetup drawn = setup;
    // The path has to change together with the recipe: decoding refuses a recipe beside another
    // path, and this path without a recipe.
    drawn.landscape.path = std::string(kEditorTerrainPath);
    drawn.terrain_recipe = sample_recipe();
    drawn.terrain_recipe->settings.drawing_mode = true;
    drawn.terrain_recipe->drawing.assign(kRecipeDrawingBytes, 0x5A);
    drawn.weapon_scheme = std::vector<std::uint8_t>(5344, 7);
    // A present but empty blob is not the same as an absent one. It must come back present with
    // length 0, or the comparison below fails.
    drawn.game_choices = std::vector<std::uint8_t>();
    auto drawn_bytes = drawn.encode();
    ASSERT_TRUE(drawn_bytes) << drawn_bytes.error();
    auto drawn_back = NetworkSetup::decode(*drawn_bytes);
    ASSERT_TRUE(drawn_back) << drawn_back.error();
    EXPECT_EQ(*drawn_back, drawn);
}

TEST(SetupCodec, HoldsTheSizeLimitOnBothSides) {
    NetworkSetup setup = sample_setup();
    // Without pool and options the encoding shrinks to 146 bytes: 141 up to the end of the assets
    // and five absence flags. That leaves the game choices alone to set the size.
    setup.team_pool.reset();
    setup.option_scheme.reset();
    auto base_size = setup.encode();
    ASSERT_TRUE(base_size);
    // A game-choices blob that brings the whole to exactly 1 MiB.
    const std::size_t fill = kSetupLimit - base_size->size() - 4;
    // The flag byte for the game choices is already counted in the base size, so making them
    // present adds just the 4-byte length and the content. That gives 1048576 - 146 - 4 = 1048426
    // bytes of fill.
    setup.game_choices = std::vector<std::uint8_t>(fill, 0xC3);
    auto exact = setup.encode();
    ASSERT_TRUE(exact) << exact.error();
    ASSERT_EQ(exact->size(), kSetupLimit);
    auto decoded = NetworkSetup::decode(*exact);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(*decoded, setup);

    // One byte past the exact fit, which proves that the limit itself is still allowed.
    setup.game_choices->push_back(0);
    auto over = setup.encode();
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error(), kSetupTooLargeText);
    // Here the blob alone is larger than the limit, before any other field is counted.
    setup.game_choices = std::vector<std::uint8_t>(kSetupLimit + 1, 0);
    EXPECT_EQ(setup.encode().error(), kSetupTooLargeText);

    // The receiving side reports an oversized input with the general malformed text, not with the
    // text encode uses.
    std::vector<std::uint8_t> received = *exact;
    received.push_back(0);
    EXPECT_EQ(NetworkSetup::decode(received).error(), kMalformed);
}

// The valid encoding with one change.
std::vector<std::uint8_t> encoded(const NetworkSetup& s) { return s.encode().value(); }

TEST(SetupCodec, RefusesEachMalformedSetup) {
    const NetworkSetup setup = sample_setup();
    const std::vector<std::uint8_t> valid = encoded(setup);
    // Offsets into the valid bytes: the path length follows the seed flag directly, and the recipe
    // flag is the last byte because the sample has no recipe. They hold only as long as the sample
    // keeps its 13-byte and 16-byte paths.
    const std::size_t landscape_length = 44;
    const std::size_t seed_flag = 43;
    const std::size_t pool_flag = 59 + 32 + 2 + 16 + 32;
    const std::size_t recipe_flag = valid.size() - 1;
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::string error;
    };
    // Every call starts from a fresh copy of the valid bytes, so the changes of one case cannot
    // leak into the next.
    const auto with = [&](auto change) {
        std::vector<std::uint8_t> b = valid;
        change(b);
        return b;
    };
    NetworkSetup editor_without_recipe = setup;
    editor_without_recipe.landscape.path = std::string(kEditorTerrainPath);
    NetworkSetup file_with_recipe = setup;
    file_with_recipe.terrain_recipe = sample_recipe();
    // Differs from the editor's path only in a small "s", so the path must match letter for letter
    // before a recipe is accepted beside it.
    NetworkSetup editor_path_other_case = setup;
    editor_path_other_case.landscape.path = "UserTerrain/selected.lnd";
    editor_path_other_case.terrain_recipe = sample_recipe();
    // The version text answers a whole but different magic or version number; input that ends
    // within either is malformed. The path that climbs out replaces all 13 bytes, so the length
    // stays right and only the content is at fault. 0xC3 opens a two-byte UTF-8 sequence, but the
    // "a" after it cannot continue one. The huge pool length must be refused against the bytes
    // that remain.
    const std::vector<Case> cases{
        {"three bytes", {'K', 'X', 'S'}, kMalformed},
        {"another magic", with([](auto& b) { b[3] = 'V'; }), kVersion},
        {"magic alone", {'K', 'X', 'S', 'U'}, kMalformed},
        {"magic and one byte", {'K', 'X', 'S', 'U', 2}, kMalformed},
        {"version 3", with([](auto& b) { b[4] = 3; }), kVersion},
        {"version only", {'K', 'X', 'S', 'U', 2, 0}, kMalformed},
        {"a trailing byte", with([](auto& b) { b.push_back(0); }), kMalformed},
        {"seed flag 2", with([&](auto& b) { b[seed_flag] = 2; }), kMalformed},
        {"pool flag 2", with([&](auto& b) { b[pool_flag] = 2; }), kMalformed},
        {"recipe flag 2", with([&](auto& b) { b[recipe_flag] = 2; }), kMalformed},
        {"landscape path of 0 bytes", with([&](auto& b) { base::store_u16le(&b[landscape_length], 0); }), kMalformed},
        {"landscape path of 261 bytes", with([&](auto& b) { base::store_u16le(&b[landscape_length], 261); }),
         kMalformed},
        {"landscape path climbing out", with([&](auto& b) { std::memcpy(&b[46], "../land.dat..", 13); }), kMalformed},
        {"landscape path not UTF-8", with([&](auto& b) { b[46] = 0xC3; }), kMalformed},
        {"pool longer than the input", with([&](auto& b) { base::store_u32le(&b[pool_flag + 1], 0xFFFFFFF0u); }),
         kMalformed},
        {"editor terrain without recipe", encoded(editor_without_recipe), kMalformed},
        {"recipe with a data-folder landscape", encoded(file_with_recipe), kMalformed},
        {"recipe with the path in other letters", encoded(editor_path_other_case), kMalformed},
    };
    for (const Case& c : cases) {
        auto decoded = NetworkSetup::decode(c.bytes);
        ASSERT_FALSE(decoded) << c.what;
        EXPECT_EQ(decoded.error(), c.error) << c.what;
    }
    // Every cut of a whole Setup is refused.
    for (std::size_t n = 4; n < valid.size(); ++n) EXPECT_FALSE(NetworkSetup::decode(std::span(valid).first(n))) << n;
}

TEST(SetupCodec, RefusesToEncodeAssetPathsThatCannotTravel) {
    // The two lengths just outside the allowed range of 1 to 260 bytes.
    for (const std::size_t length : {std::size_t{0}, std::size_t{261}}) {
        NetworkSetup s = sample_setup();
        s.landscape.path = std::string(length, 'a');
        EXPECT_EQ(s.encode().error(), kSetupPathText) << length;
    }
    // 200 + 1 + 59 = 260 bytes, the longest path that still encodes; the sprite archive is used so
    // that the rule is seen on both assets.
    NetworkSetup longest = sample_setup();
    longest.sprite_archive.path = std::string(200, 'a') + "/" + std::string(59, 'b');
    EXPECT_TRUE(longest.encode()) << longest.encode().error();
    NetworkSetup escaping = sample_setup();
    escaping.sprite_archive.path = "../Gfx.dir";
    auto refused = escaping.encode();
    ASSERT_FALSE(refused);
    // A path of valid length that leaves the folder gets an explanation of its own. The test
    // leaves its wording open and asks only that it is not the length text and not empty.
    EXPECT_NE(refused.error(), kSetupPathText);
    EXPECT_FALSE(refused.error().empty());
}

}  // namespace
}  // namespace kx::client::network_lobby
