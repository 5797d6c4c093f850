// The process's outline faces for layout and rasterising, and the frontend
// resolver's sources.
#include "kx/ui/font/bitmap_font.hpp"
#include "kx/ui/font/frontend_font.hpp"
#include "kx/ui/text/font_services.hpp"

namespace kx::ui {

OutlineResolver system_outline_resolver() {
    return [](const FontFamily&, bool) -> OutlineFontPtr { return nullptr; };
}

FrontendFontSources system_frontend_font_sources() {
    FrontendFontSources s;
    s.outline = [](std::size_t, std::size_t, std::uint8_t) -> OutlineFontPtr { return nullptr; };
    s.system_bitmap = [] { return load_system_bitmap_face(); };
    s.ms_sans_serif_bitmap = [] { return load_ms_sans_serif_bitmap_face(); };
    return s;
}

}  // namespace kx::ui
