// The modern Teams screen over the shell: the view its page takes, built
// from the team panel, the menu's record and the shell's operations.
#include "kx/client/bank_editor/speech_bank_picker.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/menu_calls.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/menu/menu_sound.hpp"
#include "kx/client/team_editor/modern/modern_team_page.hpp"
#include "kx/client/team_editor/modern/modern_team_view.hpp"
#include "kx/client/team_editor/modern/team_speech_preview.hpp"

namespace kx::client::desktop {

namespace {

// Gathers what the page reads and calls into one value. Shell operations go in as lambdas holding
// a pointer to the shell, so the shell must outlive the view. State asked for through a lambda,
// such as setup_mode or bank_library_loaded, is looked up when the page asks. After
// load_bank_library has run, the next question already sees the new state, which a flag stored
// here would miss.
team_editor::modern::ModernTeamView modern_team_view(DesktopShell& shell) {
    DesktopShell* s = &shell;
    return team_editor::modern::ModernTeamView{
        .panel = shell.team_panel,
        .notice = shell.editors.team.notice,
        .remembered_difficulty = shell.editors.team.computer_skill,
        .close_after_job = shell.editors.team.waiting,
        .menu = shell.menu,
        .worker_status = shell.data_notice,
        .random_name_stream = shell.random_name_stream,
        .random_names = [s]() -> const std::vector<std::string>* {
            // The result points into the bundle the shell holds, so it is good only while that
            // bundle stays in place. Null stands for both no bundle and a bundle without random
            // names.
            const auto& bundle = s->frontend.panel.bundle;
            return bundle && bundle->random_names ? &*bundle->random_names : nullptr;
        },
        .data_directory = shell.data_directory,
        .user_storage = [s] { return s->storage.has_value(); },
        .setup_mode = [s] { return s->shell.page == shell::ShellPage::Setup; },
        .worker_idle = [s] { return s->source_worker.idle(); },
        .load_team_library = [s] { s->load_team_library(); },
        .save_team_library = [s] { s->save_team_library(); },
        .offer_starter_teams = [s] { return s->offer_starter_teams(); },
        .teams_play_link = [s](menu::MenuFrame& frame) { menu::teams_play_link(*s, frame); },
        .settle_bank_job = [s] { s->settle_bank_job(); },
        .load_bank_library = [s] { s->load_bank_library(); },
        .bank_library_loaded = [s] { return s->bank_panel.library_ready; },
        .bank_library_requested = [s] { return s->bank_panel.load_requested; },
        .speech_bank_choices =
            [s] { return bank_editor::speech_bank_choices(s->bank_panel.editor.saved(), s->data_directory.get()); },
        .preview_team_speech = [s](std::string_view bank, std::string_view file) { s->preview_speech(bank, file); },
        .play_menu_cue =
            [s](std::uint8_t cue) {
                // The clock is read when the cue is asked for, not when the view is built.
                menu::play_menu_cue(s->menu_audio, s->menu.sound, s->audio_host, cue, std::chrono::steady_clock::now());
            },
    };
}

}  // namespace

// The view is a temporary that ends with this statement, so nothing the page keeps for the next
// frame may refer to it.
void DesktopShell::modern_team_page(menu::MenuFrame& frame, ui::Rect page) {
    team_editor::modern::modern_team_page(modern_team_view(*this), frame, page);
}

}  // namespace kx::client::desktop
