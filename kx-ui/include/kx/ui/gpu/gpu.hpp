// The GPU interface the renderer and the native host are written against:
// instance, surface, adapter, device and queue, buffers, textures, samplers,
// bind groups, render and compute pipelines built from shader text, command
// encoding, queue writes, surface acquisition and presentation. One back end
// runs it on Vulkan (vulkan.hpp); tests run the renderer on a recording fake.
//
// Objects are shared by reference count: a command buffer keeps everything it
// uses alive until the GPU has finished with it, so callers may drop objects at
// any time.
#pragma once

#include <algorithm>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kx::ui::gpu {

enum class TextureFormat : std::uint8_t {
    Rgba8Unorm,
    Rgba8UnormSrgb,
    Bgra8Unorm,
    Bgra8UnormSrgb,
    Rgb10a2Unorm,
    Rgba16Float,
};
// The sRGB variants of the 8-bit RGBA and BGRA formats.
bool is_srgb(TextureFormat format);
const char* format_name(TextureFormat format);

namespace usage {
inline constexpr std::uint32_t kCopySrc = 1u << 0;
inline constexpr std::uint32_t kCopyDst = 1u << 1;
inline constexpr std::uint32_t kVertex = 1u << 2;
inline constexpr std::uint32_t kUniform = 1u << 3;
inline constexpr std::uint32_t kStorage = 1u << 4;
inline constexpr std::uint32_t kTextureBinding = 1u << 5;
inline constexpr std::uint32_t kStorageBinding = 1u << 6;
inline constexpr std::uint32_t kRenderAttachment = 1u << 7;
}  // namespace usage

struct Limits {
    std::uint32_t max_texture_dimension_1d = 8192;
    std::uint32_t max_texture_dimension_2d = 8192;
    std::uint32_t max_texture_dimension_3d = 2048;
};

class Buffer {
public:
    virtual ~Buffer() = default;
    virtual std::uint64_t size() const = 0;
    virtual const std::string& label() const = 0;
};

class TextureView;

class Texture : public std::enable_shared_from_this<Texture> {
public:
    virtual ~Texture() = default;
    virtual std::uint32_t width() const = 0;
    virtual std::uint32_t height() const = 0;
    virtual TextureFormat format() const = 0;
    virtual const std::string& label() const = 0;
    virtual std::shared_ptr<TextureView> create_view() = 0;
};

class TextureView {
public:
    virtual ~TextureView() = default;
    virtual std::shared_ptr<Texture> texture() const = 0;
};

enum class FilterMode : std::uint8_t { Nearest, Linear };
enum class AddressMode : std::uint8_t { ClampToEdge, Repeat, MirrorRepeat };

struct SamplerDescriptor {
    std::string label;
    AddressMode address_u = AddressMode::ClampToEdge;
    AddressMode address_v = AddressMode::ClampToEdge;
    AddressMode address_w = AddressMode::ClampToEdge;
    FilterMode mag_filter = FilterMode::Nearest;
    FilterMode min_filter = FilterMode::Nearest;
    FilterMode mipmap_filter = FilterMode::Nearest;
    float lod_min = 0.0f;
    float lod_max = 32.0f;
};

class Sampler {
public:
    virtual ~Sampler() = default;
    virtual const SamplerDescriptor& descriptor() const = 0;
};

enum class ShaderStage : std::uint8_t { Vertex = 1, Fragment = 2, Compute = 4 };

enum class BindingType : std::uint8_t {
    SampledTexture,  // two-dimensional float texture, filterable
    FilteringSampler,
    ReadOnlyStorageBuffer,
    WriteOnlyStorageTexture,  // two-dimensional, RGBA 8-bit unsigned-normalised
    UniformBuffer,
};

struct BindGroupLayoutEntry {
    std::uint32_t binding = 0;
    ShaderStage stage = ShaderStage::Fragment;
    BindingType type = BindingType::SampledTexture;
};

class BindGroupLayout {
public:
    virtual ~BindGroupLayout() = default;
    virtual const std::vector<BindGroupLayoutEntry>& entries() const = 0;
};

struct BindGroupEntry {
    std::uint32_t binding = 0;
    std::shared_ptr<Buffer> buffer;
    std::shared_ptr<TextureView> view;
    std::shared_ptr<Sampler> sampler;
};

class BindGroup {
public:
    virtual ~BindGroup() = default;
    virtual const std::string& label() const = 0;
};

class PipelineLayout {
public:
    virtual ~PipelineLayout() = default;
};

class ShaderModule {
public:
    virtual ~ShaderModule() = default;
    virtual const std::string& label() const = 0;
};

class RenderPipeline {
public:
    virtual ~RenderPipeline() = default;
    virtual const std::string& label() const = 0;
};

class ComputePipeline {
public:
    virtual ~ComputePipeline() = default;
    virtual const std::string& label() const = 0;
};

// The one vertex layout the interface draws with: position (two floats),
// texture coordinate (two floats), colour (four normalised bytes), 20 bytes.
struct RenderPipelineDescriptor {
    std::string label;
    std::shared_ptr<PipelineLayout> layout;
    std::shared_ptr<ShaderModule> module;
    std::string vertex_entry;
    std::string fragment_entry;
    TextureFormat target_format = TextureFormat::Bgra8Unorm;
    bool straight_alpha_blend = true;
};

struct ComputePipelineDescriptor {
    std::string label;
    std::shared_ptr<PipelineLayout> layout;
    std::shared_ptr<ShaderModule> module;
    std::string entry;
};

struct ScissorRect {
    std::uint32_t x = 0, y = 0, width = 0, height = 0;
    friend constexpr bool operator==(const ScissorRect&, const ScissorRect&) = default;
};

struct Color {
    double r = 0, g = 0, b = 0, a = 1;
};

class RenderPass {
public:
    virtual ~RenderPass() = default;
    virtual void set_pipeline(const std::shared_ptr<RenderPipeline>& pipeline) = 0;
    virtual void set_vertex_buffer(std::uint32_t slot, const std::shared_ptr<Buffer>& buffer) = 0;
    virtual void set_scissor_rect(ScissorRect rect) = 0;
    virtual void set_bind_group(std::uint32_t index, const std::shared_ptr<BindGroup>& group) = 0;
    virtual void draw(std::uint32_t first_vertex, std::uint32_t vertex_count, std::uint32_t first_instance,
                      std::uint32_t instance_count) = 0;
    // Fills the rectangles with one colour, as a pass's clear fills the target.
    virtual void clear_rects(std::span<const ScissorRect> rects, Color color) = 0;
    virtual void end() = 0;
};

class ComputePass {
public:
    virtual ~ComputePass() = default;
    virtual void set_pipeline(const std::shared_ptr<ComputePipeline>& pipeline) = 0;
    virtual void set_bind_group(std::uint32_t index, const std::shared_ptr<BindGroup>& group) = 0;
    virtual void dispatch(std::uint32_t x, std::uint32_t y, std::uint32_t z) = 0;
    virtual void end() = 0;
};

class CommandBuffer {
public:
    virtual ~CommandBuffer() = default;
};

struct RenderPassDescriptor {
    std::string label;
    std::shared_ptr<TextureView> target;
    Color clear;
    // Keeps what the target holds instead of clearing it.
    bool load = false;
};

class CommandEncoder {
public:
    virtual ~CommandEncoder() = default;
    // One pass at a time; a pass must be ended before the next begins.
    virtual std::unique_ptr<RenderPass> begin_render_pass(const RenderPassDescriptor& desc) = 0;
    virtual std::unique_ptr<ComputePass> begin_compute_pass(const std::string& label) = 0;
    // Copies the whole of `from` to `to`, both of one size and format; outside
    // any pass. `to` may be a surface texture, which is then ready to present.
    virtual void copy_texture(const std::shared_ptr<Texture>& from, const std::shared_ptr<Texture>& to) = 0;
    // Copies the rectangles of `from` to the same places in `to`, both of one
    // size and format and neither a surface texture; outside any pass.
    virtual void copy_texture_rects(const std::shared_ptr<Texture>& from, const std::shared_ptr<Texture>& to,
                                    std::span<const ScissorRect> rects) = 0;
    virtual std::unique_ptr<CommandBuffer> finish() = 0;
};

// Writes are ordered before every command buffer submitted after them.
class Queue {
public:
    virtual ~Queue() = default;
    virtual void write_buffer(const std::shared_ptr<Buffer>& buffer, std::uint64_t offset,
                              std::span<const std::uint8_t> bytes) = 0;
    virtual void write_texture(const std::shared_ptr<Texture>& texture, std::uint32_t x, std::uint32_t y,
                               std::uint32_t width, std::uint32_t height, std::uint32_t bytes_per_row,
                               std::span<const std::uint8_t> bytes) = 0;
    virtual void submit(std::vector<std::unique_ptr<CommandBuffer>> buffers) = 0;
    // Blocks until the GPU has run everything submitted, then copies the
    // texture's pixels out, tightly packed rows of 4 bytes per pixel. For
    // tests and diagnostics; the texture needs copy-source usage.
    virtual std::vector<std::uint8_t> read_texture(const std::shared_ptr<Texture>& texture) = 0;
    // The same for the given rectangles of the texture, one after another,
    // each in tightly packed rows (the whole frame's copy-out where the
    // window takes pixels from the processor).
    virtual std::vector<std::uint8_t> read_texture_rects(const std::shared_ptr<Texture>& texture,
                                                         std::span<const ScissorRect> rects) = 0;
    // The same into `out`, which holds exactly the rectangles' bytes; false
    // (with `out` unspecified) where they could not be read.
    virtual bool read_texture_rects_into(const std::shared_ptr<Texture>& texture, std::span<const ScissorRect> rects,
                                         std::span<std::uint8_t> out) {
        const std::vector<std::uint8_t> pixels = read_texture_rects(texture, rects);
        if (pixels.size() != out.size()) return false;
        std::copy(pixels.begin(), pixels.end(), out.begin());
        return true;
    }
};

struct TextureDescriptor {
    std::string label;
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    TextureFormat format = TextureFormat::Rgba8Unorm;
    std::uint32_t usage = 0;
};

struct BufferDescriptor {
    std::string label;
    std::uint64_t size = 0;
    std::uint32_t usage = 0;
};

// Failed operations name themselves ("create_texture", "write_buffer", ...).
using ErrorHandler = std::function<void(const std::string& operation, const std::string& message)>;
// Told once, when the device is first found lost: the reason (the operation that
// found it) and the driver's message. It may run on whichever thread found it.
using DeviceLostCallback = std::function<void(const std::string& reason, const std::string& message)>;

class Device {
public:
    virtual ~Device() = default;
    virtual const Limits& limits() const = 0;
    virtual void set_error_handler(ErrorHandler handler) = 0;
    // True once the device reported that it was lost; every later call is a no-op.
    virtual bool lost() const = 0;
    // Replaces the callback; one that is set after the loss is never called.
    virtual void set_device_lost_callback(DeviceLostCallback callback) = 0;

    virtual std::shared_ptr<Buffer> create_buffer(const BufferDescriptor& desc) = 0;
    virtual std::shared_ptr<Buffer> create_buffer_init(const BufferDescriptor& desc,
                                                       std::span<const std::uint8_t> contents) = 0;
    virtual std::shared_ptr<Texture> create_texture(const TextureDescriptor& desc) = 0;
    virtual std::shared_ptr<Sampler> create_sampler(const SamplerDescriptor& desc) = 0;
    virtual std::shared_ptr<BindGroupLayout> create_bind_group_layout(const std::string& label,
                                                                      std::vector<BindGroupLayoutEntry> entries) = 0;
    virtual std::shared_ptr<PipelineLayout> create_pipeline_layout(
        const std::string& label, std::vector<std::shared_ptr<BindGroupLayout>> layouts) = 0;
    virtual std::shared_ptr<BindGroup> create_bind_group(const std::string& label,
                                                         const std::shared_ptr<BindGroupLayout>& layout,
                                                         std::vector<BindGroupEntry> entries) = 0;
    // The text is compiled when a pipeline names one of its entry points.
    virtual std::shared_ptr<ShaderModule> create_shader_module(const std::string& label, std::string source) = 0;
    [[nodiscard]] virtual std::expected<std::shared_ptr<RenderPipeline>, std::string> create_render_pipeline(
        const RenderPipelineDescriptor& desc) = 0;
    [[nodiscard]] virtual std::expected<std::shared_ptr<ComputePipeline>, std::string> create_compute_pipeline(
        const ComputePipelineDescriptor& desc) = 0;
    virtual std::unique_ptr<CommandEncoder> create_command_encoder(const std::string& label) = 0;
};

enum class PowerPreference : std::uint8_t { LowPower, HighPerformance };

struct AdapterInfo {
    std::string name;
    bool software = false;
};

struct DeviceDescriptor {
    std::string label;
    Limits required_limits;
};

struct DeviceAndQueue {
    std::shared_ptr<Device> device;
    std::shared_ptr<Queue> queue;
};

class Adapter {
public:
    virtual ~Adapter() = default;
    virtual const AdapterInfo& info() const = 0;
    virtual const Limits& limits() const = 0;
    [[nodiscard]] virtual std::expected<DeviceAndQueue, std::string> request_device(const DeviceDescriptor& desc) = 0;
};

enum class AcquireOutcome : std::uint8_t {
    Acquired,
    Suboptimal,
    Timeout,
    Occluded,
    Outdated,
    Lost,
    Validation,
    DeviceLost
};

struct SurfaceTexture {
    std::shared_ptr<Texture> texture;
    std::uint32_t image_index = 0;
};

struct AcquireResult {
    AcquireOutcome outcome = AcquireOutcome::Lost;
    SurfaceTexture texture;  // set for Acquired and Suboptimal
};

struct SurfaceConfiguration {
    std::uint32_t usage = usage::kRenderAttachment;
    TextureFormat format = TextureFormat::Bgra8Unorm;
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    bool vsync = true;  // automatic present mode with vertical sync
    std::uint32_t desired_maximum_frame_latency = 2;
};

class Surface {
public:
    virtual ~Surface() = default;
    // The formats the surface offers this adapter, in its own order.
    [[nodiscard]] virtual std::expected<std::vector<TextureFormat>, std::string> formats(Adapter& adapter) = 0;
    [[nodiscard]] virtual std::expected<void, std::string> configure(Device& device,
                                                                     const SurfaceConfiguration& config) = 0;
    virtual AcquireResult acquire() = 0;
    virtual void present(const SurfaceTexture& texture) = 0;
    // Whether its textures can be the target of `CommandEncoder::copy_texture`.
    virtual bool takes_copies() const { return false; }
};

struct AdapterOptions {
    PowerPreference power = PowerPreference::LowPower;
    bool force_fallback = false;
    Surface* compatible_surface = nullptr;
};

// Creates the platform surface handle for a raw graphics instance; the window
// layer supplies it (the instance is passed as an opaque pointer).
using SurfaceFactory = std::function<std::expected<std::uint64_t, std::string>(void* raw_instance)>;

class Instance {
public:
    virtual ~Instance() = default;
    [[nodiscard]] virtual std::expected<std::shared_ptr<Surface>, std::string> create_surface(
        const SurfaceFactory& factory) = 0;
    [[nodiscard]] virtual std::expected<std::shared_ptr<Adapter>, std::string> request_adapter(
        const AdapterOptions& options) = 0;
};

}  // namespace kx::ui::gpu
