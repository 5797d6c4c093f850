// The pages and hosts the frontend frame hands the frame to, each one small
// virtual operation so that a page can land on its own and tests can record
// which page the router chose. A page operation answers whether it drew the
// frame; the base draws nothing and answers no, so that the frame falls
// through to the page host, whose base draws today's plain page: the
// data-folder line, Locate, Settings and the settings pages.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "kx/client/setup/last_setup.hpp"

namespace kx::ui {
class Context;
class Ui;
}  // namespace kx::ui

namespace kx::app {
enum class Editor : std::uint8_t;
}

namespace kx::client::desktop {
class DesktopShell;
}

namespace kx::client::frontend {

using desktop::DesktopShell;

struct SchemeWindowArgs;

// What the scheme editors' host keeps between frames: the scheme library
// asked for once a run.
struct SchemeHostMarks {
    bool library_load_started = false;
};

class FramePages {
public:
    virtual ~FramePages() = default;

    // The automatic demonstration's frame step; true when it ended the frame
    // (its waiting screen).
    virtual bool automatic_demonstration(DesktopShell& shell, ui::Ui& root);
    // The modern menu's driver.
    virtual bool draw_frontend_pages(DesktopShell& shell, ui::Ui& root);
    // Escape, decided once a frame before any page draws.
    virtual void handle_escape(DesktopShell& shell, ui::Ui& root);
    // The editors' share of Escape, each true when it took the key: the team
    // editor's innermost dialog, the scheme editors' prompts and panes, the
    // terrain editor's entry, request or dialog, the bank editor's preview or
    // prompt.
    virtual bool team_editor_escape(DesktopShell& shell);
    virtual bool scheme_editor_escape(DesktopShell& shell);
    virtual bool terrain_editor_escape(DesktopShell& shell);
    virtual bool bank_editor_escape(DesktopShell& shell);
    // The network session: a connection attempt that may be abandoned, and
    // leaving the session with its attempt.
    virtual bool connection_attempt_abandonable(const DesktopShell& shell) const;
    virtual void leave_network_session(DesktopShell& shell);

    // The last saved setup restored for the local setup page: its ready flag
    // (0 or 1), or none when the page cannot be drawn.
    virtual std::optional<std::uint8_t> restore_last_setup(DesktopShell& shell);
    // What the restore of the last battle setup has done this run.
    desktop::LastSetupTasks last_setup;
    virtual bool local_setup_host(DesktopShell& shell, ui::Ui& root, std::uint8_t ready);
    virtual bool portable_client_help_page(DesktopShell& shell, ui::Ui& root);
    virtual bool original_about_page(DesktopShell& shell, ui::Ui& root);
    virtual bool home_host(DesktopShell& shell, ui::Ui& root);
    virtual bool original_team_page(DesktopShell& shell, ui::Ui& root);
    virtual bool scheme_editor_host(DesktopShell& shell, ui::Ui& root);
    virtual bool terrain_browser_page(DesktopShell& shell, ui::Ui& root);
    virtual bool original_bank_page(DesktopShell& shell, ui::Ui& root);
    virtual bool original_settings_page(DesktopShell& shell, ui::Ui& root);
    virtual bool original_multiplayer_team_page(DesktopShell& shell, ui::Ui& root);
    // Every screen no page above took, in the page area.
    virtual void results_summary_page(DesktopShell& shell, ui::Ui& area);
    // The weapons and options leave-without-saving questions, above any page.
    virtual void scheme_back_dialogs(DesktopShell& shell, ui::Ui& root);

    // The scheme editors' own operations the scheme-editor host calls: the
    // scheme window drawn in its 636 × 431 area (answering through `args`),
    // Apply of each editor, and the save-as page with its dialogs over the
    // window.
    virtual void original_scheme_page(DesktopShell& shell, ui::Ui& window, SchemeWindowArgs& args);
    virtual void apply_options(DesktopShell& shell);
    virtual void apply_weapons(DesktopShell& shell);
    virtual void scheme_save_as_page(DesktopShell& shell, ui::Ui& root, app::Editor kind);
    SchemeHostMarks scheme_host;

    // The running match's pages: the chat panel, the replay review (true when
    // it drew), the match menu over the world, and the status or results page
    // of the page layout.
    virtual void classic_chat_panel(DesktopShell& shell, ui::Ui& root);
    virtual bool action_replay_review_panel(DesktopShell& shell, ui::Ui& area);
    virtual void match_menu_page(DesktopShell& shell, ui::Ui& area);
    virtual void hotseat_status_page(DesktopShell& shell, ui::Ui& area, bool result, bool replay);

    // The operations of other subsystems that the hub draws in its region:
    // the editors' library pages (scheme kind 0 options, 1 weapons), the
    // terrain storage step before the terrain page, the scene preview, the
    // setup record page, the mission menu and the mission's result, the match
    // settings panel, the per-frame import of the game's teams, the starter
    // setup (its refusal or message, none when it has nothing to say) and
    // opening the mission menu.
    virtual void team_library_page(DesktopShell& shell, ui::Ui& ui);
    virtual void scheme_files_page(DesktopShell& shell, ui::Ui& ui, std::uint8_t kind);
    virtual void terrain_storage_action(DesktopShell& shell, const ui::Context& ctx);
    virtual void terrain_controls_page(DesktopShell& shell, ui::Ui& ui);
    virtual void bank_library_page(DesktopShell& shell, ui::Ui& ui);
    virtual void scene_preview_screen(DesktopShell& shell, ui::Ui& ui);
    virtual void setup_record_page(DesktopShell& shell, ui::Ui& ui);
    virtual void mission_menu_page(DesktopShell& shell, ui::Ui& ui);
    virtual void mission_result_page(DesktopShell& shell, const ui::Context& ctx);
    virtual void match_settings_panel(DesktopShell& shell, ui::Ui& ui);
    virtual void import_game_teams(DesktopShell& shell);
    virtual std::optional<std::string> apply_starter_setup(DesktopShell& shell, bool apply_rules);
    virtual void open_mission_menu(DesktopShell& shell);
};

}  // namespace kx::client::frontend
