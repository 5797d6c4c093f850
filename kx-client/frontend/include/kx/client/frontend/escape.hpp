// Escape means back one level everywhere in the original-look frontend. The
// frame router decides once a frame, before any page draws, what the key
// closes; whoever takes it consumes it, so no page sees it afterwards.
#pragma once

#include <cstdint>

namespace kx::app {
enum class Editor : std::uint8_t;
}
namespace kx::ui {
class Ui;
}
namespace kx::client::desktop {
class DesktopShell;
}

namespace kx::client::frontend {

// In order: an open pop-up, a connection attempt, a leave-without-saving
// question, an editor's innermost dialog, the editor, the local setup.
void handle_frontend_escape(desktop::DesktopShell& shell, ui::Ui& root);

// The local setup's share of Escape: a terrain regeneration cancelled, the
// "More setup options" panel closed, or the setup left back to Home. True
// when it took the key.
bool escape_local_setup(desktop::DesktopShell& shell);

// Whether the options or weapons editor holds unsaved changes: its draft
// differs from what was saved, by length or bytes.
bool scheme_editor_changed(const desktop::DesktopShell& shell, app::Editor kind);

// Back out of the screen, asking first when the options or weapons editor
// holds unsaved changes; nothing while the options question is open.
void close_editor_or_confirm(desktop::DesktopShell& shell);

}  // namespace kx::client::frontend
