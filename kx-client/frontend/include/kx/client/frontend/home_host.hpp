// The home screen's host: picks the item the home page focuses, draws the
// page and carries out the item the user chose.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "kx/ui/id.hpp"

namespace kx::ui {
class Context;
class Ui;
}  // namespace kx::ui

namespace kx::client::shell {
class Shell;
}

namespace kx::client::frontend {

struct FrontendState;
struct HomeFlags;

// The shell's dialog number when no dialog is open.
inline constexpr std::uint8_t kNoOpenDialog = 255;

// What the home host reads and writes of the shell: the setup state machine,
// the frontend's flags and panel, the open dialog and the focus it gives
// back, the status line and the quick game the setup prepares, and what it
// asks of the shell: the About document read, a frontend cue and the exit
// confirmation.
struct HomeHostView {
    shell::Shell& setup;
    FrontendState& frontend;
    std::uint8_t& open_dialog;
    std::optional<ui::Id>& dialog_return_focus;
    std::string& status_message;
    std::optional<std::uint8_t>& quick_game_request;
    std::function<void()> read_about_document;
    std::function<void(std::uint8_t cue)> request_frontend_cue;
    std::function<void(const ui::Context&)> open_exit_confirmation;
};

// Takes the one-shot focus index and focus request: the home item to focus, or 255.
std::uint8_t take_home_focus_item(HomeFlags& home);

void open_help_page(const HomeHostView& view, const ui::Context& ctx);
// Opens the local setup from Home with the start panel (0, 1 or 2); a refusal
// goes to the status line and the screen stays.
void open_local_setup_panel(const HomeHostView& view, std::uint8_t panel);
void perform_home_action(const HomeHostView& view, const ui::Context& ctx, std::uint8_t action);

// Opens the explanation of a home item (0 to 8).
void open_home_information(const HomeHostView& view, std::uint8_t item);
// The explanation drawn over the home page; closing it gives the item the focus.
void home_information_modal(const HomeHostView& view, ui::Ui& root);

// Draws the home page full-window; always draws.
bool draw_home_host(const HomeHostView& view, ui::Ui& root);

}  // namespace kx::client::frontend
