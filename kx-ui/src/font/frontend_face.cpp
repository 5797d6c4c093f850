// Frontend family names and texts, and the table checks that prove a file is
// the family and style it is filed under. Every read is checked against the
// table it belongs to and the table against the file.
#include "kx/ui/font/frontend_face.hpp"

#include <charconv>

#include <fmt/format.h>

namespace kx::ui {
namespace {

// Translates between family and style numbers, file names and kx-frontend/ texts, and checks the
// raw bytes of a font against the slot it should fill. A family number is a row of kFamilies; in a
// style number bit 0 is bold and bit 1 is italic. check_frontend_face_tables validates the table
// directory first, and find_table relies on that. Names, weight and style bits must then all
// agree, and the Symbol family also gets a map from byte to glyph. Nothing here keeps state
// between calls; the tables are constants.
struct FamilyRow {
    std::string_view name;
    std::array<std::string_view, 4> files;  // regular, bold, italic, bold italic
};

// Row positions are part of the family text and are tested as numbers below: 5 is Symbol, 6 and up
// use the listed file names on disk, 9 is DejaVu Sans and 11 is the last row. Inserting or moving
// a row breaks those tests. An empty file name means the family has no such style.
constexpr std::array<FamilyRow, kFrontendFamilies> kFamilies = {{
    {"Microsoft Sans Serif", {"micross.ttf", "", "", ""}},
    {"Tahoma", {"tahoma.ttf", "tahomabd.ttf", "", ""}},
    {"Arial", {"arial.ttf", "arialbd.ttf", "ariali.ttf", "arialbi.ttf"}},
    {"Times New Roman", {"times.ttf", "timesbd.ttf", "timesi.ttf", "timesbi.ttf"}},
    {"Courier New", {"cour.ttf", "courbd.ttf", "couri.ttf", "courbi.ttf"}},
    {"Symbol", {"symbol.ttf", "", "", ""}},
    {"Liberation Sans",
     {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf", "LiberationSans-Italic.ttf",
      "LiberationSans-BoldItalic.ttf"}},
    {"Liberation Serif",
     {"LiberationSerif-Regular.ttf", "LiberationSerif-Bold.ttf", "LiberationSerif-Italic.ttf",
      "LiberationSerif-BoldItalic.ttf"}},
    {"Liberation Mono",
     {"LiberationMono-Regular.ttf", "LiberationMono-Bold.ttf", "LiberationMono-Italic.ttf",
      "LiberationMono-BoldItalic.ttf"}},
    {"DejaVu Sans", {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf", "DejaVuSans-BoldOblique.ttf"}},
    {"DejaVu Serif",
     {"DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf", "DejaVuSerif-Italic.ttf", "DejaVuSerif-BoldItalic.ttf"}},
    {"DejaVu Sans Mono",
     {"DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf", "DejaVuSansMono-Oblique.ttf", "DejaVuSansMono-BoldOblique.ttf"}},
}};

constexpr std::array<std::string_view, 4> kStyleWords = {"regular", "bold", "italic", "bold italic"};
// face_for_family in font_discovery.cpp spells out the same prefix to route these names; change
// both together.
constexpr std::string_view kPrefix = "kx-frontend/";
// A name table with more records than this is refused whole, while a record longer than
// kMaxNameLength bytes is just passed over.
constexpr std::size_t kMaxNameRecords = 1024;
constexpr std::size_t kMaxNameLength = 512;
constexpr std::size_t kMaxCmapRecords = 64;

// Does no bounds check; the caller must have proved that two bytes are there.
std::uint16_t be16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }
// Widened before the shift, since a high half of 0x8000 or more would not fit a signed int once
// shifted.
std::uint32_t be32(const std::uint8_t* p) { return (std::uint32_t{be16(p)} << 16) | be16(p + 2); }

// A bounded window of the file.
struct View {
    std::span<const std::uint8_t> b;
    // Comparing n with the space left avoids computing off + n, which could wrap. In a window of
    // 10 bytes, offset 8 with 2 bytes passes, 3 bytes fail, and offset 11 fails before the
    // subtraction.
    bool has(std::size_t off, std::size_t n) const { return off <= b.size() && n <= b.size() - off; }
    std::optional<std::uint16_t> u16(std::size_t off) const {
        return has(off, 2) ? std::optional<std::uint16_t>(be16(b.data() + off)) : std::nullopt;
    }
};

// Requires that the 12-byte header and the whole directory lie inside the file. The first record
// with the tag decides: if its range leaves the file, the table counts as absent and no later
// record is tried.
std::optional<View> find_table(std::span<const std::uint8_t> file, std::string_view tag) {
    const std::size_t n = be16(file.data() + 4);
    for (std::size_t i = 0; i < n; ++i) {
        // Directory records are 16 bytes after a 12-byte header, so record 2 starts at byte 44;
        // offset and length sit at +8 and +12.
        const std::uint8_t* r = file.data() + 12 + i * 16;
        if (std::string_view(reinterpret_cast<const char*>(r), 4) != tag) continue;
        const std::uint64_t off = be32(r + 8);
        const std::uint64_t len = be32(r + 12);
        if (off > file.size() || len > file.size() - off) return std::nullopt;
        return View{file.subspan(off, len)};
    }
    return std::nullopt;
}

// Makes comparison blind to case and spacing: "Courier New" and "couriernew" both become
// "couriernew".
std::string squeeze_lower(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ') continue;
        out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return out;
}

// UTF-16BE to ASCII text; none when the bytes are not valid UTF-16 or hold
// anything beyond ASCII (which could never match).
std::optional<std::string> decode_utf16_ascii(std::span<const std::uint8_t> s, bool& valid) {
    valid = s.size() % 2 == 0;
    if (!valid) return std::nullopt;
    std::string out;
    bool ascii = true;
    for (std::size_t i = 0; i < s.size(); i += 2) {
        const std::uint16_t u = be16(s.data() + i);
        if (u >= 0xD800 && u <= 0xDBFF) {
            // A high surrogate needs a full second unit after it. The comma expression clears
            // valid and returns nullopt.
            if (i + 3 >= s.size()) return valid = false, std::nullopt;
            const std::uint16_t lo = be16(s.data() + i + 2);
            if (lo < 0xDC00 || lo > 0xDFFF) return valid = false, std::nullopt;
            // Together with the loop's own step this passes over both halves of the pair.
            i += 2;
            // Only a flag is set, so the rest of the text is still checked for broken surrogates.
            ascii = false;
            continue;
        }
        if (u >= 0xDC00 && u <= 0xDFFF) return valid = false, std::nullopt;
        if (u >= 0x80) ascii = false;
        out.push_back(static_cast<char>(u));
    }
    if (!ascii) return std::nullopt;
    return out;
}

// One matching record is enough, whatever its language. Records that are too long, out of range or
// undecodable are skipped rather than failing the table.
bool family_name_matches(View name, std::string_view want) {
    if (name.b.size() < 6) return false;
    const std::size_t count = be16(name.b.data() + 2);
    if (count > kMaxNameRecords) return false;
    const std::size_t strings = be16(name.b.data() + 4);
    const std::string target = squeeze_lower(want);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t r = 6 + i * 12;
        // Records are consecutive, so once one runs past the table the later ones do too.
        if (!name.has(r, 12)) break;
        const std::uint8_t* p = name.b.data() + r;
        const std::uint16_t platform = be16(p);
        const std::uint16_t id = be16(p + 6);
        const std::size_t len = be16(p + 8);
        // The string offset in a record counts from the start of the string area, not from the
        // start of the table.
        const std::size_t off = strings + be16(p + 10);
        // Name id 1 is the family and 16 the typographic family; other ids, such as the full name,
        // don't count.
        if ((id != 1 && id != 16) || len > kMaxNameLength || !name.has(off, len)) continue;
        const auto s = name.b.subspan(off, len);
        std::optional<std::string> text;
        if (platform == 0 || platform == 3) {
            bool valid = true;
            text = decode_utf16_ascii(s, valid);
        } else if (platform == 1) {
            // Platform 1 text is in a legacy Macintosh encoding, so it is used only if every byte
            // is ASCII.
            bool ascii = true;
            for (std::uint8_t c : s) ascii = ascii && c < 0x80;
            if (ascii) text = std::string(s.begin(), s.end());
        }
        if (text && squeeze_lower(*text) == target) return true;
    }
    return false;
}

// Returns 0, the missing glyph, for a code that is not covered and for a subtable cut short.
std::uint16_t format4_lookup(View sub, std::uint32_t code) {
    const auto seg_x2 = sub.u16(6);
    if (!seg_x2 || *seg_x2 == 0) return 0;
    const std::size_t segs = *seg_x2 / 2;
    // Four parallel arrays of two-byte entries, with two bytes of padding after the first. For 2
    // segments they start at 14, 20, 24 and 28.
    const std::size_t ends = 14, starts = 16 + 2 * segs, deltas = 16 + 4 * segs, ranges = 16 + 6 * segs;
    for (std::size_t i = 0; i < segs; ++i) {
        const auto end = sub.u16(ends + 2 * i);
        if (!end) return 0;
        // Segments are sorted by end code, so the first one ending at or after the code is the
        // only one that can hold it.
        if (*end < code) continue;
        const auto start = sub.u16(starts + 2 * i);
        const auto delta = sub.u16(deltas + 2 * i);
        const auto range = sub.u16(ranges + 2 * i);
        if (!start || !delta || !range || *start > code) return 0;
        // The sum is meant to wrap at 65536: code 0xF020 with delta 0x0FE3 gives 0x10003, which is
        // glyph 3.
        if (*range == 0) return static_cast<std::uint16_t>(code + *delta);
        // The range value is a byte distance from its own entry. With 2 segments, the first entry
        // at 28, range 4 and a code 3 past the start, the glyph is read at 28 + 4 + 6 = 38.
        const std::size_t at = ranges + 2 * i + *range + 2 * (code - *start);
        const auto g = sub.u16(at);
        // A stored 0 means no glyph and must be returned before the delta turns it into another
        // number.
        if (!g || *g == 0) return 0;
        return static_cast<std::uint16_t>(*g + *delta);
    }
    return 0;
}

std::optional<std::array<std::uint16_t, 256>> symbol_map(std::span<const std::uint8_t> file) {
    const auto cmap = find_table(file, "cmap");
    if (!cmap) return std::nullopt;
    const auto n = cmap->u16(2);
    if (!n) return std::nullopt;
    for (std::size_t i = 0; i < std::min<std::size_t>(*n, kMaxCmapRecords); ++i) {
        const std::size_t r = 4 + i * 8;
        if (!cmap->has(r, 8)) return std::nullopt;
        const std::uint8_t* p = cmap->b.data() + r;
        // Platform 3 with encoding 0 is the Windows symbol encoding, whose codes lie at 0xF000 and
        // up.
        if (be16(p) != 3 || be16(p + 2) != 0) continue;
        const std::size_t off = be32(p + 4);
        if (!cmap->has(off, 2)) continue;
        View sub{cmap->b.subspan(off)};
        if (be16(sub.b.data()) != 4) return std::nullopt;
        // Narrows the window to the subtable's stated length, so lookups can't read into a
        // neighbouring one. A length beyond the data is ignored and the window runs to the end of
        // cmap.
        if (const auto len = sub.u16(2); len && *len <= sub.b.size()) sub.b = sub.b.first(*len);
        std::array<std::uint16_t, 256> map{};
        bool any = false;
        for (std::uint32_t b = 0; b < 256; ++b) {
            // Entry b holds the glyph for 0xF000 + b, so byte 0x41 is looked up as 0xF041.
            map[b] = format4_lookup(sub, 0xF000 + b);
            any = any || map[b] != 0;
        }
        if (!any) return std::nullopt;
        return map;
    }
    return std::nullopt;
}

std::optional<std::size_t> parse_small(std::string_view s, bool allow_plus) {
    // from_chars takes no plus sign itself. One is removed here, so "+5" gives 5 while "++5" and
    // "-5" fail.
    if (allow_plus && s.starts_with('+')) s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    std::size_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // Trailing characters and values too large for size_t are refused as well.
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

}  // namespace

std::string_view frontend_family_name(std::size_t family) {
    return family < kFamilies.size() ? kFamilies[family].name : std::string_view();
}
std::string_view frontend_style_word(std::size_t style) { return style < 4 ? kStyleWords[style] : std::string_view(); }
std::string_view frontend_windows_file(std::size_t family, std::size_t style) {
    return family < kFamilies.size() && style < 4 ? kFamilies[family].files[style] : std::string_view();
}

// Families 0 to 5 get a name built from family and style, so family 2 with style 1 gives "Arial
// Bold.ttf"; later ones use the table. The empty test also catches numbers out of range, which
// keeps the indexing below valid.
std::string frontend_file_on_disk(std::size_t family, std::size_t style) {
    if (frontend_windows_file(family, style).empty()) return {};
    if (family >= 6) return std::string(kFamilies[family].files[style]);
    static constexpr std::array<std::string_view, 4> suffix = {"", " Bold", " Italic", " Bold Italic"};
    return fmt::format("{}{}.ttf", kFamilies[family].name, suffix[style]);
}

bool frontend_charset_supported(std::uint32_t c) {
    return c == 0 || c == 2 || c == 161 || c == 162 || c == 186 || c == 204 || c == 238;
}

std::string frontend_family_text(const FrontendFamily& f) {
    return fmt::format("{}{}/{}/{}", kPrefix, f.family, f.style, f.charset);
}

// Accepts exactly three numbers after the prefix: kx-frontend/2/1/0 is Arial, bold, charset 0.
// Family and style may carry a plus sign, so two different texts can name the same face.
std::optional<FrontendFamily> parse_frontend_family(std::string_view name) {
    if (!name.starts_with(kPrefix)) return std::nullopt;
    name.remove_prefix(kPrefix.size());
    std::array<std::string_view, 3> parts;
    for (std::size_t i = 0; i < 3; ++i) {
        const std::size_t slash = name.find('/');
        if (i < 2) {
            if (slash == std::string_view::npos) return std::nullopt;
            parts[i] = name.substr(0, slash);
            name.remove_prefix(slash + 1);
        } else {
            if (slash != std::string_view::npos) return std::nullopt;
            parts[i] = name;
        }
    }
    const auto family = parse_small(parts[0], true);
    const auto style = parse_small(parts[1], true);
    const auto charset = parse_small(parts[2], false);
    // The upper bound on charset is tested before the casts, so a large value can't wrap into a
    // supported one.
    if (!family || *family > 11 || !style || *style > 3 || !charset || *charset > 255 ||
        !frontend_charset_supported(static_cast<std::uint32_t>(*charset))) {
        return std::nullopt;
    }
    // Symbol goes with charset 2 alone, and charset 2 with Symbol or DejaVu Sans alone;
    // frontend_glyph relies on this pairing.
    if (*family == 5 && *charset != 2) return std::nullopt;
    if (*charset == 2 && *family != 5 && *family != 9) return std::nullopt;
    return FrontendFamily{*family, *style, static_cast<std::uint8_t>(*charset)};
}

[[nodiscard]] std::expected<CheckedFaceTables, std::string> check_frontend_face_tables(
    std::span<const std::uint8_t> file, std::size_t family, std::size_t style) {
    if (family >= kFamilies.size() || style > 3) return std::unexpected("no such family or style");
    if (file.size() < 12) return std::unexpected("no table directory");
    const std::uint32_t version = be32(file.data());
    if (version != 0x00010000 && version != 0x74727565 /* true */ && version != 0x4F54544F /* OTTO */)
        return std::unexpected("not a TrueType or OpenType file");
    const std::size_t tables = be16(file.data() + 4);
    // find_table reads the directory without bounds checks of its own, so the count and the
    // directory's end must be verified before its first call.
    if (tables < 1 || tables > 256) return std::unexpected("table count outside 1..256");
    if (12 + tables * 16 > file.size()) return std::unexpected("table directory outside the file");

    const auto name = find_table(file, "name");
    if (!name || !family_name_matches(*name, kFamilies[family].name))
        return std::unexpected(fmt::format("no family name record reads {}", kFamilies[family].name));

    const auto os2 = find_table(file, "OS/2");
    // The style flags read below occupy bytes 62 and 63, hence the 64; head needs 46 for bytes 44
    // and 45.
    if (!os2 || os2->b.size() < 64) return std::unexpected("no OS/2 table of 64 bytes");
    const bool want_bold = (style & 1) != 0;
    const bool want_italic = (style & 2) != 0;
    const std::uint16_t weight = be16(os2->b.data() + 4);
    // An exact match is required, so a semi-bold of weight 600 fills neither the regular nor the
    // bold slot.
    if (weight != (want_bold ? 700 : 400)) return std::unexpected(fmt::format("weight {}", weight));

    const auto head = find_table(file, "head");
    if (!head || head->b.size() < 46) return std::unexpected("no head table of 46 bytes");
    const std::uint16_t fs_selection = be16(os2->b.data() + 62);
    const std::uint16_t mac_style = be16(head->b.data() + 44);
    // Either table may declare the style, so a bold face needs one flag set while a regular face
    // needs both clear.
    const bool bold = (fs_selection & 0x20) != 0 || (mac_style & 1) != 0;
    const bool italic = (fs_selection & 1) != 0 || (mac_style & 2) != 0;
    if (bold != want_bold || italic != want_italic) return std::unexpected("style bits do not match");

    CheckedFaceTables out;
    // A Symbol font without a usable map still passes; frontend_glyph then does without it.
    if (family == 5) out.symbol_map = symbol_map(file);
    return out;
}

}  // namespace kx::ui
