// The process's outline faces for layout and rasterising.
#include "kx/ui/text/font_services.hpp"

namespace kx::ui {

OutlineResolver system_outline_resolver() {
    return [](const FontFamily&, bool) -> OutlineFontPtr { return nullptr; };
}

}  // namespace kx::ui
