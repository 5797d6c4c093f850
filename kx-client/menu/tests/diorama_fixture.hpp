// A small theme, sprite set and loader message for the diorama's tests and
// benchmark: plain-coloured images and sheets of the sizes the scene reads.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "kx/client/menu_art/diorama_loader.hpp"
#include "kx/client/menu_art/sprites.hpp"

namespace kx::client::menu::testing {

// Appends the four bytes of px once per pixel, row after row without padding, so solid(8, 8, ...)
// holds 256 bytes and a zero width or height leaves pixels empty.
inline menu_art::Rgba solid(std::size_t w, std::size_t h, std::array<std::uint8_t, 4> px) {
    menu_art::Rgba image;
    image.width = w;
    image.height = h;
    for (std::size_t i = 0; i < w * h; ++i) image.pixels.insert(image.pixels.end(), px.begin(), px.end());
    return image;
}

// Lays the cells out in one row: sheet(4, 4, 8) gives a 32 by 4 atlas of 512 bytes.
inline menu_art::Sheet sheet(std::uint32_t w, std::uint32_t h, std::size_t frames) {
    menu_art::Sheet s;
    s.cell_width = w;
    s.cell_height = h;
    s.columns = static_cast<std::uint32_t>(frames);
    s.atlas_width = w * frames;
    s.atlas_height = h;
    // Fills all four channels alike, so the alpha is 200 too and the sprites are not fully opaque.
    s.pixels.assign(s.atlas_width * s.atlas_height * 4, 200);
    // The entries are identical, so stepping through the frames changes the index but not the
    // picture.
    s.frames.assign(frames, menu_art::SpriteFrame{0, 0, w, h});
    s.anchor = {static_cast<std::int32_t>(w / 2), static_cast<std::int32_t>(h / 2)};
    return s;
}

inline menu_art::ThemeArt theme() {
    menu_art::ThemeArt t;
    t.id = "snow";
    // The crater test expects this colour darkened by 0.65 in the rim, 78 and 65 from 120 and 100,
    // so change both together.
    t.soil = solid(8, 8, {120, 100, 80, 255});
    t.gradient = solid(1, 4, {20, 40, 90, 255});
    t.back = sheet(64, 20, 1);
    t.debris = sheet(4, 4, 8);
    t.water_layer = sheet(32, 10, 4);
    t.water_fill = solid(4, 4, {10, 30, 80, 255});
    t.objects = {{"tree", solid(6, 12, {0, 160, 0, 255})}};
    return t;
}

// Strikes look up "fly-down", both explosions and "smoke-dark-50" by these exact names.
inline std::shared_ptr<const menu_art::GfxArt> gfx() {
    auto g = std::make_shared<menu_art::GfxArt>();
    for (const char* name : {"idle-breathe", "walk", "land", "jump", "fly-down"}) g->kelbo[name] = sheet(20, 24, 4);
    for (const char* name : {"explosion-50", "explosion-75", "smoke-dark-50", "cloud-large"})
        g->effects[name] = sheet(16, 16, 6);
    return g;
}

// Only the load's key varies; the theme's id stays "snow". Each call makes a new object, so tests
// can tell loads apart by pointer.
inline std::shared_ptr<const menu_art::DioramaLoad> loaded(std::string key = "snow") {
    return std::make_shared<const menu_art::DioramaLoad>(menu_art::DioramaLoad{std::move(key), theme(), 1, gfx()});
}

// The error text takes the theme's place and the art pointer is null; the view reports the two
// strings as "key: text".
inline std::shared_ptr<const menu_art::DioramaLoad> failed(std::string key, std::string text) {
    return std::make_shared<const menu_art::DioramaLoad>(menu_art::DioramaLoad{std::move(key), std::move(text), 2, {}});
}

}  // namespace kx::client::menu::testing
