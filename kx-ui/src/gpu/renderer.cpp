// The GPU renderer: texture table, per-frame vertex list and draws, and the
// two drawing pipelines (plain textured and sharp pixel art).
#include "kx/ui/gpu/renderer.hpp"

#include <bit>
#include <cmath>
#include <cstring>

#include "kx/ui/font/font_discovery.hpp"
#include "kx/ui/paint/indexed.hpp"
#include "kx/ui/paint/tessellate.hpp"
#include "kx/ui/paint/text.hpp"

namespace kx::ui {
namespace {

// Clip-space y points up in the vertex record (+1 top); Vulkan's points down,
// so the vertex stage flips it. Textures and vertex colours hold sRGB-encoded
// values; on an sRGB target the fragment stages hand the blender linear light.
constexpr const char* kDrawingShader = R"(#version 450
#ifdef KX_ENTRY_vertex_main
layout(location = 0) in vec2 in_pos;
layout(location = 1) in vec2 in_uv;
layout(location = 2) in vec4 in_color;
layout(location = 0) out vec2 v_uv;
layout(location = 1) out vec4 v_color;
void main() {
    gl_Position = vec4(in_pos.x, -in_pos.y, 0.0, 1.0);
    v_uv = in_uv;
    v_color = in_color;
}
#endif

#if defined(KX_ENTRY_fragment_main) || defined(KX_ENTRY_fragment_sharp)
layout(set = 0, binding = 0) uniform texture2D image;
layout(set = 0, binding = 1) uniform sampler image_sampler;
layout(location = 0) in vec2 v_uv;
layout(location = 1) in vec4 v_color;
layout(location = 0) out vec4 out_color;

vec4 to_target(vec4 c) {
    if (TARGET_SRGB) {
        vec3 low = c.rgb / 12.92;
        vec3 high = pow((c.rgb + 0.055) / 1.055, vec3(2.4));
        return vec4(mix(high, low, lessThanEqual(c.rgb, vec3(0.04045))), c.a);
    }
    return c;
}
#endif

#ifdef KX_ENTRY_fragment_main
void main() {
    out_color = to_target(texture(sampler2D(image, image_sampler), v_uv) * v_color);
}
#endif

#ifdef KX_ENTRY_fragment_sharp
// Nearest sampling away from texel boundaries; across a boundary the blend
// spans exactly one output pixel. Premultiplied mixing keeps transparent
// texels from leaving a dark fringe.
vec4 fetch(vec2 texel, vec2 size) {
    vec4 s = textureLod(sampler2D(image, image_sampler), (texel + 0.5) / size, 0.0);
    return vec4(s.rgb * s.a, s.a);
}
void main() {
    vec2 size = vec2(textureSize(sampler2D(image, image_sampler), 0));
    vec2 t = v_uv * size;
    vec2 footprint = max(fwidth(t), vec2(1e-6));
    vec2 seam = floor(t + 0.5);
    vec2 offset = clamp((t - seam) / footprint, -0.5, 0.5);
    vec2 centre = seam + offset - 0.5;
    vec2 origin = floor(centre);
    vec2 weight = centre - origin;
    vec4 top = mix(fetch(origin, size), fetch(origin + vec2(1.0, 0.0), size), weight.x);
    vec4 bottom = mix(fetch(origin + vec2(0.0, 1.0), size), fetch(origin + vec2(1.0, 1.0), size), weight.x);
    vec4 p = mix(top, bottom, weight.y);
    vec4 straight = p.a > 0.0 ? vec4(p.rgb / p.a, p.a) : vec4(0.0);
    out_color = to_target(straight * v_color);
}
#endif
)";

gpu::AddressMode address(TextureWrapMode m) {
    switch (m) {
        case TextureWrapMode::ClampToEdge: return gpu::AddressMode::ClampToEdge;
        case TextureWrapMode::Repeat: return gpu::AddressMode::Repeat;
        case TextureWrapMode::MirroredRepeat: return gpu::AddressMode::MirrorRepeat;
    }
    return gpu::AddressMode::ClampToEdge;
}

gpu::FilterMode filter(TextureFilter f) {
    return f == TextureFilter::Linear ? gpu::FilterMode::Linear : gpu::FilterMode::Nearest;
}

std::string substitute_target(std::string text, bool srgb) {
    const std::string word = "TARGET_SRGB";
    const std::string value = srgb ? "true" : "false";
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + value.size()))
        text.replace(at, word.size(), value);
    return text;
}

bool positive_normal_scale(float v) { return std::isnormal(v) && v > 0.0f; }

}  // namespace

const char* Renderer::shader_source() { return kDrawingShader; }

Renderer::Renderer(std::shared_ptr<gpu::Device> device, std::shared_ptr<gpu::Queue> queue, IndexedExpander expander)
    : device_(std::move(device)), queue_(std::move(queue)), expander_(std::move(expander)) {}

std::expected<std::unique_ptr<Renderer>, std::string> Renderer::create(std::shared_ptr<gpu::Device> device,
                                                                       std::shared_ptr<gpu::Queue> queue,
                                                                       gpu::TextureFormat target_format,
                                                                       RendererOptions options) {
    const auto face = options.proportional_face ? options.proportional_face()
                                                : face_for_family(FontId::proportional(14.0f).family, false);
    if (face == nullptr) return std::unexpected(std::string(kMissingFontMessage));

    using gpu::BindingType;
    using gpu::ShaderStage;
    auto layout = device->create_bind_group_layout("native image bindings",
                                                   {{0, ShaderStage::Fragment, BindingType::SampledTexture},
                                                    {1, ShaderStage::Fragment, BindingType::FilteringSampler}});
    auto pipeline_layout = device->create_pipeline_layout("native drawing layout", {layout});
    const bool srgb = gpu::is_srgb(target_format);
    auto module = device->create_shader_module("native textured drawing", substitute_target(kDrawingShader, srgb));
    auto straight = device->create_render_pipeline({"native straight-alpha drawing", pipeline_layout, module,
                                                    "vertex_main", "fragment_main", target_format, true});
    if (!straight) return std::unexpected(straight.error());
    auto sharp = device->create_render_pipeline({"native sharp pixel-art drawing", pipeline_layout, module,
                                                 "vertex_main", "fragment_sharp", target_format, true});
    if (!sharp) return std::unexpected(sharp.error());
    auto expander = IndexedExpander::create(*device);
    if (!expander) return std::unexpected(expander.error());

    std::unique_ptr<Renderer> r(new Renderer(std::move(device), std::move(queue), std::move(*expander)));
    r->image_layout_ = std::move(layout);
    r->straight_ = std::move(*straight);
    r->sharp_ = std::move(*sharp);
    r->srgb_ = srgb;
    r->install_color(TextureKey::white(), ColorImage(ImageSize{1, 1}, Color32::kWhite),
                     TextureOptions{TextureFilter::Nearest, TextureFilter::Nearest, TextureWrapMode::ClampToEdge});
    r->set_text_fonts(system_outline_resolver());
    return r;
}

void Renderer::set_text_fonts(OutlineResolver fonts) {
    for (auto it = textures_.begin(); it != textures_.end();)
        it = it->first.kind == TextureKey::Kind::TextTile ? textures_.erase(it) : std::next(it);
    text_tiles_ = std::make_unique<TextTiles>(
        std::move(fonts),
        [this](std::uint64_t n, const ColorImage& image) {
            install_color(TextureKey::text_tile(n), image,
                          {TextureFilter::Linear, TextureFilter::Linear, TextureWrapMode::ClampToEdge});
        },
        [this](std::uint64_t n) { textures_.erase(TextureKey::text_tile(n)); });
}

const Renderer::TextureEntry* Renderer::entry(const TextureKey& key) const {
    const auto it = textures_.find(key);
    return it == textures_.end() ? nullptr : &it->second;
}

std::shared_ptr<gpu::BindGroup> Renderer::make_bind_group(const std::shared_ptr<gpu::Texture>& texture,
                                                          TextureOptions options) {
    gpu::SamplerDescriptor s;
    s.label = "native image sampler";
    s.address_u = s.address_v = address(options.wrap_mode);
    s.address_w = gpu::AddressMode::ClampToEdge;
    s.mag_filter = filter(options.magnification);
    s.min_filter = filter(options.minification);
    s.mipmap_filter = gpu::FilterMode::Nearest;
    s.lod_min = 0.0f;
    s.lod_max = 32.0f;
    auto sampler = device_->create_sampler(s);
    return device_->create_bind_group("native image", image_layout_,
                                      {{0, nullptr, texture->create_view(), nullptr}, {1, nullptr, nullptr, sampler}});
}

void Renderer::renew_options(TextureEntry& entry, TextureOptions options) {
    if (entry.options == options) return;
    entry.bind_group = make_bind_group(entry.texture, options);
    entry.options = options;
}

void Renderer::write_pixels(gpu::Texture& texture, const ColorImage& image, std::uint32_t x, std::uint32_t y) {
    const auto w = static_cast<std::uint32_t>(image.size.width);
    const auto h = static_cast<std::uint32_t>(image.size.height);
    upload_.resize(image.pixels.size() * 4);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        const Color32 c = image.pixels[i];
        upload_[4 * i] = c.r;
        upload_[4 * i + 1] = c.g;
        upload_[4 * i + 2] = c.b;
        upload_[4 * i + 3] = c.a;
    }
    std::shared_ptr<gpu::Texture> t = texture.shared_from_this();
    queue_->write_texture(t, x, y, w, h, 4 * w, upload_);
}

void Renderer::install_color(const TextureKey& key, const ColorImage& image, TextureOptions options) {
    const std::uint64_t w = image.size.width, h = image.size.height;
    if (w == 0 || h == 0) return;
    const std::uint32_t limit = device_->limits().max_texture_dimension_2d;
    if (w > limit || h > limit || image.pixels.size() != w * h) return;
    auto it = textures_.find(key);
    if (it != textures_.end() && it->second.width == w && it->second.height == h && !it->second.indexed) {
        write_pixels(*it->second.texture, image, 0, 0);
        renew_options(it->second, options);
        return;
    }
    TextureEntry entry;
    entry.texture =
        device_->create_texture({"native image", static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h),
                                 gpu::TextureFormat::Rgba8Unorm, gpu::usage::kTextureBinding | gpu::usage::kCopyDst});
    entry.width = static_cast<std::uint32_t>(w);
    entry.height = static_cast<std::uint32_t>(h);
    write_pixels(*entry.texture, image, 0, 0);
    entry.bind_group = make_bind_group(entry.texture, options);
    entry.options = options;
    textures_.insert_or_assign(key, std::move(entry));
}

void Renderer::update_texture_encoded(TextureId id, const ImageDelta& delta) {
    const TextureKey key = TextureKey::texture(id);
    if (delta.image.kind() == ImageData::Kind::Color) {
        if (!delta.image.color) return;
        const ColorImage& image = *delta.image.color;
        if (!delta.pos) {
            install_color(key, image, delta.options);
            return;
        }
        auto it = textures_.find(key);
        if (it == textures_.end()) return;
        TextureEntry& entry = it->second;
        if (entry.indexed) {
            flush_indexed();  // the patch must land on the expanded picture
            entry.indexed->overwritten = true;
        }
        const std::uint64_t x = delta.pos->x, y = delta.pos->y;
        const std::uint64_t w = image.size.width, h = image.size.height;
        const bool fits = w != 0 && h != 0 && image.pixels.size() == w * h && x <= entry.width &&
                          w <= entry.width - x && y <= entry.height && h <= entry.height - y;
        if (fits) write_pixels(*entry.texture, image, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
        renew_options(entry, delta.options);
        return;
    }

    if (delta.pos || !delta.image.indexed) return;
    const IndexedImage& image = *delta.image.indexed;
    const std::uint32_t limit = device_->limits().max_texture_dimension_2d;
    if (image.width() > limit || image.height() > limit) return;
    auto it = textures_.find(key);
    if (it == textures_.end() || it->second.width != image.width() || it->second.height != image.height() ||
        !it->second.indexed) {
        TextureEntry entry;
        entry.texture = device_->create_texture(
            {"expanded indexed image", image.width(), image.height(), gpu::TextureFormat::Rgba8Unorm,
             gpu::usage::kTextureBinding | gpu::usage::kCopyDst | gpu::usage::kStorageBinding});
        entry.width = image.width();
        entry.height = image.height();
        entry.bind_group = make_bind_group(entry.texture, delta.options);
        entry.options = delta.options;
        it = textures_.insert_or_assign(key, std::move(entry)).first;
    }
    TextureEntry& entry = it->second;
    last_expansion_ = expander_.queue(*device_, *queue_, entry.texture, entry.indexed, image);
    renew_options(entry, delta.options);
}

void Renderer::flush_indexed() { expander_.flush(*device_, *queue_); }

void Renderer::free_texture(TextureId id) { textures_.erase(TextureKey::texture(id)); }

void Renderer::update_buffers(std::span<const ClippedShape> shapes, ScreenDescriptor screen) {
    ++frame_;
    draws_.clear();
    vertices_.clear();
    const float ppp = screen.pixels_per_point;
    if (screen.width == 0 || screen.height == 0 || !positive_normal_scale(ppp)) return;
    pixels_per_point_ = ppp;

    const float points_w = static_cast<float>(screen.width) / ppp;
    const float points_h = static_cast<float>(screen.height) / ppp;
    std::vector<TriangleRun> runs;
    for (const ClippedShape& cs : shapes) {
        const auto clamp_to = [](float v, std::uint32_t max) {
            if (!(v > 0.0f)) return 0.0f;  // also NaN
            return std::min(v, static_cast<float>(max));
        };
        const float left = clamp_to(std::floor(ppp * cs.clip_rect.min.x), screen.width);
        const float top = clamp_to(std::floor(ppp * cs.clip_rect.min.y), screen.height);
        const float right = clamp_to(std::ceil(ppp * cs.clip_rect.max.x), screen.width);
        const float bottom = clamp_to(std::ceil(ppp * cs.clip_rect.max.y), screen.height);
        if (!(left < right) || !(top < bottom)) continue;
        const gpu::ScissorRect scissor{static_cast<std::uint32_t>(left), static_cast<std::uint32_t>(top),
                                       static_cast<std::uint32_t>(right - left),
                                       static_cast<std::uint32_t>(bottom - top)};
        if (const auto* text = cs.shape.get_if<Shape::Text>()) {
            text_quads_.clear();
            text_tiles_->draw(*text, {scissor.x, scissor.y, scissor.width, scissor.height}, ppp, frame_, text_quads_);
            for (const TextTileQuad& q : text_quads_) {
                const TextureKey key = TextureKey::text_tile(q.tile);
                const auto first = static_cast<std::uint32_t>(vertices_.size());
                const auto corner = [&](float x, float y, float u, float v) {
                    vertices_.push_back(
                        {x / points_w * 2.0f - 1.0f, 1.0f - y / points_h * 2.0f, u, v, Color32::kWhite});
                };
                corner(q.rect.min.x, q.rect.min.y, q.uv.min.x, q.uv.min.y);
                corner(q.rect.max.x, q.rect.min.y, q.uv.max.x, q.uv.min.y);
                corner(q.rect.max.x, q.rect.max.y, q.uv.max.x, q.uv.max.y);
                corner(q.rect.min.x, q.rect.min.y, q.uv.min.x, q.uv.min.y);
                corner(q.rect.max.x, q.rect.max.y, q.uv.max.x, q.uv.max.y);
                corner(q.rect.min.x, q.rect.max.y, q.uv.min.x, q.uv.max.y);
                const auto end = static_cast<std::uint32_t>(vertices_.size());
                if (!draws_.empty() && draws_.back().key == key && draws_.back().scissor == scissor) {
                    draws_.back().end = end;
                } else {
                    draws_.push_back({key, first, end, scissor});
                }
            }
            continue;
        }
        runs.clear();
        tessellate(cs.shape, runs);
        for (const TriangleRun& run : runs) {
            if (run.vertices.empty()) continue;
            const TextureKey key = TextureKey::texture(run.texture);
            const auto first = static_cast<std::uint32_t>(vertices_.size());
            for (const Vertex& v : run.vertices)
                vertices_.push_back(
                    {v.pos.x / points_w * 2.0f - 1.0f, 1.0f - v.pos.y / points_h * 2.0f, v.uv.x, v.uv.y, v.color});
            const auto end = static_cast<std::uint32_t>(vertices_.size());
            if (!draws_.empty() && draws_.back().key == key && draws_.back().scissor == scissor) {
                draws_.back().end = end;
            } else {
                draws_.push_back({key, first, end, scissor});
            }
        }
    }

    const std::uint64_t bytes = vertices_.size() * sizeof(GpuVertex);
    if (bytes > vertex_capacity()) {
        vertex_buffer_ = device_->create_buffer(
            {"native draw vertices", std::bit_ceil(bytes), gpu::usage::kVertex | gpu::usage::kCopyDst});
    }
    if (bytes != 0) {
        queue_->write_buffer(vertex_buffer_, 0,
                             std::span(reinterpret_cast<const std::uint8_t*>(vertices_.data()), bytes));
    }
    text_tiles_->evict(frame_);
}

void Renderer::render(gpu::RenderPass& pass) {
    if (!vertex_buffer_ || draws_.empty()) return;
    pass.set_vertex_buffer(0, vertex_buffer_);
    const gpu::RenderPipeline* current = nullptr;
    for (const Draw& d : draws_) {
        const auto it = textures_.find(d.key);
        if (it == textures_.end()) continue;
        const auto& pipeline = it->second.options.magnification == TextureFilter::Sharp ? sharp_ : straight_;
        if (pipeline.get() != current) {
            pass.set_pipeline(pipeline);
            current = pipeline.get();
        }
        pass.set_scissor_rect(d.scissor);
        pass.set_bind_group(0, it->second.bind_group);
        pass.draw(d.first, d.end - d.first, 0, 1);
    }
}

}  // namespace kx::ui
