// The host's terrain recipe: written and read field by field in one order,
// made from the applied terrain on the host, and rebuilt on every machine
// through the generator the terrain editor uses, behind the one-entry cache.
#include "kx/client/network_lobby/terrain.hpp"

#include <algorithm>
#include <mutex>
#include <optional>
#include <string_view>

#include <fmt/format.h>

#include "kx/base/bytes.hpp"
#include "kx/base/sha256.hpp"
#include "kx/base/utf8.hpp"
#include "kx/client/terrain_editor/terrain_document.hpp"
#include "kx/client/terrain_generation/generate.hpp"
#include "kx/client/terrain_generation/theme.hpp"
#include "kx/terrain/mono_image.hpp"
#include "kx/terrain/output.hpp"

namespace kx::client::network_lobby {

namespace {

// Carries a terrain from host to guest as the inputs of its generation. On the host, for_document
// builds a recipe from the applied document and accepts it once a trial rebuild gives the same
// digest. encode writes the recipe, decode reads it back through a SetupReader in the same field
// order, and rebuild or rebuild_checked regenerates the landscape. Both go through
// rebuild_terrain, which compares revision and theme before it consults the process-wide cache.
// encode also supplies the cache key, so a field left out of it would let two different recipes
// share one entry.
std::unexpected<std::string> malformed_terrain() { return std::unexpected(std::string(kMalformedTerrain)); }

// A flag byte: 0 or 1, anything else is a malformed terrain.
std::expected<bool, std::string> flag(SetupReader& reader) {
    auto byte = reader.u8();
    if (!byte) return std::unexpected(std::move(byte.error()));
    if (*byte > 1) return malformed_terrain();
    return *byte == 1;
}

// A percentage byte. Its range is the settings' own check, after the last
// field, so that the refusal carries that check's sentence.
std::expected<std::uint8_t, std::string> percentage(SetupReader& reader) { return reader.u8(); }

// A folder name: one length byte, then that many bytes of UTF-8.
std::expected<std::string, std::string> name(SetupReader& reader) {
    // A length of 0 is accepted here and gives an empty name; whether the settings allow one is
    // left to validate at the end of decode.
    auto length = reader.u8();
    if (!length) return std::unexpected(std::move(length.error()));
    auto bytes = reader.read(*length);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    std::string text(bytes->begin(), bytes->end());
    if (!base::utf8_valid(text)) return malformed_terrain();
    return text;
}

// The last rebuilt landscape, keyed by the SHA-256 of its recipe's encoding.
// Never destroyed: a Setup-check worker may finish after the shell is gone.
// The mutex is held only to compare or replace, never while generating.
struct RebuiltTerrain {
    SharedLandscape landscape;
    base::Sha256Digest digest{};  // of the landscape's bytes, so a hit hashes nothing
};
struct RebuiltTerrainCache {
    std::mutex mutex;
    // Empty until the first rebuild is stored, so a lookup before that cannot match whatever
    // digest it brings.
    std::optional<base::Sha256Digest> key;
    RebuiltTerrain entry;
};

RebuiltTerrainCache& rebuilt_terrain_cache() {
    // A function-local static is initialised once even when several threads make the first call
    // together, so the cache needs no lock of its own for its creation.
    static RebuiltTerrainCache* const cache = new RebuiltTerrainCache;
    return *cache;
}

void put_name(std::vector<std::uint8_t>& out, std::string_view name) {
    // The length has to fit its single prefix byte, so a longer name is cut to 255 bytes.
    // "Data/LEVEL/ART" is written as the byte 14 and its 14 characters.
    const std::size_t n = std::min<std::size_t>(name.size(), 255);
    base::put_u8(out, static_cast<std::uint8_t>(n));
    out.insert(out.end(), name.begin(), name.begin() + static_cast<std::ptrdiff_t>(n));
}

// The request the terrain editor makes of the same settings and drawing.
terrain::GenerationRequest generation_request(const TerrainRecipe& recipe) {
    const terrain_editor::TerrainSettings& s = recipe.settings;
    terrain::GenerationRequest r;
    r.theme = s.theme;
    r.water = s.water;
    r.kind = terrain::kKindLandscape;
    r.mantissa_bits = 53;
    // The lowest bit of the shape seed says cavern or open, whatever that bit was in the stored
    // shape: shape 6 stays 6 for open land and becomes 7 for a cavern, while shape 7 with cavern
    // off becomes 6.
    r.shape_seed = (s.shape & ~1u) | (s.cavern ? 1u : 0u);
    r.object_seed = s.object_code;
    // Keeps the low seven bits, so values up to 127 pass unchanged; 35 stays 35.
    r.short_roughness = static_cast<std::uint8_t>(s.roughness_first & 0x7F);
    r.long_roughness = s.roughness_second;
    r.object_amount = s.object_amount;
    if (!recipe.drawing.empty()) {
        // A drawn outline keeps the border word it was stored with; a
        // generated one gets its own from the shape.
        auto image = terrain::MonoImage::create(1920, 696, recipe.drawing);
        if (image) r.drawing = std::make_shared<const terrain::MonoImage>(std::move(*image));
        // Replaces the landscape kind set above. A recipe without a drawing keeps that kind and
        // leaves drawing_cavern at its default.
        r.kind = terrain::kKindDrawing;
        r.drawing_cavern = static_cast<std::int32_t>(s.border);
    }
    return r;
}

}  // namespace

// The order here is the format: decode must read the same fields with the same widths. Twenty
// bytes precede the names, so the theme "Data/LEVEL/ART" (1 + 14) and the water "Data/Water/Blue"
// (1 + 15) put the theme identity at byte 51.
void TerrainRecipe::encode(std::vector<std::uint8_t>& out) const {
    const terrain_editor::TerrainSettings& s = settings;
    base::put_u32le(out, revision);
    base::put_u32le(out, s.shape);
    base::put_u8(out, s.cavern ? 1 : 0);
    base::put_u32le(out, s.object_code);
    base::put_u8(out, s.object_amount);
    base::put_u8(out, s.roughness_first);
    base::put_u8(out, s.roughness_second);
    base::put_u32le(out, s.border);
    put_name(out, s.theme);
    put_name(out, s.water);
    out.insert(out.end(), theme_identity.begin(), theme_identity.end());
    // The flag comes from the drawing itself and not from settings.drawing_mode, so it cannot
    // disagree with the bytes that follow.
    base::put_u8(out, drawing.empty() ? 0 : 1);
    out.insert(out.end(), drawing.begin(), drawing.end());
}

std::expected<std::pair<TerrainRecipe, SetupAsset>, std::string> TerrainRecipe::for_document(
    const assets::AssetSource& source, const terrain_editor::TerrainDocument& document) {
    TerrainRecipe recipe;
    recipe.settings = document.settings;
    // A drawing left in the document while drawing mode is off does not enter the recipe.
    if (document.settings.drawing_mode && document.drawing) recipe.drawing = *document.drawing;
    // Brought into line with the flag that encode derives from the drawing, so that a decoded
    // recipe has the same mode as this one.
    recipe.settings.drawing_mode = !recipe.drawing.empty();
    if (auto valid = recipe.settings.validate(); !valid) return std::unexpected(std::move(valid.error()));
    auto identity = terrain_generation::theme_identity(source, recipe.settings.theme);
    if (!identity) return std::unexpected(std::move(identity.error()));
    recipe.theme_identity = *identity;
    recipe.revision = kRecipeRevision;
    // A document without a landscape is hashed as zero bytes. The rebuild refuses an empty result,
    // so such a document still ends in an error.
    const std::span<const std::uint8_t> landscape =
        document.landscape ? std::span<const std::uint8_t>(*document.landscape) : std::span<const std::uint8_t>();
    SetupAsset asset{std::string(kEditorTerrainPath), base::Sha256::digest(landscape)};
    // The host runs the rebuild its guests will run. If the digests differ, the applied landscape
    // did not come from these settings, as with an imported one, and the recipe could not
    // reproduce it elsewhere.
    auto rebuilt = recipe.rebuild(source);
    if (!rebuilt) return std::unexpected(std::move(rebuilt.error()));
    if (base::Sha256::digest(**rebuilt) != asset.digest) return std::unexpected(std::string(kImportedLandscapeText));
    return std::pair{std::move(recipe), std::move(asset)};
}

namespace {

// The rebuild with the digest of its bytes, which the cache keeps beside them.
std::expected<RebuiltTerrain, std::string> rebuild_terrain(const TerrainRecipe& recipe,
                                                           const assets::AssetSource& source) {
    if (recipe.revision != kRecipeRevision)
        return std::unexpected(fmt::format("The host's terrain generator (revision {}) differs from this game's ({}).",
                                           recipe.revision, kRecipeRevision));
    // Checked before the cache, because the key covers the recipe but not the source: a hit must
    // not hide that this source's theme is missing or different.
    auto local = terrain_generation::theme_identity(source, recipe.settings.theme);
    if (!local) return std::unexpected("The host's terrain theme is missing here: " + local.error());
    if (*local != recipe.theme_identity)
        return std::unexpected(fmt::format(
            "Your terrain theme {} differs from the host's. Both players need the same game data; original files "
            "are never transferred.",
            recipe.settings.theme));

    std::vector<std::uint8_t> encoded;
    recipe.encode(encoded);
    const base::Sha256Digest key = base::Sha256::digest(encoded);
    RebuiltTerrainCache& cache = rebuilt_terrain_cache();
    {
        std::lock_guard lock(cache.mutex);
        // Copies the entry under the lock. The copy shares ownership of the landscape, so it
        // outlives a later replacement of the cache entry.
        if (cache.key == key) return cache.entry;
    }
    // Runs without the lock, so two threads that miss together may both generate; each returns its
    // own result and the later store stays in the cache.
    auto generated = terrain_generation::generate_landscape(source, generation_request(recipe));
    if (!generated) return std::unexpected(std::move(generated.error()));
    // Must precede the dereference below, and keeps an empty landscape out of the cache.
    if (!generated->lnd || generated->lnd->empty()) return std::unexpected(std::string(kNoLandscapeText));
    RebuiltTerrain rebuilt{generated->lnd, base::Sha256::digest(*generated->lnd)};
    {
        std::lock_guard lock(cache.mutex);
        cache.key = key;
        cache.entry = rebuilt;
    }
    return rebuilt;
}

}  // namespace

// For callers that do their own comparison, as for_document does; the digest is dropped and just
// the bytes are returned.
std::expected<SharedLandscape, std::string> TerrainRecipe::rebuild(const assets::AssetSource& source) const {
    auto rebuilt = rebuild_terrain(*this, source);
    if (!rebuilt) return std::unexpected(std::move(rebuilt.error()));
    return std::move(rebuilt->landscape);
}

// Adds the guest's comparison with the host's announced asset. The digest comes along with the
// rebuilt bytes, so a cache hit is compared without hashing the landscape again.
std::expected<SharedLandscape, std::string> TerrainRecipe::rebuild_checked(const assets::AssetSource& source,
                                                                           const SetupAsset& landscape) const {
    auto rebuilt = rebuild_terrain(*this, source);
    if (!rebuilt) return std::unexpected(std::move(rebuilt.error()));
    if (landscape.path != kEditorTerrainPath || rebuilt->digest != landscape.digest)
        return std::unexpected(std::string(kRebuiltDifferentlyText));
    return std::move(rebuilt->landscape);
}

std::expected<std::span<const std::uint8_t>, std::string> SetupReader::read(std::size_t n) {
    // Comparing with what is left, not adding n to the position, keeps a large n from overflowing.
    // A refused read leaves the position where it was.
    if (n > remaining()) return std::unexpected(std::string(kMalformedSetup));
    // A view into the reader's own bytes, not a copy; a caller that keeps the data must copy it,
    // as name and decode do.
    const auto out = bytes_.subspan(at_, n);
    at_ += n;
    return out;
}

std::expected<std::uint8_t, std::string> SetupReader::u8() {
    auto bytes = read(1);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    return (*bytes)[0];
}

std::expected<std::uint32_t, std::string> SetupReader::u32() {
    auto bytes = read(4);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    // Least significant byte first, matching put_u32le: 06 00 00 00 reads as 6.
    return base::load_u32le(bytes->data());
}

// Mirrors encode field by field and stops at the first error. Bytes after the recipe are left in
// the reader for its caller.
std::expected<TerrainRecipe, std::string> TerrainRecipe::decode(SetupReader& reader) {
    TerrainRecipe recipe;
    terrain_editor::TerrainSettings& s = recipe.settings;
    auto leading = reader.u32();
    if (!leading) return std::unexpected(std::move(leading.error()));
    recipe.revision = *leading;
    auto shape = reader.u32();
    if (!shape) return std::unexpected(std::move(shape.error()));
    s.shape = *shape;
    auto cavern = flag(reader);
    if (!cavern) return std::unexpected(std::move(cavern.error()));
    s.cavern = *cavern;
    auto object_code = reader.u32();
    if (!object_code) return std::unexpected(std::move(object_code.error()));
    s.object_code = *object_code;
    auto amount = percentage(reader);
    if (!amount) return std::unexpected(std::move(amount.error()));
    s.object_amount = *amount;
    auto first = percentage(reader);
    if (!first) return std::unexpected(std::move(first.error()));
    s.roughness_first = *first;
    auto second = percentage(reader);
    if (!second) return std::unexpected(std::move(second.error()));
    s.roughness_second = *second;
    auto border = reader.u32();
    if (!border) return std::unexpected(std::move(border.error()));
    s.border = *border;
    auto theme = name(reader);
    if (!theme) return std::unexpected(std::move(theme.error()));
    s.theme = std::move(*theme);
    auto water = name(reader);
    if (!water) return std::unexpected(std::move(water.error()));
    s.water = std::move(*water);
    auto identity = reader.read(kRecipeIdentityBytes);
    if (!identity) return std::unexpected(std::move(identity.error()));
    std::ranges::copy(*identity, recipe.theme_identity.begin());
    auto drawn = flag(reader);
    if (!drawn) return std::unexpected(std::move(drawn.error()));
    s.drawing_mode = *drawn;
    // With the flag at 0 no drawing bytes follow, and the recipe's drawing stays empty.
    if (*drawn) {
        auto drawing = reader.read(kRecipeDrawingBytes);
        if (!drawing) return std::unexpected(std::move(drawing.error()));
        recipe.drawing.assign(drawing->begin(), drawing->end());
    }
    // Runs last because ranges are judged on the whole settings, drawing mode included.
    if (auto valid = s.validate(); !valid) return std::unexpected(std::string(kMalformedTerrain) + " " + valid.error());
    return recipe;
}

}  // namespace kx::client::network_lobby
