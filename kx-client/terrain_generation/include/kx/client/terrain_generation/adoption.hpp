// The terrain editor's side of the chooser: its current one-bit drawing
// becomes the chooser image and is uploaded, in the chooser's two colours, as
// the chooser texture. The editor implements `ChooserEditor`.
#pragma once

#include <optional>
#include <string>

#include "kx/terrain/mono_image.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/textures.hpp"

namespace kx::client::terrain_generation {

// The texture name: "terrain-family-current-drawing-" and the chooser key as
// a bracketed list of its twelve bytes.
std::string chooser_texture_name();

// The four fields of the editor page that adoption replaces.
struct ChooserFields {
    terrain::SharedMonoImage chooser_image;
    bool chooser_changed = false;
    std::optional<ui::TextureHandle> chooser_texture;
    std::string status;
};

class ChooserEditor {
public:
    virtual ~ChooserEditor() = default;
    // Whether the editor has a current drawing at all.
    virtual bool drawing_current() const = 0;
    // A drawing image the editor already holds, if any.
    virtual terrain::SharedMonoImage held_drawing() const = 0;
    // The terrain document's drawing, asked for when none is held.
    virtual terrain::MonoImage document_drawing() const = 0;
    virtual ChooserFields& chooser() = 0;
};

void adopt_chooser_image(ChooserEditor& editor, const ui::Context& context);

}  // namespace kx::client::terrain_generation
