// The numeric field: an integer edited in a single-line text editor, stepped
// with ArrowUp and ArrowDown, dragged horizontally, or set through the screen
// reader's increment, decrement and set-value actions. While it has focus the
// typed text is kept as a draft, so that «-» or «12.» survive between frames;
// the integer changes only when the text parses.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "kx/ui/id.hpp"
#include "kx/ui/response.hpp"

namespace kx::ui {

class Ui;

enum class NumericDisplay : std::uint8_t { Decimal, Hexadecimal };

inline constexpr std::uint64_t kMaxHexWidth = 65535;

template <class T>
struct NumericField {
    std::optional<std::string> label;  // the accessibility label
    std::uint64_t hex_width = 0;       // minimum hexadecimal digits, at most kMaxHexWidth
    NumericDisplay display = NumericDisplay::Decimal;
    bool uppercase = false;
    T& value;
    std::optional<std::pair<T, T>> range;  // min <= max
    bool clamp_always = false;

    explicit NumericField(T& v) : value(v) {}
};

// `changed` is set exactly when the stored integer differs from the one on entry.
Response numeric_field(Ui& ui, NumericField<std::uint8_t> field);
Response numeric_field(Ui& ui, NumericField<std::int16_t> field);
Response numeric_field(Ui& ui, NumericField<std::uint16_t> field);
Response numeric_field(Ui& ui, NumericField<std::int32_t> field);
Response numeric_field(Ui& ui, NumericField<std::uint32_t> field);
Response numeric_field(Ui& ui, NumericField<std::uint64_t> field);

inline Id numeric_draft_key(Id field) { return Id::child_str(field, "numeric-draft"); }

namespace widgets::numeric {

// Takes this frame's increment, decrement and set-value requests for `id` out
// of the input and applies them to `value` in arrival order; true when one
// changed it.
bool consume_numeric_actions(const Ui& ui, Id id, double& value, double step);

}  // namespace widgets::numeric

}  // namespace kx::ui
