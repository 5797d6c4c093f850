// Push buttons, check boxes and radio buttons. Check boxes and radio buttons
// are buttons with an indicator icon and no frame, so one routine decides size,
// states and painting for all three.
#pragma once

#include <cstdint>
#include <optional>

#include "kx/ui/paint/shape.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/widgets/widget_text.hpp"

namespace kx::ui {

class Painter;
class Ui;

enum class Indicator : std::uint8_t { CheckBox, Radio, Arrow };

struct Button {
    std::optional<Id> id;
    WidgetText text;
    Vec2 min_size;
    std::optional<Stroke> stroke;
    std::optional<Indicator> indicator;
    bool indicator_state = false;  // checked, selected or open
    bool selected = false;
    bool toggle = false;  // reports `selected` to accessibility as a checked state
    bool frame = true;
    bool small = false;
    std::optional<Color32> fill;
    std::optional<std::uint8_t> wrap_mode;

    explicit Button(WidgetText t) : text(std::move(t)) {}
    Response ui(Ui& ui) &&;
};

struct Checkbox {
    WidgetText text;
    bool& checked;

    Checkbox(bool& value, WidgetText t) : text(std::move(t)), checked(value) {}
    // Flips the caller's bool on a click and reports `changed`.
    Response ui(Ui& ui) &&;
};

struct RadioButton {
    WidgetText text;
    bool selected = false;

    RadioButton(bool is_selected, WidgetText t) : text(std::move(t)), selected(is_selected) {}
    // Changes nothing by itself: the caller acts on `clicked`.
    Response ui(Ui& ui) &&;
};

// The classic 3D edge's colours: ring 0 is the outer ring, ring 1 the inner.
struct BevelRing {
    Color32 top_left;
    Color32 bottom_right;
};
BevelRing widget_bevel_ring(bool sunken, int ring);

// The classic 3D edge: eight 1-point segments, outer ring then inner ring.
void paint_widget_bevel(const Painter& painter, Rect rect, bool sunken);

}  // namespace kx::ui
