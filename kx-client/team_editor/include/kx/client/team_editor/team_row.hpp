// One selectable row of the team files page's team list in the original
// look, in the selection colours of the user's comfort choice.
#pragma once

#include <string_view>

namespace kx::ui {
class Ui;
struct Response;
}  // namespace kx::ui

namespace kx::client::team_editor {

inline constexpr float kTeamRowLeastHeight = 13.0f;

ui::Response original_system_face_row(ui::Ui& ui, std::string_view text, bool selected, bool enabled);

}  // namespace kx::client::team_editor
