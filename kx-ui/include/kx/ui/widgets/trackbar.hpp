// The classic horizontal slider over a signed 32-bit integer: a grey sunken
// groove and a raised thumb, set by click, drag, the arrow, Home and End keys
// or the screen reader's actions, linearly or logarithmically.
#pragma once

#include <cstdint>
#include <string>

#include "kx/ui/paint/geometry.hpp"
#include "kx/ui/response.hpp"

namespace kx::ui {

class Ui;

struct Trackbar {
    std::string label;
    std::int32_t& value;
    std::int32_t min = 0;
    std::int32_t max = 0;      // min <= max when clamp is set
    bool logarithmic = false;  // honoured only when min >= 1 and max >= 1
    bool show_value = false;   // the label, a space and the value
    bool clamp = false;        // keep edited values inside min ... max

    Trackbar(std::int32_t& v, std::int32_t lo, std::int32_t hi) : value(v), min(lo), max(hi) {}
};

// `changed` is set exactly when the stored integer differs from the one on entry.
Response trackbar(Ui& ui, Trackbar bar);

namespace widgets {
// Groove, thumb at `fraction` (0 ... 1) of the travel, and the focus outline.
void paint_trackbar(const Ui& ui, const Response& response, Rect rect, float fraction);
}  // namespace widgets

}  // namespace kx::ui
