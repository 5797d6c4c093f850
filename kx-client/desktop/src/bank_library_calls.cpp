// The shell's sound-bank members, forwarded to the bank library's operations
// over the bank panel, the game-data folder, the bank editor's slot, the
// menu audio and the shell as the library job host.
#include "kx/client/bank_catalogue/bank_catalogue.hpp"
#include "kx/client/bank_editor/speech_bank_picker.hpp"
#include "kx/client/bank_library/bank_library_jobs.hpp"
#include "kx/client/desktop/desktop_shell.hpp"

namespace kx::client::desktop {

// Both callbacks hold a plain pointer to the shell, so a view must not outlive it; the members
// below build a fresh one for each call. The catalogue callback looks the catalogue up when it is
// called and gives null while there is none.
bank_library::BankStorageView bank_storage_view(DesktopShell& shell) {
    DesktopShell* s = &shell;
    return bank_library::BankStorageView{
        shell.bank_panel,
        shell.data_directory,
        shell.data_folder,
        shell.data_generation,
        shell.editors.bank,
        shell.data_notice,
        library_host(shell),
        shell.audio_host,
        [s]() -> const preview::BankCatalogue* { return s->catalogue ? s->catalogue->catalogue.get() : nullptr; },
        shell.file_names.bank_source_folder,
        [s] { s->go_back(); }};
}

// Wraps a whole storage view, so the same lifetime rule applies. The worker's idle state is a
// callback too, read when the team side asks and not when the view is built.
bank_editor::TeamBankView team_bank_view(DesktopShell& shell) {
    DesktopShell* s = &shell;
    return bank_editor::TeamBankView{bank_storage_view(shell), shell.team_panel, shell.editors.team.notice,
                                     [s] { return s->source_worker.idle(); }, [s] { return s->open_sound_banks(); }};
}

// Goes back and then opens the bank editor, treated as one step: if either half fails, the
// navigation state is put back as it was and the error is returned as text.
std::expected<void, std::string> DesktopShell::open_sound_banks() {
    // Copied before back(), which may already have changed the state by the time open_editor
    // fails.
    shell::Shell before = shell;
    auto opened = shell.back();
    if (opened) opened = shell.open_editor(shell::EditorKind::SoundBanks);
    if (!opened) {
        shell = std::move(before);
        return std::unexpected(shell::shell_error_string(opened.error()));
    }
    // Stored only on success, and taken from before the step back, so it still describes the page
    // that was left.
    editors.bank.snapshot = std::move(before);
    return {};
}

// The namespace qualifier is needed here and below: inside the member, the bare name would find
// the member itself.
void DesktopShell::bank_operation_source() { bank_library::bank_operation_source(bank_storage_view(*this)); }

bool DesktopShell::bank_source_unchanged() { return bank_library::bank_source_unchanged(bank_storage_view(*this)); }

void DesktopShell::load_bank_library() { bank_library::load_bank_library(bank_storage_view(*this)); }

void DesktopShell::save_bank_library() { bank_library::save_bank_library(bank_storage_view(*this)); }

void DesktopShell::request_saved_banks() { bank_library::request_saved_banks(bank_storage_view(*this)); }

bool DesktopShell::finish_bank_storage(const source::Inspection& inspection) {
    return bank_library::finish_bank_storage(bank_storage_view(*this), inspection);
}

bool DesktopShell::fail_bank_library_job(const std::string* failure) {
    return bank_library::fail_bank_library_job(bank_storage_view(*this), failure);
}

void DesktopShell::settle_bank_job() { bank_library::settle_bank_job(bank_storage_view(*this)); }

void DesktopShell::cancel_bank_operation() { bank_library::cancel_bank_operation(bank_storage_view(*this)); }

void DesktopShell::finish_wave_folder(source::inspection::BankAudioSource& inspected) {
    bank_library::finish_wave_folder(bank_storage_view(*this), inspected);
}

void DesktopShell::finish_sound_replacement(source::inspection::BankSoundBytes& sound) {
    bank_library::finish_sound_replacement(bank_storage_view(*this), sound);
}

void DesktopShell::stop_edited_sound_preview() { bank_library::stop_edited_sound_preview(bank_storage_view(*this)); }

}  // namespace kx::client::desktop
