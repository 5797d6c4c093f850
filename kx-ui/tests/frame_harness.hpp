// Drives a context through whole frames the way the frame pass does, so tests
// can state the pointer and keys of each frame and the widgets of each pass.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/widget_info.hpp"

namespace kx::ui::testing {

inline const Rect kScreen{{0, 0}, {640, 480}};

struct Frame {
    std::vector<Event> events;
    Modifiers modifiers;
};

class FrameHarness {
public:
    Context ctx;
    int passes_last_frame = 0;

    // Runs one frame; `ui` is called once per pass with the pass index.
    FrameOutput run(std::vector<Event> events, const std::function<void(const Context&, int)>& ui) {
        RawInput raw;
        raw.screen_rect = kScreen;
        raw.events = std::move(events);
        ctx.begin_frame(std::move(raw));
        int pass = 0;
        for (;;) {
            ctx.begin_pass();
            ui(ctx, pass++);
            ctx.end_pass();
            if (!ctx.another_pass_requested()) break;
        }
        passes_last_frame = pass;
        return ctx.end_frame();
    }
};

// One widget: interact on the base layer of the root, unclipped.
inline Response widget(const Context& ctx, Id id, Rect rect, Sense sense = Sense::clickable(), bool enabled = true,
                       LayerId layer = LayerId::base(Id::make("root"))) {
    return ctx.interact(rect, kScreen, id, sense, enabled, layer, {});
}

inline Event press(Pos2 p) { return Event::button(p, PointerButton::Primary, true); }
inline Event release(Pos2 p) { return Event::button(p, PointerButton::Primary, false); }
inline Event move_to(Pos2 p) { return Event::pointer_moved(p); }

// The shapes of one kind that a frame drew, in drawing order.
template <class T>
std::vector<const T*> shapes_of(const FrameOutput& out) {
    std::vector<const T*> v;
    for (const auto& s : out.shapes) {
        if (const T* p = s.shape.get_if<T>()) v.push_back(p);
    }
    return v;
}

}  // namespace kx::ui::testing
