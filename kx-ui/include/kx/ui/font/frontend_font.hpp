// Resolving the original dialog fonts: a Windows face name, size in
// half-points, weight, italic flag and character set become a font the text
// system can draw with: the original bitmap faces at their original sizes,
// or one of the checked outline families, with a note when the result only
// substitutes for what the dialog asked for.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "kx/ui/paint/text.hpp"
#include "kx/ui/text/font_services.hpp"

namespace kx::ui {

struct FrontendFontRequest {
    std::string face_name;
    std::uint16_t size_half_points = 0;
    std::uint8_t charset = 0;
    bool bold = false;
    bool italic = false;
};

struct FrontendFont {
    FontId font_id;
    std::string face_name;  // the face actually used
    std::optional<std::string> note;
    bool italic = false;
};

struct FontResolutionError {
    enum class Kind {
        UnsupportedSize,
        UnsupportedCharset,
        InvalidName,
        UnsupportedFamily,
        AliasCharset,
        InvalidMetrics,
        NoInstalledFace,
    };
    explicit FontResolutionError(Kind k) : kind(k) {}
    Kind kind;
    std::uint32_t size = 0;             // UnsupportedSize
    std::uint32_t charset = 0;          // UnsupportedCharset; AliasCharset: received
    std::uint32_t required = 0;         // AliasCharset
    std::string name;                   // UnsupportedFamily, AliasCharset, NoInstalledFace
    bool bold = false, italic = false;  // NoInstalledFace
    std::string to_string() const;
};

// Where resolution finds its faces; the process's by default.
struct FrontendFontSources {
    // The checked face of a family and style (with the frontend glyph rules), or none.
    std::function<OutlineFontPtr(std::size_t family, std::size_t style, std::uint8_t charset)> outline;
    std::function<std::optional<std::size_t>()> system_bitmap;
    std::function<std::optional<std::size_t>()> ms_sans_serif_bitmap;
};
FrontendFontSources system_frontend_font_sources();

[[nodiscard]] std::expected<FrontendFont, FontResolutionError> resolve_frontend_font(
    const FrontendFontRequest& request);
[[nodiscard]] std::expected<FrontendFont, FontResolutionError> resolve_frontend_font(
    const FrontendFontRequest& request, const FrontendFontSources& sources);

// None when every character of the text can be drawn with the font, else one message.
std::optional<std::string> frontend_text_diagnostic(const FontId& font, std::string_view text);
std::optional<std::string> frontend_text_diagnostic(const FontId& font, std::string_view text,
                                                    const FrontendFontSources& sources);

}  // namespace kx::ui
