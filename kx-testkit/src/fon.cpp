// FON and FNT writers for the bitmap-font tests.
#include "kx/testkit/fon.hpp"

#include <algorithm>

#include "kx/base/bytes.hpp"

namespace kx::testkit {
namespace {

using kx::base::put_u16le;
using kx::base::put_u32le;
using kx::base::put_u8;

// Produces bitmap fonts in two layers: write_fnt turns a font description into one FNT resource,
// and write_fon packs such byte blocks into an NE file with a resource table. with_glyphs fills a
// description with simple made-up glyphs, so system_fnt and ms_sans_serif_fnt differ in their
// metrics rather than in drawn shapes. Both writers work out their offsets before they write the
// parts those offsets point to.
constexpr std::size_t kGlyphs = 224;
constexpr std::uint32_t kBitsOffset = 148 + 225 * 6;  // header, 224 entries and the sentinel

FntFont with_glyphs(FntFont f) {
    f.widths.clear();
    f.masks.clear();
    for (std::size_t g = 0; g < kGlyphs; ++g) {
        // Widths cycle through 3 to 7 and are capped at max_width, so neighbouring glyphs differ
        // in width.
        const std::uint16_t w = std::min<std::uint16_t>(static_cast<std::uint16_t>(g % 5 + 3), f.max_width);
        std::vector<std::uint8_t> mask(std::size_t{w} * f.pix_height, 0);
        // The left column and the top row are set, which makes a shifted or mirrored glyph easy to
        // notice.
        for (std::size_t y = 0; y < f.pix_height; ++y) mask[y * w] = 1;
        for (std::size_t x = 0; x < w; ++x) mask[x] = 1;
        f.widths.push_back(w);
        f.masks.push_back(std::move(mask));
    }
    return f;
}

}  // namespace

FntFont system_fnt() { return with_glyphs(FntFont{}); }

FntFont ms_sans_serif_fnt() {
    FntFont f;
    f.points = 8;
    f.ascent = 11;
    f.internal_leading = 2;
    f.weight = 400;
    f.pix_height = 13;
    f.avg_width = 5;
    f.max_width = 11;
    f.face = "MS Sans Serif";
    return with_glyphs(f);
}

std::vector<std::uint8_t> write_fnt(const FntFont& f) {
    // Glyph bits: columns of 8 pixels, each column pix_height bytes.
    std::vector<std::uint8_t> bits;
    std::vector<std::uint32_t> offsets;
    // Zero means no override. The glyph offsets, the face offset and the padding below all use
    // this value, so they stay consistent when a test moves the bits.
    const std::uint32_t bits_offset = f.bits_offset_override != 0 ? f.bits_offset_override : kBitsOffset;
    for (std::size_t g = 0; g < f.widths.size(); ++g) {
        offsets.push_back(bits_offset + static_cast<std::uint32_t>(bits.size()));
        const std::size_t w = f.widths[g];
        // A glyph 11 pixels wide takes two columns, so at a height of 13 it fills 26 bytes. Pixel
        // x = 9 is bit 1 of the second column, mask 0x40.
        const std::size_t columns = (w + 7) / 8;
        for (std::size_t c = 0; c < columns; ++c) {
            for (std::size_t y = 0; y < f.pix_height; ++y) {
                std::uint8_t byte = 0;
                for (std::size_t b = 0; b < 8; ++b) {
                    const std::size_t x = c * 8 + b;
                    // Pixels beyond the width or missing from the mask are written as blank.
                    if (x < w && g < f.masks.size() && y * w + x < f.masks[g].size() && f.masks[g][y * w + x] != 0)
                        byte = static_cast<std::uint8_t>(byte | (0x80 >> b));
                }
                bits.push_back(byte);
            }
        }
    }
    const std::uint32_t face_offset = bits_offset + static_cast<std::uint32_t>(bits.size());
    const std::uint32_t size = face_offset + static_cast<std::uint32_t>(f.face.size()) + 1;

    std::vector<std::uint8_t> out;
    put_u16le(out, f.version);
    put_u32le(out, size);
    out.resize(66, 0);  // copyright
    // The fields are packed without padding, from type at 66 to the end of flags at 122; one added
    // or resized field shifts those after it.
    put_u16le(out, f.type);
    put_u16le(out, f.points);
    put_u16le(out, f.vert_res);
    put_u16le(out, f.horiz_res);
    put_u16le(out, f.ascent);
    put_u16le(out, f.internal_leading);
    put_u16le(out, f.external_leading);
    put_u8(out, f.italic);
    put_u8(out, f.underline);
    put_u8(out, f.strike_out);
    put_u16le(out, f.weight);
    put_u8(out, f.charset);
    put_u16le(out, f.pix_width);
    put_u16le(out, f.pix_height);
    put_u8(out, f.pitch_and_family);
    put_u16le(out, f.avg_width);
    put_u16le(out, f.max_width);
    put_u8(out, f.first_char);
    put_u8(out, f.last_char);
    put_u8(out, f.default_char);
    put_u8(out, f.break_char);
    put_u16le(out, 0);  // width bytes
    put_u32le(out, 0);  // device
    put_u32le(out, face_offset);
    put_u32le(out, 0);  // bits pointer
    put_u32le(out, bits_offset);
    put_u8(out, 0);
    put_u32le(out, f.flags);
    out.resize(148, 0);
    for (std::size_t g = 0; g < f.widths.size(); ++g) {
        put_u16le(out, f.widths[g]);
        put_u32le(out, offsets[g]);
    }
    // With 224 glyphs the table ends at 148 + 224 * 6 = 1492, and padding to 1498 gives the zero
    // sentinel. The next resize cuts the table when an override lies inside it.
    out.resize(std::max<std::size_t>(out.size(), bits_offset), 0);
    out.resize(bits_offset);
    out.insert(out.end(), bits.begin(), bits.end());
    out.insert(out.end(), f.face.begin(), f.face.end());
    out.push_back(0);
    return out;
}

std::vector<std::uint8_t> write_fon(const std::vector<FonResource>& resources, std::uint16_t shift) {
    constexpr std::uint32_t kNe = 64;
    constexpr std::uint16_t kTable = 64;  // resource table offset from the NE header
    std::vector<std::uint8_t> out(kNe, 0);
    out[0] = 'M';
    out[1] = 'Z';
    kx::base::store_u32le(out.data() + 60, kNe);
    out.resize(kNe + kTable, 0);
    out[kNe] = 'N';
    out[kNe + 1] = 'E';
    kx::base::store_u16le(out.data() + kNe + 36, kTable);

    // Resource table: shift, one type record per resource, terminator.
    std::vector<std::uint8_t> table;
    put_u16le(table, shift);
    // The size is needed before the table is complete, because the entries hold positions of data
    // that follows it.
    const std::size_t table_size = 2 + resources.size() * (8 + 12) + 2;
    const std::size_t unit = std::size_t{1} << shift;
    // Positions are stored in units of 1 << shift. With shift 4 and one resource of 100 bytes, the
    // table ends at 128 + 24 = 152, the data starts at 160, stored as 10, and its length is 7
    // units.
    std::size_t data = (kNe + kTable + table_size + unit - 1) / unit * unit;
    std::vector<std::size_t> starts;
    for (const FonResource& r : resources) {
        starts.push_back(data);
        put_u16le(table, r.type);
        put_u16le(table, 1);
        put_u32le(table, 0);
        put_u16le(table, static_cast<std::uint16_t>(data >> shift));
        put_u16le(table, static_cast<std::uint16_t>((r.bytes.size() + unit - 1) >> shift));
        put_u16le(table, 0x30);  // flags
        put_u16le(table, 0x8001);
        put_u32le(table, 0);
        data += (r.bytes.size() + unit - 1) / unit * unit;
    }
    put_u16le(table, 0);
    out.insert(out.end(), table.begin(), table.end());
    for (std::size_t i = 0; i < resources.size(); ++i) {
        // The gap up to the aligned start is filled with zeros; starts never lies before the
        // current end.
        out.resize(starts[i], 0);
        out.insert(out.end(), resources[i].bytes.begin(), resources[i].bytes.end());
    }
    out.resize(data, 0);
    return out;
}

}  // namespace kx::testkit
