// The mission result dialog: once a mission match has ended, an original-look
// modal over the page, built from the frontend's mission dialog templates
// (2144 for a mission, 2145 after the last one) with the original picture
// behind its lines, and one OK button that closes it. The hotseat status
// page and the original hub call it every frame; without a result notice it
// draws nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kx/client/frontend_kit/dialog_geometry.hpp"
#include "kx/client/missions/mission_state.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Context;
}
namespace kx::client::frontend {
struct MenuPanel;
}

namespace kx::client::match_ui {

inline constexpr std::uint16_t kMissionResultDialog = 2144;
inline constexpr std::uint16_t kFinalResultDialog = 2145;
inline constexpr std::uint32_t kOkControl = 1;

struct MissionDialogLine {
    std::uint32_t control = 0;
    frontend::DialogUnits fallback;
    std::string text;
};

// What one showing of the dialog draws, chosen from the notice and the
// loaded frontend resources.
struct MissionDialogContent {
    std::uint16_t dialog = kMissionResultDialog;
    const frontend_menu::DialogTemplate* layout = nullptr;  // the bundle's template, if loaded
    std::int32_t default_width = 0, default_height = 0;     // dialog units, without a template
    std::uint16_t picture = 0;                              // a menu bitmap id
    std::string title;
    std::vector<MissionDialogLine> lines;
    std::string ok_caption;
    frontend::DialogUnits ok_fallback;
    std::string accessible_name;
};

// `saved` says the won mission's progress save has been applied; until then
// the lines leave out that the progress is saved.
MissionDialogContent mission_dialog_content(const desktop::MissionResultNotice& notice,
                                            const frontend::MenuPanel& panel, bool saved);

// The window: the size stored by the last showing (else 480 × 240), held
// within the content area less 24 points and at least 1 point, centred on
// whole pixels.
ui::Rect mission_dialog_window(ui::Rect area, std::optional<ui::Vec2> stored, float pixels_per_point);
// The size stored for the next showing: what the window drew plus 24 points
// each way, at least 80 × 32, rounded up to whole pixels.
ui::Vec2 measured_dialog_size(ui::Rect used, float pixels_per_point);

// Draws the dialog of `notice` (nothing when its kind is none) on its modal
// layer; OK, Enter with OK as the default button, or a dismiss request of a
// template with a Cancel button (or of no template) closes it.
void mission_result_dialog(const ui::Context& ctx, const frontend::MenuPanel& panel,
                           desktop::MissionResultNotice& notice, bool saved);

// Whether the dialog was drawn in the previous frame (or in this one): the
// frame router then leaves Escape to it.
bool mission_result_dialog_shown(const ui::Context& ctx);


}  // namespace kx::client::match_ui
