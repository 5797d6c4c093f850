// The option and weapon scheme editors' view of the shell, and what the
// shell does once an editor has opened: the editors' starting drafts.
#pragma once

#include "kx/client/scheme_editor/scheme_editor_view.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::client::menu {
struct MenuFrame;
}

namespace kx::client::desktop {

class DesktopShell;

scheme_editor::SchemeEditorView scheme_editor_view(DesktopShell& shell);

// An editor of `kind` has just opened from the setup or the workshop: the
// setup's seed error is cleared and a scheme editor takes its starting draft.
void setup_editor_opened(DesktopShell& shell, shell::EditorKind kind);

// The modern menu's option or weapon scheme page, one frame.
void modern_scheme_page(DesktopShell& shell, menu::MenuFrame& frame, ui::Rect page, shell::EditorKind kind);

}  // namespace kx::client::desktop
