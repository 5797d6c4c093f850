// The weapon scheme editor: its record check, word and slider edits, the
// projection check that keeps a runnable draft runnable, and the undo bound.
#include "kx/client/weapon_editor/weapon_editor.hpp"

#include <gtest/gtest.h>

#include "kx/testkit/wepfile.hpp"

namespace kx::client::weapon_editor {
namespace {

// Every word 5: a scheme whose GAME weapon projection is accepted.
testkit::WepFile runnable() {
    // Some sliders start above 5 (column 21 at 10), which is no hindrance, as loading does not
    // check slider ranges.
    testkit::WepFile scheme;
    for (auto& row : scheme.rows) row.fill(5);
    return scheme;
}

// Reads a word back by plain numbers instead of the editor's constants, so a wrong offset there
// shows up here. The rows start at byte 24 and take 35 words of 4 bytes each: 24 + 38 * 140 =
// 5,344, the whole record.
std::int32_t word(const WeaponDraft& d, std::size_t row, std::size_t column) {
    const std::size_t at = 24 + 140 * row + 4 * column;
    return static_cast<std::int32_t>(d[at] | d[at + 1] << 8 | d[at + 2] << 16 |
                                     static_cast<std::uint32_t>(d[at + 3]) << 24);
}

constexpr std::string_view kNapalmDivisor =
    "Weapon setting at GAME0xbab divides by zero; executable setting view unavailable";

// The same three bad records go through opening, preset and import, since each must make the
// record check for itself; the refused ones must leave no undo entry.
TEST(WeaponEditor, EveryLoadRefusesARecordOfTheWrongShape) {
    auto good = testkit::wepfile(runnable());
    auto editor = WeaponEditor::from_bytes(good).value();
    EXPECT_EQ(editor.saved(), editor.draft());
    // Guards the size() - 1 below, which would wrap round on an empty record.
    ASSERT_FALSE(good.empty());
    const std::vector<std::uint8_t> shorter(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() - 1));
    auto longer = good;
    longer.push_back(0);
    auto misspelt = good;
    // Byte 17 lies before the rows, which start at 24, so the length stays right and only the head
    // of the record is wrong.
    misspelt[17] = 'A';
    for (const auto& bad : {shorter, longer, misspelt}) {
        EXPECT_TRUE(WeaponEditor::from_bytes(bad).error().starts_with("invalid weapon scheme: "));
        EXPECT_TRUE(editor.preset(bad).error().starts_with("invalid weapon scheme: "));
        EXPECT_TRUE(editor.import_document(bad).error().starts_with("invalid weapon scheme: "));
    }
    EXPECT_TRUE(editor.undo_drafts().empty());
}

TEST(WeaponEditor, WordEditsCheckTheirColumnsRangeAndApplyAllOrNothing) {
    auto editor = WeaponEditor::from_bytes(testkit::wepfile(runnable())).value();
    // Columns 3, 4 and 14 have no range, so such values pass. The three edits come as one batch
    // and make one undo entry.
    const WordEdit free_columns[] = {{0, 3, -99999}, {1, 4, 123456}, {2, 14, -1}};
    ASSERT_TRUE(editor.edit_words(free_columns));
    EXPECT_EQ(word(editor.draft(), 0, 3), -99999);
    EXPECT_EQ(word(editor.draft(), 2, 14), -1);
    EXPECT_EQ(editor.undo_drafts().size(), 1u);

    const WeaponDraft before = editor.draft();
    // The first edit is allowed and the second is one past the limit, so a draft holding 8000
    // afterwards would show a half-applied batch.
    const WordEdit last_bad[] = {{5, 12, 8000}, {5, 12, 8001}};
    EXPECT_EQ(editor.edit_words(last_bad).error(), "Word 12: allowed input 0 through 8000; previous draft retained.");
    EXPECT_EQ(editor.draft(), before);
    const WordEdit same[] = {{0, 3, -99999}};
    ASSERT_TRUE(editor.edit_words(same));
    EXPECT_EQ(editor.undo_drafts().size(), 1u);  // an unchanged draft adds no entry

    // Three different refusals: an id nobody knows, a known control that is no slider, and a
    // slider's value one past its end. Control 5106 writes word 21, which is read back below.
    EXPECT_EQ(editor.edit_control(3, 9999, 1).error(), "unknown weapon editor input control 9999");
    EXPECT_EQ(editor.edit_control(3, 5016, 1).error(), "weapon editor input control 5016 is not a slider");
    EXPECT_EQ(editor.edit_control(3, 5106, 201).error(), "weapon editor input 5106 value 201 is outside 10..=200");
    ASSERT_TRUE(editor.edit_control(3, 5106, 200));
    EXPECT_EQ(word(editor.draft(), 3, 21), 200);
}

TEST(WeaponEditor, ARunnableDraftRefusesAChangeThatBreaksItsProjection) {
    const auto good = testkit::wepfile(runnable());
    auto editor = WeaponEditor::from_bytes(good).value();
    EXPECT_EQ(editor.diagnostic(), std::nullopt);
    // Napalm Strike's divisor (row 20, word 21) at zero.
    auto broken = runnable();
    broken.rows[20][21] = 0;
    const auto broken_bytes = testkit::wepfile(broken);
    const std::string refused = std::string(kNapalmDivisor) + "; previous complete draft retained.";
    const WordEdit zero[] = {{20, 21, 0}};
    // The column's range is checked before the projection, so a typed zero never gets as far as
    // the divisor. The preset below has no range check and does reach it.
    EXPECT_EQ(editor.edit_words(zero).error(), "Word 21: allowed input 10 through 200; previous draft retained.");
    EXPECT_EQ(editor.preset(broken_bytes).error(), refused);
    EXPECT_EQ(editor.draft(), editor.saved());

    // A document is held as it is; the diagnostic then says why it cannot run,
    // and an unrunnable draft takes any change.
    ASSERT_TRUE(editor.import_document(broken_bytes));
    EXPECT_EQ(editor.diagnostic(), std::string(kNapalmDivisor));
    const WordEdit other[] = {{0, 3, 1}};
    ASSERT_TRUE(editor.edit_words(other));
    ASSERT_TRUE(editor.preset(good));
    EXPECT_EQ(editor.diagnostic(), std::nullopt);
    // One entry each for the import, the word edit and the preset.
    EXPECT_EQ(editor.undo_drafts().size(), 3u);
}

TEST(WeaponEditor, TheUndoListKeepsTheNewest128Drafts) {
    auto editor = WeaponEditor::from_bytes(testkit::wepfile(runnable())).value();
    // The scheme starts at 5, so the drafts replaced are 5, 1, 2 up to 128, which makes 129
    // entries. The list drops the 5, and 129 is the draft itself.
    for (std::int32_t i = 1; i <= 129; ++i) {
        const WordEdit edit[] = {{0, 3, i}};
        ASSERT_TRUE(editor.edit_words(edit));
    }
    ASSERT_EQ(editor.undo_drafts().size(), kUndoDrafts);
    EXPECT_EQ(word(editor.undo_drafts().front(), 0, 3), 1);  // the original (5) was dropped
    EXPECT_EQ(word(editor.undo_drafts().back(), 0, 3), 128);
    EXPECT_TRUE(editor.redo_drafts().empty());
}

// Each value must differ from the one before it, or it adds no undo entry. For {1, 2, 3} the undo
// list holds 5, 1, 2 and the draft 3.
WeaponEditor edited(std::initializer_list<std::int32_t> values) {
    auto editor = WeaponEditor::from_bytes(testkit::wepfile(runnable())).value();
    for (const std::int32_t v : values) {
        const WordEdit edit[] = {{0, 3, v}};
        EXPECT_TRUE(editor.edit_words(edit));
    }
    return editor;
}

// Undo and redo walk the drafts back and forth byte for byte; a change
// after an undo empties redo, an identical one leaves both lists alone.
TEST(WeaponEditor, UndoAndRedoFollowOneHistoryRule) {
    auto editor = edited({1, 2, 3});
    const WeaponDraft third = editor.draft();
    editor.undo();
    EXPECT_EQ(word(editor.draft(), 0, 3), 2);
    ASSERT_EQ(editor.redo_drafts().size(), 1u);
    editor.redo();
    EXPECT_EQ(editor.draft(), third);
    EXPECT_EQ(editor.undo_drafts().size(), 3u);
    EXPECT_TRUE(editor.redo_drafts().empty());

    // Two steps back from 3 leave the draft at 1, with 5 to undo and 3 and 2 to redo. Writing 1
    // again must keep that; writing 9 then gives 5 and 1 to undo.
    editor.undo();
    editor.undo();
    const WordEdit same[] = {{0, 3, 1}};
    ASSERT_TRUE(editor.edit_words(same));
    EXPECT_EQ(editor.redo_drafts().size(), 2u) << "identical bytes are no change";
    EXPECT_EQ(editor.undo_drafts().size(), 1u);
    const WordEdit other[] = {{0, 3, 9}};
    ASSERT_TRUE(editor.edit_words(other));
    EXPECT_TRUE(editor.redo_drafts().empty()) << "a change empties redo";
    ASSERT_TRUE(editor.preset(editor.draft()));
    EXPECT_EQ(editor.undo_drafts().size(), 2u) << "a preset equal to the draft is no step";

    // More calls than entries: the surplus ones find an empty list and do nothing.
    for (int n = 0; n < 5; ++n) editor.undo();
    EXPECT_EQ(editor.draft(), editor.saved());
    EXPECT_FALSE(editor.changed());
    for (int n = 0; n < 5; ++n) editor.redo();
    EXPECT_EQ(word(editor.draft(), 0, 3), 9);
}

// After 129 changes 128 undo steps lead back to the first change, and 128
// redo steps forward again.
TEST(WeaponEditor, BothListsHoldAtMost128Drafts) {
    auto editor = WeaponEditor::from_bytes(testkit::wepfile(runnable())).value();
    for (std::int32_t i = 1; i <= 129; ++i) {
        const WordEdit edit[] = {{0, 3, i}};
        ASSERT_TRUE(editor.edit_words(edit));
    }
    // The loaded 5 was dropped from the list, so the walk ends at 1 however often undo is called.
    for (int n = 0; n < 200; ++n) editor.undo();
    EXPECT_EQ(word(editor.draft(), 0, 3), 1);
    EXPECT_EQ(editor.redo_drafts().size(), kUndoDrafts);
    for (int n = 0; n < 200; ++n) editor.redo();
    EXPECT_EQ(word(editor.draft(), 0, 3), 129);
    EXPECT_EQ(editor.undo_drafts().size(), kUndoDrafts);
}

TEST(WeaponEditor, ApplyKeepsTheDraftAndDiscardDropsItBothEmptyingTheLists) {
    auto editor = edited({1, 2});
    // The draft is 1 with 2 left to redo, so apply has both a change to save and a redo entry to
    // empty.
    editor.undo();
    EXPECT_TRUE(editor.changed());
    EXPECT_TRUE(editor.apply());
    EXPECT_EQ(word(editor.saved(), 0, 3), 1);
    EXPECT_TRUE(editor.undo_drafts().empty());
    EXPECT_TRUE(editor.redo_drafts().empty());
    EXPECT_FALSE(editor.apply()) << "nothing left to apply";

    const WordEdit edit[] = {{0, 3, 7}};
    ASSERT_TRUE(editor.edit_words(edit));
    // Goes back to the 1 applied above, not to the 5 first loaded.
    editor.discard();
    EXPECT_EQ(word(editor.draft(), 0, 3), 1);
    EXPECT_FALSE(editor.changed());
    EXPECT_TRUE(editor.undo_drafts().empty());
}

}  // namespace
}  // namespace kx::client::weapon_editor
