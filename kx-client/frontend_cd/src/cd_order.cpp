// The CD order editor, the shell's CD order actions and the saved order file.
#include "kx/client/frontend_cd/cd_order.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "kx/client/preferences/content_store.hpp"
#include "kx/client/preferences/storage.hpp"
#include "kx/client/frontend_cd/playlist.hpp"

namespace kx::client::frontend_cd {
namespace {

// Edits a CD order as two parallel arrays, words and rows, and carries it to the saved file. An
// action changes the Editor in CdOrderState; save_cd_order then folds the rows' check flags into
// the words, hands 44 bytes to the store and records saved_words. The editor can run ahead of
// saved_words until that save, and load_cd_order goes back by rebuilding the editor from
// saved_words. Functions that can fail midway work on a copy and assign it last. Moves, Select All
// and Deselect All need an editor, which a load or Default provides.
constexpr std::uint32_t kNewMask = 0xFFu;
// Drops bits 30 and 31 only, so a word that create accepts can still be refused by a move: 0x102
// is title 2 under kNewMask but 258 here.
constexpr std::uint32_t kMoveMask = 0x3FFF'FFFFu;
constexpr std::uint32_t kShuffleMask = 0x07FF'FFFFu;
// The last element is the version, so one comparison of eight bytes checks magic and version
// together.
constexpr std::array<std::uint8_t, 8> kFileHead{'K', 'X', 'C', 'D', 'O', 'R', 'D', 1};

constexpr const char* kNeedsEditor = "Choose Default or load a saved CD order first.";
constexpr const char* kNeedsOrder = "Choose a CD order first.";

std::string word_index_error(std::uint32_t word, std::uint32_t mask) {
    return fmt::format("Original CD word 0x{:08x} has an unsupported title index under mask0x{:08x}.", word, mask);
}

// The words as they are applied: bit 31 from each row's check box, an
// unchecked row's word reduced to its title byte.
OrderWords applied_words(const Editor& editor) {
    OrderWords words = editor.words;
    // Words at or past count have no row and pass through unchanged. Among the others, 0x80000001
    // with its row unchecked becomes 1, and 0x102 with its row checked becomes 0x80000102.
    for (std::size_t k = 0; k < editor.count; ++k)
        words[k] = editor.rows[k].enabled ? (words[k] | kChecked) : (words[k] & kNewMask);
    return words;
}

}  // namespace

std::expected<Editor, std::string> Editor::create(const OrderWords& words, std::size_t count) {
    if (count > kMaxTitles) return std::unexpected("Original CD editor supports at most nine active titles.");
    Editor editor;
    for (std::size_t k = 0; k < count; ++k) {
        // Bits 8 to 30 are ignored here but stay in the stored word. Two words naming the same
        // title are both accepted, since only the range is checked.
        const std::size_t index = words[k] & kNewMask;
        if (index >= count) return std::unexpected(word_index_error(words[k], kNewMask));
        editor.rows[k] = {index, (words[k] & kChecked) != 0};
    }
    editor.words = words;
    editor.count = count;
    if (count > 0) editor.selection = 0;
    return editor;
}

// Swaps positions upper and upper + 1; the word at upper moves down.
std::expected<bool, std::string> Editor::swap_down(std::size_t upper) {
    const std::uint32_t moved = words[upper];
    // Only the word at upper is checked, before either swap, so a refusal leaves the editor
    // untouched. When the selection moves up, that is the neighbour being displaced, not the
    // selected word. Callers must ensure that upper + 1 is below count.
    const std::size_t index = moved & kMoveMask;
    if (index >= count) return std::unexpected(word_index_error(moved, kMoveMask));
    std::swap(words[upper], words[upper + 1]);
    std::swap(rows[upper], rows[upper + 1]);
    // The row swap carried the check flag along; the title is set again from the word, so that row
    // and word agree under the move mask.
    rows[upper + 1].title_index = index;
    return true;
}

std::expected<bool, std::string> Editor::move_selected_up() {
    // No selection, the first row and a selection past the rows all count as "nothing moved", not
    // as errors. Testing for 0 first also keeps s - 1 from wrapping around.
    if (!selection || *selection == 0 || *selection >= count) return false;
    const std::size_t s = *selection;
    auto moved = swap_down(s - 1);
    if (!moved) return moved;
    selection = s - 1;
    return true;
}

std::expected<bool, std::string> Editor::move_selected_down() {
    if (!selection || *selection + 1 >= count) return false;
    const std::size_t s = *selection;
    auto moved = swap_down(s);
    if (!moved) return moved;
    selection = s + 1;
    return true;
}

std::expected<void, std::string> Editor::shuffle(std::uint32_t& stream) {
    Editor copy = *this;
    std::uint32_t state = stream;
    const std::size_t c = count;
    // Bit 31 follows the row's check box both ways, so a row unchecked since
    // the load does not come back checked from a stale bit.
    for (std::size_t k = 0; k < c; ++k)
        copy.words[k] = copy.rows[k].enabled ? (copy.words[k] | kChecked) : (copy.words[k] & ~kChecked);
    // Both draws are taken even when i equals j, so the stream always advances by 8 × count steps:
    // 72 for nine titles. With a count of 0 the loop does not run, and the remainder by c is never
    // computed.
    for (std::size_t n = 0; n < 4 * c; ++n) {
        const std::size_t i = draw(state) % c;
        const std::size_t j = draw(state) % c;
        std::swap(copy.words[i], copy.words[j]);
    }
    for (std::size_t k = 0; k < c; ++k) {
        // Rows are rebuilt from the shuffled words, so each check travels with its title in bit
        // 31. The bit is then cleared in the word, leaving the row's flag as the sole record of
        // the check until applied_words sets it again.
        const std::size_t index = copy.words[k] & kShuffleMask;
        if (index >= c) return std::unexpected(word_index_error(copy.words[k], kShuffleMask));
        copy.rows[k] = {index, (copy.words[k] & kChecked) != 0};
        copy.words[k] &= ~kChecked;
    }
    copy.selection = c > 0 ? std::optional<std::size_t>(0) : std::nullopt;
    *this = copy;
    stream = state;
    return {};
}

std::array<std::uint8_t, kCdOrderFileBytes> encode_cd_order_file(const OrderWords& words) {
    std::array<std::uint8_t, kCdOrderFileBytes> bytes{};
    std::copy(kFileHead.begin(), kFileHead.end(), bytes.begin());
    // Word k occupies bytes 8 + 4k to 11 + 4k, lowest byte first; the ninth ends at byte 43. All
    // nine are written, including those beyond the active titles.
    for (std::size_t k = 0; k < kMaxTitles; ++k)
        for (std::size_t b = 0; b < 4; ++b) bytes[8 + 4 * k + b] = static_cast<std::uint8_t>(words[k] >> (8 * b));
    return bytes;
}

std::optional<OrderWords> decode_cd_order_file(std::span<const std::uint8_t> bytes) {
    // The length is tested first, so the comparison never reads past a short input. Title indices
    // are not checked here; Editor::create does that once the number of titles is known.
    if (bytes.size() != kCdOrderFileBytes || !std::equal(kFileHead.begin(), kFileHead.end(), bytes.begin()))
        return std::nullopt;
    OrderWords words{};
    for (std::size_t k = 0; k < kMaxTitles; ++k)
        for (std::size_t b = 0; b < 4; ++b) words[k] |= std::uint32_t{bytes[8 + 4 * k + b]} << (8 * b);
    return words;
}

void load_cd_order(CdOrderState& state) {
    state.pending_row_click.reset();
    state.editor.reset();
    if (state.titles.empty()) {
        state.notice = "Original CD titles are unavailable in this data import.";
        return;
    }
    // Words that create refuses stay in saved_words and leave no editor, so a bad order is
    // replaced only after the user picks Default and applies it.
    if (state.saved_words) {
        auto editor = Editor::create(*state.saved_words, state.titles.size());
        if (!editor) {
            state.notice =
                fmt::format("CD order not loaded: {}. Choose Default to replace it explicitly.", editor.error());
            return;
        }
        state.editor = *editor;
        state.notice = "Saved CD order loaded.";
        return;
    }
    if (!select_default_cd_order(state)) return;
    state.editor->words = applied_words(*state.editor);
    // The default becomes the saved order in memory only; the store is not written until a save.
    state.saved_words = state.editor->words;
    state.notice = "Battles play every track until you choose your own.";
}

std::expected<void, std::string> select_default_cd_order(CdOrderState& state) {
    const std::size_t t = state.titles.size();
    if (t == 0) return std::unexpected("Import original CD titles first.");
    // Starting from the saved words preserves the entries beyond the active titles. The first t
    // are overwritten with plain indices, which create accepts whatever was saved before.
    OrderWords words = state.saved_words.value_or(OrderWords{});
    for (std::size_t k = 0; k < std::min(t, kMaxTitles); ++k) words[k] = static_cast<std::uint32_t>(k);
    auto editor = Editor::create(words, t);
    if (!editor) return std::unexpected(editor.error());
    for (std::size_t k = 0; k < t; ++k) {
        editor->rows[k] = {k, true};
        editor->words[k] = static_cast<std::uint32_t>(k) | kChecked;
    }
    editor->selection = 0;
    state.editor = *editor;
    state.notice = "Default CD order selected. Apply to retain it.";
    return {};
}

std::expected<void, std::string> save_cd_order(const CdShell& shell) {
    CdOrderState& state = shell.cd;
    if (!state.editor) return std::unexpected(kNeedsEditor);
    // The check flags are folded into a copy, so a refused folder or a failed store write leaves
    // both the editor and saved_words as they were.
    Editor copy = *state.editor;
    copy.words = applied_words(copy);
    if (!state.store) {
        state.saved_words = copy.words;
        state.editor = copy;
        state.notice = "CD order applies for this run; user storage is unavailable.";
        return {};
    }
    if (auto outside = desktop::check_outside_game_data(state.store_folder, shell.data_roots); !outside)
        return std::unexpected(outside.error().to_string());
    const auto bytes = encode_cd_order_file(copy.words);
    if (auto saved = state.store->save(bytes); !saved) return std::unexpected(saved.error());
    state.saved_words = copy.words;
    state.editor = copy;
    state.notice = "CD order saved.";
    return {};
}

void apply_cd_order_action(const CdShell& shell, bool triggered, CdOrderAction action) {
    if (!triggered) return;
    CdOrderState& state = shell.cd;
    // Generic because moves return expected<bool> and the rest expected<void>. A move that returns
    // false holds a value, so the notice stays as it is.
    auto fail_into_notice = [&](const auto& result) {
        if (!result) state.notice = result.error();
    };
    // These four dereference the editor below, so they are stopped here. Shuffle and Apply test
    // for it with their own messages, while Default and Cancel can run without one.
    switch (action) {
    case CdOrderAction::MoveUp:
    case CdOrderAction::MoveDown:
    case CdOrderAction::SelectAll:
    case CdOrderAction::DeselectAll:
        if (!state.editor) {
            state.notice = kNeedsEditor;
            return;
        }
        break;
    default:
        break;
    }
    switch (action) {
    case CdOrderAction::MoveUp:
        fail_into_notice(state.editor->move_selected_up());
        break;
    case CdOrderAction::MoveDown:
        fail_into_notice(state.editor->move_selected_down());
        break;
    case CdOrderAction::SelectAll:
        for (std::size_t k = 0; k < state.editor->count; ++k) {
            state.editor->rows[k].enabled = true;
            state.editor->words[k] |= kChecked;
        }
        break;
    case CdOrderAction::DeselectAll:
        for (std::size_t k = 0; k < state.editor->count; ++k) {
            state.editor->rows[k].enabled = false;
            // Clears more than bit 31: 0x102 becomes 2, which later moves and shuffles then
            // accept.
            state.editor->words[k] &= kNewMask;
        }
        break;
    case CdOrderAction::Shuffle:
        if (!state.editor) {
            state.notice = kNeedsOrder;
            return;
        }
        fail_into_notice(state.editor->shuffle(shell.stream));
        break;
    case CdOrderAction::Default:
        fail_into_notice(select_default_cd_order(state));
        break;
    case CdOrderAction::Apply:
        fail_into_notice(save_cd_order(shell));
        break;
    case CdOrderAction::Cancel:
        load_cd_order(state);
        break;
    }
}

namespace {

// The edit of one battle music action, before the save that ends every one.
std::expected<void, std::string> edit_battle_music(const CdShell& shell, BattleMusicAction action, std::size_t row) {
    CdOrderState& state = shell.cd;
    switch (action) {
    case BattleMusicAction::Toggle:
        if (!state.editor) return std::unexpected("Choose the music for battles first.");
        if (row >= state.editor->count) return std::unexpected("That track is not in the list.");
        // Only the row's flag changes; bit 31 of the word follows in the save.
        state.editor->rows[row].enabled = !state.editor->rows[row].enabled;
        return {};
    case BattleMusicAction::MoveUp:
    case BattleMusicAction::MoveDown: {
        if (!state.editor) return std::unexpected("Choose the music for battles first.");
        if (row >= state.editor->count)
            return std::unexpected("Original CD selection is outside the active title rows.");
        // The selection moves to the row even when the move itself fails.
        state.editor->selection = row;
        // A move at either end returns false, which is not an error, so the caller still saves and
        // plays the success cue.
        auto moved = action == BattleMusicAction::MoveUp ? state.editor->move_selected_up()
                                                         : state.editor->move_selected_down();
        if (!moved) return std::unexpected(moved.error());
        return {};
    }
    case BattleMusicAction::Shuffle:
        if (!state.editor) return std::unexpected(kNeedsOrder);
        return state.editor->shuffle(shell.stream);
    case BattleMusicAction::Default:
        return select_default_cd_order(state);
    }
    return {};
}

}  // namespace

void apply_battle_music_action(const CdShell& shell, std::string& status, std::vector<std::uint8_t>& cues,
                               BattleMusicAction action, std::size_t row) {
    auto result = edit_battle_music(shell, action, row);
    if (result) {
        result = save_cd_order(shell);
        // A failed edit is reported in status alone, a failed save in the notice as well. The edit
        // is not undone when the save fails, so the editor then differs from saved_words.
        if (!result) shell.cd.notice = result.error();
    }
    if (!result) {
        status = result.error();
        cues.push_back(6);
        return;
    }
    status.clear();
    cues.push_back(action == BattleMusicAction::Toggle ? 5 : action == BattleMusicAction::Shuffle ? 9 : 4);
}

}  // namespace kx::client::frontend_cd
