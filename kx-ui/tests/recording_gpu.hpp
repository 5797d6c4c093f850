// A GPU that records what is asked of it: object creation, queue writes,
// submissions and every pass command, so the renderer's uploads, batching and
// scissors can be checked without a device. Shared by tests and benchmarks.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "kx/ui/gpu/gpu.hpp"

namespace kx::ui::gpu::recording {

// Stands in for a GPU device and queue by turning calls into lines of text in one shared log. The
// device and the queue share ownership of the log, while encoders and passes only borrow it, so it
// must outlive them. Commands are logged when they are encoded, not when they are submitted, so
// the lines follow call order. No pixels or buffer contents are stored; the created objects keep
// just the properties a caller can read back.
struct Log {
    std::vector<std::string> calls;  // "create_texture native image 4x4", "write_buffer ...", "draw 0 6", ...
    std::size_t submits = 0;
    std::uint64_t buffer_bytes_written = 0;
    // Turning this off drops only the text lines; submits and buffer_bytes_written still count, so
    // a long run does not grow the vector.
    bool keep_calls = true;
    void add(std::string s) {
        if (keep_calls) calls.push_back(std::move(s));
    }
    // Returns copies in call order, which stay valid after calls is cleared. The match is a plain
    // prefix: "create_buffer" also finds "create_buffer_init" lines, so add a trailing space to
    // tell them apart.
    std::vector<std::string> matching(std::string_view prefix) const {
        std::vector<std::string> out;
        for (const auto& c : calls)
            if (c.starts_with(prefix)) out.push_back(c);
        return out;
    }
};

// Remembers its size but holds no bytes; what is written to it shows up only in the log.
class FakeBuffer final : public Buffer {
public:
    FakeBuffer(std::string label, std::uint64_t size) : label_(std::move(label)), size_(size) {}
    std::uint64_t size() const override { return size_; }
    const std::string& label() const override { return label_; }

private:
    std::string label_;
    std::uint64_t size_;
};

class FakeTexture;
// Shares ownership of its texture, so a view keeps the texture alive. The texture holds no
// reference to its views, which avoids an ownership cycle.
class FakeView final : public TextureView {
public:
    explicit FakeView(std::shared_ptr<Texture> t) : texture_(std::move(t)) {}
    std::shared_ptr<Texture> texture() const override { return texture_; }

private:
    std::shared_ptr<Texture> texture_;
};

class FakeTexture final : public Texture {
public:
    FakeTexture(std::string label, std::uint32_t w, std::uint32_t h, TextureFormat f)
        : label_(std::move(label)), w_(w), h_(h), f_(f) {}
    std::uint32_t width() const override { return w_; }
    std::uint32_t height() const override { return h_; }
    TextureFormat format() const override { return f_; }
    const std::string& label() const override { return label_; }
    // shared_from_this needs a texture already owned by a shared_ptr, as create_texture makes it;
    // one on the stack would throw here.
    std::shared_ptr<TextureView> create_view() override { return std::make_shared<FakeView>(shared_from_this()); }

private:
    std::string label_;
    std::uint32_t w_, h_;
    TextureFormat f_;
};

class FakeSampler final : public Sampler {
public:
    explicit FakeSampler(SamplerDescriptor d) : d_(std::move(d)) {}
    const SamplerDescriptor& descriptor() const override { return d_; }

private:
    SamplerDescriptor d_;
};

class FakeLayout final : public BindGroupLayout {
public:
    explicit FakeLayout(std::vector<BindGroupLayoutEntry> e) : e_(std::move(e)) {}
    const std::vector<BindGroupLayoutEntry>& entries() const override { return e_; }

private:
    std::vector<BindGroupLayoutEntry> e_;
};

class FakePipelineLayout final : public PipelineLayout {};

class FakeBindGroup final : public BindGroup {
public:
    // Parameters and members share names: inside the parentheses the name means the parameter, so
    // the move empties the argument and not the member.
    FakeBindGroup(std::string label, std::uint64_t serial, std::vector<BindGroupEntry> entries)
        : label_(std::move(label)), serial(serial), entries(std::move(entries)) {}
    const std::string& label() const override { return label_; }

private:
    std::string label_;

public:
    // Tells apart groups that carry the same label; a rebuilt group gets a new number in the
    // set_bind_group lines.
    std::uint64_t serial;
    std::vector<BindGroupEntry> entries;
};

class FakeModule final : public ShaderModule {
public:
    FakeModule(std::string label, std::string source) : label_(std::move(label)), source(std::move(source)) {}
    const std::string& label() const override { return label_; }

private:
    std::string label_;

public:
    // The full text as passed to create_shader_module.
    std::string source;
};

class FakeRenderPipeline final : public RenderPipeline {
public:
    explicit FakeRenderPipeline(std::string l) : l_(std::move(l)) {}
    const std::string& label() const override { return l_; }

private:
    std::string l_;
};

class FakeComputePipeline final : public ComputePipeline {
public:
    explicit FakeComputePipeline(std::string l) : l_(std::move(l)) {}
    const std::string& label() const override { return l_; }

private:
    std::string l_;
};

// Writes one line per command into the borrowed log. Tests may also build one directly on a Log
// and hand it to the renderer without any encoder.
class FakeRenderPass final : public RenderPass {
public:
    explicit FakeRenderPass(Log& log) : log_(log) {}
    void set_pipeline(const std::shared_ptr<RenderPipeline>& p) override { log_.add("set_pipeline " + p->label()); }
    void set_vertex_buffer(std::uint32_t slot, const std::shared_ptr<Buffer>& b) override {
        log_.add(fmt::format("set_vertex_buffer {} {}", slot, b->label()));
    }
    void set_scissor_rect(ScissorRect r) override {
        log_.add(fmt::format("set_scissor {} {} {} {}", r.x, r.y, r.width, r.height));
    }
    void set_bind_group(std::uint32_t i, const std::shared_ptr<BindGroup>& g) override {
        // The cast is unchecked, so each group bound here must come from FakeDevice. The line
        // reads like "set_bind_group 0 name#3", with the serial after the hash.
        log_.add(fmt::format("set_bind_group {} {}#{}", i, g->label(), static_cast<FakeBindGroup&>(*g).serial));
    }
    // Logs the first vertex and the count, not the end: "draw 6 6" covers vertices 6 to 11. The
    // last two arguments are not recorded.
    void draw(std::uint32_t first, std::uint32_t count, std::uint32_t, std::uint32_t) override {
        log_.add(fmt::format("draw {} {}", first, count));
    }
    // One line per rectangle and none for an empty span; the colour is not recorded.
    void clear_rects(std::span<const ScissorRect> rects, Color) override {
        for (const ScissorRect& r : rects) log_.add(fmt::format("clear_rect {} {} {} {}", r.x, r.y, r.width, r.height));
    }
    // Logged only on an explicit call; destroying the pass adds no line.
    void end() override { log_.add("end_render_pass"); }

private:
    Log& log_;
};

// Its pipeline and bind group lines have their own prefixes, so a search for "set_pipeline" or
// "set_bind_group" finds render commands alone.
class FakeComputePass final : public ComputePass {
public:
    explicit FakeComputePass(Log& log) : log_(log) {}
    void set_pipeline(const std::shared_ptr<ComputePipeline>& p) override {
        log_.add("set_compute_pipeline " + p->label());
    }
    void set_bind_group(std::uint32_t i, const std::shared_ptr<BindGroup>& g) override {
        // Only the serial identifies the group here; the label is left out, unlike in the render
        // pass.
        log_.add(fmt::format("set_compute_bind_group {} #{}", i, static_cast<FakeBindGroup&>(*g).serial));
    }
    void dispatch(std::uint32_t x, std::uint32_t y, std::uint32_t z) override {
        log_.add(fmt::format("dispatch {} {} {}", x, y, z));
    }
    void end() override { log_.add("end_compute_pass"); }

private:
    Log& log_;
};

class FakeCommandBuffer final : public CommandBuffer {};

class FakeEncoder final : public CommandEncoder {
public:
    explicit FakeEncoder(Log& log) : log_(log) {}
    // Just the label is logged. Checks on attachments or the clear colour have to look elsewhere.
    std::unique_ptr<RenderPass> begin_render_pass(const RenderPassDescriptor& d) override {
        log_.add("begin_render_pass " + d.label);
        return std::make_unique<FakeRenderPass>(log_);
    }
    std::unique_ptr<ComputePass> begin_compute_pass(const std::string& label) override {
        log_.add("begin_compute_pass " + label);
        return std::make_unique<FakeComputePass>(log_);
    }
    void copy_texture(const std::shared_ptr<Texture>& from, const std::shared_ptr<Texture>& to) override {
        log_.add("copy_texture " + from->label() + " " + to->label());
    }
    // One line per rectangle, so an empty span leaves no trace that the copy was requested.
    void copy_texture_rects(const std::shared_ptr<Texture>& from, const std::shared_ptr<Texture>& to,
                            std::span<const ScissorRect> rects) override {
        for (const ScissorRect& r : rects)
            log_.add(
                fmt::format("copy_rect {} {} {} {} {} {}", from->label(), to->label(), r.x, r.y, r.width, r.height));
    }
    // The command buffer is an empty token, since the commands are already in the log by now.
    std::unique_ptr<CommandBuffer> finish() override { return std::make_unique<FakeCommandBuffer>(); }

private:
    Log& log_;
};

class FakeQueue final : public Queue {
public:
    explicit FakeQueue(std::shared_ptr<Log> log) : log_(std::move(log)) {}
    void write_buffer(const std::shared_ptr<Buffer>& b, std::uint64_t offset,
                      std::span<const std::uint8_t> bytes) override {
        // Counted apart from the text line, so the total holds with keep_calls off. Bytes passed
        // to create_buffer_init are not part of it.
        log_->buffer_bytes_written += bytes.size();
        log_->add(fmt::format("write_buffer {} {} {}", b->label(), offset, bytes.size()));
    }
    // Records position and size; the unnamed stride and the texel bytes are ignored.
    void write_texture(const std::shared_ptr<Texture>& t, std::uint32_t x, std::uint32_t y, std::uint32_t w,
                       std::uint32_t h, std::uint32_t, std::span<const std::uint8_t>) override {
        log_->add(fmt::format("write_texture {} {} {} {}x{}", t->label(), x, y, w, h));
    }
    // Counts calls, not command buffers: two buffers in one call raise submits by one and log
    // "submit 2". The buffers are destroyed with the argument.
    void submit(std::vector<std::unique_ptr<CommandBuffer>> buffers) override {
        ++log_->submits;
        log_->add(fmt::format("submit {}", buffers.size()));
    }
    std::vector<std::uint8_t> read_texture(const std::shared_ptr<Texture>& t) override {
        // Zeros at four bytes a pixel whatever the format, so a 4x2 texture gives 32 bytes.
        // Widening before the multiplication keeps large sizes from wrapping at 32 bits.
        return std::vector<std::uint8_t>(std::size_t{t->width()} * t->height() * 4);
    }
    std::vector<std::uint8_t> read_texture_rects(const std::shared_ptr<Texture>&,
                                                 std::span<const ScissorRect> rects) override {
        // The sizes are summed rectangle by rectangle, so overlapping areas count twice and an
        // empty span gives an empty result.
        std::size_t bytes = 0;
        for (const ScissorRect& r : rects) bytes += std::size_t{r.width} * r.height * 4;
        return std::vector<std::uint8_t>(bytes);
    }

private:
    std::shared_ptr<Log> log_;
};

// Creates the fake objects and logs each creation except that of encoders. It can also play a lost
// device or a failed operation on demand through lose and report_error.
class FakeDevice final : public Device {
public:
    explicit FakeDevice(std::shared_ptr<Log> log, Limits limits = {}) : log_(std::move(log)), limits_(limits) {}
    const Limits& limits() const override { return limits_; }
    void set_error_handler(ErrorHandler h) override { handler_ = std::move(h); }
    bool lost() const override { return lost_; }
    void set_device_lost_callback(DeviceLostCallback callback) override { lost_callback_ = std::move(callback); }
    // Marks the device lost as a driver would, telling the callback once.
    void lose(const std::string& reason, const std::string& message) {
        if (lost_) return;
        // Set before the callback runs, so the callback sees lost() as true and a nested lose
        // returns at once.
        lost_ = true;
        // The callback is moved out of the member first, so it can run no second time and its
        // captures are released afterwards.
        if (auto callback = std::exchange(lost_callback_, {})) callback(reason, message);
    }
    // An error as a failed operation reports it.
    void report_error(const std::string& operation, const std::string& message) {
        // Without a handler the error is dropped silently, and it is not logged either way.
        if (handler_) handler_(operation, message);
    }
    std::shared_ptr<Buffer> create_buffer(const BufferDescriptor& d) override {
        log_->add(fmt::format("create_buffer {} {}", d.label, d.size));
        return std::make_shared<FakeBuffer>(d.label, d.size);
    }
    std::shared_ptr<Buffer> create_buffer_init(const BufferDescriptor& d, std::span<const std::uint8_t> c) override {
        log_->add(fmt::format("create_buffer_init {} {}", d.label, c.size()));
        // The buffer is at least as large as its initial contents: a descriptor size of 0 with 60
        // bytes gives 60. The log line shows the content size, not this result.
        return std::make_shared<FakeBuffer>(d.label, std::max<std::uint64_t>(d.size, c.size()));
    }
    std::shared_ptr<Texture> create_texture(const TextureDescriptor& d) override {
        log_->add(fmt::format("create_texture {} {}x{}", d.label, d.width, d.height));
        return std::make_shared<FakeTexture>(d.label, d.width, d.height, d.format);
    }
    std::shared_ptr<Sampler> create_sampler(const SamplerDescriptor& d) override {
        log_->add("create_sampler " + d.label);
        return std::make_shared<FakeSampler>(d);
    }
    std::shared_ptr<BindGroupLayout> create_bind_group_layout(const std::string& label,
                                                              std::vector<BindGroupLayoutEntry> e) override {
        log_->add("create_bind_group_layout " + label);
        return std::make_shared<FakeLayout>(std::move(e));
    }
    std::shared_ptr<PipelineLayout> create_pipeline_layout(const std::string& label,
                                                           std::vector<std::shared_ptr<BindGroupLayout>>) override {
        log_->add("create_pipeline_layout " + label);
        return std::make_shared<FakePipelineLayout>();
    }
    std::shared_ptr<BindGroup> create_bind_group(const std::string& label, const std::shared_ptr<BindGroupLayout>&,
                                                 std::vector<BindGroupEntry> e) override {
        log_->add("create_bind_group " + label);
        // Incremented before use, so the first group gets serial 1. One counter serves every
        // label, which makes serials unique within a device.
        return std::make_shared<FakeBindGroup>(label, ++serial_, std::move(e));
    }
    std::shared_ptr<ShaderModule> create_shader_module(const std::string& label, std::string source) override {
        log_->add("create_shader_module " + label);
        // The copy must be taken before the next line moves the source away.
        shader_sources.push_back(source);
        return std::make_shared<FakeModule>(label, std::move(source));
    }
    // Always succeeds, and the entry point names go into the log line, so tests can tell which
    // shader functions a pipeline uses.
    [[nodiscard]] std::expected<std::shared_ptr<RenderPipeline>, std::string> create_render_pipeline(
        const RenderPipelineDescriptor& d) override {
        log_->add(fmt::format("create_render_pipeline {} {} {}", d.label, d.vertex_entry, d.fragment_entry));
        return std::make_shared<FakeRenderPipeline>(d.label);
    }
    [[nodiscard]] std::expected<std::shared_ptr<ComputePipeline>, std::string> create_compute_pipeline(
        const ComputePipelineDescriptor& d) override {
        log_->add(fmt::format("create_compute_pipeline {} {}", d.label, d.entry));
        return std::make_shared<FakeComputePipeline>(d.label);
    }
    std::unique_ptr<CommandEncoder> create_command_encoder(const std::string&) override {
        // The encoder gets a plain reference, and the label is ignored.
        return std::make_unique<FakeEncoder>(*log_);
    }

    // Sources in creation order. Clearing calls or turning keep_calls off does not affect them, so
    // they can be read after the renderer's setup.
    std::vector<std::string> shader_sources;

private:
    std::shared_ptr<Log> log_;
    Limits limits_;
    ErrorHandler handler_;
    DeviceLostCallback lost_callback_;
    bool lost_ = false;
    std::uint64_t serial_ = 0;
};

struct Gpu {
    // Must stay declared above device and queue: members are initialised in declaration order, and
    // both of their initialisers read log.
    std::shared_ptr<Log> log = std::make_shared<Log>();
    std::shared_ptr<FakeDevice> device;
    std::shared_ptr<FakeQueue> queue;
    // Device and queue receive the same log, so their lines interleave in call order. Passing
    // limits lets a test shrink what the device reports, for example the largest texture side.
    Gpu(Limits limits = {})  // NOLINT: default-constructible member of test worlds
        : device(std::make_shared<FakeDevice>(log, limits)), queue(std::make_shared<FakeQueue>(log)) {}
};

}  // namespace kx::ui::gpu::recording
