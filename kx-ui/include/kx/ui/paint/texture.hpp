// Texture values the UI records and the renderer consumes: sampling options,
// RGBA images, the shared image argument (colour or palette-indexed) and one
// recorded change of a texture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "kx/ui/paint/color.hpp"
#include "kx/ui/paint/geometry.hpp"
#include "kx/ui/paint/texture_id.hpp"

namespace kx::ui {

class IndexedImage;

enum class TextureFilter : std::uint8_t { Nearest = 0, Linear = 1, Sharp = 2 };
enum class TextureWrapMode : std::uint8_t { ClampToEdge = 0, Repeat = 1, MirroredRepeat = 2 };

struct TextureOptions {
    TextureFilter magnification = TextureFilter::Linear;
    TextureFilter minification = TextureFilter::Linear;
    TextureWrapMode wrap_mode = TextureWrapMode::ClampToEdge;
    friend constexpr bool operator==(const TextureOptions&, const TextureOptions&) = default;

    static constexpr TextureOptions linear() { return {}; }
    static constexpr TextureOptions nearest() { return {TextureFilter::Nearest, TextureFilter::Nearest, {}}; }
};

struct ImageSize {
    std::size_t width = 0;
    std::size_t height = 0;
    friend constexpr bool operator==(const ImageSize&, const ImageSize&) = default;
};

struct ColorImage {
    std::vector<Color32> pixels;  // rows top to bottom, each left to right
    ImageSize size;
    Vec2 source_size;  // the same size as floats, for display sizing

    ColorImage() = default;
    // All pixels one colour.
    ColorImage(ImageSize size, Color32 fill);
    // Straight-alpha RGBA bytes taken unchanged; the caller guarantees exactly
    // width × height × 4 of them.
    static ColorImage from_rgba_unmultiplied(ImageSize size, std::span<const std::uint8_t> rgba);
    friend bool operator==(const ColorImage&, const ColorImage&) = default;
};

// A whole image handed to the texture manager: shared, never copied.
struct ImageData {
    enum class Kind : std::uint8_t { Color = 0, Indexed = 1 };
    std::shared_ptr<const ColorImage> color;
    std::shared_ptr<const IndexedImage> indexed;

    ImageData() = default;
    ImageData(std::shared_ptr<const ColorImage> c) : color(std::move(c)) {}               // NOLINT: implicit on purpose
    ImageData(std::shared_ptr<const IndexedImage> i) : indexed(std::move(i)) {}           // NOLINT: implicit on purpose
    ImageData(ColorImage c) : color(std::make_shared<const ColorImage>(std::move(c))) {}  // NOLINT

    Kind kind() const { return indexed ? Kind::Indexed : Kind::Color; }
    ImageSize size() const;
    // The colour pixels: the colour image itself, or the indexed image expanded.
    std::shared_ptr<const ColorImage> as_color() const;
    friend bool operator==(const ImageData& a, const ImageData& b) {
        return a.color == b.color && a.indexed == b.indexed;  // the same shared image
    }
};

struct PixelPos {
    std::size_t x = 0;
    std::size_t y = 0;
    friend constexpr bool operator==(const PixelPos&, const PixelPos&) = default;
};

struct ImageDelta {
    ImageData image;
    std::optional<PixelPos> pos;  // absent: the whole texture is replaced
    TextureOptions options;
    friend bool operator==(const ImageDelta&, const ImageDelta&) = default;
};

// One frame's texture changes: every delta per identity in recording order,
// identities in order; then the frees.
struct TexturesDelta {
    std::map<TextureId, std::vector<ImageDelta>> set;
    std::vector<TextureId> free;
    bool empty() const { return set.empty() && free.empty(); }
};

}  // namespace kx::ui
