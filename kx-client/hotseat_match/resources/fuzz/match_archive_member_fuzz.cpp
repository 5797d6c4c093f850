// Fuzz target: the match resource load's readers of one sprite archive
// member at a time, fast enough to learn what the whole load (one archive of
// hundreds of members and a full-size landscape an execution) cannot. The
// first two bytes pick a member name of the sample Gfx.dir (little-endian,
// modulo their count); the rest is its payload, in an archive of that member
// alone (a payload whose own declared length the archive refuses goes no
// further). The team fonts, the HUD art, the footprints of Masks.IMG and the
// sprite tables' rows that name the member are read from it: each ends with
// its value or a sentence, and a footprint lies within its image.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "kx/base/check.hpp"
#include "kx/formats/archive.hpp"
#include "kx/testkit/dir_archive.hpp"

#include "match_files.hpp"

namespace resources = kx::client::hotseat_match::resources;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<std::string> names = resources::fuzz::sample_archive_names();
    if (size < 2 || names.empty()) return 0;
    const std::string& name = names[(data[0] | std::size_t{data[1]} << 8) % names.size()];
    const std::span<const std::uint8_t> payload(data + 2, size - 2);
    const std::vector<kx::testkit::DirMember> members{{name, {payload.begin(), payload.end()}}};
    const std::vector<std::uint8_t> bytes = kx::testkit::write_dir(members);
    // The archive checks a payload's own declared length where it has one
    // (a sprite's, say): a member that fails it never reaches the readers.
    const auto archive = kx::formats::Directory::parse(bytes);
    if (!archive) return 0;

    resources::fuzz::check_archive_art(*archive);
    if (name == resources::kMasksImgMember) resources::fuzz::check_footprints(payload);
    resources::fuzz::check_table_rows(*archive, [&](std::string_view file) { return file == name; });
    return 0;
}
