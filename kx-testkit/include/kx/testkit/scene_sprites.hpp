// The sprite archive members a preview scene is made of: a flat-walk sprite,
// a one-frame sprite and a footprint image, small and plain, and a Gfx.dir
// holding the walk, the footprint image and any of the airborne sprites.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kx::testkit {

// `count` frames of 6 × 8 anchored at their bottom centre, frame k coloured
// k + 1; the wrap flag set unless `flags` says otherwise.
std::vector<std::uint8_t> walk_sprite(std::size_t count = 15, std::uint16_t flags = 1);
// One 4 × 4 frame of one colour anchored at its bottom centre.
std::vector<std::uint8_t> still_sprite(std::uint8_t colour);
// An 8-bit image of `width` × `height` whose pixels are all 1.
std::vector<std::uint8_t> footprint_image(std::uint16_t width = 22, std::uint16_t height = 26);
// A DIR archive of "data\spr\wwalk.spr", "data\img\masks.img" (when `masks`)
// and the airborne sprites named in `airborne` (as "wflydn", "wland1", "wland2").
std::vector<std::uint8_t> scene_archive(bool masks, const std::vector<std::string>& airborne);

}  // namespace kx::testkit
