// What the lobby pages share inside the module: the dialog template by
// number, the frame's Enter press, the press cue of a held button, and the
// page's template fonts in the classic style.
#pragma once

#include <cstdint>
#include <optional>

#include "kx/client/frontend_menu/dialog_templates.hpp"

namespace kx::ui {
class Ui;
struct Response;
}  // namespace kx::ui
namespace kx::client::frontend {
struct MenuPanel;
}

namespace kx::client::multiplayer_pages {

struct HubView;

std::optional<frontend_menu::DialogTemplate> lobby_template(const frontend::MenuPanel& panel, std::uint16_t id);
bool lobby_enter_pressed(const ui::Ui& ui);
// While the button is held: its cue, marked as a press when it was queued.
void lobby_press_cue(HubView& hub, const ui::Ui& ui, const ui::Response& response, std::uint8_t cue);
void lobby_template_style(ui::Ui& ui, const std::optional<frontend_menu::DialogTemplate>& dialog);

}  // namespace kx::client::multiplayer_pages
