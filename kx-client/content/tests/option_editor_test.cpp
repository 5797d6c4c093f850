// The option scheme editor: opaque documents held losslessly, the legacy
// profile and its migration, the range of every word at both ends, whole-list
// edits, presets over supported and unsupported drafts, the commit rule and
// the undo cap.
#include "kx/client/content/option_editor.hpp"

#include <gtest/gtest.h>

#include "kx/base/bytes.hpp"
#include "kx/formats/option_rules.hpp"

namespace kx::client::content {
namespace {

// "OPTFILE" and the frontend's 32 default words.
OptionDraft defaults(std::size_t length = 135) {
    const auto options = formats::ImportedOptions::frontend_defaults().value();
    OptionDraft b(options.bytes().begin(), options.bytes().end());
    // The default 135 bytes are the 7-byte signature and 32 words of 4 bytes. A shorter length
    // cuts words off the end, so 131 leaves words 0 to 30; a longer one appends zero bytes.
    b.resize(length, 0);
    return b;
}
// Words start right after the 7-byte signature, so word 10 is read at byte 47. Nothing checks the
// length: the draft must really hold the word, and word 31 needs all 135 bytes.
std::int32_t word(const OptionDraft& b, std::size_t w) {
    return static_cast<std::int32_t>(base::load_u32le(b.data() + 7 + 4 * w));
}
OptionEditor open(const OptionDraft& bytes) { return OptionEditor::from_bytes(bytes).value(); }

TEST(OptionEditor, HoldsAnyOptfileDocumentButEditsOnlyTheFrontendProfile) {
    OptionDraft doc = defaults(140);
    auto editor = open(doc);
    EXPECT_EQ(editor.draft(), doc);
    EXPECT_EQ(editor.diagnostic(), "invalid or unsupported opaque scheme: UnsupportedLength { actual: 140 }");
    const OptionWordEdit e{0, 5};
    // The refusal repeats the diagnostic word for word, so a document held only for its bytes
    // gives one reason everywhere.
    EXPECT_EQ(editor.edit({&e, 1}).error(), *editor.diagnostic());
    EXPECT_EQ(editor.draft(), doc);

    // One byte over the limit is refused at opening and gives no editor, unlike the 140-byte
    // document above, which is held with a diagnostic.
    EXPECT_EQ(OptionEditor::from_bytes(OptionDraft(4097, 0)).error(), "Option import has 4097 bytes; limit is 4096");
    // Eight bytes are well within the limit; it is the signature that fails here, and that too is
    // refused at opening.
    EXPECT_TRUE(OptionEditor::from_bytes(OptionDraft{'N', 'O', 'P', 'E', 'F', 'I', 'L', 'E'})
                    .error()
                    .starts_with("invalid or unsupported opaque scheme: "));
    EXPECT_FALSE(open(defaults()).apply());  // nothing changed since opening
}

TEST(OptionEditor, EveryWordTakesItsRangeEndsAndRefusesOneBeyond) {
    for (const formats::OptionWordRange& r : formats::kOptionWordRanges) {
        auto editor = open(defaults());
        // Each end goes through its own edit, and reading the word back shows that the value was
        // stored as given and not clamped.
        for (std::int32_t v : {r.minimum, r.maximum}) {
            const OptionWordEdit e{r.word, v};
            ASSERT_TRUE(editor.edit({&e, 1})) << r.word;
            EXPECT_EQ(word(editor.draft(), r.word), v);
        }
        // The draft now holds the maximum, so the comparison below shows that neither refused
        // value was written or clamped.
        const OptionDraft before = editor.draft();
        for (std::int32_t v : {r.minimum - 1, r.maximum + 1}) {
            const OptionWordEdit e{r.word, v};
            EXPECT_EQ(editor.edit({&e, 1}).error(),
                      fmt::format("Option word {}: allowed input {} through {}; previous draft retained.", r.word,
                                  r.minimum, r.maximum));
        }
        EXPECT_EQ(editor.draft(), before);
        // A refused edit is reported only to its caller; the diagnostic speaks of the document,
        // which is still supported.
        EXPECT_EQ(editor.diagnostic(), std::nullopt);
    }
    auto editor = open(defaults());
    // Words run from 0 to 31, so 32 is the first index past the end.
    const OptionWordEdit unknown{32, 0};
    EXPECT_EQ(editor.edit({&unknown, 1}).error(), "Unknown option word");
}

TEST(OptionEditor, AFailingEntryLeavesTheWholeListUnapplied) {
    auto editor = open(defaults());
    // The good entry stands first on purpose: -2 is one below word 5's minimum of -1, and an
    // editor that wrote while it checked would already have put 20 into word 1.
    const OptionWordEdit edits[] = {{1, 20}, {5, -2}};
    EXPECT_EQ(editor.edit(edits).error(), "Option word 5: allowed input -1 through 3; previous draft retained.");
    EXPECT_EQ(editor.draft(), defaults());
    EXPECT_TRUE(editor.undo_drafts().empty());
}

TEST(OptionEditor, TheLegacyProfileNeedsTheExplicitMigrationForWord31) {
    auto editor = open(defaults(131));
    // Word 30 is the last one in a 131-byte record, at bytes 127 to 130, and can be edited without
    // a migration.
    const OptionWordEdit thirty{30, 1};
    EXPECT_TRUE(editor.edit({&thirty, 1}));
    const OptionWordEdit last{31, 1};
    EXPECT_EQ(editor.edit({&last, 1}).error(),
              "This legacy profile has no word31. Use the explicit frontend migration first.");
    // The migration adds the four bytes of word 31 as zero, and the very edit refused above then
    // passes.
    ASSERT_TRUE(editor.migrate_frontend());
    EXPECT_EQ(editor.draft().size(), 135u);
    EXPECT_EQ(word(editor.draft(), 31), 0);
    EXPECT_TRUE(editor.edit({&last, 1}));
    EXPECT_EQ(word(editor.draft(), 31), 1);
}

TEST(OptionEditor, PresetsKeepASupportedDraftSupported) {
    OptionDraft out_of_range = defaults();
    // Written straight into the bytes, because an edit would refuse 1000 for word 10, whose range
    // ends at 999.
    base::store_u32le(out_of_range.data() + 7 + 4 * 10, 1000);

    auto supported = open(defaults());
    EXPECT_EQ(supported.preset(out_of_range).error(),
              "Option word 10 (control 0x8a8) is 1000; supported frontend range is 10..=999; previous complete "
              "draft retained.");
    EXPECT_EQ(supported.draft(), defaults());

    auto already = open(defaults(140));  // not supported: the preset is taken as it is
    ASSERT_TRUE(already.preset(out_of_range));
    EXPECT_EQ(already.draft(), out_of_range);
    ASSERT_TRUE(already.frontend_defaults());
    EXPECT_EQ(already.draft(), defaults());
    // Each replacement of the whole draft is one undo step: the first replaced the 140-byte
    // document, the second the out-of-range preset.
    EXPECT_EQ(already.undo_drafts().size(), 2u);
}

TEST(OptionEditor, OnlyChangesRecordUndoAndTheListKeepsTheNewest128) {
    auto editor = open(defaults());
    const OptionWordEdit same{0, 10};  // the value it already has
    ASSERT_TRUE(editor.edit({&same, 1}));
    EXPECT_TRUE(editor.undo_drafts().empty());

    for (std::int32_t n = 0; n < 129; ++n) {
        // The values run from 11 to 139, each different from the one before, so all 129 edits
        // record the draft they replace: 250, then 11 to 138. With room for 128, the oldest goes
        // and 11 comes to the front.
        const OptionWordEdit e{10, 10 + n + 1};
        ASSERT_TRUE(editor.edit({&e, 1}));
    }
    ASSERT_EQ(editor.undo_drafts().size(), kOptionUndoDrafts);
    EXPECT_EQ(word(editor.undo_drafts().front(), 10), 11);  // the first draft, 250, was dropped
    // Undo takes the newest recorded draft, 138, and puts 139 on the redo list.
    editor.undo();
    EXPECT_EQ(word(editor.draft(), 10), 138);
    editor.redo();
    EXPECT_EQ(word(editor.draft(), 10), 139);
    EXPECT_TRUE(editor.apply());
    EXPECT_TRUE(editor.undo_drafts().empty() && editor.redo_drafts().empty());
    EXPECT_EQ(editor.saved(), editor.draft());
}

// A change after an undo empties redo; undoing a migration gives the
// 131-byte record back byte for byte; Back's discard restores the saved
// scheme with both lists empty.
TEST(OptionEditor, RedoEndsWithAChangeAndDiscardRestoresTheSavedScheme) {
    std::vector<std::uint8_t> legacy = defaults();
    legacy.resize(131);
    auto editor = open(legacy);
    ASSERT_TRUE(editor.migrate_frontend());
    ASSERT_EQ(editor.draft().size(), 135u);
    // Drafts are recorded whole, so the length goes back to 131 along with the content.
    editor.undo();
    EXPECT_EQ(editor.draft(), legacy);
    ASSERT_EQ(editor.redo_drafts().size(), 1u);
    const OptionWordEdit e{10, 300};
    // The redo entry held the migrated 135-byte draft. It no longer follows from the edited one,
    // so the change drops it.
    ASSERT_TRUE(editor.edit({&e, 1}));
    EXPECT_TRUE(editor.redo_drafts().empty());
    editor.undo();
    editor.redo();
    EXPECT_EQ(word(editor.draft(), 10), 300);

    // Nothing was applied since opening, so the saved scheme is still the 131-byte record the
    // editor was opened with.
    editor.discard();
    EXPECT_EQ(editor.draft(), legacy);
    EXPECT_EQ(editor.saved(), legacy);
    EXPECT_TRUE(editor.undo_drafts().empty() && editor.redo_drafts().empty());
}

}  // namespace
}  // namespace kx::client::content
