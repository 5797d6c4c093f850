// A texture the presentation owns, or the place for one: the UI toolkit's
// handle with the sampling it was last given. Slots start empty and are
// filled on the first frame that draws them; dropping the last handle frees
// the texture, from any thread.
#pragma once

#include <optional>

#include "kx/ui/context/textures.hpp"

namespace kx::client::hotseat_match::presentation {

struct TextureSlot {
    std::optional<ui::TextureHandle> handle;
    ui::TextureOptions options;
    bool filled() const { return handle.has_value(); }
    void clear() {
        handle.reset();
        options = {};
    }
};

}  // namespace kx::client::hotseat_match::presentation
