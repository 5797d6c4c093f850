// Random names through the original frontend's list and random stream.
#include "kx/client/team_editor/random_team_names.hpp"

#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/frontend_menu/random_names.hpp"
#include "kx/client/team_editor/page_parts.hpp"
#include "kx/client/team_editor/team_page_view.hpp"
#include "kx/client/team_library/team_panel.hpp"

namespace kx::client::team_editor {

// Returns the text of what went wrong, or nothing on success; the notice is written only on
// success.
std::optional<std::string> choose_random_team_names(const TeamPageView& view, team_library::TeamFields& fields,
                                                    std::uint8_t mode, std::size_t kelbo) {
    // The refusal comes before the draw, so a refused call touches neither the fields nor the
    // random stream.
    if (!worker_idle(view) || !view.on_team_page() || !view.panel.selected) return std::string(kRandomNamesRefused);
    const std::shared_ptr<const frontend_menu::MenuAssets>& bundle = view.menu.bundle;
    // Stays null both without a bundle and with a bundle that has no name list, so the draw
    // handles the two cases alike.
    const std::vector<std::string>* names = bundle && bundle->random_names ? &*bundle->random_names : nullptr;
    if (auto drawn = frontend_menu::draw_random_names(names, view.random_name_stream, fields, mode == 1, kelbo); !drawn)
        return std::move(drawn.error());
    view.notice = std::string(kRandomNamesChosen);
    return std::nullopt;
}

}  // namespace kx::client::team_editor
