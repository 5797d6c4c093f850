// The frame of every modal dialog of the original-look editor pages: the
// window dimmed behind it, input to the layers below blocked, a box centred
// on whole pixels that settles to the size of its contents from the second
// frame of an appearance on, and whether the user dismissed it with Escape or
// with a press outside the box. What a dismissal means is the caller's call:
// the frame closes nothing by itself.
#pragma once

#include <functional>
#include <string_view>

#include "kx/ui/id.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Ui;
}

namespace kx::client::frontend {

// The box's size on a dialog's very first appearance, and its least size once
// measured (the window permitting).
inline constexpr ui::Vec2 kOriginalModalFirstSize{480.0f, 240.0f};
inline constexpr ui::Vec2 kOriginalModalLeastSize{80.0f, 32.0f};
inline constexpr float kOriginalModalPadding = 12.0f;

// Names a dialog's box `name` to the screen reader, from `layer_root` of the
// dialog's layer, before the dialog's own texts: the page's texts under the
// box read as covered by the dialog. The box is the remembered one, which
// settles from the second frame of an appearance on.
void name_modal_box(ui::Ui& layer_root, ui::Id modal, ui::Rect box, std::string_view name);

// Draws the frame of the dialog `modal` (also its layer's id) with
// `contents` inside, in the classic style, its box named `name` to the
// screen reader; true when dismissed this frame.
bool original_modal(ui::Ui& root, ui::Id modal, const std::function<void(ui::Ui&)>& contents,
                    std::string_view name = "Dialog");

}  // namespace kx::client::frontend
