// The local hotseat options panel (rule presets, victories, revivo per team,
// the starting team, the initial grenade fuse and Start match with its status
// line), the original-look setup page's two scheme choosers, and the team
// library ids of the selected pool teams. Drawn with the toolkit's plain
// widgets or at the original dialog's control rectangles; every change goes
// to the shell's setup state at once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kx/client/setup/setup_page_view.hpp"

namespace kx::ui {
class Ui;
}
namespace kx::client::frontend {
struct SetupLayout;
}

namespace kx::client::setup {

inline constexpr std::string_view kPreviewRulesLabel =
    "Preview rules: calm wind, no initial hazards, one shot per turn and a 30-minute round.";
inline constexpr std::string_view kNoMatchPlay = "Match play is not implemented yet. Your setup remains editable.";
inline constexpr std::uint8_t kVictoriesCue = 16;

// The panel in the region, top to bottom.
void hotseat_options_panel(SetupPageView& shell, ui::Ui& region);

// Start match can be pressed: the bank library is loaded, match play is
// available, no match preparation runs or is cancelling and nothing loads.
bool hotseat_start_enabled(const SetupPageView& shell);

// One original-look scheme chooser (kind 0 the option scheme at controls
// 1166 and 1037, 1 the weapon scheme at 1167 and 1039): its caption and a
// combo box of the data folder's scheme files. Choosing a file starts its
// load; the scheme in use stays until the load validates. While hovered or
// focused it writes its help into `help`.
void original_scheme_chooser(SetupPageView& shell, ui::Ui& region, const frontend::SetupLayout& layout,
                             std::uint8_t kind, std::optional<std::string>& help);

// For each filled slot in slot order, the id of the team library entry whose
// record equals the pool record byte for byte: the entry at the pool index's
// position first, else the only equal entry; a slot with none or several
// equal entries is skipped.
std::vector<std::uint64_t> library_team_id_for_slot(const SetupPageView& shell);

}  // namespace kx::client::setup
