// Adoption of the editor's drawing as the chooser image and texture.
#include "kx/client/terrain_generation/adoption.hpp"

#include <kx/ui/paint/texture.hpp>

#include "kx/client/terrain_generation/chooser.hpp"

namespace kx::client::terrain_generation {

// Turns the editor's current drawing into the chooser's image, its two-colour picture and a named
// texture. The image and its changed flag are stored before the picture is built, so a preview
// failure leaves the new image in place beside the error text, with the texture field untouched.
std::string chooser_texture_name() {
    return fmt::format("terrain-family-current-drawing-[{}]", fmt::join(kChooserKey, ", "));
}

void adopt_chooser_image(ChooserEditor& editor, const ui::Context& context) {
    if (!editor.drawing_current()) return;
    terrain::SharedMonoImage image = editor.held_drawing();
    if (!image) image = std::make_shared<const terrain::MonoImage>(editor.document_drawing());
    const std::uint64_t max_side = context.max_texture_side();
    // An image with a side above the context's texture limit returns before any chooser field
    // changes.
    if (image->width() > max_side || image->height() > max_side) return;

    ChooserFields& fields = editor.chooser();
    fields.chooser_image = image;
    fields.chooser_changed = true;
    auto picture = chooser_preview(*image, nullptr);
    if (!picture) {
        fields.status = picture.error();
        return;
    }
    const preview::Picture& p = *picture->picture;
    ui::ColorImage colour = ui::ColorImage::from_rgba_unmultiplied({p.width, p.height}, p.pixels);
    fields.chooser_texture = context.add_named_texture(chooser_texture_name(), ui::ImageData(std::move(colour)), {});
}

}  // namespace kx::client::terrain_generation
