// The startup labels, the readout units and the random names: their rules
// over hand-built bodies, and their bundle sections through the import of
// the sample frontend program.
#include <set>

#include <gtest/gtest.h>

#include "kx/client/frontend_cd/playlist.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/frontend_menu/random_names.hpp"
#include "kx/client/frontend_menu/startup.hpp"
#include "kx/client/team_library/narrow_display.hpp"
#include "kx/client/team_library/team_editor.hpp"
#include "kx/testkit/frontend_program.hpp"

namespace kx::client::frontend_menu {
namespace {

// A body is 4 leading bytes and then 40 bytes for each label, twenty pairs of two; label 48 starts
// at 4 + 40 * 48 = 1924. Untouched pairs stay zero. More than twenty pairs would spill into the
// next label.
std::vector<std::uint8_t> labels_with(std::size_t index,
                                      const std::vector<std::pair<std::uint8_t, std::uint8_t>>& pairs) {
    std::vector<std::uint8_t> body(kStartupLabelsBytes, 0);
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        body[4 + 40 * index + 2 * k] = pairs[k].first;
        body[5 + 40 * index + 2 * k] = pairs[k].second;
    }
    return body;
}

TEST(FrontendStartup, LabelsAreSumsOfBytePairs) {
    // 0x30 + 0x11 = 0x41, so the decoded label is twenty times 'A'. All twenty pairs are in use,
    // which shows that a label needs no terminator.
    const std::vector<std::pair<std::uint8_t, std::uint8_t>> twenty(20, {0x30, 0x11});
    EXPECT_EQ(startup::decode_label(labels_with(3, twenty), 3).value(), std::vector<std::uint8_t>(20, 0x41));
    // 0x20 + 0x21 = 0x41 is 'A' and 0x40 + 0x3E = 0x7E is '~', the highest character accepted. The
    // zero pair after them ends the code.
    EXPECT_EQ(reserved_landscape_code(labels_with(48, {{0x20, 0x21}, {0x40, 0x3E}})).value(), "A~");
    // 0x80 + 0x80 = 0x100 wraps to 0 in a byte, so the code ends before its first character and
    // the 'A' behind it is not reached.
    EXPECT_EQ(reserved_landscape_code(labels_with(48, {{0x80, 0x80}, {0x41, 0}})).error(),
              "Original landscape reserved code is empty.");
    // 0x40 + 0x3F = 0x7F, one above '~', falls outside the printable range.
    EXPECT_EQ(reserved_landscape_code(labels_with(48, {{0x40, 0x3F}})).error(),
              "Original landscape reserved code is outside its ASCII profile.");
    // The accepted size is exactly 4 + 50 * 40 = 2,004 bytes; one byte less or more is refused.
    for (std::size_t size : {2'003u, 2'005u})
        EXPECT_EQ(startup::decode_label(std::vector<std::uint8_t>(size, 1), 0).error(),
                  "Original frontend startup labels have an unsupported size.");
    // Fifty labels make 49 the last index.
    EXPECT_EQ(startup::decode_label(labels_with(0, {}), 50).error(),
              "Original frontend startup label index is outside its 2000-byte body.");
}

TEST(FrontendStartup, ReadoutUnitsHoldOneToThreeCharacters) {
    struct Case {
        std::vector<std::uint8_t> body;
        std::string result;
    };
    // The body is two 4-byte slots, each with one to three characters, a NUL and zeros up to its
    // end. "kmh" is the longest unit that fits, and 0xE9 comes out as the UTF-8 pair C3 A9. An 'x'
    // behind the NUL, an empty slot, 0x7F and 0x9F are encoding errors, while four characters
    // leave no room for the NUL. Bodies of seven or nine bytes are refused for their size.
    const std::vector<Case> cases{
        {{'m', 0, 0, 0, 'k', 'g', 0, 0}, "m|kg"},
        {{0xE9, 0, 0, 0, 'k', 'm', 'h', 0}, "\xC3\xA9|kmh"},
        {{'m', 0, 'x', 0, 'k', 0, 0, 0}, "Unsupported frontend readout unit encoding."},
        {{0, 0, 0, 0, 'k', 0, 0, 0}, "Unsupported frontend readout unit encoding."},
        {{'a', 'b', 'c', 'd', 'k', 0, 0, 0}, "Unterminated frontend readout unit."},
        {{0x7F, 0, 0, 0, 'k', 0, 0, 0}, "Unsupported frontend readout unit encoding."},
        {{0x9F, 0, 0, 0, 'k', 0, 0, 0}, "Unsupported frontend readout unit encoding."},
        {{'m', 0, 0, 0, 'k', 0, 0}, "Unsupported frontend unit-buffer extent."},
        {{'m', 0, 0, 0, 'k', 0, 0, 0, 0}, "Unsupported frontend unit-buffer extent."},
    };
    for (const Case& c : cases) {
        auto units = decode_readout_units(c.body);
        EXPECT_EQ(units ? units->first + "|" + units->second : units.error(), c.result);
    }
}

// The count is given apart from the slots so a test can make them disagree. A 17-character name
// fills its slot and leaves no NUL; a longer one would run into the next slot.
std::vector<std::uint8_t> names_body(std::uint32_t count, const std::vector<std::string>& slots) {
    std::vector<std::uint8_t> body(4 + 17 * slots.size(), 0);
    for (int k = 0; k < 4; ++k) body[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(count >> (8 * k));
    for (std::size_t i = 0; i < slots.size(); ++i)
        std::copy(slots[i].begin(), slots[i].end(), body.begin() + 4 + 17 * i);
    return body;
}

TEST(FrontendStartup, RandomNamesDrawOneStepPerName) {
    std::vector<std::string> names;
    for (int k = 0; k < 25; ++k) names.push_back("N" + std::to_string(k));
    // This name sits at the index of the first draw and holds a non-ASCII byte, so one draw checks
    // both the choice and the conversion for display.
    names[13] = "Caf\xe9";
    team_library::TeamFields fields;
    fields.speech_bank = "Bank";
    fields.cpu_word = 7;
    std::uint32_t stream = 0;  // the first draw is 38: index 13 of 25
    // With the flag true one kelbo is renamed, here number 3. The stream moves a single step, 0 *
    // 214013 + 2531011, and the team name stays empty.
    ASSERT_TRUE(draw_random_names(&names, stream, fields, true, 3));
    EXPECT_EQ(stream, 2'531'011u);
    EXPECT_EQ(fields.kelbo_names[3], team_library::display_narrow(std::vector<std::uint8_t>{'C', 'a', 'f', 0xE9}));
    EXPECT_EQ(fields.name, "");

    // A whole team takes nine draws: its own name and eight kelbos. The stream starts at 0 again,
    // so the first draw picks index 13 as before, and finding it in fields.name shows that the
    // team name is drawn first.
    std::uint32_t full = 0, expected = 0;
    for (int k = 0; k < 9; ++k) frontend_cd::draw(expected);
    ASSERT_TRUE(draw_random_names(&names, full, fields, false, 0));
    EXPECT_EQ(full, expected);
    EXPECT_EQ(fields.name, team_library::display_narrow(std::vector<std::uint8_t>{'C', 'a', 'f', 0xE9}));
    for (const std::string& kelbo : fields.kelbo_names) EXPECT_FALSE(kelbo.empty());
    EXPECT_EQ(fields.speech_bank, "Bank");
    EXPECT_EQ(fields.cpu_word, 7);

    // Without a list the call fails before it changes anything: both the fields and the stream
    // keep their values.
    const team_library::TeamFields before = fields;
    std::uint32_t kept = 5;
    EXPECT_EQ(draw_random_names(nullptr, kept, fields, false, 0).error(),
              "Original random names are missing. Reimport frontend resources in Settings; your names are retained.");
    EXPECT_EQ(fields, before);
    EXPECT_EQ(kept, 5u);
}

// No two kelbos of a team get one name while the list holds enough names,
// whatever the stream; the stream still moves one step a name.
TEST(FrontendStartup, RandomKelboNamesAreDistinctWithinATeam) {
    // Nine names for eight kelbos leave one spare. The team name is drawn from the same list but
    // is not part of the distinctness rule.
    const std::vector<std::string> nine{"Abel", "Bryn", "Cato", "Dora", "Ezra", "Fenn", "Gale", "Hild", "Ivo"};
    for (std::uint32_t seed = 0; seed < 200; ++seed) {
        team_library::TeamFields fields;
        std::uint32_t stream = seed * 7919u, expected = stream;
        for (int k = 0; k < 9; ++k) frontend_cd::draw(expected);
        ASSERT_TRUE(draw_random_names(&nine, stream, fields, false, 0));
        // Nine steps for any seed means that a clash is settled without another draw, so the
        // stream's end does not depend on how many clashes there were.
        EXPECT_EQ(stream, expected);
        std::set<std::string> distinct(fields.kelbo_names.begin(), fields.kelbo_names.end());
        EXPECT_EQ(distinct.size(), fields.kelbo_names.size()) << "seed " << seed;
        // A single kelbo's new name is none of the other seven's.
        const std::uint32_t before = stream;
        // seed % 8 visits each kelbo slot in turn. Seven of the nine names are held by the others,
        // so just the kelbo's present name and the spare one are left to choose from.
        ASSERT_TRUE(draw_random_names(&nine, stream, fields, true, seed % 8));
        EXPECT_EQ(stream, (before * 214013u) + 2531011u);
        distinct = {fields.kelbo_names.begin(), fields.kelbo_names.end()};
        EXPECT_EQ(distinct.size(), fields.kelbo_names.size()) << "seed " << seed;
    }
    // With fewer names than kelbos every name is used before one repeats.
    const std::vector<std::string> three{"Abel", "Bryn", "Cato"};
    team_library::TeamFields fields;
    std::uint32_t stream = 12345;
    ASSERT_TRUE(draw_random_names(&three, stream, fields, false, 0));
    // Three names cannot cover eight kelbos, so the test looks at the first three, which must use
    // up the list before a repeat.
    const std::set<std::string> first_three(fields.kelbo_names.begin(), fields.kelbo_names.begin() + 3);
    EXPECT_EQ(first_three.size(), 3u);
}

TEST(FrontendStartup, RandomNamesFillTheirSlots) {
    // The stored count is one more than the names that are read: a count of 2 yields one name, and
    // a count of 3 below yields two.
    EXPECT_EQ(parse_random_names(names_body(2, {"Only"})).value(), std::vector<std::string>{"Only"});
    // Sixteen characters and their NUL fill a 17-byte slot exactly, the longest name that is
    // accepted.
    std::vector<std::uint8_t> extra = names_body(3, {"First", std::string(16, 'x')});
    extra.push_back(9);  // bytes after the last slot are ignored
    EXPECT_EQ(parse_random_names(extra)->size(), 2u);
    EXPECT_EQ(parse_random_names(names_body(2, {std::string(17, 'y')})).error(),
              "Original random-name entry is not NUL terminated within its 17-byte slot.");
    // A count of 1 leaves 1 - 1 = 0 names to read, so the slot that is present does not help.
    EXPECT_EQ(parse_random_names(names_body(1, {"Unused"})).error(),
              "Original random-name resource has no selectable entries.");
    // A count of 3 needs 4 + 2 * 17 = 38 bytes, and this body has 21.
    EXPECT_EQ(parse_random_names(names_body(3, {"One"})).error(), "Truncated original menu resource.");
    EXPECT_EQ(parse_random_names(names_body(2, {""})).error(), "Original random-name entry is empty.");
    // One byte over 64 KiB is refused for its size, before the count is considered.
    EXPECT_EQ(parse_random_names(std::vector<std::uint8_t>(65'537, 1)).error(),
              "Original random-name resource exceeds its bound.");
}

TEST(FrontendStartup, TheSampleProgramCarriesAllThreeIntoTheBundle) {
    const std::vector<std::uint8_t> bundle = MenuAssets::bundle_from_pe(testkit::frontend_program()).value();
    auto assets = MenuAssets::from_bundle(bundle);
    ASSERT_TRUE(assets) << assets.error();
    ASSERT_TRUE(assets->readout_units);
    EXPECT_EQ(assets->readout_units->first, "px");
    ASSERT_TRUE(assets->startup_labels);
    EXPECT_EQ(assets->startup_labels->reserved_landscape_code, "TARVOLD-SAMPLE");
    // The assets keep the raw label body beside the decoded code, at its full 2,004 bytes.
    EXPECT_EQ(assets->startup_labels->body->size(), kStartupLabelsBytes);
    ASSERT_TRUE(assets->random_names);
    EXPECT_EQ(assets->random_names->front(), "Abel");
}

}  // namespace
}  // namespace kx::client::frontend_menu
