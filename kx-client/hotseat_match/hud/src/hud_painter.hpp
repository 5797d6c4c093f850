// What the four HUD painters share: the painter clipped to the HUD, the
// darkening, the cell pictures painted as runs, the font slots, the
// operand tests and the widget every piece makes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kx/client/hotseat_match/hud/hud_labels.hpp"
#include "kx/ui/id.hpp"
#include "kx/ui/painter.hpp"

namespace kx::formats {
struct BitmapFont;
}
namespace kx::ui {
struct AccessNode;
}

namespace kx::client::hotseat_match::hud {

struct HudPainter {
    ui::Ui& ui;
    ui::Rect hud;
    ui::Painter painter;  // clipped to the HUD
    const HudShade& shade;
    const HudResources& resources;
    ui::Color32 white;  // darkened
    ui::Pos2 box;       // the clock box's top-left corner
};

// One run of equal nonzero cells within a row of a cell picture.
struct CellRun {
    std::int16_t row = 0, start = 0, end = 0;
    std::uint8_t value = 0;
};
// The runs of a picture, found once by walking its cells.
template <class Cell>
std::vector<CellRun> cell_runs(int width, int height, Cell&& cell) {
    std::vector<CellRun> runs;
    for (int r = 0; r < height; ++r) {
        int c = 0;
        while (c < width) {
            const std::uint8_t v = cell(r, c);
            int end = c + 1;
            while (end < width && cell(r, end) == v) ++end;
            if (v != 0)
                runs.push_back({static_cast<std::int16_t>(r), static_cast<std::int16_t>(c),
                                static_cast<std::int16_t>(end), v});
            c = end;
        }
    }
    return runs;
}
// Each run as one 1-point-high rectangle; `colours[v]` paints value v.
void paint_cell_runs(const ui::Painter& painter, ui::Pos2 origin, std::span<const CellRun> runs,
                     std::span<const ui::Color32> colours);

// The font of an art slot (roles 1 to 8 and 16 to 27), and its note.
const formats::BitmapFont* art_font(const resources::MatchUiArt* art, std::uint32_t role);
const std::string* art_note(const resources::MatchUiArt* art, std::uint32_t role);
// The font of a team role 9 to 15.
const formats::BitmapFont* team_font(const HudResources& resources, std::uint32_t role);

std::vector<std::uint8_t> darkened_palette(const formats::BitmapFont& font, const HudShade& shade);

struct OperandSummary {
    bool failed = false;
    bool absent = false;
};
OperandSummary summarise(const ControllerOperands& operands);

// The intersection of `piece` with the HUD, or the whole HUD when the two
// do not overlap.
ui::Rect widget_rect(ui::Rect piece, ui::Rect hud);
// A widget that senses neither clicks nor drags, registered with `label`.
void hud_widget(ui::Ui& ui, ui::Id id, ui::Rect rect, std::string label);
void edit_node(ui::Ui& ui, ui::Id id, std::optional<std::string> value, std::optional<std::string> description);

void paint_turn_clock(const HudPainter& h, const HudBaselineModel& model);
void paint_team_rows(const HudPainter& h, const HudBaselineModel& model);
void paint_wind_bar(const HudPainter& h, const HudBaselineModel& model, const SceneWind& wind);
void paint_round_clock(const HudPainter& h, const HudBaselineModel& model);

}  // namespace kx::client::hotseat_match::hud
