/*
 * Checks how a mono terrain drawing becomes the chooser's two-colour picture and how an editor
 * takes that picture over. The preview tests set single bits in blank images and look for soil at
 * those pixels and sky elsewhere. The adoption tests run adopt_chooser_image on a fake editor and
 * a context with a chosen texture limit, then read the editor's fields and the stored texture.
 * Both groups also cover sizes past the limits, where the outcome ranges from no change to an
 * adopted image without a texture.
 */
#include "kx/client/terrain_generation/chooser.hpp"

#include <atomic>

#include <gtest/gtest.h>

#include "kx/client/terrain_generation/adoption.hpp"
#include "kx/ui/input.hpp"

namespace kx::client::terrain_generation {
namespace {

// Sizes the buffer by stride, not by width, and unwraps the result unchecked, so it suits only
// dimensions that create accepts.
terrain::MonoImage blank(std::uint16_t w, std::uint16_t h) {
    return *terrain::MonoImage::create(w, h, std::vector<std::uint8_t>(terrain::MonoImage::stride_of(w) * h, 0));
}

TEST(ChooserPreview, SkyAndSoilWithTheCaption) {
    terrain::MonoImage image = blank(1920, 696);
    image.set_pixel(0, 0, true);
    // Column 9 lies in the second byte of its row and row 1 starts one stride in, so a slip in the
    // byte or row offset shows up here.
    image.set_pixel(9, 1, true);
    auto preview = chooser_preview(image, nullptr);
    ASSERT_TRUE(preview) << preview.error();
    const auto& p = *preview->picture;
    EXPECT_EQ(p.width, 1920);
    EXPECT_EQ(p.height, 696);
    EXPECT_EQ(p.caption,
              "Terrain chooser: 1920 × 696; flat sky #00a0ff and soil #663c00, retained LSB-first mono rows.");
    const auto px = [&](std::size_t x, std::size_t y) {
        // Four bytes per pixel, with rows following one another without padding.
        const std::uint8_t* q = p.pixels.data() + (y * 1920 + x) * 4;
        return std::array<std::uint8_t, 4>{q[0], q[1], q[2], q[3]};
    };
    EXPECT_EQ(px(0, 0), kChooserSoil);
    EXPECT_EQ(px(1, 0), kChooserSky);
    EXPECT_EQ(px(9, 1), kChooserSoil);
    EXPECT_EQ(px(1919, 695), kChooserSky);
}

// A width that is no whole number of bytes: each row's last pixels come from
// its own last byte, and every row starts on its own stride.
TEST(ChooserPreview, RowsEndingInsideAByteKeepTheirLastPixels) {
    terrain::MonoImage image = blank(13, 3);
    // With 13 columns a row needs two bytes. Column 12 is bit 4 of the second byte, counted from
    // the lowest bit, and column 8 is bit 0 of it.
    image.set_pixel(12, 0, true);
    image.set_pixel(0, 1, true);
    image.set_pixel(8, 2, true);
    auto preview = chooser_preview(image, nullptr);
    ASSERT_TRUE(preview) << preview.error();
    const auto& pixels = preview->picture->pixels;
    // 13 × 3 × 4 = 156 bytes: the padding bits of the mono rows must not turn into pixels.
    ASSERT_EQ(pixels.size(), 13u * 3 * 4);
    for (std::size_t y = 0; y < 3; ++y)
        for (std::size_t x = 0; x < 13; ++x) {
            const std::uint8_t* q = pixels.data() + (y * 13 + x) * 4;
            const bool soil = (x == 12 && y == 0) || (x == 0 && y == 1) || (x == 8 && y == 2);
            EXPECT_EQ((std::array<std::uint8_t, 4>{q[0], q[1], q[2], q[3]}), soil ? kChooserSoil : kChooserSky)
                << x << "," << y;
        }
}

TEST(ChooserPreview, BoundsAndCancellation) {
    // 4096 × 513 is 2,101,248 pixels and is refused, while 4096 × 512, exactly 2,097,152, is still
    // accepted.
    EXPECT_EQ(chooser_preview(blank(4096, 513), nullptr).error(),
              "Terrain chooser image exceeds the bounded preview dimensions.");
    EXPECT_TRUE(chooser_preview(blank(4096, 512), nullptr));
    std::atomic<bool> flag{true};
    EXPECT_EQ(chooser_preview(blank(8, 8), &flag).error(), "Loading cancelled. Previous resources retained.");
}

// Stands in for the editor with public members that a test sets beforehand and inspects
// afterwards. With its defaults the drawing is current, none is held, and the document supplies a
// blank 64 × 32 image.
class FakeEditor : public ChooserEditor {
public:
    bool current = true;
    terrain::SharedMonoImage held;
    terrain::MonoImage document = blank(64, 32);
    // Mutable because document_drawing is const yet has to count its calls.
    mutable int document_reads = 0;
    ChooserFields fields;

    bool drawing_current() const override { return current; }
    terrain::SharedMonoImage held_drawing() const override { return held; }
    terrain::MonoImage document_drawing() const override {
        ++document_reads;
        return document;
    }
    // Returns a reference, so what the adoption writes is visible in fields.
    ChooserFields& chooser() override { return fields; }
};

// The texture limit reaches the context through the raw input of a frame, so one frame is begun
// before the context is handed out.
ui::Context context_with_max_side(std::uint64_t side) {
    ui::Context ctx;
    ui::RawInput raw;
    raw.max_texture_side = side;
    ctx.begin_frame(raw);
    return ctx;
}

TEST(AdoptChooserImage, UploadsTheDrawingUnderTheChooserKeyName) {
    // The name spells out the sky and soil colours as RGBA bytes, 0, 160, 255, 255 and 102, 60, 0,
    // 255, so changing either colour also changes the name.
    EXPECT_EQ(chooser_texture_name(), "terrain-family-current-drawing-[1, 0, 0, 0, 0, 160, 255, 255, 102, 60, 0, 255]");
    FakeEditor editor;
    editor.document.set_pixel(3, 2, true);
    const ui::Context ctx = context_with_max_side(2048);
    adopt_chooser_image(editor, ctx);
    ASSERT_TRUE(editor.fields.chooser_image);
    EXPECT_EQ(*editor.fields.chooser_image, editor.document);
    EXPECT_TRUE(editor.fields.chooser_changed);
    ASSERT_TRUE(editor.fields.chooser_texture);
    EXPECT_EQ(editor.fields.chooser_texture->size(), (ui::ImageSize{64, 32}));
    {
        const auto textures = ctx.textures();
        // The read lock ends with this block, before the second adoption works with the same
        // context.
        const auto lock = textures->read();
        const ui::TextureMeta* meta = lock->meta(editor.fields.chooser_texture->id());
        ASSERT_NE(meta, nullptr);
        EXPECT_EQ(meta->name, chooser_texture_name());
        const auto colour = lock->retained(editor.fields.chooser_texture->id())->image.as_color();
        // Pixel (3, 2) of the 64-wide image, index 131, is the one set above.
        EXPECT_EQ(colour->pixels[2 * 64 + 3], ui::Color32::from_rgba(102, 60, 0, 255));
        EXPECT_EQ(colour->pixels[0], ui::Color32::from_rgba(0, 160, 255, 255));
    }
    EXPECT_TRUE(editor.fields.status.empty());

    // A held drawing is used as it is, without asking the document.
    FakeEditor held;
    held.held = std::make_shared<const terrain::MonoImage>(blank(16, 16));
    adopt_chooser_image(held, ctx);
    // Compares the pointers, so the adopted image must be the held object itself and not an equal
    // copy.
    EXPECT_EQ(held.fields.chooser_image, held.held);
    EXPECT_EQ(held.document_reads, 0);
}

TEST(AdoptChooserImage, LeavesTheChooserAloneOrReportsFailures) {
    FakeEditor none;
    none.current = false;
    adopt_chooser_image(none, context_with_max_side(2048));
    EXPECT_FALSE(none.fields.chooser_image);

    FakeEditor wide;
    // One pixel wider than the texture limit: nothing is adopted and no status is shown.
    wide.document = blank(2049, 8);
    adopt_chooser_image(wide, context_with_max_side(2048));
    EXPECT_FALSE(wide.fields.chooser_image);
    EXPECT_FALSE(wide.fields.chooser_changed);
    EXPECT_TRUE(wide.fields.status.empty());

    FakeEditor huge;
    // Fits the 8192 side limit but has too many pixels for a preview, so the failure comes after
    // the image has been adopted and is reported in the status.
    huge.document = blank(4096, 513);
    adopt_chooser_image(huge, context_with_max_side(8192));
    EXPECT_TRUE(huge.fields.chooser_image);  // adopted, but not uploaded
    EXPECT_TRUE(huge.fields.chooser_changed);
    EXPECT_FALSE(huge.fields.chooser_texture);
    EXPECT_EQ(huge.fields.status, "Terrain chooser image exceeds the bounded preview dimensions.");
}

}  // namespace
}  // namespace kx::client::terrain_generation
