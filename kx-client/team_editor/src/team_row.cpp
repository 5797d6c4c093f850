// The team list's row: the region's font (else the original "System" face),
// the comfort choice's selection colours, the original row painter.
#include "kx/client/team_editor/team_row.hpp"

#include <algorithm>
#include <cmath>

#include "kx/client/frontend_kit/classic_list.hpp"
#include "kx/client/frontend_kit/classic_look.hpp"
#include "kx/client/frontend_kit/comfort.hpp"
#include "kx/client/frontend_kit/dialog_faces.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/style.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::team_editor {

// Builds a ListRowStyle and leaves the painting and the returned response to original_list_row. A
// font override in the UI style wins over the system font, and high contrast swaps the selection's
// fill and text together.
ui::Response original_system_face_row(ui::Ui& ui, std::string_view text, bool selected, bool enabled) {
    const auto comfort = frontend::normal_ui_comfort_choice(ui.ctx());
    const bool contrast = comfort && comfort->high_contrast;
    frontend::ListRowStyle style;
    style.font = ui.style().override_font.value_or(frontend::frontend_ui::system_font().font);
    // The size is rounded up before the 4 points are added, so 12.5 gives 17; kTeamRowLeastHeight
    // holds the row open for smaller fonts.
    style.row_height = std::max(kTeamRowLeastHeight, std::ceil(style.font.size) + 4.0f);
    style.selection_fill = contrast ? frontend::kContrastSelection : frontend::kClassicSelection;
    style.selection_text = contrast ? frontend::kContrastSelectionText : ui::Color32::from_rgb(255, 255, 255);
    return frontend::original_list_row(ui, text, selected, enabled, style);
}

}  // namespace kx::client::team_editor
