// The shell's scheme storage members, forwarded to the content library's
// operations over the scheme storage and the shell as the library job host.
#include "kx/client/content/scheme_storage.hpp"
#include "kx/client/desktop/desktop_shell.hpp"

namespace kx::client::desktop {
namespace {

// Takes a non-const shell, which is why the const open_scheme_bytes below passes the schemes
// directly.
content::SchemeStorageView scheme_storage_view(DesktopShell& shell) {
    return content::SchemeStorageView{shell.schemes, library_host(shell)};
}

// A save that started closes the save-as dialog, whose button takes the
// focus back.
std::expected<void, std::string> close_save_as_once_saving(DesktopShell& shell, std::expected<void, std::string> r) {
    using Kind = content::SchemeOperation::Kind;
    // The request has already run by now, since its result is this function's argument, so the
    // pending operation is the one it left behind.
    const Kind pending = shell.schemes.pending.kind;
    const bool saving =
        pending == Kind::LibrarySave || pending == Kind::LegacySave || pending == Kind::CopyAwaitingLibrary;
    auto& page = shell.editors.scheme.page;
    // All four conditions count: a request that succeeded without putting the worker to work, for
    // example one that still needs an answer from the user, leaves the dialog open, and so does an
    // error.
    if (r && saving && !shell.source_worker.idle() && page.save_as_open) {
        page.save_as_open = false;
        page.focus_save_as = true;
    }
    return r;
}

}  // namespace

// Works on the stored schemes alone and needs no job host, so it can stay const.
std::optional<std::vector<std::uint8_t>> DesktopShell::open_scheme_bytes(content::SchemeKind kind) const {
    return content::open_scheme_bytes(schemes, kind);
}

void DesktopShell::start_scheme_save(content::SchemeKind kind, bool legacy) {
    content::start_scheme_save(scheme_storage_view(*this), kind, legacy);
}

// The copy is taken by value and moved on, so the caller's own object is untouched unless it was
// moved in.
void DesktopShell::save_scheme_copy(content::SchemeCopy copy) {
    content::save_scheme_copy(scheme_storage_view(*this), std::move(copy));
}

void DesktopShell::start_scheme_library_load() { content::start_scheme_library_load(scheme_storage_view(*this)); }

void DesktopShell::start_legacy_user_load(content::SchemeKind kind, const std::string& name) {
    content::start_legacy_user_load(scheme_storage_view(*this), kind, name);
}

bool DesktopShell::open_scheme_payload(content::SchemeKind kind, std::span<const std::uint8_t> payload) {
    return content::open_scheme_payload(scheme_storage_view(*this), kind, payload);
}

void DesktopShell::open_scheme_copy(content::SchemeKind kind, const std::string& name) {
    content::open_scheme_copy(scheme_storage_view(*this), kind, name);
}

std::expected<void, std::string> DesktopShell::delete_original_user_scheme(content::SchemeKind kind,
                                                                           std::string_view name) {
    // The error text of a failed deletion goes back to the caller; no notice is set here.
    return content::delete_user_scheme(scheme_storage_view(*this), kind, name);
}

// Gathers the state a save is judged against: the data folder, the folder choice count as its
// revision, the storage folder and the scheme editor on screen. It is built anew for each of the
// three save steps below, so a later step sees changes made since the earlier one.
content::SchemeSaveSource DesktopShell::scheme_save_source() const {
    content::SchemeSaveSource source;
    // A plain pointer that does not keep the directory alive, so the source is meant for use
    // within the call.
    source.game_data = data_directory.get();
    source.game_folder = data_folder;
    source.data_revision = folder_choice_count;
    // Without a storage folder the field keeps its default and the error is dropped here; the save
    // operation has to deal with the gap.
    if (auto folder = user_storage_dir(content::kStorageUnavailableText)) source.storage_folder = std::move(*folder);
    // The route is read once so that both tests judge the same page. On any other page the shown
    // kind keeps its default.
    const PageRoute shown = route();
    if (shown.shows_editor(shell::EditorKind::Options)) source.shown = content::SchemeKind::Options;
    if (shown.shows_editor(shell::EditorKind::Weapons)) source.shown = content::SchemeKind::Weapons;
    return source;
}

std::expected<void, std::string> DesktopShell::request_scheme_copy_save(content::SchemeKind kind, bool legacy) {
    return close_save_as_once_saving(
        *this, content::request_scheme_copy_save(scheme_storage_view(*this), scheme_save_source(), kind, legacy));
}

std::expected<void, std::string> DesktopShell::check_scheme_copy_save(const content::SchemeSaveRequest& request) {
    return close_save_as_once_saving(
        *this, content::check_scheme_copy_save(scheme_storage_view(*this), scheme_save_source(), request));
}

std::expected<void, std::string> DesktopShell::confirm_scheme_copy_save(const content::SchemeSaveRequest& request) {
    return close_save_as_once_saving(
        *this, content::confirm_scheme_copy_save(scheme_storage_view(*this), scheme_save_source(), request));
}

bool DesktopShell::finish_scheme_storage(const source::Inspection& inspection) {
    return content::finish_scheme_storage(scheme_storage_view(*this), inspection);
}

}  // namespace kx::client::desktop
