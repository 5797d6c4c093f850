// The modern workshop's "Speech banks" page over a view of the shell: pick a
// user bank or an original bank, browse its cues, play or stop one, replace
// a cue's sound with a WAV chosen in the system's file dialog or restore it,
// save the bank under its own name or a new one, and delete a user bank.
// All bank state is the shell's one bank panel; the page's own view state
// lives in the menu's record. desktop builds the view (modern_bank_calls.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "kx/client/bank_library/bank_library_jobs.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::client::menu {
struct MenuUi;
struct MenuFrame;
}  // namespace kx::client::menu

namespace kx::client::bank_editor {

struct ModernBankView {
    bank_library::BankStorageView storage;
    menu::MenuUi& menu;
    // Starts the speech cue catalogue's load (its text goes to the data status).
    std::function<void()> load_speech_catalogue;
    // Back to the menu: out of the editor, out of the hub, and the workshop mark cleared.
    std::function<void()> leave_modern_workshop;
};

// One row of the cue list; its texts are the panel's or the catalogue's,
// valid while neither changes (one frame).
struct CueView {
    std::string_view label;
    std::string_view detail;
    std::size_t index = 0;  // the phrase of the user bank, or the cue of the catalogue
    bool changed = false;
};

// The rows of the selected user bank, else of the loaded catalogue, sorted
// by label byte-wise (equal labels keep their order).
std::vector<CueView> cue_rows(const bank_library::BankPanel& panel, const preview::BankCatalogue* catalogue);

// One frame of the page in the page's rectangle; at most one action.
void modern_bank_status(const ModernBankView& view, menu::MenuFrame& frame, ui::Rect page);

}  // namespace kx::client::bank_editor
