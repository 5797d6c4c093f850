// Back: every Back and Cancel control ends in go_back, which decides from the
// running work and the page shown whether the page may be left now, what is
// cancelled, which unsaved edits are discarded, and which notice says so.
// Back never waits: a running atomic save refuses it with a Finishing notice.
#include <fmt/format.h>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/scheme_editor_calls.hpp"
#include "kx/client/scheme_editor/navigation.hpp"

namespace kx::client::desktop {

namespace {

using kx::client::shell::EditorKind;

bool data_job_runs(const source::SourceWorker& worker) { return !worker.idle(); }

}  // namespace

void DesktopShell::go_back() {
    // A preparation is cancelled once; the next Back goes on.
    if (match_preparation && !match_preparation->cancel_requested()) {
        match_preparation->request_cancel();
        setup_notice = "Match preparation cancelled. Previous selections are retained.";
        return;
    }
    if (services->return_to_setup(*this)) return;
    const PageRoute from = route();
    if (from.page == DesktopPage::Setup && services->terrain_regeneration_running(*this)) {
        services->cancel_terrain_regeneration(*this);
        return;
    }
    if (from.editor_page()) {
        switch (from.editor) {
            case EditorKind::Options:
            case EditorKind::Weapons:
                if (!back_from_scheme_editor()) return;
                break;
            case EditorKind::SoundBanks:
                if (!back_from_bank_editor()) return;
                break;
            case EditorKind::Teams:
                if (!back_from_team_editor()) return;
                break;
            case EditorKind::Terrain:
                if (!back_from_terrain_editor()) return;
                break;
        }
    }
    back_common_steps();

    const bool leaves_match = shell.page == ShellPage::Match || shell.page == ShellPage::Results;
    // The results of a network round lead back to its lobby.
    if (shell.page == ShellPage::Results && multiplayer.session &&
        std::holds_alternative<RunningMatch>(*multiplayer.session)) {
        network_round_status();
        return;
    }
    if (!shell.back()) return;  // the state machine's refusal is not shown
    // Leaving a match or its results for the setup ends that match, so
    // that the setup can start the next one.
    if (leaves_match) remove_running_match();
    const PageRoute to = route();
    hub_focus_marks(from, to);
    switch (to.page) {
        case DesktopPage::Home: focus_hints.home = true; break;
        case DesktopPage::Play: focus_hints.play = true; break;
        case DesktopPage::Setup:
            focus_hints.scene_preview = from.page == DesktopPage::ScenePreview;
            if (from.page == DesktopPage::Editor) focus_hints.editor = from.editor;
            break;
        case DesktopPage::Library:
            focus_hints.resource_viewer = from.page == DesktopPage::ResourceViewer;
            if (from.page == DesktopPage::LibraryFeature) focus_hints.editor = from.editor;
            break;
        default: break;
    }
}

// The hub's card or button that led away from the screen just left takes
// the focus the first frame it is drawn again.
void DesktopShell::hub_focus_marks(const PageRoute& from, const PageRoute& to) {
    frontend::HubState& hub = frontend.hub;
    switch (to.page) {
        case DesktopPage::Home: hub.card_to_focus = hub.last_home_card; break;
        case DesktopPage::Play: hub.local_setup_focus = true; break;
        case DesktopPage::Setup:
            if (from.page == DesktopPage::Editor) hub.library_button_focus = static_cast<std::uint8_t>(from.editor);
            break;
        case DesktopPage::Library:
            hub.resource_viewer_focus = from.page == DesktopPage::ResourceViewer;
            if (from.page == DesktopPage::LibraryFeature)
                hub.library_button_focus = static_cast<std::uint8_t>(from.editor);
            break;
        default: break;
    }
}

void DesktopShell::remove_running_match() {
    if (!active_match) return;
    std::optional<std::uint64_t> scope;
    if (active_match->runtime) scope = active_match->runtime->removing(active_match->session);
    active_match.reset();
    match_view.runtime = nullptr;
    if (scope && audio_scope && audio_scope->activation == *scope) release_audio_scope(cue_audio, audio_scope);
}

// Each editor step answers whether Back goes on past it.
bool DesktopShell::back_from_scheme_editor() {
    SchemeEditorState& s = editors.scheme;
    if (s.operation == EditorOperation::Finished && !data_job_runs(source_worker)) {
        s.operation = EditorOperation::None;
        schemes.notice = data_notice + " Previous complete draft and selection retained.";
    }
    if (s.operation == EditorOperation::Running) {
        s.waiting = true;
        schemes.notice = "Finishing the requested atomic scheme save…";
        return false;
    }
    if (!settle_pending_scheme_operation()) return false;
    s.operation = EditorOperation::None;
    if (s.saved_selection) s.selection = s.saved_selection;
    s.busy = false;
    // Leaving discards what was not applied: both drafts go back to their
    // stored schemes with empty histories, and the back dialogs close.
    scheme_editor::discard_scheme_drafts(scheme_editor_view(*this));
    return true;
}

// A scheme storage operation waiting for its job: an atomic save still
// running holds Back; one whose job has ended is dropped with the notice
// that nothing was lost, and a load is dropped silently.
bool DesktopShell::settle_pending_scheme_operation() {
    using Kind = content::SchemeOperation::Kind;
    const Kind kind = schemes.pending.kind;
    if (kind == Kind::None) return true;
    const bool atomic_save = kind == Kind::LibrarySave || kind == Kind::LegacySave || kind == Kind::CopyAwaitingLibrary;
    const bool running = !source_worker.idle();
    if (atomic_save && running) {
        schemes.notice = "Finishing the requested atomic scheme save…";
        return false;
    }
    if (atomic_save) schemes.notice += " Previous complete draft and selection retained.";
    schemes.pending = {};
    return true;
}

bool DesktopShell::back_from_bank_editor() {
    BankEditorState& b = editors.bank;
    bank_library::BankPanel& panel = bank_panel;
    if (std::exchange(b.handle_next_back, false)) {
        b.back_inside_page = true;
        return false;
    }
    settle_bank_job();
    if (panel.overwrite_request) {  // the overwrite question is withdrawn first
        panel.overwrite_request.reset();
        panel.refocus_pending = true;
        return false;
    }
    if (b.operation == EditorOperation::Running) {  // a library save runs
        b.waiting = true;
        b.notice = "Finishing the requested atomic bank save…";
        return false;
    }
    if (b.dialog_shown) return false;
    if (data_job_runs(source_worker)) source_worker.cancel();
    if (!bank_library::no_bank_job(panel.pending)) {
        panel.pending = std::monostate{};
        panel.operation_source.reset();
        panel.library_ready = true;
    }
    services->stop_edited_sound_preview(*this);
    services->stop_speech_preview(*this);
    if (panel.unsaved()) {
        b.dialog_shown = true;
        b.dialog_flags[0] = b.dialog_flags[1] = true;
        panel.unsaved_dialog_open = true;
        panel.dialog_focus_pending = true;
        return false;
    }
    if (auto assigned = services->assign_speech_bank(*this); !assigned) {
        b.notice = assigned.error();
        return false;
    }
    services->cancel_bank_editor(*this);
    if (b.snapshot) {
        shell = *std::exchange(b.snapshot, std::nullopt);
        b.returned = true;
        panel.focus_open_banks = true;
        return false;
    }
    return true;
}

bool DesktopShell::back_from_team_editor() {
    TeamEditorState& t = editors.team;
    if (t.operation == EditorOperation::Finished && !data_job_runs(source_worker)) {
        t.operation = EditorOperation::None;
        t.notice = data_notice + " Existing teams retained.";
    }
    if (t.operation == EditorOperation::Running) {
        t.waiting = true;
        t.notice = "Finishing the requested team save…";
        return false;
    }
    services->cancel_team_editor(*this);
    // Leaving the team pages drops what was not saved.
    team_panel.editor.cancel();
    team_panel.reset_form();
    team_panel.pending_delete.reset();
    team_panel.reload_confirmation_open = false;
    team_panel.options_dialog_open = false;
    t.computer_skill = kDefaultComputerSkill;
    t.notice = "Unsaved team edits discarded. Saved library retained.";
    return true;
}

bool DesktopShell::back_from_terrain_editor() {
    TerrainEditorState& t = editors.terrain;
    if (t.operation == EditorOperation::Finished && !data_job_runs(source_worker)) {
        t.operation = EditorOperation::None;
        t.notice = data_notice + " Previous terrain and saved data retained.";
    }
    if (t.operation == EditorOperation::Running) {
        t.waiting = true;
        t.notice = "Finishing the requested atomic terrain save…";
        return false;
    }
    t.operation = EditorOperation::None;
    services->cancel_terrain_editor(*this);
    if (t.snapshot) {
        if (t.snapshot->landscapes != t.current.landscapes) terrain.family_changed = true;
        t.current = *t.snapshot;
    } else {
        services->refresh_terrain_drafts(*this);
    }
    t.preview_slot = false;
    if (!data_job_runs(source_worker) && t.current.committed && terrain.family_changed && !t.family_save_refused &&
        storage) {
        if (services->retain_terrain_family(*this)) {
            t.operation = EditorOperation::Running;
            t.waiting = true;
            return false;  // the next Back finishes the step
        }
    }
    return true;
}

void DesktopShell::back_common_steps() {
    page_request_marker.reset();
    page_request_counter = 0;
    if (data_job_runs(source_worker)) source_worker.cancel();
    const PageRoute from = route();
    switch (from.page) {
        case DesktopPage::Setup: setup_selection_pending = false; break;
        case DesktopPage::Match:
        case DesktopPage::Results: services->cancel_match_preparation(*this); break;
        case DesktopPage::Settings:
            pending_audio = applied_audio;
            pending_preview_keys = preview_keys;
            preview_key_capture.reset();
            preview_keys_status.clear();
            break;
        default: break;
    }
    if (from.editor_page()) services->stop_speech_preview(*this);  // a preview ends with its page
    if (from.shows_editor(EditorKind::Weapons) && schemes.weapons) schemes.weapons->discard();
}

}  // namespace kx::client::desktop
