// The texture manager: names textures, remembers their size and options,
// retains each one's full image so patches can be applied to it, and collects
// per frame the ordered changes the renderer must apply. It sits behind a
// read-write lock that the context and every texture handle share.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kx/ui/context/lock.hpp"
#include "kx/ui/paint/texture.hpp"

namespace kx::ui {

class Context;

struct TextureMeta {
    std::string name;  // empty when the texture was not named
    ImageSize size;
    TextureOptions options;
    friend bool operator==(const TextureMeta&, const TextureMeta&) = default;
};

struct RetainedImage {
    ImageData image;
    // A colour copy the manager made itself and may change in place while no
    // one else holds it.
    bool private_copy = false;
};

class TextureManager {
public:
    // A whole-image replacement (no position) or a colour patch at `pos`.
    void set(TextureId id, ImageData image, TextureOptions options, std::optional<PixelPos> pos);
    // Drops the retained image and meta and queues the free; pending sets stay
    // so they are uploaded before the free is applied.
    void free(TextureId id);
    // The next managed identity, with its meta recorded. Numbers are never reused.
    TextureId alloc(std::string name, ImageSize size, TextureOptions options);
    TexturesDelta take_delta();

    const TextureMeta* meta(TextureId id) const;
    // Every live texture with its current options, in identity order.
    std::vector<std::pair<TextureId, TextureOptions>> live_options() const;
    const RetainedImage* retained(TextureId id) const;
    std::uint64_t last_index() const { return last_index_; }
    const TexturesDelta& pending() const { return pending_; }

private:
    TexturesDelta pending_;
    std::uint64_t last_index_ = 0;
    std::map<TextureId, RetainedImage> retained_;
    std::map<TextureId, TextureMeta> metas_;
};

using SharedTextures = std::shared_ptr<SharedLock<TextureManager>>;

// Owner of a texture: clones share one count, and dropping the last frees the
// texture under the write lock. Safe to drop on any thread.
class TextureHandle {
public:
    TextureHandle(const Context& ctx, TextureId id);
    TextureHandle(SharedTextures textures, TextureId id);

    TextureId id() const { return inner_->id; }
    // The size recorded in the meta, or (0, 0) once the texture is gone.
    ImageSize size() const;
    // Replaces the whole image.
    void set(ImageData image, TextureOptions options) const;
    // Writes a colour patch at a pixel position.
    void set_partial(PixelPos pos, ColorImage patch, TextureOptions options) const;
    long use_count() const { return inner_.use_count(); }

private:
    struct Inner {
        Inner(TextureId i, SharedTextures t) : id(i), textures(std::move(t)) {}
        Inner(const Inner&) = delete;
        Inner& operator=(const Inner&) = delete;
        ~Inner();
        TextureId id;
        SharedTextures textures;
    };
    std::shared_ptr<Inner> inner_;
};

}  // namespace kx::ui
