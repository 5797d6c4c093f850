// Fuzz target: the menu bundle imported from a whole original frontend
// program and read back (see program_checks.hpp for what is checked; the
// program's languages, which need none of its artwork, are the
// frontend-program-text target's). The program is 1.2 MB, nearly
// all of it bitmaps of fixed sizes, so the input is laid over the start of
// the prebuilt program of program_image.hpp, where its headers, resource
// directory and small resources are, and the bitmaps after it stay as they
// are. The bundle imported from such a program starts with the same 22 menu
// images as the prebuilt program's, decoded once at the start: its reading
// resumes after them. Any other bundle is read whole.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "program_checks.hpp"
#include "program_image.hpp"

namespace fm = kx::client::frontend_menu;

namespace {

// The prebuilt program's bundle up to the end of its menu images.
struct PrebuiltImages {
    std::vector<std::uint8_t> bytes;
};

PrebuiltImages prebuilt_images(std::span<const std::uint8_t> program) {
    const auto bundle = fm::MenuAssets::bundle_from_pe(program);
    KX_CHECK(bundle.has_value(), "the prebuilt program imports");
    const auto assets = fm::MenuAssets::from_bundle(*bundle);
    KX_CHECK(assets && assets->images.size() == fm::kMenuImages.size(), "the prebuilt bundle reads whole");
    std::size_t at = fm::kBundleSignature.size();
    for (std::size_t k = 0; k < fm::kMenuImages.size(); ++k)
        at += 6 + (std::size_t{(*bundle)[at + 2]} | std::size_t{(*bundle)[at + 3]} << 8 |
                   std::size_t{(*bundle)[at + 4]} << 16 | std::size_t{(*bundle)[at + 5]} << 24);
    return {std::vector<std::uint8_t>(bundle->begin(), bundle->begin() + static_cast<std::ptrdiff_t>(at))};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<std::uint8_t> pristine = fm::fuzz_program::program_image().bytes;
    static std::vector<std::uint8_t> program = pristine;
    static const PrebuiltImages images = prebuilt_images(pristine);
    const auto read_bundle = [](std::span<const std::uint8_t> bundle) -> std::expected<void, std::string> {
        const auto& head = images.bytes;
        if (bundle.size() < head.size() || !std::equal(head.begin(), head.end(), bundle.begin())) {
            if (auto read = fm::MenuAssets::from_bundle(bundle); !read) return std::unexpected(std::move(read.error()));
            return {};
        }
        fm::MenuAssets assets;
        for (const fm::MenuImageSpec& spec : fm::kMenuImages)
            assets.images.push_back(fm::MenuImage{{}, spec.id, spec.width, spec.height});
        return fm::MenuAssets::read_from(bundle, head.size(), assets);
    };
    if (size > program.size()) {
        fm::fuzz_program::check_bundle(std::span(data, size), read_bundle);
        return 0;
    }
    std::memcpy(program.data(), data, size);
    fm::fuzz_program::check_bundle(std::span(program), read_bundle);
    std::memcpy(program.data(), pristine.data(), size);
    return 0;
}
