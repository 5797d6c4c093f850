// The sample sprite archive "Data/Gfx/Gfx.dir": every sprite of the match
// catalogue, the collision masks, girders, wind bars, weapon icons and fonts.
#include <algorithm>
#include <array>
#include <string>

#include "kx/testkit/dir_archive.hpp"
#include "kx/testkit/font_source.hpp"
#include "kx/testkit/image.hpp"
#include "kx/testkit/sprite.hpp"

#include "sample_art.hpp"
#include "sample_catalogue.hpp"
#include "sample_parts.hpp"

namespace kx::testkit::sample {

namespace {

constexpr int kKelboSize = 32;
constexpr int kSmallSize = 16;

// The colour ramp a name stands for: team letters r, b, g, y, p, c at the
// end of a stem pick their team's ramp; other names pick one by hash.
int ramp_of(std::string_view stem) {
    if (!stem.empty()) {
        const char last =
            stem.back() >= '0' && stem.back() <= '9' && stem.size() > 1 ? stem[stem.size() - 2] : stem.back();
        switch (last) {
            case 'r': return 1;
            case 'b': return 2;
            case 'g': return 3;
            case 'y': return 4;
            case 'p': return 5;
            case 'c': return 6;
            default: break;
        }
    }
    return 1 + static_cast<int>(name_hash(stem) % 8);
}

bool is_kelbo_pose(std::uint32_t pose) { return pose >= 14 && pose <= 440; }

// The poses whose end ends a movement mode play by time: the death (14),
// the jump's wind-up (24), the landings (31, 34, 120, 331), the Teleport's
// use (312) and the getting up (432, 435, 438). Their
// header word is the rate, frames a second in 16.16: 8, so that the four
// frames run in half a second. Every other pose is still (rate 0), which is
// what the rules drive by their own phase.
constexpr std::uint32_t kTimedPoseRate = 8 << 16;

bool timed_pose(std::uint32_t pose) {
    switch (pose) {
        case 14:
        case 24:
        case 31:
        case 34:
        case 120:
        case 312:
        case 331:
        case 432:
        case 435:
        case 438: return true;
        default: return false;
    }
}

std::uint16_t frame_count_of(std::string_view stem, std::uint32_t pose) {
    if (stem == "wwalk" || stem == "wwalku" || stem == "wwalkd") return kSampleWalkFrames;
    if (is_kelbo_pose(pose)) return 4;
    if (stem.starts_with("cloud")) return 1;
    return 2;
}

// One frame of a kelbo pose: a round body with an eye, feet that step as
// the frames go by, and a hat in the pose's own colour.
Canvas kelbo_frame(std::string_view stem, int frame, int frames) {
    Canvas c(kKelboSize, kKelboSize);
    const int bob = frame % 2;
    const int tilt = stem.ends_with("u") ? -2 : stem.ends_with("d") ? 2 : 0;
    c.ellipse(8, 7 + bob, 25, 29 + bob, kOutline);
    c.ellipse(9, 8 + bob, 24, 28 + bob, ramp(0, 5));
    c.ellipse(10, 12 + bob + tilt, 16, 18 + bob + tilt, kWhite);
    c.rect(11, 14 + bob + tilt, 13, 16 + bob + tilt, kOutline);
    const int step = (frame * 4 / (frames > 0 ? frames : 1)) % 2;
    c.rect(9 + 3 * step, 28, 14 + 3 * step, 31, ramp(8, 2));
    c.rect(18 - 3 * step, 28, 23 - 3 * step, 31, ramp(8, 2));
    const int hat = ramp_of(stem);
    c.rect(11, 4 + bob, 22, 8 + bob, ramp(hat, 3));
    if (stem.find("lnk") != std::string_view::npos || stem.find("bak") != std::string_view::npos)
        c.rect(20, 18 + bob, 31, 21 + bob, ramp(7, 2 + frame % 4));
    return c;
}

// A small round token with the stem's first three letters on it.
Canvas token_frame(std::string_view stem, int frame) {
    Canvas c(kSmallSize, kSmallSize);
    const int r = ramp_of(stem);
    c.ellipse(0, 0, 16, 16, ramp(r, 1 + frame));
    c.ellipse(1, 1, 15, 15, ramp(r, 4 + frame));
    c.text(2, 6, stem.substr(0, 3), kOutline);
    return c;
}

Canvas cloud_frame(std::string_view stem) {
    const int w = stem == "clouds" ? 32 : stem == "cloudm" ? 48 : 64;
    Canvas c(w, w / 2);
    c.ellipse(0, w / 8, w / 2, w / 2, ramp(7, 6));
    c.ellipse(w / 4, 0, 3 * w / 4, w / 2, kWhite);
    c.ellipse(w / 2, w / 8, w, w / 2, ramp(7, 7));
    return c;
}

SpriteFramePixels centred(const Canvas& c) {
    const auto w = static_cast<std::int16_t>(c.width), h = static_cast<std::int16_t>(c.height);
    return {static_cast<std::int16_t>(-w / 2), static_cast<std::int16_t>(-h / 2), static_cast<std::int16_t>(w - w / 2),
            static_cast<std::int16_t>(h - h / 2), c.pixels};
}

std::vector<std::uint8_t> catalogue_sprite(std::string_view stem, std::uint32_t pose) {
    const std::uint16_t count = frame_count_of(stem, pose);
    std::vector<SpriteFramePixels> frames;
    for (int k = 0; k < count; ++k) {
        if (is_kelbo_pose(pose))
            frames.push_back(centred(kelbo_frame(stem, k, count)));
        else if (stem.starts_with("cloud"))
            frames.push_back(centred(cloud_frame(stem)));
        else
            frames.push_back(centred(token_frame(stem, k)));
    }
    SpriteSpec spec = packed_sprite(frames, 8, 80);
    spec.name = std::string(stem);
    spec.palette = sprite_palette();
    spec.flags = is_kelbo_pose(pose) ? 1 : 0;  // kelbo poses loop
    spec.header_word = timed_pose(pose) ? kTimedPoseRate : 0;
    spec.box_width = static_cast<std::uint16_t>(frames.front().right - frames.front().left);
    spec.box_height = static_cast<std::uint16_t>(frames.front().bottom - frames.front().top);
    return write_sprite(spec);
}

// An 8-bit IMG record with the given palette (RGB triples).
std::vector<std::uint8_t> indexed_image(std::string name, const Canvas& c, std::vector<std::uint8_t> palette) {
    ImageSpec spec;
    spec.name = std::move(name);
    spec.width = static_cast<std::uint16_t>(c.width);
    spec.height = static_cast<std::uint16_t>(c.height);
    spec.palette = std::move(palette);
    spec.pixels = c.pixels;
    return write_image(spec);
}

// Collision masks: a solid shape in every rectangle the match cuts its
// footprints from (flames, melee, kelbo body, projectile, terrain tools,
// strike), everything else clear.
std::vector<std::uint8_t> masks_image() {
    Canvas c(512, 64);
    constexpr std::array<std::array<int, 4>, 19> kShapes{{
        {224, 0, 230, 6},   {224, 8, 229, 13},  {224, 16, 228, 20}, {224, 24, 227, 27},  // flames
        {200, 3, 219, 26},  {136, 8, 155, 27},  {165, 6, 188, 29},                       // melee
        {13, 10, 22, 26},                                                                // kelbo body
        {45, 7, 52, 12},                                                                 // projectile
        {104, 8, 123, 34},  {320, 0, 352, 32},  {256, 0, 288, 32},  {288, 0, 320, 32},   // tools
        {256, 32, 288, 64}, {320, 32, 352, 64}, {288, 32, 320, 64}, {371, 9, 472, 27},   // strike
        {0, 32, 24, 61},    {485, 7, 505, 38},                                           // world objects
    }};
    for (const auto& r : kShapes) c.ellipse(r[0], r[1], r[2], r[3], 1);
    return indexed_image("masks", c, {0, 0, 0, 255, 255, 255});
}

// Girders at nine angles from flat to upright and back, as a steel bar
// drawn along an integer direction table (cosine and sine times 64).
std::vector<std::uint8_t> girder_image(int angle, bool long_girder) {
    constexpr std::array<std::array<int, 2>, 9> kDirection{
        {{64, 0}, {59, 24}, {45, 45}, {24, 59}, {0, 64}, {-24, 59}, {-45, 45}, {-59, 24}, {-64, 0}}};
    const int length = long_girder ? 60 : 30;
    const int size = length + 8;
    Canvas c(size, size);
    const auto [dx, dy] = kDirection[static_cast<std::size_t>(angle)];
    // Quarter-pixel steps along the bar, whole pixels across it.
    for (int t = -length * 2; t <= length * 2; ++t)
        for (int w = -3; w <= 3; ++w) {
            const int x = size / 2 + (t * dx - 4 * w * dy) / 256;
            const int y = size / 2 + (t * dy + 4 * w * dx) / 256;
            c.put(x, y, static_cast<std::uint8_t>(w == -3 || w == 3 ? 1 : 2));
        }
    return indexed_image("girder", c, {120, 60, 20, 200, 120, 40});
}

std::vector<std::uint8_t> wind_image(bool left) {
    Canvas c(96, 13);
    for (int x = 0; x < 96; ++x) {
        const int tip = left ? x : 95 - x;
        const int half = tip < 12 ? tip / 2 : 6;
        c.rect(x, 6 - half, x + 1, 7 + half, static_cast<std::uint8_t>(1 + (x / 8) % 2));
    }
    return indexed_image(left ? "windl" : "windr", c, {200, 40, 40, 255, 200, 60});
}

constexpr std::array<std::string_view, 48> kIconFiles{
    "zivirod",  "hmissile", "mortar",   "pigeon",   "grenade",  "cluster",  "banana",   "hcluster",
    "shotgun",  "handgun",  "uzi",      "minigun",  "firepnch", "dragball", "kamikaze", "prod",
    "dynamite", "mine",     "sheep",    "sprsheep", "airstrke", "homestrk", "firestrk", "postal",
    "blwtorch", "drill",    "girder",   "baseball", "rope",     "bungee",   "parachut", "teleport",
    "sbanana",  "hgrenade", "tamborin", "mbbomb",   "petrolbm", "mingvase", "shpstrke", "carpet",
    "cow",      "oldwoman", "clone",    "donkey",   "skipgo",   "surender", "nuke",     "bullet"};

std::vector<std::uint8_t> icon_image(std::string_view file, bool high) {
    const int size = high ? 32 : 16;
    Canvas c(size, size, 1);
    c.frame(0, 0, size, size, 2);
    c.ellipse(2, 2, size - 2, size - 2, static_cast<std::uint8_t>(3 + name_hash(file) % 6));
    c.text(high ? 4 : 2, high ? 13 : 6, file.substr(0, high ? 6 : 3), 2);
    std::vector<std::uint8_t> palette = {16, 16, 48, 220, 220, 220, 10, 10, 10};
    const auto colours = gradient_palette({200, 60, 60}, {60, 120, 220}, 6);
    palette.insert(palette.end(), colours.begin(), colours.end());
    return indexed_image(std::string(file), c, palette);
}

// The labels' and clocks' fonts: the block font's 3 × 5 characters (lower
// case drawn as capitals) inked in the font's colour with a dark shadow.
constexpr std::array<std::string_view, 27> kFontNames{
    "smlred1",  "smlblu1",  "smlgrn1", "smlyel1", "smlppl1", "smlcyn1", "smlwht1", "smlwht2",  "stdwht2",
    "medred1",  "medblu1",  "medgrn1", "medyel1", "medppl1", "medcyn1", "medwht1", "lnumred1", "lnumwht1",
    "lnumred2", "lnumwht2", "stdred1", "stdblu1", "stdgrn1", "stdyel1", "stdppl1", "stdcyn1",  "stdwht1"};

std::array<std::uint8_t, 3> font_colour(std::string_view name) {
    const std::pair<std::string_view, std::array<std::uint8_t, 3>> colours[] = {
        {"red", {220, 40, 40}},  {"blu", {70, 110, 240}}, {"grn", {50, 190, 70}},  {"yel", {235, 215, 50}},
        {"ppl", {180, 80, 210}}, {"cyn", {50, 205, 215}}, {"wht", {240, 240, 240}}};
    for (const auto& [key, rgb] : colours)
        if (name.find(key) != std::string_view::npos) return rgb;
    return {240, 240, 240};
}

std::vector<std::uint8_t> font_source(std::string_view name) {
    const auto [r, g, b] = font_colour(name);
    FontSourceSpec spec;
    spec.name = std::string(name);
    spec.palette = {r, g, b, 20, 20, 20};
    spec.height = 6;
    for (int ch = 0x20; ch < 0x7F; ++ch) {
        const char shown = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
        Canvas c(4, 6);
        c.text(0, 0, std::string_view(&shown, 1), 1);
        for (int y = 4; y >= 0; --y)
            for (int x = 2; x >= 0; --x)
                if (c.at(x, y) == 1 && c.at(x + 1, y + 1) == 0) c.put(x + 1, y + 1, 2);
        const auto x0 = static_cast<std::uint16_t>(4 * (ch - 0x20));
        spec.glyphs.push_back({x0, 0, static_cast<std::uint16_t>(x0 + 4), 6, c.pixels});
        spec.char_map[static_cast<std::size_t>(ch)] = static_cast<std::uint8_t>(spec.glyphs.size());
    }
    return write_font_source(spec);
}

}  // namespace

void add_graphics(Files& files) {
    std::vector<DirMember> members;
    std::vector<std::string_view> seen;
    for (const PoseStem& p : pose_catalogue()) {
        if (std::find(seen.begin(), seen.end(), p.stem) != seen.end()) continue;
        seen.push_back(p.stem);
        members.push_back({"data\\spr\\" + std::string(p.stem) + ".spr", catalogue_sprite(p.stem, p.pose)});
    }
    // The two interface sprites the device palette prefix reads.
    for (std::string_view stem : {"cdrom", "phone"})
        members.push_back({"data\\spr\\" + std::string(stem) + ".spr", catalogue_sprite(stem, 0)});
    members.push_back({"data\\img\\masks.img", masks_image()});
    for (int a = 0; a < 9; ++a) {
        members.push_back({"data\\img\\grds" + std::to_string(a) + ".img", girder_image(a, false)});
        members.push_back({"data\\img\\grdl" + std::to_string(a) + ".img", girder_image(a, true)});
    }
    members.push_back({"data\\img\\windl.img", wind_image(true)});
    members.push_back({"data\\img\\windr.img", wind_image(false)});
    for (const bool high : {true, false})
        for (std::string_view file : kIconFiles)
            members.push_back({std::string("data\\icons\\") + (high ? "hi" : "lo") + "\\" + std::string(file) + ".img",
                               icon_image(file, high)});
    for (std::string_view name : kFontNames)
        members.push_back({"data\\fnt\\" + std::string(name) + ".fnt", font_source(name)});
    files.push_back({"Data/Gfx/Gfx.dir", write_dir(members)});
}

}  // namespace kx::testkit::sample
