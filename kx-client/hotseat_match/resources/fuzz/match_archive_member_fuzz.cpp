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
#include "kx/client/hotseat_match/resources/footprint_sets.hpp"
#include "kx/client/hotseat_match/resources/load_match_resources.hpp"
#include "kx/client/hotseat_match/resources/match_footprint.hpp"
#include "kx/client/hotseat_match/resources/match_sprites.hpp"
#include "kx/client/hotseat_match/resources/match_ui_art.hpp"
#include "kx/formats/archive.hpp"
#include "kx/testkit/dir_archive.hpp"

#include "match_files.hpp"

namespace resources = kx::client::hotseat_match::resources;

namespace {

void footprints(std::span<const std::uint8_t> payload) {
    for (const resources::FootprintCut& cut : {resources::kKelboBodyCut, resources::kProjectileCut}) {
        auto footprint = resources::read_masks_img(payload, cut);
        if (!footprint) {
            KX_CHECK(!footprint.error().empty(), "a refused footprint says why");
            continue;
        }
        if (auto ring = resources::build_footprint_masks(*footprint); !ring)
            KX_CHECK(!ring.error().empty(), "a refused ring says why");
    }
    const resources::FootprintCut cuts[] = {resources::kKelboBodyCut, resources::kProjectileCut};
    if (auto set = resources::cut_footprint_set(payload, cuts)) {
        KX_CHECK(set->footprints.size() == 2 && set->rings.size() == 2, "a footprint set has a footprint and ring a cut");
    } else {
        KX_CHECK(!set.error().empty(), "a refused footprint set says why");
    }
}

void table_rows(const kx::formats::Directory& archive, std::string_view name) {
    std::vector<resources::SpriteRequest> requests;
    for (const resources::MatchSpriteTable& table : resources::match_sprite_tables())
        for (const resources::MatchSpriteRow& row : table.rows)
            if (row.file == name) requests.push_back({row.id, row.file});
    if (requests.empty()) return;
    resources::PreparedMatchResources prepared;
    auto read = resources::read_match_sprites(prepared, archive, requests);
    if (read) {
        KX_CHECK(!prepared.sprites.empty(), "a read sprite row is held");
    } else {
        KX_CHECK(!read.error().empty(), "a refused sprite says why");
        KX_CHECK(prepared.sprites.empty(), "a refused sprite request changes nothing");
    }
}

}  // namespace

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

    for (const resources::TeamFontSlot& slot : resources::prepare_team_fonts(*archive))
        KX_CHECK((slot.font != nullptr) != slot.error.has_value(), "a team font is there or says why not");
    KX_CHECK(resources::read_match_hud_resources(*archive) != nullptr, "the HUD art is always read");
    if (name == resources::kMasksImgMember) footprints(payload);
    table_rows(*archive, name);
    return 0;
}
