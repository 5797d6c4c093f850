// The Landscape and Game settings panels inside the lobby page: each draws
// its content and hands what it asks for to the page's actions.
#include "kx/client/online/lobby/settings_panels.hpp"

#include <type_traits>
#include <variant>

#include "kx/client/online/lobby/landscape_panel.hpp"
#include "kx/client/online/lobby/settings_panel.hpp"

namespace kx::client::online::lobby {
namespace {

// Translates the acts that the Landscape and Game settings panels ask for into the page's own act
// type. Each wrapper gives its panel an empty local list, lets it draw, then appends the
// translated entries to the page's list in the order asked.
void append_panel_acts(const std::vector<PanelAct>& asked, std::vector<Act>& acts) {
    for (const PanelAct& a : asked)
        std::visit(
            [&](const auto& v) {
                using A = std::decay_t<decltype(v)>;
                // The else branch takes every alternative other than EditSettings, so a new kind
                // of PanelAct needs its own branch here or it compiles and opens Play setup.
                if constexpr (std::is_same_v<A, EditSettings>) {
                    // The fields are copied one by one, so a setting added to the draft must be
                    // added here too. Designated initializers have to follow the declaration order
                    // of SettingsDraft.
                    acts.emplace_back(
                        Act::EditSettings{SettingsDraft{.password = v.draft.password,
                                                        .game_name = v.draft.game_name,
                                                        .series_fixed = v.series_fixed,
                                                        .teams_allowed = v.draft.teams_allowed,
                                                        .teams_per_player = v.draft.teams_per_player,
                                                        .victories_required = v.draft.victories_required}});
                } else {
                    acts.emplace_back(Act::OpenPlaySetup{});
                }
            },
            a);
}

}  // namespace

void lobby_landscape_panel(OnlineShell& shell, menu::MenuFrame& frame, ui::Rect content,
                           const game_lobby::LobbyView& view, std::vector<Act>& acts) {
    // A separate list is needed because the panel's acts are of another type than the page's.
    std::vector<PanelAct> asked;
    landscape_panel(shell, frame, content, view, asked);
    append_panel_acts(asked, acts);
}

void lobby_settings_panel(OnlineShell& shell, menu::MenuFrame& frame, ui::Rect content,
                          const game_lobby::LobbyView& view, std::vector<Act>& acts) {
    std::vector<PanelAct> asked;
    settings_panel(shell, frame, content, view, asked);
    append_panel_acts(asked, acts);
}

}  // namespace kx::client::online::lobby
