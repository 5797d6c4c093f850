// Writes a small seed corpus for the fuzz targets from the test kit's
// writers: one directory per target under the given root.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kx/testkit/image.hpp"
#include "kx/testkit/landscape.hpp"
#include "kx/testkit/sprite.hpp"
#include "kx/testkit/theme_sprite.hpp"

namespace fs = std::filesystem;
using namespace kx::testkit;

namespace {

void put(const fs::path& dir, const std::string& name, const std::vector<std::uint8_t>& bytes) {
    fs::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                      static_cast<std::streamsize>(bytes.size()));
}

std::vector<SpriteFramePixels> frames(int count, std::int16_t w, std::int16_t h) {
    std::vector<SpriteFramePixels> out;
    for (int k = 0; k < count; ++k) {
        SpriteFramePixels f{static_cast<std::int16_t>(-w / 2), static_cast<std::int16_t>(-h / 2),
                            static_cast<std::int16_t>(w - w / 2), static_cast<std::int16_t>(h - h / 2), {}};
        for (int i = 0; i < w * h; ++i) f.pixels.push_back(static_cast<std::uint8_t>((i / 3 + k) % 17));
        out.push_back(f);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: seeds <corpus root>\n");
        return 2;
    }
    const fs::path root = argv[1];

    const auto img8 = write_image({"pic", 5, 3, true, std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}, {}});
    const auto img1 = write_image({"mask", 13, 4, false, std::nullopt, std::vector<std::uint8_t>(8, 0xA5)});
    put(root / "image", "eight_bit.img", img8);
    put(root / "image", "one_bit.img", img1);
    auto sequence = img8;
    sequence.insert(sequence.end(), img1.begin(), img1.end());
    put(root / "image", "sequence.img", sequence);

    auto packed = packed_sprite(frames(6, 6, 5), 3);
    packed.flags = 3;
    packed.box_width = 8;
    packed.box_height = 8;
    put(root / "sprite", "packed80.spr", write_sprite(packed));
    auto packed16 = packed_sprite(frames(2, 4, 4), 1, 16);
    put(root / "sprite", "packed16.spr", write_sprite(packed16));
    put(root / "sprite", "unpacked32.spr", write_sprite(ordinary_theme_sprite(frames(3, 8, 2), 32)));
    put(root / "sprite", "plain.spr", write_sprite(plain_theme_sprite(frames(2, 4, 3), 16)));

    LandscapeSpec lnd;
    lnd.placements0 = {{1, 2}, {3, 4}};
    lnd.images[0] = img8;
    lnd.images[1] = img1;
    lnd.images[2] = img1;
    lnd.images[3] = write_image({"", 3, 2, false, std::nullopt, {}});
    lnd.name0 = "Forest";
    lnd.name1 = "Water";
    put(root / "landscape", "small.lnd", write_landscape(lnd));
    return 0;
}
