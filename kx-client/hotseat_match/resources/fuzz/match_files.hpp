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
#include "kx/base/bytes.hpp"
#include "kx/base/check.hpp"
#include "kx/client/hotseat_match/resources/footprint_sets.hpp"
#include "kx/client/hotseat_match/resources/load_match_resources.hpp"
#include "kx/client/hotseat_match/resources/match_footprint.hpp"
#include "kx/client/hotseat_match/resources/match_sprites.hpp"
#include "kx/client/hotseat_match/resources/match_ui_art.hpp"
#include "kx/client/terrain_source/terrain_source.hpp"
#include "kx/formats/archive.hpp"
#include "kx/formats/landscape.hpp"
#include "kx/testkit/dir_archive.hpp"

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

// The landscape of the match-terrain targets, put together from a small input
// over the sample landscape `sample`: the input is a list of patches laid
// over it in turn, each of four bytes giving a place in the landscape so
// far, one the length of the patch, one how many of the landscape's bytes
// the patch stands for there (so a name may grow or shrink, with its length
// byte and the record's length in patches of their own), and the patch. The
// landscape is written into `out`, which a caller keeps from one input to
// the next so that its 1.7 MB are not mapped afresh each time.
inline constexpr std::size_t kLandscapePatchHeader = 6;

inline bool compose_landscape(std::span<const std::uint8_t> in, std::span<const std::uint8_t> sample,
                              std::vector<std::uint8_t>& out) {
    if (in.size() < kLandscapePatchHeader) return false;
    out.assign(sample.begin(), sample.end());
    while (in.size() >= kLandscapePatchHeader) {
        const std::size_t at = base::load_u32le(in.data()) % (out.size() + 1);
        const auto patch = in.subspan(kLandscapePatchHeader, std::min<std::size_t>(in[4], in.size() - kLandscapePatchHeader));
        const std::size_t replaced = std::min<std::size_t>(in[5], out.size() - at);
        const auto place = out.begin() + static_cast<std::ptrdiff_t>(at);
        const std::size_t kept = std::min(replaced, patch.size());
        std::copy_n(patch.begin(), kept, place);
        if (replaced > kept)
            out.erase(place + static_cast<std::ptrdiff_t>(kept), place + static_cast<std::ptrdiff_t>(replaced));
        else
            out.insert(place + static_cast<std::ptrdiff_t>(kept), patch.begin() + static_cast<std::ptrdiff_t>(kept),
                       patch.end());
        in = in.subspan(kLandscapePatchHeader + patch.size());
    }
    return true;
}

// The patch that lays `patch` over `replaced` bytes of the landscape at `at`.
inline std::vector<std::uint8_t> landscape_patch(std::uint32_t at, std::uint8_t replaced,
                                                 std::span<const std::uint8_t> patch) {
    std::vector<std::uint8_t> in;
    base::put_u32le(in, at);
    in.push_back(static_cast<std::uint8_t>(patch.size()));
    in.push_back(replaced);
    in.insert(in.end(), patch.begin(), patch.end());
    return in;
}

// The members of a sprite archive that the load reads from the whole archive
// (the sprite tables' rows and their companions; see check_table_rows), in
// its order: the match-resources target's seed of that archive, so that an
// input mutates an archive of these and not of every member. A member is
// known by its payload, so one that repeats a read payload is kept too.
inline std::vector<testkit::DirMember> table_members(const formats::Directory& archive) {
    std::vector<SpriteRequest> requests;
    for (const MatchSpriteTable& table : match_sprite_tables())
        for (const MatchSpriteRow& row : table.rows)
            if (archive.get(row.file)) requests.push_back({row.id, row.file});
    PreparedMatchResources prepared;
    KX_CHECK(read_match_sprites(prepared, archive, requests).has_value(), "the archive's sprite rows read");
    auto companions = read_match_sprite_entries(archive, prepared.sprites, prepared.companions);
    KX_CHECK(companions.has_value(), "the archive's companions read");
    const auto read = [&](std::span<const std::uint8_t> payload) {
        const auto same = [&](const PreparedSprite& s) { return std::ranges::equal(s.bytes, payload); };
        return std::ranges::any_of(prepared.sprites, same) || std::ranges::any_of(prepared.companions, same) ||
               std::ranges::any_of(*companions, same);
    };
    std::vector<testkit::DirMember> members;
    for (const auto& entry : archive.entries())
        if (read(entry.payload))
            members.push_back({std::string(entry.name), std::vector<std::uint8_t>(entry.payload.begin(), entry.payload.end())});
    return members;
}

// The archives of the theme the sample landscape names, cut to the members
// the load's readers of them ask for (the scene records' and the cluster
// terrain's), so that the match-resources target's inputs mutate, and its
// base folder hashes, archives of these and not of every member. The target
// checks at start-up that the theme still reads whole.
inline void keep_read_theme_members(SampleFolder& folder) {
    const auto terrain = terrain_source::TerrainSource::parse(folder.bytes(kSampleLand));
    KX_CHECK(terrain && terrain->archive_paths(), "the sample landscape names its theme");
    const auto paths = *terrain->archive_paths();
    const auto keep = [&](const assets::AssetPath& archive, std::initializer_list<std::string_view> names) {
        folder.edit_archive(archive.text(), [&](std::vector<testkit::DirMember>& members) {
            std::erase_if(members, [&](const testkit::DirMember& m) {
                return std::ranges::find(names, base::ascii_lower(m.name)) == names.end();
            });
        });
    };
    keep(paths.first, {"gradient.img", "back.spr", "debris.spr", "soil.img", "grass.img"});
    keep(paths.second, {"layer\\layer.spr", "fill.img", "bubble1.spr", "bubble2.spr", "bubble3.spr", "bubble4.spr"});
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
// with their companions; a refusal says why, and changes nothing when a row
// is refused, or keeps every row when a companion is.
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
        KX_CHECK(prepared.companions.empty() && (prepared.sprites.empty() || prepared.sprites.size() == requests.size()),
                 "a refused row changes nothing, a refused companion keeps every row");
        return;
    }
    KX_CHECK(!prepared.sprites.empty(), "a read sprite row is held");
    if (auto more = read_match_sprite_entries(archive, prepared.sprites, prepared.companions); !more)
        KX_CHECK(!more.error().empty(), "a refused companion says why");
}

}  // namespace kx::client::hotseat_match::resources::fuzz
