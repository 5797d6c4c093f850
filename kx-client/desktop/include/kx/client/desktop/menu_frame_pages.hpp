// The frame pages of the running program: the modern menu's driver draws
// the frame while the modern menus are chosen, through the menu pages it
// holds; every other page is the base's.
#pragma once

#include <memory>

#include "kx/client/desktop/frame_pages.hpp"

namespace kx::client::menu {
class MenuPages;
}

namespace kx::client::frontend {

class MenuFramePages : public FramePages {
public:
    // None: the pages of a build without the hub's modern pages.
    explicit MenuFramePages(std::shared_ptr<menu::MenuPages> pages = nullptr);
    ~MenuFramePages() override;

    bool draw_frontend_pages(DesktopShell& shell, ui::Ui& root) override;
    menu::MenuPages& menu_pages() { return *pages_; }

private:
    std::shared_ptr<menu::MenuPages> pages_;
};

}  // namespace kx::client::frontend
