// A palette sidecar built the way the device palette prefix builds one: the
// three groups over their slot ranges, colours registered from the top of
// each range, the global colours and the registered sprites.
#pragma once

#include <initializer_list>
#include <span>
#include <utility>
#include <vector>

#include "kx/client/hotseat_match/presentation/palette_sidecar.hpp"

namespace kx::client::hotseat_match::presentation {

inline PaletteSidecar testing_sidecar(std::initializer_list<Rgb> group3,
                                      std::initializer_list<RegisteredSprite> sprites,
                                      std::initializer_list<Rgb> group2 = {}) {
    PaletteSidecar s;
    s.groups = {*formats::PaletteRegistry::create(1, 105), *formats::PaletteRegistry::create(106, 137),
                *formats::PaletteRegistry::create(138, 249)};
    for (const Rgb& c : group2) (void)s.groups[1].register_color({c.red, c.green, c.blue});
    for (const Rgb& c : group3) (void)s.groups[2].register_color({c.red, c.green, c.blue});
    // Each registered slot is also a global colour, as the prefix leaves them.
    for (const auto& g : s.groups)
        for (std::uint8_t slot : g.order())
            s.globals[slot] = Rgb{static_cast<std::uint8_t>(g.slots()[slot].color.red),
                                  static_cast<std::uint8_t>(g.slots()[slot].color.green),
                                  static_cast<std::uint8_t>(g.slots()[slot].color.blue)};
    s.sprites = sprites;
    return s;
}

}  // namespace kx::client::hotseat_match::presentation

namespace kx::client::hotseat_match::presentation {

// `count` distinct colours as RGB triples: colour k is (k + 1, 40, 80).
inline std::vector<std::uint8_t> distinct_palette(std::size_t count) {
    std::vector<std::uint8_t> out;
    for (std::size_t k = 0; k < count; ++k) out.insert(out.end(), {static_cast<std::uint8_t>(k + 1), 40, 80});
    return out;
}

// A sidecar whose group 3 holds exactly those colours, with `sprites`.
inline PaletteSidecar palette_sidecar_for(std::span<const std::uint8_t> palette,
                                          std::initializer_list<RegisteredSprite> sprites) {
    PaletteSidecar s = testing_sidecar({}, sprites);
    for (std::size_t k = 0; k + 3 <= palette.size(); k += 3) {
        const auto slot = s.groups[2].register_color({palette[k], palette[k + 1], palette[k + 2]});
        s.globals[*slot] = Rgb{palette[k], palette[k + 1], palette[k + 2]};
    }
    return s;
}

}  // namespace kx::client::hotseat_match::presentation
