// The frontend's Help: a modal window with the client guide and what the
// chosen data folder supplies (its manual, its About document), with
// "Read supplied notes", which opens the About document on the Credits page,
// and "Back from Help".
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "kx/ui/id.hpp"

namespace kx::assets {
class NativeDirectory;
}
namespace kx::ui {
class Ui;
}

namespace kx::client::frontend {

// The height of the help's text area in a window of the height: 48 points
// less, but at least 220 and at most 560.
float help_text_height(float window_height);
struct FrontendState;

// What the help reads and writes of the shell: the data folder it inspects,
// the frontend's flags, the focus to give back when it closes, whether no
// data work runs (the notes open only then) and the About document's read.
struct HelpPageView {
    const std::shared_ptr<const assets::NativeDirectory>& data_directory;
    FrontendState& frontend;
    std::optional<ui::Id>& dialog_return_focus;
    std::function<bool()> data_work_idle;
    std::function<void()> read_about_document;
};

// Draws the help while its flag is set; true when it was drawn.
bool portable_client_help_page(const HelpPageView& view, ui::Ui& root);

}  // namespace kx::client::frontend
