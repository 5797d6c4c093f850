// The original-look editor's bank library window: the library file opened
// and saved, Save as and metadata editing started, undo, the selected
// phrase's sound reset or removed, the speech cue catalogue loaded, a
// gameplay effect added, the audio device retried, a running bank job
// cancelled, and the saved bank assigned to the team the editor came from.
#pragma once

#include <optional>
#include <string_view>

#include "kx/client/bank_editor/original/bank_view.hpp"

namespace kx::ui {
class Ui;
}

namespace kx::client::bank_editor {

inline constexpr std::string_view kBankLibraryWindow = "original-bank-files";
inline constexpr std::string_view kBankLibraryFile = "sound-banks-v1.kxlib";

struct LibraryWindowAnswer {
    bool finished = false;   // "Return to Sound Configuration"
    bool dismissed = false;  // Escape or a click outside
};

LibraryWindowAnswer bank_library_window(const OriginalBankView& view, ui::Ui& root);

// The add-effect drop-down: the effect picked this frame, if any.
std::optional<std::string_view> bank_effect_dropdown(ui::Ui& ui, bool enabled);

// A new metadata draft of the selection and its sources (the window closes).
void take_metadata_draft(const OriginalBankView& view);

}  // namespace kx::client::bank_editor
