// The modern workshop's "Speech banks" page over the shell: the view its
// page takes, built from the bank operations' view, the menu's record, the
// catalogue's load and the way back to the menu.
#include <fmt/format.h>

#include "kx/client/bank_editor/modern_bank_page.hpp"
#include "kx/client/desktop/desktop_shell.hpp"

namespace kx::client::desktop {

// Out of the editor, out of the hub, and at the first screen the workshop
// mark cleared, so the next visit to the editor draws the original look.
void DesktopShell::leave_modern_workshop() {
    if (shell.page == shell::ShellPage::ResourceEditor) go_back();
    if (shell.page == shell::ShellPage::Resources) go_back();
    if (shell.page == shell::ShellPage::Home) menu.workshop_origin = false;
}

void DesktopShell::load_speech_catalogue() {
    if (!data_directory) {
        data_notice = "Choose a game-data folder in Settings first.";
        return;
    }
    if (auto started = source_worker.banks(data_directory, file_names.cue_catalogue); !started) {
        data_notice = std::move(started.error());
        return;
    }
    note_job_started();
    data_notice = "Loading speech cue catalogue…";
}

void DesktopShell::modern_bank_status(menu::MenuFrame& frame, ui::Rect page) {
    DesktopShell* s = this;
    bank_editor::modern_bank_status(
        bank_editor::ModernBankView{bank_storage_view(*this), menu, [s] { s->load_speech_catalogue(); },
                                    [s] { s->leave_modern_workshop(); }},
        frame, page);
}

}  // namespace kx::client::desktop
