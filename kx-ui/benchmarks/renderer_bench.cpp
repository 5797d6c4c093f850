// The renderer's processor side for a frame of 10,000 vertices over 50
// textures (against the recording GPU, calls not kept), and the same frame
// drawn for real on the software Vulkan device, waiting for the GPU each time.
#include "kx/ui/gpu/renderer.hpp"

#include <fstream>
#include <iterator>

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

void BM_LavapipeFrame(benchmark::State& state) {
    auto instance = gpu::create_vulkan_instance({}).value();
    auto adapter = instance->request_adapter({gpu::PowerPreference::LowPower, false, nullptr});
    if (!adapter) adapter = instance->request_adapter({gpu::PowerPreference::LowPower, true, nullptr});
    if (!adapter) {
        state.SkipWithError("no Vulkan adapter");
        return;
    }
    auto dq = (*adapter)->request_device({"Davove 2 native graphics", (*adapter)->limits()}).value();
    auto r = Renderer::create(dq.device, dq.queue, gpu::TextureFormat::Rgba8Unorm, {[] { return face(); }}).value();
    install_textures(*r);
    r->flush_indexed();
    auto target = dq.device->create_texture(
        {"frame", 1280, 800, gpu::TextureFormat::Rgba8Unorm, gpu::usage::kRenderAttachment | gpu::usage::kCopySrc});
    auto fence = dq.device->create_texture({"fence", 1, 1, gpu::TextureFormat::Rgba8Unorm, gpu::usage::kCopySrc});
    const auto shapes = frame_shapes();
    for (auto _ : state) {
        r->update_buffers(shapes, {1280, 800, 1.0f});
        auto encoder = dq.device->create_command_encoder("");
        {
            auto pass = encoder->begin_render_pass({"Davove 2 native frame", target->create_view(), {0, 0, 0, 1}});
            r->render(*pass);
            pass->end();
        }
        std::vector<std::unique_ptr<gpu::CommandBuffer>> buffers;
        buffers.push_back(encoder->finish());
        dq.queue->submit(std::move(buffers));
        benchmark::DoNotOptimize(dq.queue->read_texture(fence));  // waits for the GPU
    }
}
BENCHMARK(BM_LavapipeFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace kx::ui
