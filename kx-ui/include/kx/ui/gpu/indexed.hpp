// Palette expansion of indexed pictures on the GPU. Each indexed texture keeps
// its packed index plane and its palette in GPU buffers and is rewritten by a
// small compute pass; uploads are incremental (an unchanged picture costs
// nothing, a palette change one palette write, a changed plane only the 4 KiB
// granules that differ), and textures showing the same plane object share one
// index buffer. All expansions queued in a frame run in one compute pass.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "kx/ui/gpu/gpu.hpp"
#include "kx/ui/paint/color.hpp"

namespace kx::ui {

class IndexedImage;
struct IndexedPixels;

inline constexpr std::size_t kIndexChunkBytes = 4096;

// An index plane's GPU copy, held only by the records that show it (bind
// groups hold the buffer itself), so its use count tells whether it is shared.
struct RetainedIndices {
    std::shared_ptr<gpu::Buffer> buffer;
};

// What an indexed texture remembers of its last upload.
struct ExpansionRecord {
    std::vector<Color32> palette;  // the palette last uploaded
    std::shared_ptr<const IndexedPixels> plane;
    std::shared_ptr<RetainedIndices> indices;  // may be shared with other textures
    std::shared_ptr<gpu::Buffer> palette_buffer;
    std::size_t palette_entries = 0;
    std::shared_ptr<gpu::Buffer> extent;
    std::shared_ptr<gpu::BindGroup> bind_group;
    bool overwritten = false;  // a colour patch was written over the expansion
};

struct ExpansionStats {
    std::uint64_t index_bytes = 0;
    std::uint64_t palette_bytes = 0;
    std::uint64_t pixels = 0;
};

class IndexedExpander {
public:
    // The expansion shader's GLSL text.
    static const char* shader_source();

    // Builds the fixed objects; the error text names what failed.
    [[nodiscard]] static std::expected<IndexedExpander, std::string> create(gpu::Device& device);

    // Queues the expansion of `image` into `texture`, reusing or replacing
    // `record` (absent before the first indexed upload).
    ExpansionStats queue(gpu::Device& device, gpu::Queue& queue, const std::shared_ptr<gpu::Texture>& texture,
                         std::unique_ptr<ExpansionRecord>& record, const IndexedImage& image);
    // One compute pass for every queued job; nothing when none is queued.
    void flush(gpu::Device& device, gpu::Queue& queue);

    std::size_t queued() const { return jobs_.size(); }
    std::size_t registry_size() const { return registry_.size(); }

private:
    struct Job {
        std::shared_ptr<gpu::BindGroup> bind_group;
        std::uint32_t groups_x = 0;
        std::uint32_t groups_y = 0;
    };
    struct Registered {
        std::weak_ptr<const IndexedPixels> plane;
        std::weak_ptr<RetainedIndices> buffer;
    };

    IndexedExpander() = default;
    void register_plane(const std::shared_ptr<const IndexedPixels>& plane,
                        const std::shared_ptr<RetainedIndices>& buffer);

    std::shared_ptr<gpu::BindGroupLayout> layout_;
    std::shared_ptr<gpu::ComputePipeline> pipeline_;
    std::vector<Job> jobs_;
    std::map<const IndexedPixels*, Registered> registry_;
};

}  // namespace kx::ui
