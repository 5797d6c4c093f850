// Plain toolkit widgets the editor pages share: a captioned one-line field
// that marks its buffer dirty, and buttons that keep themselves in view
// while they hold the keyboard focus (so Tab through a long page scrolls).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "kx/ui/id.hpp"
#include "kx/ui/response.hpp"

namespace kx::ui {
class Ui;
}

namespace kx::client::frontend {

// A caption label, then a one-line field under `id` editing `text` to at
// most `limit` characters, named by the caption for the screen reader. A
// change this frame sets `dirty`; nothing here clears it.
ui::Response labelled_text_field(ui::Ui& ui, std::string_view caption, ui::Id id, std::string& text, std::size_t limit,
                                 bool& dirty);

// A button that scrolls the enclosing region to itself when it gains the
// focus, or holds it while not wholly inside the visible clip rectangle.
ui::Response focus_visible_button(ui::Ui& ui, std::string_view text);
// The same, drawn disabled unless `enabled` and the region is enabled.
ui::Response focus_visible_button_enabled(ui::Ui& ui, std::string_view text, bool enabled);

}  // namespace kx::client::frontend
