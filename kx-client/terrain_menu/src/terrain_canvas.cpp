// The canvas's strokes go to the editor model, which does the pixel work
// and keeps the snapshot a drag is undone to. This file is compiled without
// floating-point contraction so the square's row ends are the same on every
// machine (the build compiles everything so).
#include "kx/client/terrain_menu/terrain_canvas.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "kx/client/terrain_work/terrain_drafts.hpp"
#include "kx/client/terrain_work/terrain_work.hpp"

namespace kx::client::terrain_menu {

using terrain_editor::TerrainPoint;

// Turns a size of 1 to 100 percent into a radius of 1 to 80 pixels, and the added 50 rounds to the
// nearest. Size 50 gives 4050 / 100 = 40 and size 1 gives 130 / 100 = 1, so the radius never
// reaches 0.
std::uint16_t brush_radius_of(std::int32_t size_percent) {
    const std::int32_t size = std::clamp(size_percent, 1, 100);
    return static_cast<std::uint16_t>((size * 80 + 50) / 100);
}

// Gives the area swept by a square of side 2r + 1 moved from one point to the other, as one span
// per row. For each row it finds the part of the path whose centre lies within r rows of it, then
// widens that part's x range by r. From (10,10) to (20,20) with r = 2, row 15 takes t from 0.3 to
// 0.7, x from 13 to 17, and so the span 11 to 19.
std::vector<SquareRow> square_stroke_rows(TerrainPoint from, TerrainPoint to, std::int32_t half_side) {
    const std::int64_t r = half_side;
    const std::int64_t x1 = from.x, y1 = from.y, x2 = to.x, y2 = to.y;
    // Only the rows are cut to the canvas here. The left and right ends may lie outside it.
    const std::int64_t first = std::max<std::int64_t>(0, std::min(y1, y2) - r);
    const std::int64_t last = std::min<std::int64_t>(kLandscapeHeight - 1, std::max(y1, y2) + r);
    std::vector<SquareRow> rows;
    // A path wholly above or below the canvas has no rows, and the count reserved below would be
    // negative.
    if (first > last) return rows;
    rows.reserve(static_cast<std::size_t>(last - first + 1));
    const double dx = static_cast<double>(x2 - x1);
    for (std::int64_t y = first; y <= last; ++y) {
        double ta = 0.0;
        double tb = 1.0;
        // A level path or a single point has no y distance to divide by. There the whole path, t
        // from 0 to 1, touches each row.
        if (y1 != y2) {
            const double dy = static_cast<double>(y2 - y1);
            const double t0 = static_cast<double>(y - r - y1) / dy;
            const double t1 = static_cast<double>(y + r - y1) / dy;
            ta = std::max(std::min(t0, t1), 0.0);
            tb = std::min(std::max(t0, t1), 1.0);
            if (ta > tb) continue;
        }
        const double xa = static_cast<double>(x1) + ta * dx;
        const double xb = static_cast<double>(x1) + tb * dx;
        const auto left = static_cast<std::int64_t>(std::round(std::min(xa, xb))) - r;
        const auto right = static_cast<std::int64_t>(std::round(std::max(xa, xb))) + r;
        rows.push_back(
            {static_cast<std::int32_t>(y), static_cast<std::int32_t>(left), static_cast<std::int32_t>(right)});
    }
    return rows;
}

void stroke_terrain_canvas(desktop::TerrainPanel& terrain, bool job_busy, TerrainPoint from, TerrainPoint to,
                           std::uint16_t radius, bool erase, bool square) {
    // A stroke made while the worker has a job is dropped without a notice.
    if (job_busy) return;
    // Starts as success, so a square with no rows on the canvas is not an error.
    std::expected<void, std::string> done;
    if (!square) {
        done = terrain.editor.stroke(from, to, radius, erase);
    } else {
        // The first row that fails ends the stroke, and the rows sent before it are not taken back
        // here.
        for (const SquareRow& row : square_stroke_rows(from, to, radius)) {
            done = terrain.editor.stroke({row.left, row.y}, {row.right, row.y}, 1, erase);
            if (!done) break;
        }
    }
    if (!done) {
        terrain.notice = std::move(done.error());
        return;
    }
    // The draft takes over the document's drawing mode, so that a later edit made from the draft
    // does not bring back an older one.
    if (terrain.editor.current) terrain.draft.drawing_mode = terrain.editor.current->settings.drawing_mode;
    desktop::sync_family_centre(terrain);
}

void commit_canvas_strokes(desktop::TerrainPanel& terrain) {
    terrain.editor.commit_pending_stroke();
    terrain.stroke_active = false;
}

// Centres the largest rectangle of the landscape's aspect in the band. A band of negative size
// counts as empty.
ui::Rect canvas_rect_in(ui::Rect band) {
    const float w = std::max(band.width(), 0.0f);
    const float h = std::max(band.height(), 0.0f);
    const float aspect = static_cast<float>(kLandscapeWidth) / static_cast<float>(kLandscapeHeight);
    const float width = std::min(w, h * aspect);
    const float height = width / aspect;
    const ui::Pos2 c = band.center();
    return {{c.x - 0.5f * width, c.y - 0.5f * height}, {c.x + 0.5f * width, c.y + 0.5f * height}};
}

// Points outside the canvas give the nearest edge pixel, so a drag that leaves it goes on along
// the edge. The tiny minimum size avoids a division by zero.
TerrainPoint canvas_pixel(ui::Rect canvas, ui::Pos2 point) {
    const double w = std::max(canvas.width(), 1e-6f);
    const double h = std::max(canvas.height(), 1e-6f);
    const double fx = std::floor((point.x - canvas.min.x) / w * kLandscapeWidth);
    const double fy = std::floor((point.y - canvas.min.y) / h * kLandscapeHeight);
    return {static_cast<std::int32_t>(std::clamp(fx, 0.0, double(kLandscapeWidth - 1))),
            static_cast<std::int32_t>(std::clamp(fy, 0.0, double(kLandscapeHeight - 1)))};
}

TerrainPoint move_canvas_cursor(TerrainPoint cursor, std::int32_t dx, std::int32_t dy) {
    return {std::clamp(cursor.x + dx * kCursorStep, 0, kLandscapeWidth - 1),
            std::clamp(cursor.y + dy * kCursorStep, 0, kLandscapeHeight - 1)};
}

// Cycles through one, two and three dots, three changes a second: 0.5 seconds gives floor(1.5) = 1
// and so two dots. Adding 3 before the second remainder keeps the count in 1 to 3 for a negative
// time too.
std::string busy_canvas_text(double seconds) {
    const auto dots = static_cast<std::int64_t>(std::floor(seconds * 3.0));
    const std::int64_t count = ((dots % 3) + 3) % 3 + 1;
    return "Preparing terrain" + std::string(static_cast<std::size_t>(count), '.');
}

}  // namespace kx::client::terrain_menu
