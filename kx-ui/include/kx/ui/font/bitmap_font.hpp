// The original game's two Windows bitmap fonts, "System" (vgasys.fon) and
// "MS Sans Serif" (sserife.fon). A FON file is an NE executable whose font
// resources are FNT fonts; a file is used only when exactly one of its fonts
// matches the fixed profile of the original face. Faces live in a small
// process-wide registry and are named in layout by a bitmap family text,
// "kx-frontend-bitmap/<index>/<0|1 bold>".
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kx::ui {

struct FontId;

struct BitmapProfile {
    std::string_view face_name;  // stored in the font with a terminating NUL
    std::string_view file_name;
    std::uint16_t ascent;
    std::uint16_t pixel_height;
    std::uint16_t max_width;
    std::uint16_t points;
    std::uint16_t internal_leading;
    std::uint16_t weight;
    std::uint16_t average_width;
};

inline constexpr BitmapProfile kSystemBitmapProfile{"System", "vgasys.fon", 13, 16, 15, 10, 3, 700, 7};
inline constexpr BitmapProfile kMsSansSerifBitmapProfile{"MS Sans Serif", "sserife.fon", 11, 13, 11, 8, 2, 400, 5};

inline constexpr std::uint64_t kMaxBitmapFontFileBytes = 262'144;
inline constexpr std::size_t kBitmapGlyphCount = 224;  // characters 0x20..0xFF
inline constexpr std::size_t kMaxBitmapFaces = 16;

struct BitmapGlyph {
    std::uint16_t width = 0;
    std::vector<std::uint8_t> mask;  // width × pixel height, row by row, 1 = ink
    bool ink(std::size_t x, std::size_t y) const { return mask[y * width + x] != 0; }
};

struct BitmapFace {
    std::string name;
    std::vector<BitmapGlyph> glyphs;  // kBitmapGlyphCount, in code order
    std::size_t default_glyph = 0;
    std::uint16_t pixel_height = 0;
    std::uint16_t ascent = 0;

    // Windows-1252 code 0x20..0xFF selects glyph code − 0x20; anything else the default.
    std::size_t glyph_index(char32_t c) const;
    const BitmapGlyph& glyph_for(char32_t c) const { return glyphs[glyph_index(c)]; }
};

// The Windows-1252 byte of a character, or none when the code page has no code for it.
std::optional<std::uint8_t> windows1252_byte(char32_t c);
// Drawable by a bitmap face: a Windows-1252 code from 0x20 to 0xFF.
bool bitmap_drawable(char32_t c);

// Parses a FON file's bytes against a profile; the error says why the file is refused.
[[nodiscard]] std::expected<BitmapFace, std::string> parse_fon(std::span<const std::uint8_t> bytes,
                                                               const BitmapProfile& profile);

class BitmapRegistry {
public:
    // A face whose name is already registered gives that index (the new face is
    // dropped); a full registry gives none.
    std::optional<std::size_t> add(std::shared_ptr<const BitmapFace> face);
    std::shared_ptr<const BitmapFace> get(std::size_t index) const;
    std::size_t size() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<const BitmapFace>> faces_;
};

BitmapRegistry& bitmap_registry();

// "kx-frontend-bitmap/<index>/<bold>".
std::string bitmap_family_text(std::size_t index, bool bold);
struct BitmapFamily {
    std::size_t index;
    bool bold;
};
// Accepts only the whole form: prefix, decimal index (optional "+"), "/", "0" or "1".
std::optional<BitmapFamily> parse_bitmap_family(std::string_view name);

struct BitmapFont {
    std::shared_ptr<const BitmapFace> face;
    float scale = 1.0f;  // size ÷ face pixel height
    bool bold = false;
};
// The bitmap font a FontId names in the process registry: none when italic,
// when the size is not finite or outside 1..512, or the family is no bitmap family.
std::optional<BitmapFont> bitmap_font_for(const FontId& font, bool italic);
std::optional<BitmapFont> bitmap_font_for(const FontId& font, bool italic, const BitmapRegistry& registry);

// Loads the first candidate that yields a face for the profile and registers it.
std::optional<std::size_t> load_bitmap_face(std::span<const std::filesystem::path> candidates,
                                            const BitmapProfile& profile, BitmapRegistry& registry);
// Once per profile for the process: the installed file (see font_candidates),
// registered in the process registry. A failed load is remembered.
std::optional<std::size_t> load_system_bitmap_face();
std::optional<std::size_t> load_ms_sans_serif_bitmap_face();

}  // namespace kx::ui
