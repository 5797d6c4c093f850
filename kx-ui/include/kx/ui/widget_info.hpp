// What a widget tells the accessibility tree and the host about itself once per
// pass, and the output events built from it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace kx::ui {

// One byte; values of 10 and above are accepted and presented as static text.
enum class WidgetType : std::uint8_t {
    Label = 0,
    Button = 1,
    Checkbox = 2,
    RadioButton = 3,
    TextEdit = 4,
    Trackbar = 5,
    NumericField = 6,
    ChoiceDropdown = 7,
    SectionHeader = 8,
    Image = 9,
};

struct WidgetInfo {
    // Every member starts from its initialiser below; written out so that a
    // value-initialised info (a table's new entry) is not first cleared whole.
    WidgetInfo() {}  // NOLINT(modernize-use-equals-default): "= default" would zero the info first
    std::optional<double> value;
    std::optional<std::string> label;
    std::optional<std::string> current_text;
    std::optional<std::string> previous_text;
    bool enabled = true;
    std::optional<bool> selected;
    WidgetType widget_type = WidgetType::Label;

    friend bool operator==(const WidgetInfo&, const WidgetInfo&) = default;

    static WidgetInfo labelled(WidgetType type, bool enabled, std::string label) {
        WidgetInfo info;
        info.widget_type = type;
        info.enabled = enabled;
        info.label = std::move(label);
        return info;
    }
    static WidgetInfo selected_labelled(WidgetType type, bool enabled, bool selected, std::string label) {
        WidgetInfo info = labelled(type, enabled, std::move(label));
        info.selected = selected;
        return info;
    }
    static WidgetInfo text_edit(std::optional<std::string> label, bool enabled,
                                std::optional<std::string> previous_text, std::optional<std::string> current_text) {
        WidgetInfo info;
        info.widget_type = WidgetType::TextEdit;
        info.enabled = enabled;
        info.label = std::move(label);
        info.previous_text = std::move(previous_text);
        info.current_text = std::move(current_text);
        return info;
    }
};

// Tagged by the numbers the host sees: Clicked 0, FocusGained 1, TextChanged 2.
struct OutputEvent {
    enum class Kind : std::uint8_t { Clicked = 0, FocusGained = 1, TextChanged = 2 };
    Kind kind = Kind::Clicked;
    WidgetInfo info;

    friend bool operator==(const OutputEvent&, const OutputEvent&) = default;
};

}  // namespace kx::ui
