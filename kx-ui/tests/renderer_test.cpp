#include "kx/ui/gpu/renderer.hpp"

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "kx/ui/font/loaded_face.hpp"
#include "kx/ui/paint/indexed.hpp"

#include "recording_gpu.hpp"

namespace kx::ui {
namespace {

using gpu::recording::Gpu;

std::shared_ptr<const LoadedFace> shared_face() {
    static const auto face = [] {
        std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        return LoadedFace::from_bytes(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}));
    }();
    return face;
}

RendererOptions with_font() {
    return {[] { return shared_face(); }};
}

std::unique_ptr<Renderer> make(Gpu& gpu, gpu::TextureFormat format = gpu::TextureFormat::Bgra8Unorm) {
    auto r = Renderer::create(gpu.device, gpu.queue, format, with_font());
    EXPECT_TRUE(r.has_value()) << (r ? "" : r.error());
    gpu.log->calls.clear();
    return std::move(*r);
}

ImageDelta whole(std::size_t w, std::size_t h, TextureOptions o = TextureOptions::nearest()) {
    return {ImageData(ColorImage(ImageSize{w, h}, Color32::kWhite)), std::nullopt, o};
}
ImageDelta patch(std::size_t x, std::size_t y, std::size_t w, std::size_t h) {
    return {ImageData(ColorImage(ImageSize{w, h}, Color32::kBlack)), PixelPos{x, y}, TextureOptions::nearest()};
}

ClippedShape rect(Rect r, Rect clip) { return {clip, Shape::rect_filled(r, {}, Color32::kWhite)}; }

ClippedShape image(TextureId id, Rect r, Rect clip) {
    Mesh m;
    m.texture_id = id;
    m.add_rect_with_uv(r, {{0, 0}, {1, 1}}, Color32::kWhite);
    return {clip, Shape::mesh(std::move(m))};
}

constexpr Rect kScreen{{0, 0}, {100, 100}};

std::shared_ptr<const IndexedImage> indexed(std::uint32_t w, std::uint32_t h, std::vector<std::uint8_t> idx,
                                            std::vector<Color32> palette) {
    auto plane = IndexedPixels::from_full_u8_palette(w, h, idx).value();
    return std::make_shared<const IndexedImage>(IndexedImage::create(plane, std::move(palette)).value());
}

TEST(Renderer, CreationNeedsAFontAndSubstitutesTheTargetSwitch) {
    Gpu gpu;
    auto none = Renderer::create(gpu.device, gpu.queue, gpu::TextureFormat::Bgra8Unorm, {[] { return nullptr; }});
    ASSERT_FALSE(none.has_value());
    EXPECT_EQ(none.error(), "A readable system TrueType font is required for the native interface.");
    EXPECT_TRUE(gpu.log->calls.empty());

    Gpu plain;
    auto r = make(plain);
    ASSERT_EQ(plain.device->shader_sources.size(), 2u);
    EXPECT_EQ(plain.device->shader_sources[0].find("TARGET_SRGB"), std::string::npos);
    EXPECT_NE(plain.device->shader_sources[0].find("if (false)"), std::string::npos);
    EXPECT_FALSE(r->srgb_target());
    ASSERT_NE(r->entry(TextureKey::white()), nullptr);
    EXPECT_EQ(r->entry(TextureKey::white())->width, 1u);

    Gpu srgb;
    auto rs = make(srgb, gpu::TextureFormat::Bgra8UnormSrgb);
    EXPECT_NE(srgb.device->shader_sources[0].find("if (true)"), std::string::npos);
    EXPECT_TRUE(rs->srgb_target());
}

TEST(Renderer, WholeImagesReuseSameSizedTexturesAndRenewSamplersOnlyOnChange) {
    Gpu gpu;
    auto r = make(gpu);
    const auto id = TextureId::managed(1);
    r->update_texture_encoded(id, whole(4, 4));
    EXPECT_EQ(gpu.log->matching("create_texture"), std::vector<std::string>{"create_texture native image 4x4"});
    EXPECT_EQ(gpu.log->matching("write_texture").size(), 1u);
    gpu.log->calls.clear();

    r->update_texture_encoded(id, whole(4, 4));
    EXPECT_TRUE(gpu.log->matching("create_texture").empty());
    EXPECT_TRUE(gpu.log->matching("create_bind_group").empty());
    EXPECT_EQ(gpu.log->matching("write_texture").size(), 1u);

    r->update_texture_encoded(id, whole(4, 4, TextureOptions::linear()));
    EXPECT_EQ(gpu.log->matching("create_bind_group").size(), 1u);
    EXPECT_EQ(r->entry(TextureKey::texture(id))->options, TextureOptions::linear());

    r->update_texture_encoded(id, whole(5, 4));
    EXPECT_EQ(gpu.log->matching("create_texture"), std::vector<std::string>{"create_texture native image 5x4"});

    r->free_texture(id);
    EXPECT_EQ(r->entry(TextureKey::texture(id)), nullptr);
    r->free_texture(TextureId::managed(99));  // unknown identities are ignored
}

TEST(Renderer, OversizedTexturesAreNeverInstalledAndTheirMeshesSkip) {
    gpu::Limits limits;
    limits.max_texture_dimension_2d = 64;
    Gpu gpu(limits);
    auto r = make(gpu);
    r->update_texture_encoded(TextureId::managed(1), whole(65, 1));
    r->update_texture_encoded(TextureId::managed(2), whole(64, 1));
    EXPECT_EQ(r->entry(TextureKey::texture(TextureId::managed(1))), nullptr);
    ASSERT_NE(r->entry(TextureKey::texture(TextureId::managed(2))), nullptr);

    const std::vector<ClippedShape> shapes{image(TextureId::managed(1), {{0, 0}, {10, 10}}, kScreen),
                                           image(TextureId::managed(2), {{0, 0}, {10, 10}}, kScreen)};
    r->update_buffers(shapes, {100, 100, 1.0f});
    EXPECT_EQ(r->draws().size(), 2u);
    gpu.log->calls.clear();
    gpu::recording::FakeRenderPass pass(*gpu.log);
    r->render(pass);
    EXPECT_EQ(gpu.log->matching("draw"), std::vector<std::string>{"draw 6 6"});
}

TEST(Renderer, PatchesMustFitAnExistingTexture) {
    Gpu gpu;
    auto r = make(gpu);
    r->update_texture_encoded(TextureId::managed(1), patch(0, 0, 1, 1));  // no texture yet
    EXPECT_TRUE(gpu.log->calls.empty());
    r->update_texture_encoded(TextureId::managed(1), whole(12, 12));
    r->update_texture_encoded(TextureId::managed(2), whole(15, 15));
    gpu.log->calls.clear();
    r->update_texture_encoded(TextureId::managed(1), patch(10, 10, 5, 5));
    EXPECT_TRUE(gpu.log->matching("write_texture").empty());
    r->update_texture_encoded(TextureId::managed(2), patch(10, 10, 5, 5));
    EXPECT_EQ(gpu.log->matching("write_texture"), std::vector<std::string>{"write_texture native image 10 10 5x5"});
}

TEST(Renderer, VertexBufferGrowsByPowersOfTwoAndNeverShrinks) {
    Gpu gpu;
    auto r = make(gpu);
    Mesh big;
    for (std::uint32_t i = 0; i < 999; ++i) {
        big.vertices.push_back({{1, 1}, {}, Color32::kWhite});
        big.indices.push_back(i);
    }
    r->update_buffers(std::vector<ClippedShape>{{kScreen, Shape::mesh(big)}}, {100, 100, 1.0f});
    EXPECT_EQ(r->vertices().size() * sizeof(GpuVertex), 19'980u);
    EXPECT_EQ(r->vertex_capacity(), 32'768u);
    EXPECT_EQ(gpu.log->matching("create_buffer native draw vertices"),
              std::vector<std::string>{"create_buffer native draw vertices 32768"});
    gpu.log->calls.clear();

    Mesh small;
    small.vertices = {{{1, 1}, {}, Color32::kWhite}, {{2, 1}, {}, Color32::kWhite}, {{2, 2}, {}, Color32::kWhite}};
    small.indices = {0, 1, 2};
    r->update_buffers(std::vector<ClippedShape>{{kScreen, Shape::mesh(small)}}, {100, 100, 1.0f});
    EXPECT_EQ(r->vertex_capacity(), 32'768u);
    EXPECT_TRUE(gpu.log->matching("create_buffer").empty());
    EXPECT_EQ(gpu.log->matching("write_buffer"), std::vector<std::string>{"write_buffer native draw vertices 0 60"});
}

TEST(Renderer, EmptyScreenDrawsNothingButCountsTheFrame) {
    Gpu gpu;
    auto r = make(gpu);
    const std::vector<ClippedShape> shapes{rect({{0, 0}, {10, 10}}, kScreen)};
    r->update_buffers(shapes, {100, 0, 1.0f});
    EXPECT_EQ(r->frame(), 1u);
    EXPECT_TRUE(r->draws().empty());
    EXPECT_TRUE(gpu.log->calls.empty());
    r->update_buffers(shapes, {100, 100, std::numeric_limits<float>::quiet_NaN()});
    EXPECT_EQ(r->frame(), 2u);
    EXPECT_TRUE(r->draws().empty());
}

TEST(Renderer, ScissorsAreClampedAndOffScreenClipsDropTheirShapes) {
    Gpu gpu;
    auto r = make(gpu);
    const std::vector<ClippedShape> shapes{rect({{0, 0}, {10, 10}}, {{200, 200}, {300, 300}}),
                                           rect({{0, 0}, {10, 10}}, {{-5, 10.2f}, {20.5f, 500}})};
    r->update_buffers(shapes, {100, 80, 2.0f});
    ASSERT_EQ(r->draws().size(), 1u);
    EXPECT_EQ(r->draws()[0].scissor, (gpu::ScissorRect{0, 20, 41, 60}));
    // Positions are in clip space over the screen in points (50 x 40).
    EXPECT_FLOAT_EQ(r->vertices()[0].x, -1.0f);
    EXPECT_FLOAT_EQ(r->vertices()[0].y, 1.0f);
    EXPECT_FLOAT_EQ(r->vertices()[2].x, 10.0f / 50.0f * 2.0f - 1.0f);
    EXPECT_FLOAT_EQ(r->vertices()[2].y, 1.0f - 10.0f / 40.0f * 2.0f);
}

TEST(Renderer, DrawsMergeWhileKeyAndScissorStay) {
    Gpu gpu;
    auto r = make(gpu);
    r->update_texture_encoded(TextureId::managed(1), whole(2, 2));
    r->update_texture_encoded(TextureId::managed(2), whole(2, 2, {TextureFilter::Sharp, TextureFilter::Nearest, {}}));
    const Rect other{{0, 0}, {50, 50}};
    const std::vector<ClippedShape> shapes{rect({{0, 0}, {10, 10}}, kScreen),
                                           rect({{10, 0}, {20, 10}}, kScreen),
                                           rect({{20, 0}, {30, 10}}, other),
                                           image(TextureId::managed(1), {{0, 0}, {5, 5}}, other),
                                           image(TextureId::managed(1), {{5, 0}, {9, 5}}, other),
                                           image(TextureId::managed(2), {{0, 0}, {5, 5}}, other),
                                           image(TextureId::white(), {{0, 0}, {5, 5}}, other)};
    r->update_buffers(shapes, {100, 100, 1.0f});
    ASSERT_EQ(r->draws().size(), 5u);
    EXPECT_EQ(r->draws()[0].end, 12u);
    EXPECT_EQ(r->draws()[1].key, TextureKey::white());
    EXPECT_EQ(r->draws()[2].key, TextureKey::texture(TextureId::managed(1)));
    EXPECT_EQ(r->draws()[2].end - r->draws()[2].first, 12u);
    EXPECT_EQ(r->draws()[4].key, TextureKey::white());

    gpu.log->calls.clear();
    gpu::recording::FakeRenderPass pass(*gpu.log);
    r->render(pass);
    // The pipeline is set only when it changes: straight, sharp, straight.
    EXPECT_EQ(gpu.log->matching("set_pipeline"),
              (std::vector<std::string>{"set_pipeline native straight-alpha drawing",
                                        "set_pipeline native sharp pixel-art drawing",
                                        "set_pipeline native straight-alpha drawing"}));
    EXPECT_EQ(gpu.log->matching("set_scissor"),
              (std::vector<std::string>{"set_scissor 0 0 100 100", "set_scissor 0 0 50 50", "set_scissor 0 0 50 50",
                                        "set_scissor 0 0 50 50", "set_scissor 0 0 50 50"}));
    EXPECT_EQ(gpu.log->matching("draw").size(), 5u);
}

TEST(IndexedExpansion, UnchangedImagesQueueNothing) {
    Gpu gpu;
    auto r = make(gpu);
    const auto img = indexed(9, 9, std::vector<std::uint8_t>(81, 3), std::vector<Color32>(256, Color32::kWhite));
    const ImageDelta d{ImageData(img), std::nullopt, TextureOptions::nearest()};
    r->update_texture_encoded(TextureId::managed(1), d);
    r->update_texture_encoded(TextureId::managed(1), d);
    EXPECT_EQ(r->queued_expansions(), 1u);
    EXPECT_EQ(gpu.log->matching("create_texture"),
              std::vector<std::string>{"create_texture expanded indexed image 9x9"});
    r->flush_indexed();
    EXPECT_EQ(gpu.log->matching("dispatch"), std::vector<std::string>{"dispatch 2 2 1"});
    EXPECT_EQ(gpu.log->submits, 1u);
    r->flush_indexed();  // nothing queued: nothing submitted
    EXPECT_EQ(gpu.log->submits, 1u);
}

TEST(IndexedExpansion, PaletteChangesWriteOnlyThePalette) {
    Gpu gpu;
    auto r = make(gpu);
    auto plane = IndexedPixels::from_full_u8_palette(1920, 696, std::vector<std::uint8_t>(1920 * 696, 1)).value();
    std::vector<Color32> palette(256, Color32::kBlack);
    const auto first = std::make_shared<const IndexedImage>(IndexedImage::create(plane, palette).value());
    r->update_texture_encoded(TextureId::managed(1), {ImageData(first), std::nullopt, {}});
    palette[7] = Color32::kWhite;
    const auto second = std::make_shared<const IndexedImage>(IndexedImage::create(plane, palette).value());
    gpu.log->calls.clear();
    r->update_texture_encoded(TextureId::managed(1), {ImageData(second), std::nullopt, {}});
    EXPECT_EQ(r->last_expansion().index_bytes, 0u);
    EXPECT_EQ(r->last_expansion().palette_bytes, 1024u);
    EXPECT_EQ(gpu.log->matching("write_buffer"), std::vector<std::string>{"write_buffer mutable byte palette 0 1024"});
    EXPECT_TRUE(gpu.log->matching("create_").empty());
}

TEST(IndexedExpansion, ChangedIndicesAreWrittenInWholeGranules) {
    Gpu gpu;
    auto r = make(gpu);
    std::vector<std::uint8_t> idx(100 * 100, 0);
    const std::vector<Color32> palette(256, Color32::kWhite);
    r->update_texture_encoded(TextureId::managed(1), {ImageData(indexed(100, 100, idx, palette)), std::nullopt, {}});
    idx[5] = 9;
    idx[9000] = 9;  // in the third granule, which is cut at 10,000 bytes
    gpu.log->calls.clear();
    r->update_texture_encoded(TextureId::managed(1), {ImageData(indexed(100, 100, idx, palette)), std::nullopt, {}});
    EXPECT_EQ(gpu.log->matching("write_buffer retained"),
              (std::vector<std::string>{"write_buffer retained packed indices 0 4096",
                                        "write_buffer retained packed indices 8192 1808"}));
    EXPECT_EQ(r->last_expansion().index_bytes, 4096u + 1808u);
}

TEST(IndexedExpansion, TexturesShowingOnePlaneShareItsBufferUntilOneChanges) {
    Gpu gpu;
    auto r = make(gpu);
    auto plane = IndexedPixels::from_full_u8_palette(4, 4, std::vector<std::uint8_t>(16, 1)).value();
    const std::vector<Color32> palette(256, Color32::kWhite);
    const auto shared = std::make_shared<const IndexedImage>(IndexedImage::create(plane, palette).value());
    r->update_texture_encoded(TextureId::managed(1), {ImageData(shared), std::nullopt, {}});
    r->update_texture_encoded(TextureId::managed(2), {ImageData(shared), std::nullopt, {}});
    EXPECT_EQ(gpu.log->matching("create_buffer_init retained").size(), 1u);
    const auto* a = r->entry(TextureKey::texture(TextureId::managed(1)));
    const auto* b = r->entry(TextureKey::texture(TextureId::managed(2)));
    EXPECT_EQ(a->indexed->indices, b->indexed->indices);

    gpu.log->calls.clear();
    r->update_texture_encoded(TextureId::managed(2),
                              {ImageData(indexed(4, 4, std::vector<std::uint8_t>(16, 2), palette)), std::nullopt, {}});
    EXPECT_EQ(gpu.log->matching("create_buffer_init retained").size(), 1u);
    EXPECT_TRUE(gpu.log->matching("write_buffer retained").empty());  // the shared buffer stays untouched
    EXPECT_NE(a->indexed->indices, r->entry(TextureKey::texture(TextureId::managed(2)))->indexed->indices);
    EXPECT_EQ(a->indexed->plane, plane);
}

TEST(IndexedExpansion, ColourPatchOverAnExpansionForcesTheNextExpansion) {
    Gpu gpu;
    auto r = make(gpu);
    const auto img = indexed(4, 4, std::vector<std::uint8_t>(16, 1), std::vector<Color32>(256, Color32::kWhite));
    const ImageDelta d{ImageData(img), std::nullopt, {}};
    r->update_texture_encoded(TextureId::managed(1), d);
    r->update_texture_encoded(TextureId::managed(1), patch(1, 1, 2, 2));
    // The patch flushed the queued expansion first, so it lands on top of it.
    EXPECT_EQ(gpu.log->submits, 1u);
    EXPECT_EQ(gpu.log->matching("write_texture"),
              std::vector<std::string>{"write_texture expanded indexed image 1 1 2x2"});
    r->update_texture_encoded(TextureId::managed(1), d);
    EXPECT_EQ(r->queued_expansions(), 1u);
    r->update_texture_encoded(TextureId::managed(1), ImageDelta{ImageData(img), PixelPos{0, 0}, {}});
    EXPECT_EQ(r->queued_expansions(), 1u);  // indexed patches are ignored
}

}  // namespace
}  // namespace kx::ui
