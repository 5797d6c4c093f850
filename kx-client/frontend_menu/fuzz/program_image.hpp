// The frontend program that the frontend-program target lays its inputs
// over: the test kit's sample program without its dialog templates (a tenth
// of a megabyte parsed twice an input; the dialog-templates target takes
// them one at a time) and its mission-failure background (a third of the
// time of an input, decoded twice; the menu-bundle target reads it), and
// with its bitmaps' data after every other resource's. The headers, the resource directory and the small resources
// then fill the file's first kilobytes, ahead of a megabyte of fixed-size
// bitmaps. The seed program writes that start as the target's seed.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <variant>
#include <vector>

#include "kx/testkit/frontend_program.hpp"

namespace kx::client::frontend_menu::fuzz_program {

inline bool of_type(const testkit::PeResource& resource, std::uint16_t type) {
    const auto* number = std::get_if<std::uint16_t>(&resource.type);
    return number != nullptr && *number == type;
}

inline constexpr std::uint16_t kBitmapResource = 2;
inline constexpr std::uint16_t kDialogResource = 5;
inline constexpr std::uint16_t kMissionFailureBitmap = 290;

// The program, and the length of its start up to the first bitmap's data.
struct ProgramImage {
    std::vector<std::uint8_t> bytes;
    std::size_t small_end = 0;
};

inline ProgramImage program_image() {
    std::vector<testkit::PeResource> resources = testkit::frontend_program_resources();
    std::erase_if(resources, [](const testkit::PeResource& r) {
        return of_type(r, kDialogResource) || (of_type(r, kBitmapResource) && r.name == kMissionFailureBitmap);
    });
    std::ranges::stable_partition(resources, [](const testkit::PeResource& r) { return !of_type(r, kBitmapResource); });
    ProgramImage image{testkit::frontend_program(resources), 0};
    const auto bitmap = std::ranges::find_if(resources, [](const auto& r) { return of_type(r, kBitmapResource); });
    const auto at = std::ranges::search(image.bytes, bitmap->data);
    image.small_end = static_cast<std::size_t>(at.begin() - image.bytes.begin());
    return image;
}

}  // namespace kx::client::frontend_menu::fuzz_program
