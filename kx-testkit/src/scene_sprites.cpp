// Small scene sprites for the walking and falling preview tests.
#include "kx/testkit/scene_sprites.hpp"

#include "kx/testkit/dir_archive.hpp"
#include "kx/testkit/image.hpp"
#include "kx/testkit/sprite.hpp"

namespace kx::testkit {

// Builds tiny sprites and images from solid colours, and bundles them into an archive in which
// each frame or airborne sprite can be told apart by its pixel value. Here frame k is filled with
// k + 1, and its 6 by 8 box needs exactly 48 pixels.
std::vector<std::uint8_t> walk_sprite(std::size_t count, std::uint16_t flags) {
    std::vector<SpriteFramePixels> frames;
    for (std::size_t k = 0; k < count; ++k)
        frames.push_back({-3, -8, 3, 0, std::vector<std::uint8_t>(48, static_cast<std::uint8_t>(k + 1))});
    auto spec = packed_sprite(frames, 8);
    spec.flags = flags;
    return write_sprite(spec);
}

// One 4 by 4 frame, hence 16 pixels, resting on the origin's row like the walking frames.
std::vector<std::uint8_t> still_sprite(std::uint8_t colour) {
    std::vector<SpriteFramePixels> frames{{-2, -4, 2, 0, std::vector<std::uint8_t>(16, colour)}};
    return write_sprite(packed_sprite(frames, 1));
}

std::vector<std::uint8_t> footprint_image(std::uint16_t width, std::uint16_t height) {
    ImageSpec spec;
    spec.width = width;
    spec.height = height;
    spec.pixels.assign(std::size_t{width} * height, 1);
    return write_image(spec);
}

std::vector<std::uint8_t> scene_archive(bool masks, const std::vector<std::string>& airborne) {
    std::vector<DirMember> members{{"data\\spr\\wwalk.spr", walk_sprite()}};
    if (masks) members.push_back({"data\\img\\masks.img", footprint_image()});
    // Airborne stems get 30, 31 and so on in list order, so reordering the list changes their
    // colours.
    std::uint8_t colour = 30;
    for (const std::string& stem : airborne) members.push_back({"data\\spr\\" + stem + ".spr", still_sprite(colour++)});
    return write_dir(members);
}

}  // namespace kx::testkit
