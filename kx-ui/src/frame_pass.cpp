// One redraw: the frame's input, one or two passes of the application over a
// fresh root region, then the frame's output for the host.
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

namespace kx::ui {

FrameOutput Context::run_ui(RawInput raw, const std::function<void(const Context&)>& logic,
                            const std::function<void(Ui&)>& ui) const {
    begin_frame(std::move(raw));
    bool first = true;
    for (;;) {
        begin_pass();
        {
            UiOptions options;
            options.max_rect = content_rect();
            Ui root = Ui::create(*this, Id::make("root"), options);
            if (first && logic) logic(*this);
            first = false;
            if (ui) ui(root);
        }
        end_pass();
        // A modal layer that closed, or pop-ups closed by a page, ask for a
        // second pass so the frame never shows the stale layer.
        if (!another_pass_requested()) break;
    }
    return end_frame();
}

FrameOutput Context::run_ui(RawInput raw, const std::function<void(Ui&)>& ui) const {
    return run_ui(std::move(raw), {}, ui);
}

}  // namespace kx::ui
