/*
 * Pins down how asset paths are parsed: the text with forward slashes, the case-folded key, and
 * the problem reported for bad input. One table feeds inputs to AssetPath::parse and names the
 * expected PathProblem, so it also fixes which rule wins when an input breaks two. A further test
 * covers the error message and the stored input, which is cut to 160 characters. The last one
 * holds join and AssetPathJoiner to whatever parse returns for the combined text.
 */
#include "kx/assets/path.hpp"

#include <gtest/gtest.h>

namespace kx::assets {
namespace {

std::string repeat(std::string_view s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// `count` components of 'a', each `width` bytes.
std::string components(int count, int width) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        // The separator goes before each component but the first, so the result has count * width
        // + count - 1 bytes: components(31, 127) is 3937 + 30 = 3967.
        if (i) out += '/';
        out += std::string(static_cast<std::size_t>(width), 'a');
    }
    return out;
}

TEST(AssetPath, NormalisesSeparatorsAndFoldsCase) {
    auto p = AssetPath::parse("Data\\Gfx\\Gfx.dir").value();
    EXPECT_EQ(p.text(), "Data/Gfx/Gfx.dir");
    EXPECT_EQ(p.key(), "data/gfx/gfx.dir");
    EXPECT_EQ(AssetPath::parse("DATA/GFX/GFX.DIR")->key(), p.key());
    EXPECT_EQ(AssetPath::parse("\xC3\x84.bmp")->key(), "\xC3\xA4.bmp");          // Ä.bmp -> ä.bmp
    // A folded letter can have another lead byte: Ÿ is C5 B8 but ÿ is C3 BF, so folding has to
    // work on characters, not on single bytes.
    EXPECT_EQ(AssetPath::parse("\xC5\xA0\xC5\xB8")->key(), "\xC5\xA1\xC3\xBF");  // ŠŸ -> šÿ
}

TEST(AssetPath, RulesInOrder) {
    using P = PathProblem;
    struct Case {
        std::string input;
        std::optional<P> problem;  // none: parses
    };
    // Adding 128 bytes gives 4096, the longest text accepted, and 129 gives 4097. There are then
    // 32 components, each under 255 bytes, so neither the depth nor the component limit can be
    // what refuses the longer one.
    const std::string long_prefix = components(31, 127) + "/";  // 3968 bytes
    // An input that breaks several rules is listed with the one that must be reported, so
    // reordering the checks in parse breaks rows here. Valid UTF-8 is not enough: U+2603 and
    // U+0080 are refused while U+20AC passes. Reserved names are matched on the part before the
    // first dot, without regard to case or to a space before that dot, as "prn.a.b" and "CON .txt"
    // show; "console" and "com0" pass because the whole part has to match.
    const std::vector<Case> cases = {
        {"", P::Empty},
        {long_prefix + std::string(129, 'a'), P::TooLong},  // 4097 bytes, short components
        {long_prefix + std::string(128, 'a'), std::nullopt},
        {"\\" + std::string(4096, 'a'), P::TooLong},  // length before absolute
        {"/a\xE2\x98\x83", P::UnsupportedEncoding},   // encoding before absolute
        {"a\xC2\x80", P::UnsupportedEncoding},        // U+0080
        {"a\xFF", P::UnsupportedEncoding},            // malformed UTF-8
        {"/Data", P::Absolute},
        {"\\Data", P::Absolute},
        {"C:/x", P::InvalidWindowsCharacter},
        {"a//b", P::EmptyComponent},
        {"a/", P::EmptyComponent},
        {"a\\", P::EmptyComponent},
        {"./a", P::Traversal},
        {"a/../b", P::Traversal},
        {"a/...", P::TrailingWindowsAlias},
        {components(32, 1), std::nullopt},
        {components(33, 1), P::TooDeep},
        {repeat("a/", 32), P::TooDeep},  // the 33rd component is empty: depth first
        {std::string(255, 'a'), std::nullopt},
        {std::string(256, 'a'), P::TooLong},
        {"../" + std::string(256, 'a'), P::Traversal},  // components are checked one after another
        {std::string(256, 'a') + "/..", P::TooLong},
        {"a/b.", P::TrailingWindowsAlias},
        {"a/b ", P::TrailingWindowsAlias},
        {"a/b|.", P::InvalidWindowsCharacter},  // characters before the trailing rule
        {"a\tb", P::InvalidWindowsCharacter},
        {"a\x7f", P::InvalidWindowsCharacter},
        {"a\"b", P::InvalidWindowsCharacter},
        {"a*", P::InvalidWindowsCharacter},
        {"a<b", P::InvalidWindowsCharacter},
        {"a>b", P::InvalidWindowsCharacter},
        {"a?b", P::InvalidWindowsCharacter},
        {"x/CON", P::ReservedWindowsName},
        {"x/con.txt", P::ReservedWindowsName},
        {"x/Nul.wav", P::ReservedWindowsName},
        {"x/CON .txt", P::ReservedWindowsName},
        {"x/aux", P::ReservedWindowsName},
        {"x/prn.a.b", P::ReservedWindowsName},
        {"x/com1.dat", P::ReservedWindowsName},
        {"x/LPT9", P::ReservedWindowsName},
        {"x/lpt\xC2\xB2", P::ReservedWindowsName},    // lpt²
        {"x/COM\xC2\xB9.x", P::ReservedWindowsName},  // COM¹
        {"x/com0", std::nullopt},
        {"x/lpt10", std::nullopt},
        {"x/console", std::nullopt},
        {"x/auxiliary", std::nullopt},
        {"x/co", std::nullopt},
        {"x/.hidden", std::nullopt},
        {"...a", std::nullopt},
        {"\xE2\x82\xAC/\xC3\xA9t\xC3\xA9.wav", std::nullopt},  // €/été.wav
    };
    for (const Case& c : cases) {
        auto parsed = AssetPath::parse(c.input);
        if (!c.problem) {
            // The message asks for error() only when parsing failed, since an expected that holds
            // a value has no error to read.
            EXPECT_TRUE(parsed.has_value()) << c.input << ": " << (parsed ? "" : to_string(parsed.error()));
            continue;
        }
        // An ASSERT, not an EXPECT: the next lines read error(), which is only valid once the
        // parse is known to have failed.
        ASSERT_FALSE(parsed.has_value()) << c.input;
        EXPECT_EQ(parsed.error().kind, AssetError::Kind::InvalidPath);
        EXPECT_EQ(to_string(parsed.error().problem), to_string(*c.problem)) << c.input.substr(0, 80);
    }
}

TEST(AssetPath, FailureKeepsTheRawInputCut) {
    EXPECT_EQ(to_string(AssetPath::parse("a//b").error()), "Invalid asset path \"a//b\": EmptyComponent");
    EXPECT_EQ(to_string(AssetPath::parse("").error()), "Invalid asset path \"\": Empty");
    EXPECT_EQ(to_string(AssetPath::parse("a\tb").error()), "Invalid asset path \"a\\tb\": InvalidWindowsCharacter");
    // The input is x, a backslash, then CON in double quotes. The quotes break the character rule
    // before the reserved name is considered, and the message escapes both the backslash and the
    // quotes.
    EXPECT_EQ(to_string(AssetPath::parse("x\\\"CON\"").error()),
              "Invalid asset path \"x\\\\\\\"CON\\\"\": InvalidWindowsCharacter");
    EXPECT_EQ(to_string(AssetPath::parse("x\\lpt\xC2\xB3").error()),
              "Invalid asset path \"x\\\\lpt\xC2\xB3\": ReservedWindowsName");
    // DEL has no short escape like the tab's \t, so it is shown by its code, while the printable ³
    // above appears unchanged.
    EXPECT_EQ(to_string(AssetPath::parse("a\x7f").error()), "Invalid asset path \"a\\u{7f}\": InvalidWindowsCharacter");

    const std::string backslashed = repeat("ab\\", 100);  // 300 characters, 101 components
    auto e = AssetPath::parse(backslashed).error();
    EXPECT_EQ(e.problem, PathProblem::TooDeep);
    EXPECT_EQ(e.path, backslashed.substr(0, 160));  // before backslashes are replaced

    // The component is over the length limit and also ends in a forbidden character; length is
    // reported first.
    const std::string accents = repeat("\xC3\xA9", 300) + "|";
    auto cut = AssetPath::parse(accents).error();
    EXPECT_EQ(cut.problem, PathProblem::TooLong);  // 601 bytes in one component
    // 160 characters of two bytes each are 320 bytes. A cut at 160 bytes would keep only 80 of
    // them.
    EXPECT_EQ(cut.path, repeat("\xC3\xA9", 160));  // characters, not bytes
}

// The index joins each listed name to its folder's path: the result, or the
// error, is parse's for the whole text, by join and by a folder's joiner.
TEST(AssetPath, JoinGivesWhatParseGivesForTheWhole) {
    const auto parent = AssetPath::parse("Data\\Gfx").value();
    // One more component makes 32, the deepest path allowed, so "last" fits and "last/more" is too
    // deep.
    const auto deep = AssetPath::parse(components(31, 1)).value();
    // 16 * 250 + 15 is 4015 bytes. With a slash and a 255-byte name the whole is 4271, over 4096,
    // although the name alone is within its own limit.
    const auto long_parent = AssetPath::parse(components(16, 250)).value();
    struct Case {
        const AssetPath& parent;
        std::string name;
    };
    // No expected results are listed, because parse supplies them. An empty name leaves a trailing
    // slash, and names with separators add two components.
    const Case cases[] = {
        {parent, "Gfx.DIR"},       {parent, "\xC3\x84.bmp"},  {parent, "a\\b"},   {parent, "x/y"},
        {parent, ""},              {parent, "."},             {parent, ".."},     {parent, "bad:name"},
        {parent, "trail."},        {parent, "COM1.txt"},      {parent, "lpt\xC2\xB9"}, {parent, "aux"},
        {parent, "\xE2\x82\xAC"},  {parent, "\xE4\xB8\xAD"},    {deep, "last"},     {deep, "last/more"},
        {long_parent, repeat("n", 255)}, {parent, repeat("n", 256)},
        {parent, "Con .x"},        {parent, "trail "},        {parent, "a\x7F"},  {parent, "q?"},
        {parent, "AbC_1.Bin"},
    };
    for (const Case& c : cases) {
        const std::string whole = c.parent.text() + "/" + c.name;
        const auto parsed = AssetPath::parse(whole);
        // Compares the whole expected, so on failure the error must match as well, not just the
        // fact that there is one.
        EXPECT_EQ(AssetPath::join(c.parent, c.name), parsed) << whole;
        // The starting value serves both outcomes: a success has to replace it rather than append
        // to it, and a failure has to leave both strings untouched.
        std::string text = "kept";
        std::string key = "kept";
        const auto joined = AssetPathJoiner(c.parent).join(c.name, text, key);
        if (parsed) {
            EXPECT_TRUE(joined) << whole;
            EXPECT_EQ(text, parsed->text()) << whole;
            EXPECT_EQ(key, parsed->key()) << whole;
        } else {
            EXPECT_EQ(joined.error(), parsed.error()) << whole;
            EXPECT_EQ(text + key, "keptkept") << whole;
        }
    }
}

}  // namespace
}  // namespace kx::assets
