// The samples page's bank picker ("Scheme:"): a drop-down of the working
// library's banks in library order, and what picking another bank does:
// pending metadata committed, the preview stopped, the bank selected with
// its first phrase.
#pragma once

#include <cstdint>
#include <optional>

#include "kx/client/bank_library/bank_library_jobs.hpp"
#include "kx/ui/response.hpp"

namespace kx::ui {
class Ui;
}

namespace kx::client::bank_editor {

inline constexpr std::string_view kChooseUserBank = "Choose a user bank";

// The field's width (the control's width less 9 points, at least 1), the
// library, the selection, and the bank picked this frame.
struct SchemePickerContext {
    float control_width = 0.0f;
    const bank_library::VariVedide& editor;
    std::optional<std::uint64_t> selected_bank;
    std::optional<std::uint64_t> picked;
};

ui::Response bank_scheme_picker(ui::Ui& ui, SchemePickerContext& context);

// A pick of another bank applied; a refused metadata commit puts its text on
// the status line and keeps the selection.
void pick_scheme(const bank_library::BankStorageView& view, std::uint64_t picked);

}  // namespace kx::client::bank_editor
