// The check of a game-data folder's three starter files (and of its theme
// and water archives and its speech cue catalogue, when present) and its
// one-line report. Problems never stop a folder from being used; they name
// the files to replace.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace kx::assets {
class NativeDirectory;
}

namespace kx::client::source {

inline constexpr std::string_view kStarterArchive = "Data/Gfx/Gfx.dir";
inline constexpr std::string_view kStarterTerrain = "Data/land.dat";
inline constexpr std::string_view kStarterWeapons = "Weapons/Revivo.wep";
// The speech cue catalogue: optional, but a present one its reader refuses
// leaves every team without its cue names, so the check names it.
inline constexpr std::string_view kCueCatalogue = "Data/Wav/names.wdb";

namespace data_health {
struct Missing {
    bool operator==(const Missing&) const = default;
};
struct Unreadable {
    std::string text;
    bool operator==(const Unreadable&) const = default;
};
struct Damaged {
    std::string text;
    bool operator==(const Damaged&) const = default;
};
using FileProblem = std::variant<Missing, Unreadable, Damaged>;
// A member of a readable file that its reader refused when the program came
// to use it (a sprite, an image, a mission, a sound), found after the check.
struct DamagedMember {
    std::string file;    // relative path in the data folder
    std::string member;  // the entry or part the reader refused; empty: the whole file
    std::string text;    // the reader's refusal
    bool operator==(const DamagedMember&) const = default;
};
}  // namespace data_health

struct DataHealth {
    std::vector<std::pair<std::string, data_health::FileProblem>> problems;
    bool matches_tested_release = true;
    std::vector<data_health::DamagedMember> damaged_members;  // in the order found
};

// The terrain file's format check, which belongs to match preparation (none:
// the terrain file is only read).
using TerrainCheck = std::function<std::expected<void, std::string>(std::span<const std::uint8_t>)>;

struct StarterChecks {
    TerrainCheck terrain;
    // SHA-256 of the tested release's sprite archive, 64 lower-case hex digits;
    // empty: not compared.
    std::string tested_archive_digest;
};

// The build's checks: the terrain file parsed as a terrain source, and the
// digest of the build setting KX_TESTED_GFX_SHA256 (empty by default).
const StarterChecks& default_starter_checks();

DataHealth read_checked_starter_files(const assets::NativeDirectory& directory,
                                      const StarterChecks& checks = default_starter_checks());

namespace data_health {
std::string report(const DataHealth& health);
// Lists a damaged member once; false when it was already listed, or when it
// is a whole file the check found a problem with.
bool note_damaged_member(DataHealth& health, DamagedMember member);
// The sentence that names one damaged member and its file.
std::string damaged_member_sentence(const DamagedMember& member);
// Whether the file has a problem of its own or a damaged member.
bool file_is_damaged(const DataHealth& health, std::string_view file);
// The files with damaged members that the check itself found nothing
// wrong with, each once, in the order found.
std::vector<std::string> files_with_damaged_members(const DataHealth& health);
}

}  // namespace kx::client::source
