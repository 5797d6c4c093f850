// Escape means back one level everywhere in the original-look frontend. The
// frame router decides once a frame, before any page draws, what the key
// closes; whoever takes it consumes it, so no page sees it afterwards.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kx/client/content/scheme_storage.hpp"
#include "kx/client/shell/shell.hpp"

namespace kx::app {
enum class Editor : std::uint8_t;
}
namespace kx::ui {
class Ui;
}

namespace kx::client::frontend {

struct FrontendState;

// The screen as Escape sees it: the pages it tells apart, and the editor an
// editor page shows (none off the editor pages).
struct EscapeScreen {
    bool home = false;
    bool play = false;
    bool setup = false;
    bool settings = false;
    bool multiplayer = false;
    std::optional<shell::EditorKind> editor;
    bool editor_page() const { return editor.has_value(); }
    bool shows_editor(shell::EditorKind kind) const { return editor == kind; }
};

// The options and weapons editors: the scheme storage's two editors, each
// with its draft and what was applied of it.
struct SchemeDraftsView {
    const content::SchemeStorage& schemes;
};

// What Escape reads and writes of the shell, and the operations it asks of
// it: the screen (read again after each step back), the editors' drafts and
// their leave-without-saving questions, the network session, the editors'
// own shares of the key, the terrain regeneration and Back.
struct EscapeView {
    std::function<EscapeScreen()> screen;
    FrontendState& frontend;
    SchemeDraftsView drafts;
    bool& options_question;
    bool& weapons_question;
    std::string& multiplayer_status;
    bool& setup_selection_pending;
    std::function<bool()> connection_attempt_abandonable;
    std::function<void()> leave_network_session;
    // Removes a pending new-name request (the name field then takes the
    // focus); false when none is pending.
    std::function<bool()> drop_new_name_request;
    std::function<bool()> team_editor_escape;
    std::function<bool()> scheme_editor_escape;
    std::function<bool()> terrain_editor_escape;
    std::function<bool()> bank_editor_escape;
    std::function<bool()> terrain_regeneration_running;
    std::function<void()> cancel_terrain_regeneration;
    std::function<void()> go_back;
};

// In order: an open pop-up, a connection attempt, a leave-without-saving
// question, an editor's innermost dialog, the editor, the local setup.
void handle_frontend_escape(const EscapeView& view, ui::Ui& root);

// The local setup's share of Escape: a terrain regeneration cancelled, the
// "More setup options" panel closed, or the setup left back to Home. True
// when it took the key.
bool escape_local_setup(const EscapeView& view);

// Whether the options or weapons editor holds unsaved changes: its draft
// differs from what was saved, by length or bytes.
bool scheme_editor_changed(const SchemeDraftsView& drafts, app::Editor kind);

// Back out of the screen, asking first when the options or weapons editor
// holds unsaved changes; nothing while the options question is open.
void close_editor_or_confirm(const EscapeView& view);

}  // namespace kx::client::frontend
