// Reading the theme's scene records out of its two archives.
#include "kx/client/hotseat_match/resources/theme_layers.hpp"

#include <fmt/format.h>

#include "kx/assets/asset_error.hpp"
#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/resources/sprite_catalogue.hpp"

namespace kx::client::hotseat_match::resources {
namespace {

// `path` points at the caller's object, which must outlive this struct. `read` keeps the raw
// archive bytes for the digests taken at the end.
struct ThemeArchive {
    const assets::AssetPath* path;
    assets::AssetBytes read;
    SharedDirectory directory;
};

// Goes through `read_theme_archive`, so the size and path checks have passed before the bytes are
// parsed as a directory.
[[nodiscard]] std::expected<ThemeArchive, std::string> open_archive(const assets::AssetSource& reads,
                                                                    PreparationArchiveCache& cache,
                                                                    const assets::AssetPath& path) {
    auto read = read_theme_archive(reads, path);
    if (!read) return std::unexpected(read.error());
    // Has to run before `read` is moved into the result below.
    auto directory = cache.read_asset_bytes(path.text(), read->bytes);
    if (!directory) return fail(fmt::format("{}: {}", path.text(), directory.error()));
    return ThemeArchive{&path, std::move(*read), std::move(*directory)};
}

// The error names both archive and member, since the callers pass it on without adding context.
[[nodiscard]] std::expected<formats::ArchiveEntry, std::string> member(const ThemeArchive& archive,
                                                                       std::string_view name) {
    auto entry = archive.directory->get(name);
    if (!entry) return fail(fmt::format("{} is missing {}.", archive.path->text(), name));
    return *entry;
}

// Makes an owned copy, so what is kept does not depend on the archive's storage.
SharedBytes share(formats::Bytes bytes) {
    return std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
}

// Parses the shared copy that the records keep, not the archive's payload; `name` serves only the
// error text.
[[nodiscard]] std::expected<formats::ImageRecord, std::string> theme_image(const SharedBytes& bytes,
                                                                           std::string_view name) {
    auto image = formats::ImageRecord::parse(*bytes);
    if (!image) return fail(fmt::format("{}: {}", name, image.error().to_string()));
    return *image;
}

// A sprite that parses but has no frames is refused here, so callers can count on at least one.
[[nodiscard]] std::expected<formats::PlainThemeSprite, std::string> plain_sprite(const SharedBytes& bytes,
                                                                                 std::string_view name) {
    auto sprite = formats::PlainThemeSprite::parse(*bytes);
    if (!sprite) return fail(fmt::format("{}: {}", name, sprite.error().to_string()));
    if (sprite->frame_count == 0) return fail(fmt::format("{} has no plain theme frames.", name));
    return *sprite;
}

// A readable envelope commits the file to Packed80: a layout error after that is final. Only when
// no envelope parses is the ThemeUnpacked80 form tried. Both forms must have at least one frame,
// and just the profile and frame count are returned.
[[nodiscard]] std::expected<DebrisSprite, std::string> debris_sprite(const SharedBytes& bytes) {
    if (const auto envelope = formats::SpriteEnvelope::parse(*bytes)) {
        const auto layout = formats::SpriteLayout::parse_with_profile(*envelope, formats::SpriteProfile::Packed80);
        if (!layout) return fail("debris.spr: " + layout.error().to_string());
        if (layout->frame_count == 0) return fail("debris.spr has no ordinary theme frames.");
        return DebrisSprite{formats::SpriteProfile::Packed80, layout->frame_count};
    }
    const auto sprite =
        formats::OrdinaryThemeSprite::parse_with_profile(*bytes, formats::SpriteProfile::ThemeUnpacked80);
    if (!sprite) return fail("debris.spr: " + sprite.error().to_string());
    if (sprite->layout.frame_count == 0) return fail("debris.spr has no ordinary theme frames.");
    return DebrisSprite{formats::SpriteProfile::ThemeUnpacked80, sprite->layout.frame_count};
}

}  // namespace

// Accepts two profiles, trying ThemeUnpacked32 first. A file that fits neither envelope is
// reported with the Packed80 envelope error. The result carries its own copy of the bytes, so
// `bytes` need only live for the call.
[[nodiscard]] std::expected<BubbleSprite, std::string> parse_bubble_sprite(std::uint32_t id,
                                                                           std::span<const std::uint8_t> bytes) {
    using formats::SpriteProfile;
    // Refuses oversized input before any parsing, with the format's own error text.
    if (bytes.size() > formats::kSpriteRecordMaxBytes) {
        formats::SpriteError e;
        e.kind = formats::SpriteError::Kind::RecordTooLarge;
        e.value = bytes.size();
        return fail(e.to_string());
    }
    // The envelope alone settles the profile; if the sprite inside is bad, the call fails without
    // trying Packed80.
    if (formats::SpriteEnvelope::parse_with_profile(bytes, SpriteProfile::ThemeUnpacked32)) {
        const auto sprite = formats::OrdinaryThemeSprite::parse_with_profile(bytes, SpriteProfile::ThemeUnpacked32);
        if (!sprite) return fail(sprite.error().to_string());
        return BubbleSprite{id, SpriteProfile::ThemeUnpacked32, share(bytes)};
    }
    const auto envelope = formats::SpriteEnvelope::parse_with_profile(bytes, SpriteProfile::Packed80);
    if (!envelope) return fail(envelope.error().to_string());
    const auto layout = formats::SpriteLayout::parse_with_profile(*envelope, SpriteProfile::Packed80);
    if (!layout) return fail(layout.error().to_string());
    return BubbleSprite{id, SpriteProfile::Packed80, share(bytes)};
}

// Returns the bytes only if the source's answer is consistent: bounded in size, for the path asked
// for, and as long as it claims.
[[nodiscard]] std::expected<assets::AssetBytes, std::string> read_theme_archive(const assets::AssetSource& reads,
                                                                                const assets::AssetPath& path) {
    auto read = reads.read(path.text());
    if (!read) return fail(to_string(read.error()));
    // The stated length and the actual byte count are each bounded, as they are not compared until
    // later.
    if (read->length > kThemeArchiveMaxBytes || read->bytes.size() > kThemeArchiveMaxBytes)
        return fail(fmt::format("{} exceeds the bounded theme archive size.", path.text()));
    // The returned path is parsed so that its key can be compared with the requested one. A
    // different key, or a length that disagrees with the byte count, ends in the "changed" error.
    const auto found = assets::AssetPath::parse(read->path);
    if (!found) return fail(to_string(found.error()));
    // Paths name files case-blind: the index may spell the one asked for otherwise.
    if (found->key() != path.key() || read->length != read->bytes.size())
        return fail(fmt::format("{} changed during theme preparation.", path.text()));
    return std::move(*read);
}

// Opens both archives, collects the members, then parses them into one record set. `paths.first`
// supplies the gradient, back and debris; `paths.second` supplies the layer, fill and bubbles. A
// failure returns no partial records, with the palette prefix as the one exception.
[[nodiscard]] std::expected<std::shared_ptr<const ThemeSceneRecords>, std::string> read_theme_layers(
    const assets::AssetSource& reads, PreparationArchiveCache& cache, const formats::Directory& sprites,
    const std::pair<assets::AssetPath, assets::AssetPath>& paths, const ThemeScenePresentation& presentation) {
    auto level = open_archive(reads, cache, paths.first);
    if (!level) return std::unexpected(level.error());
    auto water = open_archive(reads, cache, paths.second);
    if (!water) return std::unexpected(water.error());
    for (const ThemeArchive* archive : {&*level, &*water})
        if (archive->directory->entries().size() > kThemeArchiveMaxEntries)
            return fail(fmt::format("{} exceeds the bounded theme entry count.", archive->path->text()));

    // All five required members are looked up before any is parsed, so a missing one is reported
    // ahead of a malformed one.
    const auto gradient_entry = member(*level, "gradient.img");
    if (!gradient_entry) return std::unexpected(gradient_entry.error());
    const auto back_entry = member(*level, "back.spr");
    if (!back_entry) return std::unexpected(back_entry.error());
    const auto debris_entry = member(*level, "debris.spr");
    if (!debris_entry) return std::unexpected(debris_entry.error());
    const auto layer_entry = member(*water, "layer\\layer.spr");
    if (!layer_entry) return std::unexpected(layer_entry.error());
    const auto fill_entry = member(*water, "fill.img");
    if (!fill_entry) return std::unexpected(fill_entry.error());

    // Stays mutable while being filled and becomes pointer-to-const on return.
    auto records = std::make_shared<ThemeSceneRecords>();
    // Bubbles are optional, but one that is present and malformed fails the whole read. File
    // numbers start at 1 and pose offsets at 0. Gaps are not kept: with only bubble3.spr, the list
    // has a single element whose id is kBubbleFirstPose + 2, so identify bubbles by id, not
    // position.
    for (std::uint32_t k = 0; k < 4; ++k) {
        const std::string name = fmt::format("bubble{}.spr", k + 1);
        const auto entry = water->directory->get(name);
        if (!entry) continue;
        auto bubble = parse_bubble_sprite(kBubbleFirstPose + k, entry->payload);
        if (!bubble) return fail(fmt::format("{}: {}", name, bubble.error()));
        records->bubbles.push_back(std::move(*bubble));
    }

    // These copies must be in place first, because the parsers below read from them.
    records->gradient_bytes = share(gradient_entry->payload);
    records->back_bytes = share(back_entry->payload);
    records->debris_bytes = share(debris_entry->payload);
    records->layer_bytes = share(layer_entry->payload);
    records->fill_bytes = share(fill_entry->payload);
    auto gradient = theme_image(records->gradient_bytes, "gradient.img");
    if (!gradient) return std::unexpected(gradient.error());
    auto fill = theme_image(records->fill_bytes, "fill.img");
    if (!fill) return std::unexpected(fill.error());
    // Parsing alone does not guarantee indices, a palette or a nonzero size, so both images are
    // checked before the scene palette is built from them.
    for (const auto& [image, name] : {std::pair{&*gradient, "gradient.img"}, std::pair{&*fill, "fill.img"}})
        if (!image->eight_bit || !image->palette || image->width == 0 || image->height == 0)
            return fail(fmt::format("{} requires a nonempty indexed theme image.", name));
    records->gradient = *gradient;
    records->fill = *fill;
    // Takes the stored images, so it has to follow the two assignments above.
    auto palette = presentation.build_scene_palette(records->gradient, records->fill);
    if (!palette) return std::unexpected(palette.error());
    records->scene_palette = std::move(*palette);

    auto back = plain_sprite(records->back_bytes, "back.spr");
    if (!back) return std::unexpected(back.error());
    auto layer = plain_sprite(records->layer_bytes, "layer\\layer.spr");
    if (!layer) return std::unexpected(layer.error());
    auto debris = debris_sprite(records->debris_bytes);
    if (!debris) return std::unexpected(debris.error());
    records->back = *back;
    records->layer = *layer;
    records->debris = *debris;

    // A failure here does not fail the read: its error is stored in place of the prefix, and
    // whoever uses `palette_prefix` must check which of the two it holds.
    if (auto prefix = presentation.prepare_palette_prefix(sprites, level->directory->view(), water->directory->view(),
                                                        records->bubbles))
        records->palette_prefix = std::move(*prefix);
    else
        records->palette_prefix = std::move(prefix.error());
    // Hashes each archive's full bytes as read, so a change to any member, even one not used here,
    // changes the digest.
    records->level_digest = base::Sha256::digest(level->read.bytes);
    records->water_digest = base::Sha256::digest(water->read.bytes);
    return records;
}

}  // namespace kx::client::hotseat_match::resources
