// An original mission's five files read as one checked unit: each member read
// through the folder index within its byte bound, hashed once as it is read
// into the bundle digest (the mission's content identity), then parsed in
// order. On top of it: the mission's landscape prepared for a match, the
// terrain chooser's walk over all 45 missions, and the missions page's
// descriptor read.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kx/base/sha256.hpp"
#include "kx/client/source/data_health.hpp"
#include "kx/client/source/mission_progress.hpp"
#include "kx/client/team_import/team_import.hpp"
#include "kx/client/terrain_generation/preview.hpp"
#include "kx/formats/legacy_terrain.hpp"
#include "kx/formats/mission_descriptor.hpp"
#include "kx/formats/mission_lev.hpp"
#include "kx/terrain/output.hpp"

namespace kx::assets {
class AssetSource;
class NativeDirectory;
}  // namespace kx::assets
namespace kx::client::terrain_generation {
struct GeneratedTerrain;
}

namespace kx::client::missions {

using source::MissionId;

struct MemberProfile {
    std::string_view file;
    std::size_t bound;
    std::string_view prefix;  // of the member's parse failure
};

// The members in the order they are read, hashed and parsed.
inline constexpr std::size_t kMissionMembers = 5;
inline constexpr std::array<MemberProfile, kMissionMembers> kMemberProfiles{{
    {"MISSION.DAT", 1023, "descriptor"},
    {"MISSION.OPT", 4096, "options"},
    {"MISSION.WEP", 5344, "weapons"},
    {"MISSION.ST1", 41200, "teams"},
    {"MISSION.LEV", 262144, "landscape"},
}};
inline constexpr std::string_view kBundleDigestLabel = "kx-mission-bundle-v1";

// "Data/Mission/7/MISSION.WEP".
std::string member_path(MissionId mission, std::size_t member);

// SHA-256 over the label, a zero byte, the mission number and each member's
// length (64-bit little-endian) and SHA-256, in member order: 222 bytes.
base::Sha256Digest bundle_digest(MissionId mission,
                                 const std::array<std::vector<std::uint8_t>, kMissionMembers>& members);

// The five members, parsed, with the digest.
struct MissionFiles {
    MissionId mission = source::MissionProgress::first_mission();
    std::array<std::vector<std::uint8_t>, kMissionMembers> members;
    base::Sha256Digest digest{};
    std::array<std::uint32_t, formats::kMissionFieldCount> descriptor{};  // the sixteen words
    team_import::TeamImport teams;
    formats::MissionLev landscape;

    const std::vector<std::uint8_t>& options() const { return members[1]; }
    const std::vector<std::uint8_t>& weapons() const { return members[2]; }
    const std::vector<std::uint8_t>& team_pool() const { return members[3]; }
};

// Reads and parses one mission; with a flag, it is looked at before each read.
// The folder index is the source outside tests.
[[nodiscard]] std::expected<MissionFiles, std::string> read_mission_bundle(const assets::AssetSource& directory,
                                                                           MissionId mission,
                                                                           const std::atomic<bool>* cancel);

// "Mission 7 teams: " and the team import's text.
std::string mission_teams_error(std::uint8_t mission, std::string inner);

// The generation request a mission's landscape record names: its theme and
// water folders resolved in the data folder's catalogue, its settings checked
// and clamped, and its full-size drawing when it carries one.
[[nodiscard]] std::expected<terrain::GenerationRequest, std::string> mission_terrain_request(
    const assets::NativeDirectory& directory, const formats::LegacyTerrainRecord& record,
    const std::atomic<bool>* cancel);

// The first of a mission's files that its reader refuses (unreadable, over
// its size profile or not parsing), as the data folder's health counts it;
// none when each member reads and parses, or when one is missing.
[[nodiscard]] std::optional<source::data_health::DamagedMember> damaged_mission_member(
    const assets::AssetSource& directory, MissionId mission);

// The mission about to be started: the parsed members, the digest and the
// generated landscape.
struct PreparedMission {
    MissionFiles files;
    std::shared_ptr<const terrain_generation::GeneratedTerrain> landscape;
};

// The overrides of `checked` are the caller's (the missions model's): the
// job body takes them as a check over the parsed members.
using OverrideCheck = std::function<std::expected<void, std::string>(const MissionFiles&)>;

[[nodiscard]] std::expected<PreparedMission, std::string> prepare_mission(const assets::NativeDirectory& directory,
                                                                          MissionId mission,
                                                                          const std::atomic<bool>& cancel,
                                                                          const OverrideCheck& check_overrides);

// One terrain chooser entry: the mission's picture (its drawing, or the
// generated landscape's preview) and the request that makes its landscape.
struct MissionTerrainEntry {
    MissionId mission = source::MissionProgress::first_mission();
    preview::ResourcePreview preview;
    terrain::GenerationRequest request;
};
struct MissionTerrainMessage {
    std::uint8_t mission = 0;
    std::expected<MissionTerrainEntry, std::string> entry = std::unexpected(std::string());
};
// False once the receiver has gone.
using MissionTerrainSender = std::function<bool(MissionTerrainMessage)>;

// Missions 1 to 45 in order, one message each; a failed mission does not stop
// the walk, a receiver that has gone does.
void load_mission_terrains(std::shared_ptr<const assets::NativeDirectory> directory, const MissionTerrainSender& send);

// The descriptor words of one mission for the missions page, or nothing
// (mission 0, a failed read or parse; no size profile applies).
std::optional<std::array<std::uint32_t, formats::kMissionFieldCount>> read_mission_descriptor(
    const assets::NativeDirectory& directory, std::uint8_t mission);

}  // namespace kx::client::missions
