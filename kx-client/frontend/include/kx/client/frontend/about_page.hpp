// The supplied About document ("Data/About.rtf") and the original-look
// Credits page that shows it: one request in flight at a time through the
// source worker, a result accepted only for the folder and the open page it
// was asked for, and the modal window with the text, Reload or Cancel
// loading, Back and the status line.
#pragma once

#include <cstdint>
#include <memory>

namespace kx::ui {
class Ui;
}
namespace kx::client::desktop {
class DesktopShell;
}
namespace kx::client::frontend_menu::document {
struct Document;
}

namespace kx::client::frontend {

void read_about_document(desktop::DesktopShell& shell);
void apply_about_document(desktop::DesktopShell& shell,
                          std::shared_ptr<const frontend_menu::document::Document> document, std::uint64_t request);
void cancel_about_document(desktop::DesktopShell& shell);

// The modal window while the About page is open; true when it was drawn.
bool original_about_page(desktop::DesktopShell& shell, ui::Ui& root);
// The window's content; true when the user asked to go back.
bool original_credits_page(desktop::DesktopShell& shell, ui::Ui& ui);
// The action row, stacked when `vertical`; true on Back.
bool about_document_actions(ui::Ui& parent, bool vertical, desktop::DesktopShell& shell);

}  // namespace kx::client::frontend
