// The renderer's processor side for a frame of 10,000 vertices over 50
// textures (against the recording GPU, calls not kept), and the same frame
// drawn for real on the software Vulkan device, waiting for the GPU each time.
#include "kx/ui/gpu/renderer.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>

#include <benchmark/benchmark.h>

#include "kx/ui/font/loaded_face.hpp"
#include "kx/ui/gpu/vulkan.hpp"

#include "recording_gpu.hpp"

namespace kx::ui {
namespace {

std::shared_ptr<const LoadedFace> face() {
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    return LoadedFace::from_bytes(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}));
}

// 50 meshes of 50 quads each: 50 x 50 x 4 = 10,000 vertices, one texture per mesh.
std::vector<ClippedShape> frame_shapes() {
    std::vector<ClippedShape> shapes;
    for (std::uint64_t t = 0; t < 50; ++t) {
        Mesh m;
        m.texture_id = TextureId::managed(t + 1);
        for (int q = 0; q < 50; ++q) {
            const float x = static_cast<float>((t * 50 + q) % 64) * 20.0f, y = static_cast<float>(t) * 16.0f;
            m.add_rect_with_uv({{x, y}, {x + 18.0f, y + 14.0f}}, {{0, 0}, {1, 1}}, Color32::kWhite);
        }
        shapes.push_back({{{0, 0}, {1280, 800}}, Shape::mesh(std::move(m))});
    }
    return shapes;
}

void install_textures(Renderer& r) {
    for (std::uint64_t t = 0; t < 50; ++t) {
        ColorImage img(ImageSize{32, 32}, Color32{static_cast<std::uint8_t>(t * 5), 128, 200, 255});
        r.update_texture_encoded(TextureId::managed(t + 1), {ImageData(std::move(img)), std::nullopt, {}});
    }
}

void BM_RendererCpuFrame(benchmark::State& state) {
    gpu::recording::Gpu gpu;
    gpu.log->keep_calls = false;
    auto r = Renderer::create(gpu.device, gpu.queue, gpu::TextureFormat::Bgra8Unorm, {[] { return face(); }}).value();
    install_textures(*r);
    const auto shapes = frame_shapes();
    gpu::recording::FakeRenderPass pass(*gpu.log);
    for (auto _ : state) {
        r->update_buffers(shapes, {1280, 800, 1.0f});
        r->render(pass);
        benchmark::DoNotOptimize(r->draws().data());
    }
    state.counters["vertices"] = static_cast<double>(r->vertices().size());
    state.counters["draws"] = static_cast<double>(r->draws().size());
}
BENCHMARK(BM_RendererCpuFrame)->Unit(benchmark::kMicrosecond);

// The software device (or the first adapter), a 1280 x 800 target of
// `format` and a 1 x 1 texture whose read-back waits for the GPU.
struct SoftwareFrame {
    std::shared_ptr<gpu::Instance> instance;  // outlives the device
    gpu::DeviceAndQueue dq;
    std::shared_ptr<gpu::Texture> target, fence;

    static std::optional<SoftwareFrame> open(gpu::TextureFormat format) {
        auto instance = gpu::create_vulkan_instance({}).value();
        auto adapter = instance->request_adapter({gpu::PowerPreference::LowPower, false, nullptr});
        if (!adapter) adapter = instance->request_adapter({gpu::PowerPreference::LowPower, true, nullptr});
        if (!adapter) return std::nullopt;
        SoftwareFrame f{
            instance, (*adapter)->request_device({"Davove 2 native graphics", (*adapter)->limits()}).value(), {}, {}};
        f.target = f.dq.device->create_texture(
            {"frame", 1280, 800, format, gpu::usage::kRenderAttachment | gpu::usage::kCopySrc});
        f.fence = f.dq.device->create_texture({"fence", 1, 1, gpu::TextureFormat::Rgba8Unorm, gpu::usage::kCopySrc});
        return f;
    }

    // The shapes drawn over the target, waiting until the GPU is done.
    void draw(Renderer& r, const std::vector<ClippedShape>& shapes) {
        r.update_buffers(shapes, {1280, 800, 1.0f});
        auto encoder = dq.device->create_command_encoder("");
        {
            auto pass = encoder->begin_render_pass({"Davove 2 native frame", target->create_view(), {0, 0, 0, 1}});
            r.render(*pass);
            pass->end();
        }
        std::vector<std::unique_ptr<gpu::CommandBuffer>> buffers;
        buffers.push_back(encoder->finish());
        dq.queue->submit(std::move(buffers));
        benchmark::DoNotOptimize(dq.queue->read_texture(fence));
    }
};

void BM_LavapipeFrame(benchmark::State& state) {
    auto f = SoftwareFrame::open(gpu::TextureFormat::Rgba8Unorm);
    if (!f) {
        state.SkipWithError("no Vulkan adapter");
        return;
    }
    auto r =
        Renderer::create(f->dq.device, f->dq.queue, gpu::TextureFormat::Rgba8Unorm, {[] { return face(); }}).value();
    install_textures(*r);
    r->flush_indexed();
    const auto shapes = frame_shapes();
    for (auto _ : state) f->draw(*r, shapes);
}
BENCHMARK(BM_LavapipeFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The software device's BGRA frame with a renderer for it; nothing, and the
// benchmark skipped, without a Vulkan adapter.
std::optional<std::pair<SoftwareFrame, std::unique_ptr<Renderer>>> software_renderer(benchmark::State& state) {
    auto f = SoftwareFrame::open(gpu::TextureFormat::Bgra8Unorm);
    if (!f) {
        state.SkipWithError("no Vulkan adapter");
        return std::nullopt;
    }
    auto r =
        Renderer::create(f->dq.device, f->dq.queue, gpu::TextureFormat::Bgra8Unorm, {[] { return face(); }}).value();
    return std::pair{std::move(*f), std::move(r)};
}

// One or six window-sized layers of a pixel-art texture on the software
// device: all texels opaque (drawn without blending), against the same with
// every texel at alpha 254 (blended over what lies beneath). With one layer
// the pair shows what the blend costs a pixel; with six, also what the
// rasteriser drops of layers an opaque one hides.
void BM_LavapipeLayers(benchmark::State& state) {
    const bool opaque = state.range(0) != 0;
    auto opened = software_renderer(state);
    if (!opened) return;
    auto& [f, r] = *opened;
    std::vector<Color32> texels(64 * 64);
    for (std::size_t i = 0; i < texels.size(); ++i)
        texels[i] = Color32{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i / 64), 90,
                            static_cast<std::uint8_t>(opaque ? 255 : 254)};
    ColorImage img(ImageSize{64, 64}, Color32::kWhite);
    img.pixels = texels;
    r->update_texture_encoded(TextureId::managed(1),
                              {ImageData(std::move(img)),
                               std::nullopt,
                               {TextureFilter::Nearest, TextureFilter::Nearest, TextureWrapMode::Repeat}});
    std::vector<ClippedShape> shapes;
    for (std::int64_t layer = 0; layer < state.range(1); ++layer) {
        Mesh m;
        m.texture_id = TextureId::managed(1);
        m.add_rect_with_uv({{0, 0}, {1280, 800}}, {{0, 0}, {10, 6.25f}}, Color32::kWhite);
        shapes.push_back({{{0, 0}, {1280, 800}}, Shape::mesh(std::move(m))});
    }
    for (auto _ : state) f.draw(*r, shapes);
    state.counters["opaque_draws"] = static_cast<double>(
        std::count_if(r->draws().begin(), r->draws().end(), [](const Draw& d) { return d.opaque; }));
}
BENCHMARK(BM_LavapipeLayers)->ArgsProduct({{1, 0}, {1, 6}})->Unit(benchmark::kMillisecond)->UseRealTime();

// Six window-sized layers of a translucent colour shading from corner to
// corner on the software device: drawn with the white texture, which is not
// sampled, against the same drawn with a white texture of their own, which
// is. The pair shows what the sample costs a pixel of flat colour.
void BM_LavapipeFlatLayers(benchmark::State& state) {
    const bool flat = state.range(0) != 0;
    auto opened = software_renderer(state);
    if (!opened) return;
    auto& [f, r] = *opened;
    r->update_texture_encoded(TextureId::managed(1),
                              {ImageData(ColorImage(ImageSize{1, 1}, Color32::kWhite)), std::nullopt,
                               TextureOptions::nearest()});
    std::vector<ClippedShape> shapes;
    for (int layer = 0; layer < 6; ++layer) {
        Mesh m;
        m.texture_id = flat ? TextureId::white() : TextureId::managed(1);
        m.vertices = {{{0, 0}, {0, 0}, Color32{0, 0, 0, 20}},
                      {{1280, 0}, {1, 0}, Color32{40, 0, 0, 90}},
                      {{1280, 800}, {1, 1}, Color32{0, 40, 0, 160}},
                      {{0, 800}, {0, 1}, Color32{0, 0, 40, 230}}};
        m.indices = {0, 1, 2, 0, 2, 3};
        shapes.push_back({{{0, 0}, {1280, 800}}, Shape::mesh(std::move(m))});
    }
    for (auto _ : state) f.draw(*r, shapes);
}
BENCHMARK(BM_LavapipeFlatLayers)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace kx::ui
