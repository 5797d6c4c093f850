// The modern menu's scheme page over the shell: the scheme editors' view,
// the scheme storage, the menu's page state, the original weapon defaults
// and the way back out of the workshop.
#include "kx/client/content/scheme_storage.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/scheme_editor_calls.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/scheme_editor/modern/modern_scheme_page.hpp"

namespace kx::client::desktop {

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
    };
    scheme_editor::modern::modern_scheme_page(view, frame, page, kind);
}

}  // namespace kx::client::desktop
