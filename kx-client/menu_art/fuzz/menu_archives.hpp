// The menu archive target's data folder in memory: a small valid theme
// archive, water archive and graphics archive (with two kelbo sheets, an
// effect, an icon and the title font), and the folder with one of them
// replaced. The seed program writes each of them as a seed of its role.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kx/assets/asset_source.hpp"
#include "kx/testkit/dir_archive.hpp"
#include "kx/testkit/font_source.hpp"
#include "kx/testkit/image.hpp"
#include "kx/testkit/sprite.hpp"
#include "kx/testkit/theme_sprite.hpp"

namespace kx::client::menu_art::fuzz_archives {

// The folder names are passed to the theme load, while the paths below are the keys of the files.
// The two must agree: a change to "Pirate" here needs the same change in kLevelPath, and "Blue"
// likewise in kWaterPath.
inline constexpr std::string_view kLevelDir = "Pirate";
inline constexpr std::string_view kWaterDir = "Blue";
// Paths are matched exactly by MemorySource, letter case included, so the mixed case here has to
// be the spelling the loads ask for.
inline constexpr std::string_view kLevelPath = "Data/LEVEL/Pirate/LEVEL.DIR";
inline constexpr std::string_view kWaterPath = "Data/Water/Blue/Water.dir";
inline constexpr std::string_view kGfxPath = "Data/Gfx/Gfx.dir";
// The file the first input byte replaces, by its value modulo the count.
inline constexpr std::array<std::string_view, 3> kRoles{kLevelPath, kWaterPath, kGfxPath};

using Files = std::map<std::string, std::vector<std::uint8_t>, std::less<>>;

// Four colours of three bytes, and pixels that cycle through 0 to 4, so the index 0 and four more
// are used as soon as an image has five pixels.
inline std::vector<std::uint8_t> small_image(std::uint16_t width, std::uint16_t height) {
    std::vector<std::uint8_t> palette;
    for (std::uint8_t i = 0; i < 4; ++i) palette.insert(palette.end(), {static_cast<std::uint8_t>(60 * i), 90, 30});
    std::vector<std::uint8_t> pixels(std::size_t{width} * height);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i % 5);
    return testkit::write_image({.name = "img", .width = width, .height = height, .eight_bit = true,
                                 .palette = palette, .pixels = pixels});
}

// Three frames of different sizes, two of them starting at negative offsets, so that a sheet has
// to place frames that do not share an origin.
inline std::vector<testkit::SpriteFramePixels> small_frames() {
    const auto frame = [](std::int16_t left, std::int16_t top, std::int16_t w, std::int16_t h) {
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        // Values run from 1 to 7 and never reach 0.
        for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(1 + i % 7);
        // Right and bottom are the start plus the size: the first frame, 4 by 3 from (-2, -1),
        // ends at (2, 2).
        return testkit::SpriteFramePixels{left, top, static_cast<std::int16_t>(left + w),
                                          static_cast<std::int16_t>(top + h), std::move(pixels)};
    };
    return {frame(-2, -1, 4, 3), frame(0, 0, 8, 2), frame(1, -1, 4, 4)};
}

// The same frames are written as plain, ordinary and packed sprites, so the three archives cover
// all three forms with one set of pixels.
inline Files base_files() {
    const auto frames = small_frames();
    const std::vector<testkit::DirMember> level{
        {"soil.img", small_image(6, 4)},
        {"grass.img", small_image(8, 3)},
        {"gradient.img", small_image(1, 6)},
        {"rock.img", small_image(3, 3)},
        {"back.spr", testkit::write_sprite(testkit::plain_theme_sprite(frames))},
        {"debris.spr", testkit::write_sprite(testkit::ordinary_theme_sprite(frames))}};
    // Names inside the archives use a backslash between folders, unlike the forward slashes of the
    // paths outside.
    const std::vector<testkit::DirMember> water{
        {"layer\\layer.spr", testkit::write_sprite(testkit::plain_theme_sprite(frames))},
        {"fill.img", small_image(2, 2)}};
    // Encoded once, and the same bytes stand under three sprite names below.
    const auto packed = testkit::write_sprite(testkit::packed_sprite(frames, 2));
    const std::vector<testkit::DirMember> gfx{{"data\\spr\\wwalk.spr", packed},
                                              {"data\\spr\\wjump.spr", packed},
                                              {"data\\spr\\cloudl.spr", packed},
                                              {"data\\icons\\hi\\grenade.img", small_image(4, 4)},
                                              {"data\\fnt\\medwht1.fnt",
                                               testkit::write_font_source(testkit::digit_font())}};
    // The keys are owned strings, but the map's std::less<> lets a string_view be looked up
    // without making a string first.
    return {{std::string(kLevelPath), testkit::write_dir(level)},
            {std::string(kWaterPath), testkit::write_dir(water)},
            {std::string(kGfxPath), testkit::write_dir(gfx)}};
}

// The folder with the file at `replaced` holding `bytes`.
class MemorySource final : public assets::AssetSource {
public:
    // Copies nothing: the map, the path and the input bytes must all outlive the source.
    MemorySource(const Files& files, std::string_view replaced, std::span<const std::uint8_t> bytes)
        : files_(files), replaced_(replaced), bytes_(bytes) {}

    [[nodiscard]] std::expected<assets::AssetBytes, assets::AssetError> read(std::string_view path) const override {
        // Checked before the map, so the input takes the place of the valid file stored under the
        // same path.
        if (path == replaced_)
            return assets::AssetBytes{std::string(path), bytes_.size(), {bytes_.begin(), bytes_.end()}};
        const auto it = files_.find(path);
        // An unknown path is reported as missing with its name, which a caller can tell from a
        // file that exists but is empty.
        if (it == files_.end()) return std::unexpected(assets::AssetError::with_path(assets::AssetError::Kind::Missing,
                                                                                     std::string(path)));
        return assets::AssetBytes{it->first, it->second.size(), it->second};
    }

private:
    // A reference, so one set of valid files can serve many sources without being rebuilt for each
    // input.
    const Files& files_;
    std::string_view replaced_;
    std::span<const std::uint8_t> bytes_;
};

}  // namespace kx::client::menu_art::fuzz_archives
