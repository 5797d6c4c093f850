// Requested sprites and their companions, checked once as they are read.
#include "kx/client/hotseat_match/resources/match_sprites.hpp"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "kx/client/hotseat_match/resources/sprite_catalogue.hpp"
#include "kx/client/hotseat_match/resources/sprite_profiles.hpp"
#include "kx/formats/sprite_layout.hpp"

#include "sprite_file.hpp"

namespace kx::client::hotseat_match::resources {
namespace {

using formats::SpriteProfile;

constexpr std::string_view kSpritesTooLarge = "Match sprites exceed the supported byte limit.";
// Catalogue names are bare file names, so companions need this prefix to match archive members;
// requests carry their full member name already.
constexpr std::string_view kSpriteDirectory = "data\\spr\\";

bool holds(std::span<const PreparedSprite> list, std::uint32_t id) {
    return std::ranges::any_of(list, [id](const PreparedSprite& s) { return s.id == id; });
}

// Sums the stored file sizes, which is what the sprite limit is measured in, not decoded pixels.
std::uint64_t byte_total(std::span<const PreparedSprite> list) {
    std::uint64_t total = 0;
    for (const PreparedSprite& s : list) total += s.bytes.size();
    return total;
}

// Adds one file to the running sprite total.
[[nodiscard]] std::expected<void, std::string> charge(std::uint64_t& total, std::uint64_t length) {
    // Comparing with the room that is left avoids the wrap that adding first could cause.
    if (length > std::numeric_limits<std::uint64_t>::max() - total)
        return std::unexpected(std::string("Match sprite size overflow."));
    // The total is raised before the limit is tested, so after a failure it is too high and must
    // not be used again; both callers return at once.
    total += length;
    if (total > kMatchSpritesMaxBytes) return std::unexpected(std::string(kSpritesTooLarge));
    return {};
}

formats::SpriteError sprite_error(formats::SpriteError::Kind kind, std::size_t value) {
    formats::SpriteError e;
    e.kind = kind;
    e.value = value;
    return e;
}

}  // namespace

// Parses in two stages with one profile: first the envelope, which must use up all the bytes, then
// the layout inside it. Callers choose the profile and check the frame count themselves, since a
// layout with zero frames passes here.
[[nodiscard]] std::expected<formats::SpriteLayout, std::string> check_sprite_file(std::span<const std::uint8_t> bytes,
                                                                                  SpriteProfile profile) {
    using Kind = formats::SpriteError::Kind;
    if (bytes.size() > formats::kSpriteRecordMaxBytes)
        return std::unexpected(sprite_error(Kind::RecordTooLarge, bytes.size()).to_string());
    const auto envelope = formats::SpriteEnvelope::parse_prefix_with_profile(bytes, profile);
    if (!envelope) return std::unexpected(envelope.error().to_string());
    if (!envelope->second.empty())
        return std::unexpected(sprite_error(Kind::TrailingBytes, envelope->second.size()).to_string());
    auto layout = formats::SpriteLayout::parse_with_profile(envelope->first, profile);
    if (!layout) return std::unexpected(layout.error().to_string());
    return *layout;
}

// Collects new sprites in a local list and appends them only after every request has passed, so a
// bad request leaves resources.sprites unchanged. The companion pass then runs over the enlarged
// list.
[[nodiscard]] std::expected<void, std::string> read_match_sprites(PreparedMatchResources& resources,
                                                                  const formats::Directory& archive,
                                                                  RequestTable requests) {
    std::uint64_t total = byte_total(resources.sprites);
    std::vector<PreparedSprite> read;
    for (const SpriteRequest& request : requests) {
        // Skips ids held from earlier calls and repeats within this table, before they are charged
        // a second time.
        if (holds(resources.sprites, request.id) || holds(read, request.id)) continue;
        const auto entry = archive.get(request.file);
        if (!entry) return std::unexpected(fmt::format("The sprite archive is missing {}.", request.file));
        // Charged by file size before any decoding or copying, so a file over the limit costs
        // neither.
        if (auto r = charge(total, entry->payload.size()); !r) return std::unexpected(r.error());

        const auto fail = [&](const std::string& text) {
            return std::unexpected(
                fmt::format("Selected weapon resource {:#x} ({}): {}", request.id, request.file, text));
        };
        SpriteProfile profile;
        // For the theme class the profile is detected from the bytes, and a failed detection ends
        // the read; other ids get theirs from pose_sprite_kind.
        if (pose_sprite_class(request.id) == kThemeSpriteClass) {
            const auto detected = decode_theme_sprite(entry->payload);
            if (!detected) return fail(detected.error());
            profile = *detected;
        } else {
            profile = pose_sprite_kind(resources, request.id);
        }
        const auto layout = check_sprite_file(entry->payload, profile);
        if (!layout) return fail(layout.error());
        if (layout->frame_count == 0)
            return std::unexpected(fmt::format("The selected weapon sprite {} has no frames.", request.file));
        // The payload is copied so the sprite no longer depends on the archive's buffer.
        read.push_back({request.id, std::vector<std::uint8_t>(entry->payload.begin(), entry->payload.end())});
    }
    for (PreparedSprite& sprite : read) resources.sprites.push_back(std::move(sprite));

    // All held sprites are passed, not just the new ones; companions that are already present are
    // skipped inside. The results come back as a separate list because appending to
    // resources.companions during the call could invalidate the span being read.
    auto companions = read_match_sprite_entries(archive, resources.sprites, resources.companions);
    if (!companions) return std::unexpected(companions.error());
    for (PreparedSprite& companion : *companions) resources.companions.push_back(std::move(companion));
    return {};
}

// Finds the variants of each sprite and reads those the archive has. Companions are optional: an
// id without a catalogue name or a member that is absent is passed over. One that is present but
// malformed, too large or without frames fails the whole call.
[[nodiscard]] std::expected<std::vector<PreparedSprite>, std::string> read_match_sprite_entries(
    const formats::Directory& archive, std::span<const PreparedSprite> sprites,
    std::span<const PreparedSprite> companions) {
    // Unlike the total in read_match_sprites, this one starts with both lists, so sprites and
    // companions share the limit.
    std::uint64_t total = byte_total(sprites) + byte_total(companions);
    std::vector<PreparedSprite> read;
    for (const PreparedSprite& sprite : sprites) {
        const VariantIds variants = pose_variants(sprite.id);
        for (std::size_t i = 0; i < variants.count; ++i) {
            const std::uint32_t id = variants.ids[i];
            const auto name = sprite_catalogue_name(id);
            if (!name) continue;
            // Two sprites can name the same variant, so the list being built is searched as well
            // as the two given ones.
            if (holds(sprites, id) || holds(companions, id) || holds(read, id)) continue;
            const std::string path = std::string(kSpriteDirectory) + std::string(*name);
            const auto entry = archive.get(path);
            if (!entry) continue;
            if (auto r = charge(total, entry->payload.size()); !r) return std::unexpected(r.error());

            SpriteProfile profile = SpriteProfile::Packed80;
            // A failed theme detection falls back to ThemePacked32 instead of returning, which
            // leaves check_sprite_file to accept the file or word the error. kBlobPose takes
            // Packed16 only if its envelope parses that way, and otherwise stays with Packed80
            // like the remaining ids.
            if (pose_sprite_class(id) == kThemeSpriteClass)
                profile = decode_theme_sprite(entry->payload).value_or(SpriteProfile::ThemePacked32);
            else if (id == kBlobPose &&
                     formats::SpriteEnvelope::parse_with_profile(entry->payload, SpriteProfile::Packed16))
                profile = SpriteProfile::Packed16;
            const auto layout = check_sprite_file(entry->payload, profile);
            if (!layout) return std::unexpected(fmt::format("Match sprite {:#x} ({}): {}", id, path, layout.error()));
            if (layout->frame_count == 0)
                return std::unexpected(fmt::format("{} has an unsupported frame count.", path));
            read.push_back({id, std::vector<std::uint8_t>(entry->payload.begin(), entry->payload.end())});
        }
    }
    return read;
}

}  // namespace kx::client::hotseat_match::resources
