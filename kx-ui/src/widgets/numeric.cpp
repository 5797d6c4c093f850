// The numeric field over six integer types, one routine for all: the value is
// held as a double while it is edited and written back rounded half away from
// zero and saturated to the type.
#include "kx/ui/widgets/numeric.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

#include <fmt/format.h>

#include "kx/base/check.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context/memory.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widget_info.hpp"
#include "kx/ui/widgets/text_edit.hpp"

#include "widgets/round_to_integer.hpp"

namespace kx::ui {
namespace {

template <class T>
T to_integer(double v) {
    return widgets_detail::round_to_integer<T>(v);
}

std::string_view trim(std::string_view s) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

std::optional<double> parse_decimal(std::string_view s) {
    if (s.size() > 1 && s.front() == '+' && s[1] != '+' && s[1] != '-') s.remove_prefix(1);
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<double> parse_hex(std::string_view s) {
    while (s.starts_with("0x")) s.remove_prefix(2);
    if (s.empty() || s == "+" || s == "-") return std::nullopt;
    if (s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    std::uint64_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 16);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return static_cast<double>(v);
}

std::string format_value(double v, NumericDisplay display, bool uppercase, std::uint64_t width, auto to_stored) {
    if (display == NumericDisplay::Decimal) return fmt::format("{}", to_stored(v));
    const std::uint64_t n = to_integer<std::uint64_t>(v);
    return uppercase ? fmt::format("{:0{}X}", n, width) : fmt::format("{:0{}x}", n, width);
}

template <class T>
Response field_ui(Ui& ui, NumericField<T>& f) {
    KX_CHECK(!f.range || f.range->first <= f.range->second, "a numeric field's range has its minimum first");
    KX_CHECK(f.hex_width <= kMaxHexWidth, "a numeric field's hexadecimal width is at most 65535");
    const Context& ctx = ui.ctx();
    const T entry_value = f.value;
    double v = static_cast<double>(f.value);
    const double entry = v;
    const Id id = ui.next_auto_id();
    bool focused = false;
    bool blocked = false;
    ctx.with_memory([&](Memory& m) {
        focused = m.focus == id;
        blocked = m.modal_layer && *m.modal_layer != ui.layer();
    });

    // Steps from the screen reader and the arrow keys.
    bool acted = false;
    if (ui.enabled() && !blocked) {
        acted = widgets::numeric::consume_numeric_actions(ui, id, v, 1.0);
        if (focused) {
            std::uint32_t up = 0;
            std::uint32_t down = 0;
            ctx.with_input([&](InputState& in) {
                up = in.count_and_consume_key(Modifiers::none(), Key::ArrowUp);
                down = in.count_and_consume_key(Modifiers::none(), Key::ArrowDown);
            });
            if (up > 0) v += 1.0;
            if (down > 0) v -= 1.0;
            acted = acted || up > 0 || down > 0;
        }
    }

    // The text shown: the formatted value, or the draft while it is being typed.
    const Id draft_key = numeric_draft_key(id);
    std::string text = format_value(v, f.display, f.uppercase, f.hex_width, to_integer<T>);
    if (focused && v == entry) {
        ctx.with_typed_values([&](TypedValues& values) {
            if (auto draft = values.get_value<std::string>(draft_key)) text = std::move(*draft);
        });
    }

    StringBuffer buffer(text);
    TextEdit editor(buffer);
    editor.desired_width = 100.0f;
    Response response = std::move(editor).ui(ui);

    if (response.changed) {
        const std::string_view typed = trim(text);
        const std::optional<double> parsed =
            f.display == NumericDisplay::Decimal ? parse_decimal(typed) : parse_hex(typed);
        if (parsed) {
            v = *parsed;
            acted = true;
        }
    }
    if (response.interactive && response.dragged && !response.drag_started) {
        v += static_cast<double>(response.drag_delta.x);
        acted = true;
    }

    if (acted) {
        if (f.range && (f.clamp_always || v != entry)) {
            v = std::clamp(v, static_cast<double>(f.range->first), static_cast<double>(f.range->second));
        }
        f.value = to_integer<T>(v);
    }
    response.changed = f.value != entry_value;
    ctx.with_typed_values([&](TypedValues& values) { values.insert_value(draft_key, text); });

    WidgetInfo info;
    info.widget_type = WidgetType::NumericField;
    info.enabled = response.interactive;
    info.value = static_cast<double>(f.value);
    info.label = f.label;
    ctx.register_widget(id, response.rect, std::move(info));
    ctx.edit_accessible_node(id, [&](AccessNode& n) {
        NumericRange r;
        r.step = 1.0;
        if (f.range) {
            r.min = static_cast<double>(f.range->first);
            r.max = static_cast<double>(f.range->second);
        }
        n.numeric_range = r;
    });
    return response;
}

}  // namespace

Response numeric_field(Ui& ui, NumericField<std::uint8_t> field) { return field_ui(ui, field); }
Response numeric_field(Ui& ui, NumericField<std::int16_t> field) { return field_ui(ui, field); }
Response numeric_field(Ui& ui, NumericField<std::uint16_t> field) { return field_ui(ui, field); }
Response numeric_field(Ui& ui, NumericField<std::int32_t> field) { return field_ui(ui, field); }
Response numeric_field(Ui& ui, NumericField<std::uint32_t> field) { return field_ui(ui, field); }
Response numeric_field(Ui& ui, NumericField<std::uint64_t> field) { return field_ui(ui, field); }

namespace widgets::numeric {

bool consume_numeric_actions(const Ui& ui, Id id, double& value, double step) {
    bool changed = false;
    ui.ctx().with_input([&](InputState& in) {
        std::erase_if(in.events, [&](const Event& ev) {
            const auto* a = ev.get_if<Event::AccessibilityAction>();
            if (a == nullptr || a->request.target != id) return false;
            const AccessibilityRequest& r = a->request;
            const double before = value;
            if (r.action == action::kIncrement) {
                value += step;
            } else if (r.action == action::kDecrement) {
                value -= step;
            } else if (r.action == action::kSetValue) {
                if (const auto* d = std::get_if<double>(&r.data); d && std::isfinite(*d)) value = *d;
            } else {
                return false;
            }
            if (value != before) changed = true;
            return true;
        });
    });
    return changed;
}

}  // namespace widgets::numeric
}  // namespace kx::ui
