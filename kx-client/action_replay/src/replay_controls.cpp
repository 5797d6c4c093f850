// The action replay's transport bar, drawn on a floating layer of its own
// over the page and rebuilt from the status every frame.
#include "kx/client/action_replay/replay_controls.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include <fmt/format.h>

#include "kx/client/match_runtime/hotseat_runtime.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/layer.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/style.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"

namespace kx::client::action_replay {

namespace {

using Request = ActionReplayControlRequest;

// Lays out and paints the replay bar along the bottom of the page and returns the request of the
// clicked control, which the caller must carry out. The status becomes a table of control rows,
// their captions are measured in the page's button font, and the widths decide the columns and
// cells. The rectangle query and the drawing call share that measuring, so equal inputs give the
// same bar in both. Nothing is stored here between frames; widget ids derive from the page's id,
// which lets focus follow a control from frame to frame.
constexpr float kMargin = 8.0f;
constexpr float kGap = 6.0f;
constexpr float kStrip = 3.0f;
constexpr float kCaptionMargin = 24.0f;
constexpr float kCaptionInset = 3.0f;

const ui::Color32 kBlack = ui::Color32::from_rgba(0, 0, 0, 255);
const ui::Color32 kGrey = ui::Color32::from_rgba(157, 157, 157, 255);
const ui::Color32 kWhite = ui::Color32::from_rgba(255, 255, 255, 255);

constexpr std::string_view kPlaybackDescription =
    "Change replay playback. The live match remains frozen. Hold Space to fast-forward.";

// One row of the control table as the status makes it.
struct ControlRow {
    // The caption is painted and measured for the layout, while the accessible text names the
    // control for assistive technology.
    std::string_view caption;
    std::string_view accessible;
    std::string_view description;
    Request request;
    bool enabled = true;
};

// The order of the rows is relied on elsewhere: Return must stay last, because the last index
// takes the initial focus and wins over other clicks, and column_count pairs widths by index. For
// the two toggles the request's flag is the state wanted after the click, so a playing replay
// offers Pause with true and a paused one offers Play with false.
std::array<ControlRow, kTransportControls> control_rows(const desktop::ActionReplayStatus& s) {
    // Playback controls wait for the preparation to end; Save and Return stay enabled throughout.
    const bool ready = !s.preparing;
    return {{
        {s.paused ? "Play" : "Pause", s.paused ? "Play replay" : "Pause replay", kPlaybackDescription,
         {Request::Kind::Command, 3, !s.paused}, ready},
        {s.quarter_speed ? "1x speed" : "1/4 speed", s.quarter_speed ? "Normal replay speed" : "Quarter-speed replay",
         kPlaybackDescription, {Request::Kind::Command, 4, !s.quarter_speed}, ready},
        {"To end", "Fast-forward to end", kPlaybackDescription, {Request::Kind::Command, 5, false}, ready},
        {"Save replay", "Save action replay to file", "Save this action replay to the user replays folder.",
         {Request::Kind::Save, 0, false}, true},
        {"Return", "Return to live match (Escape)", "Return immediately to the live match. Keyboard: Escape.",
         {Request::Kind::Command, 2, false}, true},
    }};
}

// Picks the largest of 5, 3, 2 or 1 columns whose test passes, and never 0, since the layout
// divides by the result. Widths already include the caption margin. With widths 100, 100, 80, 110,
// 120 and an inner width of 400, five columns need 510 + 24 = 534 and fail, while three need 110 +
// 120 + 80 + 12 = 322 and pass.
std::uint32_t column_count(float inner, const std::array<float, kTransportControls>& w) {
    float sum = 0.0f;
    for (const float x : w) sum += x;
    if (sum + 24.0f <= inner) return 5;
    // Cells fill row by row, so in three columns controls 0 and 3 share the first, 1 and 4 the
    // second, and 2 stands alone. The added 24, 12 and 6 are the gaps between columns and must
    // follow kGap.
    if (std::max(w[0], w[3]) + std::max(w[1], w[4]) + w[2] + 12.0f <= inner) return 3;
    if (2.0f * *std::max_element(w.begin(), w.end()) + 6.0f <= inner) return 2;
    return 1;
}

void status_line(ui::Ui& layer, ui::Id transport, ui::Rect line, ui::FontId font,
                 const desktop::ActionReplayStatus& status, std::string_view notice) {
    const std::string_view caption = transport_caption(status);
    // A notice is appended to the caption instead of replacing it, so the playback state stays
    // visible.
    const std::string text = notice.empty() ? std::string(caption) : fmt::format("{} · {}", caption, notice);
    (void)ui::paint_aligned_text(layer.painter().with_clip_rect(line), {line.min.x, line.center().y},
                                 ui::kTextAlignLeftCenter, text, font, kWhite);
    const ui::Id id = ui::Id::child_str(transport, "state");
    const ui::Response r = layer.interact(line, id, ui::Sense::hover());
    const ui::Context& ctx = layer.ctx();
    ctx.register_widget(id, line, ui::WidgetInfo::labelled(ui::WidgetType::Label, true, text));
    // The notice takes the place of the status text in the description for as long as there is
    // one.
    const std::string description = notice.empty() ? status.text : std::string(notice);
    ctx.edit_accessible_node(id, [&](ui::AccessNode& n) {
        n.label = text;
        n.description = description;
        // Polite and atomic: a change is announced without interrupting speech, and the line is
        // read as a whole.
        n.live = ui::Live::Polite;
        n.live_atomic = true;
    });
    (void)r.set_accessible_text(description);
}

void progress_strip(ui::Ui& layer, ui::Id transport, ui::Rect strip, const desktop::ActionReplayStatus& status) {
    const ui::Painter& painter = layer.painter();
    painter.rect_filled(strip, ui::CornerRadius{}, kGrey);
    // Guards the division below against a zero total, and ignores tick counts while preparing.
    const bool measured = status.total_ticks > 0 && !status.preparing;
    // Clamped so the fill cannot run past the strip; the label still prints the unclamped count.
    const std::uint64_t shown = std::min(status.played_ticks, status.total_ticks);
    if (measured) {
        // 150 of 600 ticks on a strip 400 wide gives 0.25 and a fill of 100.
        const double fraction = static_cast<double>(shown) / static_cast<double>(status.total_ticks);
        const float width = static_cast<float>(static_cast<double>(strip.width()) * fraction);
        painter.rect_filled(ui::Rect::from_min_size(strip.min, {width, kStrip}), ui::CornerRadius{}, kWhite);
    }
    const ui::Id id = ui::Id::child_str(transport, "progress");
    (void)layer.interact(strip, id, ui::Sense::hover());
    const std::string label =
        status.preparing ? std::string("Preparing the recorded action…")
                         : fmt::format("Recorded ticks: {} / {}", status.played_ticks, status.total_ticks);
    const ui::Context& ctx = layer.ctx();
    ctx.register_widget(id, strip, ui::WidgetInfo::labelled(ui::WidgetType::Label, true, label));
    ctx.edit_accessible_node(id, [&](ui::AccessNode& n) {
        n.label = label;
        // Replaces the label role given at registration, so the strip is exposed as a progress
        // indicator.
        n.role = ui::Role::ProgressIndicator;
        if (measured) {
            n.numeric_range = ui::NumericRange{0.0, static_cast<double>(status.total_ticks), 0.0};
            n.numeric_value = static_cast<double>(shown);
        } else {
            // Without a measured total the node carries no range or value, so no false position is
            // reported.
            n.numeric_range.reset();
            n.numeric_value.reset();
        }
        n.description = status.preparing
                            ? "Preparing the recorded action. Return or Escape cancels immediately."
                            : "Recorded action progress. Hold Space to fast-forward; release to resume normal "
                              "playback.";
    });
}

// One control; true when it was enabled and clicked this pass.
bool control(ui::Ui& layer, ui::Id transport, std::size_t index, ui::Rect cell,
             const std::shared_ptr<const ui::Galley>& caption, const ControlRow& row) {
    ui::UiOptions options;
    options.id = ui::Id::with_number_text_number(transport, "control", index);
    options.max_rect = cell;
    ui::Ui child = layer.new_child(options);
    // A disabled layer disables every control, whatever its row says.
    const bool enabled = layer.enabled() && row.enabled;
    child.set_enabled(enabled);
    // The id comes from the index, not the caption, so a button keeps its identity and focus when
    // Pause turns into Play.
    const ui::Response r = child.interact(cell, ui::Id::with(transport, std::uint64_t{index}), ui::Sense::clickable());
    const ui::Context& ctx = child.ctx();
    ctx.register_widget(r.id, cell, ui::WidgetInfo::labelled(ui::WidgetType::Button, enabled, std::string(row.accessible)));
    ctx.edit_accessible_node(r.id, [&](ui::AccessNode& n) { n.description = std::string(row.description); });
    const bool focused = r.has_focus();
    const ui::Painter& painter = child.painter();
    // Focus shows as a thicker white outline; hovering alone only turns the thin one white.
    painter.add(ui::Shape{ui::Shape::Rect{cell, ui::CornerRadius{}, kBlack,
                                          ui::Stroke{focused ? 2.0f : 1.0f, focused || r.hovered ? kWhite : kGrey},
                                          ui::StrokeKind::Middle}});
    // The caption measured for the layout is the one painted, centred on the cell.
    const ui::Vec2 size = caption->rect.size();
    const ui::Pos2 at{cell.center().x - size.x * 0.5f, cell.center().y - size.y * 0.5f};
    painter.with_clip_rect(cell.shrink(kCaptionInset)).add(ui::Shape::Text{at, caption, enabled ? kWhite : kGrey, {}});
    // Return takes the focus only when nothing else holds it, so the keyboard starts on the way
    // out and a focus held elsewhere is not stolen.
    if (index == kTransportControls - 1 && !ctx.focused()) r.request_focus();
    (void)r.set_accessible_text(row.accessible);
    return enabled && r.clicked;
}

}  // namespace

// The order of the tests is the priority: a replay paused at quarter speed reads "Replay paused",
// and preparing hides every other state.
std::string_view transport_caption(const desktop::ActionReplayStatus& s) {
    if (s.preparing) return "Preparing replay…";
    if (s.fast_forwarding) return "Replay fast-forwarding";
    if (s.paused) return "Replay paused";
    if (s.quarter_speed) return "Replay · 1/4 speed";
    return "Replay · 1x speed";
}

// The views outlive the local rows only because the captions are string literals; a caption built
// at run time would dangle here.
std::array<std::string_view, kTransportControls> control_captions(const desktop::ActionReplayStatus& status) {
    const auto rows = control_rows(status);
    std::array<std::string_view, kTransportControls> captions;
    for (std::size_t i = 0; i < kTransportControls; ++i) captions[i] = rows[i].caption;
    return captions;
}

// Places the bar against the page's bottom edge, centred, for a text height h and the padded
// caption widths. With h = 16 and one row, the row is 30 high and the bar 16 + 31 + 30 = 77; a
// second row adds 30 and a gap of 6, making 113.
TransportLayout transport_layout(ui::Rect page, float h, const std::array<float, kTransportControls>& widths) {
    TransportLayout out;
    const float width = std::min(page.width(), 760.0f + 4.0f * h);
    // Kept at 1 or more, so a very narrow page does not produce a negative width.
    const float inner = std::max(width - 2.0f * kMargin, 1.0f);
    out.columns = column_count(inner, widths);
    // Rounds up: five controls in three columns give (5 + 2) / 3 = 2 rows.
    out.rows = (static_cast<std::uint32_t>(kTransportControls) + out.columns - 1) / out.columns;
    out.row_height = std::max(h + 14.0f, 30.0f);
    const auto rows = static_cast<float>(out.rows);
    // The 31 is the 23 above the first row, not counting the text height, plus the bottom margin
    // of 8. A change to the strip's or the cells' offsets below must be matched here.
    const float height = h + 31.0f + rows * out.row_height + (rows - 1.0f) * kGap;
    const float x0 = page.center().x - width / 2.0f;
    const float y0 = page.max.y - height;
    out.bar = ui::Rect::from_min_size({x0, y0}, {width, height});
    out.status_line = ui::Rect::from_min_max({x0 + kMargin, y0 + kMargin}, {x0 + kMargin + inner, y0 + kMargin + h});
    out.progress_strip = ui::Rect::from_min_max({x0 + kMargin, y0 + 14.0f + h}, {x0 + kMargin + inner, y0 + 17.0f + h});
    const auto columns = static_cast<float>(out.columns);
    // All cells are equally wide whatever their captions: an inner width of 808 in five columns
    // gives (808 - 24) / 5 = 156.8.
    const float cell = (inner - (columns - 1.0f) * kGap) / columns;
    for (std::size_t i = 0; i < kTransportControls; ++i) {
        const auto column = static_cast<float>(i % out.columns);
        const auto row = static_cast<float>(i / out.columns);
        out.cells[i] = ui::Rect::from_min_size(
            {x0 + kMargin + column * (cell + kGap), y0 + 23.0f + h + row * (out.row_height + kGap)},
            {cell, out.row_height});
    }
    return out;
}

namespace {

// The bar laid out for the page's button font, with the controls' captions.
struct MeasuredBar {
    ui::FontId font;
    // Kept after measuring so that the drawing paints these same galleys without laying the text
    // out again.
    std::array<std::shared_ptr<const ui::Galley>, kTransportControls> captions;
    TransportLayout layout;
};

MeasuredBar measured_bar(const ui::Ui& page, ui::Rect page_rect, const std::array<ControlRow, kTransportControls>& rows) {
    MeasuredBar out{ui::TextStyle(ui::TextStyle::Kind::Button).resolve(std::cref(page.style().text_styles)), {}, {}};
    const ui::Fonts& fonts = page.fonts();
    // A fixed sample word sets the text height, so the bar's height does not depend on which
    // captions are showing.
    const float h = fonts.layout_no_wrap("Replay", out.font, kWhite)->rect.height();
    std::array<float, kTransportControls> widths{};
    for (std::size_t i = 0; i < kTransportControls; ++i) {
        // Matches the test used when the control is drawn, because the colour is laid into the
        // galley here.
        const bool enabled = page.enabled() && rows[i].enabled;
        out.captions[i] = fonts.layout_no_wrap(std::string(rows[i].caption), out.font, enabled ? kWhite : kGrey);
        widths[i] = out.captions[i]->rect.width() + kCaptionMargin;
    }
    out.layout = transport_layout(page_rect, h, widths);
    return out;
}

}  // namespace

// Measures without drawing, and gives nothing under the same condition that makes
// action_replay_controls draw nothing.
std::optional<ui::Rect> action_replay_controls_rect(const ui::Ui& page, ui::Rect page_rect,
                                                    const desktop::ActionReplayStatus& status) {
    if (!status.shown || !page_rect.is_positive()) return std::nullopt;
    return measured_bar(page, page_rect, control_rows(status)).layout.bar;
}

ActionReplayControlRequest action_replay_controls(ui::Ui& page, ui::Rect page_rect,
                                                  const desktop::ActionReplayStatus& status, std::string_view notice) {
    if (!status.shown || !page_rect.is_positive()) return {};
    const auto rows = control_rows(status);
    const MeasuredBar measured = measured_bar(page, page_rect, rows);
    const ui::FontId& font = measured.font;
    const auto& captions = measured.captions;
    const TransportLayout& layout = measured.layout;

    const ui::Id transport = ui::Id::child_str(page.id(), "action-replay-modern-transport");
    const ui::LayerId layer_id = ui::LayerId::floating(transport);
    page.ctx().register_floating_area(layer_id, layout.bar);
    ui::UiOptions options;
    options.id = transport;
    options.layer = layer_id;
    options.max_rect = page_rect;
    ui::Ui layer = page.new_child(options);
    // The layer floats above the page but is still cut to the page's own clip.
    layer.set_clip_rect(page_rect.intersect(page.clip_rect()));

    // Painted first, so the text, strip and controls land on top of the background.
    layer.painter().add(ui::Shape{ui::Shape::Rect{layout.bar, ui::CornerRadius{}, kBlack, ui::Stroke{1.0f, kGrey},
                                                  ui::StrokeKind::Middle}});
    status_line(layer, transport, layout.status_line, font, status, notice);
    progress_strip(layer, transport, layout.progress_strip, status);
    // Stays at its default kind when nothing is clicked, which is what the loop tests for.
    Request request;
    for (std::size_t i = 0; i < kTransportControls; ++i) {
        // A click does not end the loop, since the remaining controls must still be drawn this
        // frame.
        if (!control(layer, transport, i, layout.cells[i], captions[i], rows[i])) continue;
        // The first click stands, unless Return comes later in the same pass.
        if (request.kind == Request::Kind::None || i == kTransportControls - 1) request = rows[i].request;
    }
    return request;
}

}  // namespace kx::client::action_replay
