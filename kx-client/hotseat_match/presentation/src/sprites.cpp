// The match sprite list: each sprite's frames decoded once, in slot order,
// then cut into atlases of up to 18 frames under the match's two budgets.
#include "kx/client/hotseat_match/presentation/sprites.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include <fmt/format.h>

#include "kx/base/byte_buffer.hpp"
#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/presentation/theme_presentation.hpp"
#include "kx/client/hotseat_match/resources/sprite_profiles.hpp"
#include "kx/formats/sprite_select.hpp"

namespace kx::client::hotseat_match::presentation {
namespace {

using formats::SpriteProfile;

bool ordinary_profile(SpriteProfile p) {
    return p == SpriteProfile::ThemeUnpacked80 || p == SpriteProfile::ThemeUnpacked32;
}

// Where a sprite's frames come from once its envelope and layout passed.
struct FrameSource {
    std::optional<std::vector<PaletteFrame>> palette;
    std::optional<std::vector<DecodedFrame>> ordinary;
    std::optional<sprite_preview::SpritePreviewDecoder> direct;  // built for the first frame it decodes
};

// An atlas placed but not yet coloured: its frames' device indices are
// decoded straight into its plane of one byte a pixel, which starts at
// `offset` in the sprite's index atlases.
struct IndexAtlas {
    match_scene::SceneAtlas atlas;
    std::size_t offset = 0;
};

// What the sprites of one list share: their palettes' transforms and, with
// the sidecar, the device entries; and the working lists of one sprite,
// kept for the next.
struct ListShared {
    PaletteTransforms transforms;
    std::optional<environment::IndexedTable> device;
    std::optional<environment::IndexedWords> device_words;  // over `device`, for each atlas's image in turn
    std::vector<std::uint8_t> indices;  // a sprite's index atlases, back to back
    std::vector<std::uint16_t> shown;   // the layout frames with pixels, in order
    std::vector<IndexAtlas> placed;
    // The frame records an atlas is placed from, of which only the sizes
    // and the frame fields are written: their pixels stay empty.
    std::array<sprite_preview::SpritePreview, kSpriteAtlasFrames> records;
    PackedFrameReader reader;  // each packed sprite's, reopened for the next
};

// The frame source of a sprite other than a packed one read with the sidecar.
[[nodiscard]] std::expected<FrameSource, std::string> frame_source(const SpriteSource& source, const SpriteTheme& theme,
                                                                   const SpriteBudgets& totals) {
    FrameSource out;
    if (theme.sidecar) {
        const std::uint64_t left = kMatchFramesMaxBytes - std::min(totals.frames, kMatchFramesMaxBytes);
        auto frames =
            ordinary_palette_frames(source.bytes, source.profile, source.number, left, left / 4, *theme.sidecar);
        if (!frames) return std::unexpected(std::move(frames.error()));
        out.palette = std::move(*frames);
    } else if (ordinary_profile(source.profile)) {
        auto frames = ordinary_theme_frames(source.bytes, source.profile, source.number, nullptr);
        if (!frames) return std::unexpected(std::move(frames.error()));
        out.ordinary = std::move(*frames);
    }
    return out;
}

// Frame `i` of the source, taken out of it, or decoded at `phase`.
[[nodiscard]] std::expected<PaletteFrame, std::string> take_frame(FrameSource& from, const SpriteSource& source,
                                                                  std::size_t i, std::int32_t phase) {
    if (from.palette) {
        if (i >= from.palette->size() || (*from.palette)[i].frame.pixels.empty())
            return fail("Missing checked indexed palette frame.");
        return std::move((*from.palette)[i]);
    }
    if (from.ordinary) {
        if (i >= from.ordinary->size() || (*from.ordinary)[i].pixels.empty())
            return fail("Missing checked ordinary theme frame.");
        return PaletteFrame{std::move((*from.ordinary)[i]), std::nullopt};
    }
    const auto failed = [&](const sprite_preview::SpritePreviewError& e) {
        return fail(fmt::format("Match sprite {} phase {}: {}", source.number, phase, e.to_string()));
    };
    // Frames decode one by one as the preview does, through one decoder per
    // sprite so that each pixel group is expanded once.
    if (!from.direct) {
        auto decoder = sprite_preview::SpritePreviewDecoder::create(source.bytes, source.profile);
        if (!decoder) return failed(decoder.error());
        from.direct.emplace(std::move(*decoder));
    }
    auto frame = from.direct->frame(static_cast<std::uint32_t>(phase));
    if (!frame) return failed(frame.error());
    return PaletteFrame{std::move(*frame), std::nullopt};
}

[[nodiscard]] std::expected<void, std::string> add_atlas_bytes(SpriteBudgets& totals, std::size_t bytes) {
    totals.atlases += bytes;
    if (totals.atlases > kMatchAtlasesMaxBytes) return fail("Match sprites exceed the atlas cache limit.");
    return {};
}

}  // namespace

namespace {

// build_class_atlas; with `alpha_checked`, only the frames' counts are
// checked again, not their alpha.
[[nodiscard]] std::expected<std::shared_ptr<const base::ByteBuffer>, std::string> class_atlas(
    const match_scene::SceneAtlas& atlas, std::span<const PaletteFrame* const> frames, bool alpha_checked);

// A frame's plane of one byte a pixel, rows `stride` apart, written to its
// place in an atlas plane `width` wide, with a one-pixel border repeating
// its nearest edge.
void place_plane(std::uint8_t* out, std::size_t width, const match_scene::AtlasFrame& placed,
                 const std::uint8_t* plane, std::size_t stride) {
    // The frame's fields in locals: stores through byte pointers could
    // otherwise reach them, and they would be read again for every row.
    const std::size_t w = placed.frame_width, h = placed.frame_height;
    // One row with its edge pixels repeated once on either side. Sprite rows
    // are short: sixteen bytes at a time in place of a call, the last sixteen
    // (or eight, or four) overlapping those before them.
    const auto row = [w](std::uint8_t* to, const std::uint8_t* from) {
        to[-1] = from[0];
        if (w >= 16) {
            for (std::size_t x = 0; x + 16 < w; x += 16) std::memcpy(to + x, from + x, 16);
            std::memcpy(to + w - 16, from + w - 16, 16);
        } else if (w >= 8) {
            std::memcpy(to, from, 8);
            std::memcpy(to + w - 8, from + w - 8, 8);
        } else if (w >= 4) {
            std::memcpy(to, from, 4);
            std::memcpy(to + w - 4, from + w - 4, 4);
        } else {
            for (std::size_t x = 0; x < w; ++x) to[x] = from[x];
        }
        to[w] = from[w - 1];
    };
    // The first and last rows are repeated above and below.
    std::uint8_t* to = out + (std::size_t{placed.y} - 1) * width + placed.x;
    row(to, plane);
    const std::uint8_t* from = plane;
    for (std::size_t j = 0; j < h; ++j, from += stride) row(to += width, from);
    row(to + width, from - stride);
}

// Each frame's plane laid out as the atlas lays out its RGBA: with a
// one-pixel border repeating its nearest edge, 0 elsewhere.
void lay_out_planes(const match_scene::SceneAtlas& atlas, std::span<const std::uint8_t* const> planes,
                    std::uint8_t* out) {
    for (std::size_t k = 0; k < planes.size(); ++k)
        place_plane(out, atlas.width, atlas.frames[k], planes[k], atlas.frames[k].frame_width);
}

// build_sprite_atlas; with `alpha_checked`, for the frames of a sprite's own
// frame source, whose binary alpha was checked as their classes were made.
[[nodiscard]] std::expected<sprites::Atlas, std::string> sprite_atlas(std::span<const PaletteFrame> group,
                                                                      const SpriteTheme& theme, SpriteBudgets& totals,
                                                                      bool alpha_checked) {
    std::vector<const sprite_preview::SpritePreview*> previews;
    std::vector<const PaletteFrame*> frames;
    previews.reserve(group.size());
    frames.reserve(group.size());
    for (const PaletteFrame& f : group) {
        previews.push_back(&f.frame);
        frames.push_back(&f);
    }
    auto built = match_scene::SceneAtlas::from_frames(previews);
    if (!built) return fail(built.error().to_string());
    auto atlas = std::make_shared<const match_scene::SceneAtlas>(std::move(*built));
    const auto classed = std::ranges::count_if(group, [](const PaletteFrame& f) { return f.classes.has_value(); });
    if (classed != 0 && static_cast<std::size_t>(classed) != group.size())
        return fail("A normal atlas cannot mix checked and unavailable palette identities.");

    sprites::Atlas out;
    out.atlas = atlas;
    const std::size_t pixels = std::size_t{atlas->width} * atlas->height;
    if (classed == 0) {
        if (auto ok = add_atlas_bytes(totals, atlas->pixels.size()); !ok) return std::unexpected(ok.error());
        // Without theme records nothing else recolours the sprites, so they
        // recolour as class 0 through a palette image of their own.
        if (theme.loaded) return out;
        if (atlas->pixels.size() > environment::kPaletteImageMaxBytes)
            return fail("Palette image exceeds its checked pixel extent.");
        const std::vector<std::uint8_t> zeros(pixels, 0);
        auto image = environment::palette_image(atlas->width, atlas->height, atlas->pixels, zeros);
        if (!image) return std::unexpected(std::move(image.error()));
        out.palette_image = **image;
        return out;
    }
    auto classes = class_atlas(*atlas, frames, alpha_checked);
    if (!classes) return std::unexpected(std::move(classes.error()));
    if (auto ok = add_atlas_bytes(totals, atlas->pixels.size()); !ok) return std::unexpected(ok.error());
    auto image = environment::palette_image(atlas->width, atlas->height, atlas->pixels, **classes);
    if (!image) return std::unexpected(std::move(image.error()));
    out.class_atlas = std::move(*classes);
    out.palette_image = **image;
    return out;
}

// An atlas, its class plane and its palette image's plane and palette, held
// in one allocation.
struct ClassedAtlas {
    // Its members made one by one: the aggregate's zero fill of the whole
    // block before moving the atlas in is a string store that costs more.
    explicit ClassedAtlas(match_scene::SceneAtlas&& placed) : atlas(std::move(placed)) {}

    match_scene::SceneAtlas atlas;
    base::ByteBuffer classes;
    environment::IndexedImageStore image;
};

// The slots and atlases of a packed sprite read with the sidecar: what
// sprite_atlas makes of its coloured frames, and the same errors in the same
// order, written from atlases of their device indices. Every frame is
// decoded and checked before any atlas's own error is given; the atlases
// are placed before decoding from the frame sizes alone, up to the first
// that fails.
[[nodiscard]] std::expected<void, std::string> indexed_sprite(sprites::Sprite& sprite, PackedFrameReader& reader,
                                                              ListShared& shared, SpriteBudgets& totals) {
    const auto selections = reader.selections();
    const auto phases = reader.phases();
    std::vector<std::uint16_t>& shown = shared.shown;
    shown.clear();
    for (const formats::FrameSelection& s : selections)
        if (s.width > 0 && s.height > 0) shown.push_back(s.index);

    std::vector<IndexAtlas>& placed = shared.placed;
    placed.clear();
    std::optional<std::string> refused;  // the first atlas that cannot be made
    std::uint64_t atlas_bytes = totals.atlases;
    std::size_t index_bytes = 0;
    for (std::size_t at = 0; at < shown.size() && !refused; at += kSpriteAtlasFrames) {
        const std::size_t n = std::min(kSpriteAtlasFrames, shown.size() - at);
        std::array<const sprite_preview::SpritePreview*, kSpriteAtlasFrames> previews;
        for (std::size_t k = 0; k < n; ++k) {
            const formats::FrameSelection& s = selections[shown[at + k]];
            sprite_preview::SpritePreview& r = shared.records[k];
            r.width = r.frame_width = static_cast<std::uint16_t>(s.width);
            r.height = r.frame_height = static_cast<std::uint16_t>(s.height);
            r.phase = static_cast<std::uint32_t>(phases[s.index]);
            r.center_x = s.anchor_x;
            r.center_y = s.anchor_y;
            r.frame_index = s.index;
            r.frame_count = reader.layout().frame_count;
            previews[k] = &r;
        }
        auto built = match_scene::SceneAtlas::place_frames(std::span(previews.data(), n));
        if (!built) {
            refused = built.error().to_string();
            break;
        }
        // The class atlas's own bound, as build_class_atlas checks it.
        const std::uint64_t width = built->width, height = built->height;
        if (width < 1 || height < 1 || width > kClassAtlasMaxSide || height > kClassAtlasMaxSide ||
            width * height > kClassAtlasMaxPixels) {
            refused = "Palette atlas exceeds the existing bounded RGBA atlas capacity.";
            break;
        }
        atlas_bytes += built->pixels.size();
        if (atlas_bytes > kMatchAtlasesMaxBytes) {
            refused = "Match sprites exceed the atlas cache limit.";
            break;
        }
        placed.push_back({std::move(*built), index_bytes});
        index_bytes += static_cast<std::size_t>(width * height);
    }
    // Index 0 where no frame lies: one fill of the planes costs less than
    // finding the gaps between the cells.
    try {
        shared.indices.assign(index_bytes, 0);
    } catch (const std::bad_alloc&) {
        return fail("Could not reserve the bounded palette group atlas.");
    }

    // Frames of an atlas that was refused are still decoded for their own
    // errors, which come first.
    for (std::size_t o = 0; o < shown.size(); ++o) {
        const auto rows = reader.read(shown[o], true);
        if (!rows) return std::unexpected(rows.error());
        if (o / kSpriteAtlasFrames >= placed.size()) continue;
        const IndexAtlas& a = placed[o / kSpriteAtlasFrames];
        place_plane(shared.indices.data() + a.offset, a.atlas.width, a.atlas.frames[o % kSpriteAtlasFrames], rows->data,
                    rows->stride);
    }

    // Each frame counts the RGBA bytes its coloured form would hold.
    sprite.slots.reserve(selections.size());
    std::uint16_t ordinal = 0;
    for (const formats::FrameSelection& s : selections) {
        if (s.width <= 0 || s.height <= 0) {
            sprite.slots.emplace_back(std::nullopt);
            continue;
        }
        totals.frames += 4 * static_cast<std::uint64_t>(s.width) * static_cast<std::uint64_t>(s.height);
        if (totals.frames > kMatchFramesMaxBytes) return fail("Match sprites exceed the decoded cache limit.");
        sprite.slots.emplace_back(ordinal++);
    }

    sprite.atlases.reserve(placed.size());
    for (IndexAtlas& a : placed) {
        const std::size_t pixels = std::size_t{a.atlas.width} * a.atlas.height;
        // Every pixel of the class and RGBA planes is written from the indices.
        std::shared_ptr<ClassedAtlas> held;
        try {
            held = std::make_shared<ClassedAtlas>(std::move(a.atlas));
            held->classes.resize(pixels);
        } catch (const std::bad_alloc&) {
            return fail("Could not reserve the bounded palette group atlas.");
        }
        if (auto ok = add_atlas_bytes(totals, held->atlas.pixels.size()); !ok) return std::unexpected(ok.error());
        // Index 0, where no frame lies, is transparent black of class 0: what
        // the RGBA and class atlases hold there.
        const environment::IndexedPicture picture{held->atlas.pixels, held->classes};
        auto image =
            environment::indexed_palette_image_in(held->image, held, held->atlas.width, held->atlas.height,
                                                  std::span(shared.indices).subspan(a.offset, pixels), *shared.device,
                                                  &picture, environment::IndexedLanes::Widest, &*shared.device_words);
        if (!image) return std::unexpected(std::move(image.error()));
        sprites::Atlas& out = sprite.atlases.emplace_back();
        out.atlas = std::shared_ptr<const match_scene::SceneAtlas>(held, &held->atlas);
        const base::ByteBuffer* classes = &held->classes;
        out.class_atlas = std::shared_ptr<const base::ByteBuffer>(std::move(held), classes);
        out.palette_image = std::move(*image);
    }
    if (refused) return fail(std::move(*refused));
    return {};
}

}  // namespace

std::expected<sprites::Atlas, std::string> build_sprite_atlas(std::span<const PaletteFrame> group,
                                                              const SpriteTheme& theme, SpriteBudgets& totals) {
    return sprite_atlas(group, theme, totals, false);
}

namespace {

// The sprite's frames in slot order, taken by `take` (frame, phase) and counted by `bytes`
// against the decoded budget, then cut into atlases of up to 18 by `atlas`.
template <class Take, class Bytes, class MakeAtlas>
[[nodiscard]] std::expected<void, std::string> collect_frames(sprites::Sprite& sprite,
                                                              const formats::SpriteLayout& layout,
                                                              SpriteBudgets& totals, Take&& take, Bytes&& bytes,
                                                              MakeAtlas&& atlas) {
    using Frame = typename std::invoke_result_t<Take&, std::size_t, std::int32_t>::value_type;
    std::vector<Frame> decoded;
    const auto phases = layout_frame_phases(layout.flags, layout.frame_count);
    decoded.reserve(phases.size());
    sprite.slots.reserve(phases.size());
    for (std::size_t i = 0; i < phases.size(); ++i) {
        const auto selection = formats::sprite_select::select_frame(layout, phases[i]);
        if (!selection) return fail(sprite_phase_error_text(selection.error()));
        if (selection->width <= 0 || selection->height <= 0) {
            sprite.slots.emplace_back(std::nullopt);
            continue;
        }
        auto frame = take(i, phases[i]);
        if (!frame) return std::unexpected(std::move(frame.error()));
        totals.frames += bytes(*frame);
        if (totals.frames > kMatchFramesMaxBytes) return fail("Match sprites exceed the decoded cache limit.");
        sprite.slots.emplace_back(static_cast<std::uint16_t>(decoded.size()));
        decoded.push_back(std::move(*frame));
    }
    sprite.atlases.reserve((decoded.size() + kSpriteAtlasFrames - 1) / kSpriteAtlasFrames);
    for (std::size_t at = 0; at < decoded.size(); at += kSpriteAtlasFrames) {
        const std::size_t n = std::min(kSpriteAtlasFrames, decoded.size() - at);
        auto made = atlas(std::span<const Frame>(decoded).subspan(at, n));
        if (!made) return std::unexpected(std::move(made.error()));
        sprite.atlases.push_back(std::move(*made));
    }
    return {};
}

[[nodiscard]] std::expected<sprites::Sprite, std::string> build_sprite(const SpriteSource& source,
                                                                       const SpriteTheme& theme, SpriteBudgets& totals,
                                                                       ListShared& shared) {
    if (source.bytes.size() > kMatchSpriteFileMaxBytes) {
        formats::SpriteError e;
        e.kind = formats::SpriteError::Kind::RecordTooLarge;
        e.value = source.bytes.size();
        return fail(e.to_string());
    }
    const auto checked = checked_sprite(source.bytes, source.profile);
    if (!checked) return std::unexpected(checked.error());
    const formats::SpriteLayout& layout = checked->layout;
    const auto describe = [&](sprites::Sprite& sprite) {
        sprite.number = source.number;
        sprite.flags = layout.flags;
        sprite.frame_count = layout.frame_count;
        sprite.box_width = layout.box_width;
        sprite.box_height = layout.box_height;
        sprite.group_count = layout.group_count;
        sprite.profile = static_cast<std::uint16_t>(source.profile);
    };
    sprites::Sprite sprite;
    if (theme.sidecar && !ordinary_profile(source.profile)) {
        const std::uint64_t left = kMatchFramesMaxBytes - std::min(totals.frames, kMatchFramesMaxBytes);
        if (auto ok = shared.reader.reopen(source.bytes, source.profile, source.number, left, left / 4, *theme.sidecar,
                                           &shared.transforms, &*checked);
            !ok)
            return std::unexpected(std::move(ok.error()));
        describe(sprite);
        if (auto ok = indexed_sprite(sprite, shared.reader, shared, totals); !ok)
            return std::unexpected(std::move(ok.error()));
        return sprite;
    }
    auto from = frame_source(source, theme, totals);
    if (!from) return std::unexpected(std::move(from.error()));
    describe(sprite);
    const auto take = [&](std::size_t i, std::int32_t phase) { return take_frame(*from, source, i, phase); };
    const auto bytes = [](const PaletteFrame& f) { return f.frame.pixels.size(); };
    const auto atlas = [&](std::span<const PaletteFrame> group) { return sprite_atlas(group, theme, totals, true); };
    if (auto ok = collect_frames(sprite, layout, totals, take, bytes, atlas); !ok)
        return std::unexpected(std::move(ok.error()));
    return sprite;
}

bool same_frame_record(const match_scene::AtlasFrame& placed, const DecodedFrame& f) {
    return f.width != 0 && f.height != 0 && f.width == placed.frame_width && f.height == placed.frame_height &&
           f.frame_width == placed.frame_width && f.frame_height == placed.frame_height &&
           f.center_x == placed.center_x && f.center_y == placed.center_y && f.phase == placed.phase &&
           f.frame_index == placed.frame_index && f.frame_count == placed.frame_count &&
           f.pixels.size() == std::size_t{f.width} * f.height * 4;
}

}  // namespace

std::vector<SpriteSource> match_sprite_sources(const resources::PreparedMatchResources& resources) {
    // Each sprite as pose_sprite_kind finds it, the first of its number in
    // the sprites, else in the companions: the lists in order, each number's
    // first place found by one search of them sorted, not one walk a sprite.
    std::vector<const resources::PreparedSprite*> all;
    all.reserve(resources.sprites.size() + resources.companions.size());
    for (const auto* list : {&resources.sprites, &resources.companions})
        for (const resources::PreparedSprite& s : *list) all.push_back(&s);
    std::vector<std::uint64_t> by_number(all.size());
    for (std::size_t k = 0; k < all.size(); ++k) by_number[k] = std::uint64_t{all[k]->id} << 32 | k;
    std::ranges::sort(by_number);
    std::vector<SpriteSource> out;
    out.reserve(all.size());
    for (const resources::PreparedSprite* s : all) {
        const auto first = *std::ranges::lower_bound(by_number, std::uint64_t{s->id} << 32);
        out.push_back({s->id, s->bytes, resources::found_sprite_kind(resources, s->id, all[first & 0xFFFF'FFFF])});
    }
    if (resources.theme_scene)
        if (const auto* records =
                std::get_if<std::shared_ptr<const resources::ThemeSceneRecords>>(&*resources.theme_scene);
            records && *records)
            for (const resources::BubbleSprite& b : (*records)->bubbles)
                if (b.bytes) out.push_back({b.id, *b.bytes, b.profile});
    return out;
}

std::expected<std::vector<sprites::Sprite>, std::string> build_match_sprites(std::span<const SpriteSource> sources,
                                                                             const SpriteTheme& theme,
                                                                             SpriteBudgets totals) {
    std::vector<sprites::Sprite> out;
    out.reserve(sources.size());
    ListShared shared;
    if (theme.sidecar) {
        shared.device.emplace(device_palette_entries(*theme.sidecar));
        shared.device_words.emplace(*shared.device);
    }
    for (const SpriteSource& source : sources) {
        auto sprite = build_sprite(source, theme, totals, shared);
        if (!sprite) return std::unexpected(std::move(sprite.error()));
        out.push_back(std::move(*sprite));
    }
    return out;
}

std::expected<std::vector<sprites::Sprite>, std::string> build_match_sprites(
    const resources::PreparedMatchResources& resources) {
    SpriteTheme theme;
    if (resources.theme_scene) {
        theme.loaded =
            std::holds_alternative<std::shared_ptr<const resources::ThemeSceneRecords>>(*resources.theme_scene);
        theme.sidecar = palette_sidecar(*resources.theme_scene);
    }
    const auto sources = match_sprite_sources(resources);
    return build_match_sprites(sources, theme);
}

std::expected<std::shared_ptr<const base::ByteBuffer>, std::string> build_class_atlas(
    const match_scene::SceneAtlas& atlas, std::span<const PaletteFrame* const> frames) {
    return class_atlas(atlas, frames, false);
}

namespace {

std::expected<std::shared_ptr<const base::ByteBuffer>, std::string> class_atlas(
    const match_scene::SceneAtlas& atlas, std::span<const PaletteFrame* const> frames, bool alpha_checked) {
    if (atlas.frames.size() != frames.size())
        return fail("Palette atlas source count differs from its prepared RGBA atlas.");
    const std::uint64_t width = atlas.width, height = atlas.height;
    if (width < 1 || height < 1 || width > kClassAtlasMaxSide || height > kClassAtlasMaxSide ||
        width * height > kClassAtlasMaxPixels)
        return fail("Palette atlas exceeds the existing bounded RGBA atlas capacity.");
    if (atlas.pixels.size() != width * height * 4) return fail("Palette atlas RGBA dimensions and byte count differ.");
    for (std::size_t k = 0; k < frames.size(); ++k) {
        if (k >= atlas.frames.size()) return fail("Palette atlas is missing its prepared frame geometry.");
        const match_scene::AtlasFrame& placed = atlas.frames[k];
        const DecodedFrame& f = frames[k]->frame;
        if (!same_frame_record(placed, f) || placed.x < 1 || placed.y < 1 || placed.x + f.width >= width ||
            placed.y + f.height >= height)
            return fail("Palette atlas frame metadata differs from its prepared RGBA frame.");
        const std::uint64_t count = frames[k]->classes ? frames[k]->classes->size() : 0;
        if (alpha_checked) {
            if (count > std::uint64_t{f.width} * f.height)
                return fail("Palette group pixels exceed the bounded sidecar cache.");
            if (f.pixels.size() != 4 * count) return fail("Palette group and base RGBA pixel counts differ.");
        } else if (auto ok =
                       environment::check_palette_group_pixels(count, f.pixels, std::uint64_t{f.width} * f.height);
                   !ok) {
            return std::unexpected(std::move(ok.error()));
        }
    }
    auto classes = std::make_shared<base::ByteBuffer>();
    try {
        classes->resize(width * height);
    } catch (const std::bad_alloc&) {
        return fail("Could not reserve the bounded palette group atlas.");
    }
    std::vector<const std::uint8_t*> planes;
    for (const PaletteFrame* f : frames) planes.push_back(f->classes->data());
    lay_out_planes(atlas, planes, classes->data());
    match_scene::clear_uncovered(atlas, classes->data(), 1);
    return classes;
}

}  // namespace

}  // namespace kx::client::hotseat_match::presentation
