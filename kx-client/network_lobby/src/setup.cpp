// The host's Setup: its "KXSU" encoding and reading, the host-side builder
// and merge of entered teams, and the joiner's check against its own data.
// Every read of received bytes checks its width against what remains before
// it takes anything, so nothing is allocated before its length is known to
// lie inside the input.
#include "kx/client/network_lobby/setup.hpp"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "kx/assets/asset_source.hpp"
#include "kx/assets/path.hpp"
#include "kx/base/bytes.hpp"
#include "kx/base/sha256.hpp"
#include "kx/base/utf8.hpp"
#include "kx/client/hotseat_match/preparation/match_world.hpp"
#include "kx/client/missions/mission_launch.hpp"
#include "kx/client/shell/shell.hpp"
#include "kx/client/team_import/team_import.hpp"
#include "kx/client/terrain_editor/terrain_document.hpp"
#include "kx/formats/option_rules.hpp"
#include "kx/formats/reader.hpp"

namespace kx::client::network_lobby {

namespace {

constexpr std::array<std::uint8_t, 4> kSetupMagic{'K', 'X', 'S', 'U'};

std::unexpected<std::string> malformed_setup() { return std::unexpected(std::string(kMalformedSetup)); }

// encode runs this before put_asset, which writes the length as 16 bits without a test of its own.
std::expected<void, std::string> check_asset_path(std::string_view path) {
    if (path.empty() || path.size() > kSetupPathMaxBytes) return std::unexpected(std::string(kSetupPathText));
    if (auto parsed = assets::AssetPath::parse(path); !parsed)
        return std::unexpected(assets::to_string(parsed.error()));
    return {};
}

void put_asset(std::vector<std::uint8_t>& out, const SetupAsset& asset) {
    base::put_u16le(out, static_cast<std::uint16_t>(asset.path.size()));
    out.insert(out.end(), asset.path.begin(), asset.path.end());
    out.insert(out.end(), asset.digest.begin(), asset.digest.end());
}

// The leading byte keeps an absent blob apart from an empty one: absent is a single 0, empty is 1
// followed by four zero bytes of length. read_blob restores the same difference.
void put_blob(std::vector<std::uint8_t>& out, const std::optional<std::vector<std::uint8_t>>& blob) {
    base::put_u8(out, blob ? 1 : 0);
    if (!blob) return;
    base::put_u32le(out, static_cast<std::uint32_t>(blob->size()));
    out.insert(out.end(), blob->begin(), blob->end());
}

std::expected<bool, std::string> read_flag(SetupReader& reader) {
    auto byte = reader.u8();
    if (!byte) return std::unexpected(std::move(byte.error()));
    // Values above 1 are refused instead of read as true, so a flag has one spelling and equal
    // Setups do not end up with different digests.
    if (*byte > 1) return malformed_setup();
    return *byte == 1;
}

// Mirror of put_asset: a 16-bit length, the path, then the digest. The length is held to the same
// limits that check_asset_path applies when encoding.
std::expected<SetupAsset, std::string> read_asset(SetupReader& reader) {
    auto length_bytes = reader.read(2);
    if (!length_bytes) return std::unexpected(std::move(length_bytes.error()));
    const std::uint16_t length = base::load_u16le(length_bytes->data());
    if (length == 0 || length > kSetupPathMaxBytes) return malformed_setup();
    auto path = reader.read(length);
    if (!path) return std::unexpected(std::move(path.error()));
    SetupAsset asset;
    asset.path.assign(path->begin(), path->end());
    // The path comes from the wire and later names a local file, so it must be valid UTF-8 and a
    // well-formed asset path before anything uses it.
    if (!base::utf8_valid(asset.path) || !assets::AssetPath::parse(asset.path)) return malformed_setup();
    auto digest = reader.read(asset.digest.size());
    if (!digest) return std::unexpected(std::move(digest.error()));
    std::ranges::copy(*digest, asset.digest.begin());
    return asset;
}

std::expected<std::optional<std::vector<std::uint8_t>>, std::string> read_blob(SetupReader& reader) {
    auto present = read_flag(reader);
    if (!present) return std::unexpected(std::move(present.error()));
    if (!*present) return std::optional<std::vector<std::uint8_t>>();
    auto length = reader.u32();
    if (!length) return std::unexpected(std::move(length.error()));
    // The length is whatever the sender wrote, up to 32 bits. The reader refuses it if fewer bytes
    // remain, and only then does the copy below allocate.
    auto bytes = reader.read(*length);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    return std::optional(std::vector<std::uint8_t>(bytes->begin(), bytes->end()));
}

// The whole file at `path`, and its SHA-256.
std::expected<SetupAsset, std::string> read_and_hash(const assets::AssetSource& source, std::string_view path) {
    auto bytes = source.read(path);
    if (!bytes) return std::unexpected(fmt::format("{} could not be read: {}", path, assets::to_string(bytes.error())));
    return SetupAsset{std::string(path), base::Sha256::digest(bytes->bytes)};
}

// The local copy of a file the Setup names must be the host's.
std::expected<void, std::string> check_local_asset(const assets::AssetSource& source, const SetupAsset& asset,
                                                   std::string_view what) {
    // Any failure to read lands here, not just an absent file; the inner text carries the actual
    // cause.
    auto local = read_and_hash(source, asset.path);
    if (!local) return std::unexpected(fmt::format("The host's {} is missing here: {}", what, local.error()));
    // Compares content, not names: two files with the same path but one changed byte differ here.
    // Playing on with different data would let the machines disagree about the match.
    if (local->digest != asset.digest)
        return std::unexpected(
            fmt::format("Your {} ({}) differs from the host's. Both players need the same game "
                        "data; original files are never transferred.",
                        what, asset.path));
    return {};
}

// A team record's name field: 66 bytes from offset 2, up to the first NUL.
constexpr std::size_t kNameOffset = 2;
constexpr std::size_t kNameBytes = 66;

// The record must hold at least 68 bytes, as subspan does not check. A field without a zero gives
// all 66 bytes.
std::span<const std::uint8_t> record_name(std::span<const std::uint8_t> record) {
    const auto field = record.subspan(kNameOffset, kNameBytes);
    const auto end = std::ranges::find(field, std::uint8_t{0});
    return field.first(static_cast<std::size_t>(end - field.begin()));
}

// Stricter than record_name: an offered team needs a first letter and a closing zero within the
// field. The size is tested first, since the field is cut from the record unchecked.
std::expected<void, std::string> check_offered_record(std::span<const std::uint8_t> record) {
    if (record.size() != kTeamRecordBytes) return std::unexpected(std::string(kWrongRecordSizeText));
    const auto field = record.subspan(kNameOffset, kNameBytes);
    if (field[0] == 0 || std::ranges::find(field, std::uint8_t{0}) == field.end())
        return std::unexpected(std::string(kUnnamedTeamText));
    return {};
}

// A slot of the Setup as the shell's selector: the empty slot is -1; any
// other value keeps its bits, so an index the pool cannot hold stays one.
team_import::TeamSelectors selectors_of(const std::array<std::uint32_t, kSetupSlots>& slots) {
    team_import::TeamSelectors out{};
    // The conversion keeps the bit pattern: 0xFFFFFFFF becomes -1 and 5 stays 5.
    for (std::size_t i = 0; i < kSetupSlots; ++i) out[i] = static_cast<std::int32_t>(slots[i]);
    return out;
}

// The option scheme's container, as the option reader refuses it.
std::expected<void, std::string> check_option_container(std::span<const std::uint8_t> bytes) {
    constexpr std::size_t kSignature = 7;
    using formats::OptionRulesError;
    // The length goes first, as memcmp reads seven bytes. The order of the three tests also
    // settles which error a file with several faults reports.
    if (bytes.size() < kSignature)
        return std::unexpected(formats::to_string(OptionRulesError{formats::Truncated{0, kSignature, bytes.size()}}));
    if (std::memcmp(bytes.data(), "OPTFILE", kSignature) != 0)
        return std::unexpected(formats::to_string(OptionRulesError{OptionRulesError::WrongSignature{}}));
    if (bytes.size() > shell::kOptionEditLimit)
        return std::unexpected(formats::to_string(OptionRulesError{OptionRulesError::TooLarge{bytes.size()}}));
    return {};
}

}  // namespace

// Writes the fields in a fixed order, little-endian, which decode must read back in the same
// order; a change to either needs the other and a new kSetupVersion. The same Setup gives the same
// bytes, which digest and the lobby's comparison rely on.
std::expected<std::vector<std::uint8_t>, std::string> NetworkSetup::encode() const {
    if (auto valid = check_asset_path(landscape.path); !valid) return std::unexpected(std::move(valid.error()));
    if (auto valid = check_asset_path(sprite_archive.path); !valid) return std::unexpected(std::move(valid.error()));
    // A blob longer than the whole limit cannot fit; its length word would not hold it either.
    for (const auto* blob : {&team_pool, &option_scheme, &weapon_scheme, &game_choices})
        if (*blob && (*blob)->size() > kSetupLimit) return std::unexpected(std::string(kSetupTooLargeText));
    std::vector<std::uint8_t> out;
    out.reserve(1024);
    out.insert(out.end(), kSetupMagic.begin(), kSetupMagic.end());
    base::put_u16le(out, kSetupVersion);
    // Six team counts and three single bytes, the nine that decode takes in one read.
    out.insert(out.end(), options.revivo_per_team.begin(), options.revivo_per_team.end());
    base::put_u8(out, options.first_team);
    base::put_u8(out, options.gravity_percent);
    base::put_u8(out, options.fuse_seconds);
    for (std::uint32_t slot : team_slots) base::put_u32le(out, slot);
    base::put_u32le(out, seed);
    base::put_u8(out, seed_entered ? 1 : 0);
    put_asset(out, landscape);
    put_asset(out, sprite_archive);
    put_blob(out, team_pool);
    put_blob(out, option_scheme);
    put_blob(out, weapon_scheme);
    put_blob(out, game_choices);
    base::put_u8(out, terrain_recipe ? 1 : 0);
    if (terrain_recipe) terrain_recipe->encode(out);
    // Single blobs were tested above, but together they can still pass the limit, and decode
    // refuses anything longer.
    if (out.size() > kSetupLimit) return std::unexpected(std::string(kSetupTooLargeText));
    return out;
}

// Hashes the encoding itself, the same sum that LobbyHost::set_setup computes and that a Confirm
// must quote. A Setup that cannot be encoded has no digest.
std::expected<std::array<std::uint8_t, 32>, std::string> NetworkSetup::digest() const {
    auto bytes = encode();
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    return base::Sha256::digest(*bytes);
}

// Reads what encode wrote and refuses anything else, so the caller gets a complete Setup or an
// error, never a half-filled one.
std::expected<NetworkSetup, std::string> NetworkSetup::decode(std::span<const std::uint8_t> bytes) {
    // Bytes too short for the magic are malformed, while a wrong magic or version gets the version
    // text. Four or five bytes with the right magic are malformed again, as the version word is
    // cut off.
    if (bytes.size() < 4 || bytes.size() > kSetupLimit) return malformed_setup();
    if (!std::equal(kSetupMagic.begin(), kSetupMagic.end(), bytes.begin()))
        return std::unexpected(std::string(kSetupVersionText));
    if (bytes.size() < 6) return malformed_setup();
    if (base::load_u16le(bytes.data() + 4) != kSetupVersion) return std::unexpected(std::string(kSetupVersionText));
    // The reader starts at the beginning, so the six bytes already inspected are consumed next and
    // the options follow.
    SetupReader reader(bytes);
    (void)reader.read(6);

    NetworkSetup setup;
    auto option_bytes = reader.read(9);
    if (!option_bytes) return std::unexpected(std::move(option_bytes.error()));
    std::copy_n(option_bytes->begin(), 6, setup.options.revivo_per_team.begin());
    setup.options.first_team = (*option_bytes)[6];
    setup.options.gravity_percent = (*option_bytes)[7];
    setup.options.fuse_seconds = (*option_bytes)[8];
    for (std::uint32_t& slot : setup.team_slots) {
        auto value = reader.u32();
        if (!value) return std::unexpected(std::move(value.error()));
        slot = *value;
    }
    auto seed = reader.u32();
    if (!seed) return std::unexpected(std::move(seed.error()));
    setup.seed = *seed;
    auto entered = read_flag(reader);
    if (!entered) return std::unexpected(std::move(entered.error()));
    setup.seed_entered = *entered;
    // The list gives the wire order: landscape, then sprite archive, as encode puts them.
    for (SetupAsset* asset : {&setup.landscape, &setup.sprite_archive}) {
        auto read = read_asset(reader);
        if (!read) return std::unexpected(std::move(read.error()));
        *asset = std::move(*read);
    }
    // Same order as the four put_blob calls. The blobs carry no labels, so swapping two here would
    // exchange their contents without an error.
    for (auto* blob : {&setup.team_pool, &setup.option_scheme, &setup.weapon_scheme, &setup.game_choices}) {
        auto read = read_blob(reader);
        if (!read) return std::unexpected(std::move(read.error()));
        *blob = std::move(*read);
    }
    auto has_recipe = read_flag(reader);
    if (!has_recipe) return std::unexpected(std::move(has_recipe.error()));
    if (*has_recipe) {
        auto recipe = TerrainRecipe::decode(reader);
        if (!recipe) return std::unexpected(std::move(recipe.error()));
        setup.terrain_recipe = std::move(*recipe);
    }
    // Left-over bytes mean the sender wrote something this reader does not know, so the Setup is
    // refused instead of being partly understood.
    if (reader.remaining() != 0) return malformed_setup();
    // A recipe and the editor's path belong together. A recipe beside a normal file, or the
    // editor's path without one, leaves it unclear which landscape is meant.
    if (setup.terrain_recipe.has_value() != (setup.landscape.path == kEditorTerrainPath)) return malformed_setup();
    return setup;
}

// Gathers the host's choices into a Setup, reading the named files to record their digests. The
// files' contents stay out; the schemes and the team pool are copied in whole.
std::expected<NetworkSetup, std::string> NetworkSetup::from_host_with_terrain(const HostSetupInputs& in) {
    NetworkSetup setup;
    if (in.landscape_path == kEditorTerrainPath) {
        // The editor's path names no file to hash. Its landscape comes from the document, so
        // without one the host is told to apply the terrain first.
        if (in.document == nullptr) return std::unexpected(std::string(kApplyTerrainText));
        auto recipe = TerrainRecipe::for_document(in.source, *in.document);
        if (!recipe) return std::unexpected(std::move(recipe.error()));
        setup.terrain_recipe = std::move(recipe->first);
        setup.landscape = std::move(recipe->second);
    } else {
        auto landscape = read_and_hash(in.source, in.landscape_path);
        if (!landscape) return std::unexpected(std::move(landscape.error()));
        setup.landscape = std::move(*landscape);
    }
    auto sprites = read_and_hash(in.source, in.sprite_archive_path);
    if (!sprites) return std::unexpected(std::move(sprites.error()));
    setup.sprite_archive = std::move(*sprites);

    setup.team_pool = in.shell.team_pool;
    setup.option_scheme = in.shell.option_bytes;
    setup.weapon_scheme = in.shell.weapon_scheme;
    if (in.game_choices)
        setup.game_choices = std::vector<std::uint8_t>(in.game_choices->begin(), in.game_choices->end());
    for (std::size_t i = 0; i < kSetupSlots; ++i)
        setup.team_slots[i] = static_cast<std::uint32_t>(in.shell.team_selectors[i]);
    setup.options = in.options;
    // A seed the host typed is kept and marked as entered; otherwise the fallback is used. The
    // difference matters in prepare_shell, which puts only an entered seed into the shell.
    const std::optional<std::uint32_t> entered = shell::parse_seed(in.shell.seed_text).requested();
    setup.seed_entered = entered.has_value();
    setup.seed = entered.value_or(in.fallback_seed);
    // A trial run whose bytes are discarded: a bad path or an oversized Setup shows up here,
    // before it is published.
    if (auto encoded = setup.encode(); !encoded) return std::unexpected(std::move(encoded.error()));
    return setup;
}

// Appends the teams that members offered to the host's own and reports, per resulting team,
// whether it is reserved for a peer. This Setup itself stays unchanged; the merged one is a copy.
std::expected<MergedSetup, std::string> NetworkSetup::with_entered_teams(std::span<const TeamOffer> offers,
                                                                         std::size_t team_limit) const {
    std::vector<std::vector<std::uint8_t>> records;
    std::vector<std::uint8_t> counts;
    MergedSetup out{*this, {}};
    if (team_pool) {
        auto selected = slot_team_records();
        if (!selected) return std::unexpected(std::move(selected.error()));
        records = std::move(*selected);
        for (std::size_t i = 0; i < records.size(); ++i) {
            // The reservations grow in step with the records, so an index means the same team in
            // both. Host teams are entered as unreserved.
            counts.push_back(i < options.revivo_per_team.size() ? options.revivo_per_team[i] : 0);
            out.reservations.push_back({Reservation::kNone, 0});
        }
    }
    // Entered teams get the size of the host's first team, but at least 1: a first count of 4
    // gives 4, while 0 or no host team gives 1.
    const std::uint8_t entered_count = counts.empty() ? 1 : std::max<std::uint8_t>(counts.front(), 1);
    // The caller's limit is forced into the range from 2 to the number of slots: 1 becomes 2, and
    // a value above the slots becomes their number. Host teams already beyond the limit are kept;
    // it just stops further ones.
    const std::size_t limit = std::clamp<std::size_t>(team_limit, 2, kSetupSlots);
    const std::size_t host_teams = records.size();
    for (const TeamOffer& offer : offers) {
        for (const std::vector<std::uint8_t>& record : offer.records) {
            // Leaves the inner loop alone, but the count never falls, so later offers stop at the
            // same test. Records past the limit are not checked either.
            if (records.size() >= limit) break;
            // One bad record fails the whole merge, and the caller's Setup is still as it was.
            if (auto checked = check_offered_record(record); !checked)
                return std::unexpected(std::move(checked.error()));
            records.push_back(record);
            counts.push_back(entered_count);
            out.reservations.push_back({Reservation::kEntered, offer.peer});
        }
    }
    // Nothing was added, so the copy goes back with its pool and slots untouched instead of being
    // rewritten for no gain.
    if (records.size() == host_teams) return out;

    NetworkSetup& merged = out.setup;
    const std::size_t count = records.size();
    // The largest team size allowed falls to be decided by the number of teams, so it is asked for
    // after the merge.
    const std::uint8_t maximum = hotseat_match::configuration::SupportedMatchOptions::max_revivo_per_team(count);
    std::vector<std::uint8_t> pool;
    pool.reserve(count * kTeamRecordBytes);
    // Builds a new pool holding just the teams in play, so slot i selects record i. If the host
    // had picked records 7 and 3, they become 0 and 1, and the first entered team is 2.
    for (std::size_t i = 0; i < kSetupSlots; ++i) {
        if (i < count) {
            pool.insert(pool.end(), records[i].begin(), records[i].end());
            merged.team_slots[i] = static_cast<std::uint32_t>(i);
            // Raised to at least 1, then cut to the maximum: with a maximum of 6, a count of 0
            // becomes 1 and 8 becomes 6.
            merged.options.revivo_per_team[i] = std::min<std::uint8_t>(std::max<std::uint8_t>(counts[i], 1), maximum);
        } else {
            merged.team_slots[i] = kEmptySlot;
            merged.options.revivo_per_team[i] = 0;
        }
    }
    merged.team_pool = std::move(pool);
    // A starting team must exist: with three teams, an index of 3 or more falls back to 0.
    if (merged.options.first_team >= count) merged.options.first_team = 0;
    if (auto encoded = merged.encode(); !encoded) return std::unexpected(std::move(encoded.error()));
    return out;
}

// Copies the chosen records out of the pool in the order the selection returns them. The copies
// own their bytes, so they outlive the parsed pool, which ends with this call.
std::expected<std::vector<std::vector<std::uint8_t>>, std::string> NetworkSetup::slot_team_records() const {
    if (!team_pool) return std::unexpected(std::string("The Setup holds no team pool."));
    auto pool = team_import::TeamImport::from_bytes(*team_pool);
    if (!pool) return std::unexpected(std::move(pool.error()));
    auto selected = pool->selected(selectors_of(team_slots));
    if (!selected) return std::unexpected(std::move(selected.error()));
    std::vector<std::vector<std::uint8_t>> records;
    records.reserve(selected->size());
    for (const team_import::SelectedTeam& team : *selected)
        records.emplace_back(team.record.begin(), team.record.end());
    return records;
}

// Names for display, so it does not fail: no pool or an unreadable one gives an empty list. Empty
// slots are skipped, which means positions in the result need not equal slot numbers.
std::vector<std::string> NetworkSetup::team_names() const {
    std::vector<std::string> names;
    if (!team_pool) return names;
    auto pool = team_import::TeamImport::from_bytes(*team_pool);
    if (!pool) return names;
    const std::span<const std::uint8_t> bytes = pool->pool();
    const std::size_t records = bytes.size() / kTeamRecordBytes;
    for (const std::uint32_t slot : team_slots) {
        // These values are negative once selectors_of has converted them, the empty slot among
        // them.
        if (slot >= 0x80000000u) continue;
        if (slot >= records) {
            // An index beyond the pool still gets an entry, counted from 1: slot 12 shows as "Team
            // 13".
            names.push_back(fmt::format("Team {}", std::uint64_t{slot} + 1));
            continue;
        }
        std::string name;
        // Each name byte is taken as the code point of the same number, so 0xE9 becomes U+00E9 and
        // takes two bytes in UTF-8. Appending the raw byte would give invalid text.
        for (const std::uint8_t byte : record_name(bytes.subspan(slot * kTeamRecordBytes, kTeamRecordBytes)))
            base::utf8_append(name, char32_t{byte});
        names.push_back(std::move(name));
    }
    return names;
}

// Builds a fresh shell and feeds it the Setup through the same imports that a local choice would
// use, so the shell's own checks apply. The first failure ends it, and the half-filled shell is
// dropped.
std::expected<shell::Shell, std::string> NetworkSetup::prepare_shell() const {
    shell::Shell shell;
    if (auto entered = shell.enter(0); !entered) return std::unexpected(shell::shell_error_string(entered.error()));
    if (auto hotseat = shell.hotseat(); !hotseat) return std::unexpected(shell::shell_error_string(hotseat.error()));
    if (game_choices)
        if (auto r = shell.import_game_choices(*game_choices); !r) return std::unexpected(std::move(r.error()));
    if (!team_pool) {
        // Without a pool there is nothing to select from, so a slot that names a team is an error,
        // not an empty team.
        if (std::ranges::any_of(team_slots, [](std::uint32_t slot) { return slot != kEmptySlot; }))
            return std::unexpected(std::string(kTeamsWithoutPoolText));
    } else {
        // The parsed pool is not used further; parsing it here reports unreadable bytes before the
        // shell takes them.
        auto pool = team_import::TeamImport::from_bytes(*team_pool);
        if (!pool) return std::unexpected(std::move(pool.error()));
        if (auto r = shell.import_teams(*team_pool, selectors_of(team_slots)); !r)
            return std::unexpected(std::move(r.error()));
    }
    if (option_scheme) {
        // Signature and size are tested before the import, so a wrong container is reported in the
        // option reader's words.
        if (auto checked = check_option_container(*option_scheme); !checked)
            return std::unexpected(std::move(checked.error()));
        if (auto r = shell.import_options(*option_scheme); !r) return std::unexpected(std::move(r.error()));
    }
    if (weapon_scheme)
        if (auto r = shell.import_weapons(*weapon_scheme); !r) return std::unexpected(std::move(r.error()));
    // A seed that was not typed is left out of the shell. prepare_start still passes it to the
    // match through its inputs.
    if (seed_entered)
        if (auto r = shell.edit_seed(fmt::format("{}", seed)); !r) return std::unexpected(std::move(r.error()));
    return shell;
}

// Turns the Setup into a ready match on this machine. Landscape and sprites are settled first, so
// a difference in game data is reported before any work on the shell, and the world is built last
// from both.
std::expected<PreparedWorld, std::string> NetworkSetup::prepare_start(const assets::AssetSource& source) const {
    SharedLandscape rebuilt;
    if (terrain_recipe) {
        // The landscape is rebuilt from the recipe and compared with the host's record of it,
        // which takes the place of the file check in the other branch.
        auto landscape_bytes = terrain_recipe->rebuild_checked(source, landscape);
        if (!landscape_bytes) return std::unexpected(std::move(landscape_bytes.error()));
        rebuilt = std::move(*landscape_bytes);
    } else if (auto checked = check_local_asset(source, landscape, "landscape"); !checked) {
        return std::unexpected(std::move(checked.error()));
    }
    if (auto checked = check_local_asset(source, sprite_archive, "sprite archive"); !checked)
        return std::unexpected(std::move(checked.error()));
    auto shell = prepare_shell();
    if (!shell) return std::unexpected(std::move(shell.error()));
    auto setup = desktop::shell_setup(*shell);
    if (!setup) return std::unexpected(std::move(setup.error()));

    // Just a view into rebuilt, which must therefore live until prepare_match_world returns.
    // Without a recipe it stays empty and the landscape is named by its path alone.
    std::optional<std::span<const std::uint8_t>> preloaded;
    if (rebuilt) preloaded = std::span<const std::uint8_t>(*rebuilt);
    const hotseat_match::preparation::MatchWorldInputs inputs{
        setup->state, setup->selection, source, landscape.path, sprite_archive.path,
        std::nullopt, options,          seed,   preloaded,      shell->game_rule_byte};
    // The seed and options come from the Setup itself, so machines holding the same Setup and the
    // same files start from the same inputs.
    auto start = hotseat_match::preparation::prepare_match_world(inputs, std::nullopt);
    if (!start) return std::unexpected(std::move(start.error()));
    return PreparedWorld{std::make_shared<const hotseat_match::preparation::PreparedHotseatStart>(std::move(*start)),
                         PreparedWorld::kLocal};
}

}  // namespace kx::client::network_lobby
