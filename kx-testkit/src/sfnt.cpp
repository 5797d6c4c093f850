// TrueType writer for the font tests.
#include "kx/testkit/sfnt.hpp"

#include <algorithm>
#include <array>

#include "kx/base/bytes.hpp"

namespace kx::testkit {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Keeps only the low 16 bits, so callers can pass wider counts and differences without masking:
// 0x12345 comes out as 23 45.
void be16(Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}
void be32(Bytes& out, std::uint32_t v) {
    be16(out, v >> 16);
    be16(out, v & 0xFFFF);
}
void put_be16(Bytes& out, std::size_t at, std::uint32_t v) {
    out[at] = static_cast<std::uint8_t>(v >> 8);
    out[at + 1] = static_cast<std::uint8_t>(v);
}

// Decodes one UTF-8 sequence per pass, taking its length and first payload bits from the lead
// byte, then writes the code point as one or two big-endian UTF-16 units. The input is expected to
// be well-formed; a sequence cut short by the end of the string is decoded from the bytes present.
std::string utf16be(const std::string& utf8) {
    std::string out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        char32_t c = b;
        std::size_t len = 1;
        if (b >= 0xF0)
            c = b & 0x07, len = 4;
        else if (b >= 0xE0)
            c = b & 0x0F, len = 3;
        else if (b >= 0xC0)
            c = b & 0x1F, len = 2;
        for (std::size_t k = 1; k < len && i + k < utf8.size(); ++k) c = (c << 6) | (utf8[i + k] & 0x3F);
        i += len;
        auto unit = [&](std::uint32_t u) {
            out.push_back(static_cast<char>(u >> 8));
            out.push_back(static_cast<char>(u & 0xFF));
        };
        // Code points past the 16-bit range need a surrogate pair. U+1F600 becomes 0xF600 after
        // the subtraction, whose upper ten bits are 0x3D and lower ten 0x200, giving D83D DE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            unit(0xD800 + (c >> 10));
            unit(0xDC00 + (c & 0x3FF));
        } else {
            unit(c);
        }
    }
    return out;
}

// Builds a cmap subtable in which each mapped character is a segment of its own, so start and end
// codes are the same list. The map's ascending key order is what the format needs for its binary
// search. Keys must lie below 0xFFFF, because the table stores 16-bit codes and the closing
// segment uses that value.
Bytes format4(const std::map<std::uint32_t, std::uint16_t>& map) {
    std::vector<std::pair<std::uint32_t, std::uint16_t>> segs(map.begin(), map.end());
    // The format requires a last segment that ends at 0xFFFF; without it a reader's search could
    // run off the list.
    segs.emplace_back(0xFFFF, 0);
    const std::size_t n = segs.size();
    Bytes t;
    be16(t, 4);
    be16(t, 0);  // length, patched
    be16(t, 0);
    be16(t, n * 2);
    std::uint32_t sr = 2;
    std::uint32_t es = 0;
    while (sr * 2 <= n * 2) sr *= 2, ++es;
    be16(t, sr);
    be16(t, es - 1);
    be16(t, n * 2 - sr);
    for (auto& s : segs) be16(t, s.first);
    // Reserved padding word that the format puts between the end codes and the start codes.
    be16(t, 0);
    for (auto& s : segs) be16(t, s.first);
    // A reader adds this delta to the character modulo 65536. For 'A' (65) on glyph 2 it is 2 - 65
    // = 0xFFC1, and 65 + 0xFFC1 wraps to 2. The closing segment uses 1, so that 0xFFFF wraps to
    // glyph 0.
    for (auto& s : segs) be16(t, s.first == 0xFFFF ? 1 : (s.second - s.first) & 0xFFFF);
    // A zero range offset tells the reader to use the delta alone, so no glyph array follows.
    for (std::size_t i = 0; i < n; ++i) be16(t, 0);
    put_be16(t, 2, static_cast<std::uint32_t>(t.size()));
    return t;
}

}  // namespace

// The cmap and kerning entries refer to glyphs by their position in the glyph list, so inserting
// or reordering glyphs means renumbering both. Glyph 0 is the fallback for unmapped characters,
// and glyphs 0 and 1 have an advance but no outline.
SfntSpec simple_sfnt(std::string family) {
    SfntSpec s;
    s.names = {{3, 1, 0x409, 1, std::move(family), {}}};
    s.line_gap = 100;
    // Leaves 50 units on either side of the rectangle: an advance of 600 gives x from 50 to 550.
    auto box = [](std::int16_t adv) {
        return std::array<std::int16_t, 4>{50, 0, static_cast<std::int16_t>(adv - 50), 700};
    };
    s.glyphs = {{500, std::nullopt}, {250, std::nullopt}, {600, box(600)}, {600, box(600)},
                {500, box(500)},     {500, box(500)},     {400, box(400)}};
    s.cmap = {{U' ', 1}, {U'A', 2}, {U'V', 3}, {U'a', 4}, {U'b', 5}, {U'\u2022', 6}};
    s.kerning = {{{2, 3}, -80}};
    return s;
}

// Builds each table in a buffer of its own, then sorts the buffers by tag and writes the directory
// followed by the data. The outlines come first because head needs the bounds collected on the
// way. The spec can drop head, name and OS/2, and kern appears only when there are pairs.
std::vector<std::uint8_t> write_sfnt(const SfntSpec& s) {
    std::vector<std::pair<std::string, Bytes>> tables;
    const std::size_t glyph_count = s.glyphs.size();

    // glyf and loca (long offsets).
    Bytes glyf;
    Bytes loca;
    // The bounds start at zero, so the box written to head includes the origin, and a font with no
    // outlines gets an all-zero box.
    std::int16_t xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    for (const SfntGlyph& g : s.glyphs) {
        // The offset is stored before the box check, so a glyph without a box has the same offset
        // as its successor, which is how loca marks an empty outline.
        be32(loca, static_cast<std::uint32_t>(glyf.size()));
        if (!g.box) continue;
        const auto [x0, y0, x1, y1] = *g.box;
        xmin = std::min(xmin, x0), ymin = std::min(ymin, y0), xmax = std::max(xmax, x1), ymax = std::max(ymax, y1);
        be16(glyf, 1);
        be16(glyf, static_cast<std::uint16_t>(x0));
        be16(glyf, static_cast<std::uint16_t>(y0));
        be16(glyf, static_cast<std::uint16_t>(x1));
        be16(glyf, static_cast<std::uint16_t>(y1));
        be16(glyf, 3);  // last point of the one contour
        be16(glyf, 0);  // no instructions
        // Flag 0x01 marks an on-curve point and sets none of the short or repeat bits, so each
        // coordinate below must be a full 16-bit delta.
        for (int i = 0; i < 4; ++i) glyf.push_back(0x01);
        // Clockwise in font units: (x0,y0) (x0,y1) (x1,y1) (x1,y0).
        const std::int16_t xs[] = {x0, x0, x1, x1};
        const std::int16_t ys[] = {y0, y1, y1, y0};
        // Coordinates are stored as differences from the previous point, starting at the origin. A
        // box of 50, 0, 550, 700 gives x deltas 50, 0, 500, 0 and y deltas 0, 700, 0, -700.
        std::int16_t px = 0, py = 0;
        for (int i = 0; i < 4; ++i) be16(glyf, static_cast<std::uint16_t>(xs[i] - px)), px = xs[i];
        for (int i = 0; i < 4; ++i) be16(glyf, static_cast<std::uint16_t>(ys[i] - py)), py = ys[i];
        while (glyf.size() % 4 != 0) glyf.push_back(0);
    }
    // loca has one entry more than there are glyphs; this one gives the end of the last outline.
    be32(loca, static_cast<std::uint32_t>(glyf.size()));

    if (s.with_head) {
        Bytes head;
        be32(head, 0x00010000);
        be32(head, 0x00010000);
        be32(head, 0);
        be32(head, 0x5F0F3CF5);
        be16(head, 0x000B);
        be16(head, s.units_per_em);
        // Two 8-byte timestamps, left at zero so that the output depends on the spec alone.
        for (int i = 0; i < 16; ++i) head.push_back(0);
        be16(head, static_cast<std::uint16_t>(xmin));
        be16(head, static_cast<std::uint16_t>(ymin));
        be16(head, static_cast<std::uint16_t>(xmax));
        be16(head, static_cast<std::uint16_t>(ymax));
        be16(head, s.mac_style);
        be16(head, 8);
        be16(head, 2);
        be16(head, 1);  // long loca
        be16(head, 0);
        tables.emplace_back("head", head);
    }
    Bytes hhea;
    be32(hhea, 0x00010000);
    be16(hhea, static_cast<std::uint16_t>(s.ascent));
    be16(hhea, static_cast<std::uint16_t>(s.descent));
    be16(hhea, static_cast<std::uint16_t>(s.line_gap));
    std::uint16_t max_adv = 0;
    for (const SfntGlyph& g : s.glyphs) max_adv = std::max(max_adv, g.advance);
    be16(hhea, max_adv);
    for (int i = 0; i < 3; ++i) be16(hhea, 0);
    be16(hhea, 1);
    be16(hhea, 0);
    for (int i = 0; i < 5; ++i) be16(hhea, 0);
    be16(hhea, 0);
    // With as many metrics as glyphs, hmtx holds a full advance and bearing pair for each glyph
    // and needs no trailing list of bearings.
    be16(hhea, static_cast<std::uint16_t>(glyph_count));
    tables.emplace_back("hhea", hhea);

    Bytes maxp;
    be32(maxp, 0x00010000);
    be16(maxp, static_cast<std::uint16_t>(glyph_count));
    // Four points and one contour are the limits of the rectangles written to glyf; richer
    // outlines would need larger values here.
    be16(maxp, 4);
    be16(maxp, 1);
    for (int i = 0; i < 2; ++i) be16(maxp, 0);
    be16(maxp, 2);
    for (int i = 0; i < 8; ++i) be16(maxp, i == 4 ? 64 : 0);
    tables.emplace_back("maxp", maxp);

    Bytes hmtx;
    for (const SfntGlyph& g : s.glyphs) {
        be16(hmtx, g.advance);
        // The left bearing equals the box's left edge, so a renderer places the outline without
        // shifting it.
        be16(hmtx, g.box ? static_cast<std::uint16_t>((*g.box)[0]) : 0);
    }
    tables.emplace_back("hmtx", hmtx);
    tables.emplace_back("loca", loca);
    tables.emplace_back("glyf", glyf);

    {
        Bytes cmap;
        std::map<std::uint32_t, std::uint16_t> uni(s.cmap.begin(), s.cmap.end());
        std::map<std::uint32_t, std::uint16_t> sym;
        // Symbol fonts keep their byte codes in the private range from 0xF000: code 0x41 is stored
        // as 0xF041.
        for (auto [b, g] : s.symbol) sym[0xF000u + b] = g;
        std::vector<std::pair<std::uint16_t, Bytes>> subs;
        // Encoding 0 goes ahead of encoding 1, since cmap records must be sorted by platform and
        // encoding.
        if (!s.symbol.empty()) subs.emplace_back(0, format4(sym));
        subs.emplace_back(1, format4(uni));
        be16(cmap, 0);
        be16(cmap, static_cast<std::uint16_t>(subs.size()));
        // Subtables start after the 4-byte header and the 8-byte records, so with two subtables
        // the first offset is 20. The data loop must keep the order of this one.
        std::uint32_t off = 4 + 8 * static_cast<std::uint32_t>(subs.size());
        for (auto& [enc, sub] : subs) {
            be16(cmap, 3);
            be16(cmap, enc);
            be32(cmap, off);
            off += static_cast<std::uint32_t>(sub.size());
        }
        for (auto& [enc, sub] : subs) cmap.insert(cmap.end(), sub.begin(), sub.end());
        tables.emplace_back("cmap", cmap);
    }
    if (s.with_name) {
        Bytes name;
        Bytes strings;
        be16(name, 0);
        be16(name, static_cast<std::uint16_t>(s.names.size()));
        be16(name, static_cast<std::uint16_t>(6 + 12 * s.names.size()));
        for (const SfntName& n : s.names) {
            // Non-empty raw bytes win over the text, which lets a test store a name in an encoding
            // of its choice. Otherwise platforms 0 and 3 get UTF-16BE and the others get the
            // text's bytes unchanged.
            const std::string bytes = !n.raw_bytes.empty()                   ? n.raw_bytes
                                      : (n.platform == 0 || n.platform == 3) ? utf16be(n.text)
                                                                             : n.text;
            be16(name, n.platform);
            be16(name, n.encoding);
            be16(name, n.language);
            be16(name, n.name_id);
            be16(name, static_cast<std::uint16_t>(bytes.size()));
            // Counted from the start of the string area, so it must be taken before this name's
            // bytes are appended.
            be16(name, static_cast<std::uint16_t>(strings.size()));
            strings.insert(strings.end(), bytes.begin(), bytes.end());
        }
        name.insert(name.end(), strings.begin(), strings.end());
        tables.emplace_back("name", name);
    }
    if (s.with_os2) {
        Bytes os2(96, 0);
        put_be16(os2, 0, 4);
        put_be16(os2, 2, 500);
        put_be16(os2, 4, s.weight);
        put_be16(os2, 6, 5);
        put_be16(os2, 62, s.fs_selection);
        put_be16(os2, 64, 0x20);
        put_be16(os2, 66, 0xFFFF);
        put_be16(os2, 68, static_cast<std::uint16_t>(s.ascent));
        put_be16(os2, 70, static_cast<std::uint16_t>(s.descent));
        put_be16(os2, 72, static_cast<std::uint16_t>(s.line_gap));
        put_be16(os2, 74, static_cast<std::uint16_t>(s.ascent));
        // This field counts downwards as a positive distance, so a descent of -200 is stored as
        // 200.
        put_be16(os2, 76, static_cast<std::uint16_t>(-s.descent));
        // Cut or extended only after the fields are in place, since the writes above need the full
        // 96 bytes whatever length the spec asks for.
        os2.resize(s.os2_length, 0);
        tables.emplace_back("OS/2", os2);
    }
    {
        Bytes post(32, 0);
        post[1] = 0x03;  // version 3.0
        tables.emplace_back("post", post);
    }
    if (!s.kerning.empty()) {
        Bytes kern;
        be16(kern, 0);
        be16(kern, 1);
        be16(kern, 0);
        // The length covers the 14 bytes of subtable header and 6 bytes per pair, so one pair
        // gives 20.
        be16(kern, static_cast<std::uint16_t>(14 + 6 * s.kerning.size()));
        be16(kern, 0x0001);
        be16(kern, static_cast<std::uint16_t>(s.kerning.size()));
        be16(kern, 6);
        be16(kern, 0);
        be16(kern, 0);
        for (auto [pair, v] : s.kerning) {
            be16(kern, pair.first);
            be16(kern, pair.second);
            be16(kern, static_cast<std::uint16_t>(v));
        }
        tables.emplace_back("kern", kern);
    }

    // Readers may search the directory by tag, so it must be in byte order; capitals come first,
    // which puts OS/2 ahead of cmap.
    std::sort(tables.begin(), tables.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    Bytes out;
    be32(out, s.version);
    be16(out, static_cast<std::uint16_t>(tables.size()));
    be16(out, 0);
    be16(out, 0);
    be16(out, 0);
    std::uint32_t off = 12 + 16 * static_cast<std::uint32_t>(tables.size());
    for (auto& [tag, data] : tables) {
        for (char c : tag) out.push_back(static_cast<std::uint8_t>(c));
        be32(out, 0);
        be32(out, off);
        be32(out, static_cast<std::uint32_t>(data.size()));
        // The directory holds the true length, but the offset moves on by the padded one: a table
        // of 34 bytes takes 36. The padding in the loop below must match this rounding, or later
        // offsets point to the wrong place.
        off += static_cast<std::uint32_t>((data.size() + 3) / 4 * 4);
    }
    for (auto& [tag, data] : tables) {
        out.insert(out.end(), data.begin(), data.end());
        while (out.size() % 4 != 0) out.push_back(0);
    }
    return out;
}

}  // namespace kx::testkit
