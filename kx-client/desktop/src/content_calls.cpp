// The shell's scheme storage members, forwarded to the content library's
// operations over the scheme storage and the shell as the library job host.
#include "kx/client/content/scheme_storage.hpp"
#include "kx/client/desktop/desktop_shell.hpp"

namespace kx::client::desktop {
namespace {

content::SchemeStorageView scheme_storage_view(DesktopShell& shell) {
    return content::SchemeStorageView{shell.schemes, library_host(shell)};
}

}  // namespace

std::optional<std::vector<std::uint8_t>> DesktopShell::open_scheme_bytes(content::SchemeKind kind) const {
    return content::open_scheme_bytes(schemes, kind);
}

void DesktopShell::start_scheme_save(content::SchemeKind kind, bool legacy) {
    content::start_scheme_save(scheme_storage_view(*this), kind, legacy);
}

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

bool DesktopShell::finish_scheme_storage(const source::Inspection& inspection) {
    return content::finish_scheme_storage(scheme_storage_view(*this), inspection);
}

}  // namespace kx::client::desktop
