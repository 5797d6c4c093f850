// The GPU renderer: texture table, per-frame vertex list and draws, and the
// two drawing pipelines (straight-alpha and sharp pixel art).
#include "kx/ui/gpu/renderer.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>
#include <optional>
#include <unordered_map>

#include "kx/ui/font/font_discovery.hpp"
#include "kx/ui/paint/indexed.hpp"
#include "kx/ui/paint/tessellate.hpp"
#include "kx/ui/paint/text.hpp"

namespace kx::ui {

// A box of device pixels, edges in pixel units.
struct PixelBox {
    float left, top, right, bottom;
    // Closed intervals: boxes that share an edge meet.
    bool meets(const PixelBox& o) const {
        return left <= o.right && o.left <= right && top <= o.bottom && o.top <= bottom;
    }
};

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

#if defined(KX_ENTRY_fragment_main) || defined(KX_ENTRY_fragment_sharp) || defined(KX_ENTRY_fragment_flat)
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

#ifdef KX_ENTRY_fragment_flat
// The white texture samples to exactly one: its draws show their colours.
void main() {
    out_color = to_target(v_color);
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

// Whether texel coordinates t map to device pixels p as p = s t + c with a
// whole, non-zero s and a whole c on one axis, for every vertex of a run.
// Within 1/512 of a pixel: pixel-art sampling there blends in under half a
// step of an 8-bit channel from a neighbour.
template <typename Pixel, typename Texel>
bool whole_texel_axis(std::span<const Vertex> vertices, Pixel pixel, Texel texel) {
    constexpr double kTolerance = 1.0 / 512.0;
    if (vertices.empty()) return false;
    const double p0 = pixel(vertices[0]), t0 = texel(vertices[0]);
    double scale = 0.0;
    for (const Vertex& v : vertices) {
        if (std::abs(texel(v) - t0) > 0.5) {
            scale = (pixel(v) - p0) / (texel(v) - t0);
            break;
        }
    }
    const double s = std::round(scale);
    if (s == 0.0 || std::abs(scale - s) > 1e-3) return false;
    const double c = std::round(p0 - s * t0);
    for (const Vertex& v : vertices)
        if (!(std::abs(pixel(v) - s * texel(v) - c) <= kTolerance)) return false;
    return true;
}

bool whole_texels(std::span<const Vertex> vertices, float ppp, std::uint32_t width, std::uint32_t height) {
    const double w = width, h = height, k = ppp;
    return whole_texel_axis(
               vertices, [k](const Vertex& v) { return k * v.pos.x; }, [w](const Vertex& v) { return w * v.uv.x; }) &&
           whole_texel_axis(
               vertices, [k](const Vertex& v) { return k * v.pos.y; }, [h](const Vertex& v) { return h * v.uv.y; });
}

// Whether a texture drawn on whole texels shows each device pixel one texel:
// pixel-art sampling there, and nearest sampling at any whole scale.
bool single_texels(const TextureOptions& o) {
    return o.magnification == TextureFilter::Sharp ||
           (o.magnification == TextureFilter::Nearest && o.minification == TextureFilter::Nearest);
}

bool all_opaque(const ColorImage& image) {
    return std::all_of(image.pixels.begin(), image.pixels.end(), [](Color32 c) { return c.a == 255; });
}

// Opaque black drawn with the plain white texture: what the clear leaves.
bool clear_black(std::span<const GpuVertex> vertices) {
    return std::all_of(vertices.begin(), vertices.end(), [](const GpuVertex& v) {
        return v.color == Color32{0, 0, 0, 255};
    });
}

// The box a draw can touch: its triangles' bounds within its scissor, empty
// when nothing of it is inside.
PixelBox pixel_box(std::span<const GpuVertex> vertices, const gpu::ScissorRect& scissor, ScreenDescriptor screen) {
    float left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
    const float w = static_cast<float>(screen.width), h = static_cast<float>(screen.height);
    for (const GpuVertex& v : vertices) {
        const float x = (v.x + 1.0f) * 0.5f * w, y = (1.0f - v.y) * 0.5f * h;
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
    }
    return {std::max(left, static_cast<float>(scissor.x)), std::max(top, static_cast<float>(scissor.y)),
            std::min(right, static_cast<float>(scissor.x + scissor.width)),
            std::min(bottom, static_cast<float>(scissor.y + scissor.height))};
}

// Whether six vertices are two triangles that fill the box of their corners:
// each triangle leaves out one corner of the box, and the two left out are
// opposite.
template <typename X, typename Y>
bool fills_box(std::size_t count, X x, Y y) {
    if (count != 6) return false;
    float left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
    for (std::size_t i = 0; i < 6; ++i) {
        left = std::min(left, x(i)), right = std::max(right, x(i));
        top = std::min(top, y(i)), bottom = std::max(bottom, y(i));
    }
    if (!(left < right) || !(top < bottom)) return false;
    constexpr float kNear = 1e-3f;
    int left_out[2] = {0, 0};
    for (int t = 0; t < 2; ++t) {
        unsigned seen = 0;
        for (int k = 0; k < 3; ++k) {
            const auto i = static_cast<std::size_t>(3 * t + k);
            const bool at_left = std::abs(x(i) - left) <= kNear, at_right = std::abs(x(i) - right) <= kNear;
            const bool at_top = std::abs(y(i) - top) <= kNear, at_bottom = std::abs(y(i) - bottom) <= kNear;
            if (!(at_left || at_right) || !(at_top || at_bottom)) return false;
            seen |= 1u << ((at_right ? 1 : 0) | (at_bottom ? 2 : 0));
        }
        if (std::popcount(seen) != 3) return false;
        left_out[t] = std::countr_zero(~seen & 0xfu);
    }
    return (left_out[0] ^ left_out[1]) == 3;
}

// The whole device pixels a draw of one solid, opaque, axis-aligned rectangle
// (two triangles that meet on a diagonal, every corner on the pixel grid)
// covers within its scissor; nothing when the draw is anything else.
std::optional<PixelBox> grid_rectangle(std::span<const GpuVertex> vertices, const gpu::ScissorRect& scissor,
                                       ScreenDescriptor screen);

std::optional<PixelBox> solid_rectangle(std::span<const GpuVertex> vertices, const gpu::ScissorRect& scissor,
                                        ScreenDescriptor screen) {
    if (vertices.size() != 6 || vertices[0].color.a != 255) return std::nullopt;
    for (const GpuVertex& v : vertices)
        if (v.color != vertices[0].color) return std::nullopt;
    return grid_rectangle(vertices, scissor, screen);
}

// The whole device pixels two triangles that fill an axis-aligned box with
// every corner on the pixel grid cover within their scissor; nothing when the
// six vertices are anything else.
std::optional<PixelBox> grid_rectangle(std::span<const GpuVertex> vertices, const gpu::ScissorRect& scissor,
                                       ScreenDescriptor screen) {
    if (vertices.size() != 6) return std::nullopt;
    const PixelBox box = pixel_box(vertices, {0, 0, screen.width, screen.height}, screen);
    const auto on_grid = [](float v) { return std::abs(v - std::round(v)) <= 1e-3f; };
    if (!on_grid(box.left) || !on_grid(box.top) || !on_grid(box.right) || !on_grid(box.bottom)) return std::nullopt;
    if (!(box.left < box.right) || !(box.top < box.bottom)) return std::nullopt;
    const float w = static_cast<float>(screen.width), h = static_cast<float>(screen.height);
    if (!fills_box(
            6, [&](std::size_t i) { return (vertices[i].x + 1.0f) * 0.5f * w; },
            [&](std::size_t i) { return (1.0f - vertices[i].y) * 0.5f * h; }))
        return std::nullopt;
    const PixelBox r{std::max(std::round(box.left), static_cast<float>(scissor.x)),
                     std::max(std::round(box.top), static_cast<float>(scissor.y)),
                     std::min(std::round(box.right), static_cast<float>(scissor.x + scissor.width)),
                     std::min(std::round(box.bottom), static_cast<float>(scissor.y + scissor.height))};
    if (!(r.left < r.right) || !(r.top < r.bottom)) return std::nullopt;
    return r;
}

// Textures below this many texels keep no alpha blocks: splitting their
// draws would save little.
constexpr std::uint64_t kAlphaBlockTexels = 256 * 256;

std::uint8_t alpha_bit(std::uint8_t a) {
    return a == 0 ? AlphaBlocks::kTransparent : a == 255 ? AlphaBlocks::kOpaque : AlphaBlocks::kBetween;
}

AlphaBlocks empty_blocks(std::uint32_t w, std::uint32_t h) {
    AlphaBlocks b;
    b.columns = (w + AlphaBlocks::kSide - 1) / AlphaBlocks::kSide;
    b.rows = (h + AlphaBlocks::kSide - 1) / AlphaBlocks::kSide;
    b.kinds.assign(std::size_t{b.columns} * b.rows, 0);
    return b;
}

AlphaBlocks color_alpha_blocks(const ColorImage& image) {
    const auto w = static_cast<std::uint32_t>(image.size.width), h = static_cast<std::uint32_t>(image.size.height);
    if (std::uint64_t{w} * h < kAlphaBlockTexels) return {};
    AlphaBlocks b = empty_blocks(w, h);
    for (std::uint32_t y = 0; y < h; ++y) {
        std::uint8_t* row = &b.kinds[std::size_t{y / AlphaBlocks::kSide} * b.columns];
        const Color32* px = &image.pixels[std::size_t{y} * w];
        for (std::uint32_t x = 0; x < w; ++x) row[x / AlphaBlocks::kSide] |= alpha_bit(px[x].a);
    }
    return b;
}

// The blocks of an indexed picture. Block rows whose indices match those of
// `before` (same size) keep their kinds from `kept` when the alphas agree.
AlphaBlocks indexed_alpha_blocks(const IndexedImage& image, std::span<const std::uint8_t> palette_alpha,
                                 const IndexedPixels* before, const AlphaBlocks* kept) {
    const std::uint32_t w = image.width(), h = image.height();
    if (std::uint64_t{w} * h < kAlphaBlockTexels) return {};
    const IndexedPixels& plane = *image.pixels();
    std::vector<std::uint8_t> bits(palette_alpha.size());
    for (std::size_t i = 0; i < bits.size(); ++i) bits[i] = alpha_bit(palette_alpha[i]);
    AlphaBlocks b = empty_blocks(w, h);
    const std::size_t bytes_per = plane.bits == 8 ? 1 : 2;
    const bool comparable = before != nullptr && kept != nullptr && !kept->empty() && before->width == w &&
                            before->height == h && before->bits == plane.bits;
    for (std::uint32_t by = 0; by < b.rows; ++by) {
        const std::uint32_t y0 = by * AlphaBlocks::kSide, y1 = std::min(h, y0 + AlphaBlocks::kSide);
        const std::size_t from = std::size_t{y0} * w * bytes_per, count = std::size_t{y1 - y0} * w * bytes_per;
        std::uint8_t* row = &b.kinds[std::size_t{by} * b.columns];
        if (comparable && std::memcmp(plane.data.data() + from, before->data.data() + from, count) == 0) {
            std::copy_n(&kept->kinds[std::size_t{by} * b.columns], b.columns, row);
            continue;
        }
        for (std::uint32_t y = y0; y < y1; ++y) {
            const std::size_t base = std::size_t{y} * w;
            if (bytes_per == 1) {
                const std::uint8_t* idx = plane.data.data() + base;
                for (std::uint32_t x = 0; x < w; ++x) row[x / AlphaBlocks::kSide] |= bits[idx[x]];
            } else {
                for (std::uint32_t x = 0; x < w; ++x) row[x / AlphaBlocks::kSide] |= bits[plane.index_at(base + x)];
            }
        }
    }
    return b;
}

std::vector<std::uint8_t> palette_alphas(const IndexedImage& image) {
    std::vector<std::uint8_t> out(image.palette().size());
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = image.palette()[i].a;
    return out;
}

// One axis of a whole-texel mapping, device pixel = scale x texel + offset.
struct TexelAxis {
    double scale = 0.0, offset = 0.0;
};

// The mapping of a quad's texels to device pixels on one axis, from two of its
// corners that differ there, when every corner is on whole texels and pixels.
template <typename Pixel, typename Texel>
std::optional<TexelAxis> quad_axis(std::span<const Vertex> quad, Pixel pixel, Texel texel) {
    const auto whole = [](double v) { return std::abs(v - std::round(v)) <= 1e-3; };
    for (const Vertex& v : quad)
        if (!whole(pixel(v)) || !whole(texel(v))) return std::nullopt;
    for (const Vertex& v : quad) {
        const double dt = std::round(texel(v)) - std::round(texel(quad[0]));
        if (dt == 0.0) continue;
        const double scale = (std::round(pixel(v)) - std::round(pixel(quad[0]))) / dt;
        if (scale == 0.0 || std::abs(scale - std::round(scale)) > 1e-9) return std::nullopt;
        const TexelAxis axis{std::round(scale),
                             std::round(pixel(quad[0])) - std::round(scale) * std::round(texel(quad[0]))};
        for (const Vertex& w : quad)
            if (std::abs(std::round(pixel(w)) - axis.scale * std::round(texel(w)) - axis.offset) > 0.0)
                return std::nullopt;
        return axis;
    }
    return std::nullopt;
}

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
    // Opaque draws write what they show: at alpha one the blend keeps
    // nothing of the destination, so leaving it out changes no pixel, and a
    // software rasteriser then neither reads nor blends what lies beneath.
    auto opaque = device->create_render_pipeline(
        {"native opaque drawing", pipeline_layout, module, "vertex_main", "fragment_main", target_format, false});
    if (!opaque) return std::unexpected(opaque.error());
    // Flat colours, drawn with the white texture, skip the texture's sample:
    // the same pixels for less shading on a software rasteriser.
    auto flat = device->create_render_pipeline(
        {"native flat-colour drawing", pipeline_layout, module, "vertex_main", "fragment_flat", target_format, true});
    if (!flat) return std::unexpected(flat.error());
    auto flat_opaque = device->create_render_pipeline({"native opaque flat-colour drawing", pipeline_layout, module,
                                                       "vertex_main", "fragment_flat", target_format, false});
    if (!flat_opaque) return std::unexpected(flat_opaque.error());
    auto expander = IndexedExpander::create(*device);
    if (!expander) return std::unexpected(expander.error());

    std::unique_ptr<Renderer> r(new Renderer(std::move(device), std::move(queue), std::move(*expander)));
    r->image_layout_ = std::move(layout);
    r->straight_ = std::move(*straight);
    r->sharp_ = std::move(*sharp);
    r->opaque_ = std::move(*opaque);
    r->flat_ = std::move(*flat);
    r->flat_opaque_ = std::move(*flat_opaque);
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
    entry.version = ++versions_;
    entry.bind_group = make_bind_group(entry.texture, options);
    entry.nearest_bind_group.reset();
    entry.options = options;
}

void Renderer::write_pixels(gpu::Texture& texture, const ColorImage& image, std::uint32_t x, std::uint32_t y) {
    const auto w = static_cast<std::uint32_t>(image.size.width);
    const auto h = static_cast<std::uint32_t>(image.size.height);
    upload_.resize(image.pixels.size() * 4);
    // Colour images are kept blue first, the order a software rasteriser
    // samples fastest; an expanded indexed image stays red first.
    const bool blue_first = texture.format() == gpu::TextureFormat::Bgra8Unorm;
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        const Color32 c = image.pixels[i];
        upload_[4 * i] = blue_first ? c.b : c.r;
        upload_[4 * i + 1] = c.g;
        upload_[4 * i + 2] = blue_first ? c.r : c.b;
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
        it->second.opaque = all_opaque(image);
        it->second.alpha = color_alpha_blocks(image);
        it->second.version = ++versions_;
        renew_options(it->second, options);
        return;
    }
    TextureEntry entry;
    entry.texture =
        device_->create_texture({"native image", static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h),
                                 gpu::TextureFormat::Bgra8Unorm, gpu::usage::kTextureBinding | gpu::usage::kCopyDst});
    entry.width = static_cast<std::uint32_t>(w);
    entry.height = static_cast<std::uint32_t>(h);
    write_pixels(*entry.texture, image, 0, 0);
    entry.opaque = all_opaque(image);
    entry.alpha = color_alpha_blocks(image);
    entry.version = ++versions_;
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
        if (fits) {
            write_pixels(*entry.texture, image, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
            entry.opaque = entry.opaque && all_opaque(image);
            entry.version = ++versions_;
            // The blocks a patch touches are no longer known to be uniform.
            for (std::uint64_t by = y / AlphaBlocks::kSide;
                 !entry.alpha.empty() && by <= (y + h - 1) / AlphaBlocks::kSide; ++by)
                for (std::uint64_t bx = x / AlphaBlocks::kSide; bx <= (x + w - 1) / AlphaBlocks::kSide; ++bx)
                    entry.alpha.kinds[by * entry.alpha.columns + bx] |= AlphaBlocks::kBetween;
            entry.alpha_plane.reset();
        }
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
    find_indexed_alpha(entry, image);
    last_expansion_ = expander_.queue(*device_, *queue_, entry.texture, entry.indexed, image);
    entry.opaque = std::all_of(image.palette().begin(), image.palette().end(), [](Color32 c) { return c.a == 255; });
    entry.version = ++versions_;
    renew_options(entry, delta.options);
}

// Unchanged plane and palette alphas keep the blocks; a new plane of the
// same size re-examines only the block rows whose indices changed.
void Renderer::find_indexed_alpha(TextureEntry& entry, const IndexedImage& image) {
    std::vector<std::uint8_t> alphas = palette_alphas(image);
    if (entry.alpha_plane == image.pixels() && entry.alpha_palette == alphas) return;
    const bool same_alphas = entry.alpha_plane != nullptr && entry.alpha_palette == alphas;
    entry.alpha = indexed_alpha_blocks(image, alphas, same_alphas ? entry.alpha_plane.get() : nullptr,
                                       same_alphas ? &entry.alpha : nullptr);
    entry.alpha_plane = image.pixels();
    entry.alpha_palette = std::move(alphas);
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
            // A triangle transparent at all three corners blends to what is
            // already there, exactly: it is not drawn.
            for (std::size_t i = 0; i + 2 < run.vertices.size(); i += 3) {
                const Vertex* t = &run.vertices[i];
                if (t[0].color.a == 0 && t[1].color.a == 0 && t[2].color.a == 0) continue;
                for (std::size_t k = 0; k < 3; ++k)
                    vertices_.push_back({t[k].pos.x / points_w * 2.0f - 1.0f, 1.0f - t[k].pos.y / points_h * 2.0f,
                                         t[k].uv.x, t[k].uv.y, t[k].color});
            }
            const auto end = static_cast<std::uint32_t>(vertices_.size());
            if (end == first) continue;
            bool whole = false;
            bool opaque = false;
            if (const auto it = textures_.find(key); it != textures_.end()) {
                if (single_texels(it->second.options))
                    whole = whole_texels(run.vertices, ppp, it->second.width, it->second.height);
                opaque = it->second.opaque && std::all_of(vertices_.begin() + first, vertices_.end(),
                                                          [](const GpuVertex& v) { return v.color.a == 255; });
            }
            const bool merges = !draws_.empty() && draws_.back().key == key && draws_.back().scissor == scissor;
            if (whole && !merges && end - first == 6) {
                const TextureEntry& e = textures_.at(key);
                if (!e.alpha.empty()) {
                    vertices_.resize(first);
                    if (split_by_alpha(key, e, run.vertices, scissor, ppp, points_w, points_h)) continue;
                    for (std::size_t k = 0; k < 6; ++k) {
                        const Vertex& v = run.vertices[k];
                        vertices_.push_back({v.pos.x / points_w * 2.0f - 1.0f, 1.0f - v.pos.y / points_h * 2.0f, v.uv.x,
                                             v.uv.y, v.color});
                    }
                }
            }
            if (merges) {
                draws_.back().end = end;
                draws_.back().whole_texels = draws_.back().whole_texels && whole;
                draws_.back().opaque = draws_.back().opaque && opaque;
            } else {
                draws_.push_back({key, first, end, scissor, whole, opaque});
            }
        }
    }

    clear_ = {0, 0, 0, 1};
    if (!srgb_) {
        leave_black_to_clear(screen);
        take_backdrop_as_clear(screen);
    }
    for (const Draw& d : draws_) {
        if (!d.whole_texels) continue;
        TextureEntry& e = textures_.at(d.key);
        if (e.options.magnification == TextureFilter::Sharp && !e.nearest_bind_group)
            e.nearest_bind_group =
                make_bind_group(e.texture, {TextureFilter::Nearest, TextureFilter::Nearest, e.options.wrap_mode});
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
    find_tiles(screen);
    find_covers(screen);
    text_tiles_->evict(frame_);
}

// Opaque black over pixels nothing earlier in the frame touched leaves them
// as the clear made them, so it is not drawn. (On an sRGB target the clear is
// encoded apart from the drawing, so there black is drawn as before.) Boxes
// are compared as closed intervals: sharing an edge counts as meeting.
void Renderer::leave_black_to_clear(ScreenDescriptor screen) {
    // Past this many earlier draws the comparison is not worth its time.
    constexpr std::size_t kMaxEarlier = 512;
    std::vector<PixelBox> earlier;
    bool counting = true;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < draws_.size(); ++i) {
        const Draw& d = draws_[i];
        const auto vertices = std::span<const GpuVertex>(vertices_).subspan(d.first, d.end - d.first);
        const PixelBox box = pixel_box(vertices, d.scissor, screen);
        const bool over_clear =
            counting && std::none_of(earlier.begin(), earlier.end(), [&](const PixelBox& e) { return e.meets(box); });
        if (over_clear && d.key == TextureKey::white() && clear_black(vertices)) continue;
        if (earlier.size() == kMaxEarlier) counting = false;
        if (counting) earlier.push_back(box);
        draws_[kept++] = d;
    }
    draws_.resize(kept);
}

// A large solid rectangle drawn over nothing becomes the render pass's clear
// colour: the clear fills it at a fraction of what shading it costs. What lies
// outside it is drawn black first, as the clear would have left it. Only on
// a target that is not sRGB, where the clear and the drawing encode alike.
void Renderer::take_backdrop_as_clear(ScreenDescriptor screen) {
    // A backdrop comes early in a frame: past the first draws, and the first
    // triangles of each, none is sought.
    constexpr std::size_t kDraws = 64, kTriangles = 32;
    const std::uint64_t screen_pixels = std::uint64_t{screen.width} * screen.height;
    std::vector<PixelBox> earlier;
    for (std::size_t i = 0; i < draws_.size() && i < kDraws; ++i) {
        const Draw d = draws_[i];
        const auto vertices = std::span<const GpuVertex>(vertices_).subspan(d.first, d.end - d.first);
        if (d.key == TextureKey::white()) {
            for (std::size_t k = 0; k + 6 <= vertices.size() && k < 3 * kTriangles; k += 3) {
                const auto two = vertices.subspan(k, 6);
                const std::optional<PixelBox> solid = solid_rectangle(two, d.scissor, screen);
                if (!solid ||
                    4 * static_cast<std::uint64_t>((solid->right - solid->left) * (solid->bottom - solid->top)) <
                        screen_pixels)
                    continue;
                const PixelBox box = pixel_box(two, d.scissor, screen);
                const auto meets = [&](const PixelBox& e) { return e.meets(box); };
                if (std::any_of(earlier.begin(), earlier.end(), meets)) continue;
                if (k != 0 && meets(pixel_box(vertices.first(k), d.scissor, screen))) continue;
                const Color32 c = two[0].color;
                remove_vertices(i, d.first + static_cast<std::uint32_t>(k));
                if (c == Color32{0, 0, 0, 255}) return;  // the clear's already
                clear_ = {c.r / 255.0, c.g / 255.0, c.b / 255.0, 1.0};
                surround_with_black(*solid, screen);
                return;
            }
        }
        earlier.push_back(pixel_box(vertices, d.scissor, screen));
    }
}

// A quad of a texture with alpha blocks, drawn on whole texels in one colour,
// is drawn block by block: transparent blocks not at all, opaque ones without
// blending, the rest as before. Each pixel still takes the texel it took, and
// blending a transparent texel leaves what is beneath exactly, so the frame is
// unchanged; only fewer pixels are shaded and fewer of them blended. False
// when the quad is not such a quad (nothing is then drawn).
bool Renderer::split_by_alpha(const TextureKey& key, const TextureEntry& entry, std::span<const Vertex> quad,
                              const gpu::ScissorRect& scissor, float ppp, float points_w, float points_h) {
    const Color32 color = quad[0].color;
    for (const Vertex& v : quad)
        if (v.color != color) return false;
    const double tw = entry.width, th = entry.height, k = ppp;
    const auto x_axis = quad_axis(
        quad, [k](const Vertex& v) { return k * v.pos.x; }, [tw](const Vertex& v) { return tw * v.uv.x; });
    const auto y_axis = quad_axis(
        quad, [k](const Vertex& v) { return k * v.pos.y; }, [th](const Vertex& v) { return th * v.uv.y; });
    if (!x_axis || !y_axis) return false;
    // The quad's texel range, which must be a rectangle the quad fills.
    double tx0 = 1e18, tx1 = -1e18, ty0 = 1e18, ty1 = -1e18;
    for (const Vertex& v : quad) {
        tx0 = std::min(tx0, std::round(tw * v.uv.x)), tx1 = std::max(tx1, std::round(tw * v.uv.x));
        ty0 = std::min(ty0, std::round(th * v.uv.y)), ty1 = std::max(ty1, std::round(th * v.uv.y));
    }
    if (!fills_box(
            quad.size(), [&](std::size_t i) { return quad[i].pos.x; }, [&](std::size_t i) { return quad[i].pos.y; }))
        return false;
    if (tx0 < 0 || ty0 < 0 || tx1 > tw || ty1 > th || !(tx0 < tx1) || !(ty0 < ty1)) return false;

    const auto px = [&](double t) { return x_axis->scale * t + x_axis->offset; };
    const auto py = [&](double t) { return y_axis->scale * t + y_axis->offset; };
    const double sx0 = scissor.x, sy0 = scissor.y, sx1 = sx0 + scissor.width, sy1 = sy0 + scissor.height;
    std::vector<GpuVertex> opaque_quads, blended_quads;
    const auto add = [&](std::vector<GpuVertex>& out, double ax, double bx, double ay, double by) {
        const double l = std::min(px(ax), px(bx)), r = std::max(px(ax), px(bx));
        const double t = std::min(py(ay), py(by)), b = std::max(py(ay), py(by));
        if (r <= sx0 || l >= sx1 || b <= sy0 || t >= sy1) return;  // wholly outside the scissor
        const auto corner = [&](double u, double v) {
            const float x = static_cast<float>(px(u) / k), y = static_cast<float>(py(v) / k);
            out.push_back({x / points_w * 2.0f - 1.0f, 1.0f - y / points_h * 2.0f, static_cast<float>(u / tw),
                           static_cast<float>(v / th), color});
        };
        corner(ax, ay), corner(bx, ay), corner(bx, by);
        corner(ax, ay), corner(bx, by), corner(ax, by);
    };
    const double side = AlphaBlocks::kSide;
    const auto first_block = [&](double t0) { return static_cast<std::uint32_t>(std::floor(t0 / side)); };
    for (std::uint32_t by = first_block(ty0); by * side < ty1; ++by) {
        const double ay = std::max(ty0, by * side), byy = std::min(ty1, (by + 1) * side);
        // Runs of blocks of one kind along the row become one quad.
        std::uint32_t bx = first_block(tx0);
        while (bx * side < tx1) {
            const std::uint8_t kind = entry.alpha.kinds[std::size_t{by} * entry.alpha.columns + bx];
            std::uint32_t end = bx + 1;
            while (end * side < tx1 && entry.alpha.kinds[std::size_t{by} * entry.alpha.columns + end] == kind) ++end;
            const double ax = std::max(tx0, bx * side), bxx = std::min(tx1, end * side);
            if (kind != AlphaBlocks::kTransparent)
                add(kind == AlphaBlocks::kOpaque && color.a == 255 ? opaque_quads : blended_quads, ax, bxx, ay, byy);
            bx = end;
        }
    }
    for (auto* group : {&opaque_quads, &blended_quads}) {
        if (group->empty()) continue;
        const auto first = static_cast<std::uint32_t>(vertices_.size());
        vertices_.insert(vertices_.end(), group->begin(), group->end());
        draws_.push_back(
            {key, first, static_cast<std::uint32_t>(vertices_.size()), scissor, true, group == &opaque_quads});
    }
    return true;
}

// Takes the six vertices from `at` out of draw `index`, splitting it in two
// when they lie inside it.
void Renderer::remove_vertices(std::size_t index, std::uint32_t at) {
    Draw& d = draws_[index];
    if (d.end - d.first == 6) {
        draws_.erase(draws_.begin() + static_cast<std::ptrdiff_t>(index));
    } else if (at == d.first) {
        d.first += 6;
    } else if (at + 6 == d.end) {
        d.end = at;
    } else {
        Draw rest = d;
        rest.first = at + 6;
        d.end = at;
        draws_.insert(draws_.begin() + static_cast<std::ptrdiff_t>(index) + 1, rest);
    }
}

// Black draws first of all over the screen outside `inside`: the bands above
// and below it, then those left and right of it.
void Renderer::surround_with_black(const PixelBox& inside, ScreenDescriptor screen) {
    const float w = static_cast<float>(screen.width), h = static_cast<float>(screen.height);
    const PixelBox bands[] = {{0, 0, w, inside.top},
                              {0, inside.bottom, w, h},
                              {0, inside.top, inside.left, inside.bottom},
                              {inside.right, inside.top, w, inside.bottom}};
    std::vector<Draw> black;
    for (const PixelBox& b : bands) {
        if (!(b.left < b.right) || !(b.top < b.bottom)) continue;
        const auto first = static_cast<std::uint32_t>(vertices_.size());
        const auto corner = [&](float x, float y) {
            vertices_.push_back({x / w * 2.0f - 1.0f, 1.0f - y / h * 2.0f, 0.0f, 0.0f, Color32{0, 0, 0, 255}});
        };
        corner(b.left, b.top), corner(b.right, b.top), corner(b.right, b.bottom);
        corner(b.left, b.top), corner(b.right, b.bottom), corner(b.left, b.bottom);
        const gpu::ScissorRect all{0, 0, screen.width, screen.height};
        black.push_back({TextureKey::white(), first, first + 6, all, false, true});
    }
    draws_.insert(draws_.begin(), black.begin(), black.end());
}

void Renderer::render(gpu::RenderPass& pass) {
    if (!vertex_buffer_ || draws_.empty()) return;
    pass.set_vertex_buffer(0, vertex_buffer_);
    Bound bound;
    for (const Draw& d : draws_) issue(pass, d, d.scissor, bound, d.first, d.end);
}

void Renderer::issue(gpu::RenderPass& pass, const Draw& d, const gpu::ScissorRect& scissor, Bound& bound,
                     std::uint32_t first, std::uint32_t end) const {
    const auto it = textures_.find(d.key);
    if (it == textures_.end()) return;
    const bool sharp = it->second.options.magnification == TextureFilter::Sharp;
    const bool nearest = sharp && d.whole_texels && it->second.nearest_bind_group;
    const bool flat = d.key == TextureKey::white();
    const auto& pipeline = sharp && !nearest ? sharp_
                           : d.opaque        ? (flat ? flat_opaque_ : opaque_)
                           : flat            ? flat_
                                             : straight_;
    if (pipeline.get() != bound.pipeline) {
        pass.set_pipeline(pipeline);
        bound.pipeline = pipeline.get();
    }
    pass.set_scissor_rect(scissor);
    const auto& group = nearest ? it->second.nearest_bind_group : it->second.bind_group;
    if (group.get() != bound.group) {
        pass.set_bind_group(0, group);
        bound.group = group.get();
    }
    pass.draw(first, end - first, 0, 1);
}

namespace {

constexpr std::uint64_t kMix = 0x9E3779B97F4A7C15ull;

std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
    h ^= v + kMix + (h << 6) + (h >> 2);
    return h * 0xff51afd7ed558ccdull ^ (h >> 31);
}

std::uint64_t bits_of(float f) { return std::bit_cast<std::uint32_t>(f); }

std::optional<gpu::ScissorRect> intersect(const gpu::ScissorRect& a, const gpu::ScissorRect& b) {
    const std::uint32_t left = std::max(a.x, b.x), top = std::max(a.y, b.y);
    const std::uint32_t right = std::min(a.x + a.width, b.x + b.width);
    const std::uint32_t bottom = std::min(a.y + a.height, b.y + b.height);
    if (left >= right || top >= bottom) return std::nullopt;
    return gpu::ScissorRect{left, top, right - left, bottom - top};
}

}  // namespace

namespace {

// A convex polygon as the half-planes inside its edges, each pulled in by a
// margin: a box whose corners all lie inside every one lies inside the
// polygon with the margin to spare, and the polygon then holds every pixel
// centre of the box, whichever way its edges round.
struct HalfPlane {
    double nx, ny, least;  // inside where nx * x + ny * y >= least
};
constexpr double kCoverMargin = 2.0;

// Appends the edge from a to b of a polygon turning `sign`.
void add_edge(std::vector<HalfPlane>& out, double sign, double ax, double ay, double bx, double by) {
    const double ex = bx - ax, ey = by - ay;
    const double length = std::sqrt(ex * ex + ey * ey);
    if (length == 0) return;
    const double nx = -sign * ey / length, ny = sign * ex / length;
    out.push_back({nx, ny, nx * ax + ny * ay + kCoverMargin});
}

bool holds_box(std::span<const HalfPlane> planes, double left, double top, double right, double bottom) {
    if (planes.size() < 3) return false;
    for (const HalfPlane& p : planes) {
        // The box's corner nearest the edge.
        const double x = p.nx > 0 ? left : right, y = p.ny > 0 ? top : bottom;
        if (!(p.nx * x + p.ny * y >= p.least)) return false;
    }
    return true;
}

// The triangle's half-planes, none when it has next to no area.
void triangle_planes(const std::array<double, 6>& t, std::vector<HalfPlane>& out) {
    out.clear();
    const double twice_area = (t[2] - t[0]) * (t[5] - t[1]) - (t[3] - t[1]) * (t[4] - t[0]);
    if (!(std::abs(twice_area) > 1.0)) return;
    const double sign = twice_area > 0 ? 1.0 : -1.0;
    for (int k = 0; k < 3; ++k) add_edge(out, sign, t[2 * k], t[2 * k + 1], t[(2 * k + 2) % 6], t[(2 * k + 3) % 6]);
}

// The fan a draw's opaque triangles are building: triangles that share a
// first corner and each start where the last ended, with other triangles
// between them. Every pixel of the tiles the fan's polygon holds is written
// opaquely by one of them, so nothing before the fan's first vertex shows
// there, and what comes after depends only on the triangles from it on.
constexpr std::size_t kMostFanPoints = 512;

struct Fan {
    std::uint32_t first = 0;  // first vertex; no fan when `points` is empty
    std::uint64_t digest = 0;
    std::uint64_t apex = 0, last = 0;           // corners' bits, to match the next triangle
    std::vector<std::array<double, 2>> points;  // the apex, then the rim in order
    std::uint32_t triangles = 0;
};

std::uint64_t corner_bits(const GpuVertex& v) { return (bits_of(v.x) << 32) | bits_of(v.y); }

// The sign of a polygon's turning when it is simple and convex (every turn
// one way, once round), else 0.
double convex_turning(std::span<const std::array<double, 2>> points) {
    const std::size_t n = points.size();
    if (n < 3) return 0;
    double sign = 0, turning = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const auto& a = points[k];
        const auto& b = points[(k + 1) % n];
        const auto& c = points[(k + 2) % n];
        const double ex = b[0] - a[0], ey = b[1] - a[1], fx = c[0] - b[0], fy = c[1] - b[1];
        const double cross = ex * fy - ey * fx;
        if (cross * sign < 0) return 0;
        if (cross != 0) sign = cross > 0 ? 1.0 : -1.0;
        turning += std::atan2(cross, ex * fx + ey * fy);
    }
    return std::abs(std::abs(turning) - 2.0 * std::numbers::pi) < 1e-3 ? sign : 0;
}

}  // namespace

// Each tile of the screen gets a digest of everything that can change its
// pixels: the clear colour and, in drawing order, every triangle whose box
// (widened by a pixel) reaches into it within its scissor, with the texture,
// the texture's contents and the pipeline it is drawn with. An opaque flat
// triangle that holds the whole tile within its scissor hides all before it
// there: the tile's digest starts again from it. Each draw keeps the box its
// triangles reach.
void Renderer::find_tiles(ScreenDescriptor screen) {
    TileDigests& t = tiles_;
    t.width = screen.width;
    t.height = screen.height;
    t.columns = (screen.width + kDamageTile - 1) / kDamageTile;
    t.rows = (screen.height + kDamageTile - 1) / kDamageTile;
    std::uint64_t seed = mix(mix(0, std::bit_cast<std::uint64_t>(clear_.r)), std::bit_cast<std::uint64_t>(clear_.g));
    seed = mix(mix(seed, std::bit_cast<std::uint64_t>(clear_.b)), std::bit_cast<std::uint64_t>(clear_.a));
    t.digests.assign(std::size_t{t.columns} * t.rows, seed);
    tile_covers_.assign(t.digests.size(), TileCover{});
    std::swap(touches_, touched_before_);
    Touches& touched = touches_;
    touched.columns = t.columns;
    touched.rows = t.rows;
    touched.first.assign(t.digests.size() * kTouches, Touch{});
    touched.count.assign(t.digests.size(), 0);
    touched.last.assign(t.digests.size(), 0);
    draw_boxes_.assign(draws_.size(), gpu::ScissorRect{});
    t.draws.assign(draws_.size(), 0);
    t.firsts.assign(draws_.size(), 0);
    t.ends.assign(draws_.size(), 0);
    t.triangles.assign(vertices_.size() / 3, 0);
    t.triangle_boxes.assign(vertices_.size() / 3, gpu::ScissorRect{});
    t.clear = clear_;
    triangle_boxes_.assign(vertices_.size() / 3, TriangleBox{});
    const float w = static_cast<float>(screen.width), h = static_cast<float>(screen.height);
    for (std::size_t n = 0; n < draws_.size(); ++n) {
        const Draw& d = draws_[n];
        const TextureEntry* e = entry(d.key);
        std::uint64_t state = mix(mix(static_cast<std::uint64_t>(d.key.kind), d.key.id.kind), d.key.id.index);
        state = mix(mix(state, d.key.tile), e == nullptr ? 0 : e->version);
        const bool sharp = e != nullptr && e->options.magnification == TextureFilter::Sharp;
        const bool nearest = sharp && d.whole_texels && e->nearest_bind_group;
        state = mix(state, (sharp ? 1u : 0u) | (nearest ? 2u : 0u));
        // Whether a triangle of alpha 255 replaces what lies beneath it: a
        // flat colour, or an opaque draw, not through the pixel-art blend.
        const bool replaces = (d.key == TextureKey::white() || d.opaque) && e != nullptr && (!sharp || nearest);
        state = mix(mix(state, (std::uint64_t{d.scissor.x} << 32) | d.scissor.y),
                    (std::uint64_t{d.scissor.width} << 32) | d.scissor.height);
        const float sx0 = static_cast<float>(d.scissor.x), sy0 = static_cast<float>(d.scissor.y);
        const float sx1 = sx0 + static_cast<float>(d.scissor.width), sy1 = sy0 + static_cast<float>(d.scissor.height);
        std::uint32_t bl = screen.width, bt = screen.height, br = 0, bb = 0;
        Fan fan;
        std::vector<HalfPlane> planes, triangle;
        std::uint64_t whole = state;
        // Before the draw changes a tile's digest: the draw that reached it
        // before is done there, and this one is counted.
        const auto touch = [&](std::size_t at) {
            const auto draw = static_cast<std::uint32_t>(n + 1);
            if (touched.last[at] == draw) return;
            const std::uint32_t c = touched.count[at];
            if (c > 0 && c <= kTouches) touched.first[at * kTouches + c - 1].digest = t.digests[at];
            if (c < kTouches) touched.first[at * kTouches + c].end = draw;
            touched.last[at] = draw;
            touched.count[at] = c + 1;
        };
        // The tiles the finished fan's polygon holds start again from its
        // first vertex.
        const auto close_fan = [&] {
            // Its triangles must all turn one way round the apex, so that
            // they lie side by side and fill the polygon their rim makes.
            bool side_by_side = fan.triangles >= 2;
            double turn = 0;
            for (std::size_t k = 1; side_by_side && k + 1 < fan.points.size(); ++k) {
                const auto& c = fan.points[0];
                const auto& a = fan.points[k];
                const auto& b = fan.points[k + 1];
                const double cross = (a[0] - c[0]) * (b[1] - c[1]) - (a[1] - c[1]) * (b[0] - c[0]);
                if (cross * turn < 0) side_by_side = false;
                if (cross != 0) turn = cross;
            }
            if (side_by_side) {
                std::vector<std::array<double, 2>>& p = fan.points;
                // A fan that comes round to its first rim point closes on it.
                if (p.size() > 3 && p[1] == p.back()) {
                    p.pop_back();
                    p.erase(p.begin());
                }
                const double sign = convex_turning(p);
                planes.clear();
                for (std::size_t k = 0; sign != 0 && k < p.size(); ++k)
                    add_edge(planes, sign, p[k][0], p[k][1], p[(k + 1) % p.size()][0], p[(k + 1) % p.size()][1]);
                double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
                for (const auto& q : p)
                    x0 = std::min(x0, q[0]), y0 = std::min(y0, q[1]), x1 = std::max(x1, q[0]), y1 = std::max(y1, q[1]);
                x0 = std::max<double>(x0, sx0), y0 = std::max<double>(y0, sy0);
                x1 = std::min<double>(x1, sx1), y1 = std::min<double>(y1, sy1);
                if (sign != 0 && x0 < x1 && y0 < y1) {
                    const auto c0 = static_cast<std::uint32_t>(x0) / kDamageTile;
                    const auto r0 = static_cast<std::uint32_t>(y0) / kDamageTile;
                    for (std::uint32_t ty = r0; ty < t.rows && ty * kDamageTile < y1; ++ty)
                        for (std::uint32_t tx = c0; tx < t.columns && tx * kDamageTile < x1; ++tx) {
                            const std::uint32_t ax = tx * kDamageTile, ay = ty * kDamageTile;
                            const std::uint32_t bx = std::min(ax + kDamageTile, t.width),
                                                by = std::min(ay + kDamageTile, t.height);
                            if (static_cast<float>(ax) < sx0 || static_cast<float>(ay) < sy0 ||
                                static_cast<float>(bx) > sx1 || static_cast<float>(by) > sy1 ||
                                !holds_box(planes, ax, ay, bx, by))
                                continue;
                            const std::size_t at = std::size_t{ty} * t.columns + tx;
                            touch(at);
                            t.digests[at] = mix(kMix, fan.digest);
                            tile_covers_[at] = {static_cast<std::uint32_t>(n), fan.first};
                        }
                }
            }
            fan.points.clear();
            fan.triangles = 0;
        };
        for (std::uint32_t i = d.first; i + 3 <= d.end; i += 3) {
            const GpuVertex* v = &vertices_[i];
            float left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
            std::uint64_t digest = state;
            for (int k = 0; k < 3; ++k) {
                const float x = (v[k].x + 1.0f) * 0.5f * w, y = (1.0f - v[k].y) * 0.5f * h;
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
                digest = mix(mix(digest, (bits_of(v[k].x) << 32) | bits_of(v[k].y)),
                             (bits_of(v[k].u) << 32) | bits_of(v[k].v));
                digest = mix(digest, std::bit_cast<std::uint32_t>(v[k].color));
            }
            whole = mix(whole, digest);
            t.triangles[i / 3] = digest;
            // A corner that is not a number: the whole scissor.
            if (std::isnan(left) || std::isnan(right) || std::isnan(top) || std::isnan(bottom))
                left = sx0, top = sy0, right = sx1, bottom = sy1;
            left = std::max(left - 1.0f, sx0), top = std::max(top - 1.0f, sy0);
            right = std::min(right + 1.0f, sx1), bottom = std::min(bottom + 1.0f, sy1);
            if (!(left < right) || !(top < bottom)) continue;
            const auto l = static_cast<std::uint32_t>(left), tp = static_cast<std::uint32_t>(top);
            const auto r = static_cast<std::uint32_t>(std::ceil(right)),
                       b = static_cast<std::uint32_t>(std::ceil(bottom));
            triangle_boxes_[i / 3] = {l, tp, r, b};
            t.triangle_boxes[i / 3] = {l, tp, r - l, b - tp};
            bl = std::min(bl, l), bt = std::min(bt, tp), br = std::max(br, r), bb = std::max(bb, b);
            const bool opaque = replaces && v[0].color.a == 255 && v[1].color.a == 255 && v[2].color.a == 255;
            std::array<double, 6> corners{};
            for (int k = 0; k < 3; ++k) {
                corners[2 * k] = (static_cast<double>(v[k].x) + 1.0) * 0.5 * w;
                corners[2 * k + 1] = (1.0 - static_cast<double>(v[k].y)) * 0.5 * h;
            }
            if (opaque) triangle_planes(corners, triangle);
            if (opaque) {
                const bool extends = !fan.points.empty() && corner_bits(v[0]) == fan.apex &&
                                     corner_bits(v[1]) == fan.last && fan.points.size() < kMostFanPoints;
                if (!extends) {
                    close_fan();
                    fan.first = i;
                    fan.digest = kMix;
                    fan.apex = corner_bits(v[0]);
                    fan.points = {{corners[0], corners[1]}, {corners[2], corners[3]}};
                }
                fan.points.push_back({corners[4], corners[5]});
                fan.last = corner_bits(v[2]);
                ++fan.triangles;
            }
            if (!fan.points.empty()) fan.digest = mix(fan.digest, digest);
            for (std::uint32_t ty = tp / kDamageTile; ty <= (b - 1) / kDamageTile && ty < t.rows; ++ty)
                for (std::uint32_t tx = l / kDamageTile; tx <= (r - 1) / kDamageTile && tx < t.columns; ++tx) {
                    const std::size_t at = std::size_t{ty} * t.columns + tx;
                    touch(at);
                    std::uint64_t& cell = t.digests[at];
                    const std::uint32_t x0 = tx * kDamageTile, y0 = ty * kDamageTile;
                    const std::uint32_t x1 = std::min(x0 + kDamageTile, t.width),
                                        y1 = std::min(y0 + kDamageTile, t.height);
                    if (opaque && static_cast<float>(x0) >= sx0 && static_cast<float>(y0) >= sy0 &&
                        static_cast<float>(x1) <= sx1 && static_cast<float>(y1) <= sy1 &&
                        holds_box(triangle, x0, y0, x1, y1)) {
                        cell = mix(kMix, digest);
                        tile_covers_[at] = {static_cast<std::uint32_t>(n), i};
                    } else {
                        cell = mix(cell, digest);
                    }
                }
        }
        close_fan();
        if (bl < br && bt < bb) draw_boxes_[n] = {bl, bt, br - bl, bb - bt};
        t.draws[n] = mix(whole, d.end - d.first);
        t.firsts[n] = d.first / 3;
        t.ends[n] = d.end / 3;
    }
    t.boxes = draw_boxes_;
    for (std::size_t at = 0; at < t.digests.size(); ++at)
        if (const std::uint32_t c = touched.count[at]; c > 0 && c <= kTouches)
            touched.first[at * kTouches + c - 1].digest = t.digests[at];
}

namespace {

std::uint64_t area(const gpu::ScissorRect& r) { return std::uint64_t{r.width} * r.height; }

gpu::ScissorRect bounding(const gpu::ScissorRect& a, const gpu::ScissorRect& b) {
    const std::uint32_t left = std::min(a.x, b.x), top = std::min(a.y, b.y);
    const std::uint32_t right = std::max(a.x + a.width, b.x + b.width);
    const std::uint32_t bottom = std::max(a.y + a.height, b.y + b.height);
    return {left, top, right - left, bottom - top};
}

// Rectangles close enough that their bounding box adds only a few tiles
// become that box, which then also takes in every rectangle it meets: fewer
// rectangles to draw each draw in, and still none overlapping another.
void merge_close_rects(std::vector<gpu::ScissorRect>& rects) {
    constexpr std::uint64_t kSlack = 4ull * Renderer::kDamageTile * Renderer::kDamageTile;
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < rects.size() && !merged; ++i)
            for (std::size_t j = i + 1; j < rects.size() && !merged; ++j) {
                gpu::ScissorRect u = bounding(rects[i], rects[j]);
                if (area(u) > area(rects[i]) + area(rects[j]) + kSlack) continue;
                std::vector<bool> taken(rects.size(), false);
                taken[i] = taken[j] = true;
                for (bool grew = true; grew;) {
                    grew = false;
                    for (std::size_t k = 0; k < rects.size(); ++k)
                        if (!taken[k] && intersect(u, rects[k])) {
                            u = bounding(u, rects[k]);
                            taken[k] = true;
                            grew = true;
                        }
                }
                std::size_t kept = 0;
                for (std::size_t k = 0; k < rects.size(); ++k)
                    if (!taken[k]) rects[kept++] = rects[k];
                rects.resize(kept);
                rects.push_back(u);
                merged = true;
            }
    }
}

}  // namespace

std::vector<gpu::ScissorRect> Renderer::damage(bool target_kept) {
    const TileDigests& t = tiles_;
    std::vector<gpu::ScissorRect> out;
    const bool comparable = target_kept && shown_.width == t.width && shown_.height == t.height &&
                            shown_.digests.size() == t.digests.size();
    if (!comparable) {
        if (t.width != 0 && t.height != 0) out.push_back({0, 0, t.width, t.height});
        shown_ = t;
        return out;
    }
    std::vector<gpu::ScissorRect> changed;
    const bool fits = changed_boxes(changed);
    // A run of changed tiles shrunk to the pixels of it that changed
    // triangles reach (whole when none does: it differs by what no draw shows).
    const auto fitted = [&](const gpu::ScissorRect& run) {
        if (!fits) return run;
        std::optional<gpu::ScissorRect> fit;
        for (const gpu::ScissorRect& c : changed)
            if (const auto part = intersect(run, c)) fit = fit ? bounding(*fit, *part) : *part;
        return fit ? *fit : run;
    };
    // Runs of changed tiles along each row; a run the row above ended with
    // the same columns grows downwards instead.
    std::vector<std::size_t> open;  // rectangles of `out` that reach the row above
    std::vector<std::size_t> next;
    for (std::uint32_t ty = 0; ty < t.rows; ++ty) {
        next.clear();
        const std::size_t at = std::size_t{ty} * t.columns;
        for (std::uint32_t tx = 0; tx < t.columns;) {
            if (t.digests[at + tx] == shown_.digests[at + tx]) {
                ++tx;
                continue;
            }
            std::uint32_t end = tx + 1;
            while (end < t.columns && t.digests[at + end] != shown_.digests[at + end]) ++end;
            const std::uint32_t x = tx * kDamageTile, y = ty * kDamageTile;
            const gpu::ScissorRect run = fitted(
                {x, y, std::min(end * kDamageTile, t.width) - x, std::min(y + kDamageTile, t.height) - y});
            const auto grows = std::find_if(open.begin(), open.end(), [&](std::size_t k) {
                return out[k].x == run.x && out[k].width == run.width && out[k].y + out[k].height == run.y;
            });
            if (grows != open.end()) {
                out[*grows].height += run.height;
                next.push_back(*grows);
            } else {
                next.push_back(out.size());
                out.push_back(run);
            }
            tx = end;
        }
        std::swap(open, next);
    }
    merge_close_rects(out);
    shown_ = t;
    return out;
}

namespace {

// Matches items of `now` with equal items of `was`, keeping their order:
// marks the items of `was` matched, calls `unmatched_now` with each item of
// `now` left out and adds the matched pairs to `pairs`.
template <class Digests, class Left>
void match_in_order(const Digests& now, const Digests& was, std::vector<bool>& matched, Left unmatched_now,
                    std::vector<std::pair<std::size_t, std::size_t>>* pairs = nullptr) {
    struct Same {
        std::vector<std::size_t> items;  // of `was`, in order
        std::size_t next = 0;
    };
    std::unordered_map<std::uint64_t, Same> earlier;
    earlier.reserve(was.size());
    for (std::size_t n = 0; n < was.size(); ++n) earlier[was[n]].items.push_back(n);
    matched.assign(was.size(), false);
    std::size_t after = 0;  // the last matched item of `was` + 1
    for (std::size_t n = 0; n < now.size(); ++n) {
        bool found = false;
        if (const auto it = earlier.find(now[n]); it != earlier.end()) {
            Same& same = it->second;
            while (same.next < same.items.size() && same.items[same.next] < after) ++same.next;
            if (same.next < same.items.size()) {
                const std::size_t m = same.items[same.next++];
                matched[m] = true;
                after = m + 1;
                found = true;
                if (pairs != nullptr) pairs->push_back({n, m});
            }
        }
        if (!found) unmatched_now(n);
    }
}

}  // namespace

// A pixel that no unmatched triangle of either frame reaches is drawn by
// matched triangles only, and as they are matched in order, by the same
// triangles in the same order in both frames: it shows the same. Draws are
// matched first; the triangles of draws left out between two matched draws
// are matched with those of the last frame's draws left out there.
bool Renderer::changed_boxes(std::vector<gpu::ScissorRect>& changed) const {
    const TileDigests& now = tiles_;
    const TileDigests& was = shown_;
    if (now.clear.r != was.clear.r || now.clear.g != was.clear.g || now.clear.b != was.clear.b ||
        now.clear.a != was.clear.a || now.draws.size() != now.boxes.size() || was.draws.size() != was.boxes.size())
        return false;
    std::vector<bool> matched;
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    match_in_order(now.draws, was.draws, matched, [](std::size_t) {}, &pairs);
    pairs.push_back({now.draws.size(), was.draws.size()});
    // The triangles of draws `from` to `to` of a frame.
    const auto triangles_of = [](const TileDigests& f, std::size_t from, std::size_t to,
                                 std::vector<std::uint64_t>& digests, std::vector<std::uint32_t>& at) {
        digests.clear();
        at.clear();
        for (std::size_t n = from; n < to; ++n) {
            for (std::size_t i = f.firsts[n]; i < f.ends[n]; ++i) {
                digests.push_back(f.triangles[i]);
                at.push_back(static_cast<std::uint32_t>(i));
            }
        }
    };
    std::vector<std::uint64_t> fresh, stale;
    std::vector<std::uint32_t> fresh_at, stale_at;
    std::vector<bool> kept;
    std::size_t n0 = 0, m0 = 0;
    for (const auto& [n1, m1] : pairs) {
        if (n0 < n1 || m0 < m1) {
            triangles_of(now, n0, n1, fresh, fresh_at);
            triangles_of(was, m0, m1, stale, stale_at);
            match_in_order(fresh, stale, kept, [&](std::size_t k) {
                if (const gpu::ScissorRect& b = now.triangle_boxes[fresh_at[k]]; b.width != 0) changed.push_back(b);
            });
            for (std::size_t k = 0; k < stale.size(); ++k)
                if (const gpu::ScissorRect& b = was.triangle_boxes[stale_at[k]]; !kept[k] && b.width != 0)
                    changed.push_back(b);
        }
        n0 = n1 + 1, m0 = m1 + 1;
    }
    return true;
}

// The frame drawn into the given rectangles only, each first cleared to the
// frame's clear colour: every draw that reaches a rectangle is drawn again
// there, clipped to it, in the frame's order.
void Renderer::render_damage(gpu::RenderPass& pass, std::span<const gpu::ScissorRect> rects) {
    if (rects.empty()) return;
    pass.clear_rects(rects, clear_);
    if (!vertex_buffer_ || draws_.empty()) return;
    pass.set_vertex_buffer(0, vertex_buffer_);
    std::vector<Span> spans;
    for (const gpu::ScissorRect& rect : rects) spans.push_back({rect, 0, draws_.size()});
    draw_spans(pass, spans);
}

void Renderer::draw_spans(gpu::RenderPass& pass, std::span<const Span> spans) {
    Bound bound;
    std::size_t begin = draws_.size(), end = 0;
    for (const Span& span : spans) begin = std::min(begin, span.begin), end = std::max(end, span.end);
    for (std::size_t n = begin; n < end; ++n) {
        for (const Span& span : spans) {
            if (n < span.begin || n >= span.end) continue;
            const gpu::ScissorRect& rect = span.rect;
            const gpu::ScissorRect& box = draw_boxes_[n];
            if (box.width == 0 || !intersect(box, rect)) continue;
            const auto s = intersect(draws_[n].scissor, rect);
            if (!s) continue;
            const Draw& d = draws_[n];
            subtract_covers(n, *s, pieces_, span.end);
            for (const Piece& cut : pieces_) {
                const gpu::ScissorRect& piece = cut.rect;
                // From the first triangle that reaches the piece to the last.
                const auto reaches = [&](std::uint32_t i) {
                    const TriangleBox& t = triangle_boxes_[i / 3];
                    return t.left < piece.x + piece.width && piece.x < t.right && t.top < piece.y + piece.height &&
                           piece.y < t.bottom;
                };
                std::uint32_t first = cut.from, last = d.end;
                while (first < last && !reaches(first)) first += 3;
                while (last > first && !reaches(last - 3)) last -= 3;
                if (first < last) issue(pass, d, piece, bound, first, last);
            }
        }
    }
}

namespace {

// A tile's choice of where drawing may start: any draw from `lo` to `hi`.
struct StartSpan {
    bool on = false;
    bool kept = false;
    std::size_t lo = 0, hi = 0;
};

// The tiles of `cells` (`columns` a row, from tile `tx0`, `ty0`) that are on,
// as rectangles within `bound`: runs along each row whose spans share a
// start, grown downwards where the row below runs the same.
template <class Out>
void group_tiles(const gpu::ScissorRect& bound, std::uint32_t tx0, std::uint32_t ty0, std::uint32_t columns,
                 std::uint32_t rows, std::span<const StartSpan> cells, std::vector<Out>& out) {
    constexpr std::uint32_t side = Renderer::kDamageTile;
    struct Open {
        std::size_t index;
        std::size_t lo, hi;
    };
    std::vector<Open> open, next;
    const std::uint32_t right = bound.x + bound.width, bottom = bound.y + bound.height;
    for (std::uint32_t ty = 0; ty < rows; ++ty) {
        next.clear();
        for (std::uint32_t tx = 0; tx < columns;) {
            const StartSpan& c = cells[std::size_t{ty} * columns + tx];
            if (!c.on) {
                ++tx;
                continue;
            }
            std::size_t lo = c.lo, hi = c.hi;
            std::uint32_t end = tx + 1;
            for (; end < columns; ++end) {
                const StartSpan& e = cells[std::size_t{ty} * columns + end];
                if (!e.on || e.kept != c.kept || std::max(lo, e.lo) > std::min(hi, e.hi)) break;
                lo = std::max(lo, e.lo), hi = std::min(hi, e.hi);
            }
            const std::uint32_t x = std::max((tx0 + tx) * side, bound.x), y = std::max((ty0 + ty) * side, bound.y);
            const gpu::ScissorRect r{x, y, std::min((tx0 + end) * side, right) - x,
                                     std::min((ty0 + ty + 1) * side, bottom) - y};
            const auto grows = std::find_if(open.begin(), open.end(), [&](const Open& o) {
                const Out& above = out[o.index];
                return above.rect.x == r.x && above.rect.width == r.width && above.rect.y + above.rect.height == r.y &&
                       above.kept == c.kept && std::max(o.lo, lo) <= std::min(o.hi, hi);
            });
            if (grows != open.end()) {
                Open o = *grows;
                o.lo = std::max(o.lo, lo), o.hi = std::min(o.hi, hi);
                out[o.index].rect.height += r.height;
                out[o.index].begin = o.lo;
                next.push_back(o);
            } else {
                next.push_back({out.size(), lo, hi});
                out.push_back({r, lo, c.kept});
            }
            tx = end;
        }
        std::swap(open, next);
    }
}

}  // namespace

// Per tile of the rectangles: the deepest of its first layers that the
// kept picture holds, or else that drew the same in the last frame (which
// are then drawn into the kept picture: `rebuild`, each with the draw it
// ends before); drawing starts after them.
void Renderer::plan_kept(std::span<const gpu::ScissorRect> rects, std::vector<Layered>& rebuild,
                         std::vector<Layered>& out) {
    const Touches& now = touches_;
    const Touches& was = touched_before_;
    const bool comparable = was.columns == now.columns && was.rows == now.rows && was.count.size() == now.count.size();
    std::vector<StartSpan> starts, rebuilt;
    for (const gpu::ScissorRect& r : rects) {
        if (r.width == 0 || r.height == 0) continue;
        const std::uint32_t tx0 = r.x / kDamageTile, ty0 = r.y / kDamageTile;
        const std::uint32_t tx1 = std::min((r.x + r.width + kDamageTile - 1) / kDamageTile, now.columns);
        const std::uint32_t ty1 = std::min((r.y + r.height + kDamageTile - 1) / kDamageTile, now.rows);
        if (tx0 >= tx1 || ty0 >= ty1) continue;
        const std::uint32_t columns = tx1 - tx0, rows = ty1 - ty0;
        starts.assign(std::size_t{columns} * rows, StartSpan{});
        rebuilt.assign(starts.size(), StartSpan{});
        for (std::uint32_t ty = ty0; ty < ty1; ++ty)
            for (std::uint32_t tx = tx0; tx < tx1; ++tx) {
                const std::size_t at = std::size_t{ty} * now.columns + tx;
                StartSpan& start = starts[std::size_t{ty - ty0} * columns + (tx - tx0)];
                start.on = true;
                const std::uint32_t count = now.count[at];
                const std::size_t known = std::min<std::size_t>(count, kTouches);
                const Touch* e = &now.first[at * kTouches];
                // The kept picture is drawn a whole tile at a time, so a
                // tile the rectangle holds in part is copied from too.
                std::ptrdiff_t level = -1;
                bool fresh = false;
                if (kept_digests_[at] != 0)
                    for (std::size_t j = 0; j < known; ++j)
                        if (e[j].digest == kept_digests_[at]) level = static_cast<std::ptrdiff_t>(j);
                if (comparable) {
                    const Touch* p = &was.first[at * kTouches];
                    const std::size_t before = std::min<std::size_t>(was.count[at], kTouches);
                    std::ptrdiff_t stable = -1;
                    for (std::size_t j = 0; j < known && j < before && e[j].digest == p[j].digest; ++j)
                        stable = static_cast<std::ptrdiff_t>(j);
                    if (stable > level) level = stable, fresh = true;
                }
                const auto next = static_cast<std::size_t>(level + 1);
                start.kept = level >= 0;
                start.lo = level >= 0 ? e[level].end : 0;
                start.hi = next < known ? e[next].end - 1 : count == next ? draws_.size() : start.lo;
                if (fresh) {
                    rebuilt[std::size_t{ty - ty0} * columns + (tx - tx0)] = {true, false, start.lo, start.hi};
                    kept_digests_[at] = e[level].digest;
                    ++kept_tiles_.redrawn;
                }
                if (start.kept) ++kept_tiles_.copied;
            }
        const gpu::ScissorRect tiles{tx0 * kDamageTile, ty0 * kDamageTile,
                                     std::min(tx1 * kDamageTile, tiles_.width) - tx0 * kDamageTile,
                                     std::min(ty1 * kDamageTile, tiles_.height) - ty0 * kDamageTile};
        group_tiles(tiles, tx0, ty0, columns, rows, std::span<const StartSpan>(rebuilt), rebuild);
        group_tiles(r, tx0, ty0, columns, rows, std::span<const StartSpan>(starts), out);
    }
}

void Renderer::draw_damage(gpu::CommandEncoder& encoder, const std::shared_ptr<gpu::Texture>& canvas,
                           std::span<const gpu::ScissorRect> rects) {
    kept_tiles_ = {};
    if (rects.empty()) return;
    const gpu::RenderPassDescriptor frame{"Davove 2 native frame", canvas->create_view(), clear_, true};
    if (!vertex_buffer_ || draws_.empty()) {
        auto pass = encoder.begin_render_pass(frame);
        render_damage(*pass, rects);
        pass->end();
        return;
    }
    const bool fresh = !kept_ || kept_->width() != canvas->width() || kept_->height() != canvas->height() ||
                       kept_->format() != canvas->format();
    if (fresh)
        kept_ = device_->create_texture({"kept first layers", canvas->width(), canvas->height(), canvas->format(),
                                         gpu::usage::kRenderAttachment | gpu::usage::kCopySrc});
    if (fresh || kept_digests_.size() != tiles_.digests.size()) kept_digests_.assign(tiles_.digests.size(), 0);
    std::vector<Layered> rebuild, layered;
    plan_kept(rects, rebuild, layered);
    std::vector<gpu::ScissorRect> under;
    const auto rects_of = [&](const std::vector<Layered>& from, bool kept) {
        under.clear();
        for (const Layered& l : from)
            if (l.kept == kept) under.push_back(l.rect);
        return std::span<const gpu::ScissorRect>(under);
    };
    if (!rebuild.empty()) {
        // A new picture is cleared whole first: its tiles then hold no frame's.
        auto pass = encoder.begin_render_pass({"kept first layers", kept_->create_view(), clear_, !fresh});
        pass->clear_rects(rects_of(rebuild, false), clear_);
        pass->set_vertex_buffer(0, vertex_buffer_);
        // Whole tiles, which two rectangles may share: one after the other.
        for (const Layered& l : rebuild) {
            const Span span{l.rect, 0, l.begin};
            draw_spans(*pass, std::span(&span, 1));
        }
        pass->end();
    }
    if (const auto copied = rects_of(layered, true); !copied.empty()) encoder.copy_texture_rects(kept_, canvas, copied);
    auto pass = encoder.begin_render_pass(frame);
    pass->clear_rects(rects_of(layered, false), clear_);
    pass->set_vertex_buffer(0, vertex_buffer_);
    std::vector<Span> spans;
    for (const Layered& l : layered) spans.push_back({l.rect, l.begin, draws_.size()});
    draw_spans(*pass, spans);
    pass->end();
}

// Each quad of an opaque draw that fills a box on the pixel grid sets every
// pixel of the box within its scissor to what it shows whatever lay there (a
// straight-alpha blend at alpha one keeps none of the destination): a cover. Small ones are left out, as they would
// save less than the draws they split cost.
void Renderer::find_covers(ScreenDescriptor screen) {
    constexpr std::uint64_t kLeastPixels = 2 * kDamageTile * kDamageTile;
    covers_.clear();
    for (std::size_t n = 0; n < draws_.size(); ++n) {
        const Draw& d = draws_[n];
        if (!d.opaque) continue;
        const TextureEntry* e = entry(d.key);
        // Pixel-art sampling off whole texels blends, even where it is opaque.
        if (e == nullptr ||
            (e->options.magnification == TextureFilter::Sharp && !(d.whole_texels && e->nearest_bind_group)))
            continue;
        for (std::uint32_t i = d.first; i + 6 <= d.end; i += 6) {
            const auto quad = std::span<const GpuVertex>(vertices_).subspan(i, 6);
            const std::optional<PixelBox> box = grid_rectangle(quad, d.scissor, screen);
            if (!box) continue;
            const gpu::ScissorRect r{static_cast<std::uint32_t>(box->left), static_cast<std::uint32_t>(box->top),
                                     static_cast<std::uint32_t>(box->right - box->left),
                                     static_cast<std::uint32_t>(box->bottom - box->top)};
            if (area(r) >= kLeastPixels) covers_.push_back({n, r, i});
        }
    }
    // The tiles opaque triangles of one draw hold, as rectangles: runs along
    // each row, grown downwards where the row below runs the same. Each
    // starts at the first of its triangles: what the draw puts there before
    // that is hidden too.
    const TileDigests& t = tiles_;
    std::vector<std::size_t> open, next;
    for (std::uint32_t ty = 0; ty < t.rows; ++ty) {
        next.clear();
        const std::size_t row = std::size_t{ty} * t.columns;
        for (std::uint32_t tx = 0; tx < t.columns;) {
            TileCover c = tile_covers_[row + tx];
            std::uint32_t end = tx + 1;
            for (; end < t.columns && tile_covers_[row + end].draw == c.draw; ++end)
                c.from = std::min(c.from, tile_covers_[row + end].from);
            if (c.draw != kNoCover) {
                const std::uint32_t x = tx * kDamageTile, y = ty * kDamageTile;
                const std::uint32_t rw = std::min(end * kDamageTile, t.width) - x;
                const std::uint32_t rh = std::min(y + kDamageTile, t.height) - y;
                const auto grows = std::find_if(open.begin(), open.end(), [&](std::size_t k) {
                    const Cover& o = covers_[k];
                    return o.draw == c.draw && o.rect.x == x && o.rect.width == rw && o.rect.y + o.rect.height == y;
                });
                if (grows != open.end()) {
                    covers_[*grows].rect.height += rh;
                    covers_[*grows].from = std::min(covers_[*grows].from, c.from);
                    next.push_back(*grows);
                } else {
                    next.push_back(covers_.size());
                    covers_.push_back({c.draw, {x, y, rw, rh}, c.from});
                }
            }
            tx = end;
        }
        std::swap(open, next);
    }
    std::stable_sort(covers_.begin(), covers_.end(), [](const Cover& a, const Cover& b) {
        return a.draw != b.draw ? a.draw < b.draw : a.from < b.from;
    });
}

// `area` less the covers of draws after `draw`, as pieces that do not
// overlap; where a cover of `draw` itself lies, its piece starts at the
// cover's first vertex. Past a handful of pieces the rest of the covers are
// not taken away: the pieces then hold more than they need, which is still
// right.
void Renderer::subtract_covers(std::size_t draw, const gpu::ScissorRect& area, std::vector<Piece>& out,
                               std::size_t end) const {
    constexpr std::size_t kMostPieces = 16;
    out.assign(1, Piece{area, draws_[draw].first});
    for (const Cover& c : covers_) {
        if (c.draw >= end) return;  // in drawing order
        if (c.draw < draw) continue;
        const bool later = c.draw > draw;
        std::size_t before = out.size();  // the pieces made here need no second look
        for (std::size_t k = 0; k < before;) {
            const Piece p = out[k];
            const auto common = intersect(p.rect, c.rect);
            if (!common || (!later && c.from <= p.from)) {
                ++k;
                continue;
            }
            out.erase(out.begin() + static_cast<std::ptrdiff_t>(k));
            --before;
            // The bands above and below the cover, then those left and right of it.
            const gpu::ScissorRect r = p.rect;
            const std::uint32_t r_bottom = r.y + r.height, c_bottom = common->y + common->height;
            if (common->y > r.y) out.push_back({{r.x, r.y, r.width, common->y - r.y}, p.from});
            if (c_bottom < r_bottom) out.push_back({{r.x, c_bottom, r.width, r_bottom - c_bottom}, p.from});
            if (common->x > r.x) out.push_back({{r.x, common->y, common->x - r.x, common->height}, p.from});
            const std::uint32_t r_right = r.x + r.width, c_right = common->x + common->width;
            if (c_right < r_right) out.push_back({{c_right, common->y, r_right - c_right, common->height}, p.from});
            if (!later) out.push_back({*common, c.from});
        }
        if (out.empty() || out.size() > kMostPieces) return;
    }
}

}  // namespace kx::ui
