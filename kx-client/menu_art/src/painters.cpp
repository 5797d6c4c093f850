// The sheet painters.
#include "kx/client/menu_art/painters.hpp"

#include <algorithm>
#include <cmath>

#include "kx/client/menu_art/sprites.hpp"

namespace kx::client::menu_art {

namespace {

// Sprite cells and water are turned into textured rectangles collected in a MeshBatch. Positions
// are scaled by the batch's scale and shifted by its origin, and cell_uv picks the part of the
// atlas to show. Single rectangles go through push_textured_rect and wave rows through
// push_textured_row; both obtain their mesh from mesh_for, which joins consecutive rectangles of
// one texture. The order of calls is therefore the order of the meshes.
ui::Rect cell_uv(const Sheet& sheet, const menu::Tex& tex, std::uint32_t frame, bool mirror) {
    // Counts of zero are raised to 1 so the divisions below are defined. Frame numbers wrap: frame
    // 17 of 10 frames in 4 columns is k = 7, column 3, row 1.
    const std::uint32_t n = std::max<std::uint32_t>(static_cast<std::uint32_t>(sheet.frames.size()), 1);
    const std::uint32_t k = frame % n;
    const std::uint32_t columns = std::max<std::uint32_t>(sheet.columns, 1);
    const std::uint32_t col = k % columns, row = k / columns;
    float u0 = static_cast<float>(col * sheet.cell_width) / tex.size.x;
    float u1 = static_cast<float>((col + 1) * sheet.cell_width) / tex.size.x;
    const float v0 = static_cast<float>(row * sheet.cell_height) / tex.size.y;
    const float v1 = static_cast<float>((row + 1) * sheet.cell_height) / tex.size.y;
    // Swapping the horizontal texture edges flips the picture while the rectangle stays where it
    // is.
    if (mirror) std::swap(u0, u1);
    return {{u0, v0}, {u1, v1}};
}

// Room for `count` more rectangles, growing at least twofold so rows added
// one after another stay amortised.
void reserve_rects(ui::Mesh& mesh, std::size_t count) {
    auto grow = [](auto& v, std::size_t more) {
        if (v.size() + more > v.capacity()) v.reserve(std::max(v.size() + more, 2 * v.capacity()));
    };
    grow(mesh.vertices, 4 * count);
    grow(mesh.indices, 6 * count);
}

// The mesh the next rectangle of the texture goes into: the last one, or a
// new one with the room its place in the batch took last time.
ui::Mesh& mesh_for(MeshBatch& batch, ui::TextureId texture) {
    // Only the last mesh is considered. Joining an earlier one with the same texture would change
    // what lies on top, so textures A, B, A make three meshes.
    if (!batch.meshes.empty() && batch.meshes.back().texture_id == texture) return batch.meshes.back();
    ui::Mesh& mesh = batch.meshes.emplace_back();
    mesh.texture_id = texture;
    const std::size_t k = batch.meshes.size() - 1;
    if (k < batch.spare.size() && batch.spare[k].vertices.capacity() > 0) {
        mesh.vertices = std::move(batch.spare[k].vertices);
        mesh.indices = std::move(batch.spare[k].indices);
        // Clearing drops the old contents but keeps the capacity, which is the point of reusing
        // the spare buffers.
        mesh.vertices.clear();
        mesh.indices.clear();
    } else if (batch.meshes.size() <= batch.room.size()) {
        const auto [vertices, indices] = batch.room[batch.meshes.size() - 1];
        mesh.vertices.reserve(vertices);
        mesh.indices.reserve(indices);
    }
    return mesh;
}

// A row of tiles `width` apart from x while left of `end`, each on a device
// pixel: the rectangles push_textured_rect would add one by one, written in
// place (a row is tens of tiles in one mesh).
void push_textured_row(MeshBatch& batch, ui::TextureId texture, ui::Rect uv, double x, double width, double end,
                       double y, double height) {
    std::size_t count = 0;
    // Counted by the same repeated addition as the writing loop, so rounding cannot make the two
    // disagree and write past the resized buffers. The width must be positive or the loop does not
    // end; paint_marching_sprites checks that.
    for (double at = x; at < end; at += width) ++count;
    ui::Mesh& mesh = mesh_for(batch, texture);
    reserve_rects(mesh, count);
    // Taken before the resize, this is the index of the first new vertex. The pointers are taken
    // after it, because resizing may move the buffers.
    auto base = static_cast<std::uint32_t>(mesh.vertices.size());
    mesh.vertices.resize(mesh.vertices.size() + 4 * count);
    mesh.indices.resize(mesh.indices.size() + 6 * count);
    ui::Vertex* vertex = mesh.vertices.data() + base;
    std::uint32_t* index = mesh.indices.data() + (mesh.indices.size() - 6 * count);
    const auto fy = static_cast<float>(y), fw = static_cast<float>(width), fh = static_cast<float>(height);
    const float top = batch.origin.y + fy * batch.scale;
    const float bottom = top + fh * batch.scale;
    constexpr ui::Color32 tint = ui::Color32::kWhite;
    for (double at = x; at < end; at += width, vertex += 4, index += 6, base += 4) {
        // Each tile's left edge is snapped separately, while y is used as passed, so the caller
        // snaps it.
        const float left = batch.origin.x + static_cast<float>(batch.snapped(at)) * batch.scale;
        const float right = left + fw * batch.scale;
        vertex[0] = {{left, top}, uv.left_top(), tint};
        vertex[1] = {{right, top}, uv.right_top(), tint};
        vertex[2] = {{right, bottom}, uv.right_bottom(), tint};
        vertex[3] = {{left, bottom}, uv.left_bottom(), tint};
        // Two triangles, 0-1-2 and 0-2-3, share the diagonal from top left to bottom right.
        index[0] = base;
        index[1] = base + 1;
        index[2] = base + 2;
        index[3] = base;
        index[4] = base + 2;
        index[5] = base + 3;
    }
}

}  // namespace

void push_textured_rect(MeshBatch& batch, ui::TextureId texture, ui::Rect uv, ui::Color32 tint, double x, double y,
                        double width, double height) {
    const auto fx = static_cast<float>(x), fy = static_cast<float>(y);
    const auto fw = static_cast<float>(width), fh = static_cast<float>(height);
    const ui::Pos2 min{batch.origin.x + fx * batch.scale, batch.origin.y + fy * batch.scale};
    const ui::Pos2 max{min.x + fw * batch.scale, min.y + fh * batch.scale};
    mesh_for(batch, texture).add_rect_with_uv({min, max}, uv, tint);
}

void paint_sheet_frame(MeshBatch& batch, const Sheet& sheet, const menu::Tex& tex, std::uint32_t frame, bool mirror,
                       ui::Color32 tint, double x, double y) {
    push_textured_rect(batch, tex.texture.id(), cell_uv(sheet, tex, frame, mirror), tint, x, y, sheet.cell_width,
                       sheet.cell_height);
}

// The result lies strictly between -2 * cell and 0, so the first tile starts left of the edge.
// Phase 70 with cell 64 gives -6 - 64 = -70.
double marching_start(double phase, double cell) { return -std::fmod(phase, cell) - cell; }

void paint_marching_sprites(MeshBatch& batch, const WaveScene& scene, std::size_t first_row, std::size_t end_row) {
    if (!scene.wave_sheet || !scene.wave_texture || first_row >= end_row) return;
    const Sheet& sheet = *scene.wave_sheet;
    const double cw = sheet.cell_width, ch = sheet.cell_height;
    const auto w = static_cast<double>(scene.width), h = static_cast<double>(scene.height);
    const std::int64_t n = std::max<std::int64_t>(static_cast<std::int64_t>(sheet.frames.size()), 1);
    const ui::TextureId texture = scene.wave_texture->texture.id();
    for (std::size_t i = first_row; i < end_row; ++i) {
        const auto di = static_cast<double>(i);
        // Each further row lies 9 units lower and shifts more with py: row 2 is at water_level + 4
        // - 3 * py.
        const double top = scene.water_level - 14.0 + 9.0 * di - scene.py * (di + 1.0);
        // Later rows move faster: row 0 gains 0.3 per tick and row 1 gains 0.42. A growing phase
        // moves the row to the left.
        const double phase =
            (0.12 * di + 0.3) * static_cast<double>(scene.tick) + 70.0 * di - scene.px * (2.0 * di + 2.0);
        // The frame advances every third tick, and neighbouring rows are three frames apart. The
        // remainder of a negative tick is negative: tick -6 in row 0 with 8 frames gives -2,
        // corrected to 6.
        std::int64_t k = (scene.tick / 3 + 3 * static_cast<std::int64_t>(i)) % n;
        if (k < 0) k += n;
        const ui::Rect uv = cell_uv(sheet, *scene.wave_texture, static_cast<std::uint32_t>(k), false);
        const double y = batch.snapped(top);
        // A zero cell width makes the start NaN rather than trapping, and the cw test then skips
        // the row.
        if (const double x = marching_start(phase, cw); cw > 0.0 && x < w)
            push_textured_row(batch, texture, uv, x, cw, w, y, ch);
        // Water is painted after row 4 and after the last row of the range, once if they coincide.
        // It starts 4 units above that row's lower edge, and rows after row 4 are painted over it.
        if ((i == end_row - 1 || i == 4) && scene.water_texture) {
            const menu::Tex& water = *scene.water_texture;
            const double yf = batch.snapped(top + ch - 4.0);
            const ui::Rect band{{0.0f, static_cast<float>(yf / water.size.y)},
                                {static_cast<float>(w / water.size.x), static_cast<float>(h / water.size.y)}};
            push_textured_rect(batch, water.texture.id(), band, ui::Color32::kWhite, 0.0, yf, w, h - yf);
        }
    }
}

}  // namespace kx::client::menu_art
