// Scroll areas: a view through which a larger content region is seen at an
// offset kept in typed memory, moved by the wheel, by scroll requests and by a
// bar along each scrolling axis. Bars of 14 points and more take the classic
// look of the original dialogs, with an arrow button at each end.
#pragma once

#include <optional>
#include <type_traits>
#include <utility>

#include "kx/ui/paint/geometry.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/ui.hpp"

namespace kx::ui {

// What an area keeps between frames, under Id::child_str(area id, "offset").
struct ScrollState {
    Vec2 offset;        // never negative
    Vec2 content_size;  // as measured in the previous frame
    friend bool operator==(const ScrollState&, const ScrollState&) = default;
};

inline Id scroll_state_key(Id area) { return Id::child_str(area, "offset"); }

struct ScrollAreaOptions {
    bool scroll_x = false;
    bool scroll_y = true;
    std::optional<float> max_height;
    float bar_thickness = 8.0f;
};

class ScrollArea {
public:
    explicit ScrollArea(ScrollAreaOptions options = {}) : options_(options) {}
    static ScrollArea vertical() { return ScrollArea(); }

    // Places the area at the region's cursor and runs `content` in its content
    // region; the region then takes the area's used rectangle.
    template <class F>
    decltype(auto) show(Ui& ui, F&& content) {
        Prepared p = begin(ui);
        if constexpr (std::is_void_v<std::invoke_result_t<F, Ui&>>) {
            std::forward<F>(content)(p.content);
            end(ui, p);
        } else {
            auto result = std::forward<F>(content)(p.content);
            end(ui, p);
            return result;
        }
    }

    // The id an area placed next in `ui` will have.
    static Id next_id(const Ui& ui) { return Id::child_str(ui.next_auto_id(), "scroll"); }

private:
    struct Prepared {
        Id id;
        ScrollState state;
        Rect view;
        Pos2 content_origin;
        Ui content;
    };
    Prepared begin(Ui& ui);
    void end(Ui& ui, Prepared& p);

    ScrollAreaOptions options_;
};

namespace containers::scroll {

// The bar of one axis: paints track, thumb and (from 14 points) the arrow
// buttons, and returns the offset after this frame's clicks and drags.
// `response` is the bar's own interaction over `rect`.
float classic_scrollbar(Ui& ui, const Response& response, Rect rect, bool vertical, float thickness, float view_length,
                        float content_length, float max_offset, float offset);

}  // namespace containers::scroll
}  // namespace kx::ui
