// The original team details dialog (template 131 of the original frontend)
// of the team page's details view: the team and kelbo name fields with their
// random-name buttons, the controller radios and the difficulty slider, the
// speech-bank field with its chooser, then Cancel, Delete team… and the apply
// button, over a still copy of the setup dialog. Laid out from the template
// when the menu bundle has it, else from the fixed table below; it keeps no
// state of its own between frames.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "kx/client/frontend_kit/dialog_geometry.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Ui;
}

namespace kx::client::team_editor {

struct TeamDetailsContext;

inline constexpr std::uint16_t kTeamDetailsDialog = 131;
inline constexpr ui::Vec2 kTeamDetailsOffset{77.0f, 84.0f};
// Without the template: 321 x 173 dialog units.
inline constexpr ui::Vec2 kTeamDetailsFallbackSize{482.0f, 281.0f};
inline constexpr std::uint16_t kTeamDetailsFace = 260;

struct Dialog131Control {
    std::int32_t id = 0;
    std::int32_t x = 0, y = 0, width = 0, height = 0;
};

// The dialog's controls in dialog units, as the original dialog placed them.
inline constexpr std::array<Dialog131Control, 33> DIALOG_131_CONTROLS{{
    {1006, 5, 11, 74, 14},     {1222, 82, 11, 16, 14},   {1007, 5, 40, 74, 14},    {1223, 82, 40, 16, 14},
    {1008, 5, 56, 74, 14},     {1224, 82, 56, 16, 14},   {1009, 5, 72, 74, 14},    {1225, 82, 72, 16, 14},
    {1010, 5, 88, 74, 14},     {1226, 82, 88, 16, 14},   {1011, 5, 104, 74, 14},   {1227, 82, 104, 16, 14},
    {1012, 5, 120, 74, 14},    {1228, 82, 120, 16, 14},  {1013, 5, 136, 74, 14},   {1229, 82, 136, 16, 14},
    {1014, 5, 152, 74, 14},    {1230, 82, 152, 16, 14},  {2, 130, 112, 73, 18},    {3, 217, 112, 73, 18},
    {1023, 129, 133, 161, 32}, {1015, 138, 17, 151, 10}, {1016, 138, 35, 146, 10}, {1127, 115, 51, 192, 15},
    {1027, 148, 83, 125, 87},  {-1, 126, 107, 169, 62},  {1028, 1, 1, 101, 28},    {1029, 106, 1, 213, 70},
    {1030, 1, 30, 101, 139},   {1031, 144, 73, 133, 29}, {1064, 112, 10, 20, 20},  {1063, 112, 30, 20, 20},
    {1061, 290, 30, 20, 20},
}};

namespace dialog_layout {
// The table's row of a control; any id outside the table is a programming error.
frontend::DialogUnits fallback_control_rect(std::int32_t control);
}  // namespace dialog_layout

// The layout of one frame: template 131 when the bundle has it, at the
// panel origin + (77, 84); and the dialog's rectangle.
frontend::Layout team_details_layout(const std::optional<frontend_menu::DialogTemplate>& dialog, ui::Pos2 panel_origin);
ui::Rect team_details_rect(const frontend::Layout& layout);
// A control's rectangle in points: the template's, else the table's.
ui::Rect team_details_control_rect(const frontend::Layout& layout, std::int32_t control);

// The backdrop, then the dialog over the context's fields.
void team_details_dialog(TeamDetailsContext& context, ui::Ui& panel);

}  // namespace kx::client::team_editor
