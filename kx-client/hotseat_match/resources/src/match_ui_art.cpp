// Reading the HUD artwork slot by slot, and the team fonts.
#include "kx/client/hotseat_match/resources/match_ui_art.hpp"

#include <new>

#include <fmt/format.h>

#include "kx/base/check.hpp"
#include "kx/client/preview/indexed_preview.hpp"
#include "kx/formats/image.hpp"
#include "kx/formats/palette.hpp"
#include "kx/formats/palette_registry.hpp"
#include "kx/formats/sprite_frame.hpp"
#include "kx/formats/sprite_layout.hpp"
#include "kx/formats/sprite_select.hpp"

namespace kx::client::hotseat_match::resources {
namespace {

using sprite_preview::SpritePreview;

constexpr std::size_t kClockFontMaxBytes = 4'194'304;
// Room for eight fonts of the largest permitted size.
constexpr std::uint64_t kClockFontTotalMaxBytes = 33'554'432;
constexpr std::size_t kIconMaxBytes = 65'536;
constexpr std::uint32_t kIconMaxSide = 128;
constexpr std::uint32_t kWindMaxWidth = 256, kWindMaxHeight = 64;
// Counts decoded RGBA bytes, and is applied separately to the icons, the replay border and the
// replay frames. A 1024x768 picture takes 3,145,728 bytes, so two fit and a third does not.
constexpr std::uint64_t kDecodedArtMaxBytes = 8'388'608;
constexpr std::size_t kSpriteArtMaxBytes = 4'194'304;
constexpr std::uint32_t kBorderMaxWidth = 1024, kBorderMaxHeight = 768;

// A failure: "{member}: {reason}".
struct Failure {
    std::string text;
};
Failure failure(std::string_view member, std::string_view reason) { return {fmt::format("{}: {}", member, reason)}; }

formats::PaletteRegistry font_registry() { return *formats::PaletteRegistry::create(1, 255); }

// An icon or wind image: the member's IMG record decoded to RGBA.
struct ImageRules {
    // The texts and limits that differ between icons and wind images, so that read_image can serve
    // both.
    std::string_view missing, oversized, extent;
    std::uint32_t max_width, max_height;
};

// Every failure becomes the text of this one slot, so a bad member never stops the others from
// loading. A null total means the image is not charged to a shared budget.
ArtSlot<ArtImage> read_image(const formats::Directory& sprites, std::string_view member, const ImageRules& rules,
                             std::uint64_t* total) {
    const auto fail = [&](std::string_view reason) { return ArtSlot<ArtImage>(failure(member, reason).text); };
    const auto entry = sprites.get(member);
    if (!entry) return fail(rules.missing);
    if (entry->payload.size() > kIconMaxBytes) return fail(rules.oversized);
    const auto parsed = formats::ImageRecord::parse_prefix(entry->payload);
    if (!parsed) return fail(parsed.error().to_string());
    if (!parsed->second.empty()) {
        formats::ImageRecordError e;
        e.kind = formats::ImageRecordError::Kind::TrailingBytes;
        e.value = parsed->second.size();
        return fail(e.to_string());
    }
    const formats::ImageRecord& image = parsed->first;
    // The extent comes from the parsed record and is tested before the pixels are expanded, which
    // bounds what the decoder has to produce.
    if (image.width > rules.max_width || image.height > rules.max_height) return fail(rules.extent);
    auto preview = indexed_preview::decode_indexed_preview(image);
    if (!preview) return fail(preview.error().to_string());
    if (total) {
        // The total is raised only after this test, so it never passes the limit and the
        // subtraction cannot wrap.
        if (preview->pixels.size() > kDecodedArtMaxBytes - *total) return fail("original icons exceed eight MiB");
        *total += preview->pixels.size();
    }
    // The digest covers the encoded member, not the decoded pixels.
    return ArtImage{std::move(preview->pixels), preview->width, preview->height, base::Sha256::digest(entry->payload)};
}

// Reads one font against two limits, its own size and the sum over all clock fonts, both in
// encoded bytes.
ArtSlot<std::shared_ptr<const formats::BitmapFont>> read_clock_font(const formats::Directory& sprites,
                                                                    std::string_view member,
                                                                    formats::PaletteRegistry& registry,
                                                                    std::uint64_t& total) {
    using Slot = ArtSlot<std::shared_ptr<const formats::BitmapFont>>;
    const auto entry = sprites.get(member);
    if (!entry) return Slot(failure(member, "missing original clock font").text);
    if (entry->payload.size() > kClockFontMaxBytes || entry->payload.size() > kClockFontTotalMaxBytes - total)
        return Slot(failure(member, "Original clock fonts exceed the bounded source cache.").text);
    // Charged before parsing, so a font that then fails to parse still uses up part of the budget.
    total += entry->payload.size();
    auto font = formats::parse_font_style(entry->payload, registry);
    if (!font) return Slot(failure(member, font.error()).text);
    return Slot(std::make_shared<const formats::BitmapFont>(std::move(*font)));
}

// Decodes one border sprite to RGBA and charges its pixels to the border budget. The member size
// is limited before decoding, the picture size afterwards.
ArtSlot<ArtSprite> read_border_part(const formats::Directory& sprites, std::string_view member, std::uint64_t& total) {
    using Slot = ArtSlot<ArtSprite>;
    using Kind = sprite_preview::SpritePreviewError::Kind;
    const auto entry = sprites.get(member);
    if (!entry) return Slot(failure(member, "missing original replay border").text);
    if (entry->payload.size() > kSpriteArtMaxBytes)
        return Slot(failure(member, "original replay border exceeds four MiB").text);
    auto preview = sprite_preview::decode_sprite_preview(entry->payload, formats::SpriteProfile::Packed80, 0);
    if (!preview) {
        // A sprite with nothing to draw is not treated as a failure: its slot stays in the default
        // state and carries no error text.
        if (preview.error().kind == Kind::NotPositive || preview.error().kind == Kind::NoDrawableArea) return Slot();
        return Slot(failure(member, preview.error().to_string()).text);
    }
    if (preview->width > kBorderMaxWidth || preview->height > kBorderMaxHeight ||
        preview->pixels.size() > kDecodedArtMaxBytes - total)
        return Slot(failure(member, "original replay border exceeds the bounded presentation cache").text);
    total += preview->pixels.size();
    return Slot(ArtSprite{std::move(*preview), base::Sha256::digest(entry->payload)});
}

// The animated replay frame: every frame checked before any is decoded.
class ReplayReader {
public:
    // The reader only borrows the bytes, which must stay alive until read returns. Each reader
    // serves a single read, because map_ is appended to and never cleared.
    explicit ReplayReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    // The steps build on each other: the layout gives the frame count, the count gives steps_, the
    // checks use both, and decoding needs the palette map. Reordering them would run a step on
    // members that are still at their defaults.
    [[nodiscard]] std::expected<ReplayFrames, std::string> read() {
        using formats::SpriteProfile;
        const auto no_envelope = "Original replay602 has no checked ordinary sprite envelope.";
        if (bytes_.size() > kSpriteArtMaxBytes) return fail(no_envelope);
        std::optional<formats::SpriteEnvelope> envelope;
        // The first profile whose envelope uses up all the bytes wins, so the order of this list
        // decides when several would fit. A parse that leaves bytes over counts as a mismatch.
        for (SpriteProfile p :
             {SpriteProfile::Packed80, SpriteProfile::ThemePacked32, SpriteProfile::ThemeUnpacked80}) {
            const auto parsed = formats::SpriteEnvelope::parse_prefix_with_profile(bytes_, p);
            if (parsed && parsed->second.empty()) {
                envelope = parsed->first;
                profile_ = p;
                break;
            }
        }
        if (!envelope) return fail(no_envelope);
        auto layout = formats::SpriteLayout::parse_with_profile(*envelope, profile_);
        if (!layout) return std::unexpected(layout.error().to_string());
        layout_ = *layout;
        ReplayFrames out;
        out.digest = base::Sha256::digest(bytes_);
        out.flags = layout_.flags;
        out.layout_word = layout_.header_word;
        out.frame_count = layout_.frame_count;
        const std::uint32_t n = layout_.frame_count;
        // A sprite without frames is a valid result with its header values and an empty list.
        // Leaving here also keeps steps_ from becoming 0, or from wrapping in 2 * n - 1.
        if (n == 0) return out;
        // Back-and-forth sprites spread their phases over the way there and back: 4 frames give 7
        // steps instead of 4. Only the first n steps are ever requested, one for each frame.
        steps_ = (layout_.flags & formats::kSpriteFlagBackAndForth) ? 2 * n - 1 : n;

        // Run first, so a sprite with oversized frames is refused before the palette is built or
        // any frame memory is reserved.
        if (auto r = check_frames(); !r) return std::unexpected(r.error());
        if (auto r = build_palette(envelope->palette); !r) return std::unexpected(r.error());
        try {
            out.frames.reserve(n);
        } catch (const std::bad_alloc&) {
            return fail("Could not reserve the bounded replay602 frame list.");
        }
        if (auto r = decode_frames(out.frames); !r) return std::unexpected(r.error());
        return out;
    }

private:
    static std::unexpected<std::string> fail(std::string_view text) { return std::unexpected(std::string(text)); }

    // Maps step m to the lowest 16-bit phase that belongs to it, by dividing with rounding up.
    // With 7 steps, m = 3 gives 196608 / 7 = 28086.9, so 28087; scaled back, 28087 * 7 / 65536 is
    // just over 3, while 28086 would still fall in step 2. The product is taken in 64 bits so that
    // m * 65536 cannot overflow.
    std::int32_t phase_of(std::uint32_t m) const {
        return static_cast<std::int32_t>((std::uint64_t{m} * 65536 + steps_ - 1) / steps_);
    }

    // Checking and decoding both select through here, so the sizes that were checked belong to the
    // same phases that are decoded later.
    [[nodiscard]] std::expected<formats::FrameSelection, std::string> select(std::uint32_t m) const {
        auto s = formats::sprite_select::select_frame(layout_, phase_of(m));
        if (!s) return std::unexpected("unsupported SPR phase selection: " + formats::debug_form(s.error()));
        return *s;
    }

    [[nodiscard]] std::expected<void, std::string> check_frames() const {
        std::uint64_t total = 0;
        for (std::uint32_t m = 0; m < layout_.frame_count; ++m) {
            const auto s = select(m);
            if (!s) return std::unexpected(s.error());
            // Decoding addresses frames by phase alone, so each phase must lead back to its own
            // frame; otherwise the list would hold some frames twice and miss others.
            if (s->index != m) return fail("Original replay602 phase cannot address its checked frame.");
            // Empty frames are allowed and cost nothing; decode_frames gives them an empty entry.
            if (s->width < 1 || s->height < 1) continue;
            if (s->width > 1024 || s->height > 768)
                return fail("Original replay602 exceeds the bounded1024x768 frame extent.");
            // With the sides already limited, one frame adds at most 3,145,728 bytes, so the sum
            // cannot overflow before the test below.
            total += std::uint64_t(s->width) * std::uint64_t(s->height) * 4;
            if (total > kDecodedArtMaxBytes)
                return fail("Original replay602 exceeds the bounded eight-MiB frame cache.");
        }
        return {};
    }

    // Builds two tables that work in opposite directions: map_ leads from the sprite's palette
    // entry to a registry slot, and device_ from a slot to its colour. Decoding writes slots
    // through the first, and expand turns them into RGBA through the second.
    [[nodiscard]] std::expected<void, std::string> build_palette(formats::Bytes palette) {
        auto registry = *formats::PaletteRegistry::create(1, 255);
        // Reads whole red, green, blue triples; one or two bytes left at the end are ignored.
        for (std::size_t k = 0; k + 3 <= palette.size(); k += 3) {
            const auto slot = registry.register_color({palette[k], palette[k + 1], palette[k + 2]});
            if (!slot) return fail("Original replay602 palette is exhausted.");
            map_.push_back(*slot);
        }
        // The remap is built only to have the table validated, and its result is dropped; the
        // decoders receive map_ itself.
        if (auto remap = formats::CompactIndexRemap::from_table(map_); !remap)
            return std::unexpected(remap.error().to_string());
        // Copied after all colours are registered. Unused slots stay empty, which lets expand tell
        // an unresolved slot from a real black.
        for (std::size_t i = 0; i < 256; ++i)
            if (registry.slots()[i].used) device_[i] = registry.slots()[i].color;
        return {};
    }

    // Maps the pixels of all frames through map_ in one go, for the unpacked profile only. Storing
    // the result in theme_pixels_ also switches decode_frames and expand to their theme handling.
    [[nodiscard]] std::expected<void, std::string> prepare_theme_pixels() {
        const auto sprite = formats::OrdinaryThemeSprite::parse_with_profile(bytes_, profile_);
        if (!sprite) return std::unexpected(theme_sprite_error(sprite.error()));
        std::vector<std::pair<std::size_t, std::size_t>> spans;
        for (std::uint32_t m = 0; m < layout_.frame_count; ++m) {
            const auto d = formats::read_frame_descriptor(layout_.frame_table, m);
            const std::int64_t w = std::int64_t{d.right} - d.left, h = std::int64_t{d.bottom} - d.top;
            if (w < 1 || h < 1) continue;
            const std::size_t from = d.location, to = d.location + static_cast<std::size_t>(w * h);
            // Spans are half-open, so frames that merely touch are accepted: 0 to 100 and 100 to
            // 200 do not overlap, but 0 to 100 and 90 to 190 do. Each new span is compared with
            // all earlier ones, as the frames need not be stored in order.
            for (const auto& [a, b] : spans)
                if (from < b && a < to)
                    return fail("Overlapping replay602 spans require the original global palette context.");
            spans.emplace_back(from, to);
        }
        auto pixels = sprite->mapped(map_);
        if (!pixels) return std::unexpected(theme_sprite_error(pixels.error()));
        theme_pixels_ = std::move(*pixels);
        return {};
    }

    // One decoded frame of palette slots to RGBA.
    [[nodiscard]] std::expected<SpritePreview, std::string> expand(formats::Bytes pixels, std::size_t stride,
                                                                   const formats::FrameSelection& s,
                                                                   std::int32_t phase) const {
        // The selection, not the decoded buffer, sets the output size; stride only steps between
        // source rows and may be larger than the width. The casts rely on the caller having
        // skipped frames with a side below 1.
        const auto w = static_cast<std::size_t>(s.width), h = static_cast<std::size_t>(s.height);
        SpritePreview p;
        try {
            p.pixels.reserve(w * h * 4);
        } catch (const std::bad_alloc&) {
            return fail("Could not reserve the bounded replay602 frame.");
        }
        // The part of a row that is made of whole groups of four pixels: width 10 gives 8, so
        // columns 8 and 9 form the tail.
        const std::size_t aligned = w / 4 * 4;
        for (std::size_t y = 0; y < h; ++y)
            for (std::size_t x = 0; x < w; ++x) {
                const std::uint8_t v = pixels[y * stride + x];
                // Slot 0 becomes a fully transparent pixel without a colour lookup. As this comes
                // before the tail test, a theme row whose tail is all zero is still accepted.
                if (v == 0) {
                    p.pixels.insert(p.pixels.end(), {0, 0, 0, 0});
                    continue;
                }
                // Only theme pixels have this restriction: a nonzero value in the tail fails the
                // whole replay rather than being drawn in a doubtful colour.
                if (theme_pixels_ && x >= aligned)
                    return fail("Original replay602 raw row tails require their actual global palette context.");
                if (!device_[v]) return fail("Original replay602 has an unresolved device color.");
                p.pixels.insert(p.pixels.end(), {static_cast<std::uint8_t>(device_[v]->red),
                                                 static_cast<std::uint8_t>(device_[v]->green),
                                                 static_cast<std::uint8_t>(device_[v]->blue), 255});
            }
        p.description = "Original animated replay602";
        p.width = p.frame_width = static_cast<std::uint16_t>(w);
        p.height = p.frame_height = static_cast<std::uint16_t>(h);
        p.phase = static_cast<std::uint32_t>(phase);
        p.center_x = s.anchor_x;
        p.center_y = s.anchor_y;
        p.frame_index = s.index;
        p.frame_count = layout_.frame_count;
        return p;
    }

    // Packed profiles decode frame by frame with a decoder built from the layout and map_, while
    // the unpacked theme profile is mapped as a whole first. Either way expand produces the final
    // RGBA. The list keeps one entry per frame, so frames[m] is always frame m.
    [[nodiscard]] std::expected<void, std::string> decode_frames(std::vector<std::optional<SpritePreview>>& frames) {
        std::optional<formats::SpriteDecoder> decoder;
        if (profile_ == formats::SpriteProfile::ThemeUnpacked80) {
            if (auto r = prepare_theme_pixels(); !r) return r;
        } else {
            auto created = formats::SpriteDecoder::create(layout_, map_);
            if (!created) return std::unexpected(read_packed_sprite_group(created.error()));
            decoder.emplace(std::move(*created));
        }
        for (std::uint32_t m = 0; m < layout_.frame_count; ++m) {
            const auto s = select(m);
            if (!s) return std::unexpected(s.error());
            if (s->width < 1 || s->height < 1) {
                // The empty entry holds the frame's place; leaving it out would shift every later
                // index.
                frames.emplace_back();
                continue;
            }
            // Only a starting value, as the type needs one; both branches below overwrite it or
            // return.
            std::expected<SpritePreview, std::string> preview = fail("");
            if (theme_pixels_) {
                const auto frame = theme_pixels_->frame(phase_of(m));
                if (!frame) return std::unexpected(theme_sprite_error(frame.error()));
                // Theme rows follow each other without padding, so the frame's width serves as its
                // stride; the decoder reports its own stride instead.
                preview = expand(frame->pixels, static_cast<std::size_t>(frame->width), *s, phase_of(m));
            } else {
                const auto frame = formats::sprite_frame::decode_frame(*decoder, phase_of(m));
                if (!frame) return std::unexpected(frame.error().to_string());
                preview = expand(frame->pixels, frame->stride, *s, phase_of(m));
            }
            if (!preview) return std::unexpected(preview.error());
            frames.emplace_back(std::move(*preview));
        }
        return {};
    }

    std::span<const std::uint8_t> bytes_;
    formats::SpriteProfile profile_ = formats::SpriteProfile::Packed80;
    formats::SpriteLayout layout_;
    // Starts at 1 so that phase_of has a valid divisor even before read sets the real count.
    std::uint32_t steps_ = 1;
    // Indexed by palette entry, one slot for each colour triple, in file order.
    std::vector<std::uint8_t> map_;
    // Indexed by registry slot; an empty entry means that no colour was registered there.
    std::array<std::optional<formats::PaletteColor>, 256> device_{};
    // Filled only for ThemeUnpacked80, and tested as the sign that this route is in use.
    std::optional<formats::OrdinaryThemePixels> theme_pixels_;
};

// The reader's messages do not name the member, so it is put in front of them here.
ArtSlot<ReplayFrames> read_replay(const formats::Directory& sprites) {
    const auto entry = sprites.get(kReplayFrameMember);
    if (!entry) return failure(kReplayFrameMember, "missing original animated replay artwork").text;
    auto frames = ReplayReader(entry->payload).read();
    if (!frames) return failure(kReplayFrameMember, frames.error()).text;
    return std::move(*frames);
}

}  // namespace

std::string read_packed_sprite_group(const formats::SpriteDecodeError& error) { return error.to_string(); }
std::string theme_sprite_error(const formats::OrdinaryThemeSpriteError& error) { return error.to_string(); }

// Has no failure of its own: each slot ends up with its artwork or with the reason it is missing,
// and the caller looks at the slots one by one.
std::shared_ptr<const MatchUiArt> read_match_hud_resources(const formats::Directory& sprites) {
    auto art = std::make_shared<MatchUiArt>();
    // The same registry object is handed to every clock font in turn, so changing the order of the
    // fonts may change the slots their colours get. Team fonts use a registry of their own.
    formats::PaletteRegistry registry = font_registry();
    std::uint64_t font_total = 0;
    for (std::size_t k = 0; k < kClockFonts.size(); ++k)
        art->clock_fonts[k] = read_clock_font(sprites, kClockFonts[k].member, registry, font_total);

    const ImageRules icon{"missing original icon", "oversized original icon", "original icon exceeds128-pixel bounds",
                          kIconMaxSide, kIconMaxSide};
    std::uint64_t icon_total = 0;
    // Both sets draw on one budget, the hi set first, so if it runs out the lo icons are the first
    // to be refused. Results are stored by id rather than by read order, and an id that is not in
    // kIconReadOrder keeps its default slot.
    for (auto [set, slots] : {std::pair{"hi", &art->icons_hi}, std::pair{"lo", &art->icons_lo}})
        for (std::uint8_t id : kIconReadOrder)
            (*slots)[id] =
                read_image(sprites, fmt::format("data\\icons\\{}\\{}", set, kIconFiles[id]), icon, &icon_total);

    const ImageRules wind{"missing original wind artwork", "oversized original wind artwork",
                          "original wind artwork exceeds bounded256x64 extent", kWindMaxWidth, kWindMaxHeight};
    // Wind images need no shared budget: at 256x64 each decodes to at most 65,536 bytes.
    art->wind[0] = read_image(sprites, "data\\img\\windl.img", wind, nullptr);
    art->wind[1] = read_image(sprites, "data\\img\\windr.img", wind, nullptr);

    // The border parts share this total, while the animated replay frame below is counted
    // separately inside its reader.
    std::uint64_t border_total = 0;
    for (std::size_t k = 0; k < kReplayBorderParts.size(); ++k)
        art->replay_border[k] = read_border_part(sprites, kReplayBorderParts[k], border_total);
    art->replay = read_replay(sprites);
    return art;
}

// Every slot gets either a font or an error text, and one bad font does not stop the rest. The
// array has seven places, so kTeamFonts must not list more than that.
std::array<TeamFontSlot, 7> prepare_team_fonts(const formats::Directory& sprites) {
    formats::PaletteRegistry registry = font_registry();
    std::array<TeamFontSlot, 7> slots;
    for (std::size_t k = 0; k < kTeamFonts.size(); ++k) {
        const std::string_view member = kTeamFonts[k];
        std::string reason;
        // Names declared in these conditions stay in scope through the later branches, so the last
        // one can rely on both a present entry and a parsed font.
        if (const auto entry = sprites.get(member); !entry) {
            reason = fmt::format("The sprite archive is missing {}.", member);
        } else if (entry->payload.size() > formats::kFontSourceMaxBytes) {
            reason = "Font style exceeds four MiB.";
        } else if (auto font = formats::parse_font_style(entry->payload, registry); !font) {
            reason = font.error();
        } else {
            slots[k].font = std::make_shared<const formats::BitmapFont>(std::move(*font));
            // Jumps over the error below, which must be set only when a reason was found.
            continue;
        }
        slots[k].error = fmt::format("Original team font palette {} is unavailable: {}", member, reason);
    }
    return slots;
}

// Returns null when the slot holds no image, whether it failed or was never read;
// weapon_icon_diagnostic gives the reason for a failure. The pointer refers into art and is valid
// only as long as art is. A slot outside the table breaks the precondition.
const ArtImage* weapon_icon_variant(const MatchUiArt& art, std::uint8_t slot, bool hi) {
    KX_CHECK(slot < art.icons_lo.size(), "a GAME weapon slot lies in 0 to 48");
    return std::get_if<ArtImage>(hi ? &art.icons_hi[slot] : &art.icons_lo[slot]);
}

// The lo set is the default, and there is no fallback to the hi icon when the lo one is missing.
const ArtImage* weapon_icon(const MatchUiArt& art, std::uint8_t slot) { return weapon_icon_variant(art, slot, false); }

// Reports the lo failure first, then the hi one, so a text can come back even though weapon_icon
// has an image to show.
std::optional<std::string> weapon_icon_diagnostic(const MatchUiArt& art, std::uint8_t slot) {
    KX_CHECK(slot < art.icons_lo.size(), "a GAME weapon slot lies in 0 to 48");
    if (const auto* failure = std::get_if<std::string>(&art.icons_lo[slot])) return *failure;
    if (const auto* failure = std::get_if<std::string>(&art.icons_hi[slot])) return *failure;
    return std::nullopt;
}

}  // namespace kx::client::hotseat_match::resources
