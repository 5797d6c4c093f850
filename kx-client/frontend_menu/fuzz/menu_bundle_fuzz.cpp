// Fuzz target: the menu bundle reader. Any input ends in the assets or a
// sentence; accepted assets keep the image count of the format.
#include "kx/client/frontend_menu/menu_bundle.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

#include "kx/base/check.hpp"

namespace fm = kx::client::frontend_menu;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto assets = fm::MenuAssets::from_bundle(std::span(data, size));
    if (assets) {
        KX_CHECK(assets->images.size() == 16 || assets->images.size() == 22, "a bundle holds 16 or 22 menu images");
    } else {
        KX_CHECK(!assets.error().empty(), "a refusal says why");
    }
    return 0;
}
