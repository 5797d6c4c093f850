// Painting primitives, compaction and the land texture with its fringes.
#include "kx/terrain/paint.hpp"

#include <kx/render/indexed.hpp>

#include "kx/base/expected.hpp"

namespace kx::terrain::paint {
namespace {

// Paints objects into planes and masks, gives bare ground its texture and grass, and packs the
// used colours. Index 0 means empty throughout: the blits skip it in the source, the fringes cut
// it into the ground, and compact keeps it at 0. apply_land_texture lays the texture first, then
// hands one vertical run of ground at a time to fringe_run, which consults a column profile of the
// grass image. compact belongs after all painting, because it renumbers the pixels away from their
// palette slots.
bool valid_view(const IndexedPlane& p) {
    return p.width >= 1 && p.height >= 1 && p.width <= 4096 && p.height <= 4096 && p.pixels.size() <= 16'777'216 &&
           p.pixels.size() >= std::size_t{p.width} * p.height;
}

}  // namespace

[[nodiscard]] TerrainStatus blit(IndexedPlane& target, const IndexedPlane& source, std::int32_t x, std::int32_t y,
                                 bool mirror) {
    if (!valid_view(target) || !valid_view(source)) return std::unexpected(TerrainError::InvalidImage);
    auto t = render::IndexedTarget::create(target.pixels, target.width, target.height, target.width,
                                           {0, 0, target.width, target.height});
    auto s = render::IndexedSource::create(source.pixels, source.width, source.height, source.width);
    if (!t || !s) return std::unexpected(TerrainError::InvalidImage);
    const render::IndexedBlit request{x, y, source.width, source.height, 0, 0, mirror};
    if (!render::indexed::draw_indexed_zero_skip(*t, *s, request)) return std::unexpected(TerrainError::InvalidImage);
    return {};
}

void blit_into_empty(IndexedPlane& target, const IndexedPlane& source, std::int32_t x, std::int32_t y) {
    for (std::uint32_t r = 0; r < source.height; ++r)
        for (std::uint32_t c = 0; c < source.width; ++c) {
            const std::uint8_t v = source.at(c, r);
            // Widened before adding, because x is signed and c unsigned: a negative x would
            // otherwise turn into a huge column.
            const std::int64_t tx = std::int64_t{x} + c, ty = std::int64_t{y} + r;
            if (v == 0 || !target.inside(tx, ty)) continue;
            std::uint8_t& d = target.at(static_cast<std::uint32_t>(tx), static_cast<std::uint32_t>(ty));
            if (d == 0) d = v;
        }
}

// Bits are only set, so repeated stamping adds up and zero source pixels leave the mask as it was.
void blit_mono(MonoImage& target, const IndexedPlane& source, std::int32_t x, std::int32_t y) {
    for (std::uint32_t r = 0; r < source.height; ++r)
        for (std::uint32_t c = 0; c < source.width; ++c) {
            const std::int64_t tx = std::int64_t{x} + c, ty = std::int64_t{y} + r;
            if (source.at(c, r) == 0 || tx < 0 || ty < 0 || tx >= target.width() || ty >= target.height()) continue;
            target.set_pixel(static_cast<std::int32_t>(tx), static_cast<std::int32_t>(ty), true);
        }
}

std::vector<Rgb> compact(IndexedPlane& landscape, const PaletteTable& palette) {
    std::array<bool, 256> used{};
    for (std::uint8_t v : landscape.pixels) used[v] = true;
    std::array<std::uint8_t, 256> index{};
    std::vector<Rgb> colours;
    // Used slots are numbered in ascending order from 1: with slots 5 and 9 in use, 5 becomes 1
    // and 9 becomes 2. Index i then has its colour at colours[i - 1], and slot 0 gets none.
    for (std::size_t slot = 1; slot < 256; ++slot) {
        if (!used[slot]) continue;
        colours.push_back({palette[3 * slot], palette[3 * slot + 1], palette[3 * slot + 2]});
        index[slot] = static_cast<std::uint8_t>(colours.size());
    }
    for (std::uint8_t& v : landscape.pixels) v = index[v];
    return colours;
}

}  // namespace kx::terrain::paint

namespace kx::terrain {

GrassProfile grass_profile(const IndexedPlane& grass) {
    GrassProfile p;
    for (std::uint32_t c = 0; c < 128; ++c) {
        // A column without pixels keeps first = height and last = -1, which makes fringe_run clear
        // up to a full grass height there.
        p.first[c] = grass.height;
        p.last[c] = -1;
        if (c >= grass.width) continue;
        for (std::uint32_t r = 0; r < grass.height; ++r) {
            if (grass.at(c, r) == 0) continue;
            if (p.first[c] == grass.height) p.first[c] = static_cast<std::int32_t>(r);
            p.last[c] = static_cast<std::int32_t>(r);
        }
    }
    return p;
}

namespace {

std::uint8_t grass_at(const IndexedPlane& grass, std::uint32_t column, std::int32_t row) {
    if (column >= grass.width || row < 0 || row >= grass.height) return 0;
    return grass.at(column, static_cast<std::uint32_t>(row));
}

// The fringes of one run of ground from row t down to row b in column x.
void fringe_run(IndexedPlane& land, const IndexedPlane& grass, const GrassProfile& profile, std::uint32_t x,
                std::int32_t t, std::int32_t b) {
    const std::int32_t h = grass.height;
    const std::int32_t length = b - t + 1;
    // The pattern repeats every 64 columns: grass columns 0 to 63 dress the top of a run, 64 to
    // 127 the bottom.
    const std::uint32_t g = x & 63;
    // A run from row 10 to 19 gets its top fringe within rows 10 to 14 and its bottom one within
    // 15 to 19, so they can't overwrite each other. A run touching the plane's upper or lower
    // border gets no fringe on that side.
    if (t != 0) {
        for (std::int32_t d = 0; d < length / 2 && d < h; ++d) {
            std::uint8_t& px = land.at(x, static_cast<std::uint32_t>(t + d));
            // Rows before first are cut away, rows from first up to but not including last take
            // the grass pixel, and from last on the ground stays.
            if (d < profile.first[g])
                px = 0;
            else if (d < profile.last[g])
                px = grass_at(grass, g, d);
        }
    }
    if (b != land.height - 1) {
        const std::uint32_t k = 64 + g;
        const std::int32_t n = t == 0 ? b / 2 : length / 2;
        for (std::int32_t d = 0; d < n && d < h; ++d) {
            // l walks the grass image upwards from its last row while d walks up from b.
            const std::int32_t l = h - 1 - d;
            std::uint8_t& px = land.at(x, static_cast<std::uint32_t>(b - d));
            if (l >= profile.last[k])
                px = 0;
            else if (profile.first[k] <= l)
                px = grass_at(grass, k, l);
        }
    }
}

}  // namespace

[[nodiscard]] TerrainStatus apply_land_texture(IndexedPlane& land, const Theme& theme, JobContext& job) {
    const IndexedPlane& texture = theme.land_texture;
    for (std::uint32_t y = 0; y < land.height; ++y) {
        KX_TRY(job.checkpoint());
        std::uint8_t* row = land.pixels.data() + std::size_t{y} * land.width;
        const std::uint8_t* tex = texture.pixels.data() + std::size_t{y & 255} * 256;
        for (std::uint32_t x = 0; x < land.width; ++x)
            if (row[x] != 0) row[x] = tex[x & 255];
    }
    const GrassProfile profile = grass_profile(theme.grass);
    for (std::uint32_t x = 0; x < land.width; ++x) {
        KX_TRY(job.checkpoint());
        std::int32_t y = land.height - 1;
        while (y >= 0) {
            if (land.at(x, static_cast<std::uint32_t>(y)) == 0) {
                --y;
                continue;
            }
            const std::int32_t b = y;
            while (y >= 0 && land.at(x, static_cast<std::uint32_t>(y)) != 0) --y;
            // y has already passed the run, so the pixels fringe_run clears can't split it or be
            // scanned again.
            fringe_run(land, theme.grass, profile, x, y + 1, b);
        }
    }
    return {};
}

}  // namespace kx::terrain
