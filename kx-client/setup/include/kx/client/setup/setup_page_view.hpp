// What the setup pages (the original-look local setup page, its hotseat
// options and the modern play page's setup actions) read and change beyond
// the setup state, and the shell's operations they call: Back, the route
// shown, cues, the bank library, Missions, the match start and the original
// setup dialog drawn inside the local setup page. The shell builds it
// (`desktop::setup_page_view`, desktop/setup_calls.hpp).
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "kx/client/setup/setup_view.hpp"
#include "kx/client/shell/shell.hpp"

namespace kx::ui {
class Ui;
struct Response;
}  // namespace kx::ui
namespace kx::client::menu {
struct MenuUi;
}
namespace kx::client::bank_library {
struct BankPanel;
}
namespace kx::client::frontend {
struct SetupLayout;
}

namespace kx::client::setup {

struct SetupPageView : SetupView {
    std::string& data_notice;
    // The scheme files in use, and the ones a running load will put in use
    // (0 options, 1 weapons).
    std::string& option_scheme;
    std::string& weapon_scheme;
    std::array<std::optional<std::string>, 2>& pending_scheme_paths;
    // The modern menu's state.
    menu::MenuUi& menu;
    const bank_library::BankPanel& bank_panel;

    // A match engine is installed; a match is being prepared.
    std::function<bool()> match_engine_installed;
    std::function<bool()> match_preparing;
    // The route shown: an editor page, the given editor, the play page.
    std::function<bool()> editor_page;
    std::function<bool(kx::client::shell::EditorKind)> shows_editor;
    std::function<bool()> play_page;
    // Every Back and Cancel control ends here.
    std::function<void()> go_back;
    // A frontend cue: the shell's own request, and the one its services make.
    std::function<void(std::uint8_t)> request_frontend_cue;
    std::function<void(std::uint8_t)> services_frontend_cue;
    // The bank library's sound request and first load.
    std::function<void()> settle_bank_job;
    std::function<void()> load_bank_library;
    // Missions with the given human team record.
    std::function<std::expected<void, std::string>(std::span<const std::uint8_t>)> selected_mission_team;
    // The match preparation of the local setup.
    std::function<std::expected<void, std::string>()> request_match_start;
    // The original setup dialog's content (the frontend's setup page).
    std::function<ui::Response(const frontend::SetupLayout&, std::optional<std::string>&, bool, ui::Ui&)>
        original_setup_page;
};

}  // namespace kx::client::setup
