// A texture shown at a given size.
#pragma once

#include "kx/ui/paint/geometry.hpp"
#include "kx/ui/paint/texture_id.hpp"
#include "kx/ui/response.hpp"

namespace kx::ui {

class Ui;

struct Image {
    TextureId texture;
    Vec2 size;

    Image(TextureId t, Vec2 s) : texture(t), size(s) {}
    Response ui(Ui& ui) &&;
};

}  // namespace kx::ui
