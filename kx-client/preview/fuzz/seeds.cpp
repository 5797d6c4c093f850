// Seeds of the previews target: a packed sprite of two frames under each
// profile selector, and a palette image.
#include <vector>

#include <fmt/format.h>

#include "kx/testkit/image.hpp"
#include "kx/testkit/seed_corpus.hpp"
#include "kx/testkit/sprite.hpp"

#include "client_seeds.hpp"

namespace kx::client::fuzz_seeds {

// Each seed starts with the selector byte the fuzz target reads: its low three bits, modulo 5,
// pick the profile and the remaining bits the frame.
void write_preview_seeds(const std::filesystem::path& corpus) {
    const auto dir = corpus / "previews";
    const std::vector<testkit::SpriteFramePixels> frames(2, {0, 0, 4, 2, {1, 2, 3, 1, 0, 4, 5, 6}});
    const auto sprite = testkit::write_sprite(testkit::packed_sprite(frames, 1));
    // Selectors 0 to 4 give each profile at frame 0; 8 gives profile 0 again, but 8 >> 3 = 1
    // reaches the second frame.
    for (std::uint8_t selector : {0, 1, 2, 3, 4, 8}) {
        std::vector<std::uint8_t> seed{selector};
        seed.insert(seed.end(), sprite.begin(), sprite.end());
        testkit::write_seed(dir, fmt::format("sprite-{}.bin", selector), seed);
    }
    testkit::ImageSpec image;
    image.name = "Preview";
    image.width = 4;
    image.height = 3;
    image.palette = std::vector<std::uint8_t>{0, 0, 0, 255, 0, 0, 0, 255, 0};
    // Twelve indices fill 4 by 3, and none exceeds 2, the last of the three palette colours.
    image.pixels = {0, 1, 2, 1, 2, 0, 1, 2, 0, 1, 2, 0};
    std::vector<std::uint8_t> seed{0};
    const auto bytes = testkit::write_image(image);
    seed.insert(seed.end(), bytes.begin(), bytes.end());
    testkit::write_seed(dir, "image.bin", seed);
}

}  // namespace kx::client::fuzz_seeds
