// Runs modern-menu widgets through whole frames of a headless context and
// reads back the shapes it recorded. The context's fixed-metric fonts make
// every line 0.6 × size wide per character and 1 × size high.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "kx/client/menu_kit/menu_frame.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/paint/text.hpp"
#include "kx/ui/ui.hpp"

#include "frame_harness.hpp"

namespace kx::client::menu::testing {

inline ui::Ui page_region(const ui::Context& ctx) {
    ui::UiOptions o;
    o.max_rect = ui::testing::kScreen;
    return ui::Ui::create(ctx, ui::Id::make("page"), o);
}

template <class T>
std::vector<const T*> shapes_of(const ui::FrameOutput& out) {
    std::vector<const T*> v;
    for (const auto& s : out.shapes) {
        if (const T* p = s.shape.get_if<T>()) v.push_back(p);
    }
    return v;
}

struct TextShape {
    ui::Pos2 pos;
    ui::Color32 color;
    std::string text;
    float size = 0;
};
inline std::vector<TextShape> texts_of(const ui::FrameOutput& out) {
    std::vector<TextShape> v;
    for (const auto* t : shapes_of<ui::Shape::Text>(out)) {
        const float size =
            t->galley->job && !t->galley->job->sections.empty() ? t->galley->job->sections[0].format.font_id.size : 0;
        v.push_back({t->pos, t->color, std::string(t->galley->text()), size});
    }
    return v;
}

struct MenuRig {
    ui::testing::FrameHarness h;
    MenuFocus focus;
    MenuAnimations animations;
    std::vector<std::uint8_t> cues;
    std::optional<MenuNotice> notice;
    float u = 10.0f;
    std::uint8_t device = kDeviceKeyboard;
    double time = 0.0;
    bool activate = false;
    std::int8_t direction = 0;
    // Set, the next frame starts as navigation does that has just moved the
    // focus to `focus.current`.
    bool focus_arrives = false;

    // One frame; `body` runs once per pass with a fresh frame over the page.
    ui::FrameOutput run(const std::function<void(MenuFrame&)>& body, std::vector<ui::Event> events = {}) {
        bool moved = false;
        for (const auto& e : events) moved = moved || e.get_if<ui::Event::PointerMoved>() != nullptr;
        focus.begin_frame(activate, false, direction, moved);
        if (std::exchange(focus_arrives, false)) focus.previous.reset();
        cues.clear();
        return h.run(std::move(events), [&](const ui::Context& ctx, int) {
            ui::Ui ui = page_region(ctx);
            MenuFrame frame{ui, focus, animations, cues, notice, u, device, time, {}, {}, false, {}};
            body(frame);
        });
    }
};

// A press and release at one point: a whole click in one frame.
inline std::vector<ui::Event> click_at(ui::Pos2 p) {
    return {ui::testing::move_to(p), ui::testing::press(p), ui::testing::release(p)};
}

}  // namespace kx::client::menu::testing
