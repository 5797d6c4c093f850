// Fuzz target: the preview layers over the format readers: a sprite frame and
// an IMG record expanded to RGBA. The first byte picks the sprite profile and
// the frame; the rest is the file. Every refusal is the layer's own sentence.
#include <cstddef>
#include <cstdint>
#include <span>

#include "kx/base/check.hpp"
#include "kx/client/preview/indexed_preview.hpp"
#include "kx/client/preview/sprite_preview.hpp"
#include "kx/formats/image.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::span<const std::uint8_t> file(data + 1, size - 1);
    const auto profile = static_cast<kx::formats::SpriteProfile>((data[0] & 7) % 5);
    const std::uint32_t phase = data[0] >> 3;
    if (auto sprite = kx::client::sprite_preview::decode_sprite_preview(file, profile, phase); !sprite)
        KX_CHECK(!sprite.error().to_string().empty(), "a refused sprite says why");
    if (auto image = kx::formats::ImageRecord::parse(file)) {
        if (auto preview = kx::client::indexed_preview::decode_indexed_preview(*image); !preview)
            KX_CHECK(!preview.error().to_string().empty(), "a refused image says why");
    }
    return 0;
}
