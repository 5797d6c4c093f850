// The scheme editors' pages over the view built here, and the shell's step
// after an editor opened.
#include "kx/client/desktop/scheme_editor_calls.hpp"

#include "kx/client/content/scheme_storage.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/shell_services.hpp"
#include "kx/client/scheme_editor/navigation.hpp"

namespace kx::client::desktop {

// Gives the scheme editors their way into the desktop shell: one view gathers the shell's scheme
// state, its current page and the actions the editors may ask for. The callbacks hold a pointer to
// the shell and read route, data folder and worker only when they are called, so they answer for
// that moment, and the shell must outlive them. Requests that serve both editors take an
// EditorKind, which is turned into a SchemeKind or into the matching worker call. Once an editor
// has opened, a second function clears the old seed error and passes the start records in through
// a fresh view.
scheme_editor::SchemeEditorView scheme_editor_view(DesktopShell& shell) {
    SchemeEditorState& s = shell.editors.scheme;
    DesktopShell* d = &shell;
    return scheme_editor::SchemeEditorView{
        .schemes = shell.schemes,
        .options_question = s.options_question,
        .weapons_question = s.weapons_question,
        .page = s.page,
        .menu = shell.frontend.panel,
        .worker_idle = [d] { return d->source_worker.idle(); },
        .shown_editor = [d]() -> std::optional<shell::EditorKind> {
            const PageRoute route = d->route();
            // With the terrain editor or no editor on screen both tests fail, and the caller gets
            // nullopt rather than a kind it has no page for.
            if (route.shows_editor(shell::EditorKind::Options) || route.shows_editor(shell::EditorKind::Weapons))
                return route.editor;
            return std::nullopt;
        },
        .from_setup = [d] { return d->route().page == DesktopPage::Editor; },
        .apply_option_edits = [d](std::span<const std::uint8_t> bytes) { return d->shell.apply_option_edits(bytes); },
        .apply_weapon_edits = [d](std::span<const std::uint8_t> bytes) { return d->shell.apply_weapon_edits(bytes); },
        .go_back = [d] { d->go_back(); },
        .focus_card = [d](shell::EditorKind kind) { d->focus_hints.editor = kind; },
        .supplied_schemes =
            [d](shell::EditorKind kind) {
                d->setup_panel.index_paths(d->data_directory.get());
                // The choice has two ways only: each kind other than Weapons falls to the option
                // schemes, here and in the read, save, delete and legacy callbacks below.
                return kind == shell::EditorKind::Weapons ? d->setup_panel.weapon_scheme_paths
                                                          : d->setup_panel.option_scheme_paths;
            },
        .read_supplied = [d](shell::EditorKind kind,
                             std::string path) -> std::optional<std::expected<void, std::string>> {
            // The result has three cases: nullopt when no data folder is open, an error text when
            // the worker refused the job, and a held success when it was started.
            if (!d->data_directory) return std::nullopt;
            auto started = kind == shell::EditorKind::Weapons ? d->source_worker.weapons(d->data_directory, path)
                                                              : d->source_worker.options(d->data_directory, path);
            if (started) d->note_job_started();
            return started;
        },
        .frontend_cue = [d](std::uint8_t cue) { d->services->request_frontend_cue(*d, cue); },
        .request_save =
            [d](shell::EditorKind kind) {
                return d->request_scheme_copy_save(
                    kind == shell::EditorKind::Weapons ? content::SchemeKind::Weapons : content::SchemeKind::Options,
                    false);
            },
        .confirm_save = [d](const content::SchemeSaveRequest& request) { return d->confirm_scheme_copy_save(request); },
        .delete_copy =
            [d](shell::EditorKind kind, const std::string& name) {
                return d->delete_original_user_scheme(
                    kind == shell::EditorKind::Weapons ? content::SchemeKind::Weapons : content::SchemeKind::Options,
                    name);
            },
        .cancel_job = [d] { d->source_worker.cancel(); },
        .game_data_open = [d] { return d->data_directory != nullptr; },
        .load_library = [d] { d->start_scheme_library_load(); },
        .load_legacy =
            [d](shell::EditorKind kind) {
                // The name is taken from the shell's scheme_copy_name at the time of the call, so
                // it has to be set before the editor asks for the load.
                d->start_legacy_user_load(
                    kind == shell::EditorKind::Weapons ? content::SchemeKind::Weapons : content::SchemeKind::Options,
                    d->schemes.scheme_copy_name);
            },
        .request_legacy_save =
            [d](shell::EditorKind kind) {
                return d->request_scheme_copy_save(
                    kind == shell::EditorKind::Weapons ? content::SchemeKind::Weapons : content::SchemeKind::Options,
                    true);
            },
        .storage_folder = [d]() -> std::optional<std::string> {
            auto folder = d->user_storage_dir("");
            if (!folder) return std::nullopt;
            return folder->string();
        },
    };
}

void setup_editor_opened(DesktopShell& shell, shell::EditorKind kind) {
    // Cleared before the kind is tested, so that opening the terrain editor also drops an error
    // left by an earlier one.
    shell.shell.seed_error.reset();
    if (kind != shell::EditorKind::Options && kind != shell::EditorKind::Weapons) return;
    // The route must already show the opened editor, since from_setup is read from it. Both
    // records are passed as pointers into the shell.
    const scheme_editor::SchemeEditorStart start{.from_setup = shell.route().page == DesktopPage::Editor,
                                                 .option_record = &shell.shell.option_bytes,
                                                 .weapon_record = &shell.shell.weapon_scheme};
    scheme_editor::open_scheme_editor(scheme_editor_view(shell), kind, start);
}

}  // namespace kx::client::desktop
