// The modern menu's scheme page over the shell: the scheme editors' view,
// the scheme storage, the menu's page state, the original weapon defaults,
// the way back out of the workshop, and what an apply from the workshop
// keeps for the coming battles.
#include <fmt/format.h>

#include "kx/client/content/scheme_storage.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/scheme_editor_calls.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/scheme_editor/modern/modern_scheme_page.hpp"

namespace kx::client::desktop {

namespace {

// The scheme remembered; with a battle setup chosen before, that setup's
// record written again with this scheme in it.
std::expected<void, std::string> remember_workshop_scheme(DesktopShell& shell, content::SchemeKind kind,
                                                          std::span<const std::uint8_t> bytes) {
    const bool weapons = kind == content::SchemeKind::Weapons;
    shell.workshop_schemes[weapons ? 1 : 0] = std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    if (!shell.restored_setup) return {};
    BattleSetup next = *shell.restored_setup;
    (weapons ? next.weapons : next.options) = SavedScheme{{bytes.begin(), bytes.end()}, std::nullopt};
    if (!shell.play_setup_location) return std::unexpected(std::string("user storage is unavailable"));
    auto text = save_play_setup(next);
    if (!text) return std::unexpected(std::move(text.error().text));
    if (auto written = write_user_file(*shell.play_setup_location, *text); !written)
        return std::unexpected(std::move(written.error().text));
    shell.restored_setup = std::move(next);
    return {};
}

}  // namespace

void modern_scheme_page(DesktopShell& shell, menu::MenuFrame& frame, ui::Rect page, shell::EditorKind kind) {
    DesktopShell* s = &shell;
    const scheme_editor::modern::ModernSchemeView view{
        .editor = scheme_editor_view(shell),
        .storage = content::SchemeStorageView{shell.schemes, library_host(shell)},
        .state = shell.menu.scheme_page,
        .weapon_defaults = [s]() -> std::optional<std::vector<std::uint8_t>> {
            const auto& bundle = s->frontend.panel.bundle;
            if (!bundle) return std::nullopt;
            return bundle->default_weapon_scheme;
        },
        .leave_workshop = [s] { s->leave_modern_workshop(); },
        .check_save = [s](const content::SchemeSaveRequest& request) { return s->check_scheme_copy_save(request); },
        .storage_available = [s] { return s->user_storage_dir("").has_value(); },
        .remember_applied =
            [s](content::SchemeKind kind, std::span<const std::uint8_t> bytes) {
                return remember_workshop_scheme(*s, kind, bytes);
            },
    };
    scheme_editor::modern::modern_scheme_page(view, frame, page, kind);
}

}  // namespace kx::client::desktop
