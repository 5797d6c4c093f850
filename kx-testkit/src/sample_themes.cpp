// The sample's landscape themes and water colours: one "LEVEL.DIR" with its
// "FRICTION.TXT" per theme, one "Water.dir" with its "colour.txt" per water.
#include <array>
#include <initializer_list>
#include <string>

#include "kx/testkit/dir_archive.hpp"
#include "kx/testkit/image.hpp"
#include "kx/testkit/sprite.hpp"
#include "kx/testkit/theme_sidecar.hpp"
#include "kx/testkit/theme_sprite.hpp"

#include "sample_art.hpp"
#include "sample_parts.hpp"

namespace kx::testkit::sample {

namespace {

using Rgb = std::array<std::uint8_t, 3>;

struct ThemeLook {
    Rgb land_dark, land_light;  // soil and texture
    Rgb grass_dark, grass_light;
    Rgb sky_top, sky_bottom;
    std::int32_t friction;
};

// In the order of kSampleLevelThemes.
constexpr std::array<ThemeLook, 16> kLooks{{
    {{150, 120, 60}, {240, 210, 140}, {40, 140, 60}, {120, 220, 120}, {40, 120, 220}, {200, 230, 255}, 96},
    {{150, 80, 30}, {240, 170, 90}, {120, 110, 40}, {200, 190, 90}, {60, 90, 200}, {255, 210, 160}, 94},
    {{100, 70, 40}, {180, 140, 90}, {50, 120, 30}, {140, 210, 80}, {80, 140, 230}, {220, 240, 255}, 96},
    {{70, 50, 30}, {140, 110, 70}, {20, 90, 30}, {90, 180, 80}, {30, 80, 140}, {160, 210, 200}, 96},
    {{90, 20, 10}, {200, 80, 40}, {160, 40, 20}, {255, 140, 40}, {40, 0, 0}, {160, 40, 20}, 98},
    {{80, 40, 120}, {200, 150, 240}, {200, 60, 140}, {255, 160, 220}, {60, 20, 100}, {240, 200, 255}, 96},
    {{180, 140, 20}, {255, 230, 100}, {200, 170, 40}, {255, 250, 160}, {90, 140, 220}, {230, 240, 255}, 95},
    {{90, 90, 90}, {190, 170, 140}, {220, 140, 20}, {255, 200, 60}, {80, 110, 160}, {210, 220, 230}, 97},
    {{140, 110, 70}, {220, 190, 140}, {120, 90, 50}, {200, 170, 110}, {120, 150, 200}, {250, 230, 200}, 96},
    {{60, 10, 10}, {150, 50, 30}, {120, 20, 10}, {230, 90, 30}, {20, 0, 0}, {120, 20, 10}, 98},
    {{70, 70, 80}, {170, 170, 190}, {60, 60, 70}, {150, 150, 160}, {30, 40, 80}, {180, 190, 220}, 97},
    {{90, 80, 70}, {180, 170, 150}, {60, 110, 40}, {130, 190, 90}, {70, 100, 170}, {210, 220, 240}, 96},
    {{100, 60, 30}, {190, 140, 80}, {150, 120, 60}, {230, 200, 120}, {30, 90, 160}, {170, 220, 240}, 96},
    {{150, 170, 200}, {250, 250, 255}, {190, 210, 240}, {255, 255, 255}, {60, 90, 150}, {220, 230, 250}, 93},
    {{40, 110, 40}, {120, 200, 100}, {240, 240, 240}, {255, 255, 255}, {60, 130, 230}, {200, 230, 255}, 96},
    {{110, 80, 40}, {210, 170, 90}, {90, 130, 140}, {160, 210, 210}, {40, 30, 80}, {200, 160, 220}, 96},
}};

struct WaterLook {
    Rgb dark, light;
};

// In the order of kSampleWaterColours.
constexpr std::array<WaterLook, 5> kWaters{{
    {{10, 30, 120}, {60, 120, 230}},
    {{10, 80, 30}, {70, 190, 100}},
    {{60, 10, 90}, {170, 80, 220}},
    {{110, 10, 10}, {230, 80, 70}},
    {{110, 100, 10}, {240, 220, 70}},
}};

std::vector<std::uint8_t> ramp_of(Rgb dark, Rgb light, int count) { return gradient_palette(dark, light, count); }

// A palette whose colours are those of the soil and grass images: entry k
// is colour picks[k] of the soil ramp (0 to 3) or the grass ramp (4 to 7).
// The landscape generator stamps these images into the terrain, and every
// terrain colour must find its slot among the theme's soil and grass.
std::vector<std::uint8_t> ground_palette(const ThemeLook& look, std::initializer_list<int> picks) {
    const auto soil = ramp_of(look.land_dark, look.land_light, 4);
    const auto grass = ramp_of(look.grass_dark, look.grass_light, 4);
    std::vector<std::uint8_t> p;
    for (const int k : picks) {
        const auto& from = k < 4 ? soil : grass;
        const auto at = from.begin() + 3 * (k % 4);
        p.insert(p.end(), at, at + 3);
    }
    return p;
}

// An 8-bit IMG record whose pixels index its own palette (value v uses
// triple v − 1 in the themes' convention; 0 is no colour).
std::vector<std::uint8_t> theme_image(std::string name, const Canvas& c, std::vector<std::uint8_t> palette) {
    ImageSpec spec;
    spec.name = std::move(name);
    spec.width = static_cast<std::uint16_t>(c.width);
    spec.height = static_cast<std::uint16_t>(c.height);
    spec.palette = std::move(palette);
    spec.pixels = c.pixels;
    return write_image(spec);
}

// The land texture: diagonal bands of eight shades with the theme's name
// written across it.
std::vector<std::uint8_t> land_texture(std::string_view theme, const ThemeLook& look) {
    Canvas c(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            c.put(x, y, static_cast<std::uint8_t>(2 + ((x + y) / 16 + (x / 32) * (y / 32)) % 6));
    const int w = text_width(theme, 4);
    c.text((256 - w) / 2, 108, theme, 8, 4);
    c.text((256 - text_width("SAMPLE", 3)) / 2, 140, "SAMPLE", 1, 3);
    return theme_image("text", c, ground_palette(look, {0, 0, 1, 1, 2, 2, 3, 3}));
}

// 256 × 256, the tile size the cluster landscape repeats.
std::vector<std::uint8_t> soil_image(const ThemeLook& look) {
    Canvas c(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) c.put(x, y, static_cast<std::uint8_t>(1 + ((x * 7 + y * 13) / 9) % 4));
    return theme_image("soil", c, ramp_of(look.land_dark, look.land_light, 4));
}

// Columns 0 to 63 fringe the top of the ground with blades, 64 to 127 hang
// under overhangs; the pixel at column 128 of row 0 is the colour of crater
// rims.
std::vector<std::uint8_t> grass_image(const ThemeLook& look) {
    Canvas c(129, 16);
    for (int x = 0; x < 64; ++x) {
        const int blade = 4 + (x * 5) % 7;
        c.rect(x, 0, x + 1, blade, static_cast<std::uint8_t>(1 + x % 3));
        c.put(x, 0, 4);
    }
    for (int x = 64; x < 128; ++x) {
        const int strand = 3 + (x * 3) % 5;
        c.rect(x, 16 - strand, x + 1, 16, static_cast<std::uint8_t>(1 + x % 3));
    }
    c.put(128, 0, 4);
    return theme_image("grass", c, ramp_of(look.grass_dark, look.grass_light, 4));
}

std::vector<std::uint8_t> bridge_image(std::string name, int width, const ThemeLook& look) {
    Canvas c(width, 12);
    c.rect(0, 0, width, 3, 3);
    c.rect(0, 3, width, 9, 2);
    for (int x = 0; x < width; x += 8) c.rect(x, 3, x + 2, 12, 1);
    return theme_image(std::move(name), c, ground_palette(look, {0, 2, 7}));
}

// Theme objects: a boulder that sits on the ground and a bush that hangs
// from ceilings, each with its settings (weight, overwrite, material,
// collision, reserve cells, side).
struct ObjectArt {
    std::string_view name;
    std::string_view settings;
};
constexpr std::array<ObjectArt, 2> kObjects{{{"rock", "10 0 1 1 1 3\n"}, {"bush", "6 1 1 0 1 2\n"}}};

std::vector<std::uint8_t> object_image(std::string_view name, const ThemeLook& look) {
    if (name == "rock") {
        Canvas c(40, 28);
        c.ellipse(0, 0, 40, 28, 1);
        c.ellipse(3, 2, 36, 24, 2);
        c.ellipse(8, 4, 20, 12, 3);
        return theme_image("rock", c, ground_palette(look, {0, 1, 3}));
    }
    Canvas c(32, 40);
    c.rect(14, 0, 18, 16, 1);
    c.ellipse(2, 10, 30, 40, 2);
    c.ellipse(8, 14, 22, 30, 3);
    return theme_image("bush", c, ground_palette(look, {4, 5, 7}));
}

std::vector<std::uint8_t> sky_gradient(const ThemeLook& look) {
    // The scene hangs the gradient's first row 256 pixels above the world,
    // far behind it (depth 4), and nothing else paints the sky below its
    // last row: 1024 rows reach past the world's 696 rows wherever the
    // camera stands, so the sky meets the terrain and the water.
    Canvas c(8, 1024);
    for (int y = 0; y < 1024; ++y) c.rect(0, y, 8, y + 1, static_cast<std::uint8_t>(1 + y / 16));
    return theme_image("gradient", c, ramp_of(look.sky_top, look.sky_bottom, 64));
}

// The 32-entry palette of theme sprites: 0 unused, 1 white, 2 outline,
// 3 to 10 a skin ramp, 11 to 18 the theme's main ramp, 19 to 26 a grey
// ramp, 27 to 31 light greys.
std::vector<std::uint8_t> theme_sprite_palette(Rgb dark, Rgb light) {
    std::vector<std::uint8_t> p = {0, 0, 0, 255, 255, 255, 24, 16, 16};
    for (const auto& r : {ramp_of({96, 48, 40}, {255, 200, 176}, 8), ramp_of(dark, light, 8),
                          ramp_of({32, 32, 32}, {224, 224, 224}, 8)})
        p.insert(p.end(), r.begin(), r.end());
    for (int i = 0; i < 5; ++i)
        for (int c = 0; c < 3; ++c) p.push_back(static_cast<std::uint8_t>(200 + 10 * i));
    return p;
}

SpriteFramePixels at_origin(const Canvas& c) {
    return {0, 0, static_cast<std::int16_t>(c.width), static_cast<std::int16_t>(c.height), c.pixels};
}

// The background: a row of hills in the theme's own colours.
std::vector<std::uint8_t> back_sprite(const ThemeLook& look) {
    Canvas c(160, 48);
    for (int i = 0; i < 5; ++i)
        c.ellipse(i * 36 - 10, 8 + (i % 2) * 10, i * 36 + 50, 80, static_cast<std::uint8_t>(12 + i));
    const std::vector<SpriteFramePixels> frames{at_origin(c)};
    SpriteSpec spec = plain_theme_sprite(frames, 32);
    spec.name = "back";
    spec.palette = theme_sprite_palette(look.land_dark, look.land_light);
    spec.box_width = 160;
    spec.box_height = 48;
    return write_sprite(spec);
}

// Falling debris: small chips of the theme's land, an ordinary theme sprite
// of the 80-colour profile as a theme's own debris is, which the match and
// the menu's scenes both read.
std::vector<std::uint8_t> debris_sprite() {
    std::vector<SpriteFramePixels> frames;
    for (int k = 0; k < 4; ++k) {
        Canvas c(8, 8);
        c.ellipse(k % 2, k / 2, 8 - k % 2, 8 - k / 2, ramp(8, 2 + k));
        frames.push_back({-4, -4, 4, 4, c.pixels});
    }
    SpriteSpec spec = ordinary_theme_sprite(frames, 80);
    spec.name = "debris";
    spec.palette = sprite_palette();
    spec.flags = 1;
    spec.box_width = 8;
    spec.box_height = 8;
    return write_sprite(spec);
}

std::vector<std::uint8_t> level_archive(std::string_view theme, const ThemeLook& look) {
    std::vector<DirMember> members;
    members.push_back({"text.img", land_texture(theme, look)});
    members.push_back({"soil.img", soil_image(look)});
    members.push_back({"grass.img", grass_image(look)});
    members.push_back({"bridge-l.img", bridge_image("bridge-l", 16, look)});
    members.push_back({"bridge.img", bridge_image("bridge", 32, look)});
    members.push_back({"bridge-r.img", bridge_image("bridge-r", 16, look)});
    std::string index;
    for (const ObjectArt& o : kObjects) {
        index += std::string(o.name) + "\n";
        members.push_back({std::string(o.name) + ".inf", {o.settings.begin(), o.settings.end()}});
        members.push_back({std::string(o.name) + ".img", object_image(o.name, look)});
    }
    index += "!\n";
    members.push_back({"index.txt", {index.begin(), index.end()}});
    members.push_back({"gradient.img", sky_gradient(look)});
    members.push_back({"back.spr", back_sprite(look)});
    members.push_back({"debris.spr", debris_sprite()});
    return write_dir(members);
}

// Names of the water archive's sprites: bubbles, target marks, animals,
// projectiles, crates, and the poses of a kelbo in the water.
constexpr std::array<std::string_view, 73> kWaterSprites{
    "bubble1", "bubble2", "bubble3",  "bubble4",  "fish",     "crossr1",  "crossb1",  "crossg1",  "crossy1",
    "crossp1", "crossc1", "crossr2",  "crossb2",  "crossg2",  "crossy2",  "crossp2",  "crossc2",  "crossr3",
    "crossb3", "crossg3", "crossy3",  "crossp3",  "crossc3",  "carpet1",  "carpet2",  "sheep",    "clone",
    "cowwalk", "woman",   "sally",    "pigeonr0", "pigeonr1", "pigeonr2", "pigeonr3", "mineon",   "mineoff",
    "missile", "bullet",  "donkey",   "airmisl",  "hairmsl",  "letter1",  "letter2",  "hmissil1", "hmissil2",
    "mortar",  "grenade", "hgrenade", "bible",    "tamborin", "cluster",  "clustlet", "hcluster", "hclustlt",
    "banana",  "sbanana", "petrolbm", "dynamite", "vase",     "vasebit1", "vasebit2", "vasebit3", "mbbomb",
    "wdrown",  "wswim",   "wfloat",   "wstd2flt", "wflt2std", "wflt2drn", "wcrate1",  "mcrate1",  "sheepfal",
    "oildrum"};

Canvas water_sprite_frame(std::string_view stem, int frame) {
    if (stem.starts_with("bubble")) {
        // Widths stay multiples of four: an ordinary sprite's tail columns
        // hold device palette indices, which only a theme's palette sidecar
        // resolves.
        const int size = 4 + 4 * (stem.back() - '1');
        Canvas c(size, size);
        c.ellipse(0, 0, size, size, 27);
        c.ellipse(1, 1, size - 1, size - 1, static_cast<std::uint8_t>(13 + frame));
        return c;
    }
    if (stem.starts_with("w") && !stem.starts_with("wcrate")) {  // a kelbo in the water
        Canvas c(32, 32);
        c.ellipse(8, 8 + frame % 2, 25, 30, 2);
        c.ellipse(9, 9 + frame % 2, 24, 29, 8);
        c.ellipse(10, 12 + frame % 2, 16, 18 + frame % 2, 1);
        c.rect(0, 24 + frame % 3, 32, 32, static_cast<std::uint8_t>(14 + frame % 3));
        return c;
    }
    Canvas c(16, 16);
    c.ellipse(0, 0, 16, 16, static_cast<std::uint8_t>(19 + frame));
    c.ellipse(1, 1, 15, 15, static_cast<std::uint8_t>(12 + (name_hash(stem) + static_cast<std::uint32_t>(frame)) % 7));
    c.text(2, 6, stem.substr(0, 3), 2);
    return c;
}

std::vector<std::uint8_t> water_sprite(std::string_view stem, const WaterLook& look) {
    const int count = stem.starts_with("w") || stem.starts_with("bubble") ? 4 : 2;
    std::vector<SpriteFramePixels> frames;
    for (int k = 0; k < count; ++k) {
        const Canvas c = water_sprite_frame(stem, k);
        const auto w = static_cast<std::int16_t>(c.width), h = static_cast<std::int16_t>(c.height);
        frames.push_back({static_cast<std::int16_t>(-w / 2), static_cast<std::int16_t>(-h / 2),
                          static_cast<std::int16_t>(w - w / 2), static_cast<std::int16_t>(h - h / 2), c.pixels});
    }
    SpriteSpec spec = ordinary_theme_sprite(frames, 32);
    spec.name = std::string(stem);
    spec.palette = theme_sprite_palette(look.dark, look.light);
    spec.flags = 1;
    spec.box_width = static_cast<std::uint16_t>(frames.front().right - frames.front().left);
    spec.box_height = static_cast<std::uint16_t>(frames.front().bottom - frames.front().top);
    return write_sprite(spec);
}

std::vector<std::uint8_t> water_layer(const WaterLook& look) {
    Canvas c(128, 16);
    for (int x = 0; x < 128; ++x) {
        const int crest = (x % 32 < 16 ? x % 16 : 15 - x % 16) / 4;
        c.rect(x, 4 - crest, x + 1, 16, static_cast<std::uint8_t>(12 + (x / 16) % 6));
        c.put(x, 4 - crest, 1);
    }
    const std::vector<SpriteFramePixels> frames{at_origin(c)};
    SpriteSpec spec = plain_theme_sprite(frames, 32);
    spec.name = "layer";
    spec.palette = theme_sprite_palette(look.dark, look.light);
    spec.box_width = 128;
    spec.box_height = 16;
    return write_sprite(spec);
}

std::vector<std::uint8_t> water_fill(const WaterLook& look) {
    Canvas c(16, 16);
    for (int y = 0; y < 16; ++y) c.rect(0, y, 16, y + 1, static_cast<std::uint8_t>(8 - y / 2));
    return theme_image("fill", c, ramp_of(look.dark, look.light, 8));
}

std::vector<std::uint8_t> water_archive(const WaterLook& look) {
    std::vector<DirMember> members;
    members.push_back({"layer\\layer.spr", water_layer(look)});
    members.push_back({"fill.img", water_fill(look)});
    for (std::string_view stem : kWaterSprites)
        members.push_back({std::string(stem) + ".spr", water_sprite(stem, look)});
    return write_dir(members);
}

}  // namespace

void add_themes(Files& files) {
    for (std::size_t i = 0; i < kSampleLevelThemes.size(); ++i) {
        const std::string dir = "Data/LEVEL/" + std::string(kSampleLevelThemes[i]) + "/";
        files.push_back({dir + "LEVEL.DIR", level_archive(kSampleLevelThemes[i], kLooks[i])});
        files.push_back({dir + "FRICTION.TXT", friction_txt(kLooks[i].friction)});
    }
    for (std::size_t i = 0; i < kSampleWaterColours.size(); ++i) {
        const std::string dir = "Data/Water/" + std::string(kSampleWaterColours[i]) + "/";
        files.push_back({dir + "Water.dir", water_archive(kWaters[i])});
        const WaterLook& w = kWaters[i];
        files.push_back({dir + "colour.txt", colour_txt(w.light[0], w.light[1], w.light[2])});
    }
}

}  // namespace kx::testkit::sample
