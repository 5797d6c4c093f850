// Mission bundles: the member reads with their size profile and digest, the
// parse in member order, and the landscape work of the mission start, the
// terrain chooser and the missions page.
#include "kx/client/missions/mission_bundle.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "kx/assets/native.hpp"
#include "kx/base/bytes.hpp"
#include "kx/base/check.hpp"
#include "kx/base/expected.hpp"
#include "kx/client/terrain_generation/chooser.hpp"
#include "kx/client/terrain_generation/codec.hpp"
#include "kx/client/terrain_generation/generate.hpp"
#include "kx/client/terrain_generation/start_library.hpp"
#include "kx/formats/option_rules.hpp"
#include "kx/formats/schemes.hpp"
#include "kx/formats/weapon_scheme.hpp"
#include "kx/terrain/job.hpp"

namespace kx::client::missions {
namespace {

namespace tg = terrain_generation;

std::string text_of(formats::Bytes bytes) { return std::string(bytes.begin(), bytes.end()); }

// The word is reinterpreted as signed before clamping, so one with its top bit set counts as
// negative: 0xFFFFFFFF becomes -1 and yields 0, while 250 yields 100.
std::uint8_t clamp_percent(std::uint32_t word) {
    return static_cast<std::uint8_t>(std::clamp(static_cast<std::int32_t>(word), 0, 100));
}

// The member index picks the prefix from the same profile table that gives the member's file name
// and bound, so it must match the position that was parsed.
std::string parse_failure(MissionId mission, std::size_t member, const std::string& inner) {
    return fmt::format("Mission {} {}: {}", mission.number(), kMemberProfiles[member].prefix, inner);
}

// Steps 1 and 2 of a bundle: every member read, checked against its profile
// and hashed as it arrives.
std::expected<std::array<std::vector<std::uint8_t>, kMissionMembers>, std::string> read_members(
    const assets::AssetSource& directory, MissionId mission, const std::atomic<bool>* cancel) {
    std::array<std::vector<std::uint8_t>, kMissionMembers> members;
    for (std::size_t m = 0; m < kMissionMembers; ++m) {
        // Cancellation is polled before each member, so a cancelled job stops between two reads. A
        // null flag is accepted by callers that cannot be cancelled.
        if (auto c = terrain::checkpoint_text(cancel); !c) return fail(c.error());
        const std::string path = member_path(mission, m);
        auto read = directory.read(path);
        if (!read) return fail(assets::to_string(read.error()));
        // The byte count must equal the length the read reports and stay within the member's
        // bound. This runs before any parser sees the bytes.
        if (read->bytes.size() != read->length || read->bytes.size() > kMemberProfiles[m].bound)
            return fail(fmt::format("Mission member {} exceeds its checked size profile.", path));
        members[m] = std::move(read->bytes);
    }
    return members;
}

}  // namespace

std::string member_path(MissionId mission, std::size_t member) {
    return fmt::format("Data/Mission/{}/{}", mission.number(), kMemberProfiles[member].file);
}

// Hashes the label, a zero byte, the mission number as one byte, then for each member its size as
// eight little-endian bytes and its own 32-byte digest, 40 bytes per member. The number is part of
// the input, so identical files under two missions give different identities. Changing the label,
// the member order or the size encoding changes every identity.
base::Sha256Digest bundle_digest(MissionId mission,
                                 const std::array<std::vector<std::uint8_t>, kMissionMembers>& members) {
    std::vector<std::uint8_t> input(kBundleDigestLabel.begin(), kBundleDigestLabel.end());
    input.push_back(0);
    input.push_back(mission.number());
    for (const std::vector<std::uint8_t>& member : members) {
        base::put_u64le(input, member.size());
        const base::Sha256Digest digest = base::Sha256::digest(member);
        input.insert(input.end(), digest.begin(), digest.end());
    }
    return base::Sha256::digest(input);
}

std::string mission_teams_error(std::uint8_t mission, std::string inner) {
    return fmt::format("Mission {} teams: {}", mission, inner);
}

// Reads all members first, then parses them in index order and stops at the first failure, so the
// error names the earliest bad member. The raw bytes stay in the result beside the parsed
// descriptor, teams and landscape.
std::expected<MissionFiles, std::string> read_mission_bundle(const assets::AssetSource& directory, MissionId mission,
                                                             const std::atomic<bool>* cancel) {
    auto members = read_members(directory, mission, cancel);
    if (!members) return fail(std::move(members.error()));
    MissionFiles files{mission, std::move(*members), {}, {}, {}, {}};
    // Refers to the members inside the result, not to the local array, whose contents were moved
    // out on the line before.
    const auto& m = files.members;

    auto descriptor = formats::MissionDescriptor::parse(m[0]);
    if (!descriptor) return fail(parse_failure(mission, 0, formats::to_string(descriptor.error())));
    files.descriptor = descriptor->values;
    // Options and weapons are parsed only as a check: the parsed values are dropped, and later
    // users work from the raw bytes kept in the members.
    if (auto options = formats::ImportedOptions::parse(m[1]); !options)
        return fail(parse_failure(mission, 1, formats::to_string(options.error())));
    if (auto weapons = formats::OwnedWeaponScheme::parse(m[2]); !weapons)
        return fail(parse_failure(mission, 2, formats::to_string(weapons.error())));
    auto teams = team_import::TeamImport::from_bytes(m[3]);
    if (!teams) return fail(mission_teams_error(mission.number(), std::move(teams.error())));
    files.teams = std::move(*teams);
    auto landscape = formats::MissionLev::parse_with_policy(m[4], true);
    if (!landscape) return fail(parse_failure(mission, 4, formats::to_string(landscape.error())));
    files.landscape = std::move(*landscape);
    // Taken over the raw bytes once every parser has accepted them, so a bundle that is returned
    // always carries its digest.
    files.digest = bundle_digest(mission, files.members);
    return files;
}

// Applies the same size test and parsers as the bundle read, but reports the first bad member with
// its path. No value means either that all members passed or that a missing one was reached. The
// walk ends at a missing member: if member 2 is absent, members 3 and 4 are not looked at, but
// damage in member 0 or 1 has already been reported.
std::optional<source::data_health::DamagedMember> damaged_mission_member(const assets::AssetSource& directory,
                                                                         MissionId mission) {
    for (std::size_t m = 0; m < kMissionMembers; ++m) {
        const std::string path = member_path(mission, m);
        auto read = directory.read(path);
        if (!read) {
            // A missing member is an absent mission, not a damaged file.
            if (read.error().kind == assets::AssetError::Kind::Missing) return std::nullopt;
            return source::data_health::DamagedMember{path, {}, assets::to_string(read.error())};
        }
        if (read->bytes.size() != read->length || read->bytes.size() > kMemberProfiles[m].bound)
            return source::data_health::DamagedMember{path, {}, "larger than a mission member can be"};
        const std::vector<std::uint8_t>& bytes = read->bytes;
        std::optional<std::string> refused;
        // The cases follow the member order of the bundle read and must change together with it;
        // the default takes index 4 and anything above.
        switch (m) {
            case 0:
                if (auto ok = formats::MissionDescriptor::parse(bytes); !ok) refused = formats::to_string(ok.error());
                break;
            case 1:
                if (auto ok = formats::ImportedOptions::parse(bytes); !ok) refused = formats::to_string(ok.error());
                break;
            case 2:
                if (auto ok = formats::OwnedWeaponScheme::parse(bytes); !ok) refused = formats::to_string(ok.error());
                break;
            case 3:
                if (auto ok = team_import::TeamImport::from_bytes(bytes); !ok) refused = ok.error();
                break;
            default:
                // The policy flag has the same value as in the bundle read, so both accept the
                // same landscapes.
                if (auto ok = formats::MissionLev::parse_with_policy(bytes, true); !ok)
                    refused = formats::to_string(ok.error());
                break;
        }
        if (refused) return source::data_health::DamagedMember{path, {}, std::move(*refused)};
    }
    return std::nullopt;
}

// Turns a landscape record into a generator request: names are resolved against the folder's
// catalogue, seeds and percentages are brought into range, and an embedded full-size mask replaces
// the seeded outline.
std::expected<terrain::GenerationRequest, std::string> mission_terrain_request(
    const assets::NativeDirectory& directory, const formats::LegacyTerrainRecord& record,
    const std::atomic<bool>* cancel) {
    auto lists = tg::start_library::catalogue_lists(directory, cancel);
    if (!lists) return fail(std::move(lists.error()));
    auto theme = tg::start_library::exact_directory(lists->themes, text_of(record.names[3]));
    if (!theme) return fail(std::move(theme.error()));
    auto water = tg::start_library::exact_directory(lists->waters, text_of(record.names[4]));
    if (!water) return fail(std::move(water.error()));

    const bool cavern = record.modes[1] == 2;
    terrain::GenerationRequest request;
    request.theme = std::move(*theme);
    request.water = std::move(*water);
    request.kind = terrain::kKindLandscape;
    // The lowest bit of the shape seed carries the cavern choice, overriding the bit in the
    // record. A word of 10 becomes 11 for a cavern and stays 10 otherwise; 11 becomes 10 when it
    // is not a cavern.
    request.shape_seed = cavern ? (record.generator_words[0] | 1u) : (record.generator_words[0] & ~1u);
    request.object_seed = record.generator_words[1];
    // Runs before the roughness, object amount and drawing are filled in, so it judges only the
    // fields set above.
    if (auto ok = tg::codec::validate_selection(request); !ok) return fail(std::move(ok.error()));
    // Unlike the roughness words, which are clamped, an object amount above 100 is refused: 101
    // fails here, whereas a roughness of 101 becomes 100. The narrowing cast below relies on this
    // check.
    if (record.generator_words[4] > 100)
        return fail("Starting terrain object amount is outside the supported 0–100 range.");
    request.short_roughness = clamp_percent(record.generator_words[2]);
    request.long_roughness = clamp_percent(record.generator_words[3]);
    request.object_amount = static_cast<std::uint8_t>(record.generator_words[4]);

    // Only a full-size mask is a drawing; a seeded thumbnail is the
    // generator's own outline in small.
    if (const auto* mask = std::get_if<formats::EmbeddedMask>(&record.graphic)) {
        auto drawing = tg::decode_start_terrain_image(mask->width, mask->height, mask->packed, cancel);
        if (!drawing) return fail(std::move(drawing.error()));
        // The kind changes only after the picture has decoded. The cavern choice then also travels
        // in its own field, while the seeds, theme and water set above remain.
        request.kind = terrain::kKindDrawing;
        request.drawing = std::make_shared<const terrain::MonoImage>(std::move(*drawing));
        request.drawing_cavern = cavern ? 1 : 0;
    }
    return request;
}

// Runs the whole preparation in order of cost: files, the caller's override check, the terrain
// request, then generation. Any failure or cancellation returns an error and no partial mission.
std::expected<PreparedMission, std::string> prepare_mission(const assets::NativeDirectory& directory, MissionId mission,
                                                            const std::atomic<bool>& cancel,
                                                            const OverrideCheck& check_overrides) {
    auto files = read_mission_bundle(directory, mission, &cancel);
    if (!files) return fail(std::move(files.error()));
    // An empty check is skipped. Running it here refuses bad overrides before any landscape work
    // is done.
    if (check_overrides)
        if (auto ok = check_overrides(*files); !ok) return fail(std::move(ok.error()));
    const formats::LegacyTerrainRecord record = files->landscape.record();
    auto request = mission_terrain_request(directory, record, &cancel);
    if (!request) return fail(std::move(request.error()));
    if (auto c = terrain::checkpoint_text(&cancel); !c) return fail(c.error());
    auto generated = tg::generate_landscape(directory, std::move(*request), cancel);
    if (!generated) return fail(std::move(generated.error()));
    // Polled again after generation, so a cancel that arrives late still yields an error instead
    // of a finished mission.
    if (auto c = terrain::checkpoint_text(&cancel); !c) return fail(c.error());
    return PreparedMission{std::move(*files), std::make_shared<const tg::GeneratedTerrain>(std::move(*generated))};
}

namespace {

// Builds one chooser entry without a cancel flag. A mission with a drawing gets its preview
// straight from that picture; only a seeded one pays for a full generation, of which just the
// preview is kept.
std::expected<MissionTerrainEntry, std::string> mission_terrain_entry(const assets::NativeDirectory& directory,
                                                                      MissionId mission) {
    auto files = read_mission_bundle(directory, mission, nullptr);
    if (!files) return fail(std::move(files.error()));
    auto record = formats::LegacyTerrainRecord::parse_prefix(files->landscape.payload());
    if (!record) return fail(formats::to_string(record.error()));
    auto request = mission_terrain_request(directory, record->first, nullptr);
    if (!request) return fail(std::move(request.error()));
    // The entry takes its own copy of the request here, because the generation below moves the
    // original away.
    MissionTerrainEntry entry{mission, {}, *request};
    if (request->drawing) {
        auto preview = tg::chooser_preview(*request->drawing, nullptr);
        if (!preview) return fail(std::move(preview.error()));
        entry.preview = std::move(*preview);
        return entry;
    }
    auto generated = tg::generate_landscape(directory, std::move(*request));
    if (!generated) return fail(std::move(generated.error()));
    entry.preview = std::move(generated->preview);
    return entry;
}

}  // namespace

// Sends one message per mission in ascending order. A mission that fails is sent as its error and
// the walk goes on; only a false return from the sender ends it early.
void load_mission_terrains(std::shared_ptr<const assets::NativeDirectory> directory, const MissionTerrainSender& send) {
    KX_CHECK(directory != nullptr, "the mission terrain walk needs a folder index");
    // Each entry is built before the sender is called, so a receiver that has gone away is noticed
    // only after one more mission's work.
    for (std::uint8_t n = 1; n <= source::kMissionCount; ++n)
        if (!send(MissionTerrainMessage{n, mission_terrain_entry(*directory, MissionId::make(n).value())})) return;
}

// Reads the descriptor member alone, so a mission whose other files are damaged still gives its
// values. A refused number, a failed read and a failed parse all come back as no value, without a
// reason.
std::optional<std::array<std::uint32_t, formats::kMissionFieldCount>> read_mission_descriptor(
    const assets::NativeDirectory& directory, std::uint8_t mission) {
    auto id = MissionId::make(mission);
    if (!id) return std::nullopt;
    auto read = directory.read(member_path(*id, 0));
    if (!read) return std::nullopt;
    auto descriptor = formats::MissionDescriptor::parse(read->bytes);
    if (!descriptor) return std::nullopt;
    return descriptor->values;
}

}  // namespace kx::client::missions
