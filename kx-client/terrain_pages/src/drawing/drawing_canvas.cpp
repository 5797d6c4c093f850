// A pointer stroke lasts from its press to its release and becomes one
// undo step; a key dab commits at once. The keys of a frame are read
// without consuming them, each counting once, so a held key repeated by
// the system moves the cursor one step a frame.
#include "kx/client/terrain_pages/drawing/drawing_canvas.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "kx/client/terrain_editor/mask_texture.hpp"
#include "kx/client/terrain_work/terrain_jobs.hpp"
#include "kx/client/terrain_work/terrain_strokes.hpp"
#include "kx/client/terrain_work/terrain_work.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/scroll.hpp"
#include "kx/ui/style.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"
#include "kx/ui/widgets/label.hpp"

namespace kx::client::terrain_pages {

namespace {

namespace te = terrain_editor;

// The drawing's size as floats, for the conversions between canvas positions and drawing pixels in
// both directions.
constexpr float kCanvasPixelsX = static_cast<float>(te::kDrawingWidth);
constexpr float kCanvasPixelsY = static_cast<float>(te::kDrawingHeight);
constexpr std::int32_t kShiftStep = 8;

// What this frame's keys ask of the focused canvas.
struct CanvasKeys {
    // An offset in drawing pixels and not a position; canvas_keyboard adds it to the cursor and
    // clamps the sum.
    te::TerrainPoint step;
    bool undo = false;
    bool redo = false;
    bool brush = false;
};

// Reduces the frame's key presses to flags, so three repeats of one arrow still give one step and
// opposite arrows cancel out. Releases are ignored.
CanvasKeys read_canvas_keys(const ui::Context& ctx) {
    bool left = false, right = false, up = false, down = false, shift = false;
    CanvasKeys keys;
    ctx.with_input([&](ui::InputState& in) {
        shift = in.modifiers.shift;
        for (const ui::Event& e : in.events) {
            const auto* k = e.get_if<ui::Event::KeyEvent>();
            if (k == nullptr || !k->pressed) continue;
            const ui::Modifiers m = k->modifiers;
            // A press with the command modifier ends here whether it matched or not, so a command
            // with an arrow or with Space neither moves the cursor nor paints.
            if (m.command) {
                if (k->key == ui::Key::Z && !m.shift) keys.undo = true;
                // Shift with Z is redo, so the undo test above has to exclude shift or the same
                // press would ask for both.
                if (k->key == ui::Key::Y || (k->key == ui::Key::Z && m.shift)) keys.redo = true;
                continue;
            }
            switch (k->key) {
                case ui::Key::ArrowLeft: left = true; break;
                case ui::Key::ArrowRight: right = true; break;
                case ui::Key::ArrowUp: up = true; break;
                case ui::Key::ArrowDown: down = true; break;
                case ui::Key::Enter:
                // The jump passes over the shift test below: Shift pressed with Space or Enter
                // says nothing about the step through its event.
                case ui::Key::Space: keys.brush = true; continue;
                default: continue;
            }
            // The modifier of the press counts as well as the state read at the top, so a quick
            // Shift with an arrow keeps its long step even if Shift is up again by the end of the
            // frame.
            shift = shift || m.shift;
        }
    });
    const std::int32_t step = shift ? kShiftStep : 1;
    // With Shift, right and down together give a step of 8 on both axes; left and right together
    // give 0.
    keys.step = {(static_cast<std::int32_t>(right) - static_cast<std::int32_t>(left)) * step,
                 (static_cast<std::int32_t>(down) - static_cast<std::int32_t>(up)) * step};
    return keys;
}

// Positions run from 0 to one less than the size: -1 becomes 0, and the width itself becomes the
// last column.
te::TerrainPoint clamp_to_drawing(te::TerrainPoint p) {
    return {std::clamp(p.x, 0, std::int32_t{te::kDrawingWidth} - 1),
            std::clamp(p.y, 0, std::int32_t{te::kDrawingHeight} - 1)};
}

void paint_cursor(const ui::Painter& painter, ui::Rect canvas, te::TerrainPoint cursor) {
    // The added half puts the cross on the middle of its pixel. On a canvas drawn at half size,
    // column 10 lies at 10.5 times 0.5, so 5.25 from the left edge.
    const ui::Pos2 c{canvas.min.x + (static_cast<float>(cursor.x) + 0.5f) * canvas.width() / kCanvasPixelsX,
                     canvas.min.y + (static_cast<float>(cursor.y) + 0.5f) * canvas.height() / kCanvasPixelsY};
    // The wide black line goes first and the thin white one over it, so the cross stands out on
    // both solid and empty terrain. Its arms are 6 long at any canvas size.
    for (const ui::Stroke stroke : {ui::Stroke{3.0f, ui::Color32::kBlack}, ui::Stroke{1.0f, ui::Color32::kWhite}}) {
        painter.line_segment(c - ui::Vec2{6.0f, 0.0f}, c + ui::Vec2{6.0f, 0.0f}, stroke);
        painter.line_segment(c - ui::Vec2{0.0f, 6.0f}, c + ui::Vec2{0.0f, 6.0f}, stroke);
    }
}

// Follows one stroke through the frames: the start takes the focus, each frame with a position
// paints a piece, and the end commits the pending pieces together.
void canvas_pointer(const desktop::TerrainJobs& jobs, const ui::Response& r, ui::Rect canvas) {
    desktop::TerrainPanel& t = jobs.terrain;
    // The release that ends a drag is no click of its own: it only commits.
    const bool click = r.clicked && !t.stroke_active;
    if (click || (r.dragged && !t.stroke_active)) {
        r.request_focus();
        t.stroke_active = false;
    }
    // A click paints a single dab and commits it below in the same frame. Without a pointer
    // position nothing is painted, but the end of the stroke is still handled.
    if ((click || r.dragged) && r.pointer_pos) {
        const te::TerrainPoint at = canvas_pixel(canvas, *r.pointer_pos);
        // The first piece starts and ends at the same point. Later ones start where the last one
        // ended, so a fast pointer leaves a line and not separate dots. The last argument is false
        // because the piece stays pending until the release.
        desktop::apply_terrain_stroke(t, t.stroke_active ? t.last_stroke_point : at, at, false);
        t.stroke_active = true;
        t.last_stroke_point = at;
        t.drawing_cursor = at;
    }
    if (r.drag_released || r.clicked) {
        // Runs for a click as well as for a drag, so no painted piece stays pending after the
        // button is up.
        t.editor.commit_pending_stroke();
        t.stroke_active = false;
    }
}

// Called only while the canvas has the focus. The cursor moves before the other keys are acted on,
// so an arrow and Space in one frame paint at the new place.
void canvas_keyboard(const desktop::TerrainJobs& jobs, const ui::Ui& ui, const ui::Response& r) {
    desktop::TerrainPanel& t = jobs.terrain;
    // The rectangle is grown by half a pixel, so the canvas counts as wholly visible only with
    // that much room to the clip edge on every side.
    const ui::Rect grown = r.rect.expand(0.5f);
    const bool whole = ui.clip_rect().contains(grown.min) && ui.clip_rect().contains(grown.max);
    if (r.gained_focus || !whole) r.scroll_to_me(ui::kAlignNone);
    const CanvasKeys keys = read_canvas_keys(ui.ctx());
    // The sum is clamped in every frame, so steps past an edge are lost and not saved up for the
    // way back.
    t.drawing_cursor = clamp_to_drawing({t.drawing_cursor.x + keys.step.x, t.drawing_cursor.y + keys.step.y});
    if (keys.undo) {
        t.editor.undo_redo(true);
        jobs.refresh_terrain_drafts();
    }
    if (keys.redo) {
        t.editor.undo_redo(false);
        jobs.refresh_terrain_drafts();
    }
    // From and to are the same point, so a key press paints one dab at the cursor.
    if (keys.brush) desktop::apply_terrain_stroke(t, t.drawing_cursor, t.drawing_cursor, true);
}

}  // namespace

// Picks the largest size with the drawing's proportions that fits the width left, the region's
// width and its height less two spacings. It never enlarges past one unit a pixel, and no or
// negative room still gives a width of 1.
ui::Vec2 terrain_canvas_size(ui::Rect max, float available, float spacing) {
    const float h = std::max(max.height() - 2.0f * spacing, 1.0f);
    const float width = std::clamp(
        std::min({std::max(available, 0.0f), max.width(), h * kCanvasPixelsX / kCanvasPixelsY}), 1.0f, kCanvasPixelsX);
    return {width, width * kCanvasPixelsY / kCanvasPixelsX};
}

// The inverse of the placing in paint_cursor: at half size an offset of 5.25 gives 10.5 and so
// column 10. A point outside the canvas lands on the nearest edge pixel, so a drag that leaves the
// canvas goes on along its border.
te::TerrainPoint canvas_pixel(ui::Rect canvas, ui::Pos2 p) {
    const auto along = [](float offset, float length, float pixels) {
        // The value is limited while it is still a float, because converting one too large for the
        // integer type is undefined. The lower bound on the length avoids a division by zero.
        return static_cast<std::int32_t>(
            std::clamp(std::floor(offset / std::max(length, 1e-6f) * pixels), -1.0f, pixels));
    };
    return clamp_to_drawing({along(p.x - canvas.min.x, canvas.width(), kCanvasPixelsX),
                             along(p.y - canvas.min.y, canvas.height(), kCanvasPixelsY)});
}

// Brings the mask texture up to date first, then handles input and paints the cursor last. The
// cross therefore shows this frame's position, while a stroke made now reaches the texture at a
// later drawing.
void terrain_drawing_canvas(const desktop::TerrainJobs& jobs, ui::Ui& ui) {
    desktop::TerrainPanel& t = jobs.terrain;
    const ui::Context& ctx = ui.ctx();
    if (!t.editor.current) {
        ui::Label(ui::WidgetText(kCanvasNoDocumentText)).ui(ui);
        return;
    }
    // The size limit is tested first, so the mask is not built on a device whose textures are
    // narrower than the drawing.
    if (desktop::texture_size_limit(ctx) < te::kDrawingWidth ||
        !te::terrain_editor_mask_texture(t.editor, t.mask, ctx) || !t.mask.texture) {
        ui::Label(ui::WidgetText(kCanvasTextureLimitText)).ui(ui);
        return;
    }
    const ui::Vec2 size = terrain_canvas_size(ui.max_rect(), ui.available_width(), ui.style().item_spacing.y);
    const auto [rect, response] = ui.allocate_exact_size(size, ui::Sense::click_and_drag());
    ctx.register_widget(
        response.id, rect,
        ui::WidgetInfo::labelled(ui::WidgetType::Image, response.interactive, std::string(kCanvasLabel)));
    ui.painter().image(t.mask.texture->id(), rect, ui::Rect{{0, 0}, {1, 1}}, ui::Color32::kWhite);

    // A disabled canvas still shows the drawing and the cursor but takes no strokes or keys.
    if (ui.enabled()) {
        canvas_pointer(jobs, response, rect);
        if (response.has_focus()) canvas_keyboard(jobs, ui, response);
    }
    paint_cursor(ui.painter(), rect, t.drawing_cursor);
}

}  // namespace kx::client::terrain_pages
