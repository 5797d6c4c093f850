// Writes landscape theme archives ("Level.dir" under Data/LEVEL/<theme>): the
// six fixed images, the object index "index.txt" and one ".inf" and one ".img"
// member per object. Every field is written as given, so a test can build a
// theme the loader must refuse (a narrow grass image, a missing member, a bad
// setting) by changing one field of a valid spec.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kx/testkit/dir_archive.hpp"
#include "kx/testkit/image.hpp"

namespace kx::testkit {

struct ThemeObjectSpec {
    // The name written to the index; the members are "<name>.inf" and
    // "<name>.img" with the name folded to lower case (the DIR format stores
    // lower-case names only).
    std::string name;
    // The ".inf" text: six signed decimal settings (weight, overwrite,
    // material, collision, reserve cells, side).
    std::string settings;
    ImageSpec image;
};

struct ThemeArchiveSpec {
    ImageSpec land_texture;  // "text.img", 256 × 256 in a valid theme
    ImageSpec soil;          // "soil.img"
    ImageSpec grass;         // "grass.img", at least 128 wide in a valid theme
    ImageSpec bridge_left;   // "bridge-l.img"
    ImageSpec bridge;        // "bridge.img"
    ImageSpec bridge_right;  // "bridge-r.img"
    std::vector<ThemeObjectSpec> objects;
    // Replaces the generated index (the object names, one a line, then "!").
    std::optional<std::string> index;
    // Written after the theme's own members.
    std::vector<DirMember> extra_members;
    // Member names (as stored) left out of the archive.
    std::vector<std::string> omitted_members;
};

// A small valid theme: a 256 × 256 land texture of four colours, a 129 × 12
// grass image whose column 128 holds the rim colour, three bridge pieces and
// two objects ("rock", "bush") attached downwards. `variant` shifts every
// colour, so different variants are different themes with the same shapes.
ThemeArchiveSpec synthetic_theme(std::uint32_t variant = 0);

// The archive's members in the order they are written.
std::vector<DirMember> theme_members(const ThemeArchiveSpec& spec);
std::vector<std::uint8_t> write_theme_archive(const ThemeArchiveSpec& spec);

}  // namespace kx::testkit
