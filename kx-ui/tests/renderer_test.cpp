#include "kx/ui/gpu/renderer.hpp"

#include <array>
#include <cmath>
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

// One damaged rectangle that holds `inner` and lies within two pixels of it
// (a triangle's pixels reach one pixel further, rounded outwards).
void expect_one_around(const std::vector<gpu::ScissorRect>& rects, const gpu::ScissorRect& inner) {
    ASSERT_EQ(rects.size(), 1u);
    const gpu::ScissorRect& r = rects[0];
    EXPECT_LE(r.x, inner.x);
    EXPECT_LE(r.y, inner.y);
    EXPECT_GE(r.x + r.width, inner.x + inner.width);
    EXPECT_GE(r.y + r.height, inner.y + inner.height);
    EXPECT_GE(r.x + 2, inner.x);
    EXPECT_GE(r.y + 2, inner.y);
    EXPECT_LE(r.x + r.width, inner.x + inner.width + 2);
    EXPECT_LE(r.y + r.height, inner.y + inner.height + 2);
}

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
    // The pipeline is set only when it changes: opaque flat colour (white on
    // white), opaque (the image), sharp, opaque flat colour (the white image).
    EXPECT_EQ(gpu.log->matching("set_pipeline"),
              (std::vector<std::string>{"set_pipeline native opaque flat-colour drawing",
                                        "set_pipeline native opaque drawing",
                                        "set_pipeline native sharp pixel-art drawing",
                                        "set_pipeline native opaque flat-colour drawing"}));
    EXPECT_EQ(gpu.log->matching("set_scissor"),
              (std::vector<std::string>{"set_scissor 0 0 100 100", "set_scissor 0 0 50 50", "set_scissor 0 0 50 50",
                                        "set_scissor 0 0 50 50", "set_scissor 0 0 50 50"}));
    EXPECT_EQ(gpu.log->matching("draw").size(), 5u);
}

ClippedShape image_uv(TextureId id, Rect r, Rect uv) {
    Mesh m;
    m.texture_id = id;
    m.add_rect_with_uv(r, uv, Color32::kWhite);
    return {kScreen, Shape::mesh(std::move(m))};
}

TEST(Renderer, PixelArtOnWholeTexelsSamplesNearest) {
    // An opaque 4x2 pixel-art texture: on whole device pixels per texel, on
    // the pixel grid, it draws with the plain (here opaque) pipeline through
    // a nearest sampler.
    const Rect all{{0, 0}, {1, 1}};
    const Rect mirrored{{1, 0}, {0, 1}};
    struct Case {
        const char* what;
        Rect rect;
        Rect uv;
        float ppp;
        bool whole;
    };
    const Case cases[] = {
        {"one pixel a texel", {{10, 20}, {14, 22}}, all, 1.0f, true},
        {"three pixels a texel", {{3, 5}, {15, 11}}, all, 1.0f, true},
        {"mirrored", {{10, 20}, {14, 22}}, mirrored, 1.0f, true},
        {"two device pixels a point", {{10, 20}, {14, 22}}, all, 2.0f, true},
        {"half a texel a point on a 1.5 scale", {{10, 20}, {12, 21}}, all, 1.5f, false},
        {"off the grid by a third", {{10.33f, 20}, {14.33f, 22}}, all, 1.0f, false},
        {"2.5 pixels a texel", {{0, 0}, {10, 5}}, all, 1.0f, false},
        {"stretched on one axis", {{0, 0}, {4, 3}}, all, 1.0f, false},
    };
    for (const Case& c : cases) {
        Gpu gpu;
        auto r = make(gpu);
        r->update_texture_encoded(TextureId::managed(1),
                                  whole(4, 2, {TextureFilter::Sharp, TextureFilter::Nearest, {}}));
        r->update_buffers(std::vector<ClippedShape>{image_uv(TextureId::managed(1), c.rect, c.uv)}, {200, 200, c.ppp});
        ASSERT_EQ(r->draws().size(), 1u) << c.what;
        EXPECT_EQ(r->draws()[0].whole_texels, c.whole) << c.what;
        gpu.log->calls.clear();
        gpu::recording::FakeRenderPass pass(*gpu.log);
        r->render(pass);
        EXPECT_EQ(gpu.log->matching("set_pipeline"),
                  std::vector<std::string>{c.whole ? "set_pipeline native opaque drawing"
                                                   : "set_pipeline native sharp pixel-art drawing"})
            << c.what;
    }

    // A draw that merges a whole run with one off the grid stays pixel art;
    // a change of sampling drops the nearest binding until it is needed again.
    Gpu gpu;
    auto r = make(gpu);
    const TextureId id = TextureId::managed(1);
    r->update_texture_encoded(id, whole(4, 2, {TextureFilter::Sharp, TextureFilter::Nearest, {}}));
    r->update_buffers(
        std::vector<ClippedShape>{image_uv(id, {{0, 0}, {4, 2}}, all), image_uv(id, {{10.5f, 0}, {14.5f, 2}}, all)},
        {200, 200, 1.0f});
    ASSERT_EQ(r->draws().size(), 1u);
    EXPECT_FALSE(r->draws()[0].whole_texels);
    r->update_buffers(std::vector<ClippedShape>{image_uv(id, {{0, 0}, {4, 2}}, all)}, {200, 200, 1.0f});
    EXPECT_NE(r->entry(TextureKey::texture(id))->nearest_bind_group, nullptr);
    r->update_texture_encoded(id, whole(4, 2, {TextureFilter::Sharp, TextureFilter::Linear, {}}));
    EXPECT_EQ(r->entry(TextureKey::texture(id))->nearest_bind_group, nullptr);
}

TEST(Renderer, OpaqueBlackBeforeAnythingElseIsLeftToTheClear) {
    const auto solid = [](Rect rect, Color32 color) {
        return ClippedShape{kScreen, Shape::rect_filled(rect, {}, color)};
    };
    const Color32 black{0, 0, 0, 255};
    Gpu gpu;
    auto r = make(gpu);
    EXPECT_EQ(r->clear_color().r, 0.0);
    EXPECT_EQ(r->clear_color().a, 1.0);
    r->update_texture_encoded(TextureId::managed(1), whole(2, 2));
    r->update_buffers(std::vector<ClippedShape>{solid({{0, 0}, {100, 80}}, black),
                                                image(TextureId::managed(1), {{0, 0}, {5, 5}}, kScreen),
                                                solid({{0, 0}, {10, 10}}, black)},
                      {100, 100, 1.0f});
    ASSERT_EQ(r->draws().size(), 2u) << "only the black drawn over nothing goes";
    EXPECT_EQ(r->draws()[0].key, TextureKey::texture(TextureId::managed(1)));
    EXPECT_EQ(r->draws()[1].key, TextureKey::white());
    // Black beside what was drawn, not over it, goes too; touching it stays.
    r->update_texture_encoded(TextureId::managed(2), whole(2, 2));
    r->update_buffers(std::vector<ClippedShape>{image(TextureId::managed(1), {{0, 0}, {5, 5}}, kScreen),
                                                solid({{5, 0}, {10, 5}}, black),
                                                image(TextureId::managed(2), {{50, 50}, {55, 55}}, kScreen),
                                                solid({{20, 20}, {30, 30}}, black)},
                      {100, 100, 1.0f});
    ASSERT_EQ(r->draws().size(), 3u);
    EXPECT_EQ(r->vertices()[r->draws()[1].first].x, -0.9f) << "the black that touches the image at x = 5";

    // Translucent black is drawn. Black opening a draw that goes on in
    // another colour leaves the rest of the draw.
    r->update_buffers(std::vector<ClippedShape>{solid({{0, 0}, {100, 80}}, Color32{0, 0, 0, 128})}, {100, 100, 1.0f});
    EXPECT_EQ(r->draws().size(), 1u);
    r->update_buffers(
        std::vector<ClippedShape>{solid({{0, 0}, {100, 80}}, black), solid({{0, 0}, {10, 10}}, Color32{40, 0, 0, 255})},
        {100, 100, 1.0f});
    ASSERT_EQ(r->draws().size(), 1u);
    EXPECT_EQ(r->draws()[0].end - r->draws()[0].first, 6u);
    EXPECT_EQ(r->vertices()[r->draws()[0].first].color, (Color32{40, 0, 0, 255}));

    // On an sRGB target the black is drawn as before.
    Gpu srgb;
    auto rs = make(srgb, gpu::TextureFormat::Bgra8UnormSrgb);
    rs->update_buffers(std::vector<ClippedShape>{solid({{0, 0}, {100, 80}}, black)}, {100, 100, 1.0f});
    EXPECT_EQ(rs->draws().size(), 1u);
}

TEST(Renderer, LargeSolidRectangleOverNothingBecomesTheClear) {
    const auto solid = [](Rect rect, Color32 color, Rect clip = kScreen) {
        return ClippedShape{clip, Shape::rect_filled(rect, {}, color)};
    };
    const Color32 blue{18, 29, 46, 255};
    // The pixel boxes of the frame's draws, in order, and their colours.
    const auto boxes = [](const Renderer& r) {
        std::vector<std::array<float, 4>> out;
        for (const Draw& d : r.draws()) {
            float l = 1e9f, t = 1e9f, rt = -1e9f, b = -1e9f;
            for (std::uint32_t i = d.first; i < d.end; ++i) {
                const GpuVertex& v = r.vertices()[i];
                l = std::min(l, (v.x + 1) * 50), rt = std::max(rt, (v.x + 1) * 50);
                t = std::min(t, (1 - v.y) * 50), b = std::max(b, (1 - v.y) * 50);
            }
            out.push_back({std::round(l), std::round(t), std::round(rt), std::round(b)});
        }
        return out;
    };
    Gpu gpu;
    auto r = make(gpu);
    r->update_texture_encoded(TextureId::managed(1), whole(2, 2));
    const ClippedShape top_label = image(TextureId::managed(1), {{0, 0}, {5, 5}}, kScreen);

    // The world's backdrop below a bar: the bar is drawn black around it, then
    // the rest in order; the clear takes the backdrop's colour.
    r->update_buffers(std::vector<ClippedShape>{top_label, solid({{0, 10}, {100, 100}}, blue),
                                                solid({{10, 20}, {20, 30}}, Color32::kWhite)},
                      {100, 100, 1.0f});
    EXPECT_NEAR(r->clear_color().r, 18 / 255.0, 1e-9);
    EXPECT_NEAR(r->clear_color().b, 46 / 255.0, 1e-9);
    EXPECT_EQ(r->clear_color().a, 1.0);
    using Box = std::array<float, 4>;
    EXPECT_EQ(boxes(*r), (std::vector<Box>{{0, 0, 100, 10}, {0, 0, 5, 5}, {10, 20, 20, 30}}));
    EXPECT_EQ(r->vertices()[r->draws()[0].first].color, (Color32{0, 0, 0, 255}));
    EXPECT_TRUE(r->draws()[0].opaque);

    // Inside a draw of solid colours, the backdrop splits it: what came before
    // it in the draw stays before, the rest after.
    r->update_buffers(
        std::vector<ClippedShape>{solid({{0, 0}, {5, 5}}, Color32::kWhite), solid({{0, 10}, {100, 100}}, blue),
                                  solid({{10, 20}, {20, 30}}, Color32::kWhite)},
        {100, 100, 1.0f});
    EXPECT_EQ(boxes(*r), (std::vector<Box>{{0, 0, 100, 10}, {0, 0, 5, 5}, {10, 20, 20, 30}}));
    EXPECT_EQ(r->clear_color().r, 18 / 255.0);
    // Over a solid drawn before it in the same draw, it is drawn as it stands.
    r->update_buffers(
        std::vector<ClippedShape>{solid({{0, 10}, {5, 15}}, Color32::kWhite), solid({{0, 10}, {100, 100}}, blue)},
        {100, 100, 1.0f});
    EXPECT_EQ(r->draws().size(), 1u);
    EXPECT_EQ(r->clear_color().r, 0.0);

    // Clipped by its scissor, the backdrop leaves black on all four sides.
    r->update_buffers(std::vector<ClippedShape>{solid({{0, 0}, {100, 100}}, blue, {{10, 20}, {90, 70}})},
                      {100, 100, 1.0f});
    EXPECT_EQ(boxes(*r), (std::vector<Box>{{0, 0, 100, 20}, {0, 70, 100, 100}, {0, 20, 10, 70}, {90, 20, 100, 70}}));

    // Each of these is drawn as it stands, with the clear left black.
    struct Case {
        const char* what;
        std::vector<ClippedShape> shapes;
        float ppp;
    };
    const Case kept[] = {
        {"over something drawn before", {top_label, solid({{0, 0}, {100, 100}}, blue)}, 1.0f},
        {"under a quarter of the screen", {solid({{0, 0}, {40, 60}}, blue)}, 1.0f},
        {"translucent", {solid({{0, 0}, {100, 100}}, Color32{18, 29, 46, 200})}, 1.0f},
        {"off the pixel grid", {solid({{0, 0.25f}, {100, 100}}, blue)}, 1.0f},
        {"off the grid in device pixels", {solid({{0, 0}, {66.5f, 100}}, blue)}, 1.5f},
        {"textured", {image(TextureId::managed(1), {{0, 0}, {100, 100}}, kScreen)}, 1.0f},
    };
    for (const Case& c : kept) {
        r->update_buffers(c.shapes, {100, 100, c.ppp});
        EXPECT_EQ(r->draws().size(), c.shapes.size()) << c.what;
        EXPECT_EQ(r->clear_color().r, 0.0) << c.what;
    }
    // Rounded corners are not a rectangle of two triangles.
    r->update_buffers(
        std::vector<ClippedShape>{{kScreen, Shape::rect_filled({{0, 0}, {100, 100}}, CornerRadius::same(8), blue)}},
        {100, 100, 1.0f});
    EXPECT_EQ(r->clear_color().r, 0.0);

    // On an sRGB target the clear stays black.
    Gpu srgb;
    auto rs = make(srgb, gpu::TextureFormat::Bgra8UnormSrgb);
    rs->update_buffers(std::vector<ClippedShape>{solid({{0, 0}, {100, 100}}, blue)}, {100, 100, 1.0f});
    EXPECT_EQ(rs->draws().size(), 1u);
    EXPECT_EQ(rs->clear_color().r, 0.0);
}

// A 256 x 256 picture of 32 x 32 blocks by columns: transparent left of x =
// 64, opaque to x = 128, then opaque but for one translucent texel a block.
ColorImage banded_picture() {
    ColorImage image(ImageSize{256, 256}, Color32::kWhite);
    for (std::size_t y = 0; y < 256; ++y) {
        for (std::size_t x = 0; x < 256; ++x) {
            Color32& c = image.pixels[y * 256 + x];
            c = Color32{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7, 255};
            if (x < 64) c.a = 0;
            if (x >= 128 && x % 32 == 5 && y % 32 == 9) c.a = 128;
        }
    }
    return image;
}

TEST(Renderer, LargePixelArtDrawsOnlyItsVisibleBlocksAndBlendsOnlyWhereItMust) {
    const TextureId id = TextureId::managed(1);
    const TextureOptions sharp{TextureFilter::Sharp, TextureFilter::Nearest, {}};
    Gpu gpu;
    auto r = make(gpu);
    r->update_texture_encoded(id, {ImageData(banded_picture()), std::nullopt, sharp});
    // The device-pixel x ranges of a draw's quads.
    const auto spans = [&](const Draw& d) {
        std::vector<std::pair<float, float>> out;
        for (std::uint32_t i = d.first; i + 5 < d.end; i += 6) {
            float l = 1e9f, rt = -1e9f;
            for (std::uint32_t k = i; k < i + 6; ++k) {
                l = std::min(l, std::round((r->vertices()[k].x + 1) * 150));
                rt = std::max(rt, std::round((r->vertices()[k].x + 1) * 150));
            }
            out.emplace_back(l, rt);
        }
        return out;
    };
    const Rect clip{{0, 0}, {300, 300}};
    r->update_buffers(std::vector<ClippedShape>{image(id, {{10, 20}, {266, 276}}, clip)}, {300, 300, 1.0f});
    ASSERT_EQ(r->draws().size(), 2u);
    EXPECT_TRUE(r->draws()[0].opaque);
    EXPECT_TRUE(r->draws()[0].whole_texels);
    EXPECT_EQ(spans(r->draws()[0]), (std::vector<std::pair<float, float>>(8, {74, 138}))) << "one quad a block row";
    EXPECT_FALSE(r->draws()[1].opaque);
    EXPECT_EQ(spans(r->draws()[1]), (std::vector<std::pair<float, float>>(8, {138, 266})));
    // Each quad keeps the texels it shows: x = 74 is texel 64.
    EXPECT_FLOAT_EQ(r->vertices()[r->draws()[0].first].u, 64.0f / 256.0f);

    // Mirrored, the opaque columns land on the other side.
    Mesh mirrored;
    mirrored.texture_id = id;
    mirrored.add_rect_with_uv({{10, 20}, {266, 276}}, {{1, 0}, {0, 1}}, Color32::kWhite);
    r->update_buffers(std::vector<ClippedShape>{{clip, Shape::mesh(std::move(mirrored))}}, {300, 300, 1.0f});
    ASSERT_EQ(r->draws().size(), 2u);
    EXPECT_EQ(spans(r->draws()[0]), (std::vector<std::pair<float, float>>(8, {138, 202})));
    // A translucent colour blends the opaque blocks too; the scissor drops
    // the rows it hides.
    Mesh faded;
    faded.texture_id = id;
    faded.add_rect_with_uv({{10, 20}, {266, 276}}, {{0, 0}, {1, 1}}, Color32{255, 255, 255, 200});
    r->update_buffers(std::vector<ClippedShape>{{{{0, 0}, {300, 84}}, Shape::mesh(std::move(faded))}},
                      {300, 300, 1.0f});
    ASSERT_EQ(r->draws().size(), 1u);
    EXPECT_EQ(spans(r->draws()[0]),
              (std::vector<std::pair<float, float>>{{74, 138}, {138, 266}, {74, 138}, {138, 266}}));

    // A patch makes the blocks it touches mixed: the transparent block row
    // at y 0..32 comes back for the first two blocks.
    r->update_texture_encoded(id, {ImageData(ColorImage(ImageSize{40, 1}, Color32::kWhite)), PixelPos{0, 3}, sharp});
    r->update_buffers(std::vector<ClippedShape>{image(id, {{10, 20}, {266, 276}}, clip)}, {300, 300, 1.0f});
    ASSERT_EQ(r->draws().size(), 2u);
    EXPECT_EQ(spans(r->draws()[1]).front(), (std::pair<float, float>{10, 74}));

    // Nearest sampling shows single texels as well, and splits alike.
    r->update_texture_encoded(id, {ImageData(banded_picture()), std::nullopt, TextureOptions::nearest()});
    r->update_buffers(std::vector<ClippedShape>{image(id, {{10, 20}, {266, 276}}, clip)}, {300, 300, 1.0f});
    ASSERT_EQ(r->draws().size(), 2u);
    EXPECT_TRUE(r->draws()[0].opaque);
    EXPECT_EQ(spans(r->draws()[0]), (std::vector<std::pair<float, float>>(8, {74, 138})));
    r->update_texture_encoded(id, {ImageData(banded_picture()), std::nullopt, sharp});

    // Off whole texels, or small, a picture is drawn as one quad.
    r->update_buffers(std::vector<ClippedShape>{image(id, {{10.5f, 20}, {266.5f, 276}}, clip)}, {300, 300, 1.0f});
    ASSERT_EQ(r->draws().size(), 1u);
    EXPECT_EQ(r->draws()[0].end - r->draws()[0].first, 6u);
    r->update_texture_encoded(TextureId::managed(2), whole(64, 64, sharp));
    r->update_buffers(std::vector<ClippedShape>{image(TextureId::managed(2), {{0, 0}, {64, 64}}, clip)},
                      {300, 300, 1.0f});
    EXPECT_EQ(r->draws()[0].end - r->draws()[0].first, 6u);
}

TEST(Renderer, IndexedPicturesFindTheirBlocksFromPlaneAndPaletteAlphas) {
    const TextureId id = TextureId::managed(1);
    const TextureOptions sharp{TextureFilter::Sharp, TextureFilter::Nearest, {}};
    // 256 x 256 of index 1 but for a square of index 0 in the block at (1, 2).
    std::vector<std::uint8_t> idx(256 * 256, 1);
    for (std::size_t y = 64; y < 96; ++y)
        for (std::size_t x = 32; x < 64; ++x) idx[y * 256 + x] = 0;
    std::vector<Color32> palette(256, Color32::kWhite);
    palette[0] = Color32{0, 0, 0, 0};
    Gpu gpu;
    auto r = make(gpu);
    const auto quads = [&](auto plane_indices, const std::vector<Color32>& pal) {
        r->update_texture_encoded(id, {ImageData(indexed(256, 256, plane_indices, pal)), std::nullopt, sharp});
        r->update_buffers(std::vector<ClippedShape>{image(id, {{0, 0}, {256, 256}}, {{0, 0}, {300, 300}})},
                          {300, 300, 1.0f});
        std::vector<std::uint32_t> out;
        for (const Draw& d : r->draws()) out.push_back((d.end - d.first) / 6);
        return out;
    };
    // Block row 2 is split around its hole: two opaque quads; all else one a row.
    EXPECT_EQ(quads(idx, palette), (std::vector<std::uint32_t>{9}));
    // The plane changes in block row 5 alone: a second hole there.
    std::vector<std::uint8_t> more = idx;
    for (std::size_t y = 160; y < 192; ++y)
        for (std::size_t x = 96; x < 128; ++x) more[y * 256 + x] = 0;
    EXPECT_EQ(quads(more, palette), (std::vector<std::uint32_t>{10}));
    // Index 0 half opaque: the holes blend, the rest stays opaque.
    palette[0].a = 100;
    EXPECT_EQ(quads(more, palette), (std::vector<std::uint32_t>{10, 2}));
}

// Opaque draws cover what lies beneath them and are drawn without blending;
// every other draw that is not pixel art blends with straight alpha.
TEST(Renderer, OpaqueTexelsUnderOpaqueColoursMakeAnOpaqueDraw) {
    const auto pipelines = [](Gpu& gpu, Renderer& r, std::vector<ClippedShape> shapes) {
        r.update_buffers(shapes, {100, 100, 1.0f});
        gpu.log->calls.clear();
        gpu::recording::FakeRenderPass pass(*gpu.log);
        r.render(pass);
        const bool opaque = r.draws().size() == 1 && r.draws()[0].opaque;
        EXPECT_EQ(gpu.log->matching("set_pipeline"),
                  std::vector<std::string>{opaque ? "set_pipeline native opaque drawing"
                                                  : "set_pipeline native straight-alpha drawing"});
        return opaque;
    };
    const bool opaque = true;
    const bool blended = false;
    const TextureId id = TextureId::managed(1);
    Gpu gpu;
    auto r = make(gpu);
    r->update_texture_encoded(id, whole(2, 2));
    EXPECT_EQ(pipelines(gpu, *r, {image(id, {{0, 0}, {5, 5}}, kScreen)}), opaque);
    Mesh faded;
    faded.texture_id = id;
    faded.add_rect_with_uv({{0, 0}, {5, 5}}, {{0, 0}, {1, 1}}, Color32{255, 255, 255, 254});
    EXPECT_EQ(pipelines(gpu, *r, {{kScreen, Shape::mesh(std::move(faded))}}), blended) << "a translucent colour";
    // A patch with a transparent texel makes the texture blend until a whole
    // opaque image replaces it.
    r->update_texture_encoded(
        id, {ImageData(ColorImage(ImageSize{1, 1}, Color32{0, 0, 0, 0})), PixelPos{1, 1}, TextureOptions::nearest()});
    EXPECT_EQ(pipelines(gpu, *r, {image(id, {{0, 0}, {5, 5}}, kScreen)}), blended) << "a transparent texel";
    r->update_texture_encoded(id, whole(2, 2));
    EXPECT_EQ(pipelines(gpu, *r, {image(id, {{0, 0}, {5, 5}}, kScreen)}), opaque);
    // An indexed picture is opaque when its whole palette is.
    const TextureId pic = TextureId::managed(2);
    std::vector<Color32> palette(256, Color32::kWhite);
    r->update_texture_encoded(pic,
                              {ImageData(indexed(2, 1, {0, 1}, palette)), std::nullopt, TextureOptions::nearest()});
    EXPECT_EQ(pipelines(gpu, *r, {image(pic, {{0, 0}, {5, 5}}, kScreen)}), opaque);
    palette[200] = Color32{0, 0, 0, 0};
    r->update_texture_encoded(pic,
                              {ImageData(indexed(2, 1, {0, 0}, palette)), std::nullopt, TextureOptions::nearest()});
    EXPECT_EQ(pipelines(gpu, *r, {image(pic, {{0, 0}, {5, 5}}, kScreen)}), blended) << "a transparent palette entry";
    // Flat colours take pipelines of their own that do not sample the white
    // texture, blended when translucent.
    for (const std::uint8_t alpha : {std::uint8_t{255}, std::uint8_t{128}}) {
        r->update_buffers(
            std::vector<ClippedShape>{{kScreen, Shape::rect_filled({{0, 0}, {5, 5}}, {}, Color32{9, 8, 7, alpha})}},
            {100, 100, 1.0f});
        gpu.log->calls.clear();
        gpu::recording::FakeRenderPass pass(*gpu.log);
        r->render(pass);
        EXPECT_EQ(gpu.log->matching("set_pipeline"),
                  std::vector<std::string>{alpha == 255 ? "set_pipeline native opaque flat-colour drawing"
                                                        : "set_pipeline native flat-colour drawing"});
    }
}

TEST(Renderer, TrianglesTransparentAtEveryCornerAreNotDrawn) {
    // A strip of two quads fading from clear to half: the clear quad goes, the
    // one that reaches half stays whole; all clear, nothing is drawn at all.
    const auto strip = [](std::uint8_t a0, std::uint8_t a1, std::uint8_t a2) {
        Mesh m;
        for (int i = 0; i < 3; ++i) {
            const std::uint8_t a = i == 0 ? a0 : i == 1 ? a1 : a2;
            m.vertices.push_back({{10.0f * static_cast<float>(i), 0}, {0, 0}, Color32{0, 0, 0, a}});
            m.vertices.push_back({{10.0f * static_cast<float>(i), 10}, {0, 0}, Color32{0, 0, 0, a}});
        }
        m.indices = {0, 1, 3, 0, 3, 2, 2, 3, 5, 2, 5, 4};
        return ClippedShape{kScreen, Shape::mesh(std::move(m))};
    };
    Gpu gpu;
    auto r = make(gpu);
    r->update_buffers(std::vector<ClippedShape>{strip(0, 0, 128)}, {100, 100, 1.0f});
    ASSERT_EQ(r->draws().size(), 1u);
    EXPECT_EQ(r->draws()[0].end - r->draws()[0].first, 6u);
    r->update_buffers(std::vector<ClippedShape>{strip(0, 0, 0)}, {100, 100, 1.0f});
    EXPECT_TRUE(r->draws().empty());
    r->update_buffers(std::vector<ClippedShape>{strip(0, 1, 0)}, {100, 100, 1.0f});
    ASSERT_EQ(r->draws().size(), 1u);
    EXPECT_EQ(r->draws()[0].end - r->draws()[0].first, 12u);
}

TEST(Renderer, DamageIsTheTilesWhoseDrawsOrTexturesChanged) {
    Gpu gpu;
    auto r = make(gpu);
    r->update_texture_encoded(TextureId::managed(1), whole(4, 4));
    const auto frame = [&](float x) {
        r->update_buffers(std::vector<ClippedShape>{rect({{0, 0}, {200, 100}}, {{0, 0}, {200, 100}}),
                                                    image(TextureId::managed(1), {{x, 40}, {x + 10, 50}}, kScreen)},
                          {200, 100, 1.0f});
    };
    using R = std::vector<gpu::ScissorRect>;
    frame(5);
    EXPECT_EQ(r->damage(true), (R{{0, 0, 200, 100}}));  // nothing to compare with yet
    frame(5);
    EXPECT_EQ(r->damage(true), R{});
    EXPECT_EQ(r->damage(false), (R{{0, 0, 200, 100}}));  // the target lost the frame
    // Moved within its tile row: from where it was to where it is, one
    // rectangle.
    frame(5);
    r->damage(true);
    frame(40);
    expect_one_around(r->damage(true), {5, 40, 45, 10});
    // New texels under the same texture: where it is drawn.
    r->update_texture_encoded(TextureId::managed(1), patch(0, 0, 1, 1));
    frame(40);
    expect_one_around(r->damage(true), {40, 40, 10, 10});
    // Another screen size compares with nothing.
    r->update_buffers(std::vector<ClippedShape>{}, {100, 100, 1.0f});
    EXPECT_EQ(r->damage(true), (R{{0, 0, 100, 100}}));
}

TEST(Renderer, DamagedRectanglesNeverOverlapAndRedrawOnlyWhatReachesThem) {
    Gpu gpu;
    auto r = make(gpu);
    // Two small squares far apart move; a strip across the screen stays.
    const auto frame = [&](float d) {
        r->update_buffers(std::vector<ClippedShape>{rect({{0, 0}, {400, 20}}, {{0, 0}, {400, 300}}),
                                                    rect({{10 + d, 100}, {20 + d, 110}}, {{0, 0}, {400, 300}}),
                                                    rect({{300 + d, 250}, {310 + d, 260}}, {{0, 0}, {400, 300}})},
                          {400, 300, 1.0f});
    };
    frame(0);
    r->damage(true);
    frame(1);
    const auto rects = r->damage(true);
    ASSERT_EQ(rects.size(), 2u);
    for (std::size_t i = 0; i < rects.size(); ++i)
        for (std::size_t j = i + 1; j < rects.size(); ++j) {
            const auto& a = rects[i];
            const auto& b = rects[j];
            EXPECT_TRUE(a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y || b.y + b.height <= a.y);
        }
    gpu::recording::Log& log = *gpu.log;
    log.calls.clear();
    auto encoder = gpu.device->create_command_encoder("");
    {
        auto pass = encoder->begin_render_pass({"frame", nullptr, r->clear_color(), true});
        r->render_damage(*pass, rects);
    }
    // Each rectangle is cleared, then drawn into by its own square only.
    EXPECT_EQ(log.matching("clear_rect").size(), 2u);
    EXPECT_EQ(log.matching("draw ").size(), 2u);
}

TEST(Renderer, DamageIsNotRedrawnBeneathLaterOpaqueRectangles) {
    Gpu gpu;
    auto r = make(gpu);
    // A translucent strip moves down beneath an opaque panel in the middle,
    // a draw of its own by its clip.
    const Rect all{{0, 0}, {400, 300}};
    const auto frame = [&](float d) {
        r->update_buffers(std::vector<ClippedShape>{{all, Shape::rect_filled({{0, 100 + d}, {400, 110 + d}}, {},
                                                                             Color32{255, 255, 255, 128})},
                                                    rect({{96, 0}, {304, 300}}, {{96, 0}, {304, 300}})},
                          {400, 300, 1.0f});
    };
    frame(0);
    r->damage(true);
    frame(1);
    // The rows the strip left and entered, across the screen (the tiles the
    // panel holds whole are not damaged; the rows beside them are so thin
    // that they join over it).
    const auto rects = r->damage(true);
    expect_one_around(rects, {2, 100, 396, 11});
    ASSERT_EQ(rects.size(), 1u);
    const std::string rows = " " + std::to_string(rects[0].y) + " ";
    const std::string tall = " " + std::to_string(rects[0].height);
    gpu::recording::Log& log = *gpu.log;
    log.calls.clear();
    auto encoder = gpu.device->create_command_encoder("");
    {
        auto pass = encoder->begin_render_pass({"frame", nullptr, r->clear_color(), true});
        r->render_damage(*pass, rects);
    }
    // In each, the strip only beside the panel, then the panel.
    EXPECT_EQ(log.matching("set_scissor"),
              (std::vector<std::string>{"set_scissor 0" + rows + "96" + tall, "set_scissor 304" + rows + "96" + tall,
                                        "set_scissor 96" + rows + "208" + tall}));
    EXPECT_EQ(log.matching("draw ").size(), 3u);
}

// A frame whose flat colours share one draw: a veil over the whole screen,
// a large opaque triangle over the left of it and a small opaque dot, over a
// sprite drawn before them.
std::vector<ClippedShape> veiled_frame(float sprite_x, float dot_x) {
    const Rect all{{0, 0}, {256, 128}};
    Mesh flat;
    flat.add_rect_with_uv(all, {{0, 0}, {0, 0}}, Color32{0, 0, 0, 100});
    const auto base = static_cast<std::uint32_t>(flat.vertices.size());
    for (const Pos2 p : {Pos2{-50, -50}, Pos2{150, -50}, Pos2{-50, 1000}})
        flat.vertices.push_back({p, {0, 0}, Color32{200, 30, 40, 255}});
    flat.indices.insert(flat.indices.end(), {base, base + 1, base + 2});
    flat.add_rect_with_uv({{dot_x, 60}, {dot_x + 4, 64}}, {{0, 0}, {0, 0}}, Color32{10, 200, 10, 255});
    return {image(TextureId::managed(1), {{sprite_x, 40}, {sprite_x + 10, 50}}, all),
            {all, Shape::mesh(std::move(flat))}};
}

TEST(Renderer, WhatAnOpaqueFlatTriangleHidesIsNeitherDamagedNorRedrawn) {
    Gpu gpu;
    auto r = make(gpu);
    r->update_texture_encoded(TextureId::managed(1), whole(4, 4));
    using R = std::vector<gpu::ScissorRect>;
    const auto damage_after = [&](float sprite_x, float dot_x) {
        r->update_buffers(veiled_frame(sprite_x, dot_x), {256, 128, 1.0f});
        return r->damage(true);
    };
    damage_after(20, 20);
    // The triangle holds the three left columns of tiles whole: the sprite
    // moving beneath it there changes no pixel.
    EXPECT_EQ(damage_after(40, 20), R{});
    // Out from under it, only the tiles it enters.
    expect_one_around(damage_after(150, 20), {150, 40, 10, 10});
    // The dot drawn over the triangle moves: its tiles are redrawn, from the
    // triangle on, with nothing drawn before it there.
    const R rects = damage_after(150, 60);
    expect_one_around(rects, {20, 60, 44, 4});
    ASSERT_EQ(r->draws().size(), 2u);
    const std::uint32_t triangle = r->draws()[1].first + 6;
    gpu::recording::Log& log = *gpu.log;
    log.calls.clear();
    auto encoder = gpu.device->create_command_encoder("");
    {
        auto pass = encoder->begin_render_pass({"frame", nullptr, r->clear_color(), true});
        r->render_damage(*pass, rects);
    }
    EXPECT_EQ(log.matching("draw "), (std::vector<std::string>{"draw " + std::to_string(triangle) + " 9"}));
}

TEST(Renderer, TilesAcrossTheTrianglesOfAnOpaqueFanAreHiddenToo) {
    Gpu gpu;
    auto r = make(gpu);
    r->update_texture_encoded(TextureId::managed(1), whole(4, 4));
    // An opaque octagon fanned from its centre, where all its triangles meet,
    // and a sprite moving beneath that centre; then the same triangles with
    // the rim's points out of order, which fill no polygon.
    const auto damage_after = [&](float x, bool in_order) {
        const Rect all{{0, 0}, {256, 128}};
        Mesh fan;
        fan.vertices.push_back({{128, 64}, {0, 0}, Color32{200, 30, 40, 255}});
        for (std::uint32_t k = 0; k < 8; ++k) {
            const double a = (in_order ? k : (k * 3) % 8) * 3.14159265358979 / 4.0;
            fan.vertices.push_back(
                {{static_cast<float>(128 + 400 * std::cos(a)), static_cast<float>(64 + 400 * std::sin(a))},
                 {0, 0},
                 Color32{40, 30, 200, 255}});
        }
        for (std::uint32_t k = 0; k < 8; ++k) fan.indices.insert(fan.indices.end(), {0, 1 + k, 1 + (k + 1) % 8});
        const std::vector<ClippedShape> shapes{image(TextureId::managed(1), {{x, 60}, {x + 6, 66}}, all),
                                               {all, Shape::mesh(std::move(fan))}};
        r->update_buffers(shapes, {256, 128, 1.0f});
        return r->damage(true);
    };
    using R = std::vector<gpu::ScissorRect>;
    damage_after(120, true);
    EXPECT_EQ(damage_after(126, true), R{});
    damage_after(120, false);
    EXPECT_NE(damage_after(126, false), R{});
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
