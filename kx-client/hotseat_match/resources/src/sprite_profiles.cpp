// Profile detection of theme sprites and the profile of a prepared pose.
#include "kx/client/hotseat_match/resources/sprite_profiles.hpp"

#include "kx/client/hotseat_match/resources/prepared_match_resources.hpp"
#include "kx/client/hotseat_match/resources/sprite_catalogue.hpp"
#include "kx/formats/ordinary_theme_sprite.hpp"
#include "kx/formats/sprite_layout.hpp"

#include "sprite_file.hpp"

namespace kx::client::hotseat_match::resources {
namespace {

using formats::SpriteProfile;

// The envelope under `profile` covers the whole file.
bool envelope_fits(std::span<const std::uint8_t> bytes, SpriteProfile profile) {
    // The parse yields the envelope and whatever follows it, so a valid envelope with even one
    // trailing byte does not fit.
    const auto parsed = formats::SpriteEnvelope::parse_prefix_with_profile(bytes, profile);
    return parsed && parsed->second.empty();
}

// The parsed sprite is dropped; success only confirms that the file reads under `profile`, which
// is handed back unchanged.
[[nodiscard]] std::expected<SpriteProfile, std::string> ordinary_theme(std::span<const std::uint8_t> bytes,
                                                                       SpriteProfile profile) {
    const auto sprite = formats::OrdinaryThemeSprite::parse_with_profile(bytes, profile);
    if (!sprite) return std::unexpected(sprite.error().to_string());
    return profile;
}

// Dereferences the envelope unchecked, so call it only after `envelope_fits` returned true for the
// same bytes and profile.
[[nodiscard]] std::expected<SpriteProfile, std::string> layout_profile(std::span<const std::uint8_t> bytes,
                                                                       SpriteProfile profile) {
    const auto envelope = formats::SpriteEnvelope::parse_prefix_with_profile(bytes, profile);
    const auto layout = formats::SpriteLayout::parse_with_profile(envelope->first, profile);
    if (!layout) return std::unexpected(layout.error().to_string());
    return profile;
}

}  // namespace

// The first profile whose envelope covers the file decides. If its deeper parse then fails, that
// error is returned and no later profile is tried. Files over the record limit, and those fitting
// none of the three, go to ThemeUnpacked80, whose error is the one reported.
[[nodiscard]] std::expected<SpriteProfile, std::string> decode_theme_sprite(std::span<const std::uint8_t> bytes) {
    if (bytes.size() <= formats::kSpriteRecordMaxBytes) {
        if (envelope_fits(bytes, SpriteProfile::ThemeUnpacked32))
            return ordinary_theme(bytes, SpriteProfile::ThemeUnpacked32);
        if (envelope_fits(bytes, SpriteProfile::Packed80)) return layout_profile(bytes, SpriteProfile::Packed80);
        if (envelope_fits(bytes, SpriteProfile::ThemePacked32))
            return layout_profile(bytes, SpriteProfile::ThemePacked32);
    }
    return ordinary_theme(bytes, SpriteProfile::ThemeUnpacked80);
}

SpriteProfile found_sprite_kind(const PreparedMatchResources& resources, std::uint32_t id,
                                const PreparedSprite* sprite) {
    // Four consecutive ids share the cache: kBubbleFirstPose + 2 reads entry 2.
    if (id >= kBubbleFirstPose && id < kBubbleFirstPose + 4) {
        const std::uint8_t cached = resources.bubble_profiles[id - kBubbleFirstPose];
        // A byte above ThemeUnpacked32 is not taken as a profile, and the id falls through to the
        // class rules below.
        if (cached <= static_cast<std::uint8_t>(SpriteProfile::ThemeUnpacked32))
            return static_cast<SpriteProfile>(cached);
    }
    const std::uint32_t sprite_class = pose_sprite_class(id);
    // The class number is cast straight to the enum, so both numberings must stay in step.
    const SpriteProfile fixed = static_cast<SpriteProfile>(sprite_class);
    if (!sprite) return fixed;
    // A failed detection loses its text here and falls back to the class's profile.
    if (sprite_class == kThemeSpriteClass) return decode_theme_sprite(sprite->bytes).value_or(fixed);
    // This pose ignores `fixed` once a sprite is present; Packed80 is the answer whenever Packed16
    // does not cover the file.
    if (id == kBlobPose)
        return sprite->bytes.size() <= formats::kSpriteRecordMaxBytes &&
                       envelope_fits(sprite->bytes, SpriteProfile::Packed16)
                   ? SpriteProfile::Packed16
                   : SpriteProfile::Packed80;
    return fixed;
}

// A companion counts only when no sprite is found; if both are absent, the id alone decides.
SpriteProfile pose_sprite_kind(const PreparedMatchResources& resources, std::uint32_t id) {
    const PreparedSprite* sprite = resources.find_sprite(id);
    return found_sprite_kind(resources, id, sprite ? sprite : resources.find_companion(id));
}

}  // namespace kx::client::hotseat_match::resources
