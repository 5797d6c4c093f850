// The CD order editor, the shell's CD order actions and the saved file.
#include "kx/client/frontend_cd/cd_order.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "kx/client/desktop/shell_services.hpp"
#include "kx/client/frontend_cd/playlist.hpp"

namespace kx::client::frontend_cd {
namespace {

// A store that keeps its one file in memory and can be told to refuse.
class FakeStore final : public desktop::ContentStore {
public:
    std::expected<std::optional<std::vector<std::uint8_t>>, std::string> load() override { return file; }
    std::expected<void, std::string> save(std::span<const std::uint8_t> bytes) override {
        // Counted before the refusal, so saves is the number of attempts, and 0 proves that the
        // caller stopped before reaching the store.
        ++saves;
        if (refuse) return std::unexpected(std::string("Disk full."));
        file = std::vector<std::uint8_t>(bytes.begin(), bytes.end());
        return {};
    }
    std::optional<std::vector<std::uint8_t>> file;
    bool refuse = false;
    int saves = 0;
};

struct Rig {
    explicit Rig(std::size_t titles, bool with_store = false) {
        for (std::size_t k = 0; k < titles; ++k) cd.titles.push_back("Track " + std::to_string(k));
        if (with_store) {
            // The same object is held twice: through FakeStore so a test can set refuse and read
            // file, and through the base type for the code under test.
            store = std::make_shared<FakeStore>();
            cd.store = store;
            cd.store_folder = "/tmp/kx-cd-order-user";
        }
    }
    // The shell refers to this Rig's members, so the Rig must outlive it. Its span takes the
    // address and size of roots at this call, so roots has to be filled first.
    CdShell shell() { return {cd, stream, roots}; }
    CdOrderState cd;
    std::uint32_t stream = 0;
    std::vector<std::filesystem::path> roots;
    std::shared_ptr<FakeStore> store;
};

TEST(CdEditor, NewReadsTheLowByteAndRefusesIndicesBeyondTheCount) {
    // 0x80000005 gives index 5 under 0xFF, which is not below the count of 3; bit 31 plays no part
    // in the refusal.
    auto refused = Editor::create({0x8000'0005u, 1, 2}, 3);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Original CD word 0x80000005 has an unsupported title index under mask0x000000ff.");
    EXPECT_EQ(Editor::create({}, 10).error(), "Original CD editor supports at most nine active titles.");

    auto empty = Editor::create({}, 0);
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->selection);

    // 0x102 is title 2 under 0xFF but 258 under the moves' wider mask.
    auto editor = Editor::create({0x102u, 0x8000'0000u, 0x8000'0001u, 7, 7, 7, 7, 7, 7}, 3);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->rows[0], (CdRow{2, false}));
    EXPECT_EQ(editor->rows[1], (CdRow{0, true}));
    // Position 3 is past the count, so its row keeps the default values although its word is 7,
    // and the words there are kept as given.
    EXPECT_EQ(editor->rows[3], (CdRow{0, false}));
    EXPECT_EQ(editor->words[8], 7u);
    EXPECT_EQ(editor->selection, 0u);
    const Editor before = *editor;
    auto moved = editor->move_selected_down();
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error(), "Original CD word 0x00000102 has an unsupported title index under mask0x3fffffff.");
    // The defaulted comparison covers selection, rows, count and words, so this shows that the
    // refused move changed nothing at all.
    EXPECT_EQ(*editor, before);
}

TEST(CdEditor, MovesSwapWordsAndRowsAndStopAtBothEnds) {
    auto editor = Editor::create({0x8000'0000u, 1, 0x8000'0002u}, 3);
    ASSERT_TRUE(editor);
    // Comparing with false also fails on an error, so this tells "nothing to move" apart from a
    // refusal.
    EXPECT_EQ(editor->move_selected_up(), false);  // the first row
    EXPECT_EQ(editor->move_selected_down(), true);
    EXPECT_EQ(editor->selection, 1u);
    EXPECT_EQ(editor->words[0], 1u);
    EXPECT_EQ(editor->words[1], 0x8000'0000u);
    EXPECT_EQ(editor->rows[0], (CdRow{1, false}));
    EXPECT_EQ(editor->rows[1], (CdRow{0, true}));
    EXPECT_EQ(editor->move_selected_down(), true);
    EXPECT_EQ(editor->move_selected_down(), false);  // the last row
    EXPECT_EQ(editor->selection, 2u);
    // The title order is now 1, 2, 0. Moving the last row up pushes title 2 down, giving 1, 0, 2
    // with the selection following title 0.
    EXPECT_EQ(editor->move_selected_up(), true);
    EXPECT_EQ(editor->selection, 1u);
    EXPECT_EQ(editor->rows[1], (CdRow{0, true}));
    EXPECT_EQ(editor->rows[2], (CdRow{2, true}));
}

TEST(CdEditor, ShuffleTakesFourPairsPerTitle) {
    // With one title every index is a remainder by 1, so nothing can move, yet the stream must
    // still advance 8 steps. Nine titles take 72.
    for (std::size_t count : {1u, 9u}) {
        OrderWords words{};
        for (std::size_t k = 0; k < count; ++k) words[k] = static_cast<std::uint32_t>(k);
        auto editor = Editor::create(words, count);
        ASSERT_TRUE(editor);
        // The words were loaded without bit 31, so the checks expected after the shuffle can only
        // come from these row flags.
        for (std::size_t k = 0; k < count; ++k) editor->rows[k].enabled = true;
        std::uint32_t stream = 1234, expected = 1234;
        for (std::size_t n = 0; n < 8 * count; ++n) draw(expected);
        ASSERT_TRUE(editor->shuffle(stream));
        EXPECT_EQ(stream, expected) << count;
        // Each title must turn up once: count distinct marks over count rows rule out a lost or
        // doubled title.
        std::array<bool, 9> seen{};
        for (std::size_t k = 0; k < count; ++k) {
            EXPECT_TRUE(editor->rows[k].enabled);
            EXPECT_EQ(editor->words[k] & kChecked, 0u);
            EXPECT_EQ(editor->rows[k].title_index, editor->words[k]);
            seen[editor->rows[k].title_index] = true;
        }
        EXPECT_EQ(static_cast<std::size_t>(std::count(seen.begin(), seen.end(), true)), count);
        if (count == 1) {
            EXPECT_EQ(editor->rows[0], (CdRow{0, true}));
        }
    }
}

TEST(CdEditor, ShuffleKeepsUncheckedRowsUncheckedAndFailsWithoutChange) {
    // Loaded checked, then unchecked: the stale bit 31 must not come back.
    auto editor = Editor::create({0x8000'0000u, 0x8000'0001u, 0x8000'0002u}, 3);
    ASSERT_TRUE(editor);
    // Only the flag is cleared; the word is still 0x80000001, as after a click on the check box.
    editor->rows[1].enabled = false;
    std::uint32_t stream = 99;
    ASSERT_TRUE(editor->shuffle(stream));
    // Where title 1 lands depends on the stream, so the check is tied to the title and not to a
    // position.
    for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(editor->rows[k].enabled, editor->rows[k].title_index != 1) << k;

    // A word whose index is valid under 0xFF but not under 0x07FFFFFF.
    auto bad = Editor::create({0x100u, 1, 2}, 3);
    ASSERT_TRUE(bad);
    const Editor before = *bad;
    std::uint32_t kept = 5;
    // 0x100 reads as 0 under 0xFF but 256 under the shuffle mask. The refusal comes after all the
    // draws, so an unchanged stream shows that they were made on a local copy.
    auto failed = bad->shuffle(kept);
    ASSERT_FALSE(failed);
    EXPECT_NE(failed.error().find("under mask0x07ffffff."), std::string::npos);
    EXPECT_EQ(*bad, before);
    EXPECT_EQ(kept, 5u);
}

TEST(CdOrderFile, HoldsMagicVersionAndNineWordsAndRefusesOtherShapes) {
    // The ninth word is no valid title index; it must still survive the round trip, because the
    // file code stores words without judging them.
    const OrderWords words{0x8000'0000u, 1, 0x8000'0002u, 0, 0, 0, 0, 0, 0xDEADBEEFu};
    const auto bytes = encode_cd_order_file(words);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 7), "KXCDORD");
    EXPECT_EQ(bytes[7], 1u);
    // Little-endian order puts the top byte of the first word last, at offset 11, and bit 31 makes
    // it 0x80.
    EXPECT_EQ(bytes[8 + 3], 0x80u);
    EXPECT_EQ(decode_cd_order_file(bytes), words);
    std::vector<std::uint8_t> longer(bytes.begin(), bytes.end());
    longer.push_back(0);
    EXPECT_FALSE(decode_cd_order_file(longer));
    // One byte short; together with the 45-byte case above it pins the length to exactly 44.
    EXPECT_FALSE(decode_cd_order_file(std::span(bytes).first(43)));
    auto other = bytes;
    other[7] = 2;
    EXPECT_FALSE(decode_cd_order_file(other));
    other = bytes;
    other[0] = 'X';
    EXPECT_FALSE(decode_cd_order_file(other));
}

TEST(CdOrderState, LoadCoversNoTitlesRefusedWordsAndTheDefault) {
    Rig none(0);
    // A pending click must be dropped even on the early return taken when there are no titles.
    none.cd.pending_row_click = PendingRowClick{};
    load_cd_order(none.cd);
    EXPECT_EQ(none.cd.notice, "Original CD titles are unavailable in this data import.");
    EXPECT_FALSE(none.cd.pending_row_click);
    EXPECT_EQ(select_default_cd_order(none.cd).error(), "Import original CD titles first.");

    Rig refused(3);
    // The other eight words are zero. The first names title 5 of 3, so no editor may be built.
    refused.cd.saved_words = OrderWords{0x8000'0005u};
    load_cd_order(refused.cd);
    EXPECT_FALSE(refused.cd.editor);
    EXPECT_EQ(refused.cd.notice,
              "CD order not loaded: Original CD word 0x80000005 has an unsupported title index under "
              "mask0x000000ff.. Choose Default to replace it explicitly.");
    // The refused words must remain, since only an explicit Default and Apply may replace them.
    EXPECT_EQ(refused.cd.saved_words, (OrderWords{0x8000'0005u}));

    Rig fresh(3);
    load_cd_order(fresh.cd);
    ASSERT_TRUE(fresh.cd.editor);
    // A first load also fills saved_words, with bit 31 set in each active word.
    EXPECT_EQ(fresh.cd.saved_words, (OrderWords{0x8000'0000u, 0x8000'0001u, 0x8000'0002u}));
    for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(fresh.cd.editor->rows[k], (CdRow{k, true}));
    EXPECT_EQ(fresh.cd.notice, "Battles play every track until you choose your own.");

    Rig saved(3);
    saved.cd.saved_words = OrderWords{2, 0x8000'0000u, 1};
    load_cd_order(saved.cd);
    ASSERT_TRUE(saved.cd.editor);
    EXPECT_EQ(saved.cd.notice, "Saved CD order loaded.");
    EXPECT_EQ(saved.cd.editor->rows[1], (CdRow{0, true}));
}

TEST(CdOrderState, DefaultThenApplyToTheThreeKindsOfStorage) {
    // No storage: kept for this run.
    Rig memory(3);
    auto s = memory.shell();
    apply_cd_order_action(s, true, CdOrderAction::Apply);
    EXPECT_EQ(memory.cd.notice, "Choose Default or load a saved CD order first.");
    // An action that was not triggered must do nothing, so no editor appears.
    apply_cd_order_action(s, false, CdOrderAction::Default);
    EXPECT_FALSE(memory.cd.editor);
    apply_cd_order_action(s, true, CdOrderAction::Default);
    EXPECT_EQ(memory.cd.notice, "Default CD order selected. Apply to retain it.");
    EXPECT_FALSE(memory.cd.saved_words);
    apply_cd_order_action(s, true, CdOrderAction::DeselectAll);
    apply_cd_order_action(s, true, CdOrderAction::Apply);
    EXPECT_EQ(memory.cd.notice, "CD order applies for this run; user storage is unavailable.");
    // With every row unchecked, the applied words shrink to their bare title bytes, without bit
    // 31.
    EXPECT_EQ(memory.cd.saved_words, (OrderWords{0, 1, 2}));

    // A store inside the game data: refused, nothing changes.
    Rig inside(3, true);
    // The store folder lies beneath a data root. The roots are set before shell() is called,
    // because the shell's span is fixed at that moment.
    inside.cd.store_folder = std::filesystem::temp_directory_path() / "kx-cd-data" / "user";
    inside.roots = {std::filesystem::temp_directory_path() / "kx-cd-data"};
    auto si = inside.shell();
    apply_cd_order_action(si, true, CdOrderAction::Default);
    const Editor edited = *inside.cd.editor;
    apply_cd_order_action(si, true, CdOrderAction::Apply);
    // The refusal's text comes from the folder check, so the test asserts only that success was
    // not reported.
    EXPECT_NE(inside.cd.notice, "CD order saved.");
    EXPECT_EQ(inside.store->saves, 0);
    EXPECT_FALSE(inside.cd.saved_words);
    EXPECT_EQ(*inside.cd.editor, edited);

    // A good folder: the file is written.
    Rig good(3, true);
    auto sg = good.shell();
    apply_cd_order_action(sg, true, CdOrderAction::Default);
    // Default selects row 0, so this moves title 0 below title 1 and makes the order 1, 0, 2.
    apply_cd_order_action(sg, true, CdOrderAction::MoveDown);
    apply_cd_order_action(sg, true, CdOrderAction::Apply);
    EXPECT_EQ(good.cd.notice, "CD order saved.");
    const OrderWords expected{0x8000'0001u, 0x8000'0000u, 0x8000'0002u};
    EXPECT_EQ(good.cd.saved_words, expected);
    ASSERT_TRUE(good.store->file);
    EXPECT_EQ(decode_cd_order_file(*good.store->file), expected);

    // Cancel drops unapplied edits and reloads the saved words.
    apply_cd_order_action(sg, true, CdOrderAction::DeselectAll);
    apply_cd_order_action(sg, true, CdOrderAction::Cancel);
    EXPECT_EQ(good.cd.notice, "Saved CD order loaded.");
    EXPECT_TRUE(good.cd.editor->rows[0].enabled);

    // A refused save keeps everything.
    good.store->refuse = true;
    apply_cd_order_action(sg, true, CdOrderAction::DeselectAll);
    apply_cd_order_action(sg, true, CdOrderAction::Apply);
    EXPECT_EQ(good.cd.notice, "Disk full.");
    // The store is written before saved_words is assigned, so a refusal leaves the last good order
    // in place.
    EXPECT_EQ(good.cd.saved_words, expected);

    Rig idle(3);
    auto sidle = idle.shell();
    // No load or Default came first, so there is no editor. Shuffle has its own message for that
    // and must not draw from the stream.
    apply_cd_order_action(sidle, true, CdOrderAction::Shuffle);
    EXPECT_EQ(idle.cd.notice, "Choose a CD order first.");
    EXPECT_EQ(idle.stream, 0u);
}

TEST(CdOrderState, BattleMusicActionsSaveAtOnceAndCue) {
    Rig rig(3, true);
    auto s = rig.shell();
    std::string status = "old";
    std::vector<std::uint8_t> cues;
    apply_battle_music_action(s, status, cues, BattleMusicAction::Toggle, 0);
    EXPECT_EQ(status, "Choose the music for battles first.");
    EXPECT_EQ(cues, (std::vector<std::uint8_t>{6}));

    struct Case {
        BattleMusicAction action;
        std::size_t row;
        const char* status;
        std::uint8_t cue;
    };
    // The cases run in order on one Rig and build on each other: Default creates the editor that
    // the rest need, and row 3 is the first row outside its three titles.
    const Case cases[] = {
        {BattleMusicAction::Default, 0, "", 4},
        {BattleMusicAction::Toggle, 1, "", 5},
        {BattleMusicAction::Toggle, 3, "That track is not in the list.", 6},
        {BattleMusicAction::MoveDown, 0, "", 4},
        {BattleMusicAction::MoveUp, 0, "", 4},  // no move, still saved
        {BattleMusicAction::MoveUp, 5, "Original CD selection is outside the active title rows.", 6},
        {BattleMusicAction::Shuffle, 0, "", 9},
    };
    for (const Case& c : cases) {
        cues.clear();
        apply_battle_music_action(s, status, cues, c.action, c.row);
        EXPECT_EQ(status, c.status) << static_cast<int>(c.action);
        EXPECT_EQ(cues, (std::vector<std::uint8_t>{c.cue})) << static_cast<int>(c.action);
    }
    // Failed edits earlier in the list reached only the status; the notice is from the save after
    // the last case, the shuffle.
    EXPECT_EQ(rig.cd.notice, "CD order saved.");

    // A failed save keeps the edit in the editor, and the saved words stay.
    const OrderWords saved = *rig.cd.saved_words;
    // The shuffle decides which title sits in row 0, so its flag is read here instead of assumed.
    const bool before = rig.cd.editor->rows[0].enabled;
    rig.store->refuse = true;
    cues.clear();
    apply_battle_music_action(s, status, cues, BattleMusicAction::Toggle, 0);
    EXPECT_EQ(status, "Disk full.");
    EXPECT_EQ(rig.cd.notice, "Disk full.");
    EXPECT_EQ(cues, (std::vector<std::uint8_t>{6}));
    // The toggle is kept although the save failed, so the editor and the saved words now disagree
    // until a later save succeeds or a reload.
    EXPECT_EQ(rig.cd.editor->rows[0].enabled, !before);
    EXPECT_EQ(rig.cd.saved_words, saved);
}

}  // namespace
}  // namespace kx::client::frontend_cd
