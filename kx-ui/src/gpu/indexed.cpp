// Palette expansion of indexed pictures in a compute pass.
#include "kx/ui/gpu/indexed.hpp"

#include <algorithm>
#include <cstring>

#include "kx/ui/paint/indexed.hpp"

namespace kx::ui {
namespace {

// Indices are packed from the low bits up, and rows follow each other without padding. With 4 bits
// and width 10, pixel (3, 1) is number 13: word 1, shifted right by 5 * 4 = 20. The bounds test
// drops the invocations that rounding up to groups of 8 adds past the edges.
constexpr const char* kExpandShader = R"(#version 450
// One invocation per output pixel; the plane is read as packed 32-bit words
// holding 32 / bits indices each. Every index takes its palette colour: index
// 0 has no special meaning here.
#ifdef KX_ENTRY_expand
layout(local_size_x = 8, local_size_y = 8) in;
layout(std430, set = 0, binding = 0) readonly buffer Indices { uint words[]; };
layout(std430, set = 0, binding = 1) readonly buffer Palette { uint colors[]; };
layout(set = 0, binding = 2, rgba8) writeonly uniform image2D image_out;
layout(std140, set = 0, binding = 3) uniform Extent { uint width; uint height; uint bits; uint unused; };

void main() {
    uvec2 p = gl_GlobalInvocationID.xy;
    if (p.x >= width || p.y >= height) return;
    uint pixel = p.y * width + p.x;
    uint per_word = 32u / bits;
    uint word = words[pixel / per_word];
    uint index = (word >> ((pixel % per_word) * bits)) & ((1u << bits) - 1u);
    uint c = colors[index];
    vec4 color = vec4(float(c & 255u), float((c >> 8) & 255u), float((c >> 16) & 255u), float(c >> 24)) / 255.0;
    imageStore(image_out, ivec2(p), color);
}
#endif
)";

// Red goes into the lowest byte and alpha into the highest when the shader reads four bytes as one
// little-endian word, which is the order it unpacks them in.
std::vector<std::uint8_t> palette_bytes(const std::vector<Color32>& palette) {
    std::vector<std::uint8_t> out(palette.size() * 4);
    for (std::size_t i = 0; i < palette.size(); ++i) {
        out[4 * i] = palette[i].r;
        out[4 * i + 1] = palette[i].g;
        out[4 * i + 2] = palette[i].b;
        out[4 * i + 3] = palette[i].a;
    }
    return out;
}

}  // namespace

const char* IndexedExpander::shader_source() { return kExpandShader; }

// The binding numbers and types here must agree with the shader's declarations and with the bind
// group built in queue. A pipeline that cannot be built is returned as the error text.
std::expected<IndexedExpander, std::string> IndexedExpander::create(gpu::Device& device) {
    using gpu::BindingType;
    using gpu::ShaderStage;
    IndexedExpander out;
    out.layout_ = device.create_bind_group_layout("indexed palette expansion",
                                                  {{0, ShaderStage::Compute, BindingType::ReadOnlyStorageBuffer},
                                                   {1, ShaderStage::Compute, BindingType::ReadOnlyStorageBuffer},
                                                   {2, ShaderStage::Compute, BindingType::WriteOnlyStorageTexture},
                                                   {3, ShaderStage::Compute, BindingType::UniformBuffer}});
    auto module = device.create_shader_module("exact byte palette", kExpandShader);
    auto layout = device.create_pipeline_layout("indexed palette expansion", {out.layout_});
    auto pipeline = device.create_compute_pipeline({"indexed palette expansion", layout, module, "expand"});
    if (!pipeline) return std::unexpected(pipeline.error());
    out.pipeline_ = *pipeline;
    return out;
}

// The registry holds weak pointers, so it keeps neither planes nor buffers alive. Dead entries are
// swept out at each registration, which keeps the map from growing with planes long gone.
void IndexedExpander::register_plane(const std::shared_ptr<const IndexedPixels>& plane,
                                     const std::shared_ptr<RetainedIndices>& buffer) {
    std::erase_if(registry_, [](const auto& kv) { return kv.second.plane.expired() || kv.second.buffer.expired(); });
    registry_[plane.get()] = {plane, buffer};
}

// Brings the GPU copies of indices and palette up to date and adds a dispatch; the texture's
// pixels change only after flush. The record remembers what the texture shows, so repeated calls
// upload just what differs. The stats count the bytes and pixels of this call.
ExpansionStats IndexedExpander::queue(gpu::Device& device, gpu::Queue& queue,
                                      const std::shared_ptr<gpu::Texture>& texture,
                                      std::unique_ptr<ExpansionRecord>& record, const IndexedImage& image) {
    ExpansionStats stats;
    const auto& plane = image.pixels();
    const auto& palette = image.palette();

    // Planes are compared by pointer, palettes by the palette's own equality. A record marked
    // overwritten is expanded again even when both agree.
    if (record && !record->overwritten && record->plane == plane && record->palette == palette) return stats;

    bool reused = false;
    // The buffer sizes and the extent uniform depend on these four values, so a change in one of
    // them needs a new record.
    if (record && record->plane->width == plane->width && record->plane->height == plane->height &&
        record->plane->bits == plane->bits && record->palette_entries == palette.size()) {
        reused = true;
        // The registry's weak pointers do not add to the use count, so a count above 1 means
        // another owner still needs the old indices.
        if (record->plane != plane && record->indices.use_count() > 1) {
            // Another texture shows the old plane through this buffer; leave it be.
            record.reset();
            reused = false;
        } else if (record->plane != plane) {
            // The buffer is about to lose the old plane's indices. If its entry stayed, a later
            // request for that plane would share a buffer holding the wrong picture.
            registry_.erase(record->plane.get());
            const auto& old_bytes = record->plane->data;
            const auto& new_bytes = plane->data;
            const std::size_t n = std::min(old_bytes.size(), new_bytes.size());
            std::size_t chunk = 0;
            // Rounds up so that a partial chunk at the end is compared too: two and a half chunks
            // count as 3, and the last comparison covers just the remaining half.
            const std::size_t chunks = (n + kIndexChunkBytes - 1) / kIndexChunkBytes;
            const auto differs = [&](std::size_t c) {
                const std::size_t begin = c * kIndexChunkBytes;
                const std::size_t len = std::min(kIndexChunkBytes, n - begin);
                return std::memcmp(old_bytes.data() + begin, new_bytes.data() + begin, len) != 0;
            };
            while (chunk < chunks) {
                if (!differs(chunk)) {
                    ++chunk;
                    continue;
                }
                // Neighbouring chunks that differ are joined into one write. If chunks 2, 3 and 4
                // differ, a single write runs from the start of 2 to the start of 5, or to n if
                // that comes first.
                std::size_t end = chunk + 1;
                while (end < chunks && differs(end)) ++end;
                const std::size_t begin = chunk * kIndexChunkBytes;
                const std::size_t stop = std::min(end * kIndexChunkBytes, n);
                queue.write_buffer(record->indices->buffer, begin, std::span(new_bytes).subspan(begin, stop - begin));
                stats.index_bytes += stop - begin;
                chunk = end;
            }
            register_plane(plane, record->indices);
            // The old plane may be freed by this assignment, and old_bytes refers into it, so the
            // swap has to wait until the comparison is done.
            record->plane = plane;
        }
    }

    if (!reused) {
        auto fresh = std::make_unique<ExpansionRecord>();
        // The map is keyed by address, and a new plane can get the address of a freed one. The
        // buffer is therefore shared only if the stored weak pointer still leads to this very
        // plane.
        const auto it = registry_.find(plane.get());
        std::shared_ptr<RetainedIndices> shared;
        if (it != registry_.end()) {
            auto live_plane = it->second.plane.lock();
            if (live_plane == plane) shared = it->second.buffer.lock();
        }
        if (shared) {
            fresh->indices = shared;
        } else {
            // No live buffer holds this plane, so all its indices are uploaded, and registering it
            // lets other textures share the result.
            fresh->indices = std::make_shared<RetainedIndices>(device.create_buffer_init(
                {"retained packed indices", plane->data.size(), gpu::usage::kStorage | gpu::usage::kCopyDst},
                plane->data));
            stats.index_bytes += plane->data.size();
            register_plane(plane, fresh->indices);
        }
        fresh->plane = plane;
        fresh->palette_entries = palette.size();
        fresh->palette_buffer = device.create_buffer(
            {"mutable byte palette", palette.size() * 4, gpu::usage::kStorage | gpu::usage::kCopyDst});
        // Four 32-bit words fill the shader's 16-byte uniform block; the last is its unused field.
        std::uint8_t extent[16] = {};
        const std::uint32_t words[4] = {plane->width, plane->height, plane->bits, 0};
        std::memcpy(extent, words, sizeof extent);
        fresh->extent = device.create_buffer_init(
            {"indexed image extent", 16, gpu::usage::kUniform | gpu::usage::kCopyDst}, extent);
        // The group binds a view of this texture, so a record must stay with the texture it was
        // made for.
        fresh->bind_group = device.create_bind_group("indexed palette expansion", layout_,
                                                     {{0, fresh->indices->buffer, nullptr, nullptr},
                                                      {1, fresh->palette_buffer, nullptr, nullptr},
                                                      {2, nullptr, texture->create_view(), nullptr},
                                                      {3, fresh->extent, nullptr, nullptr}});
        record = std::move(fresh);
    }

    // The whole palette is written even when just the indices changed, and a new record's palette
    // buffer gets its first contents here.
    const auto bytes = palette_bytes(palette);
    queue.write_buffer(record->palette_buffer, 0, bytes);
    stats.palette_bytes = bytes.size();
    // Each group covers 8 by 8 pixels, so the counts round up: a width of 100 needs 13 groups,
    // which reach to 104.
    jobs_.push_back({record->bind_group, (plane->width + 7) / 8, (plane->height + 7) / 8});
    stats.pixels = plane->pixel_count();
    record->palette = palette;
    record->overwritten = false;
    return stats;
}

// All queued expansions go into one compute pass and one submission. With nothing queued, no
// encoder is made.
void IndexedExpander::flush(gpu::Device& device, gpu::Queue& queue) {
    if (jobs_.empty()) return;
    auto encoder = device.create_command_encoder("indexed palette expansion");
    {
        auto pass = encoder->begin_compute_pass("indexed palette expansion");
        pass->set_pipeline(pipeline_);
        for (const auto& job : jobs_) {
            pass->set_bind_group(0, job.bind_group);
            pass->dispatch(job.groups_x, job.groups_y, 1);
        }
        pass->end();
    }
    // The jobs are recorded by now; clearing the list keeps the next flush from running them
    // again.
    jobs_.clear();
    std::vector<std::unique_ptr<gpu::CommandBuffer>> buffers;
    buffers.push_back(encoder->finish());
    queue.submit(std::move(buffers));
}

}  // namespace kx::ui
