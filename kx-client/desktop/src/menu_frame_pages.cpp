// The running program's frame pages.
#include "kx/client/desktop/menu_frame_pages.hpp"

#include "kx/client/desktop/menu_calls.hpp"
#include "kx/client/menu/menu_driver.hpp"
#include "kx/client/menu/menu_pages.hpp"

namespace kx::client::frontend {

// Draws the frontend pages from one shared page record. A null argument is replaced by a fresh
// MenuPages, so the draw call can dereference the pointer without a check.
MenuFramePages::MenuFramePages(std::shared_ptr<menu::MenuPages> pages)
    : pages_(pages ? std::move(pages) : std::make_shared<menu::MenuPages>()) {}
MenuFramePages::~MenuFramePages() = default;

bool MenuFramePages::draw_frontend_pages(DesktopShell& shell, ui::Ui& root) {
    return menu::draw_frontend_pages(shell, root, *pages_);
}

}  // namespace kx::client::frontend
