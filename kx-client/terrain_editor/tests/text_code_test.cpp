// Terrain settings and typed landscape codes: the canonical code, the
// settings' bounds, the four profiles at their bounds, the empty code drawn
// from the frontend random stream, regeneration per preference and the
// settings the terrain pages' code fields give.
#include "kx/client/terrain_editor/text_code.hpp"

#include <gtest/gtest.h>

#include "terrain_fixtures.hpp"

namespace kx::client::terrain_editor {
namespace {

using P = TerrainCodeProfile;

using testing::valid_settings;

// The code is written as eight hexadecimal digits of shape and two for each roughness, in upper
// case and padded with zeros: 43,981 is 0000ABCD, 5 is 05 and 100 is 64. The other settings leave
// no mark in it, so equal codes do not mean equal settings.
TEST(TerrainSettings, CanonicalCodeAndBounds) {
    TerrainSettings s = valid_settings();
    s.shape = 43'981;
    s.roughness_first = 5;
    s.roughness_second = 100;
    s.object_code = 7;  // nothing but shape and roughness is in the code
    s.cavern = true;
    EXPECT_EQ(s.canonical_code(), "0000ABCD0564");
    EXPECT_TRUE(s.validate());

    const std::string folder_text = "Choose a theme and water directory of at most 255 bytes.";
    const std::string amount_text = "Terrain amount and roughness must be between 0 and 100.";
    struct Case {
        // Each change is applied to a fresh valid copy, so a case never inherits what an earlier
        // one altered. No refusal text means that the changed settings must still validate.
        std::function<void(TerrainSettings&)> change;
        std::optional<std::string> refusal;
    };
    const std::vector<Case> cases = {
        {[](TerrainSettings& t) { t.theme = "Data/" + std::string(250, 'a'); }, std::nullopt},  // 255 bytes
        {[](TerrainSettings& t) { t.theme = "Data/" + std::string(251, 'a'); }, folder_text},
        {[](TerrainSettings& t) { t.theme.clear(); }, folder_text},
        {[](TerrainSettings& t) { t.water.clear(); }, folder_text},
        {[](TerrainSettings& t) { t.object_amount = 100; }, std::nullopt},
        {[](TerrainSettings& t) { t.object_amount = 101; }, amount_text},
        {[](TerrainSettings& t) { t.roughness_second = 101; }, amount_text},
        // The amount is checked before the folders.
        {[](TerrainSettings& t) { t.roughness_first = 101, t.theme.clear(); }, amount_text},
    };
    for (const Case& c : cases) {
        TerrainSettings t = valid_settings();
        c.change(t);
        auto valid = t.validate();
        if (c.refusal) {
            ASSERT_FALSE(valid);
            EXPECT_EQ(valid.error(), *c.refusal);
        } else {
            EXPECT_TRUE(valid);
        }
    }
    // A theme that is no asset path gives the asset layer's own sentence.
    TerrainSettings bad = valid_settings();
    // Short and not empty, so it passes the folder length rule and is stopped by a later check
    // with a different message.
    bad.theme = "../Data";
    ASSERT_FALSE(bad.validate());
    EXPECT_NE(bad.validate().error(), folder_text);
}

// Runs typed texts through all four profiles, with the accepted and refused values side by side at
// each limit. An accepted code keeps its text exactly as typed, even the spaces around a decimal
// number, and remembers the profile it was read with.
TEST(TerrainCodes, EachProfileAtItsBounds) {
    const std::string malformed =
        "Enter a decimal shape code (signed 32-bit or 0–4294967295). Other code formats are unsupported.";
    const std::string range = "Shape code is outside its 32-bit range.";
    const std::string length = "A canonical terrain code contains exactly twelve hexadecimal characters.";
    const std::string digits = "A canonical terrain code contains only hexadecimal characters.";
    const std::string too_long =
        "Original landscape codes contain at most 32 encoded bytes. Previous terrain retained.";
    const std::string not_ascii =
        "Select Original text (Windows-1252) for supported non-ASCII characters. Previous terrain retained.";
    const std::string no_byte = "This character cannot be represented in Windows-1252. Previous terrain retained.";
    const std::string nul = "Terrain codes cannot contain a NUL byte. Previous terrain retained.";
    const std::string unproved =
        "The original twelve-byte non-ASCII hexadecimal classification is unproved. Previous terrain retained.";
    // The message decides the outcome: an empty one means accepted. Accepted cases may leave shape
    // or roughness out, and those values are then simply not compared.
    struct Case {
        P profile;
        std::string text;
        std::optional<std::uint32_t> shape;  // none: refused with `message`
        std::optional<RoughnessPair> roughness;
        std::string message;
    };
    // Negative decimals wrap to 32 bits, so −1 becomes 4294967295. Canonical length is counted in
    // bytes: ten digits and é make twelve, so the digit check is what refuses it. Roughness 0x64
    // stays 100, while 0xFF, 255, comes out as 55. Text that is no canonical code is hashed, "abc"
    // giving 0x6783 and, with the lowest bit cleared, 0x6782. The 32-byte limit applies after
    // encoding, so 31 letters and é fit, and a character without a Windows-1252 byte is reported
    // before excess length.
    const std::vector<Case> cases = {
        {P::Decimal, " -1 ", 4'294'967'295u, std::nullopt, ""},
        {P::Decimal, "-2147483648", 2'147'483'648u, std::nullopt, ""},
        {P::Decimal, "4294967295", 4'294'967'295u, std::nullopt, ""},
        {P::Decimal, "-2147483649", std::nullopt, std::nullopt, range},
        {P::Decimal, "4294967296", std::nullopt, std::nullopt, range},
        {P::Decimal, "-", std::nullopt, std::nullopt, range},
        {P::Decimal, "+5", std::nullopt, std::nullopt, malformed},
        {P::Decimal, "123456789012", std::nullopt, std::nullopt, malformed},
        {P::Decimal, "", std::nullopt, std::nullopt, malformed},
        {P::Decimal, "0x10", std::nullopt, std::nullopt, malformed},
        {P::Decimal, std::string("1\0", 2), std::nullopt, std::nullopt, malformed},
        {P::Decimal, std::string(4097, ' '), std::nullopt, std::nullopt,
         "Terrain code provenance exceeds the saved metadata limit. Previous terrain retained."},
        {P::Canonical, "0000000A6432", 10, RoughnessPair{100, 50}, ""},
        {P::Canonical, "00000000FFFF", 0, RoughnessPair{55, 55}, ""},
        {P::Canonical, "abcdef01ff00", 0xABCDEF01u, RoughnessPair{55, 0}, ""},
        {P::Canonical, "0000000A643", std::nullopt, std::nullopt, length},
        {P::Canonical, "0000000A64G2", std::nullopt, std::nullopt, digits},
        {P::Canonical,
         std::string("0000000A64\0"
                     "2",
                     12),
         std::nullopt, std::nullopt, digits},
        {P::Canonical, "0000000A64é", std::nullopt, std::nullopt, digits},  // twelve bytes, eleven characters
        {P::Canonical, "000000é0A64", std::nullopt, std::nullopt, digits},
        {P::OriginalText, "abc", 0x6782, RoughnessPair{50, 50}, ""},
        {P::OriginalText, "0000000A6432", 10, RoughnessPair{100, 50}, ""},
        {P::OriginalText, std::string(32, 'a'), std::nullopt, std::nullopt, ""},
        {P::OriginalText, std::string(33, 'a'), std::nullopt, std::nullopt, too_long},
        {P::OriginalText, "café", std::nullopt, std::nullopt, not_ascii},
        {P::OriginalText, std::string("a\0b", 3), std::nullopt, std::nullopt, nul},
        {P::Windows1252Text, "café", std::nullopt, std::nullopt, ""},
        {P::Windows1252Text, "€", std::nullopt, std::nullopt, ""},
        {P::Windows1252Text, "\u0081", std::nullopt, std::nullopt, no_byte},
        {P::Windows1252Text, "a\u2192", std::nullopt, std::nullopt, no_byte},
        {P::Windows1252Text, std::string(33, 'a'), std::nullopt, std::nullopt, too_long},
        {P::Windows1252Text, std::string(31, 'a') + "é", std::nullopt, std::nullopt, ""},
        {P::Windows1252Text, std::string(32, 'a') + "é", std::nullopt, std::nullopt, too_long},
        {P::Windows1252Text, std::string(31, 'a') + "\u2192" + "a", std::nullopt, std::nullopt, no_byte},
        {P::Windows1252Text, std::string("\0", 1), std::nullopt, std::nullopt, nul},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto code = TerrainCodeProvenance::parse_as(c.profile, c.text);
        if (!c.message.empty()) {
            // Stops the test when a code is accepted against expectation, before an error is read
            // that would not exist.
            ASSERT_FALSE(code);
            EXPECT_EQ(code.error(), c.message);
            continue;
        }
        ASSERT_TRUE(code) << code.error();
        EXPECT_EQ(code->text, c.text);
        EXPECT_EQ(code->profile, c.profile);
        if (c.shape) {
            EXPECT_EQ(code->shape, *c.shape);
        }
        // A decimal code describes the shape alone. The other three profiles always bring a
        // roughness pair, even for hashed text, so it may be read without asking the text's form.
        if (c.profile == P::Decimal) {
            EXPECT_FALSE(code->roughness);
        } else {
            ASSERT_TRUE(code->roughness);
            if (c.roughness) {
                EXPECT_EQ(*code->roughness, *c.roughness);
            }
        }
    }
    // The hashes of the Windows-1252 texts, worked by hand: é is 0xE9, added as −23.
    const auto cafe = TerrainCodeProvenance::parse_windows1252("café");
    std::uint32_t h = 0;
    // Each step rotates the hash left by four bits and adds the byte as a signed number. For
    // "café" it runs 0x63, 0x691, 0x6976, and then 0x69760 − 23 = 0x69749, which becomes 0x69748
    // once the lowest bit is cleared. Adding é as an unsigned 233 would give another shape.
    for (std::int32_t b : {0x63, 0x61, 0x66, -23}) h = ((h << 4) | (h >> 28)) + static_cast<std::uint32_t>(b);
    EXPECT_EQ(cafe->shape, h & ~1u);
    EXPECT_EQ(*cafe->roughness, (RoughnessPair{50, 50}));
    // The euro sign is the single byte 0x80, −128 when signed. As an unsigned 32-bit number that
    // is 0xFFFFFF80, already even, so clearing the lowest bit changes nothing.
    EXPECT_EQ(TerrainCodeProvenance::parse_windows1252("€")->shape, static_cast<std::uint32_t>(-128) & ~1u);
    // Twelve characters, é and eleven hexadecimal digits: no canonical code, hashed.
    const auto twelve = TerrainCodeProvenance::parse_windows1252("é0000000A643");
    ASSERT_TRUE(twelve);
    EXPECT_EQ(*twelve->roughness, (RoughnessPair{50, 50}));
    // The same twelve bytes under the original-text rule would be unproved;
    // as raw bytes they reach the parser only through Windows-1252.
    EXPECT_EQ(TerrainCodeProvenance::parse_text("\xE9"
                                                "0000000A643")
                  .error(),
              not_ascii);
    (void)unproved;
}

// An empty text has no value of its own, so its shape and roughness are drawn and stored with the
// code. The random state is passed by reference and moves on with the draws, so equal starting
// states give equal codes.
TEST(TerrainCodes, EmptyCodesDrawFromTheFrontendStreamAndBlankCodesStayInRange) {
    std::uint32_t state = 0;
    auto drawn = TerrainCodeProvenance::with_frontend_random(P::OriginalText, "", state);
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->shape, 38u);
    EXPECT_EQ(*drawn->roughness, (RoughnessPair{19, 38}));
    EXPECT_TRUE(drawn->text.empty());
    EXPECT_EQ(drawn->profile, P::OriginalText);
    EXPECT_EQ(state, 3'539'360'597u);
    EXPECT_TRUE(drawn->is_resolved_blank());

    // Decimal and canonical codes are never drawn; nonempty texts are parsed.
    state = 5;
    EXPECT_EQ(TerrainCodeProvenance::with_frontend_random(P::Decimal, "", state).error(),
              "Enter a decimal shape code (signed 32-bit or 0–4294967295). Other code formats are unsupported.");
    EXPECT_EQ(TerrainCodeProvenance::with_frontend_random(P::Canonical, "", state).error(),
              "A canonical terrain code contains exactly twelve hexadecimal characters.");
    EXPECT_EQ(TerrainCodeProvenance::with_frontend_random(P::Windows1252Text, "abc", state)->shape, 0x6782u);
    EXPECT_EQ(state, 5u);

    const std::string blank = "Invalid resolved blank landscape code. Previous terrain retained.";
    // These are the highest shape and roughness a stored blank code may have. The bound is tighter
    // than the one for settings, where a roughness of 100 is valid, so values copied from settings
    // can be refused here.
    EXPECT_TRUE(TerrainCodeProvenance::resolved_blank(P::Windows1252Text, 32'766, {99, 0}));
    EXPECT_EQ(TerrainCodeProvenance::resolved_blank(P::OriginalText, 32'767, {0, 0}).error(), blank);
    EXPECT_EQ(TerrainCodeProvenance::resolved_blank(P::OriginalText, 32'768, {0, 0}).error(), blank);
    EXPECT_EQ(TerrainCodeProvenance::resolved_blank(P::OriginalText, 2, {100, 0}).error(), blank);
    EXPECT_EQ(TerrainCodeProvenance::resolved_blank(P::OriginalText, 2, {0, 100}).error(), blank);
}

// For decimal codes the cavern flag stands in for the lowest bit of the shape: shape 6 with cavern
// on matches 7, and with cavern off it matches 6. Roughness counts only for canonical codes here,
// where moving one value from 50 to 51 ends the agreement.
TEST(TerrainCodes, AgreementLooksAtTheCavernBitForDecimalCodes) {
    TerrainSettings s = valid_settings();
    s.shape = 6;
    s.cavern = true;
    const auto seven = *TerrainCodeProvenance::parse("7");
    EXPECT_TRUE(seven.agrees_with(s));
    s.cavern = false;
    EXPECT_FALSE(seven.agrees_with(s));
    EXPECT_TRUE(TerrainCodeProvenance::parse("6")->agrees_with(s));
    const auto canonical = *TerrainCodeProvenance::parse_canonical("000000063232");
    EXPECT_TRUE(canonical.agrees_with(s));
    s.roughness_second = 51;
    EXPECT_FALSE(canonical.agrees_with(s));
}

TEST(TerrainSettings, RegenerationFollowsThePreference) {
    const TerrainSettings base = valid_settings();
    for (std::uint32_t start : {0u, 1u, 77u, 0xDEADBEEFu}) {
        for (std::uint32_t clock : {0u, 1'766'000'000u, 0xFFFFFFFFu}) {
            std::uint32_t state = start;
            // A second copy of the state replays the same draws beside the function. Their order
            // matters: shape, object code, first roughness, second roughness. If the function drew
            // in another order or number, the values or the final state would differ.
            std::uint32_t copy = start;
            const std::uint32_t d1 = frontend_random_draw(copy);
            const std::uint32_t d2 = frontend_random_draw(copy);
            const std::uint32_t d3 = frontend_random_draw(copy);
            const std::uint32_t d4 = frontend_random_draw(copy);
            const TerrainSettings open = base.regenerated_with_preference(clock, GenerationPreference::Open, state);
            EXPECT_EQ(state, copy);
            EXPECT_FALSE(open.cavern);
            // The product wraps at 32 bits, so the clock value 0xFFFFFFFF acts as −1 and turns the
            // draw into its negative. Clearing the lowest bit marks the terrain as open; a cavern
            // has that bit set. The object code is the one draw not multiplied by the clock.
            EXPECT_EQ(open.shape, (d1 * clock) & ~1u);
            EXPECT_EQ(open.object_code, d2);
            EXPECT_EQ(open.roughness_first, (d3 * clock) % 100);
            EXPECT_EQ(open.roughness_second, (d4 * clock) % 100);
            EXPECT_EQ(open.theme, base.theme);
            EXPECT_EQ(open.object_amount, base.object_amount);
            state = start;
            const TerrainSettings cavern = base.regenerated_with_preference(clock, GenerationPreference::Cavern, state);
            EXPECT_EQ(cavern.shape & 1u, 1u);
            EXPECT_TRUE(cavern.cavern);
            // With a clock of 0 every product vanishes, leaving only the cavern bit in the shape
            // and no roughness, whatever was drawn. The draws still happen, so the stream moves on
            // as usual.
            if (clock == 0) {
                EXPECT_EQ(open.shape, 0u);
                EXPECT_EQ(cavern.shape, 1u);
                EXPECT_EQ(open.roughness_first, 0);
                EXPECT_EQ(open.roughness_second, 0);
            }
            // Random takes a fifth step and reads bit 16 of it.
            state = start;
            const TerrainSettings random = base.regenerated_with_preference(clock, GenerationPreference::Random, state);
            // Continues from the state after four draws. The drawn value is thrown away because
            // the choice is read from bit 16 of the state itself: a clear bit gives a cavern, a
            // set bit an open terrain.
            std::uint32_t fifth = copy;
            (void)frontend_random_draw(fifth);
            EXPECT_EQ(state, fifth);
            EXPECT_EQ(random.cavern, (fifth & 0x10000u) == 0);
            EXPECT_EQ(random.shape & 1u, random.cavern ? 1u : 0u);
        }
    }
}

// Starts from the current settings and replaces only what the typed fields determine. Decimal 7
// sets the shape and, being odd, cavern, while roughness stays at 50; a canonical code replaces
// roughness too, and its even shape 10 leaves cavern off.
TEST(TerrainCodes, TypedCodeFieldsGiveCheckedSettings) {
    TerrainSettings current = valid_settings();
    current.shape = 100;
    auto decimal = parse_terrain_code_input(current, "7", P::Decimal, "-1", std::nullopt);
    ASSERT_TRUE(decimal);
    EXPECT_EQ(decimal->shape, 7u);
    EXPECT_TRUE(decimal->cavern);
    EXPECT_EQ(decimal->object_code, 4'294'967'295u);
    EXPECT_EQ(decimal->roughness_first, 50);

    auto canonical = parse_terrain_code_input(current, "0000000A6432", P::Canonical, "3", std::nullopt);
    ASSERT_TRUE(canonical);
    EXPECT_EQ(canonical->shape, 10u);
    EXPECT_EQ(canonical->roughness_first, 100);
    EXPECT_FALSE(canonical->cavern);

    auto text = parse_terrain_code_input(current, "abc", P::OriginalText, "0", std::nullopt);
    EXPECT_EQ(text->shape, 0x6782u);

    // The object code goes by the decimal rules whatever the profile of the terrain code, so −1
    // above became 4294967295 and one past the 32-bit limit is refused here.
    EXPECT_EQ(parse_terrain_code_input(current, "7", P::Decimal, "4294967296", std::nullopt).error(),
              "Shape code is outside its 32-bit range.");
    EXPECT_EQ(parse_terrain_code_input(current, "", P::OriginalText, "0", std::nullopt).error(),
              "An empty original code requires the frontend random stream. Enter a nonempty code; previous "
              "terrain retained.");
    // The code itself is good, but the finished settings are validated as a whole, so an empty
    // water directory already present in the current ones is enough to refuse.
    TerrainSettings unnamed = current;
    unnamed.water.clear();
    EXPECT_EQ(parse_terrain_code_input(unnamed, "7", P::Decimal, "0", std::nullopt).error(),
              "Choose a theme and water directory of at most 255 bytes.");

    // An empty code keeps the document's resolved blank code of that profile
    // when it still matches the settings: nothing is drawn again.
    std::uint32_t state = 0;
    const auto blank = *TerrainCodeProvenance::with_frontend_random(P::OriginalText, "", state);
    // The settings must carry the blank code's own values, since this function has no random state
    // to draw from and can only reuse a code that still agrees. The object code may change freely
    // and becomes 12.
    current.shape = blank.shape;
    current.roughness_first = blank.roughness->first;
    current.roughness_second = blank.roughness->second;
    auto kept = parse_terrain_code_input(current, "", P::OriginalText, "12", blank);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->shape, 38u);
    EXPECT_EQ(kept->object_code, 12u);
    // The values match, but the blank code was drawn as original text. Under another profile it is
    // not reused, and the empty text is refused as if there were no earlier code.
    EXPECT_FALSE(parse_terrain_code_input(current, "", P::Windows1252Text, "12", blank));
}

}  // namespace
}  // namespace kx::client::terrain_editor
