// The steps of generation over a loaded theme, in the order the results depend
// on: shape, texture, masks, objects, cells, positions, compaction.
#include "kx/terrain/pipeline.hpp"

#include <algorithm>

#include "kx/base/check.hpp"
#include "kx/base/expected.hpp"
#include "kx/terrain/objects.hpp"

namespace kx::terrain {
namespace {

// Turns a request into a finished Output by running shape, texture, objects and positions over one
// shared plane. The shape comes either from a supplied drawing or from the outline generator; a
// request that isn't complete stops there and returns a preview without using the theme. Otherwise
// the plane, the masks, the cells and object_state go through the placing steps in turn, and each
// step builds on what the one before left in them.
constexpr std::uint32_t kDrawingShapeState = 0x2283EC54u;

// A null cells gives a mask of the same size with all bits clear; otherwise a bit is set where the
// cell value has 0x80 in it.
MonoImage cell_flag_mask(const Cells* cells) {
    auto created = MonoImage::create(kCellColumns, kCellRows,
                                     std::vector<std::uint8_t>(MonoImage::stride_of(kCellColumns) * kCellRows, 0));
    KX_CHECK(created.has_value(), "the cell grid's mask has a fixed valid size");
    MonoImage mask = std::move(*created);
    if (cells)
        for (std::int32_t y = 0; y < kCellRows; ++y)
            for (std::int32_t x = 0; x < kCellColumns; ++x)
                if (cells->at(x, y) & 0x80) mask.set_pixel(x, y, true);
    return mask;
}

[[nodiscard]] std::expected<Output, TerrainError> mono_preview(const IndexedPlane& plane, std::int32_t kind,
                                                               const GenerationParameters& parameters,
                                                               const ShapeResult& shape) {
    IndexedPlane source = plane;
    if (kind == kKindThumbnail) {
        // sample_thumbnail leaves its picture in the upper left 160 by 58 pixels, so the rest of
        // the plane is cut off before the mask is made.
        source = IndexedPlane::zeros(160, 58);
        for (std::uint32_t y = 0; y < 58; ++y)
            for (std::uint32_t x = 0; x < 160; ++x) source.at(x, y) = plane.at(x, y);
    }
    MonoImage collision = MonoImage::from_indexed(source);
    // No objects or positions are drawn in a preview, so material equals collision and the three
    // states are all the shape's.
    Output out{{},          collision,     collision,    cell_flag_mask(nullptr),
               {},          shape.outline, parameters,   shape.state,
               shape.state, shape.state,   std::nullopt, std::nullopt,
               kind,        shape.cavern};
    return out;
}

}  // namespace

[[nodiscard]] std::expected<Output, TerrainError> build_output(const GenerationRequest& request, const Theme* theme,
                                                               const PaletteTable* palette, JobContext& job) {
    if (request.short_roughness > 100 || request.long_roughness > 100 || request.object_amount > 100)
        return std::unexpected(TerrainError::PercentageRange);
    const bool drawing_kind = request.kind == kKindDrawing;
    // A drawing must be present exactly when the kind asks for one; a surplus drawing is an error
    // too.
    if ((request.drawing != nullptr) != drawing_kind) return std::unexpected(TerrainError::DrawingRequired);
    const bool complete = is_complete_kind(request.kind);
    if (complete) {
        if (theme == nullptr || palette == nullptr) return std::unexpected(TerrainError::UnsupportedTheme);
        KX_TRY(theme->validate());
    }

    IndexedPlane plane = IndexedPlane::zeros(kLandscapeWidth, kLandscapeHeight);
    GenerationParameters parameters;
    ShapeResult shape;
    if (drawing_kind) {
        const MonoImage& drawing = *request.drawing;
        if (drawing.width() != kLandscapeWidth || drawing.height() != kLandscapeHeight ||
            drawing.bits().size() != 167'040)
            return std::unexpected(TerrainError::DrawingRequired);
        for (std::uint32_t y = 0; y < kLandscapeHeight; ++y)
            for (std::uint32_t x = 0; x < kLandscapeWidth; ++x) plane.at(x, y) = drawing.pixel(x, y) ? 1 : 0;
        parameters = drawing_parameters();
        // No outline is generated for a drawing, so the state is a constant and the point list
        // stays empty.
        shape.state = kDrawingShapeState;
        shape.cavern = request.drawing_cavern;
    } else {
        parameters = generation_parameters(request.shape_seed, request.short_roughness, request.long_roughness);
        auto made = generate_landscape_mask(plane, parameters, request.kind,
                                            static_cast<std::uint32_t>(request.mantissa_bits), job);
        if (!made) return std::unexpected(made.error());
        shape = std::move(*made);
    }
    KX_TRY(job.checkpoint());
    if (!complete) return mono_preview(plane, request.kind, parameters, shape);

    // Taken before texturing, because the fringes clear ground along its edges; collision comes
    // after them and so follows the visible edge.
    MonoImage shape_mask = MonoImage::from_indexed(plane);
    KX_TRY(apply_land_texture(plane, *theme, job));
    MonoImage collision = MonoImage::from_indexed(plane);
    MonoImage material = collision;
    Cells cells;
    std::uint32_t object_state = request.object_seed;
    Masks masks{collision, material};
    if (auto s = place_objects(plane, masks, cells, theme->objects, request.object_amount, object_state, job); !s)
        return std::unexpected(s.error());
    const std::uint32_t after_objects = object_state;
    // Needed even after place_objects: reserved cells go back to what their pixels say, and with
    // an amount below 4 the cells were never classified.
    if (auto s = classify_cells(cells, plane, 0, 0, kCellColumns, kCellRows, job); !s)
        return std::unexpected(s.error());
    auto positions = place_starting_positions(plane, masks, cells, *theme, object_state, job);
    if (!positions) return std::unexpected(positions.error());
    MonoImage flags = cell_flag_mask(&cells);
    // Comes last, since the painting steps work in palette slots, which this replaces by packed
    // numbers.
    std::vector<Rgb> colours = paint::compact(plane, *palette);

    return Output{
        std::move(colours),       std::move(collision), std::move(material), std::move(flags), std::move(*positions),
        std::move(shape.outline), parameters,           shape.state,         after_objects,    object_state,
        std::move(shape_mask),    std::move(plane),     request.kind,        shape.cavern};
}

}  // namespace kx::terrain
