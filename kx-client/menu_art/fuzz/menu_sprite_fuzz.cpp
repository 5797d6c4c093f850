// Fuzz target: an SPR file decoded for the menu art as each kind of sprite
// (packed, plain theme, unpacked theme) and packed into its atlas. A decoded
// frame holds four bytes a pixel of its size; a packed sheet has a cell per
// frame in an atlas of columns × cells, at most 4096 pixels wide unless one
// cell is, and at most 2^26 pixels, with every drawable frame's pixels copied
// into its cell; its anchor and ping-pong flag follow the sprite's box and
// flags.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "kx/base/check.hpp"
#include "kx/client/menu_art/sprites.hpp"

namespace art = kx::client::menu_art;

namespace {

void check_sheet(const art::RawSheet& raw, const art::Sheet& sheet) {
    const std::size_t n = raw.frames.size();
    KX_CHECK(sheet.frames.size() == n, "a sheet has a cell per frame");
    KX_CHECK(sheet.columns >= 1 && sheet.columns <= n, "a sheet has between one column and one per frame");
    KX_CHECK(sheet.columns == 1 || std::size_t{sheet.columns} * sheet.cell_width <= art::kAtlasMaxWidth,
             "an atlas is at most 4096 pixels wide unless one cell is");
    const std::size_t rows = (n + sheet.columns - 1) / sheet.columns;
    KX_CHECK(sheet.atlas_width == std::size_t{sheet.columns} * sheet.cell_width &&
                 sheet.atlas_height == rows * sheet.cell_height,
             "an atlas is its cells");
    KX_CHECK(sheet.pixels.size() == sheet.atlas_width * sheet.atlas_height * 4, "an atlas holds four bytes a pixel");
    KX_CHECK(sheet.atlas_width * sheet.atlas_height <= art::kAtlasMaxPixels, "an atlas is at most 2^26 pixels");
    KX_CHECK(sheet.ping_pong == ((raw.flags & 2) != 0), "ping-pong is bit 1 of the flags");
    std::int64_t min_x = INT64_MAX, min_y = INT64_MAX;
    for (const art::RawFrame& f : raw.frames)
        if (f.width != 0 && f.height != 0)
            min_x = std::min<std::int64_t>(min_x, f.x), min_y = std::min<std::int64_t>(min_y, f.y);
    KX_CHECK(sheet.anchor.first == raw.width / 2 - min_x && sheet.anchor.second == raw.height / 2 - min_y,
             "the anchor is the box's centre in the cell");
    for (std::size_t k = 0; k < n; ++k) {
        const art::SpriteFrame& cell = sheet.frames[k];
        const art::RawFrame& f = raw.frames[k];
        KX_CHECK(cell.width == f.width && cell.height == f.height, "a cell keeps its frame's size");
        if (f.width == 0 || f.height == 0) continue;
        KX_CHECK(std::uint64_t{cell.x} + cell.width <= sheet.cell_width &&
                     std::uint64_t{cell.y} + cell.height <= sheet.cell_height,
                 "a drawable frame lies inside its cell");
        const std::size_t left = (k % sheet.columns) * sheet.cell_width + cell.x;
        const std::size_t top = (k / sheet.columns) * sheet.cell_height + cell.y;
        for (std::size_t r = 0; r < f.height; ++r)
            KX_CHECK(std::memcmp(sheet.pixels.data() + ((top + r) * sheet.atlas_width + left) * 4,
                                 f.rgba.data() + r * f.width * 4, std::size_t{f.width} * 4) == 0,
                     "a frame's pixels are copied into its cell");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    for (const std::uint8_t kind : {art::kPackedSprite, art::kPlainThemeSprite, art::kUnpackedThemeSprite}) {
        auto raw = art::decode_raw_sprite(bytes, kind);
        auto sheet = art::decode_sprite(bytes, kind);
        if (!raw) {
            KX_CHECK(!raw.error().empty(), "a refused sprite says why");
            KX_CHECK(!sheet && sheet.error() == raw.error(), "a sheet fails as its sprite does");
            continue;
        }
        for (const art::RawFrame& f : raw->frames) {
            KX_CHECK(f.rgba.size() == std::size_t{f.width} * f.height * 4, "a frame holds four bytes a pixel");
            if (kind == art::kPlainThemeSprite)
                KX_CHECK(f.width <= 4096 && f.height <= 4096, "a plain frame is at most 4096 pixels a side");
            else
                KX_CHECK((f.width == 0) == (f.height == 0), "a frame is drawable or empty");
        }
        auto packed = raw->normalise();
        KX_CHECK(packed.has_value() == sheet.has_value(), "a sheet is its sprite packed");
        if (!sheet) {
            KX_CHECK(sheet.error() == packed.error(), "a sheet fails as its packing does");
            continue;
        }
        check_sheet(*raw, *sheet);
        KX_CHECK(sheet->pixels == packed->pixels && sheet->frames == packed->frames, "a sheet is its sprite packed");
    }
    return 0;
}
