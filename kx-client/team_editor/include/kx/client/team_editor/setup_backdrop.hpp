// The still copy of the original setup dialog (template 149) behind the team
// details dialog: the tabs, the roster frames, the selected teams, the
// terrain preview, the two labels, the scheme rows, the first entries of the
// team pool and the start picture, in the places of the setup dialog. It
// only reads the setup and takes no input.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kx/ui/context/textures.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Ui;
}
namespace kx::client::frontend {
struct MenuPanel;
struct SetupLayout;
}  // namespace kx::client::frontend

namespace kx::client::team_editor {

struct TeamPageView;

// One team of the setup pool as the backdrop shows it.
struct SetupStillTeam {
    std::string name;
    bool selected = false;        // it sits in a roster slot
    std::int32_t difficulty = 0;  // negative no icon, 0 human, 1 to 100 computer
};

// What the backdrop reads of the setup this frame.
struct SetupStill {
    std::vector<SetupStillTeam> pool;
    // The scheme files' display names; absent while the scheme has no source.
    std::optional<std::string> weapon_scheme;
    std::optional<std::string> option_scheme;
    std::optional<ui::TextureHandle> terrain_preview;
    // Exactly one roster slot is filled, with a human team.
    bool distinct_team_names = false;
};

inline constexpr std::size_t kStillPoolRows = 4;

// The frame of team icon strip 244 for a difficulty: none for a negative one.
std::optional<std::uint32_t> still_icon_frame(std::int32_t difficulty);

// One picture or line of text of the two team lists.
struct StillIcon {
    std::uint32_t frame = 0;
    ui::Rect rect;
};
struct StillText {
    std::string text;
    ui::Pos2 at;  // top-left, or left edge and centre line for a list row
    bool centred_down = false;
};
struct StillSchemeRow {
    std::string caption;
    ui::Rect group;
    ui::Rect field;
    std::string file;
};

// Where everything but the tabs and the fixed pictures goes, in points.
struct SetupBackdropPlan {
    ui::Rect selected_list;  // the white list's bevel
    ui::Rect preview_frame;
    ui::Rect preview_area;
    ui::Rect revivo_label;
    ui::Rect victories_label;
    std::string revivo_caption;
    std::string victories_caption;
    std::vector<StillSchemeRow> schemes;
    ui::Rect pool_panel;
    ui::Rect pool_inner;           // the panel's clip
    std::vector<StillIcon> icons;  // the selected list's, then the pool panel's
    std::vector<StillText> texts;  // likewise: names, then header, new-team row and names
    ui::Pos2 start_picture;
    std::uint16_t start_image = 0;
};

SetupBackdropPlan plan_setup_backdrop(const SetupStill& still, const frontend::SetupLayout& layout,
                                      const frontend::MenuPanel& menu);

// Paints the copy into the 636 x 431 team panel at `origin`.
void setup_backdrop(const TeamPageView& view, ui::Ui& panel, ui::Pos2 origin);

}  // namespace kx::client::team_editor
