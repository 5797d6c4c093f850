// The sound-bank editor's screen in the original look: the Sound
// Configuration window of the game's own bank editor program over the
// frontend's backdrop, centred at 636 × 431 points (scrolled when the window
// is smaller), and over it the editor's windows: the scheme dialogs, the
// bank library window, "Open saved user sound banks" and its unsaved step,
// the metadata dialog, the user WAV folder dialog and the two prompts.
// Escape closes the innermost of them first.
#pragma once

#include <string_view>

#include "kx/client/bank_editor/original/bank_view.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Ui;
}

namespace kx::client::bank_editor {

inline constexpr ui::Vec2 kBankEditorSize{636.0f, 431.0f};
inline constexpr std::string_view kStaleMetadataDraft =
    "The selected bank or sample changed. Cancel and reopen metadata.";
inline constexpr std::string_view kWaitForBankOperation = "Wait for the current bank operation.";
inline constexpr std::string_view kMetadataApplied =
    "Metadata applied to the working bank. Save the library to retain it.";

// One frame of the screen; false, drawing nothing, off the sound-bank
// editor or without the frontend's backdrop.
bool original_bank_page(const OriginalBankView& view, ui::Ui& root);

// Escape on the bank editor's screen, innermost window first: true when a
// window took the key; false lets it go on to the editor's back action.
bool original_bank_escape(const OriginalBankView& view);

// The editor rectangle's corner in a visible area: centred, on whole points.
ui::Pos2 bank_editor_corner(ui::Rect area);

}  // namespace kx::client::bank_editor
