// The preview job's decoder over the resource viewer's decoding: its preview
// record becomes the one the worker's cache keeps and the viewer shows.
#include <algorithm>
#include <limits>

#include "kx/client/terrain_generation/preview.hpp"
#include "kx/client/source/source_worker.hpp"

namespace kx::client::source {

// Adapts the resource viewer's decoder to the callback form the worker uses, moving text, listing,
// picture and counts into the worker's preview record. A decoding failure comes back as its text.
PreviewDecoder resource_preview_decoder() {
    return [](std::span<const std::uint8_t> bytes, const std::optional<std::string>& entry,
              std::uint64_t view) -> std::expected<ResourcePreview, std::string> {
        // Clamps instead of truncating: view 4294967296 becomes 4294967295, where a plain cast
        // would wrap to 0 and select the first image.
        const auto ordinal =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(view, std::numeric_limits<std::uint32_t>::max()));
        std::optional<std::string_view> name;
        if (entry) name = *entry;
        auto decoded = preview::decode_preview(bytes, name, ordinal);
        if (!decoded) return std::unexpected(decoded.error().to_string());
        ResourcePreview out;
        out.text = std::move(decoded->description);
        out.texts = std::move(decoded->listing);
        // The palette stays empty here, and a resource without a picture leaves the image unset.
        if (decoded->picture) {
            out.image = ResourcePreview::Image{
                decoded->picture->width, decoded->picture->height, std::move(decoded->picture->pixels), {}};
        }
        out.entry = std::move(decoded->selected_entry);
        out.entry_count = decoded->entry_count;
        out.slot_count = decoded->image_ordinals;
        return out;
    };
}

}  // namespace kx::client::source
