// The original-look editor's two scheme dialogs: "Scheme name:" (Save as,
// which makes a user bank from the speech cue catalogue or copies the
// selected one, or asks before replacing a bank of that name) and removing
// the selected user bank from the working library. Each is drawn while its
// panel flag is set and only on the sound-bank editor screen.
#pragma once

#include <functional>

#include "kx/client/bank_library/bank_library_jobs.hpp"

namespace kx::ui {
class Ui;
}
namespace kx::client::frontend_menu {
struct DialogTemplate;
}

namespace kx::client::bank_editor {

inline constexpr std::string_view kNewSchemeDialog = "original-bank-new-scheme";
inline constexpr std::string_view kDeleteSchemeDialog = "original-bank-delete";
inline constexpr std::uint32_t kSchemeNameField = 1014;

// The banks' operations, whether the source worker is idle, whether the
// sound-bank editor screen shows, and the bank editor program's dialog 144
// when the window's resources hold it (null: the built-in layout).
struct SchemeDialogView {
    bank_library::BankStorageView storage;
    std::function<bool()> worker_idle;
    std::function<bool()> on_bank_screen;
    const frontend_menu::DialogTemplate* new_scheme_template = nullptr;
};

void bank_scheme_dialogs(const SchemeDialogView& view, ui::Ui& root);

}  // namespace kx::client::bank_editor
