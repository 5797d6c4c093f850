// Writes the seed corpus of the presentation's fuzz target: a packed, an
// ordinary and a plain theme sprite and a gradient image, each behind its
// selector byte.
#include <filesystem>
#include <vector>

#include "kx/testkit/image.hpp"
#include "kx/testkit/seed_corpus.hpp"
#include "kx/testkit/sprite.hpp"
#include "kx/testkit/theme_sprite.hpp"

namespace fs = std::filesystem;
using kx::testkit::SpriteFramePixels;

namespace {

// Builds small sprite and image files in memory and writes each to the corpus folder behind one
// byte that the fuzz target reads and strips. The greys run in steps of 3, so 80 entries end at
// 237 and match the 80 shades the target's sidecar registers. The pixels are small repeating
// indices, which keeps the seeds tiny and the same on each run.
std::vector<std::uint8_t> grey_palette(std::size_t count) {
    std::vector<std::uint8_t> out;
    for (std::size_t k = 0; k < count; ++k) out.insert(out.end(), 3, static_cast<std::uint8_t>(k * 3));
    return out;
}

std::vector<std::uint8_t> selected(std::uint8_t selector, std::vector<std::uint8_t> file) {
    file.insert(file.begin(), selector);
    return file;
}

}  // namespace

int main(int argc, char** argv) {
    const auto corpus = kx::testkit::seed_corpus_root(argc, argv);
    // Without a corpus folder the program stops here with status 2, before anything is written.
    if (!corpus) return 2;
    const fs::path dir = *corpus / "presentation-theme-sprite";
    std::vector<std::uint8_t> pixels(6 * 3);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i % 5);
    // Each frame's pixel count has to be its width times its height: 6 × 3 = 18 and 4 × 2 = 8.
    const std::vector<SpriteFramePixels> frames{{0, 0, 6, 3, pixels}, {0, 0, 4, 2, std::vector<std::uint8_t>(8, 2)}};

    auto packed = kx::testkit::packed_sprite(frames, 1);
    packed.palette = grey_palette(80);
    kx::testkit::write_seed(dir, "packed.bin", selected(0x80, kx::testkit::write_sprite(packed)));
    auto ordinary = kx::testkit::ordinary_theme_sprite(frames, 80);
    ordinary.palette = grey_palette(80);
    kx::testkit::write_seed(dir, "ordinary.bin", selected(0x83, kx::testkit::write_sprite(ordinary)));
    // The same file as the one above, but with the selector's top bit clear, so the target decodes
    // it without the palette sidecar.
    kx::testkit::write_seed(dir, "ordinary-bare.bin", selected(0x03, kx::testkit::write_sprite(ordinary)));
    auto plain = kx::testkit::plain_theme_sprite(frames, 32);
    plain.palette = grey_palette(32);
    kx::testkit::write_seed(dir, "plain.bin", selected(0x80, kx::testkit::write_sprite(plain)));
    kx::testkit::ImageSpec gradient;
    gradient.name = "gradient";
    gradient.width = 8;
    gradient.height = 3;
    gradient.palette = grey_palette(4);
    for (std::uint8_t i = 0; i < 24; ++i) gradient.pixels.push_back(static_cast<std::uint8_t>(i % 5));
    kx::testkit::write_seed(dir, "gradient.bin", selected(0x80, kx::testkit::write_image(gradient)));
    return 0;
}
