// The match resource targets' view of the sample folder: the files a whole
// load reads, in the order it first reads them, the folder with one of them
// replaced, a small cut of its landscape, and the member names of its sprite
// archive; and the checks the targets share. The seed program writes one
// seed per archive the load reads, in that order, and one per member.
#pragma once

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "kx/base/ascii.hpp"
#include "kx/base/check.hpp"
#include "kx/client/hotseat_match/resources/footprint_sets.hpp"
#include "kx/client/hotseat_match/resources/load_match_resources.hpp"
#include "kx/client/hotseat_match/resources/match_footprint.hpp"
#include "kx/client/hotseat_match/resources/match_sprites.hpp"
#include "kx/client/hotseat_match/resources/match_ui_art.hpp"
#include "kx/client/terrain_source/terrain_source.hpp"
#include "kx/formats/archive.hpp"

#include "sample_folder.hpp"

namespace kx::client::hotseat_match::resources::fuzz {

inline const MatchResourceRequest kRequest{std::string(kSampleLand), std::string(kSampleGfx)};

// The sample folder with one file's bytes replaced.
class OneFileChanged final : public assets::AssetSource {
public:
    OneFileChanged(const SampleFolder& base, std::string path, std::span<const std::uint8_t> bytes)
        : base_(base), path_(std::move(path)), bytes_(bytes.begin(), bytes.end()) {}

    [[nodiscard]] std::expected<assets::AssetBytes, assets::AssetError> read(std::string_view path) const override {
        auto read = base_.read(path);
        if (read && base::ascii_lower(path) == path_) {
            read->bytes = bytes_;
            read->length = bytes_.size();
        }
        return read;
    }

private:
    const SampleFolder& base_;
    std::string path_;
    std::vector<std::uint8_t> bytes_;
};

// The distinct files a whole load reads, in the order it first reads them.
inline const std::vector<std::string>& read_files(const SampleFolder& folder) {
    static const std::vector<std::string> files = [&] {
        folder.asked.clear();
        const auto whole = load_match_resources(folder, kRequest, std::nullopt, true);
        KX_CHECK(whole.has_value(), "the sample folder loads whole");
        std::vector<std::string> distinct;
        for (const std::string& path : folder.asked)
            if (std::ranges::find(distinct, path) == distinct.end()) distinct.push_back(path);
        return distinct;
    }();
    return files;
}

// A path as the sample folder keys it.
inline std::string folder_key(std::string_view path) {
    std::string key = base::ascii_lower(path);
    std::ranges::replace(key, '\\', '/');
    return key;
}

// The files the load reads besides its landscape and the program file: the
// sprite archive and the two theme archives the landscape names, in the
// order the load first reads them.
inline std::vector<std::string> archive_files(const SampleFolder& folder) {
    const auto terrain = terrain_source::TerrainSource::parse(folder.bytes(kSampleLand));
    KX_CHECK(terrain.has_value(), "the sample landscape parses");
    const auto paths = terrain->archive_paths();
    KX_CHECK(paths.has_value(), "the sample landscape names its theme");
    const std::string kept[] = {folder_key(kSampleGfx), folder_key(paths->first.text()),
                                folder_key(paths->second.text())};
    std::vector<std::string> files;
    for (const std::string& file : read_files(folder))
        if (std::ranges::find(kept, file) != std::end(kept)) files.push_back(file);
    KX_CHECK(files.size() == 3, "the load reads the sprite archive and both theme archives");
    return files;
}

// The member names of the sample sprite archive, in its order.
inline std::vector<std::string> sample_archive_names() {
    const SampleFolder folder;
    const auto archive = formats::Directory::parse(folder.bytes(kSampleGfx));
    KX_CHECK(archive.has_value(), "the sample sprite archive parses");
    std::vector<std::string> names;
    for (const auto& entry : archive->entries()) names.emplace_back(entry.name);
    return names;
}

// The team fonts and the HUD art of a sprite archive: each slot ends with its
// font or a sentence, and the HUD art is always there.
inline void check_archive_art(const formats::Directory& archive) {
    for (const TeamFontSlot& slot : prepare_team_fonts(archive))
        KX_CHECK((slot.font != nullptr) != slot.error.has_value(), "a team font is there or says why not");
    KX_CHECK(read_match_hud_resources(archive) != nullptr, "the HUD art is always read");
}

// The body and projectile footprints cut from a Masks.IMG payload: each ends
// with its value or a sentence.
inline void check_footprints(std::span<const std::uint8_t> payload) {
    for (const FootprintCut& cut : {kKelboBodyCut, kProjectileCut}) {
        auto footprint = read_masks_img(payload, cut);
        if (!footprint) {
            KX_CHECK(!footprint.error().empty(), "a refused footprint says why");
            continue;
        }
        if (auto ring = build_footprint_masks(*footprint); !ring)
            KX_CHECK(!ring.error().empty(), "a refused ring says why");
    }
    const FootprintCut cuts[] = {kKelboBodyCut, kProjectileCut};
    if (auto set = cut_footprint_set(payload, cuts)) {
        KX_CHECK(set->footprints.size() == 2 && set->rings.size() == 2, "a footprint set has a footprint and ring a cut");
    } else {
        KX_CHECK(!set.error().empty(), "a refused footprint set says why");
    }
}

// The rows of the sprite tables whose file `keep` takes, read from `archive`
// with their companions; a refusal says why and changes nothing.
template <class Keep>
void check_table_rows(const formats::Directory& archive, Keep keep) {
    std::vector<SpriteRequest> requests;
    for (const MatchSpriteTable& table : match_sprite_tables())
        for (const MatchSpriteRow& row : table.rows)
            if (keep(row.file)) requests.push_back({row.id, row.file});
    if (requests.empty()) return;
    PreparedMatchResources prepared;
    auto read = read_match_sprites(prepared, archive, requests);
    if (!read) {
        KX_CHECK(!read.error().empty(), "a refused sprite says why");
        KX_CHECK(prepared.sprites.empty(), "a refused sprite request changes nothing");
        return;
    }
    KX_CHECK(!prepared.sprites.empty(), "a read sprite row is held");
    if (auto more = read_match_sprite_entries(archive, prepared.sprites, prepared.companions); !more)
        KX_CHECK(!more.error().empty(), "a refused companion says why");
}

}  // namespace kx::client::hotseat_match::resources::fuzz
