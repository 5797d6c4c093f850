// The one-line text field of the original dialogs: its caption, then the
// field over the caller's text, with the classic dotted focus rectangle.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kx::ui {
class Ui;
struct Response;
}  // namespace kx::ui

namespace kx::client::frontend {

// The editor's response; the field's widget id is `Id::from_text(id_text)`,
// so it keeps its cursor wherever the page places it. A disabled field shows
// the text and edits nothing. `char_limit` counts characters.
ui::Response original_text_edit(ui::Ui& ui, std::string_view caption, std::string_view id_text, std::string& text,
                                std::uint64_t char_limit, float desired_width, bool enabled);

}  // namespace kx::client::frontend
