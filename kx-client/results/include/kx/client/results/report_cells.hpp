// The small pieces every original-look results view is drawn with: a label in
// one of the four results faces, a text cell with its accessible name, the
// one-line series summary and the grid of cells laid out in columns.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kx/ui/paint/color.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::app {
class RoundSeries;
}
namespace kx::ui {
class Ui;
struct Response;
}  // namespace kx::ui

namespace kx::client::results {

struct ResultsTeam;

inline constexpr ui::Color32 kResultsBlack{0, 0, 0, 255};
inline constexpr ui::Color32 kResultsRed{255, 0, 0, 255};
inline constexpr ui::Color32 kResultsBlue{0, 0, 255, 255};

struct CellStyle {
    std::uint8_t font = 3;  // index into the results faces
    ui::Color32 colour = kResultsBlack;
};

// The text, the face's note and the face's coverage diagnostic, at most 512 bytes.
std::string original_font_description(std::uint8_t font, std::string_view text);
// The text in a child region clipped to `rect`; its id comes from the face,
// the rectangle's origin and the text.
ui::Response original_font_label(ui::Ui& ui, std::uint8_t font, ui::Rect rect, std::string_view text,
                                 ui::Color32 colour);
ui::Response original_text_cell(ui::Ui& ui, ui::Rect rect, std::string_view text, std::string_view name,
                                std::string_view description, CellStyle style);

std::string series_scoring_text(std::span<const ResultsTeam> teams, const app::RoundSeries* series);
void series_scoring_line(ui::Ui& ui, std::span<const ResultsTeam> teams, const app::RoundSeries* series,
                         ui::Pos2 origin, float width);

// Each column as wide as its widest cell in face 3 plus 12 points.
std::vector<float> report_column_widths(const ui::Ui& ui, std::span<const std::vector<std::string>> rows);
void results_report_view(ui::Ui& ui, std::span<const std::vector<std::string>> rows);

}  // namespace kx::client::results
