// Fuzz target: the menu bundle reader. Any input ends in the assets or a
// sentence; accepted assets keep the image count of the format.
//
// A whole bundle is a megabyte, nearly all of it the 22 menu images of fixed
// sizes ahead of everything else, so the input is a bundle's reading resumed
// part-way: its first byte says how many of the 22 images were read before
// it (0 to 22; 0 is the file from its signature), the rest is the bundle
// from the next record on. The images before it are stand-ins in the
// assets, as the reader never looks back at them. The test kit's whole
// bundle is read once at the start, so the full-size images are decoded by
// the same reader too; the menu-bitmaps target mutates their decoders.
#include "kx/client/frontend_menu/menu_bundle.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

#include "kx/base/check.hpp"
#include "kx/testkit/frontend_program.hpp"

namespace fm = kx::client::frontend_menu;

namespace {

template <typename Read>
void check_read(const Read& read, const fm::MenuAssets& assets) {
    if (read) {
        KX_CHECK(assets.images.size() == fm::kShortBundleImages || assets.images.size() == fm::kMenuImages.size(),
                 "a bundle holds 16 or 22 menu images");
    } else {
        KX_CHECK(!read.error().empty(), "a refusal says why");
    }
}

// The test kit's bundle, read whole once.
void read_whole_bundle() {
    const auto bundle = fm::MenuAssets::bundle_from_pe(kx::testkit::frontend_program());
    KX_CHECK(bundle.has_value(), "the test kit's program imports");
    const auto assets = fm::MenuAssets::from_bundle(*bundle);
    KX_CHECK(assets && assets->images.size() == fm::kMenuImages.size(), "the test kit's bundle reads whole");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    [[maybe_unused]] static const bool whole = (read_whole_bundle(), true);
    if (size < 1) return 0;
    const std::size_t read_before = data[0] % (fm::kMenuImages.size() + 1);
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    fm::MenuAssets assets;
    if (read_before == 0) {
        const auto read = fm::MenuAssets::from_bundle(rest);
        check_read(read, read ? *read : assets);
        return 0;
    }
    for (std::size_t k = 0; k < read_before; ++k) {
        const fm::MenuImageSpec& spec = fm::kMenuImages[k];
        assets.images.push_back(fm::MenuImage{{}, spec.id, spec.width, spec.height});
    }
    check_read(fm::MenuAssets::read_from(rest, 0, assets), assets);
    return 0;
}
