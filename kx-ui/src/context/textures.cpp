// Texture bookkeeping between pages and the renderer, and the handles that own
// textures.
#include "kx/ui/context/textures.hpp"

#include <algorithm>

#include "kx/ui/paint/indexed.hpp"

#include "context/state.hpp"

namespace kx::ui {
namespace {

// x + w <= limit without the sum overflowing.
bool fits(std::size_t x, std::size_t w, std::size_t limit) { return w <= limit && x <= limit - w; }

}  // namespace

// Records an upload in three places: the retained copy, the metadata, and the queue that
// take_delta() hands out. Without a position the image replaces the texture; with one it is a
// patch whose top-left pixel lands at pos.
void TextureManager::set(TextureId id, ImageData image, TextureOptions options, std::optional<PixelPos> pos) {
    auto retained_it = retained_.find(id);
    const ImageSize size = image.size();

    // A one-pixel patch that puts back the first pixel of an indexed texture
    // restores the indexed image whole, so the texture stays palette-indexed.
    if (pos && *pos == PixelPos{0, 0} && size == ImageSize{1, 1} && retained_it != retained_.end() &&
        retained_it->second.image.kind() == ImageData::Kind::Indexed) {
        const auto patch = image.as_color();
        if (patch && patch->pixels.size() == 1 &&
            patch->pixels[0] == retained_it->second.image.indexed->first_pixel()) {
            // Clearing the position turns the patch into a whole upload, so the steps below
            // retain, measure and queue the full indexed image instead of one pixel.
            image = retained_it->second.image;
            pos.reset();
        }
    }

    const ImageSize new_size = image.size();
    if (!pos) {
        // The pixels may still be shared with the caller and with the delta queued below, so the
        // entry is not marked private and the first patch has to copy it.
        retained_.insert_or_assign(id, RetainedImage{image, false});
    } else if (retained_it != retained_.end()) {
        RetainedImage& r = retained_it->second;
        const ImageSize rs = r.image.size();
        const auto patch = image.as_color();
        // A colour image whose pixel list disagrees with its size is never
        // copied from or into.
        const bool consistent =
            patch && patch->pixels.size() == new_size.width * new_size.height &&
            (r.image.kind() == ImageData::Kind::Indexed || r.image.color->pixels.size() == rs.width * rs.height);
        // A 4-wide patch in a 10-wide texture passes at x = 6 (6 <= 10 - 4) and fails at x = 7. A
        // failing patch leaves the retained image as it was; the delta is queued either way.
        if (consistent && fits(pos->x, new_size.width, rs.width) && fits(pos->y, new_size.height, rs.height)) {
            // If either condition fails, the pixels are copied before they are changed, so that
            // other holders, such as a queued delta, keep the image they were given.
            const bool in_place =
                r.image.kind() == ImageData::Kind::Color && r.private_copy && r.image.color.use_count() == 1;
            std::shared_ptr<ColorImage> target;
            if (in_place) {
                // Made by make_shared<ColorImage> below and held only here.
                target = std::const_pointer_cast<ColorImage>(r.image.color);
            } else if (r.image.kind() == ImageData::Kind::Indexed) {
                target = std::make_shared<ColorImage>(r.image.indexed->to_color_image());
            } else {
                target = std::make_shared<ColorImage>(*r.image.color);
            }
            for (std::size_t row = 0; row < new_size.height; ++row) {
                const auto src = patch->pixels.begin() + static_cast<std::ptrdiff_t>(row * new_size.width);
                // Rows lie one after another: in a 10-wide image, row 1 of a patch at (3, 2)
                // starts at 3 + 10 * (2 + 1) = 33.
                const std::size_t dst = pos->x + rs.width * (pos->y + row);
                std::copy(src, src + static_cast<std::ptrdiff_t>(new_size.width),
                          target->pixels.begin() + static_cast<std::ptrdiff_t>(dst));
            }
            // A patched indexed texture is retained as colour from here on, so the one-pixel
            // restore above no longer applies to it until a whole indexed image is set again.
            r.image = ImageData(std::shared_ptr<const ColorImage>(std::move(target)));
            r.private_copy = true;
        }
    }

    if (auto m = metas_.find(id); m != metas_.end()) {
        m->second.options = options;
        // A patch must not shrink the recorded size to its own.
        if (!pos) m->second.size = new_size;
    } else {
        metas_.emplace(id, TextureMeta{std::string(), new_size, options});
    }
    // Uploads for one id keep their call order, since a patch only makes sense on top of what came
    // before it.
    pending_.set[id].push_back(ImageDelta{std::move(image), pos, options});
}

// Forgets the texture here at once, while the renderer learns of it from the next delta. Uploads
// already queued for the id stay in the queue.
void TextureManager::free(TextureId id) {
    retained_.erase(id);
    metas_.erase(id);
    pending_.free.push_back(id);
}

// Reserves an id and its metadata only; no pixels are retained or queued until set() is called.
// The counter only goes up, so the number of a freed texture is not handed out again.
TextureId TextureManager::alloc(std::string name, ImageSize size, TextureOptions options) {
    const TextureId id = TextureId::managed(++last_index_);
    metas_.insert_or_assign(id, TextureMeta{std::move(name), size, options});
    return id;
}

// Leaves an empty queue behind, so a change is handed out once.
TexturesDelta TextureManager::take_delta() { return std::exchange(pending_, TexturesDelta{}); }

// The result points into metas_ and must not be used after free(id).
const TextureMeta* TextureManager::meta(TextureId id) const {
    auto it = metas_.find(id);
    return it == metas_.end() ? nullptr : &it->second;
}

std::vector<std::pair<TextureId, TextureOptions>> TextureManager::live_options() const {
    std::vector<std::pair<TextureId, TextureOptions>> out;
    out.reserve(metas_.size());
    for (const auto& [id, meta] : metas_) out.emplace_back(id, meta.options);
    return out;
}

const RetainedImage* TextureManager::retained(TextureId id) const {
    auto it = retained_.find(id);
    return it == retained_.end() ? nullptr : &it->second;
}

TextureHandle::TextureHandle(const Context& ctx, TextureId id) : TextureHandle(ctx.textures(), id) {}

TextureHandle::TextureHandle(SharedTextures textures, TextureId id)
    : inner_(std::make_shared<Inner>(id, std::move(textures))) {}

// Runs when the last owner of the shared Inner goes, so copies of a handle keep the texture alive
// together.
TextureHandle::Inner::~Inner() {
    if (textures) textures->write()->free(id);
}

ImageSize TextureHandle::size() const {
    auto tm = inner_->textures->read();
    const TextureMeta* m = tm->meta(inner_->id);
    return m ? m->size : ImageSize{};
}

void TextureHandle::set(ImageData image, TextureOptions options) const {
    inner_->textures->write()->set(inner_->id, std::move(image), options, std::nullopt);
}

void TextureHandle::set_partial(PixelPos pos, ColorImage patch, TextureOptions options) const {
    ImageData data(std::make_shared<const ColorImage>(std::move(patch)));
    inner_->textures->write()->set(inner_->id, std::move(data), options, pos);
}

SharedTextures Context::textures() const { return state_->textures; }

void Context::set_texture(TextureId id, ImageData image, TextureOptions options, std::optional<PixelPos> pos) const {
    state_->textures->write()->set(id, std::move(image), options, pos);
}

TextureHandle Context::add_named_texture(std::string name, ImageData image, TextureOptions options) const {
    TextureId id;
    {
        // The block ends this write access before set_texture asks for its own.
        auto tm = state_->textures->write();
        id = tm->alloc(std::move(name), image.size(), options);
    }
    set_texture(id, std::move(image), options, std::nullopt);
    // The handle owns the id from here: if the caller drops it without keeping a copy, the texture
    // is freed.
    return TextureHandle(*this, id);
}

TexturesDelta Context::take_textures_delta() const { return state_->textures->write()->take_delta(); }

}  // namespace kx::ui
