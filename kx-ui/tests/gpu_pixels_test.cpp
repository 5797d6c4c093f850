// Real pixels: the renderer draws a small frame off screen on the software
// Vulkan device with the validation layer on, and the read-back pixels are
// compared with what the frame must show. Any validation message fails.
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "kx/ui/font/loaded_face.hpp"
#include "kx/ui/gpu/renderer.hpp"
#include "kx/ui/gpu/vulkan.hpp"
#include "kx/ui/paint/indexed.hpp"

namespace kx::ui {
namespace {

std::shared_ptr<const LoadedFace> some_face() {
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    return LoadedFace::from_bytes(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}));
}

class GpuPixels : public ::testing::Test {
protected:
    void SetUp() override {
        // The driver and the layer keep process-wide tables until exit; keeping
        // them mapped lets the leak checker see those tables as reachable.
        for (const char* lib : {"libvulkan_lvp.so", "libVkLayer_khronos_validation.so"})
            dlopen(lib, RTLD_NOW | RTLD_NODELETE);
        auto inst = gpu::create_vulkan_instance(
            {"tarvold-tests", {}, true, [this](const std::string& m) { messages.push_back(m); }});
        ASSERT_TRUE(inst.has_value()) << inst.error();
        instance = *inst;
        // The host's order: low power first, then the software fallback.
        auto adapter = instance->request_adapter({gpu::PowerPreference::LowPower, false, nullptr});
        if (!adapter) adapter = instance->request_adapter({gpu::PowerPreference::LowPower, true, nullptr});
        ASSERT_TRUE(adapter.has_value()) << adapter.error();
        gpu::DeviceDescriptor desc{"Davove 2 native graphics", (*adapter)->limits()};
        auto dq = (*adapter)->request_device(desc);
        ASSERT_TRUE(dq.has_value()) << dq.error();
        device = dq->device;
        queue = dq->queue;
        device->set_error_handler(
            [this](const std::string& op, const std::string& m) { errors.push_back(op + ": " + m); });
    }
    void TearDown() override {
        EXPECT_TRUE(messages.empty()) << messages.front();
        EXPECT_TRUE(errors.empty()) << errors.front();
    }

    std::vector<std::uint8_t> draw(gpu::TextureFormat format, Renderer& r, const std::vector<ClippedShape>& shapes,
                                   std::uint32_t w, std::uint32_t h) {
        auto target = device->create_texture(
            {"pixel test target", w, h, format, gpu::usage::kRenderAttachment | gpu::usage::kCopySrc});
        r.flush_indexed();
        r.update_buffers(shapes, {w, h, 1.0f});
        auto encoder = device->create_command_encoder("");
        {
            auto pass = encoder->begin_render_pass({"Davove 2 native frame", target->create_view(), r.clear_color()});
            r.render(*pass);
            pass->end();
        }
        std::vector<std::unique_ptr<gpu::CommandBuffer>> buffers;
        buffers.push_back(encoder->finish());
        queue->submit(std::move(buffers));
        return queue->read_texture(target);
    }

    // Renders the renderer's buffers into `target`, whole or only its damage
    // (the rectangles redrawn are kept in `redrawn`), and reads it back.
    std::vector<std::uint8_t> render_into(Renderer& r, const std::shared_ptr<gpu::Texture>& target, bool damaged,
                                          std::vector<gpu::ScissorRect>* redrawn = nullptr) {
        auto encoder = device->create_command_encoder("");
        {
            const auto rects = r.damage(damaged);
            if (redrawn != nullptr) *redrawn = rects;
            auto pass =
                encoder->begin_render_pass({"Davove 2 native frame", target->create_view(), r.clear_color(), damaged});
            if (damaged)
                r.render_damage(*pass, rects);
            else
                r.render(*pass);
            pass->end();
        }
        std::vector<std::unique_ptr<gpu::CommandBuffer>> buffers;
        buffers.push_back(encoder->finish());
        queue->submit(std::move(buffers));
        return queue->read_texture(target);
    }

    // Managed texture 1: 4 × 4 texels, every third a translucent red, the
    // others opaque green.
    static void upload_checks(Renderer& r) {
        ColorImage checks(ImageSize{4, 4}, Color32::kWhite);
        for (std::size_t i = 0; i < checks.pixels.size(); ++i)
            checks.pixels[i] = i % 3 == 0 ? Color32{200, 30, 90, 140} : Color32{20, 160, 60, 255};
        r.update_texture_encoded(TextureId::managed(1), {ImageData(checks), std::nullopt, TextureOptions::linear()});
    }

    std::shared_ptr<gpu::Instance> instance;
    std::shared_ptr<gpu::Device> device;
    std::shared_ptr<gpu::Queue> queue;
    std::vector<std::string> messages;
    std::vector<std::string> errors;
};

Color32 pixel(const std::vector<std::uint8_t>& px, std::uint32_t w, std::uint32_t x, std::uint32_t y) {
    const std::size_t i = (std::size_t{y} * w + x) * 4;
    return {px[i], px[i + 1], px[i + 2], px[i + 3]};
}

void expect_near(Color32 got, Color32 want, int tolerance = 1) {
    EXPECT_NEAR(got.r, want.r, tolerance);
    EXPECT_NEAR(got.g, want.g, tolerance);
    EXPECT_NEAR(got.b, want.b, tolerance);
    EXPECT_NEAR(got.a, want.a, tolerance);
}

ClippedShape textured(TextureId id, Rect r) {
    Mesh m;
    m.texture_id = id;
    m.add_rect_with_uv(r, {{0, 0}, {1, 1}}, Color32::kWhite);
    return {{{0, 0}, {1000, 1000}}, Shape::mesh(std::move(m))};
}

TEST_F(GpuPixels, MeshTextureAndIndexedImage) {
    auto made = Renderer::create(device, queue, gpu::TextureFormat::Rgba8Unorm, {[] { return some_face(); }});
    ASSERT_TRUE(made.has_value()) << made.error();
    Renderer& r = **made;

    const Color32 green{0, 255, 0, 255}, blue{0, 0, 255, 255}, yellow{255, 255, 0, 255}, half{255, 255, 255, 128};
    const std::vector<Color32> rgba{green, blue, yellow, half};
    ColorImage tex(ImageSize{2, 2}, Color32::kWhite);
    tex.pixels = rgba;
    r.update_texture_encoded(TextureId::managed(1),
                             {ImageData(std::move(tex)), std::nullopt, TextureOptions::nearest()});

    std::vector<Color32> palette(256, Color32{1, 2, 3, 255});
    palette[0] = {10, 20, 30, 255};  // index 0 is an ordinary colour on the GPU
    palette[1] = {200, 100, 50, 255};
    auto plane = IndexedPixels::from_full_u8_palette(2, 1, std::vector<std::uint8_t>{1, 0}).value();
    auto img = std::make_shared<const IndexedImage>(IndexedImage::create(plane, palette).value());
    r.update_texture_encoded(TextureId::managed(2), {ImageData(img), std::nullopt, TextureOptions::nearest()});

    const std::vector<ClippedShape> shapes{
        {{{0, 0}, {1000, 1000}}, Shape::rect_filled({{0, 0}, {8, 8}}, {}, Color32{255, 0, 0, 255})},
        textured(TextureId::managed(1), {{8, 0}, {16, 8}}),
        textured(TextureId::managed(2), {{16, 0}, {32, 8}}),
        // Clipped to its left half by the scissor.
        {{{0, 8}, {4, 16}}, Shape::rect_filled({{0, 8}, {8, 16}}, {}, Color32{0, 0, 255, 255})},
    };
    const auto px = draw(gpu::TextureFormat::Rgba8Unorm, r, shapes, 32, 16);
    ASSERT_EQ(px.size(), 32u * 16u * 4u);
    expect_near(pixel(px, 32, 3, 3), {255, 0, 0, 255}, 0);
    expect_near(pixel(px, 32, 9, 1), green, 0);
    expect_near(pixel(px, 32, 14, 1), blue, 0);
    expect_near(pixel(px, 32, 9, 6), yellow, 0);
    // Straight alpha over opaque black: colour x alpha, alpha 128 + 255 x (1 - 128/255).
    expect_near(pixel(px, 32, 14, 6), {128, 128, 128, 255});
    expect_near(pixel(px, 32, 20, 4), {200, 100, 50, 255}, 0);
    expect_near(pixel(px, 32, 28, 4), {10, 20, 30, 255}, 0);
    expect_near(pixel(px, 32, 2, 12), {0, 0, 255, 255}, 0);
    expect_near(pixel(px, 32, 6, 12), {0, 0, 0, 255}, 0);
    expect_near(pixel(px, 32, 20, 12), {0, 0, 0, 255}, 0);

    // A palette change alone re-expands the same texture.
    palette[1] = {7, 8, 9, 255};
    auto recoloured = std::make_shared<const IndexedImage>(IndexedImage::create(plane, palette).value());
    r.update_texture_encoded(TextureId::managed(2), {ImageData(recoloured), std::nullopt, TextureOptions::nearest()});
    EXPECT_EQ(r.last_expansion().index_bytes, 0u);
    const auto again = draw(gpu::TextureFormat::Rgba8Unorm, r, shapes, 32, 16);
    expect_near(pixel(again, 32, 20, 4), {7, 8, 9, 255}, 0);
}

// A patch of colour shows as given over a colour image and over an expanded
// indexed image alike, though the two keep their channels in different
// orders; what it does not cover keeps its colours.
TEST_F(GpuPixels, PatchesShowTheirColoursOverColourAndIndexedImages) {
    auto made = Renderer::create(device, queue, gpu::TextureFormat::Rgba8Unorm, {[] { return some_face(); }});
    ASSERT_TRUE(made.has_value()) << made.error();
    Renderer& r = **made;
    const Color32 patch{200, 10, 30, 255}, kept{40, 120, 220, 255};
    r.update_texture_encoded(TextureId::managed(1),
                             {ImageData(ColorImage(ImageSize{2, 1}, kept)), std::nullopt, TextureOptions::nearest()});
    std::vector<Color32> palette(256, kept);
    auto plane = IndexedPixels::from_full_u8_palette(2, 1, std::vector<std::uint8_t>{0, 0}).value();
    auto indexed = std::make_shared<const IndexedImage>(IndexedImage::create(plane, palette).value());
    r.update_texture_encoded(TextureId::managed(2), {ImageData(indexed), std::nullopt, TextureOptions::nearest()});
    for (const TextureId id : {TextureId::managed(1), TextureId::managed(2)})
        r.update_texture_encoded(id, {ImageData(ColorImage(ImageSize{1, 1}, patch)), PixelPos{0, 0},
                                      TextureOptions::nearest()});
    const auto px = draw(gpu::TextureFormat::Rgba8Unorm, r,
                         {textured(TextureId::managed(1), {{0, 0}, {2, 1}}),
                          textured(TextureId::managed(2), {{2, 0}, {4, 1}})},
                         4, 1);
    ASSERT_EQ(px.size(), 4u * 4u);
    for (const std::uint32_t x : {0u, 2u}) expect_near(pixel(px, 4, x, 0), patch, 0);
    for (const std::uint32_t x : {1u, 3u}) expect_near(pixel(px, 4, x, 0), kept, 0);
}

// Translucent colours over an opaque ground show the straight-alpha blend,
// colour x alpha + ground x (1 - alpha), to within a step of the channel.
TEST_F(GpuPixels, TranslucentColoursBlendAsStraightAlpha) {
    auto made = Renderer::create(device, queue, gpu::TextureFormat::Bgra8Unorm, {[] { return some_face(); }});
    ASSERT_TRUE(made.has_value()) << made.error();
    const Color32 ground{40, 120, 220, 255};
    const Color32 colours[] = {{255, 255, 255, 1}, {255, 0, 90, 64}, {17, 200, 33, 127},
                               {250, 250, 5, 128}, {0, 0, 0, 200},   {99, 180, 255, 254}};
    std::vector<ClippedShape> shapes{{{{0, 0}, {1000, 1000}}, Shape::rect_filled({{0, 0}, {48, 4}}, {}, ground)}};
    for (std::size_t i = 0; i < std::size(colours); ++i) {
        const float x = 8.0f * static_cast<float>(i);
        shapes.push_back({{{0, 0}, {1000, 1000}}, Shape::rect_filled({{x, 0}, {x + 8, 4}}, {}, colours[i])});
    }
    const auto px = draw(gpu::TextureFormat::Bgra8Unorm, **made, shapes, 48, 4);
    ASSERT_EQ(px.size(), 48u * 4u * 4u);
    for (std::size_t i = 0; i < std::size(colours); ++i) {
        const Color32 c = colours[i];
        const auto over = [&](std::uint8_t s, std::uint8_t d) {
            return static_cast<std::uint8_t>(std::lround((s * c.a + d * (255.0 - c.a)) / 255.0));
        };
        // The target is BGRA: blue first.
        const Color32 got = pixel(px, 48, 8 * static_cast<std::uint32_t>(i) + 3, 2);
        SCOPED_TRACE(i);
        expect_near({got.b, got.g, got.r, got.a}, {over(c.r, ground.r), over(c.g, ground.g), over(c.b, ground.b), 255});
    }
}

// Opaque draws go through a pipeline without blending. At alpha one the
// straight-alpha blend keeps nothing of the destination, so a draw shows the
// same pixels whatever lies beneath it: over black, over white and over a
// translucent wash alike, filtered texels and flat colours both.
TEST_F(GpuPixels, OpaqueDrawsShowTheSamePixelsOverAnyGround) {
    auto made = Renderer::create(device, queue, gpu::TextureFormat::Rgba8Unorm, {[] { return some_face(); }});
    ASSERT_TRUE(made.has_value()) << made.error();
    Renderer& r = **made;
    ColorImage tex(ImageSize{3, 2}, Color32::kWhite);
    tex.pixels = {{250, 3, 40, 255}, {12, 200, 77, 255}, {90, 90, 255, 255},
                  {1, 2, 3, 255},    {254, 254, 0, 255}, {128, 64, 32, 255}};
    r.update_texture_encoded(TextureId::managed(1),
                             {ImageData(std::move(tex)), std::nullopt, TextureOptions::linear()});
    const auto frame = [&](std::vector<ClippedShape> ground) {
        ground.push_back(textured(TextureId::managed(1), {{1, 1}, {30, 13}}));
        ground.push_back(
            {{{0, 0}, {1000, 1000}}, Shape::rect_filled({{4, 10}, {28, 15}}, {}, Color32{33, 66, 99, 255})});
        return draw(gpu::TextureFormat::Rgba8Unorm, r, ground, 32, 16);
    };
    const Rect whole{{0, 0}, {32, 16}};
    const auto over_black = frame({});
    const auto over_white =
        frame({{{{0, 0}, {1000, 1000}}, Shape::rect_filled(whole, {}, Color32{255, 255, 255, 255})}});
    const auto over_wash = frame({{{{0, 0}, {1000, 1000}}, Shape::rect_filled(whole, {}, Color32{200, 10, 150, 100})}});
    ASSERT_EQ(over_black.size(), 32u * 16u * 4u);
    int covered = 0;
    for (std::uint32_t y = 1; y < 15; ++y)
        for (std::uint32_t x = 1; x < 30; ++x) {
            if (y >= 13 && (x < 4 || x >= 28)) continue;  // below the texture, beside the bar
            const Color32 a = pixel(over_black, 32, x, y);
            SCOPED_TRACE(::testing::Message() << x << "," << y);
            EXPECT_EQ(a, pixel(over_white, 32, x, y));
            EXPECT_EQ(a, pixel(over_wash, 32, x, y));
            ++covered;
        }
    EXPECT_GT(covered, 300);
    // The flat colour shows as given.
    expect_near(pixel(over_white, 32, 16, 14), {33, 66, 99, 255}, 0);
}

// Flat colours, drawn with the white texture, are not sampled: they show
// exactly the pixels the same colours show sampled from a white texture of
// their own, translucent and opaque, shading across their triangles, on
// linear and sRGB targets alike.
TEST_F(GpuPixels, FlatColoursShowWhatAWhiteTextureShows) {
    for (const auto format :
         {gpu::TextureFormat::Rgba8Unorm, gpu::TextureFormat::Bgra8Unorm, gpu::TextureFormat::Rgba8UnormSrgb}) {
        SCOPED_TRACE(static_cast<int>(format));
        auto made = Renderer::create(device, queue, format, {[] { return some_face(); }});
        ASSERT_TRUE(made.has_value()) << made.error();
        Renderer& r = **made;
        r.update_texture_encoded(TextureId::managed(1), {ImageData(ColorImage(ImageSize{1, 1}, Color32::kWhite)),
                                                         std::nullopt, TextureOptions::nearest()});
        const auto frame = [&](TextureId texture) {
            // A quad whose corners shade from clear to nearly opaque, then an
            // opaque bar shading from one colour to another.
            Mesh m;
            m.texture_id = texture;
            const auto quad = [&m](Rect q, const std::array<Color32, 4>& c) {
                const auto base = static_cast<std::uint32_t>(m.vertices.size());
                m.vertices.push_back({q.min, {0, 0}, c[0]});
                m.vertices.push_back({{q.max.x, q.min.y}, {1, 0}, c[1]});
                m.vertices.push_back({q.max, {1, 1}, c[2]});
                m.vertices.push_back({{q.min.x, q.max.y}, {0, 1}, c[3]});
                m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
            };
            quad({{0, 0}, {32, 12}}, {Color32{255, 0, 90, 0}, {17, 200, 33, 127}, {0, 0, 0, 250}, {99, 180, 255, 64}});
            quad({{3, 12}, {29, 16}},
                 {Color32{250, 3, 40, 255}, {12, 200, 77, 255}, {1, 2, 3, 255}, {90, 90, 255, 255}});
            const std::vector<ClippedShape> shapes{
                {{{0, 0}, {1000, 1000}}, Shape::rect_filled({{0, 0}, {32, 16}}, {}, Color32{40, 120, 220, 255})},
                {{{0, 0}, {1000, 1000}}, Shape::mesh(std::move(m))}};
            return draw(format, r, shapes, 32, 16);
        };
        const auto flat = frame(TextureId::white());
        const auto sampled = frame(TextureId::managed(1));
        ASSERT_EQ(flat.size(), 32u * 16u * 4u);
        for (std::uint32_t y = 0; y < 16; ++y)
            for (std::uint32_t x = 0; x < 32; ++x) {
                SCOPED_TRACE(::testing::Message() << x << "," << y);
                EXPECT_EQ(pixel(flat, 32, x, y), pixel(sampled, 32, x, y));
            }
        // The wash shows over the ground, shaded: not the ground alone.
        EXPECT_NE(pixel(flat, 32, 30, 2), (Color32{40, 120, 220, 255}));
    }
}

TEST_F(GpuPixels, BackdropTakenAsTheClearShowsAsDrawn) {
    auto made = Renderer::create(device, queue, gpu::TextureFormat::Rgba8Unorm, {[] { return some_face(); }});
    ASSERT_TRUE(made.has_value()) << made.error();
    Renderer& r = **made;
    const Color32 backdrop{18, 29, 46, 255}, green{0, 255, 0, 255};
    const Rect all{{0, 0}, {1000, 1000}};
    // A bar's label, the world's backdrop below the bar, a translucent veil
    // over it, and opaque black on it.
    const std::vector<ClippedShape> shapes{
        {all, Shape::rect_filled({{0, 0}, {4, 3}}, {}, green)},
        {all, Shape::rect_filled({{0, 4}, {32, 16}}, {}, backdrop)},
        {all, Shape::rect_filled({{8, 8}, {16, 12}}, {}, Color32{255, 255, 255, 128})},
        {all, Shape::rect_filled({{20, 8}, {24, 12}}, {}, Color32{0, 0, 0, 255})},
    };
    const auto px = draw(gpu::TextureFormat::Rgba8Unorm, r, shapes, 32, 16);
    EXPECT_NEAR(r.clear_color().g, 29 / 255.0, 1e-9);
    expect_near(pixel(px, 32, 1, 1), green, 0);
    expect_near(pixel(px, 32, 1, 3), {0, 0, 0, 255}, 0);
    expect_near(pixel(px, 32, 10, 1), {0, 0, 0, 255}, 0);
    expect_near(pixel(px, 32, 31, 3), {0, 0, 0, 255}, 0);
    for (const auto& [x, y] : {std::pair{0, 4}, {31, 4}, {0, 15}, {31, 15}, {12, 13}})
        expect_near(pixel(px, 32, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)), backdrop, 0);
    // 255 x 128/255 + 18 x (1 - 128/255), and so on.
    expect_near(pixel(px, 32, 12, 10), {137, 142, 151, 255});
    expect_near(pixel(px, 32, 22, 10), {0, 0, 0, 255}, 0);
}

TEST_F(GpuPixels, LargePixelArtSplitByAlphaShowsEveryTexelAsDrawn) {
    auto made = Renderer::create(device, queue, gpu::TextureFormat::Rgba8Unorm, {[] { return some_face(); }});
    ASSERT_TRUE(made.has_value()) << made.error();
    Renderer& r = **made;
    // 256 x 256: transparent left of x = 64, opaque to 128, beyond that opaque
    // but for a translucent texel in each 32 x 32 block.
    ColorImage picture(ImageSize{256, 256}, Color32::kWhite);
    for (std::uint32_t y = 0; y < 256; ++y)
        for (std::uint32_t x = 0; x < 256; ++x)
            picture.pixels[y * 256 + x] = {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 90,
                                           static_cast<std::uint8_t>(x < 64                                   ? 0
                                                                     : x >= 128 && x % 32 == 5 && y % 32 == 9 ? 128
                                                                                                              : 255)};
    const Color32 under{200, 40, 10, 255};
    const Rect all{{0, 0}, {1000, 1000}};
    const TextureOptions sharp{TextureFilter::Sharp, TextureFilter::Nearest, {}};
    struct Case {
        const char* what;
        Rect uv;
        std::uint32_t scale;
        TextureOptions options;
    };
    for (const Case& c :
         {Case{"upright", {{0, 0}, {1, 1}}, 1, sharp}, Case{"mirrored, two pixels a texel", {{1, 0}, {0, 1}}, 2, sharp},
          Case{"nearest, three pixels a texel", {{0, 0}, {1, 1}}, 3, TextureOptions::nearest()}}) {
        r.update_texture_encoded(TextureId::managed(1), {ImageData(picture), std::nullopt, c.options});
        const auto side = static_cast<float>(256 * c.scale);
        Mesh m;
        m.texture_id = TextureId::managed(1);
        m.add_rect_with_uv({{4, 6}, {4 + side, 6 + side}}, c.uv, Color32::kWhite);
        // A backdrop beneath, which the clear takes over.
        const std::vector<ClippedShape> shapes{{all, Shape::rect_filled({{0, 0}, {4 + side, 6 + side}}, {}, under)},
                                               {all, Shape::mesh(std::move(m))}};
        const std::uint32_t w = 8 + 256 * 2 * c.scale, h = 8 + 256 * c.scale;
        const auto px = draw(gpu::TextureFormat::Rgba8Unorm, r, shapes, w, h);
        EXPECT_TRUE(std::any_of(r.draws().begin(), r.draws().end(), [](const Draw& d) { return d.opaque; }))
            << c.what << ": the opaque blocks draw on their own";
        int wrong = 0;
        for (std::uint32_t y = 0; y < 256 * c.scale; ++y) {
            for (std::uint32_t x = 0; x < 256 * c.scale; ++x) {
                const std::uint32_t tx = c.uv.min.x == 0 ? x / c.scale : 255 - x / c.scale, ty = y / c.scale;
                const Color32 t = picture.pixels[ty * 256 + tx];
                const auto mix = [&](std::uint8_t a, std::uint8_t b) {
                    return static_cast<std::uint8_t>(std::lround((a * t.a + b * (255 - t.a)) / 255.0));
                };
                const Color32 want{mix(t.r, under.r), mix(t.g, under.g), mix(t.b, under.b), 255};
                const Color32 got = pixel(px, w, 4 + x, 6 + y);
                if (std::abs(got.r - want.r) > 1 || std::abs(got.g - want.g) > 1 || std::abs(got.b - want.b) > 1 ||
                    got.a != 255)
                    ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0) << c.what;
    }
}

TEST_F(GpuPixels, SrgbTargetsReceiveLinearLight) {
    auto made = Renderer::create(device, queue, gpu::TextureFormat::Rgba8UnormSrgb, {[] { return some_face(); }});
    ASSERT_TRUE(made.has_value()) << made.error();
    const std::vector<ClippedShape> shapes{
        {{{0, 0}, {8, 8}}, Shape::rect_filled({{0, 0}, {8, 8}}, {}, Color32{128, 64, 255, 255})}};
    const auto px = draw(gpu::TextureFormat::Rgba8UnormSrgb, **made, shapes, 8, 8);
    // The shader hands the blender linear values (128 -> about 0.216) and the
    // target encodes them again, so the stored bytes are the sRGB inputs.
    expect_near(pixel(px, 8, 4, 4), {128, 64, 255, 255});
}

TEST_F(GpuPixels, AFrameRedrawnWhereItChangedShowsAsDrawnWhole) {
    auto made = Renderer::create(device, queue, gpu::TextureFormat::Rgba8Unorm, {[] { return some_face(); }});
    ASSERT_TRUE(made.has_value()) << made.error();
    Renderer& r = **made;
    upload_checks(r);
    // A backdrop, a blended sprite that moves over it, an opaque panel over
    // part of where it goes, a half-clear veil over everything and a sprite
    // whose texels change.
    const auto frame = [&](float x) {
        return std::vector<ClippedShape>{
            {{{0, 0}, {1000, 1000}}, Shape::rect_filled({{0, 0}, {160, 96}}, {}, Color32{30, 40, 120, 255})},
            textured(TextureId::managed(1), {{x, 10.5f}, {x + 23.3f, 41}}),
            {{{0, 0}, {1000, 1000}}, Shape::rect_filled({{48, 0}, {112, 40}}, {}, Color32{220, 200, 10, 255})},
            textured(TextureId::managed(1), {{100, 60}, {140, 90}}),
            {{{0, 0}, {1000, 1000}}, Shape::rect_filled({{0, 0}, {160, 96}}, {}, Color32{0, 0, 0, 90})},
        };
    };
    const std::uint32_t w = 160, h = 96;
    auto target = device->create_texture({"pixel test target", w, h, gpu::TextureFormat::Rgba8Unorm,
                                          gpu::usage::kRenderAttachment | gpu::usage::kCopySrc});
    std::vector<gpu::ScissorRect> rects;
    const auto into_target = [&](bool damaged) { return render_into(r, target, damaged, &rects); };
    r.flush_indexed();
    r.update_buffers(frame(3), {w, h, 1.0f});
    into_target(false);
    r.update_texture_encoded(TextureId::managed(1), {ImageData(ColorImage(ImageSize{1, 1}, Color32{255, 255, 0, 255})),
                                                     PixelPos{1, 2}, TextureOptions::linear()});
    r.update_buffers(frame(37.25f), {w, h, 1.0f});
    const auto redrawn = into_target(true);
    std::uint64_t redrawn_area = 0;
    for (const gpu::ScissorRect& d : rects) redrawn_area += std::uint64_t{d.width} * d.height;
    EXPECT_LT(redrawn_area, std::uint64_t{w} * h);
    EXPECT_EQ(redrawn, draw(gpu::TextureFormat::Rgba8Unorm, r, frame(37.25f), w, h));
}

TEST_F(GpuPixels, ARedrawThatSkipsWhatAnOpaqueShapeHidesShowsAsDrawnWhole) {
    auto made = Renderer::create(device, queue, gpu::TextureFormat::Rgba8Unorm, {[] { return some_face(); }});
    ASSERT_TRUE(made.has_value()) << made.error();
    Renderer& r = **made;
    upload_checks(r);
    // A sprite moving beneath a veil and an opaque fan with shaded corners,
    // one flat draw with a dot that moves over the fan.
    const auto frame = [&](float x) {
        Mesh flat;
        flat.add_rect_with_uv({{0, 0}, {160, 96}}, {{0, 0}, {0, 0}}, Color32{0, 0, 0, 90});
        const auto centre = static_cast<std::uint32_t>(flat.vertices.size());
        flat.vertices.push_back({{60, 48}, {0, 0}, Color32{250, 240, 200, 255}});
        // Wedges wide enough that tiles away from their edges lie wholly in one.
        for (std::uint32_t k = 0; k < 6; ++k) {
            const double a = (30.0 + 60.0 * k) * 3.14159265358979 / 180.0;
            flat.vertices.push_back(
                {{static_cast<float>(60 + 250 * std::cos(a)), static_cast<float>(48 + 250 * std::sin(a))},
                 {0, 0},
                 Color32{static_cast<std::uint8_t>(40 * k), 90, 160, 255}});
        }
        for (std::uint32_t k = 0; k < 6; ++k)
            flat.indices.insert(flat.indices.end(), {centre, centre + 1 + k, centre + 1 + (k + 1) % 6});
        flat.add_rect_with_uv({{x, 50}, {x + 5.5f, 57}}, {{0, 0}, {0, 0}}, Color32{10, 20, 30, 200});
        return std::vector<ClippedShape>{
            textured(TextureId::managed(1), {{x + 20.5f, 10.5f}, {x + 43.8f, 41}}),
            {{{0, 0}, {1000, 1000}}, Shape::mesh(std::move(flat))},
        };
    };
    const std::uint32_t w = 160, h = 96;
    auto target = device->create_texture({"pixel test target", w, h, gpu::TextureFormat::Rgba8Unorm,
                                          gpu::usage::kRenderAttachment | gpu::usage::kCopySrc});
    const auto into_target = [&](bool damaged) { return render_into(r, target, damaged); };
    r.flush_indexed();
    r.update_buffers(frame(3), {w, h, 1.0f});
    into_target(false);
    for (const float x : {17.25f, 40.0f, 88.5f, 121.0f}) {
        r.update_buffers(frame(x), {w, h, 1.0f});
        const auto redrawn = into_target(true);
        EXPECT_EQ(redrawn, draw(gpu::TextureFormat::Rgba8Unorm, r, frame(x), w, h)) << "at " << x;
        r.update_buffers(frame(x), {w, h, 1.0f});
        r.damage(true);  // the target holds this frame again
    }
}

// Frames redrawn where they changed, with the layers that stayed the same
// beneath a moving one taken from the kept picture of them: each shows as
// drawn whole, when the kept layers are first drawn, when they are reused,
// and after one of them changes.
TEST_F(GpuPixels, ARedrawOverKeptStillLayersShowsAsDrawnWhole) {
    auto made = Renderer::create(device, queue, gpu::TextureFormat::Rgba8Unorm, {[] { return some_face(); }});
    ASSERT_TRUE(made.has_value()) << made.error();
    Renderer& r = **made;
    upload_checks(r);
    // A sky taken as the clear, a blended texture over all of it and a
    // translucent band, still; a sprite that moves over them, an opaque panel
    // over part of where it goes and a half-clear veil over everything.
    const auto frame = [&](float x) {
        return std::vector<ClippedShape>{
            {{{0, 0}, {1000, 1000}}, Shape::rect_filled({{0, 0}, {160, 96}}, {}, Color32{30, 40, 120, 255})},
            textured(TextureId::managed(1), {{0, 0}, {160, 96}}),
            {{{0, 0}, {1000, 1000}}, Shape::rect_filled({{0, 30}, {160, 70}}, {}, Color32{200, 90, 20, 120})},
            textured(TextureId::managed(1), {{x, 20.5f}, {x + 23.3f, 61}}),
            {{{0, 0}, {1000, 1000}}, Shape::rect_filled({{96, 0}, {160, 40}}, {}, Color32{220, 200, 10, 255})},
            {{{0, 0}, {1000, 1000}}, Shape::rect_filled({{0, 0}, {160, 96}}, {}, Color32{0, 0, 0, 90})},
        };
    };
    const std::uint32_t w = 160, h = 96;
    auto target = device->create_texture({"pixel test target", w, h, gpu::TextureFormat::Rgba8Unorm,
                                          gpu::usage::kRenderAttachment | gpu::usage::kCopySrc | gpu::usage::kCopyDst});
    const auto redraw = [&] {
        const auto rects = r.damage(true);
        auto encoder = device->create_command_encoder("");
        r.draw_damage(*encoder, target, rects);
        std::vector<std::unique_ptr<gpu::CommandBuffer>> buffers;
        buffers.push_back(encoder->finish());
        queue->submit(std::move(buffers));
        return queue->read_texture(target);
    };
    r.flush_indexed();
    r.update_buffers(frame(3), {w, h, 1.0f});
    render_into(r, target, false);
    struct Step {
        float x;
        bool patch;  // a texel of the still texture changes first
    };
    std::size_t copied = 0;
    for (const Step step : {Step{17.25f, false}, Step{40, false}, Step{88.5f, false}, Step{121, true},
                            Step{60.5f, false}, Step{30, false}}) {
        if (step.patch)
            r.update_texture_encoded(TextureId::managed(1),
                                     {ImageData(ColorImage(ImageSize{1, 1}, Color32{255, 255, 0, 255})), PixelPos{1, 2},
                                      TextureOptions::linear()});
        r.update_buffers(frame(step.x), {w, h, 1.0f});
        const auto redrawn = redraw();
        const Renderer::KeptTiles kept = r.kept_tiles();
        if (step.patch) {
            EXPECT_EQ(kept.copied, 0u) << "a kept picture of layers since changed";
        }
        copied += kept.copied;
        EXPECT_EQ(redrawn, draw(gpu::TextureFormat::Rgba8Unorm, r, frame(step.x), w, h)) << "at " << step.x;
        r.update_buffers(frame(step.x), {w, h, 1.0f});
        r.damage(true);  // the target holds this frame again
    }
    EXPECT_GT(copied, 0u) << "no tile was redrawn over the kept layers";
}

// A band that moves within rows the tiles cross, and two still veils that
// trade places: the redraw keeps to the rows the band reaches, copies the
// still layers beneath it in tiles it holds only in part, and still shows as
// drawn whole, also where the veils' order alone changed.
TEST_F(GpuPixels, ARedrawFittedToTheDrawsThatChangedShowsAsDrawnWhole) {
    auto made = Renderer::create(device, queue, gpu::TextureFormat::Rgba8Unorm, {[] { return some_face(); }});
    ASSERT_TRUE(made.has_value()) << made.error();
    Renderer& r = **made;
    upload_checks(r);
    const auto frame = [&](float x, bool swapped) {
        const ClippedShape red{{{0, 0}, {1000, 1000}},
                               Shape::rect_filled({{100, 70}, {150, 92}}, {}, Color32{200, 20, 20, 130})};
        const ClippedShape blue{{{0, 0}, {1000, 1000}},
                                Shape::rect_filled({{120, 66}, {160, 90}}, {}, Color32{20, 20, 200, 130})};
        return std::vector<ClippedShape>{
            {{{0, 0}, {1000, 1000}}, Shape::rect_filled({{0, 0}, {160, 96}}, {}, Color32{30, 40, 120, 255})},
            textured(TextureId::managed(1), {{0, 0}, {160, 96}}),
            textured(TextureId::managed(1), {{x, 36.5f}, {x + 150, 49.25f}}),
            swapped ? blue : red,
            swapped ? red : blue,
            {{{0, 0}, {1000, 1000}}, Shape::rect_filled({{0, 0}, {160, 96}}, {}, Color32{0, 0, 0, 90})},
        };
    };
    const std::uint32_t w = 160, h = 96;
    auto target = device->create_texture({"pixel test target", w, h, gpu::TextureFormat::Rgba8Unorm,
                                          gpu::usage::kRenderAttachment | gpu::usage::kCopySrc | gpu::usage::kCopyDst});
    r.flush_indexed();
    r.update_buffers(frame(-3, false), {w, h, 1.0f});
    render_into(r, target, false);
    // The rows the redraw may reach: the band's, a pixel wider, or the
    // veils' when only they changed.
    struct Step {
        float x;
        bool swapped;
        std::uint32_t top, bottom;
    };
    std::size_t copied = 0;
    for (const Step step : {Step{-1.5f, false, 35, 51}, Step{2.25f, false, 35, 51}, Step{4, false, 35, 51},
                            Step{4, true, 65, 93}, Step{7.5f, true, 35, 51}}) {
        r.update_buffers(frame(step.x, step.swapped), {w, h, 1.0f});
        const auto rects = r.damage(true);
        EXPECT_FALSE(rects.empty()) << "at " << step.x;
        for (const gpu::ScissorRect& d : rects) {
            EXPECT_GE(d.y, step.top) << "at " << step.x;
            EXPECT_LE(d.y + d.height, step.bottom) << "at " << step.x;
        }
        auto encoder = device->create_command_encoder("");
        r.draw_damage(*encoder, target, rects);
        std::vector<std::unique_ptr<gpu::CommandBuffer>> buffers;
        buffers.push_back(encoder->finish());
        queue->submit(std::move(buffers));
        copied += r.kept_tiles().copied;
        EXPECT_EQ(queue->read_texture(target), draw(gpu::TextureFormat::Rgba8Unorm, r, frame(step.x, step.swapped), w, h))
            << "at " << step.x;
        r.update_buffers(frame(step.x, step.swapped), {w, h, 1.0f});
        r.damage(true);  // the target holds this frame again
    }
    EXPECT_GT(copied, 0u) << "no tile was redrawn over the kept layers";
}

}  // namespace
}  // namespace kx::ui
