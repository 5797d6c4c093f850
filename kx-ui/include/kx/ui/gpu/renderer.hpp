// The GPU renderer: keeps every installed texture with its sampler state,
// turns a frame's clipped shapes into one vertex buffer and a list of
// scissored draws, expands palette-indexed images on the GPU, and records the
// draws into the render pass the host opened. Main thread only; the host
// reaches it through the shared RenderState's lock.
#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "kx/ui/gpu/gpu.hpp"
#include "kx/ui/gpu/indexed.hpp"
#include "kx/ui/paint/shape.hpp"
#include "kx/ui/paint/texture.hpp"
#include "kx/ui/paint/texture_id.hpp"
#include "kx/ui/text/text_tiles.hpp"

namespace kx::ui {

class LoadedFace;
struct PixelBox;

struct TextureKey {
    enum class Kind : std::uint8_t { Texture, White, TextTile };
    Kind kind = Kind::White;
    TextureId id;            // Texture only
    std::uint64_t tile = 0;  // TextTile only
    friend constexpr auto operator<=>(const TextureKey&, const TextureKey&) = default;

    static TextureKey texture(TextureId id) { return id.is_white() ? white() : TextureKey{Kind::Texture, id, 0}; }
    static constexpr TextureKey white() { return {Kind::White, {}, 0}; }
    static constexpr TextureKey text_tile(std::uint64_t n) { return {Kind::TextTile, {}, n}; }
};

struct Draw {
    TextureKey key;
    std::uint32_t first = 0;
    std::uint32_t end = 0;  // exclusive
    gpu::ScissorRect scissor;
    // Every texel lands on a whole number of device pixels, on the pixel
    // grid, of a pixel-art or nearest-sampled texture: each device pixel
    // then shows a single texel (pixel art samples it as nearest does).
    bool whole_texels = false;
    // Opaque texels under opaque colours only: the blend leaves nothing of
    // what is beneath, so the draw covers whatever earlier draws put there.
    bool opaque = false;
};

// A large texture's alpha, 32 x 32 texels at a time: whether every texel of a
// block is transparent, every one opaque, or the block mixes them. Each kind
// is the OR of its texels' bits.
struct AlphaBlocks {
    static constexpr std::uint32_t kSide = 32;
    static constexpr std::uint8_t kTransparent = 1, kOpaque = 2, kBetween = 4;
    std::uint32_t columns = 0;
    std::uint32_t rows = 0;
    std::vector<std::uint8_t> kinds;  // row by row; empty for small textures
    bool empty() const { return kinds.empty(); }
};

struct ScreenDescriptor {
    std::uint32_t width = 0;  // physical pixels
    std::uint32_t height = 0;
    float pixels_per_point = 1.0f;
};

// The vertex buffer's record: clip-space position (x right, y up), texture
// coordinate, straight-alpha colour.
struct GpuVertex {
    float x, y, u, v;
    Color32 color;
};
static_assert(sizeof(GpuVertex) == 20);

struct RendererOptions {
    // The face lookup whose proportional upright face the interface needs;
    // by default the system font discovery.
    std::function<std::shared_ptr<const LoadedFace>()> proportional_face;
};

inline constexpr const char* kMissingFontMessage =
    "A readable system TrueType font is required for the native interface.";

class Renderer {
public:
    struct TextureEntry {
        std::shared_ptr<gpu::Texture> texture;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        std::shared_ptr<gpu::BindGroup> bind_group;
        TextureOptions options;
        std::unique_ptr<ExpansionRecord> indexed;  // textures filled from an indexed image
        // Pixel-art textures drawn on whole texels sample through this one.
        std::shared_ptr<gpu::BindGroup> nearest_bind_group;
        bool opaque = false;  // every texel's alpha is 255
        AlphaBlocks alpha;
        // The plane and the palette's alphas the blocks were found from.
        std::shared_ptr<const IndexedPixels> alpha_plane;
        std::vector<std::uint8_t> alpha_palette;
        // Changes with every write of its texels or of its sampling.
        std::uint64_t version = 0;
    };

    // The side of the square tiles in which frames are compared.
    static constexpr std::uint32_t kDamageTile = 32;

    // The drawing shader's GLSL text, before the "TARGET_SRGB" substitution.
    static const char* shader_source();

    [[nodiscard]] static std::expected<std::unique_ptr<Renderer>, std::string> create(
        std::shared_ptr<gpu::Device> device, std::shared_ptr<gpu::Queue> queue, gpu::TextureFormat target_format,
        RendererOptions options = {});

    void update_texture_encoded(TextureId id, const ImageDelta& delta);
    void flush_indexed();
    void free_texture(TextureId id);
    void update_buffers(std::span<const ClippedShape> shapes, ScreenDescriptor screen);
    void render(gpu::RenderPass& pass);
    // What the frame's render pass clears to: black, or the colour of a large
    // solid rectangle the frame draws over nothing, which is then not drawn.
    // Opaque black drawn where nothing was drawn before it is left to the clear.
    gpu::Color clear_color() const { return clear_; }
    // The rectangles in which this frame (since `update_buffers`) can differ
    // from the frame of the last call, whole tiles of `kDamageTile` pixels;
    // the whole screen when the target no longer holds that frame
    // (`target_kept` false) or the screen's size changed.
    std::vector<gpu::ScissorRect> damage(bool target_kept);
    // Draws this frame into the given rectangles of a target that holds the
    // frame `damage` compared it with; the same pixels as `render`.
    void render_damage(gpu::RenderPass& pass, std::span<const gpu::ScissorRect> rects);
    // The same into the rectangles of `canvas` (a render target that can be
    // copied to, holding that frame), for tiles whose first layers drew the
    // same in this frame and the one before: those layers are drawn once into
    // a kept picture of them, which is then copied in beneath what lies above
    // them, instead of being drawn again frame after frame.
    void draw_damage(gpu::CommandEncoder& encoder, const std::shared_ptr<gpu::Texture>& canvas,
                     std::span<const gpu::ScissorRect> rects);
    // How many tiles the last `draw_damage` took from the kept picture, and
    // how many of them it drew into it first.
    struct KeptTiles {
        std::size_t copied = 0, redrawn = 0;
    };
    KeptTiles kept_tiles() const { return kept_tiles_; }

    // What the frame and the texture table hold, for the host and tests.
    const std::vector<Draw>& draws() const { return draws_; }
    const std::vector<GpuVertex>& vertices() const { return vertices_; }
    std::uint64_t frame() const { return frame_; }
    std::uint64_t vertex_capacity() const { return vertex_buffer_ ? vertex_buffer_->size() : 0; }
    const TextureEntry* entry(const TextureKey& key) const;
    const ExpansionStats& last_expansion() const { return last_expansion_; }
    std::size_t queued_expansions() const { return expander_.queued(); }
    bool srgb_target() const { return srgb_; }
    const TextTiles& text_tiles() const { return *text_tiles_; }
    // The faces text tiles are rasterised with (the system's by default); drops cached tiles.
    void set_text_fonts(OutlineResolver fonts);

private:
    Renderer(std::shared_ptr<gpu::Device> device, std::shared_ptr<gpu::Queue> queue, IndexedExpander expander);
    std::shared_ptr<gpu::BindGroup> make_bind_group(const std::shared_ptr<gpu::Texture>& texture,
                                                    TextureOptions options);
    void install_color(const TextureKey& key, const ColorImage& image, TextureOptions options);
    void write_pixels(gpu::Texture& texture, const ColorImage& image, std::uint32_t x, std::uint32_t y);
    void renew_options(TextureEntry& entry, TextureOptions options);
    void leave_black_to_clear(ScreenDescriptor screen);
    void take_backdrop_as_clear(ScreenDescriptor screen);
    void remove_vertices(std::size_t index, std::uint32_t at);
    void find_indexed_alpha(TextureEntry& entry, const IndexedImage& image);
    bool split_by_alpha(const TextureKey& key, const TextureEntry& entry, std::span<const Vertex> quad,
                        const gpu::ScissorRect& scissor, float ppp, float points_w, float points_h);
    void surround_with_black(const PixelBox& inside, ScreenDescriptor screen);
    void find_tiles(ScreenDescriptor screen);
    void find_covers(ScreenDescriptor screen);
    // A part of a damaged rectangle a draw is drawn into, from vertex `from` on.
    struct Piece {
        gpu::ScissorRect rect;
        std::uint32_t from = 0;
    };
    void subtract_covers(std::size_t draw, const gpu::ScissorRect& area, std::vector<Piece>& out,
                         std::size_t end) const;
    // What a render pass has bound: set again only when it changes.
    struct Bound {
        const gpu::RenderPipeline* pipeline = nullptr;
        const gpu::BindGroup* group = nullptr;
    };
    void issue(gpu::RenderPass& pass, const Draw& d, const gpu::ScissorRect& scissor, Bound& bound,
               std::uint32_t first, std::uint32_t end) const;
    // Draws `begin` to `end` of the frame, each into `rect` (covers of draws
    // from `end` on are not taken away). The rectangles do not overlap, so
    // each draw is drawn into all of them before the next: what it binds is
    // bound once.
    struct Span {
        gpu::ScissorRect rect;
        std::size_t begin = 0, end = 0;
    };
    void draw_spans(gpu::RenderPass& pass, std::span<const Span> spans);
    // Where `draw_damage` starts drawing in a rectangle of tiles, and what lies
    // beneath: the clear, or the kept picture.
    struct Layered {
        gpu::ScissorRect rect;
        std::size_t begin = 0;
        bool kept = false;
    };
    void plan_kept(std::span<const gpu::ScissorRect> rects, std::vector<Layered>& rebuild, std::vector<Layered>& out);

    struct TileDigests {
        std::uint32_t width = 0, height = 0, columns = 0, rows = 0;
        std::vector<std::uint64_t> digests;  // row by row
        // Per draw, the digest of all it draws and the pixels it reaches;
        // the colour beneath them all.
        std::vector<std::uint64_t> draws;
        std::vector<gpu::ScissorRect> boxes;
        // Per draw, its first triangle and the one after its last; per
        // triangle, the same as for draws.
        std::vector<std::uint32_t> firsts, ends;
        std::vector<std::uint64_t> triangles;
        std::vector<gpu::ScissorRect> triangle_boxes;
        gpu::Color clear{0, 0, 0, 1};
    };
    // The pixels that draws of this frame or of `shown_` reach where the
    // other frame has no draw like them, in the same order; false when the
    // frames differ by more than their draws.
    bool changed_boxes(std::vector<gpu::ScissorRect>& changed) const;

    std::shared_ptr<gpu::Device> device_;
    std::shared_ptr<gpu::Queue> queue_;
    std::shared_ptr<gpu::BindGroupLayout> image_layout_;
    std::shared_ptr<gpu::RenderPipeline> straight_;
    std::shared_ptr<gpu::RenderPipeline> sharp_;
    std::shared_ptr<gpu::RenderPipeline> opaque_;  // no blending
    std::shared_ptr<gpu::RenderPipeline> flat_;    // the white texture's draws, unsampled
    std::shared_ptr<gpu::RenderPipeline> flat_opaque_;
    IndexedExpander expander_;
    bool srgb_ = false;
    gpu::Color clear_{0, 0, 0, 1};

    std::map<TextureKey, TextureEntry> textures_;
    std::vector<GpuVertex> vertices_;
    std::vector<Draw> draws_;
    std::uint64_t frame_ = 0;
    float pixels_per_point_ = 1.0f;
    std::shared_ptr<gpu::Buffer> vertex_buffer_;
    std::vector<std::uint8_t> upload_;
    ExpansionStats last_expansion_;
    std::unique_ptr<TextTiles> text_tiles_;
    std::vector<TextTileQuad> text_quads_;
    std::uint64_t versions_ = 0;
    TileDigests tiles_;                         // this frame's
    TileDigests shown_;                         // the frame of the last `damage`
    std::vector<gpu::ScissorRect> draw_boxes_;  // per draw, the pixels its triangles reach
    // Per triangle of the vertex list, the pixels it reaches (a pixel wider
    // on every side, within its scissor); empty when none.
    struct TriangleBox {
        std::uint32_t left = 0, top = 0, right = 0, bottom = 0;
    };
    std::vector<TriangleBox> triangle_boxes_;
    // The frame's opaque rectangles, each with the draw and the first vertex
    // of what paints it: nothing drawn before that vertex shows there.
    struct Cover {
        std::size_t draw = 0;
        gpu::ScissorRect rect;
        std::uint32_t from = 0;
    };
    std::vector<Cover> covers_;
    // Per tile, the last opaque flat triangle that holds the whole tile (its
    // draw and first vertex): what was drawn there before it cannot show.
    struct TileCover {
        std::uint32_t draw = kNoCover;
        std::uint32_t from = 0;
    };
    static constexpr std::uint32_t kNoCover = 0xFFFFFFFFu;
    std::vector<TileCover> tile_covers_;
    std::vector<Piece> pieces_;  // scratch for `render_damage`
    // Per tile, the first draws that reach it, each with the tile's digest
    // once it is drawn; the count of all that reach it. This frame's and the
    // last one's.
    static constexpr std::size_t kTouches = 6;
    struct Touch {
        std::uint32_t end = 0;  // the draw's index + 1
        std::uint64_t digest = 0;
    };
    struct Touches {
        std::uint32_t columns = 0, rows = 0;
        std::vector<Touch> first;          // kTouches a tile
        std::vector<std::uint32_t> count;  // per tile
        std::vector<std::uint32_t> last;   // per tile, the draw that reached it last (+1)
    };
    Touches touches_, touched_before_;
    // The kept picture of first layers, and per tile the digest of what it
    // holds there (0 for nothing).
    std::shared_ptr<gpu::Texture> kept_;
    std::vector<std::uint64_t> kept_digests_;
    KeptTiles kept_tiles_;
};

}  // namespace kx::ui
