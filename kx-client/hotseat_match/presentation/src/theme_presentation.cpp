// The builders the theme read and the scene pixels call.
#include "kx/client/hotseat_match/presentation/theme_presentation.hpp"

#include "kx/client/hotseat_match/presentation/palette_prefix.hpp"
#include "kx/ui/paint/indexed.hpp"

namespace kx::client::hotseat_match::presentation {
namespace {

// Builds the palettes, prefix records and indexed images of a theme through two stateless builder
// objects that sit behind resource interfaces. Results leave as base types, so later steps cast
// them back to the concrete type, and a mismatch ends in failure text or null instead of a bad
// read. A prepared prefix is read back through palette_sidecar, while registered groups become a
// palette image that can then be fitted to another size.
std::uint32_t color_word(const colors::ScenePixelColor& color) {
    // The low byte is a tag: 1 means a global index, 0 a plain colour. Index 5 gives 0x501.
    if (const auto* global = std::get_if<colors::GlobalIndex>(&color)) return std::uint32_t{global->index} << 8 | 1u;
    const Rgb& c = std::get<Rgb>(color);
    // Red 1, green 2, blue 3 gives 0x03020100, so the tag byte stays 0.
    return std::uint32_t{c.red} << 8 | std::uint32_t{c.green} << 16 | std::uint32_t{c.blue} << 24;
}

class ThemeBuilders final : public resources::ThemeScenePresentation {
public:
    [[nodiscard]] std::expected<std::shared_ptr<const resources::ScenePalette>, std::string> build_scene_palette(
        const formats::ImageRecord& gradient, const formats::ImageRecord& fill) const override {
        auto colors = gradient_first_column_colors(gradient);
        if (!colors) return std::unexpected(std::move(colors.error()));
        // Row 0 of the fill image supplies the single water colour. It is read only once the
        // gradient succeeded, so a gradient failure is the one reported.
        auto water = scene_row_color(fill, 0);
        if (!water) return std::unexpected(std::move(water.error()));
        auto palette = std::make_shared<ScenePalette>();
        palette->gradient = std::move(colors->colors);
        palette->water = *water;
        return palette;
    }

    [[nodiscard]] std::expected<std::shared_ptr<const resources::PalettePrefix>, std::string> prepare_palette_prefix(
        const formats::Directory& sprites, const formats::Directory& level, const formats::Directory& water,
        std::span<const resources::BubbleSprite> bubbles) const override {
        auto sidecar = environment::prepare_palette_prefix(sprites, level, water, bubbles);
        if (!sidecar) return std::unexpected(std::move(sidecar.error()));
        auto record = std::make_shared<PalettePrefixRecord>();
        record->sidecar = std::move(*sidecar);
        return record;
    }
};

class ScenePixelsBuilders final : public resources::ScenePixelsPresentation {
public:
    [[nodiscard]] std::expected<void, std::string> check_palette_group_pixels(
        const resources::PaletteGroups& groups) const override {
        // The pointer form of dynamic_cast gives null for another group type, which becomes a
        // failure here instead of an exception.
        const auto* g = dynamic_cast<const ScenePaletteGroups*>(&groups);
        if (!g) return std::unexpected(std::string(kNoGroups));
        return environment::check_palette_group_pixels(g->classes.size(), g->rgba, g->bound);
    }

    [[nodiscard]] std::expected<std::shared_ptr<const resources::PaletteImage>, std::string> palette_image(
        const resources::PaletteGroups& groups) const override {
        const auto* g = dynamic_cast<const ScenePaletteGroups*>(&groups);
        if (!g) return std::unexpected(std::string(kNoGroups));
        auto image = environment::palette_image(g->width, g->height, g->rgba, g->classes);
        if (!image) return std::unexpected(std::move(image.error()));
        auto out = std::make_shared<ScenePaletteImage>();
        out->width = g->width;
        out->height = g->height;
        out->image = std::move(*image);
        return out;
    }

    // Nearest-neighbour over the index plane; the palette is shared.
    [[nodiscard]] std::expected<std::shared_ptr<const resources::PaletteImage>, std::string> fit_palette_image(
        const std::shared_ptr<const resources::PaletteImage>& image, std::uint32_t width,
        std::uint32_t height) const override {
        const auto* source = dynamic_cast<const ScenePaletteImage*>(image.get());
        if (!source || !source->image) return std::unexpected(std::string("Missing checked palette recipient."));
        // An unchanged size returns the same shared object, with no new index plane.
        if (source->width == width && source->height == height) return image;
        const ui::IndexedPixels& from = *source->image->pixels;
        // Multiplied in 64 bits and checked before the vector is allocated, so an oversized
        // request costs no memory.
        if (std::uint64_t{width} * height > ui::IndexedPixels::kMaxPixels)
            return std::unexpected(std::string(ui::to_string(ui::IndexedImageError::ExceedsExtent)));
        std::vector<std::uint16_t> positions(std::size_t{width} * height);
        for (std::uint32_t y = 0; y < height; ++y)
            for (std::uint32_t x = 0; x < width; ++x) {
                // Scaling rounds down: from 4 source columns to 8, columns 0 to 7 read
                // 0,0,1,1,2,2,3,3. As x stays below width, sx stays below from.width. A zero width
                // never reaches this division because the loop body does not run.
                const std::uint64_t sx = std::uint64_t{x} * from.width / width;
                const std::uint64_t sy = std::uint64_t{y} * from.height / height;
                positions[std::size_t{y} * width + x] = from.index_at(static_cast<std::size_t>(sy * from.width + sx));
            }
        auto pixels = ui::IndexedPixels::from_u16(width, height, positions);
        if (!pixels) return std::unexpected(std::string(ui::to_string(pixels.error())));
        auto out = std::make_shared<ScenePaletteImage>();
        out->width = width;
        out->height = height;
        // The positions still number entries of the source palette, so the new image must carry
        // that same palette.
        out->image = std::make_shared<const environment::PaletteImage>(
            environment::PaletteImage{std::move(*pixels), source->image->palette});
        return out;
    }

private:
    static constexpr std::string_view kNoGroups = "Selected scene pixels have no registered device palette groups.";
};

}  // namespace

std::vector<std::uint32_t> ScenePalette::gradient_words() const {
    std::vector<std::uint32_t> words;
    for (const auto& c : gradient) words.push_back(color_word(c));
    return words;
}

std::uint32_t ScenePalette::water_word() const { return color_word(water); }

const resources::ThemeScenePresentation& theme_presentation() {
    // Created on the first call and kept until the program ends, so callers may hold the
    // reference. The object has no state to share.
    static const ThemeBuilders builders;
    return builders;
}

const resources::ScenePixelsPresentation& scene_pixels_presentation() {
    static const ScenePixelsBuilders builders;
    return builders;
}

// Returns null when the prefix holds its other alternative, a null pointer, another record type or
// no sidecar. The result points into the record, so it must not outlive the owner of that record.
const PaletteSidecar* palette_sidecar(const resources::ThemeSceneRecords& records) {
    const auto* prefix = std::get_if<std::shared_ptr<const resources::PalettePrefix>>(&records.palette_prefix);
    if (!prefix || !*prefix) return nullptr;
    const auto* record = dynamic_cast<const PalettePrefixRecord*>(prefix->get());
    return record && record->sidecar ? &*record->sidecar : nullptr;
}

const PaletteSidecar* palette_sidecar(const resources::ThemeScene& theme) {
    const auto* records = std::get_if<std::shared_ptr<const resources::ThemeSceneRecords>>(&theme);
    // The null test comes before the dereference, since the variant can hold an empty pointer.
    return records && *records ? palette_sidecar(**records) : nullptr;
}

}  // namespace kx::client::hotseat_match::presentation
