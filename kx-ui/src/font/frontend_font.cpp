// The alias table, the bitmap route, the outline chains and the notes.
#include "kx/ui/font/frontend_font.hpp"

#include <array>
#include <cmath>
#include <vector>

#include <fmt/format.h>

#include "kx/base/utf8.hpp"
#include "kx/ui/font/bitmap_font.hpp"
#include "kx/ui/font/frontend_face.hpp"

namespace kx::ui {
namespace {

using Kind = FontResolutionError::Kind;

// Both keys lie outside the outline indices 0 to 11, so they never equal a candidate in a chain.
// That is why a bitmap family served by an outline always gets a note in the resolver.
constexpr int kMsSansSerifKey = 100;
constexpr int kSystemKey = 101;

// A key must be lower case and without spaces, because the resolver folds the requested name that
// way before comparing; "Times New Roman" is looked up as "timesnewroman". The family is an
// outline index or one of the two bitmap keys above.
struct Alias {
    std::string_view key;
    int family;
    int charset;  // −1: any except 2
};

constexpr std::array<Alias, 19> kAliases = {{
    {"microsoftsansserif", 0, -1}, {"tahoma", 1, -1},          {"tahomace", 1, 238},
    {"tahomacyr", 1, 204},         {"tahomagreek", 1, 161},    {"tahomatur", 1, 162},
    {"tahomabaltic", 1, 186},      {"arial", 2, -1},           {"timesnewroman", 3, -1},
    {"couriernew", 4, -1},         {"symbol", 5, 2},           {"liberationsans", 6, -1},
    {"liberationserif", 7, -1},    {"liberationmono", 8, -1},  {"dejavusans", 9, -1},
    {"dejavuserif", 10, -1},       {"dejavusansmono", 11, -1}, {"mssansserif", kMsSansSerifKey, -1},
    {"system", kSystemKey, -1},
}};

// Lists outline families in the order they are tried. A chain for an outline family starts with
// that family; the bitmap keys have no outline of their own and start at 0. Families 9 to 11 take
// the default branch and have no substitute. Arial, family 2, tries 2, then 6, then 9.
std::vector<std::size_t> chain_of(int family) {
    switch (family) {
        case 0:
        case kMsSansSerifKey:
        case kSystemKey: return {0, 1, 6, 2, 9};
        case 1: return {1, 0, 6, 2, 9};
        case 2: return {2, 6, 9};
        case 3: return {3, 7, 10};
        case 4: return {4, 8, 11};
        case 5: return {5, 9};
        case 6: return {6, 9};
        case 7: return {7, 10};
        case 8: return {8, 11};
        default: return {static_cast<std::size_t>(family)};
    }
}

// Pads to at least four digits, so 0x41 gives U+0041, while 0x1F600 keeps all five.
std::string hex_code(char32_t c) { return fmt::format("U+{:04X}", static_cast<std::uint32_t>(c)); }

}  // namespace

// Each case reads just the fields the resolver fills for that kind, so a new kind needs its case
// here as well as its fields there.
std::string FontResolutionError::to_string() const {
    switch (kind) {
        case Kind::UnsupportedSize: return fmt::format("Unsupported frontend font size: {} half-points.", size);
        case Kind::UnsupportedCharset: return fmt::format("Unsupported frontend font charset: {}.", charset);
        case Kind::InvalidName: return "Frontend font name is empty, non-ASCII or longer than 128 bytes.";
        case Kind::UnsupportedFamily: return fmt::format("Unsupported frontend font family: {}.", name);
        case Kind::AliasCharset:
            return fmt::format("Font alias {} requires charset {}, received {}.", name, required, charset);
        case Kind::InvalidMetrics: return "Installed frontend font has invalid em or height metrics.";
        case Kind::NoInstalledFace:
            return fmt::format("No checked installed face is available for {} (bold={}, italic={}).", name, bold,
                               italic);
    }
    return {};
}

// g++ 12 at -O2 takes the family name's shared pointer in the returned
// expected for possibly uninitialised where it has just been built.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
// Checks run in the order size, charset, name, alias, alias charset, and the first failure decides
// the error. Then an exact bitmap match is tried, and after it the outline chain, where the first
// installed face wins.
[[nodiscard]] std::expected<FrontendFont, FontResolutionError> resolve_frontend_font(const FrontendFontRequest& r,
                                                                                     const FrontendFontSources& src) {
    auto fail = [](FontResolutionError e) { return std::unexpected(std::move(e)); };
    // Shared by the range check below and by the later check on the computed pixel size, so both
    // report the size as requested.
    auto size_error = [&] {
        FontResolutionError e(Kind::UnsupportedSize);
        e.size = r.size_half_points;
        return std::unexpected(std::move(e));
    };
    // Half-points from 1 to 1024 mean 0.5 to 512 points.
    if (r.size_half_points < 1 || r.size_half_points > 1024) return size_error();
    if (!frontend_charset_supported(r.charset)) {
        FontResolutionError e(Kind::UnsupportedCharset);
        e.charset = r.charset;
        return fail(std::move(e));
    }

    const std::string_view name = r.face_name;
    // An empty name skips the loop and stays blank, so it fails together with names made of
    // spaces. The cast to unsigned matters where char is signed: bytes from 0x80 up would
    // otherwise be negative.
    bool blank = true, bad = name.size() > 128;
    for (char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x80 || c < 0x20 || c == 0x7F) bad = true;
        if (c != ' ') blank = false;
    }
    if (blank || bad) return fail(FontResolutionError(Kind::InvalidName));

    // Spaces are dropped wherever they stand and capitals lowered by ASCII rules, so "MS Sans
    // Serif" and "mssansserif" share one key. The error texts keep the name as the caller spelled
    // it.
    std::string key;
    for (char c : name) {
        if (c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ') continue;
        key.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    const Alias* alias = nullptr;
    for (const Alias& a : kAliases)
        if (a.key == key) alias = &a;
    if (!alias) {
        FontResolutionError e(Kind::UnsupportedFamily);
        e.name = std::string(name);
        return fail(std::move(e));
    }
    // An alias with a fixed charset takes that one alone: "tahomagreek" with charset 0 fails and
    // reports 161 as required. Plain "tahoma" takes each supported charset but 2.
    const bool charset_ok = alias->charset < 0 ? r.charset != 2 : r.charset == alias->charset;
    if (!charset_ok) {
        FontResolutionError e(Kind::AliasCharset);
        e.name = std::string(name);
        // An alias without a fixed charset gets here just for charset 2, and 0 is then reported as
        // the required one.
        e.required = alias->charset < 0 ? 0u : static_cast<std::uint32_t>(alias->charset);
        e.charset = r.charset;
        return fail(std::move(e));
    }

    // The original bitmap faces at their original sizes.
    if (alias->family == kSystemKey && r.size_half_points == 20 && r.charset == 0 && r.bold && !r.italic) {
        // An unset callback and a callback that finds no bitmap are treated alike: control falls
        // through to the outline chain.
        if (auto index = src.system_bitmap ? src.system_bitmap() : std::nullopt) {
            return FrontendFont{{static_cast<float>(kSystemBitmapProfile.pixel_height),
                                 FontFamily::named(bitmap_family_text(*index, true))},
                                "System",
                                std::nullopt,
                                false};
        }
    }
    // 16 half-points are 8 points. Unlike the System case, both weights qualify, and the weight
    // goes into the family text.
    if (alias->family == kMsSansSerifKey && r.size_half_points == 16 && r.charset == 0 && !r.italic) {
        if (auto index = src.ms_sans_serif_bitmap ? src.ms_sans_serif_bitmap() : std::nullopt) {
            return FrontendFont{{static_cast<float>(kMsSansSerifBitmapProfile.pixel_height),
                                 FontFamily::named(bitmap_family_text(*index, r.bold))},
                                "MS Sans Serif",
                                std::nullopt,
                                false};
        }
    }

    // Bold adds 1 and italic adds 2, so the styles run from 0 for regular to 3 for bold italic.
    const std::size_t style = (r.italic ? 2u : 0u) + (r.bold ? 1u : 0u);
    for (std::size_t candidate : chain_of(alias->family)) {
        const OutlineFontPtr face = src.outline ? src.outline(candidate, style, r.charset) : nullptr;
        if (!face) continue;
        const auto upem = face->units_per_em();
        const float height = face->ascent() - face->descent();
        // Bad metrics in an installed face end the search with an error; later candidates are not
        // tried.
        if (!upem || !std::isfinite(*upem) || !(*upem > 0.0f) || !std::isfinite(height))
            return fail(FontResolutionError(Kind::InvalidMetrics));
        // At 96 dots per inch a half-point is two thirds of a pixel. The factor height / upem
        // turns the em size into the height from ascent to descent: 16 half-points with height
        // 2400 and 2048 units per em give 10.667 * 1.172 = 12.5.
        const float size = static_cast<float>(r.size_half_points) * 0.6666667f * height / *upem;
        if (!std::isfinite(size)) return fail(FontResolutionError(Kind::InvalidMetrics));
        // A request inside the accepted range can still end up below one pixel: 1 half-point with
        // height equal to the em gives 0.67. A zero or negative height is refused here too.
        if (size < 1.0f) return size_error();

        FrontendFont out;
        // The text carries family, style and charset, which frontend_text_diagnostic parses back
        // to ask the sources for the same face.
        out.font_id = {size, FontFamily::named(frontend_family_text({candidate, style, r.charset}))};
        out.face_name = std::string(frontend_family_name(candidate));
        out.italic = r.italic;
        const std::string_view word = frontend_style_word(style);
        if (static_cast<int>(candidate) == alias->family) {
            // the requested outline family: no note
        } else if (alias->family == kMsSansSerifKey && candidate == 0) {
            out.note =
                "MS Sans Serif is a bitmap family; using checked Microsoft Sans Serif outline. Original "
                "control metrics remain unverified.";
        } else if (alias->family == kSystemKey && candidate == 0) {
            out.note = fmt::format(
                "System is a bitmap family and vgasys.fon is not installed; using checked {} {}. "
                "Original System metrics remain unverified.",
                frontend_family_name(0), word);
        } else {
            // Charset 2 is tested first. It passes the alias check for "symbol" alone, so this
            // suffix belongs to family 9 standing in for family 5. Arial served by family 6 gets
            // the Liberation text, and by family 9 the general one.
            const char* suffix =
                r.charset == 2 ? " Only Symbol byte 0xB7 is supported by the Unicode U+2022 fallback; other Symbol "
                                 "bytes need an actual Symbol face."
                : (candidate >= 6 && candidate <= 8)
                    ? " Liberation is a metrically targeted substitute; original control metrics remain unverified."
                    : " Original control metrics remain unverified.";
            out.note = fmt::format("Requested {} {} is unavailable; using checked {} {}.{}", name, word,
                                   frontend_family_name(candidate), word, suffix);
        }
        return out;
    }
    // Reached when no candidate in the chain gave a face, which includes an unset outline
    // callback.
    FontResolutionError e(Kind::NoInstalledFace);
    e.name = std::string(name);
    e.bold = r.bold;
    e.italic = r.italic;
    return fail(std::move(e));
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

[[nodiscard]] std::expected<FrontendFont, FontResolutionError> resolve_frontend_font(
    const FrontendFontRequest& request) {
    // Built on the first call and kept for the life of the process, so later calls share one set
    // of sources.
    static const FrontendFontSources sources = system_frontend_font_sources();
    return resolve_frontend_font(request, sources);
}

// Returns nothing when the whole text can be shown, otherwise a message about the first character
// that cannot. Without a face even empty text gets a message.
std::optional<std::string> frontend_text_diagnostic(const FontId& font, std::string_view text,
                                                    const FrontendFontSources& src) {
    if (bitmap_font_for(font, false)) {
        for (std::size_t pos = 0; pos < text.size();) {
            const char32_t c = kx::base::utf8_next(text, pos);
            // Control characters pass here without a glyph. The outline branch below is stricter
            // and lets just tab, line feed and carriage return through.
            if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || bitmap_drawable(c)) continue;
            return "Checked frontend bitmap font cannot map " + hex_code(c);
        }
        return std::nullopt;
    }
    if (font.family.kind() == FontFamily::Kind::Name) {
        if (const auto f = parse_frontend_family(font.family.name())) {
            if (const OutlineFontPtr face = src.outline ? src.outline(f->family, f->style, f->charset) : nullptr) {
                for (std::size_t pos = 0; pos < text.size();) {
                    const char32_t c = kx::base::utf8_next(text, pos);
                    // Glyph 0 is the font's missing-glyph entry, so it counts as unmapped.
                    if (c == U'\t' || c == U'\n' || c == U'\r' || face->glyph(c) != 0) continue;
                    return "Checked frontend font cannot map " + hex_code(c);
                }
                return std::nullopt;
            }
        }
    }
    return "Frontend text has no checked installed font face.";
}

std::optional<std::string> frontend_text_diagnostic(const FontId& font, std::string_view text) {
    static const FrontendFontSources sources = system_frontend_font_sources();
    return frontend_text_diagnostic(font, text, sources);
}

}  // namespace kx::ui
