// The team editor: the byte limits of each field through the escape form,
// the controller kind, the commit rule with its 32-step history, and create,
// duplicate, delete and import on full and empty libraries.
#include "kx/client/team_library/team_editor.hpp"

#include <gtest/gtest.h>

#include "kx/base/bytes.hpp"

namespace kx::client::team_library {
namespace {

// Expected for a name that is empty, holds a NUL or runs to 17 bytes, and for a kelbo name of 17
// bytes. Tests compare the whole sentence, so a change of wording in the editor has to be made
// here as well.
const std::string kFieldLimit16 =
    "Names need 1–16 bytes; kelbo names allow 0–16 and speech banks 0–32. NUL is not allowed (field limit 16).";
const std::string kFieldLimit32 =
    "Names need 1–16 bytes; kelbo names allow 0–16 and speech banks 0–32. NUL is not allowed (field limit 32).";
// A speech bank of 33 bytes is refused with this text and not with a field limit text, whether the
// bytes are typed plainly or as escapes.
const std::string kTooLong = "A team field exceeds 32 Windows-1252 bytes.";
const std::string kKindFixed = "An existing team's Human/Computer controller kind cannot change.";
const std::string kDifficulty = "Choose a computer difficulty from 1 to 100.";

// Starts from the new-team record so that the other fields hold their usual defaults. The name
// must fit in kNameWindow bytes, because the copy sets no bound of its own.
TeamRecord record_named(std::string_view name, std::int32_t cpu = 0) {
    TeamRecord r = new_team_record();
    // The whole window is cleared first. Otherwise "Base" written over the default "New team"
    // would read back as "Baseteam".
    std::fill_n(r.begin() + kNameOffset, kNameWindow, 0);
    std::copy(name.begin(), name.end(), r.begin() + kNameOffset);
    set_record_word(r, kCpuWordOffset, cpu);
    return r;
}

// A library of one imported team with the given record.
TeamEditor imported(const TeamRecord& record) {
    TeamEditor editor;
    EXPECT_TRUE(editor.import(record));
    // A second editor is built from the imported library so that its history starts empty. A test
    // can then count just the steps it makes itself; the one team has identity 1.
    return TeamEditor(editor.working());
}

TEST(TeamEditor, CreateWritesTheNewTeamRecordAndOpensItsControllerKind) {
    TeamEditor editor;
    auto id = editor.create();
    ASSERT_EQ(id, 1u);
    const TeamFields fields = TeamFields::from_record(editor.working().teams[0].record);
    EXPECT_EQ(fields.name, "New team");
    EXPECT_EQ(fields.speech_bank, "Default");
    EXPECT_EQ(fields.kelbo_names[0], "Kelbo 1");
    EXPECT_EQ(fields.kelbo_names[7], "Kelbo 8");
    EXPECT_EQ(fields.cpu_word, 0);
    EXPECT_EQ(record_word(editor.working().teams[0].record, kCreditFlagOffset), 1);
    // Being listed in new_teams is what still lets this team switch between human and computer.
    EXPECT_EQ(editor.new_teams(), std::vector<std::uint64_t>{1});
    EXPECT_EQ(editor.history().size(), 1u);
    // Creating changes the working library alone; the saved baseline stays empty until a snapshot
    // is reported as saved.
    EXPECT_TRUE(editor.saved().teams.empty());
}

TEST(TeamEditor, EscapeFormShownAndTypedBackChangesNothing) {
    // A name holding 0x81 and a backslash, and bytes after its terminator.
    TeamRecord record = record_named("A\x81\\b");
    // The name takes bytes 0 to 3 and its NUL byte 4, so byte 10 is leftover data that no text
    // field shows. An edit must still preserve it.
    record[kNameOffset + 10] = 0x77;
    TeamEditor editor = imported(record);
    TeamFields fields = TeamFields::from_record(record);
    // Four stored bytes become eight characters: 0x81 is shown as \x81 and the single backslash is
    // doubled.
    EXPECT_EQ(fields.name, "A\\x81\\\\b");
    ASSERT_TRUE(editor.edit(1, fields));
    // The whole record is compared, so this also proves that the stray byte at 10 survives an edit
    // whose fields are unchanged.
    EXPECT_EQ(editor.working().teams[0].record, record);
    // An edit that leaves the record as it was succeeds but adds no step, so undo never lands on
    // an identical state.
    EXPECT_TRUE(editor.history().empty());

    // A kelbo name typed as an escape stores the single byte.
    fields.kelbo_names[2] = "\\x41";
    ASSERT_TRUE(editor.edit(1, fields));
    // This refers into the editor's own library, which the next edit may change. The fields are
    // therefore read from it before that edit, and later checks fetch the record again.
    const TeamRecord& now = editor.working().teams[0].record;
    EXPECT_EQ(now[kKelboNameOffset + 2 * kKelboNameWindow], 0x41);
    EXPECT_EQ(now[kKelboNameOffset + 2 * kKelboNameWindow + 1], 0);
    // The rest of the changed window keeps its bytes ("Kelbo 3" less "A\0").
    EXPECT_EQ(now[kKelboNameOffset + 2 * kKelboNameWindow + 2], 'l');
    // The name was not changed by this edit, so its window is not rewritten and the byte after its
    // terminator stays.
    EXPECT_EQ(now[kNameOffset + 10], 0x77);
    EXPECT_EQ(editor.history().size(), 1u);

    // An escape typed as a name: the name holds the backslash sequence itself.
    fields = TeamFields::from_record(now);
    fields.name = "\\\\x41";
    ASSERT_TRUE(editor.edit(1, fields));
    EXPECT_EQ(TeamFields::from_record(editor.working().teams[0].record).name, "\\\\x41");
    // The five typed characters \\x41 decode to four bytes: a backslash, x, 4 and 1. Had the
    // doubled backslash been read as the start of an escape, a single byte 0x41 would be stored.
    EXPECT_EQ(record_text(editor.working().teams[0].record, kNameOffset, kNameWindow).size(), 4u);
}

TEST(TeamEditor, FieldLimitsAndRefusalsLeaveEverythingAsItWas) {
    TeamEditor editor = imported(record_named("Base"));
    const TeamFields base = TeamFields::from_record(editor.working().teams[0].record);
    // Each row makes one change to valid fields and gives the expected error; nullopt means the
    // edit must succeed. The lambdas capture nothing, which is what lets them convert to plain
    // function pointers.
    const struct {
        const char* what;
        void (*change)(TeamFields&);
        std::optional<std::string> error;
    } cases[] = {
        {"16-byte name", [](TeamFields& f) { f.name = std::string(16, 'n'); }, std::nullopt},
        {"17-byte name", [](TeamFields& f) { f.name = std::string(17, 'n'); }, kFieldLimit16},
        {"empty name", [](TeamFields& f) { f.name.clear(); }, kFieldLimit16},
        {"zero byte in a name", [](TeamFields& f) { f.name = "a\\x00b"; }, kFieldLimit16},
        {"32-byte speech bank", [](TeamFields& f) { f.speech_bank = std::string(32, 's'); }, std::nullopt},
        {"33-byte speech bank", [](TeamFields& f) { f.speech_bank = std::string(33, 's'); }, kTooLong},
        {"empty speech bank", [](TeamFields& f) { f.speech_bank.clear(); }, std::nullopt},
        {"16-byte kelbo name", [](TeamFields& f) { f.kelbo_names[7] = std::string(16, 'k'); }, std::nullopt},
        {"17-byte kelbo name", [](TeamFields& f) { f.kelbo_names[7] = std::string(17, 'k'); }, kFieldLimit16},
        {"empty kelbo name", [](TeamFields& f) { f.kelbo_names[0].clear(); }, std::nullopt},
        {"33 escaped bytes in a speech bank",
         [](TeamFields& f) {
             f.speech_bank.clear();
             // This is 132 typed characters but 33 decoded bytes. The limit counts decoded bytes,
             // so the row fails by one byte and not by the length of the text.
             for (int i = 0; i < 33; ++i) f.speech_bank += "\\x42";
         },
         kTooLong},
        // An earlier valid field does not survive a later failing one.
        {"valid name, bad kelbo",
         [](TeamFields& f) {
             // The name alone would be accepted. The comparison with the untouched library below
             // then shows that it was not written before the kelbo name failed.
             f.name = "Changed";
             f.kelbo_names[3] = "bad\\q";
         },
         "Use \\\\ for a backslash or \\xHH for a narrow byte."},
    };
    for (const auto& c : cases) {
        // A fresh copy for each row keeps the rows independent, so a successful edit always leaves
        // exactly one history step.
        TeamEditor copy = editor;
        TeamFields fields = base;
        c.change(fields);
        auto result = copy.edit(1, fields);
        if (!c.error) {
            EXPECT_TRUE(result) << c.what << ": " << (result ? "" : result.error());
            EXPECT_EQ(copy.history().size(), 1u) << c.what;
            // Reading the record back gives the typed fields exactly, which works because the
            // accepted rows use plain characters with one escape form only.
            EXPECT_EQ(TeamFields::from_record(copy.working().teams[0].record), fields) << c.what;
            continue;
        }
        // This must be an ASSERT: the next line reads error(), which may only be called when the
        // edit has failed.
        ASSERT_FALSE(result) << c.what;
        EXPECT_EQ(result.error(), *c.error) << c.what;
        EXPECT_EQ(copy.working(), editor.working()) << c.what;
        EXPECT_TRUE(copy.history().empty()) << c.what;
    }
    // The first argument is an identity and not an index, and 99 was never handed out.
    EXPECT_EQ(editor.edit(99, base).error(), "Choose a team first.");
}

TEST(TeamEditor, ControllerKindSwitchesOnlyOnACreatedTeamsFirstEdit) {
    TeamEditor editor;
    const std::uint64_t id = editor.create().value();
    TeamFields fields = TeamFields::from_record(editor.working().teams[0].record);
    fields.cpu_word = 50;
    // Going from 0 to 50 turns a human team into a computer one. It is allowed because the team is
    // still listed as new, and the successful edit removes it from that list.
    ASSERT_TRUE(editor.edit(id, fields));
    EXPECT_TRUE(editor.new_teams().empty());
    fields.cpu_word = 0;
    EXPECT_EQ(editor.edit(id, fields).error(), kKindFixed);
    fields.cpu_word = 80;  // the difficulty may still change
    EXPECT_TRUE(editor.edit(id, fields));

    // An imported computer team: 30 to 70 is fine, 0 and 101 are not.
    TeamEditor other = imported(record_named("Cpu", 30));
    TeamFields cpu = TeamFields::from_record(other.working().teams[0].record);
    cpu.cpu_word = 70;
    // Both 30 and 70 are computer values, so the kind is unchanged and only the range 1 to 100 is
    // tested.
    EXPECT_TRUE(other.edit(1, cpu));
    cpu.cpu_word = 0;
    EXPECT_EQ(other.edit(1, cpu).error(), kKindFixed);
    cpu.cpu_word = 101;
    // 101 would still be a computer team, so the range error is given and not the fixed-kind one.
    EXPECT_EQ(other.edit(1, cpu).error(), kDifficulty);
    cpu.cpu_word = -5;
    // A negative word counts as a computer too: -5 fails on its range, while 0 above fails on its
    // kind.
    EXPECT_EQ(other.edit(1, cpu).error(), kDifficulty);

    // A stored word outside the range is kept while the names change.
    TeamEditor odd = imported(record_named("Odd", -3));
    TeamFields kept = TeamFields::from_record(odd.working().teams[0].record);
    kept.name = "Renamed";
    ASSERT_TRUE(odd.edit(1, kept));
    // The range is enforced only when the word changes. Checking it on every edit would make a
    // team stored with -3 impossible to rename.
    EXPECT_EQ(record_word(odd.working().teams[0].record, kCpuWordOffset), -3);

    // A created human team may become a computer of difficulty 1..100 only.
    TeamEditor fresh;
    const std::uint64_t made = fresh.create().value();
    TeamFields wide = TeamFields::from_record(fresh.working().teams[0].record);
    wide.cpu_word = 101;
    EXPECT_EQ(fresh.edit(made, wide).error(), kDifficulty);
    // The team stays listed as new after the refusal, so its owner can still pick a valid
    // difficulty such as 50.
    EXPECT_EQ(fresh.new_teams(), std::vector<std::uint64_t>{made});  // a refused edit fixes nothing
}

TEST(TeamEditor, HistoryKeepsThirtyTwoStepsAndUndoNeverReusesAnIdentity) {
    TeamEditor editor;
    for (int i = 0; i < 33; ++i) ASSERT_TRUE(editor.create());
    // The 33rd create pushes out the oldest step, the one that led back to the empty library.
    EXPECT_EQ(editor.history().size(), 32u);
    for (int i = 0; i < 32; ++i) EXPECT_TRUE(editor.undo());
    // With 32 steps kept and 32 undone, nothing is left to undo, and the first team can no longer
    // be removed this way.
    EXPECT_FALSE(editor.undo());
    EXPECT_EQ(editor.working().teams.size(), 1u);  // the state after the first change
    EXPECT_EQ(editor.working().teams[0].identity, 1u);

    // Create after undo: one higher than the undone team.
    TeamEditor again;
    ASSERT_EQ(again.create(), 1u);
    ASSERT_EQ(again.create(), 2u);
    ASSERT_TRUE(again.undo());
    // Undo removed team 2 but did not wind the counter back. A slot or selection still holding 2
    // therefore can't come to mean a different team.
    EXPECT_EQ(again.create(), 3u);

    // Cancel returns to the saved baseline with no history.
    again.cancel();
    // Nothing was saved in this editor, so its baseline is the empty library.
    EXPECT_EQ(again.working(), TeamLibrary{});
    EXPECT_TRUE(again.history().empty() && again.new_teams().empty());
}

TEST(TeamEditor, DuplicateKeepsTheTeamAndDropsItsHistory) {
    TeamRecord record = record_named("Source", 40);
    // Words 264 to 380 get 7 and words 388 to 408 get 9, leaving out only the one at 384. With
    // non-zero values in place, a word the duplicate clears can be told from one that was already
    // zero.
    for (std::size_t at = 264; at < 384; at += 4) base::store_u32le(record.data() + at, 7);
    for (std::size_t at = 388; at < 412; at += 4) base::store_u32le(record.data() + at, 9);
    TeamEditor editor = imported(record);
    auto id = editor.duplicate(1);
    ASSERT_EQ(id, 2u);
    const TeamRecord& copy = editor.working().teams[1].record;
    // The first 264 bytes, which include the name, are copied unchanged; clearing starts at the
    // word right after them.
    EXPECT_TRUE(std::equal(copy.begin(), copy.begin() + 264, record.begin()));
    for (std::size_t at = 264; at < 384; at += 4) EXPECT_EQ(base::load_u32le(copy.data() + at), 0u) << at;
    EXPECT_EQ(record_word(copy, kCpuWordOffset), 40);
    EXPECT_EQ(record_word(copy, 388), 9);
    // The copy's credit flag is 1, the same value a created team gets.
    EXPECT_EQ(record_word(copy, kCreditFlagOffset), 1);
    EXPECT_EQ(record_word(copy, 396), 9);
    // The last three words, at 400, 404 and 408, are cleared, although 388 and 396 just before
    // them keep their 9.
    for (std::size_t at = 400; at < 412; at += 4) EXPECT_EQ(base::load_u32le(copy.data() + at), 0u) << at;
    // The source was imported and its kind is fixed, yet its duplicate counts as new and may still
    // switch kind once.
    EXPECT_EQ(editor.new_teams(), std::vector<std::uint64_t>{2});
    EXPECT_EQ(editor.duplicate(7).error(), "Choose a team first.");
}

TEST(TeamEditor, DeleteImportAndAFullLibrary) {
    TeamEditor editor;
    std::vector<std::uint8_t> pool;
    // 98 teams leave room for exactly two, so a pool of three goes over the limit by one.
    for (int i = 0; i < 98; ++i) {
        const TeamRecord r = record_named("T" + std::to_string(i));
        pool.insert(pool.end(), r.begin(), r.end());
    }
    auto ids = editor.import(pool);
    ASSERT_TRUE(ids);
    EXPECT_EQ(ids->size(), 98u);
    EXPECT_TRUE(editor.new_teams().empty());  // imported kinds are fixed
    // The whole pool is one step, so a single undo takes back all 98 teams.
    EXPECT_EQ(editor.history().size(), 1u);

    const TeamRecord three[3] = {record_named("x"), record_named("y"), record_named("z")};
    // The records lie back to back in the array, so they can be read as one pool of 3 * 412 = 1236
    // bytes without copying.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(three);
    EXPECT_EQ(editor.import(std::span(bytes, 3 * 412)).error(), "The team library holds at most 100 teams.");
    // 98 + 3 is 101, so the pool is refused whole; the two records that would have fitted are not
    // added either.
    EXPECT_EQ(editor.working().teams.size(), 98u);
    EXPECT_TRUE(editor.import({}).value().empty());  // an empty pool commits nothing
    EXPECT_EQ(editor.history().size(), 1u);

    ASSERT_TRUE(editor.create());
    ASSERT_TRUE(editor.create());
    // A copy by value, so that the refused create and duplicate can be compared with the state
    // before them.
    const TeamLibrary full = editor.working();
    const std::size_t steps = editor.history().size();
    EXPECT_EQ(editor.create().error(), "The team library holds at most 100 teams.");
    EXPECT_EQ(editor.duplicate(1).error(), "The team library holds at most 100 teams.");
    EXPECT_EQ(editor.working(), full);
    EXPECT_EQ(editor.history().size(), steps);

    // The import took identities 1 to 98 and the two creates 99 and 100, so this deletes the team
    // created last.
    ASSERT_TRUE(editor.delete_team(100));
    EXPECT_EQ(editor.working().teams.size(), 99u);
    EXPECT_EQ(editor.working().next_identity, 101u);  // deleting hands no identity back
    EXPECT_EQ(editor.delete_team(100).error(), "Choose a team first.");
}

TEST(TeamEditor, ASavedSnapshotBecomesTheBaselineAndFixesItsNewTeams) {
    TeamEditor editor;
    const std::uint64_t a = editor.create().value();
    const TeamLibrary snapshot = editor.working();
    const std::uint64_t b = editor.create().value();  // made while the save runs
    // The editor is given the library that was written, not its present working one, because edits
    // may have been made in between.
    editor.saved_snapshot(snapshot);
    EXPECT_EQ(editor.saved(), snapshot);
    // The first team is in the snapshot and its kind is now fixed. The second is not, so it keeps
    // its one chance to switch.
    EXPECT_EQ(editor.new_teams(), std::vector<std::uint64_t>{b});
    // The history is cleared even though the second team is unsaved, so undo cannot step back past
    // a save.
    EXPECT_TRUE(editor.history().empty());
    EXPECT_EQ(editor.working().teams.size(), 2u);
    (void)a;
    editor.cancel();
    // Cancel goes back to the new baseline: the saved team stays and the one made during the save
    // is dropped.
    EXPECT_EQ(editor.working(), snapshot);
}

}  // namespace
}  // namespace kx::client::team_library
