// The widgets one frame shows, taken from its accessibility tree and its
// pictures, drawn again bare through the toolkit: every text node as the
// toolkit's own label and every pressable node as its own button, each in
// the node's bounds, and every textured mesh as one image over its extent.
// The anchor of a page's frame: the same widgets without the page's logic.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "kx/testkit/paired_timing.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/button.hpp"
#include "kx/ui/widgets/label.hpp"
#include "kx/ui/widgets/widget_text.hpp"

namespace kx::client::bench {

struct BareWidgets {
    struct Widget {
        bool pressable = false;
        ui::Rect rect;
        std::string text;
    };
    struct Picture {
        ui::TextureId texture;
        ui::Rect rect;
        ui::Rect uv;
    };
    std::vector<Widget> widgets;
    std::vector<Picture> pictures;

    // The frame must have been drawn with accessibility active.
    static BareWidgets of(const ui::FrameOutput& out) {
        BareWidgets bare;
        if (out.accessibility_update)
            for (const auto& [id, node] : out.accessibility_update->nodes) {
                if (node.role == ui::Role::WindowRoot || !node.bounds || node.offscreen) continue;
                const ui::AccessBounds& b = *node.bounds;
                const bool pressable = node.role == ui::Role::Button || node.role == ui::Role::CheckBox ||
                                       node.role == ui::Role::RadioButton || node.role == ui::Role::Tab ||
                                       node.role == ui::Role::ListOption || node.role == ui::Role::PopupButton;
                bare.widgets.push_back(Widget{pressable,
                                              ui::Rect{{static_cast<float>(b.left), static_cast<float>(b.top)},
                                                       {static_cast<float>(b.right), static_cast<float>(b.bottom)}},
                                              node.label.value_or(node.value.value_or(""))});
            }
        for (const ui::ClippedShape& c : out.shapes) bare.add_pictures(c.shape);
        return bare;
    }

    void draw(ui::Ui& ui) const {
        for (const Widget& w : widgets) {
            ui::UiOptions options;
            options.max_rect = w.rect;
            ui::Ui child = ui.new_child(options);
            if (w.pressable)
                (void)ui::Button(ui::WidgetText(w.text)).ui(child);
            else
                (void)ui::Label(ui::WidgetText(w.text)).ui(child);
        }
        for (const Picture& p : pictures) ui.painter().image(p.texture, p.rect, p.uv, ui::Color32{255, 255, 255, 255});
    }

private:
    void add_pictures(const ui::Shape& shape) {
        if (const auto* group = shape.get_if<ui::Shape::Group>()) {
            for (const ui::Shape& s : group->shapes) add_pictures(s);
            return;
        }
        const auto* mesh = shape.get_if<ui::Shape::Mesh>();
        if (!mesh || !mesh->mesh || mesh->mesh->texture_id.is_white() || mesh->mesh->vertices.empty()) return;
        const auto& v = mesh->mesh->vertices;
        Picture p{mesh->mesh->texture_id, {v[0].pos, v[0].pos}, {v[0].uv, v[0].uv}};
        for (const ui::Vertex& x : v) {
            p.rect.min = {std::min(p.rect.min.x, x.pos.x), std::min(p.rect.min.y, x.pos.y)};
            p.rect.max = {std::max(p.rect.max.x, x.pos.x), std::max(p.rect.max.y, x.pos.y)};
            p.uv.min = {std::min(p.uv.min.x, x.uv.x), std::min(p.uv.min.y, x.uv.y)};
            p.uv.max = {std::max(p.uv.max.x, x.uv.x), std::max(p.uv.max.y, x.uv.y)};
        }
        pictures.push_back(p);
    }
};

// The widgets of the next frame `frame` draws, seen with accessibility on
// for that one frame.
template <class Frame>
BareWidgets bare_widgets_of(ui::Context& ctx, Frame&& frame) {
    const bool was = ctx.accessibility_active();
    ctx.set_accessibility_active(true);
    ui::FrameOutput out = frame();
    ctx.set_accessibility_active(was);
    BareWidgets bare = BareWidgets::of(out);
    ctx.reuse_output(std::move(out));
    return bare;
}

// A router frame and the same widgets drawn bare in a context of their own,
// over the same screen, timed in turns.
template <class RouterFrame>
void against_bare_widgets(benchmark::State& state, ui::Context& ctx, std::optional<ui::Rect> screen,
                          RouterFrame&& frame) {
    const BareWidgets bare = bare_widgets_of(ctx, frame);
    ui::Context bare_ctx;
    testkit::time_in_turns(
        state,
        [&] {
            auto out = frame();
            benchmark::DoNotOptimize(out);
            ctx.reuse_output(std::move(out));
        },
        [&] {
            ui::RawInput raw;
            raw.screen_rect = screen;
            auto out = bare_ctx.run_ui(std::move(raw), [&](ui::Ui& u) { bare.draw(u); });
            benchmark::DoNotOptimize(out);
            bare_ctx.reuse_output(std::move(out));
        });
    state.counters["widgets"] = static_cast<double>(bare.widgets.size());
    state.counters["pictures"] = static_cast<double>(bare.pictures.size());
}

}  // namespace kx::client::bench
