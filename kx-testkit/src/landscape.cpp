#include "kx/testkit/landscape.hpp"

#include <algorithm>

#include "kx/base/bytes.hpp"
#include "kx/testkit/image.hpp"

namespace kx::testkit {

std::vector<std::uint8_t> write_landscape(const LandscapeSpec& spec) {
    std::vector<std::uint8_t> out;
    out.reserve(64 + spec.images[0].size() + spec.images[1].size() + spec.images[2].size() + spec.images[3].size() +
                spec.name0.size() + spec.name1.size() + 8 * (spec.placements0.size() + spec.placements1.size()));
    for (char ch : {'L', 'N', 'D'}) out.push_back(static_cast<std::uint8_t>(ch));
    out.push_back(0x1A);
    base::put_u32le(out, 0);  // record length, patched below
    base::put_u32le(out, spec.width);
    base::put_u32le(out, spec.height);
    base::put_u32le(out, spec.border_word);
    for (const auto* list : {&spec.placements0, &spec.placements1}) {
        base::put_u32le(out, static_cast<std::uint32_t>(list->size()));
        for (const auto& [x, y] : *list) {
            base::put_u32le(out, x);
            base::put_u32le(out, y);
        }
    }
    for (const auto& image : spec.images) base::put_bytes(out, image);
    for (const auto* name : {&spec.name0, &spec.name1}) {
        out.push_back(static_cast<std::uint8_t>(name->size()));
        out.insert(out.end(), name->begin(), name->end());
    }
    base::store_u32le(out.data() + 4, static_cast<std::uint32_t>(out.size()));
    return out;
}

LandscapeSpec generated_landscape() {
    LandscapeSpec spec;
    spec.border_word = 1;
    spec.placements0 = {{100, 200}, {1800, 650}};
    spec.name0 = "Forest";
    spec.name1 = "Water";

    ImageSpec picture;
    picture.width = 1920;
    picture.height = 696;
    picture.palette = std::vector<std::uint8_t>(3 * 64);
    for (std::size_t i = 0; i < picture.palette->size(); ++i) (*picture.palette)[i] = static_cast<std::uint8_t>(i * 5);
    picture.pixels.resize(std::size_t{1920} * 696);
    for (std::size_t y = 0; y < 696; ++y)
        for (std::size_t x = 0; x < 1920; ++x)
            picture.pixels[y * 1920 + x] = y < 300 ? 0 : static_cast<std::uint8_t>(1 + (x / 8 + y / 8) % 63);
    spec.images[0] = write_image(picture);

    ImageSpec mask;
    mask.width = 1920;
    mask.height = 696;
    mask.eight_bit = false;
    mask.pixels.resize(image_row_bytes(1920, false) * 696);
    for (std::size_t y = 300; y < 696; ++y)
        for (std::size_t b = 0; b < 240; ++b) mask.pixels[y * 240 + b] = 0xFF;
    spec.images[1] = write_image(mask);
    spec.images[2] = write_image(mask);

    ImageSpec thumb;
    thumb.width = 240;
    thumb.height = 87;
    thumb.eight_bit = false;
    spec.images[3] = write_image(thumb);
    return spec;
}

}  // namespace kx::testkit
