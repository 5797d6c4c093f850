// The HUD operation and the turn clock.
#include "kx/client/hotseat_match/hud/hud_labels.hpp"

#include <algorithm>
#include <array>
#include <variant>

#include <fmt/format.h>

#include "hud_painter.hpp"
#include "kx/client/hotseat_match/presentation/announcement_packets.hpp"
#include "kx/client/hotseat_match/presentation/frame_inputs.hpp"
#include "kx/client/hotseat_match/presentation/glyph_text.hpp"
#include "kx/client/hotseat_match/presentation/match_frame.hpp"
#include "kx/client/hotseat_match/resources/match_ui_art.hpp"
#include "kx/formats/font_style.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"

namespace kx::client::hotseat_match::hud {
namespace {

// The clock box's border colour by owner team 1 to 6.
constexpr std::array<ui::Color32, 6> kTeamBorders{
    ui::Color32::from_rgb(255, 128, 128), ui::Color32::from_rgb(128, 128, 255), ui::Color32::from_rgb(128, 255, 128),
    ui::Color32::from_rgb(255, 255, 128), ui::Color32::from_rgb(255, 128, 255), ui::Color32::from_rgb(128, 255, 255)};

// Takes `level` (16.16) of the channel away and rounds the amount taken up, so any level above 0
// lowers a nonzero channel by at least 1. For 255 at level 32768, (255 * 32768 + 65535) / 65536 is
// 128, which leaves 127.
std::uint8_t darken_channel(std::uint8_t c, std::int32_t level) {
    // The clamp keeps the result in 0 to 255: level 0 leaves the channel as it is and level 65536
    // gives exactly 0. The 64-bit type carries the product below.
    const std::int64_t f = std::clamp(level, 0, 65536);
    return static_cast<std::uint8_t>(c - (c * f + 65535) / 65536);
}

// The box picture: 0 unpainted, 1 border, 2 black.
std::uint8_t clock_box_cell(int r, int c) {
    // The top and bottom rows leave columns 0 and 55 unpainted, which rounds the corners.
    if (r == 0 || r == 41) return c >= 1 && c <= 54 ? 1 : 0;
    // One row further in, the border is two cells wide at each end, closing the step that the cut
    // corner leaves.
    if (r == 1 || r == 40) return c <= 1 || c >= 54 ? 1 : 2;
    return c == 0 || c == 55 ? 1 : 2;
}

}  // namespace

void paint_cell_runs(const ui::Painter& painter, ui::Pos2 origin, std::span<const CellRun> runs,
                     std::span<const ui::Color32> colours) {
    // A run's `end` is exclusive, so its width is end - start. `colours` must reach the highest
    // value used in the picture; entry 0 is never read for runs from `cell_runs`, which drops zero
    // cells.
    for (const CellRun& run : runs)
        painter.rect_filled(ui::Rect{{origin.x + run.start, origin.y + run.row},
                                     {origin.x + run.end, origin.y + run.row + 1.0f}},
                            {}, colours[run.value]);
}

ui::Color32 HudShade::darken(ui::Color32 c) const {
    return ui::Color32::from_rgb(darken_channel(c.r, fade), darken_channel(c.g, fade), darken_channel(c.b, fade));
}

const formats::BitmapFont* art_font(const resources::MatchUiArt* art, std::uint32_t role) {
    if (!art) return nullptr;
    // `kClockFonts` and `clock_fonts` are parallel: the index whose id matches the role selects
    // the slot. Both tables must keep the same order.
    for (std::size_t k = 0; k < resources::kClockFonts.size(); ++k)
        if (resources::kClockFonts[k].id == role) {
            const auto* font = std::get_if<std::shared_ptr<const formats::BitmapFont>>(&art->clock_fonts[k]);
            // A slot may hold a note instead of a font, or a null pointer; both give null here.
            // The returned pointer is borrowed from `art`.
            return font && *font ? font->get() : nullptr;
        }
    return nullptr;
}

const std::string* art_note(const resources::MatchUiArt* art, std::uint32_t role) {
    if (!art) return nullptr;
    // Null when the slot holds a font or no slot has the role, so callers need a text of their own
    // to fall back on.
    for (std::size_t k = 0; k < resources::kClockFonts.size(); ++k)
        if (resources::kClockFonts[k].id == role) return std::get_if<std::string>(&art->clock_fonts[k]);
    return nullptr;
}

const formats::BitmapFont* team_font(const HudResources& resources, std::uint32_t role) {
    if (!resources.team_fonts) return nullptr;
    const presentation::TeamFontEntry* entry = resources.team_fonts->entry(role);
    return entry && entry->font ? entry->font.get() : nullptr;
}

std::vector<std::uint8_t> darkened_palette(const formats::BitmapFont& font, const HudShade& shade) {
    // Darkens a copy, byte by byte, because the font itself is shared and must keep its colours
    // for other frames.
    std::vector<std::uint8_t> out(font.palette.size());
    for (std::size_t k = 0; k < out.size(); ++k) out[k] = darken_channel(font.palette[k], shade.fade);
    return out;
}

OperandSummary summarise(const ControllerOperands& operands) {
    OperandSummary s;
    for (std::size_t k = 0; k < operands.size(); ++k) {
        if (!operands[k]) {
            s.absent = true;
        } else if (k == 3 ? *operands[k] == 0 : *operands[k] != 0) {
            s.failed = true;
        }
    }
    return s;
}

ui::Rect widget_rect(ui::Rect piece, ui::Rect hud) {
    const ui::Rect r = piece.intersect(hud);
    return r.is_positive() ? r : hud;
}

void hud_widget(ui::Ui& ui, ui::Id id, ui::Rect rect, std::string label) {
    ui.interact_only(rect, id, ui::Sense::hover());
    // The label is copied here and moved only in the edit below, so the registration has to come
    // first.
    ui.ctx().register_widget(id, rect, ui::WidgetInfo::labelled(ui::WidgetType::Label, true, label));
    // A static text's node carries its text as the value; the HUD's pieces
    // are named by it as well, so a value of their own can follow.
    ui.ctx().edit_accessible_node(id, [&](ui::AccessNode& node) { node.label = std::move(label); });
}

void edit_node(ui::Ui& ui, ui::Id id, std::optional<std::string> value, std::optional<std::string> description) {
    // An argument of none leaves that field of the node untouched; it does not clear it.
    ui.ctx().edit_accessible_node(id, [&](ui::AccessNode& node) {
        if (value) node.value = std::move(*value);
        if (description) node.description = std::move(*description);
    });
}

ui::Pos2 clock_box_origin(ui::Rect hud, std::uint32_t raise) {
    // Signed 32-bit arithmetic, shifted towards minus infinity.
    const auto word = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(std::int64_t{270} * 65536 - std::int64_t{60} * std::int64_t{raise}));
    // With raise 0 the word is 270, so the box starts 9 points below the HUD's bottom edge, out of
    // sight. With raise 65536 it is 210, so the top lies 51 points above the edge and the 42-point
    // box ends 9 points above it.
    return {hud.min.x + 10.0f, hud.max.y - 480.0f + 219.0f + static_cast<float>(word >> 16)};
}

std::string clock_seconds(std::int32_t turn_time) {
    // A time at or below 0 shows 0: the rounding rule would give a negative
    // number for times past the end.
    if (turn_time <= 0) return "0";
    // Rounds up to whole seconds: 1 and 1000 ms show 1, 1001 ms shows 2. The sum is made in 64
    // bits so that a time near the 32-bit maximum cannot overflow.
    return fmt::format("{}", (std::int64_t{turn_time} + 999) / 1000);
}

ClockFont clock_font_role(std::int32_t t, const ControllerOperands& operands, bool reduce_flashing) {
    // No font rule covers a time below 0: it is drawn as 0 is.
    if (t <= 0) return {24, {}};
    const OperandSummary s = summarise(operands);
    // Changes every 250 ms: 4800 / 250 is 19, odd, and 4700 / 250 is 18, even.
    const bool odd = (t / 250) % 2 != 0;
    // Above 5 seconds, or with flashing reduced, the role is steady: 27 for a failed operand,
    // otherwise 25. The last 5 seconds alternate it with 26 or 24.
    if (t > 5000 || reduce_flashing) {
        if (s.failed) return {27, {}};
        // An absent operand leaves the role undecided, so the text is returned as the failure and
        // role 0 is not to be used.
        if (s.absent) return {0, kClockOperandText};
        return {25, {}};
    }
    if (s.failed) return {odd ? 26u : 27u, {}};
    if (s.absent) return {0, kClockOperandText};
    return {odd ? 24u : 25u, {}};
}

void paint_turn_clock(const HudPainter& h, const HudBaselineModel& m) {
    const ui::Rect box = ui::Rect::from_min_size(h.box, {56, 42});
    // The team number indexes the border table less 1, so the range test guards that access.
    // Without a valid owner the box is left out, but the digits are still tried.
    if (m.box_owner_present == 1 && m.box_owner_team >= 1 && m.box_owner_team <= 6) {
        const std::array<ui::Color32, 3> colours{ui::Color32::kBlack, h.shade.darken(kTeamBorders[m.box_owner_team - 1]),
                                                 h.shade.darken(ui::Color32::kBlack)};
        // The picture is constant, so its runs are found on the first call and kept; only the
        // colours change from frame to frame.
        static const std::vector<CellRun> runs = cell_runs(56, 42, clock_box_cell);
        paint_cell_runs(h.painter, h.box, runs, colours);
    }
    const std::string seconds = clock_seconds(m.turn_time_digits);
    // Draws the digits and yields none, or stops at the first obstacle and yields its text. A
    // failure does not end the function: the widget below is still made and carries that text.
    const auto failure = [&]() -> std::optional<std::string> {
        if (m.clock_owner_present != 1 || m.clock_owner == 0) return std::string(kNoClockOwnerText);
        const ClockFont choice = clock_font_role(m.turn_time_digits, m.operands, presentation::reduce_flashing_setting());
        if (!choice.failure.empty()) return std::string(choice.failure);
        const formats::BitmapFont* font = art_font(h.resources.art, choice.role);
        if (!font) {
            const std::string* note = art_note(h.resources.art, choice.role);
            return note ? *note : std::string(kClockFontText);
        }
        // Role 25 sets the height limit whichever role was chosen, so the limit stays the same
        // while the digits alternate between fonts.
        const formats::BitmapFont* initial = art_font(h.resources.art, 25);
        if (!initial) {
            const std::string* note = art_note(h.resources.art, 25);
            return note ? *note : std::string(kClockInitialFontText);
        }
        auto space = presentation::map_font_glyphs(*initial, " ");
        if (!space) return std::move(space.error());
        const std::vector<std::uint8_t> palette = darkened_palette(*font, h.shade);
        presentation::GlyphBoxStyle style;
        style.max_width = 64;
        // The lower bound of 1 keeps a negative extent from turning into a huge unsigned height.
        style.max_height = static_cast<std::uint32_t>(std::max(space->extent_height + 1, 1));
        style.palette = palette;
        // Moves the digits' centre from the middle of the box: to y 16 when the round clock shares
        // the box, else to y 22.
        const float d = m.round_clock_in_box != 0 ? -5.0f : 1.0f;
        auto painted = presentation::paint_centred_glyph_text(h.painter, *font, choice.role, seconds,
                                                              {h.box.x + 28.0f, h.box.y + 21.0f + d}, 1.0f, style);
        if (!painted) return std::move(painted.error());
        return std::nullopt;
    }();
    const ui::Id id = ui::Id::with_text(h.ui.id(), "match-baseline", "turn-clock");
    // A box that lies wholly below the HUD has no overlap with it, so its widget then takes the
    // whole HUD's rectangle.
    hud_widget(h.ui, id, widget_rect(box, h.hud), fmt::format("Turn time remaining: {} milliseconds", m.turn_time_text));
    edit_node(h.ui, id, seconds, failure);
}

void paint_hud_labels(ui::Ui& ui, ui::Rect hud, const HudBaselineModel& model, const HudShade& shade,
                      const HudResources& resources, const SceneWind& wind) {
    // Written as negated comparisons so that a NaN width or edge is rejected too.
    if (!(hud.width() > 0.0f) || !(hud.max.y > hud.min.y)) return;
    // `h` keeps references to `ui`, `shade` and `resources`, so it must not outlive this call.
    // White and the box corner are worked out once here for all four painters.
    const HudPainter h{ui,     hud,       ui.painter().with_clip_rect(hud), shade, resources,
                       shade.darken(ui::Color32::kWhite), clock_box_origin(hud, shade.raise)};
    if (model.turn_clock_shown) paint_turn_clock(h, model);
    paint_team_rows(h, model);
    paint_wind_bar(h, model, wind);
    paint_round_clock(h, model);
}

void paint_match_hud(const presentation::HudFrame& frame) {
    const presentation::MatchPresentation& p = frame.presentation;
    const std::array<std::uint32_t, 6> colours = presentation::team_colour_words(frame.core);
    // The model is complete before anything is drawn, and the painters take match values only from
    // it and from the wind passed beside it.
    const HudBaselineModel model = build_hud_baseline_model(frame.core, frame.status, colours);
    const HudShade shade{frame.levels.fade, frame.levels.whiteout, p.frame.hud_raise_level};
    // Both pointers are borrowed from the presentation, which has to stay alive until painting is
    // done.
    const HudResources resources{&p.team_fonts, p.hud_art.get()};
    const SceneWind wind{p.frame.scene_wind[0], p.frame.scene_wind[1], p.frame.scene_wind[2]};
    paint_hud_labels(frame.region, frame.view, model, shade, resources, wind);
    describe_replay_frame(p.frame.replay_frame_level, frame.region, frame.view, p.hud_art.get());
}

}  // namespace kx::client::hotseat_match::hud
