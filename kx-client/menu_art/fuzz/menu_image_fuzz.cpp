// Fuzz target: an IMG file decoded for the menu art, as a theme image and as
// a weapon icon. A decoded image has its record's size, every pixel either
// transparent black or opaque (white, for a 1-bit image). An icon is the
// same image, decoded exactly when the image decodes and is 8-bit.
#include <cstddef>
#include <cstdint>
#include <span>

#include "kx/base/check.hpp"
#include "kx/client/menu_art/art_loader.hpp"
#include "kx/client/menu_art/sprites.hpp"
#include "kx/formats/image.hpp"

namespace art = kx::client::menu_art;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    auto image = art::decode_image(bytes);
    auto icon = art::decode_icon(bytes);
    if (!image) {
        KX_CHECK(!image.error().empty(), "a refused image says why");
        KX_CHECK(!icon, "an icon decodes only where the image does");
        return 0;
    }
    auto record = kx::formats::ImageRecord::parse(bytes);
    KX_CHECK(record.has_value(), "a decoded image is one whole record");
    KX_CHECK(image->width == record->width && image->height == record->height, "an image has its record's size");
    KX_CHECK(image->pixels.size() == image->width * image->height * 4, "an image holds four bytes a pixel");
    for (std::size_t p = 0; p < image->pixels.size(); p += 4) {
        const std::uint8_t* px = image->pixels.data() + p;
        KX_CHECK(px[3] == 0 || px[3] == 255, "a pixel is transparent or opaque");
        if (px[3] == 0) KX_CHECK(px[0] == 0 && px[1] == 0 && px[2] == 0, "a transparent pixel is black");
        if (!record->eight_bit) KX_CHECK(px[0] == px[3] && px[1] == px[3] && px[2] == px[3], "a set bit is white");
    }
    KX_CHECK(icon.has_value() == record->eight_bit, "an icon is an 8-bit image");
    if (icon) KX_CHECK(*icon == *image, "an icon is the image itself");
    return 0;
}
