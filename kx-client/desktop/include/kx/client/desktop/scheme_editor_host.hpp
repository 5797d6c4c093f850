// The host of the options and weapons scheme editors in the original look:
// the 636 × 431-point editor area over the frontend backdrop, the strip of
// scheme tools under it (files and tools, Undo, Redo, Apply), the bounded
// undo histories, the finished saves and waiting save requests, the scheme
// library asked for once, and the tab change that waits for the leave
// question before it opens the other editor.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "kx/client/shell/shell.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Id;
class Ui;
}  // namespace kx::ui

namespace kx::client::desktop {
class DesktopShell;
}

namespace kx::client::frontend {

inline constexpr ui::Vec2 kSchemeEditorSize{636, 431};
inline constexpr float kSchemeStripHeight = 22.0f;
inline constexpr std::uint8_t kSchemeClickCue = 24;

// What the host hands the scheme window for one frame, and the three
// requests the window answers with (cleared before each call).
struct SchemeWindowArgs {
    bool blocked = false;  // a scheme dialog is open: the window draws disabled
    ui::Pos2 origin;       // the editor area's top-left corner
    shell::EditorKind kind = shell::EditorKind::Options;
    bool click_cue = false;
    std::optional<std::uint8_t> tab_request;  // 1 option editor, 2 weapon editor, 3 terrain editor
    bool back_request = false;
};

// The tab change waiting for the leave question, under the UI memory key
// "scheme-tab-continuation": the requested editor and the one shown then.
using SchemeTabContinuation = std::array<std::uint8_t, 2>;
ui::Id scheme_tab_continuation_key();

// Undo and Redo of the shown editor (the scheme storage's option or weapon
// editor), each possible while its own history holds a step; a step moves
// the current draft onto the other history, which keeps at most 128 steps.
// The strip offers them only while no user-storage job runs.
bool scheme_undo_available(const desktop::DesktopShell& shell, shell::EditorKind kind);
bool scheme_redo_available(const desktop::DesktopShell& shell, shell::EditorKind kind);
void scheme_undo(desktop::DesktopShell& shell, shell::EditorKind kind);
void scheme_redo(desktop::DesktopShell& shell, shell::EditorKind kind);

// The host, once a frame on the options or weapons editor screen while the
// backdrop picture exists; it always draws the frame.
bool draw_scheme_editor_host(desktop::DesktopShell& shell, ui::Ui& root);

}  // namespace kx::client::frontend
