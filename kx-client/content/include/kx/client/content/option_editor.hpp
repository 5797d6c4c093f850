// The undoable editing model of one option scheme: the OPTFILE record as
// loaded and as being edited, with a bounded undo list and a redo list. Any
// record of up to 4,096 bytes is held byte for byte, but word edits and
// presets keep a supported draft supported: 131 or 135 bytes, every word in
// the range the original options dialog allowed.
#pragma once

#include <cstdint>
#include <deque>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace kx::client::content {

inline constexpr std::size_t kOptionUndoDrafts = 128;

using OptionDraft = std::vector<std::uint8_t>;

// One word edit: the word index and its new value.
struct OptionWordEdit {
    std::size_t word = 0;
    std::int32_t value = 0;
};

// Appends a replaced draft to an undo list, dropping the oldest entries past 128.
void push_option_undo(std::deque<OptionDraft>& undo, OptionDraft draft);

class OptionEditor {
public:
    // The saved scheme and the draft both become the bytes; refused over
    // 4,096 bytes or without the signature.
    [[nodiscard]] static std::expected<OptionEditor, std::string> from_bytes(std::span<const std::uint8_t> bytes);

    // Why the draft is outside the frontend profile, or nothing.
    std::optional<std::string> diagnostic() const;

    // The whole list or nothing: the first failing entry leaves the draft as it was.
    [[nodiscard]] std::expected<void, std::string> edit(std::span<const OptionWordEdit> edits);
    [[nodiscard]] std::expected<void, std::string> preset(std::span<const std::uint8_t> bytes);
    [[nodiscard]] std::expected<void, std::string> import_document(std::span<const std::uint8_t> bytes);
    // A legacy 131-byte draft extended to 135 bytes (word 31 is 0), as a preset.
    [[nodiscard]] std::expected<void, std::string> migrate_frontend();
    [[nodiscard]] std::expected<void, std::string> frontend_defaults();
    // The draft becomes the saved scheme and both lists are emptied; true when
    // the saved scheme changed.
    bool apply();
    // The draft goes back to the saved scheme and both lists are emptied:
    // what leaving the editor without applying discards.
    void discard();

    // The pages' undo and redo: the draft moves to the other list and the
    // newest entry of this one comes back. An empty list does nothing.
    void undo();
    void redo();

    const OptionDraft& saved() const { return saved_; }
    const OptionDraft& draft() const { return draft_; }
    const std::deque<OptionDraft>& undo_drafts() const { return undo_; }
    const std::vector<OptionDraft>& redo_drafts() const { return redo_; }

private:
    OptionEditor(OptionDraft saved, OptionDraft draft) : saved_(std::move(saved)), draft_(std::move(draft)) {}
    // Equal bytes change nothing; otherwise the draft goes to undo and redo is emptied.
    void commit(OptionDraft next);

    OptionDraft saved_;
    OptionDraft draft_;
    std::deque<OptionDraft> undo_;
    std::vector<OptionDraft> redo_;
};

}  // namespace kx::client::content
