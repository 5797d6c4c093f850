// A property sheet's row of tabs as the screen reader sees it: one tab-list
// node holding the tabs, the selected one marked, each numbered within the
// row. The tabs are drawn as ordinary controls first.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace kx::ui {
class Ui;
struct Response;
}  // namespace kx::ui

namespace kx::client::frontend::frontend_ui {

// The region holding the row is the tab list; a selected index past the
// last tab selects none. Each tab is listed under the tab list alone, even
// when a page had put it under another node in this pass.
void accessible_group(ui::Ui& ui, std::string_view label, std::span<const ui::Response> tabs, std::size_t selected);

}  // namespace kx::client::frontend::frontend_ui
