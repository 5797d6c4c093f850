// The original defaults and supplied presets put into the scheme editors:
// weapon defaults missing or broken, merged under the draft's own header,
// supplied bytes of the wrong lengths, and the option defaults as one undo
// step.
#include "kx/client/scheme_editor/presets.hpp"

#include <gtest/gtest.h>

#include "kx/client/content/scheme_storage.hpp"
#include "kx/client/weapon_editor/weapon_editor.hpp"
#include "kx/formats/option_rules.hpp"
#include "kx/testkit/wepfile.hpp"

namespace kx::client::scheme_editor {
namespace {

using shell::EditorKind;

// Gives the two parts of a weapon file different marks: lead fills the leading bytes and value
// fills the words of every row. A test can then tell from a draft's bytes which scheme its header
// came from and which scheme its rows came from.
std::vector<std::uint8_t> weapons_filled(std::int32_t value, std::uint8_t lead) {
    testkit::WepFile scheme;
    scheme.leading.fill(lead);
    for (auto& row : scheme.rows) row.fill(value);
    return testkit::wepfile(scheme);
}

TEST(SchemePresets, WeaponDefaultsAreRefusedWhenMissingOrBrokenAndKeepTheDraftsHeader) {
    content::SchemeStorage s;
    EXPECT_EQ(original_defaults(s, EditorKind::Weapons, std::nullopt).error(), kNoWeaponDefaults);
    std::vector<std::uint8_t> broken = weapons_filled(2, 0);
    // One byte short is enough for a refusal, and with no editor held yet the refusal must not
    // leave a half-made one behind.
    broken.pop_back();
    EXPECT_FALSE(original_defaults(s, EditorKind::Weapons, broken));
    EXPECT_FALSE(s.weapons);

    const std::vector<std::uint8_t> defaults = weapons_filled(2, 'D');
    ASSERT_TRUE(original_defaults(s, EditorKind::Weapons, defaults));  // no editor: the defaults as they are
    ASSERT_TRUE(s.weapons);
    EXPECT_TRUE(std::ranges::equal(s.weapons->draft(), defaults));

    // This draft differs from the defaults in both parts, header 'H' against 'D' and words 1
    // against 2, so the merge below shows where each byte came from.
    s.weapons = weapon_editor::WeaponEditor::from_bytes(weapons_filled(1, 'H')).value();
    EXPECT_FALSE(original_defaults(s, EditorKind::Weapons, broken));
    EXPECT_TRUE(std::ranges::equal(s.weapons->draft(), weapons_filled(1, 'H')));
    ASSERT_TRUE(original_defaults(s, EditorKind::Weapons, defaults));
    std::vector<std::uint8_t> merged = defaults;
    // The expected merge is 16 header bytes of the draft followed by the rows of the defaults.
    std::fill_n(merged.begin(), 16, std::uint8_t{'H'});
    EXPECT_TRUE(std::ranges::equal(s.weapons->draft(), merged));
    // A count of one shows that the merge is a single step and that the refused attempt before it
    // added none.
    EXPECT_EQ(s.weapons->undo_drafts().size(), 1u);
}

TEST(SchemePresets, SuppliedWeaponBytesOfWrongLengthsMakeNoEditor) {
    const std::vector<std::uint8_t> whole = weapons_filled(1, 0);
    // Length 10 ends inside the 16 header bytes, 20 ends just after them, and the last length
    // lacks a single byte.
    for (const std::size_t length : {std::size_t{10}, std::size_t{20}, whole.size() - 1}) {
        content::SchemeStorage s;
        const std::span<const std::uint8_t> bytes(whole.data(), length);
        EXPECT_FALSE(apply_supplied_preset(s, EditorKind::Weapons, bytes)) << length;
        EXPECT_FALSE(s.weapons) << length;
    }
    std::vector<std::uint8_t> longer = whole;
    // A byte too many is refused as well, so the length has to match exactly.
    longer.push_back(0);
    content::SchemeStorage s;
    EXPECT_FALSE(apply_supplied_preset(s, EditorKind::Weapons, longer));
    ASSERT_TRUE(apply_supplied_preset(s, EditorKind::Weapons, whole));
    EXPECT_TRUE(std::ranges::equal(s.weapons->draft(), whole));
}

TEST(SchemePresets, OptionDefaultsMakeTheEditorOrOneUndoStep) {
    const auto defaults = formats::ImportedOptions::frontend_defaults().value();
    const std::vector<std::uint8_t> record(defaults.bytes().begin(), defaults.bytes().end());
    content::SchemeStorage s;
    // Unlike the weapons, the options need no imported bytes: nullopt still gives the defaults.
    ASSERT_TRUE(original_defaults(s, EditorKind::Options, std::nullopt));
    ASSERT_TRUE(s.options);
    EXPECT_EQ(s.options->draft(), record);
    const content::OptionWordEdit e{1, 33};
    ASSERT_TRUE(s.options->edit({&e, 1}));
    ASSERT_TRUE(original_defaults(s, EditorKind::Options, std::nullopt));
    EXPECT_EQ(s.options->draft(), record);
    // The edit is the first step and the return to the defaults the second, so one undo brings
    // back word 1 as 33.
    EXPECT_EQ(s.options->undo_drafts().size(), 2u);
    s.options->undo();
    EXPECT_NE(s.options->draft(), record);  // the edit comes back

    // Two bytes are no option record, and the refusal must leave the edited draft in place.
    EXPECT_FALSE(apply_supplied_preset(s, EditorKind::Options, std::vector<std::uint8_t>{'O', 'P'}));
    EXPECT_NE(s.options->draft(), record);
}

}  // namespace
}  // namespace kx::client::scheme_editor
