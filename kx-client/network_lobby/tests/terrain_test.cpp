// The host's terrain recipe: a well-formed recipe read field by field, with
// and without its drawing, and each way a recipe is refused.
#include "kx/client/network_lobby/terrain.hpp"

#include <gtest/gtest.h>

#include "kx/base/bytes.hpp"

namespace kx::client::network_lobby {
namespace {

// The recipe's fields as a host writes them.
struct Fields {
    // Decoding hands this value back as the recipe's revision.
    std::uint32_t leading = 7;
    // Four different bytes, so a wrong byte order shows: little-endian writes 78 56 34 12.
    std::uint32_t shape = 0x12345678;
    std::uint8_t cavern = 1;
    std::uint32_t object_code = 99;
    // Amount and the two roughness values differ from one another, so reading these neighbouring
    // bytes in the wrong order fails the test.
    std::uint8_t amount = 40;
    std::uint8_t first = 50;
    std::uint8_t second = 60;
    std::uint32_t border = 3;
    std::string theme = "Data/Level/Forest";
    std::string water = "Data/Water/Blue";
    // A byte rather than a bool, so that a case can write a flag such as 2.
    std::uint8_t drawn = 0;
    // Set apart from the flag, so a recipe can announce a drawing and carry too few bytes of it.
    std::size_t drawing_bytes = 0;
};

// The order of the writes is the wire layout the decoder expects. Nothing is checked here, which
// lets the refusal cases write malformed values.
std::vector<std::uint8_t> encode(const Fields& f) {
    std::vector<std::uint8_t> out;
    base::put_u32le(out, f.leading);
    base::put_u32le(out, f.shape);
    base::put_u8(out, f.cavern);
    base::put_u32le(out, f.object_code);
    base::put_u8(out, f.amount);
    base::put_u8(out, f.first);
    base::put_u8(out, f.second);
    base::put_u32le(out, f.border);
    for (const std::string* name : {&f.theme, &f.water}) {
        // The length goes in one byte ahead of the text: 17 for the default theme, 15 for the
        // default water. A name over 255 bytes would wrap and no longer match its text.
        base::put_u8(out, static_cast<std::uint8_t>(name->size()));
        out.insert(out.end(), name->begin(), name->end());
    }
    // Identity byte i holds the value i, so one index is enough to show that the block was read at
    // the right offset.
    for (std::uint8_t i = 0; i < kRecipeIdentityBytes; ++i) base::put_u8(out, i);
    base::put_u8(out, f.drawn);
    out.insert(out.end(), f.drawing_bytes, 0xA5);
    return out;
}

TEST(TerrainRecipe, ReadsEveryFieldAndConsumesExactlyTheRecipe) {
    for (const bool drawn : {false, true}) {
        Fields f;
        f.drawn = drawn ? 1 : 0;
        f.drawing_bytes = drawn ? kRecipeDrawingBytes : 0;
        std::vector<std::uint8_t> bytes = encode(f);
        // One byte past the recipe must be left unread, with the drawing and without it;
        // remaining() is then 1.
        bytes.push_back(0xEE);  // the Setup's next field
        SetupReader reader(bytes);
        auto recipe = TerrainRecipe::decode(reader);
        ASSERT_TRUE(recipe) << recipe.error();
        EXPECT_EQ(reader.remaining(), 1u);
        EXPECT_EQ(recipe->revision, 7u);
        const auto& s = recipe->settings;
        EXPECT_EQ(s.shape, 0x12345678u);
        EXPECT_TRUE(s.cavern);
        EXPECT_EQ(s.object_code, 99u);
        EXPECT_EQ(s.object_amount, 40);
        EXPECT_EQ(s.roughness_first, 50);
        EXPECT_EQ(s.roughness_second, 60);
        EXPECT_EQ(s.border, 3u);
        EXPECT_EQ(s.theme, "Data/Level/Forest");
        EXPECT_EQ(s.water, "Data/Water/Blue");
        EXPECT_EQ(recipe->theme_identity[31], 31);
        EXPECT_EQ(s.drawing_mode, drawn);
        EXPECT_EQ(recipe->drawing.size(), drawn ? kRecipeDrawingBytes : 0u);
    }
}

TEST(TerrainRecipe, RefusesEachMalformedField) {
    const std::string setup(kMalformedSetup);
    const std::string terrain(kMalformedTerrain);
    struct Case {
        const char* what;
        Fields fields;
        std::string error;
    };
    // Starts from the valid defaults, so a case differs from a good recipe just by what its change
    // sets.
    const auto with = [](auto change) {
        Fields f;
        change(f);
        return f;
    };
    const std::vector<Case> cases{
        {"drawing ends early", with([](Fields& f) {
             // The flag announces a drawing of kRecipeDrawingBytes, but 100000 bytes follow, so
             // the refusal is the short Setup's and not the terrain's.
             f.drawn = 1;
             f.drawing_bytes = 100000;
         }),
         setup},
        {"cavern flag 2", with([](Fields& f) { f.cavern = 2; }), terrain},
        {"drawing flag 2", with([](Fields& f) { f.drawn = 2; }), terrain},
        {"amount 101", with([](Fields& f) { f.amount = 101; }),
         terrain + " Terrain amount and roughness must be between 0 and 100."},
        {"roughness 255", with([](Fields& f) { f.second = 255; }),
         terrain + " Terrain amount and roughness must be between 0 and 100."},
        {"theme not UTF-8", with([](Fields& f) { f.theme = "Data/\xC3"; }), terrain},
        {"empty water name", with([](Fields& f) { f.water.clear(); }),
         terrain + " Choose a theme and water directory of at most 255 bytes."},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> bytes = encode(c.fields);
        SetupReader reader(bytes);
        auto recipe = TerrainRecipe::decode(reader);
        ASSERT_FALSE(recipe) << c.what;
        EXPECT_EQ(recipe.error(), c.error) << c.what;
    }
    // A name that climbs out of the data folder fails the path check.
    const std::vector<std::uint8_t> escaping = encode(with([](Fields& f) { f.theme = "../Outside"; }));
    SetupReader reader(escaping);
    auto recipe = TerrainRecipe::decode(reader);
    ASSERT_FALSE(recipe);
    // Only the prefix is compared; its trailing space requires a separator after the general text,
    // where the path check's own reason goes.
    EXPECT_TRUE(recipe.error().starts_with(terrain + " ")) << recipe.error();
    // Every cut of a whole recipe is a short Setup.
    const std::vector<std::uint8_t> whole = encode(Fields{});
    // Stops one byte short of the whole recipe, which would decode. Cuts also fall inside fields:
    // n = 21 keeps the theme's length byte, 17, with no text behind it.
    for (std::size_t n = 0; n < whole.size(); ++n) {
        SetupReader cut(std::span<const std::uint8_t>(whole).first(n));
        auto decoded = TerrainRecipe::decode(cut);
        ASSERT_FALSE(decoded) << n;
        EXPECT_EQ(decoded.error(), setup) << n;
    }
}

}  // namespace
}  // namespace kx::client::network_lobby
