// Fuzz target: a landscape theme archive as terrain generation loads it (its
// six fixed images, the object index and each object's settings and image,
// decoded into one shared palette), as the live preview reads its land
// texture alone, and the index and settings readers over the bytes
// themselves. A loaded theme keeps the archive as read, a 256 × 256 land
// texture, grass at least 128 wide and planes that hold their pixels; a
// refused one says why.
#include <cstddef>
#include <cstdint>
#include <span>

#include "kx/base/check.hpp"
#include "kx/client/terrain_generation/theme.hpp"

#include "theme_source.hpp"

namespace tg = kx::client::terrain_generation;

namespace {

void check_plane(const kx::terrain::IndexedPlane& plane) {
    KX_CHECK(plane.pixels.size() == std::size_t{plane.width} * plane.height, "a plane holds a byte a pixel");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const tg::fuzz_theme::OneArchive source(bytes);
    if (auto loaded = tg::load_theme(source, tg::fuzz_theme::kThemeDir, nullptr)) {
        KX_CHECK(std::ranges::equal(loaded->archive, bytes), "a loaded theme keeps its archive as read");
        const kx::terrain::Theme& theme = loaded->theme;
        KX_CHECK(theme.land_texture.width == 256 && theme.land_texture.height == 256,
                 "a land texture is 256 x 256");
        KX_CHECK(theme.grass.width >= 128, "grass is at least 128 wide");
        for (const auto* plane : {&theme.land_texture, &theme.soil, &theme.grass, &theme.bridge_left, &theme.bridge,
                                  &theme.bridge_right})
            check_plane(*plane);
        for (const kx::terrain::Object& object : theme.objects) {
            check_plane(object.image);
            KX_CHECK(object.weight >= 0, "an object's weight is at least 0");
        }
    } else {
        KX_CHECK(!loaded.error().empty(), "a refused theme says why");
    }
    if (auto texture = tg::theme_land_texture(source, tg::fuzz_theme::kThemeDir)) {
        KX_CHECK(texture->pixels.size() == std::size_t{texture->width} * texture->height * 4,
                 "a land texture preview holds four bytes a pixel");
    } else {
        KX_CHECK(!texture.error().empty(), "a refused land texture says why");
    }
    if (auto names = tg::theme::object_index(bytes)) {
        KX_CHECK(names->size() <= tg::kObjectIndexMaxNames, "an object index keeps within its name count");
        for (const auto& name : *names)
            KX_CHECK(!name.empty() && name.size() <= tg::kObjectNameMaxBytes, "an object name keeps within its bound");
    }
    if (auto words = tg::theme::object_words(bytes)) KX_CHECK((*words)[0] >= 0, "an object's weight is at least 0");
    return 0;
}
