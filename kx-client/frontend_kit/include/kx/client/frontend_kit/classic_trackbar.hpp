// The trackbar of the original dialogs, editing a small whole number (0 to
// 255) with the pointer, the arrow, Home and End keys and the screen
// reader's requests, its caption and value written over the bar.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kx::ui {
class Ui;
struct Response;
}  // namespace kx::ui

namespace kx::client::frontend {

struct TrackbarSpec {
    std::string_view caption;
    std::uint8_t& value;
    std::uint8_t minimum = 0;
    std::uint8_t maximum = 255;
    bool logarithmic = false;
    bool show_value = false;
    bool clamp = false;
};

// The caption, and with `show_value` one space and the value.
std::string trackbar_text(std::string_view caption, std::uint8_t value, bool show_value);
// The value under the pointer at fraction `t` of the bar, before rounding.
double trackbar_pointer_value(const TrackbarSpec& spec, double t);

// `changed` when the stored value differs from the one on entry.
ui::Response original_number_control(ui::Ui& ui, const TrackbarSpec& spec);

}  // namespace kx::client::frontend
