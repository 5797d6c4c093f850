// The "KXSU" encoding of the host's Setup and its reading. Every read checks
// its width against what remains before it takes anything, so nothing is
// allocated before its length is known to lie inside the input.
#include "kx/client/network_lobby/setup.hpp"

#include <algorithm>
#include <cstring>

#include "kx/assets/path.hpp"
#include "kx/base/bytes.hpp"
#include "kx/base/sha256.hpp"
#include "kx/base/utf8.hpp"

namespace kx::client::network_lobby {

namespace {

constexpr std::array<std::uint8_t, 4> kSetupMagic{'K', 'X', 'S', 'U'};

std::unexpected<std::string> malformed_setup() { return std::unexpected(std::string(kMalformedSetup)); }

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

void put_blob(std::vector<std::uint8_t>& out, const std::optional<std::vector<std::uint8_t>>& blob) {
    base::put_u8(out, blob ? 1 : 0);
    if (!blob) return;
    base::put_u32le(out, static_cast<std::uint32_t>(blob->size()));
    out.insert(out.end(), blob->begin(), blob->end());
}

std::expected<bool, std::string> read_flag(SetupReader& reader) {
    auto byte = reader.u8();
    if (!byte) return std::unexpected(std::move(byte.error()));
    if (*byte > 1) return malformed_setup();
    return *byte == 1;
}

std::expected<SetupAsset, std::string> read_asset(SetupReader& reader) {
    auto length_bytes = reader.read(2);
    if (!length_bytes) return std::unexpected(std::move(length_bytes.error()));
    const std::uint16_t length = base::load_u16le(length_bytes->data());
    if (length == 0 || length > kSetupPathMaxBytes) return malformed_setup();
    auto path = reader.read(length);
    if (!path) return std::unexpected(std::move(path.error()));
    SetupAsset asset;
    asset.path.assign(path->begin(), path->end());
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
    auto bytes = reader.read(*length);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    return std::optional(std::vector<std::uint8_t>(bytes->begin(), bytes->end()));
}

}  // namespace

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
    if (out.size() > kSetupLimit) return std::unexpected(std::string(kSetupTooLargeText));
    return out;
}

std::expected<std::array<std::uint8_t, 32>, std::string> NetworkSetup::digest() const {
    auto bytes = encode();
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    return base::Sha256::digest(*bytes);
}

std::expected<NetworkSetup, std::string> NetworkSetup::decode(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 4 || bytes.size() > kSetupLimit) return malformed_setup();
    if (!std::equal(kSetupMagic.begin(), kSetupMagic.end(), bytes.begin()))
        return std::unexpected(std::string(kSetupVersionText));
    if (bytes.size() < 6) return malformed_setup();
    if (base::load_u16le(bytes.data() + 4) != kSetupVersion) return std::unexpected(std::string(kSetupVersionText));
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
    for (SetupAsset* asset : {&setup.landscape, &setup.sprite_archive}) {
        auto read = read_asset(reader);
        if (!read) return std::unexpected(std::move(read.error()));
        *asset = std::move(*read);
    }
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
    if (reader.remaining() != 0) return malformed_setup();
    if (setup.terrain_recipe.has_value() != (setup.landscape.path == kEditorTerrainPath)) return malformed_setup();
    return setup;
}

}  // namespace kx::client::network_lobby
