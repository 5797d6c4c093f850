// The weapon scheme editor: record checks, word and slider edits, presets,
// documents, and the projection check that keeps a runnable draft runnable.
#include "kx/client/weapon_editor/weapon_editor.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "kx/base/bytes.hpp"
#include "kx/formats/game_weapon_settings.hpp"
#include "kx/formats/weapon_scheme.hpp"

namespace kx::client::weapon_editor {

namespace {

namespace schemes = formats::schemes;
using formats::WeaponSchemeError;

// Holds a scheme as loaded or applied beside the draft being edited, and moves whole drafts
// between them and the undo and redo lists. Bytes from outside pass the record check first; edits
// are made on a copy and go through commit_words, which guards the projection, while an imported
// document skips that guard. Both ways end in replace_draft, so each accepted change is one undo
// step. Both ends of a range are allowed values.
struct Range {
    std::int32_t lowest;
    std::int32_t highest;
};

// The original weapon dialog's slider ranges per word column; columns 3, 4
// and 14 take any value.
constexpr std::array<std::optional<Range>, schemes::kWeaponWords> kColumnRanges = {{
    Range{0, 10},   Range{0, 9},    Range{0, 10},   std::nullopt,   std::nullopt,   Range{1, 5},    Range{1, 50},
    Range{0, 100},  Range{5, 100},  Range{10, 200}, Range{0, 100},  Range{0, 2000}, Range{0, 8000}, Range{0, 100},
    std::nullopt,   Range{1, 10},   Range{10, 200}, Range{0, 90},   Range{5, 100},  Range{0, 20},   Range{5, 100},
    Range{10, 200}, Range{10, 200}, Range{5, 200},  Range{0, 90},   Range{0, 100},  Range{50, 200}, Range{5, 100},
    Range{5, 200},  Range{0, 90},   Range{0, 2500}, Range{0, 5000}, Range{1, 8},    Range{5, 100},  Range{0, 90},
}};

// Only the container is checked here, not the words, so a preset or document may carry values
// outside the slider ranges.
[[nodiscard]] std::expected<WeaponDraft, std::string> checked_record(std::span<const std::uint8_t> bytes) {
    if (auto ok = schemes::check_weapon_container(bytes); !ok) {
        return std::unexpected(formats::to_string(WeaponSchemeError{WeaponSchemeError::Container{ok.error()}}));
    }
    WeaponDraft draft{};
    // The check above has fixed the length at the draft's own size; without it a longer input
    // would be copied past the array's end.
    std::copy(bytes.begin(), bytes.end(), draft.begin());
    return draft;
}

// The projection's refusal, if the draft's GAME weapon settings cannot be formed.
std::optional<formats::GameWeaponSettingsError> projection_error(const WeaponDraft& draft) {
    const auto words = formats::WeaponSchemeWords::parse(draft);
    const formats::GameWeaponProjection projection = formats::project_weapon_scheme(*words);
    auto settings = formats::GameWeaponSettings::from_projection(projection);
    if (settings) return std::nullopt;
    return settings.error();
}

// A replaced draft onto a list, the oldest dropped past 128.
void push_draft(std::deque<WeaponDraft>& list, const WeaponDraft& draft) {
    // The newest draft sits at the back, where undo and redo take theirs, so trimming at the front
    // loses the oldest.
    list.push_back(draft);
    while (list.size() > kUndoDrafts) list.pop_front();
}

// Does no bounds check: the caller must have checked row and column. Row 3, column 21 lies at 24 +
// 3 * 140 + 4 * 21 = 528.
void write_word(WeaponDraft& draft, std::size_t row, std::size_t column, std::int32_t value) {
    const std::size_t at = schemes::kWeaponRowsOffset + row * schemes::kWeaponRowBytes + 4 * column;
    // Stored low byte first through an unsigned value, so negative words keep their bits: -1
    // becomes four bytes of 255.
    const auto u = static_cast<std::uint32_t>(value);
    for (std::size_t i = 0; i < 4; ++i) draft[at + i] = static_cast<std::uint8_t>(u >> (8 * i));
}

}  // namespace

// The projection is not asked here: a scheme no match can run still opens, and diagnostic() tells
// why.
std::expected<WeaponEditor, std::string> WeaponEditor::from_bytes(std::span<const std::uint8_t> bytes) {
    auto record = checked_record(bytes);
    if (!record) return std::unexpected(std::move(record.error()));
    WeaponEditor editor;
    editor.saved_ = *record;
    editor.draft_ = *record;
    return editor;
}

std::optional<std::string> WeaponEditor::diagnostic() const {
    if (auto e = projection_error(draft_)) return formats::to_string(*e);
    return std::nullopt;
}

// Does not compare the drafts. Callers skip an equal one first, since it would add an empty undo
// step and lose the redo list.
void WeaponEditor::replace_draft(const WeaponDraft& next) {
    push_draft(undo_, draft_);
    redo_.clear();
    draft_ = next;
}

bool WeaponEditor::apply() {
    // Compared before the copy, after which the two are always equal.
    const bool changed = saved_ != draft_;
    saved_ = draft_;
    undo_.clear();
    redo_.clear();
    return changed;
}

void WeaponEditor::discard() {
    draft_ = saved_;
    undo_.clear();
    redo_.clear();
}

void WeaponEditor::undo() {
    if (undo_.empty()) return;
    // Not done through replace_draft, which would empty the redo list being filled here.
    push_draft(redo_, draft_);
    draft_ = undo_.back();
    undo_.pop_back();
}

void WeaponEditor::redo() {
    if (redo_.empty()) return;
    push_draft(undo_, draft_);
    draft_ = redo_.back();
    redo_.pop_back();
}

std::expected<void, std::string> WeaponEditor::commit_words(const WeaponDraft& next) {
    // The new draft is only judged when the present one is runnable. Otherwise a broken document
    // could not be repaired one word at a time, as each step might still leave another fault.
    if (!projection_error(draft_)) {
        if (auto e = projection_error(next)) {
            return std::unexpected(formats::to_string(*e) + "; previous complete draft retained.");
        }
    }
    if (next != draft_) replace_draft(next);
    return {};
}

std::expected<void, std::string> WeaponEditor::edit_words(std::span<const WordEdit> edits) {
    // All edits land on a copy, so a refusal halfway leaves the draft untouched and an accepted
    // batch is a single undo step. An empty batch succeeds without one.
    WeaponDraft copy = draft_;
    for (const WordEdit& edit : edits) {
        if (edit.row >= schemes::kWeaponRows) {
            return std::unexpected(formats::to_string(WeaponSchemeError{WeaponSchemeError::RowIndex{edit.row}}));
        }
        if (edit.column >= schemes::kWeaponWords) {
            return std::unexpected(formats::to_string(WeaponSchemeError{WeaponSchemeError::WordIndex{edit.column}}));
        }
        // The column is known to be in bounds by now. Column 12 takes 8000 and refuses 8001; a
        // column without a range takes any value.
        if (const auto& range = kColumnRanges[edit.column];
            range && (edit.value < range->lowest || edit.value > range->highest)) {
            return std::unexpected(fmt::format("Word {}: allowed input {} through {}; previous draft retained.",
                                               edit.column, range->lowest, range->highest));
        }
        write_word(copy, edit.row, edit.column, edit.value);
    }
    return commit_words(copy);
}

std::expected<void, std::string> WeaponEditor::edit_control(std::uint8_t row, std::uint16_t control,
                                                            std::int32_t value) {
    if (row >= schemes::kWeaponRows) {
        return std::unexpected(formats::to_string(WeaponSchemeError{WeaponSchemeError::RowIndex{row}}));
    }
    // The control's id gives the word to write and its own limits for the value, so kColumnRanges
    // is not consulted on this path.
    auto slider = formats::weapon_scheme::slider_edit(control, value);
    if (!slider) return std::unexpected(formats::to_string(slider.error()));
    WeaponDraft copy = draft_;
    write_word(copy, row, slider->word, value);
    return commit_words(copy);
}

std::expected<void, std::string> WeaponEditor::preset(std::span<const std::uint8_t> bytes) {
    auto record = checked_record(bytes);
    if (!record) return std::unexpected(std::move(record.error()));
    return commit_words(*record);
}

std::expected<void, std::string> WeaponEditor::import_document(std::span<const std::uint8_t> bytes) {
    auto record = checked_record(bytes);
    if (!record) return std::unexpected(std::move(record.error()));
    // Goes round commit_words on purpose of the lossless rule: even a runnable draft gives way to
    // a document whose projection fails, and undo brings it back.
    if (*record != draft_) replace_draft(*record);
    return {};
}

}  // namespace kx::client::weapon_editor
