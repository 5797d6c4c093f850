// The undoable editing model of one weapon scheme: the 5,344-byte WEPFILE
// record as loaded (or last applied) and as being edited, with undo and redo
// lists of at most 128 whole drafts each.
// A draft whose GAME weapon projection is valid only takes changes whose
// projection is valid too; a loaded document is always held losslessly.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kx/formats/schemes.hpp"

namespace kx::client::weapon_editor {

inline constexpr std::size_t kUndoDrafts = 128;

using WeaponDraft = std::array<std::uint8_t, formats::schemes::kWeaponSchemeBytes>;

struct WordEdit {
    std::uint8_t row = 0;     // 0 to 37
    std::uint8_t column = 0;  // 0 to 34
    std::int32_t value = 0;
};

class WeaponEditor {
public:
    // The record check's text ("invalid weapon scheme: ...") on a short
    // record, a wrong signature or a length other than 5,344.
    [[nodiscard]] static std::expected<WeaponEditor, std::string> from_bytes(std::span<const std::uint8_t> bytes);

    // Why a match cannot run the draft, or nothing.
    std::optional<std::string> diagnostic() const;

    [[nodiscard]] std::expected<void, std::string> edit_words(std::span<const WordEdit> edits);
    [[nodiscard]] std::expected<void, std::string> edit_control(std::uint8_t row, std::uint16_t control,
                                                                std::int32_t value);
    [[nodiscard]] std::expected<void, std::string> preset(std::span<const std::uint8_t> bytes);
    [[nodiscard]] std::expected<void, std::string> import_document(std::span<const std::uint8_t> bytes);
    [[nodiscard]] std::expected<void, std::string> commit_words(const WeaponDraft& next);

    // The draft becomes the saved scheme and both lists are emptied; true
    // when the saved scheme changed.
    bool apply();
    // The draft goes back to the saved scheme and both lists are emptied:
    // what leaving the editor without applying discards.
    void discard();
    // The pages' undo and redo: the draft moves to the other list and the
    // newest entry of this one comes back. An empty list does nothing.
    void undo();
    void redo();
    // The draft differs from the saved scheme: there are edits to apply.
    bool changed() const { return draft_ != saved_; }

    const WeaponDraft& draft() const { return draft_; }
    const WeaponDraft& saved() const { return saved_; }
    const std::deque<WeaponDraft>& undo_drafts() const { return undo_; }
    const std::deque<WeaponDraft>& redo_drafts() const { return redo_; }

private:
    WeaponEditor() = default;
    // The draft being replaced goes to the undo list; redo is emptied.
    void replace_draft(const WeaponDraft& next);

    std::deque<WeaponDraft> undo_;
    std::deque<WeaponDraft> redo_;
    WeaponDraft saved_{};
    WeaponDraft draft_{};
};

}  // namespace kx::client::weapon_editor
