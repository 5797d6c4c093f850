// FON reading: the NE resource table is walked with every offset checked
// against the file, each font resource is compared field by field with the
// profile, and the glyph bits (columns of eight pixels) become row masks.
#include "kx/ui/font/bitmap_font.hpp"

#include <array>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "kx/base/bytes.hpp"
#include "kx/ui/paint/text.hpp"

#include "font/bounded_file.hpp"
#include "font/font_candidates.hpp"

namespace kx::ui {
namespace {

using kx::base::load_u16le;
using kx::base::load_u32le;

constexpr std::uint16_t kFontResourceType = 0x8008;
constexpr std::size_t kMaxTypeRecords = 64;
constexpr std::size_t kMaxResourceEntries = 256;
constexpr std::size_t kFntHeaderBytes = 148;
// The 148 header bytes plus 225 glyph entries of six bytes, 224 for characters 0x20..0xFF and one
// extra: 148 + 1350 = 1498. Glyph bits cannot start earlier.
constexpr std::uint32_t kMinBitsOffset = 1498;
constexpr std::string_view kBitmapPrefix = "kx-frontend-bitmap/";

// Characters of the code page's 0x80..0x9F row; 0 where the byte has none.
constexpr std::array<char32_t, 32> kHighRow = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                               0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                               0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                               0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// A bounded view of one FNT resource: reads outside dfSize fail.
struct Fnt {
    std::span<const std::uint8_t> bytes;  // already cut to dfSize
    // Comparing against the remaining length avoids computing off + n, which could wrap for an
    // offset taken from the file.
    bool has(std::size_t off, std::size_t n) const { return off <= bytes.size() && n <= bytes.size() - off; }
    std::optional<std::uint8_t> u8(std::size_t off) const {
        return has(off, 1) ? std::optional<std::uint8_t>(bytes[off]) : std::nullopt;
    }
    std::optional<std::uint16_t> u16(std::size_t off) const {
        return has(off, 2) ? std::optional<std::uint16_t>(load_u16le(bytes.data() + off)) : std::nullopt;
    }
    std::optional<std::uint32_t> u32(std::size_t off) const {
        return has(off, 4) ? std::optional<std::uint32_t>(load_u32le(bytes.data() + off)) : std::nullopt;
    }
};

// Accepts a resource only if it matches the profile exactly, then unpacks its glyphs. The failure
// text tells parse_fon() why this one was passed over.
[[nodiscard]] std::expected<BitmapFace, std::string> test_fnt(std::span<const std::uint8_t> res,
                                                              const BitmapProfile& p) {
    if (res.size() < kFntHeaderBytes) return std::unexpected("font resource shorter than 148 bytes");
    const std::uint32_t df_size = load_u32le(res.data() + 2);
    // The resource length is a multiple of the file's alignment unit, so it may exceed dfSize;
    // only the reverse is an error.
    if (df_size > res.size()) return std::unexpected("dfSize larger than its resource");
    const Fnt f{res.first(df_size)};
    // A read outside dfSize yields an empty optional, which never equals the wanted value, so a
    // truncated font fails the check without a separate test.
    auto eq16 = [&](std::size_t off, std::uint16_t want) { return f.u16(off) == want; };
    auto eq8 = [&](std::size_t off, std::uint8_t want) { return f.u8(off) == want; };
    struct Check {
        bool ok;
        const char* field;
    };
    const Check checks[] = {
        {eq16(0, 0x0300), "dfVersion"},
        {eq16(66, 0), "dfType"},
        {eq16(68, p.points), "dfPoints"},
        {eq16(70, 96), "dfVertRes"},
        {eq16(72, 96), "dfHorizRes"},
        {eq16(74, p.ascent), "dfAscent"},
        {eq16(76, p.internal_leading), "dfInternalLeading"},
        {eq16(78, 0), "dfExternalLeading"},
        {eq8(80, 0) && eq8(81, 0) && eq8(82, 0), "dfItalic/dfUnderline/dfStrikeOut"},
        {eq16(83, p.weight), "dfWeight"},
        {eq8(85, 0), "dfCharSet"},
        {eq16(86, 0), "dfPixWidth"},
        {eq16(88, p.pixel_height), "dfPixHeight"},
        {eq8(90, 0x21), "dfPitchAndFamily"},
        {eq16(91, p.average_width), "dfAvgWidth"},
        {eq16(93, p.max_width), "dfMaxWidth"},
        {eq8(95, 0x20), "dfFirstChar"},
        {eq8(96, 0xFF), "dfLastChar"},
        {f.u32(118) == 0x12u, "dfFlags"},
    };
    // The first mismatch in table order is the one reported.
    for (const Check& c : checks)
        if (!c.ok) return std::unexpected(fmt::format("{} does not match the {} profile", c.field, p.face_name));

    const auto face = f.u32(105);
    // The range test must come first because the two reads after it are unchecked. It includes the
    // terminating zero, whose test rejects a longer name that merely begins with the expected one.
    if (!face || !f.has(*face, p.face_name.size() + 1) ||
        std::string_view(reinterpret_cast<const char*>(f.bytes.data() + *face), p.face_name.size()) != p.face_name ||
        f.bytes[*face + p.face_name.size()] != 0) {
        return std::unexpected("face name does not match");
    }
    const auto bits_offset = f.u32(113);
    if (!bits_offset || *bits_offset < kMinBitsOffset || *bits_offset > df_size)
        return std::unexpected("dfBitsOffset out of range");
    const auto default_char = f.u8(97);
    const auto break_char = f.u8(98);
    // Both values are relative to the first character, 0x20, so 223 stands for 0xFF. The default
    // is later used directly as an index into the glyphs, hence the strict bound.
    if (!default_char || *default_char >= kBitmapGlyphCount || !break_char || *break_char > 223)
        return std::unexpected("default or break character out of range");

    BitmapFace out;
    out.name = std::string(p.face_name);
    out.default_glyph = *default_char;
    out.pixel_height = p.pixel_height;
    out.ascent = p.ascent;
    out.glyphs.reserve(kBitmapGlyphCount);
    const std::size_t h = p.pixel_height;
    for (std::size_t g = 0; g < kBitmapGlyphCount; ++g) {
        // An entry is a 16-bit width followed by a 32-bit offset from the start of the resource.
        // For 'A', glyph 0x41 - 0x20 = 33, it lies at 148 + 33 * 6 = 346.
        const auto width = f.u16(148 + g * 6);
        const auto offset = f.u32(148 + g * 6 + 2);
        if (!width || !offset) return std::unexpected("glyph table outside dfSize");
        if (*width < 1 || *width > p.max_width) return std::unexpected(fmt::format("glyph {} has width {}", g, *width));
        // Eight pixels share a byte and a partial column still takes a whole one, so a width of 9
        // needs 2 columns.
        const std::size_t columns = (std::size_t{*width} + 7) / 8;
        // Checking the whole glyph here is what allows the unchecked indexing in the pixel loop.
        if (*offset < *bits_offset || !f.has(*offset, columns * h))
            return std::unexpected(fmt::format("glyph {} bits outside the font", g));
        BitmapGlyph glyph;
        glyph.width = *width;
        glyph.mask.resize(std::size_t{*width} * h);
        for (std::size_t y = 0; y < h; ++y) {
            for (std::size_t x = 0; x < *width; ++x) {
                // A column's bytes run from top to bottom before the next column starts. With a
                // height of 13, pixel (9, 2) is in byte 1 * 13 + 2 = 15, at bit 7 - 1 = 6, because
                // the leftmost pixel is the highest bit.
                const std::uint8_t byte = f.bytes[*offset + (x / 8) * h + y];
                // The mask holds one byte per pixel, 0 or 1, row by row and without padding.
                glyph.mask[y * *width + x] = static_cast<std::uint8_t>((byte >> (7 - x % 8)) & 1);
            }
        }
        out.glyphs.push_back(std::move(glyph));
    }
    return out;
}

}  // namespace

// ASCII and 0xA0..0xFF map to themselves; the rest is searched in the table. U+2022 sits at index
// 21 and gives 0x95, while code points 0x80..0x9F themselves are not in the table and give none.
std::optional<std::uint8_t> windows1252_byte(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<std::uint8_t>(c);
    for (std::size_t i = 0; i < kHighRow.size(); ++i)
        if (kHighRow[i] != 0 && kHighRow[i] == c) return static_cast<std::uint8_t>(0x80 + i);
    return std::nullopt;
}

bool bitmap_drawable(char32_t c) {
    const auto b = windows1252_byte(c);
    return b && *b >= 0x20;
}

// Gives an index from 0 to 223 for a drawable character. Control characters and those outside the
// code page share the default glyph, which test_fnt() has checked against the glyph count.
std::size_t BitmapFace::glyph_index(char32_t c) const {
    const auto b = windows1252_byte(c);
    if (b && *b >= 0x20) return std::size_t{*b} - 0x20;
    return default_glyph;
}

// Follows the MZ header to the NE header and its resource table, collects the font resources, and
// returns the single one that fits the profile. A malformed table fails the whole file, while a
// font that does not match is only skipped.
[[nodiscard]] std::expected<BitmapFace, std::string> parse_fon(std::span<const std::uint8_t> bytes,
                                                               const BitmapProfile& profile) {
    const std::size_t size = bytes.size();
    auto has = [&](std::size_t off, std::size_t n) { return off <= size && n <= size - off; };
    // The size test also covers the four-byte read at offset 60 below.
    if (size < 64 || bytes[0] != 'M' || bytes[1] != 'Z') return std::unexpected("not an MZ executable");
    const std::size_t ne = load_u32le(bytes.data() + 60);
    // 38 bytes are needed so that the 16-bit field at offset 36 can be read.
    if (!has(ne, 38) || bytes[ne] != 'N' || bytes[ne + 1] != 'E') return std::unexpected("no NE header");
    // The table's position is stored relative to the NE header, not to the start of the file.
    std::size_t pos = ne + load_u16le(bytes.data() + ne + 36);
    if (!has(pos, 2)) return std::unexpected("resource table outside the file");
    const unsigned shift = load_u16le(bytes.data() + pos);
    // With this limit a shifted 16-bit value stays below 2^32, well inside the 64-bit arithmetic
    // used for offsets and lengths.
    if (shift > 16) return std::unexpected("resource alignment shift above 16");
    pos += 2;

    std::vector<std::span<const std::uint8_t>> fonts;
    std::size_t entries = 0;
    bool ended = false;
    for (std::size_t record = 0; record < kMaxTypeRecords; ++record) {
        if (!has(pos, 2)) return std::unexpected("resource table outside the file");
        const std::uint16_t type = load_u16le(bytes.data() + pos);
        // A zero type ends the table. It is tested before asking for the full 8-byte record, since
        // the end marker is only two bytes long.
        if (type == 0) {
            ended = true;
            break;
        }
        if (!has(pos, 8)) return std::unexpected("resource table outside the file");
        const std::size_t count = load_u16le(bytes.data() + pos + 2);
        // The total runs over all types and is tested before the entries are walked, so a huge
        // count costs nothing.
        entries += count;
        if (entries > kMaxResourceEntries) return std::unexpected("more than 256 resources");
        pos += 8;
        for (std::size_t i = 0; i < count; ++i, pos += 12) {
            if (!has(pos, 12)) return std::unexpected("resource table outside the file");
            // Offsets and lengths are stored in alignment units: with a shift of 4, a stored 0x20
            // means byte 0x200.
            const std::uint64_t off = std::uint64_t{load_u16le(bytes.data() + pos)} << shift;
            const std::uint64_t len = std::uint64_t{load_u16le(bytes.data() + pos + 2)} << shift;
            if (off > size || len > size - off) return std::unexpected("resource outside the file");
            // The spans point into the caller's bytes; test_fnt() copies what it keeps, so the
            // returned face does not depend on them.
            if (type == kFontResourceType) fonts.push_back(bytes.subspan(off, len));
        }
    }
    if (!ended) return std::unexpected("resource table does not end within 64 types");

    std::optional<BitmapFace> match;
    std::string last_reason = "no font resource";
    for (auto res : fonts) {
        auto face = test_fnt(res, profile);
        if (!face) {
            // Kept so that a file without a match reports why its last font was refused.
            last_reason = face.error();
            continue;
        }
        // Two matches are an error rather than a choice of the first, because the profile is meant
        // to single out one font.
        if (match) return std::unexpected("more than one font matches the profile");
        match = std::move(*face);
    }
    if (!match) return std::unexpected(last_reason);
    return std::move(*match);
}

// Faces are only appended, so an index stays valid once given out, which matters because family
// names carry it. A face whose name is already present is dropped in favour of the earlier one,
// and that lookup works even when the registry is full.
std::optional<std::size_t> BitmapRegistry::add(std::shared_ptr<const BitmapFace> face) {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < faces_.size(); ++i)
        if (faces_[i]->name == face->name) return i;
    if (faces_.size() >= kMaxBitmapFaces) return std::nullopt;
    faces_.push_back(std::move(face));
    return faces_.size() - 1;
}

// Returns a shared owner, so the face can be used after the lock is released; an index out of
// range gives null.
std::shared_ptr<const BitmapFace> BitmapRegistry::get(std::size_t index) const {
    std::lock_guard lock(mutex_);
    return index < faces_.size() ? faces_[index] : nullptr;
}

std::size_t BitmapRegistry::size() const {
    std::lock_guard lock(mutex_);
    return faces_.size();
}

BitmapRegistry& bitmap_registry() {
    static BitmapRegistry registry;
    return registry;
}

// The inverse of parse_bitmap_family(): index 3 in bold becomes "kx-frontend-bitmap/3/1". Both
// sides must change together.
std::string bitmap_family_text(std::size_t index, bool bold) {
    return fmt::format("{}{}/{}", kBitmapPrefix, index, bold ? 1 : 0);
}

std::optional<BitmapFamily> parse_bitmap_family(std::string_view name) {
    if (!name.starts_with(kBitmapPrefix)) return std::nullopt;
    std::string_view rest = name.substr(kBitmapPrefix.size());
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    std::string_view index = rest.substr(0, slash);
    const std::string_view bold = rest.substr(slash + 1);
    // from_chars does not accept a plus sign, so one is removed here; a second one makes the parse
    // fail.
    if (index.starts_with('+')) index.remove_prefix(1);
    if (index.empty() || (bold != "0" && bold != "1")) return std::nullopt;
    std::size_t value = 0;
    const auto [end, ec] = std::from_chars(index.data(), index.data() + index.size(), value);
    // The end test refuses trailing characters such as "3x", and the error code covers numbers too
    // large for size_t.
    if (ec != std::errc() || end != index.data() + index.size()) return std::nullopt;
    return BitmapFamily{value, bold == "1"};
}

std::optional<BitmapFont> bitmap_font_for(const FontId& font, bool italic, const BitmapRegistry& registry) {
    // The finite test comes first because NaN would slip past both range comparisons. Italic
    // requests are refused, whereas bold is passed on as a flag.
    if (italic || !std::isfinite(font.size) || font.size < 1.0f || font.size > 512.0f) return std::nullopt;
    if (font.family.kind() != FontFamily::Kind::Name) return std::nullopt;
    const auto family = parse_bitmap_family(font.family.name());
    if (!family) return std::nullopt;
    auto face = registry.get(family->index);
    if (!face) return std::nullopt;
    // A size of 26 with a face 13 pixels high gives a scale of 2.
    const float scale = font.size / static_cast<float>(face->pixel_height);
    return BitmapFont{std::move(face), scale, family->bold};
}

std::optional<BitmapFont> bitmap_font_for(const FontId& font, bool italic) {
    return bitmap_font_for(font, italic, bitmap_registry());
}

// Tries the paths in order and stops at the first that reads and matches. Unreadable or unsuitable
// files are passed over silently, but a full registry ends the search with none.
std::optional<std::size_t> load_bitmap_face(std::span<const std::filesystem::path> candidates,
                                            const BitmapProfile& profile, BitmapRegistry& registry) {
    for (const auto& path : candidates) {
        const auto bytes = font_files::read_bounded(path, kMaxBitmapFontFileBytes);
        if (!bytes) continue;
        auto face = parse_fon(*bytes, profile);
        if (!face) continue;
        return registry.add(std::make_shared<const BitmapFace>(std::move(*face)));
    }
    return std::nullopt;
}

namespace {

std::vector<std::filesystem::path> bitmap_candidates(const BitmapProfile& profile) {
#ifdef __APPLE__
    // Fixed paths are needed here because font_candidates() returns nothing on this platform.
    return {std::filesystem::path("/Library/Fonts") / profile.file_name,
            std::filesystem::path("/System/Library/Fonts/Supplemental") / profile.file_name};
#else
    const std::string_view names[] = {profile.file_name};
    // With no family given, the search goes by file name alone.
    return font_files::font_candidates({}, names);
#endif
}

}  // namespace

std::optional<std::size_t> load_system_bitmap_face() {
    // The static runs the search once per process, even with concurrent first calls. A failure is
    // remembered too, so a font installed later is not noticed until restart.
    static const std::optional<std::size_t> index = [] {
        const auto c = bitmap_candidates(kSystemBitmapProfile);
        return load_bitmap_face(c, kSystemBitmapProfile, bitmap_registry());
    }();
    return index;
}

std::optional<std::size_t> load_ms_sans_serif_bitmap_face() {
    // Has its own cached result, but registers into the same registry as the system face.
    static const std::optional<std::size_t> index = [] {
        const auto c = bitmap_candidates(kMsSansSerifBitmapProfile);
        return load_bitmap_face(c, kMsSansSerifBitmapProfile, bitmap_registry());
    }();
    return index;
}

}  // namespace kx::ui
