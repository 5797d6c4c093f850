// The terrain pages' drop-downs over the toolkit's: one value from a short
// list, bound to the page's state. A page that reacts to a pick compares the
// bound value before and after the call.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kx/ui/widgets/choice_dropdown.hpp"

namespace kx::ui {
class Ui;
}

namespace kx::client::terrain_pages {

inline constexpr std::string_view kImportFormatKey = "original-terrain-import-format";
inline constexpr std::string_view kImportFormatRows[] = {"Complete landscape (LND)", "Monochrome drawing (IMG)",
                                                         "Monochrome bitmap (BMP)",
                                                         "Original five-terrain library (start.dat)"};

// Rows standing for the values 0, 1, ... in order; `value` becomes the
// picked row's. The field shows the current value's row (nothing past the rows).
ui::DropdownResponse indexed_choice_dropdown(ui::Ui& ui, std::string_view key, std::span<const std::string> rows,
                                             std::uint8_t& value, std::optional<float> width = std::nullopt);

// The import format (`import_format`), named "Import format" with the
// original focus frame.
ui::DropdownResponse import_format_dropdown(ui::Ui& ui, std::uint8_t& format);

// A caption label, then a field showing `text` itself whose rows are
// `choices`; a pick replaces `text`. The field is labelled by the caption.
ui::DropdownResponse labelled_choice_dropdown(ui::Ui& ui, std::string_view caption, std::string_view key,
                                              std::span<const std::string> choices, std::string& text);

}  // namespace kx::client::terrain_pages
