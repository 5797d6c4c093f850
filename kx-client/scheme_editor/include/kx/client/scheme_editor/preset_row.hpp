// The preset row under the scheme window's page: the saved copies and the
// game data's supplied schemes in one drop-down, Save as…, Default and
// Delete…. The row opens the save-as and delete dialogs by marking them in
// the page state; the dialogs themselves are drawn over the window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kx/client/content/scheme_library.hpp"
#include "kx/client/shell/shell.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Ui;
}
namespace kx::client::frontend {
class Layout;
}

namespace kx::client::scheme_editor {

struct SchemeEditorView;

inline constexpr std::string_view kCustomScheme = "Custom";

// The row's five controls by slot (0 label, 1 drop-down, 2 Save as…,
// 3 Default, 4 Delete…) in the page template; the drop-down is 23 high.
ui::Rect preset_row_rect(const frontend::Layout& layout, shell::EditorKind kind, std::size_t slot);
// The next copy of the kind from `at` on, and `at` moved past it.
std::optional<content::SchemeCopy> next_copy_of_kind(const std::vector<content::SchemeCopy>& copies, std::size_t& at,
                                                     content::SchemeKind kind);
// The saved copy the draft shows: the current selection while it still
// holds the draft, else the first equal copy; none for a draft no copy holds.
std::optional<std::string> shown_scheme_copy(const SchemeEditorView& view, shell::EditorKind kind);

void scheme_preset_row(const SchemeEditorView& view, ui::Ui& window, const frontend::Layout& layout,
                       shell::EditorKind kind);

}  // namespace kx::client::scheme_editor
