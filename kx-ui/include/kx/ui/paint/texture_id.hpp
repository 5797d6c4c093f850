// Texture identities: an 8-bit kind and a 64-bit index, ordered by kind then
// index. Kind 0 is numbered by the texture manager from 1 up; managed index 0
// names the built-in white texture that solid-colour geometry samples.
#pragma once

#include <compare>
#include <cstdint>

namespace kx::ui {

struct TextureId {
    std::uint8_t kind = 0;
    std::uint64_t index = 0;

    friend constexpr auto operator<=>(const TextureId&, const TextureId&) = default;

    static constexpr TextureId managed(std::uint64_t index) { return {0, index}; }
    static constexpr TextureId white() { return managed(0); }
    constexpr bool is_white() const { return kind == 0 && index == 0; }
};

}  // namespace kx::ui
