// Real pixels: the renderer draws a small frame off screen on the software
// Vulkan device with the validation layer on, and the read-back pixels are
// compared with what the frame must show. Any validation message fails.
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
            auto pass = encoder->begin_render_pass({"Davove 2 native frame", target->create_view(), {0, 0, 0, 1}});
            r.render(*pass);
            pass->end();
        }
        std::vector<std::unique_ptr<gpu::CommandBuffer>> buffers;
        buffers.push_back(encoder->finish());
        queue->submit(std::move(buffers));
        return queue->read_texture(target);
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

}  // namespace
}  // namespace kx::ui
