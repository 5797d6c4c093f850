// The starter-file check and its report.
#include "kx/client/source/data_health.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "kx/assets/native.hpp"
#include "kx/base/sha256.hpp"
#include "kx/client/bank_catalogue/bank_catalogue.hpp"
#include "kx/client/terrain_source/terrain_source.hpp"
#include "kx/formats/archive.hpp"
#include "kx/formats/schemes.hpp"

#ifndef KX_TESTED_GFX_SHA256
// Applies only when the build has not defined the digest itself.
#define KX_TESTED_GFX_SHA256 ""
#endif

namespace kx::client::source {

// Built once on the first call and shared from then on, so callers may keep the reference. The
// terrain check parses the bytes only to see whether they are accepted; the parsed terrain is
// thrown away and just the error text is passed on.
const StarterChecks& default_starter_checks() {
    static const StarterChecks checks{[](std::span<const std::uint8_t> bytes) -> std::expected<void, std::string> {
                                          auto parsed = terrain_source::TerrainSource::parse(bytes);
                                          if (!parsed) return std::unexpected(parsed.error().to_string());
                                          return {};
                                      },
                                      KX_TESTED_GFX_SHA256};
    return checks;
}

namespace {
// Whether the lower-case key is "data/<kind>/<folder>/<file>" for one folder.
bool archive_key(std::string_view key, std::string_view kind, std::string_view file) {
    // For "data/level/arctic/level.dir" with kind "level" and file "level.dir", the folder part
    // below comes out as "/arctic/".
    if (!key.starts_with("data/") || !key.ends_with(file)) return false;
    key.remove_prefix(5);
    // The extra 2 stands for the two slashes, and the folder name must add at least one character
    // more. This also keeps the substr length below from wrapping around when kind and file would
    // overlap.
    if (!key.starts_with(kind) || key.size() <= kind.size() + file.size() + 2) return false;
    const std::string_view folder = key.substr(kind.size(), key.size() - kind.size() - file.size());
    // The first slash after the opening one must be the last character, so "/a/b/" is refused as
    // nested. The opening slash keeps a longer word such as "levels" from passing as "level".
    return folder.front() == '/' && folder.back() == '/' && folder.find('/', 1) == folder.size() - 1;
}

// Every theme's LEVEL.DIR and every water's Water.dir the folder holds: one
// that does not open as an archive leaves the title, the hub and the
// matches that use it without their scenery, so it is named before any page
// tries it. The members are left to the pages that decode them.
void check_theme_archives(const assets::NativeDirectory& directory, DataHealth& health) {
    // The lower-case key decides the match, while the entry's own text is used to read the file
    // and to name it when the read fails. One bad archive does not stop the walk, so all of them
    // are reported.
    for (const auto& [key, entry] : directory.entries()) {
        if (entry.is_directory()) continue;
        if (!archive_key(key, "level", "level.dir") && !archive_key(key, "water", "water.dir")) continue;
        auto read = directory.read(entry.text);
        if (!read) {
            health.damaged_members.push_back({std::string(entry.text), {}, assets::to_string(read.error())});
            continue;
        }
        if (auto parsed = formats::Directory::parse(read->bytes); !parsed)
            health.damaged_members.push_back({read->path, {}, formats::to_string(parsed.error())});
    }
}
}  // namespace

// Builds the health in three passes: the starter files go into problems, then the theme archives
// and the cue catalogue go into damaged_members. Nothing here returns early, so one call names
// every fault it can find.
DataHealth read_checked_starter_files(const assets::NativeDirectory& directory, const StarterChecks& checks) {
    DataHealth health;
    for (std::string_view path : {kStarterArchive, kStarterTerrain, kStarterWeapons}) {
        auto read = directory.read(path);
        if (!read) {
            // Missing is kept apart from other read errors because the report words the two
            // differently.
            if (read.error().kind == assets::AssetError::Kind::Missing) {
                health.problems.emplace_back(std::string(path), data_health::Missing{});
            } else {
                health.problems.emplace_back(std::string(path),
                                             data_health::Unreadable{assets::to_string(read.error())});
            }
            continue;
        }
        const std::span<const std::uint8_t> bytes = read->bytes;
        std::optional<std::string> damage;
        if (path == kStarterArchive) {
            auto parsed = formats::Directory::parse(bytes);
            if (!parsed) {
                // The digest is compared only for an archive that parses and only when one is
                // configured. A difference is not a problem: it clears the flag, which changes the
                // closing sentence of the report. The texts must match exactly, so the configured
                // digest has to use the same letter case as to_hex.
                damage = formats::to_string(parsed.error());
            } else if (!checks.tested_archive_digest.empty() &&
                       base::to_hex(base::Sha256::digest(bytes)) != checks.tested_archive_digest) {
                health.matches_tested_release = false;
            }
        } else if (path == kStarterTerrain) {
            // An empty terrain check is allowed; the file then only has to be readable.
            if (checks.terrain) {
                if (auto ok = checks.terrain(bytes); !ok) damage = ok.error();
            }
        } else if (auto ok = formats::schemes::check_weapon_container(bytes); !ok) {
            damage = formats::to_string(ok.error());
        }
        if (damage) health.problems.emplace_back(std::string(path), data_health::Damaged{std::move(*damage)});
    }
    check_theme_archives(directory, health);
    // A missing catalogue is no damage; one whose reader refuses it is named
    // as a damaged file, as the sound bank page names it.
    if (auto read = directory.read(kCueCatalogue)) {
        auto catalogue = preview::BankCatalogue::from_bytes(read->bytes);
        // Running out of memory says nothing about the file, so that kind of error is not recorded
        // as damage.
        if (!catalogue && catalogue.error().kind != preview::BankCatalogueError::Kind::Allocation)
            health.damaged_members.push_back({read->path, {}, catalogue.error().to_string()});
    } else if (read.error().kind != assets::AssetError::Kind::Missing) {
        health.damaged_members.push_back({std::string(kCueCatalogue), {}, assets::to_string(read.error())});
    }
    return health;
}

// Adds a fault found later, for example while a page decodes a member. Returns true only if the
// list grew, so a caller can tell news from a repeat.
bool data_health::note_damaged_member(DataHealth& health, DamagedMember member) {
    if (std::ranges::find(health.damaged_members, member) != health.damaged_members.end()) return false;
    // A whole file the check already found at fault is not told twice.
    const auto own = [&](const auto& problem) { return problem.first == member.file; };
    // Applies only to an entry without a member name. A named member is still added when its file
    // is already listed in problems, because it says more than the earlier entry.
    if (member.member.empty() && std::ranges::any_of(health.problems, own)) return false;
    health.damaged_members.push_back(std::move(member));
    return true;
}

namespace {
// A file that is itself the refused member (a loose sound) has no member name.
std::string damaged_member_phrase(const data_health::DamagedMember& m) {
    if (m.member.empty()) return fmt::format("{} is damaged ({})", m.file, m.text);
    return fmt::format("{} is damaged ({}: {})", m.file, m.member, m.text);
}
}  // namespace

std::string data_health::damaged_member_sentence(const DamagedMember& member) {
    return damaged_member_phrase(member) + ". Replace this file from your original installation.";
}

// Looks only at damaged_members, so a starter file listed in problems alone gives false. The name
// must match exactly.
bool data_health::file_is_damaged(const DataHealth& health, std::string_view file) {
    return std::ranges::any_of(health.damaged_members, [&](const auto& m) { return m.file == file; });
}

// Gives each file once, in the order it was first noted, however many of its members are damaged.
// Files already in problems are left out, so a caller that shows both lists does not name them
// twice.
std::vector<std::string> data_health::files_with_damaged_members(const DataHealth& health) {
    std::vector<std::string> files;
    for (const DamagedMember& m : health.damaged_members) {
        const bool own = std::ranges::any_of(health.problems, [&](const auto& p) { return p.first == m.file; });
        if (!own && std::ranges::find(files, m.file) == files.end()) files.push_back(m.file);
    }
    return files;
}

std::string data_health::report(const DataHealth& health) {
    // Any fault takes over the whole report; the remark about the tested release appears only when
    // both lists are empty.
    if (!health.problems.empty() || !health.damaged_members.empty()) {
        std::string phrases;
        for (const auto& [path, problem] : health.problems) {
            // The separator goes before every phrase but the first, and the loop over members
            // below carries on the same text. One missing and one damaged file read as "A is
            // missing; B is damaged (reason)", followed by the closing sentence.
            if (!phrases.empty()) phrases += "; ";
            if (std::holds_alternative<Missing>(problem)) {
                phrases += fmt::format("{} is missing", path);
            } else if (const auto* u = std::get_if<Unreadable>(&problem)) {
                phrases += fmt::format("{} cannot be read ({})", path, u->text);
            } else {
                // Damaged is the one alternative left here. A new kind of problem needs its own
                // branch above, or std::get will throw.
                phrases += fmt::format("{} is damaged ({})", path, std::get<Damaged>(problem).text);
            }
        }
        for (const DamagedMember& member : health.damaged_members) {
            if (!phrases.empty()) phrases += "; ";
            phrases += damaged_member_phrase(member);
        }
        return phrases + ". Replace these files from your original installation.";
    }
    if (health.matches_tested_release) return "All required game files are present and readable.";
    return fmt::format(
        "All required game files are readable, but {} differs from the tested English release, so some "
        "content may not display correctly.",
        kStarterArchive);
}

}  // namespace kx::client::source
