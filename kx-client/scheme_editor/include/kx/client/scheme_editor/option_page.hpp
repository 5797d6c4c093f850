// The Options tab of the original-look scheme window: the 32 words of the
// option draft as the original options dialog showed them, seven group
// frames with sliders and their readouts, choice fields and check boxes
// placed by the dialog's template, each change one undoable edit.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace kx::ui {
class Ui;
struct Response;
}  // namespace kx::ui

namespace kx::client::scheme_editor {

struct FocusMemory;
struct SchemeEditorView;

// One frame of the page, with this frame's edits applied to the draft.
void option_fields_page(const SchemeEditorView& view, ui::Ui& page);

// Remembers the focused control, gives the focus back to the control asked
// for once nothing holds it, and keeps a focused control in view.
void keep_focus_visible(const ui::Ui& ui, const ui::Response& response, FocusMemory& memory);

// The value of a word of an option record, none when the record is no
// 131- or 135-byte OPTFILE record holding that word.
std::optional<std::int32_t> option_word_value(const std::vector<std::uint8_t>& record, std::size_t word);

}  // namespace kx::client::scheme_editor
