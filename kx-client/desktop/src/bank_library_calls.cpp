// The shell's sound-bank members, forwarded to the bank library's storage
// operations over the bank panel, the game-data folder, the bank editor's
// slot and the shell as the library job host.
#include "kx/client/bank_library/bank_library_jobs.hpp"
#include "kx/client/desktop/desktop_shell.hpp"

namespace kx::client::desktop {
namespace {

bank_library::BankStorageView bank_storage_view(DesktopShell& shell) {
    return bank_library::BankStorageView{shell.bank_panel, shell.data_directory, shell.editors.bank,
                                         library_host(shell), [&shell] { shell.go_back(); }};
}

}  // namespace

void DesktopShell::bank_operation_source() { bank_library::bank_operation_source(bank_storage_view(*this)); }

bool DesktopShell::bank_source_unchanged() const {
    return bank_library::bank_source_unchanged(bank_panel, data_directory);
}

void DesktopShell::load_bank_library() { bank_library::load_bank_library(bank_storage_view(*this)); }

void DesktopShell::save_bank_library() { bank_library::save_bank_library(bank_storage_view(*this)); }

void DesktopShell::request_saved_banks() { bank_library::request_saved_banks(bank_storage_view(*this)); }

bool DesktopShell::finish_bank_storage(const source::Inspection& inspection) {
    return bank_library::finish_bank_storage(bank_storage_view(*this), inspection);
}

bool DesktopShell::fail_bank_library_job(const std::string* failure) {
    return bank_library::fail_bank_library_job(bank_storage_view(*this), failure);
}

void DesktopShell::request_bank_sound() { bank_library::request_bank_sound(bank_storage_view(*this)); }

void DesktopShell::finish_sound_replacement(source::inspection::BankSoundBytes& sound) {
    bank_library::finish_sound_replacement(bank_storage_view(*this), sound);
}

}  // namespace kx::client::desktop
