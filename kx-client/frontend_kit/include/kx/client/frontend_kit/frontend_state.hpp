// What the frontend frame keeps between frames beside the rest of the shell:
// the home page's flags, the original menu images, the once-per-frame marks
// and the data folder the data-derived state was built for. Kept light: the
// desktop shell holds it by value.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/ui/context/textures.hpp"
#include "kx/ui/id.hpp"

namespace kx::assets {
class NativeDirectory;
}

namespace kx::client::desktop {
class DesktopShell;
}

namespace kx::client::frontend_menu::document {
struct Document;
}

namespace kx::client::frontend {

class FramePages;

// The supplied About document: requests made in this run (the one in flight
// is the shell's About page request), the document last accepted with its
// request number, the layout's formatting notice, and whether the page was
// opened from Help.
struct AboutState {
    std::uint64_t counter = 0;
    std::shared_ptr<const frontend_menu::document::Document> loaded;
    std::uint64_t loaded_number = 0;
    std::string formatting_notice;
    bool from_help = false;
};

// The home item chosen in a frame.
enum class HomeAction : std::uint8_t {
    Play = 0,
    Multiplayer = 1,
    Settings = 2,
    Credits = 3,
    Help = 4,
    Quick2Player = 5,
    Quick1Player = 6,
    ComputerVsComputer = 7,
    Library = 8,
    Exit = 9,
    None = 255,
};

// The home page's flags. Its information index (0 to 8 an item's modal, 9 the
// exit confirmation, 255 none) is the shell's open-dialog marker.
struct HomeFlags {
    bool help_open = false;
    bool help_at_start = false;
    bool help_first_frame = false;  // the help's notes button asks for the focus once
    bool about_open = false;
    std::uint8_t focus = 255;          // the home item to focus, a HomeAction; 255: none
    std::uint8_t focus_request = 255;  // a pending focus destination 0 to 3; 255: none
    HomeAction last_action = HomeAction::None;
    bool entered_through_play = false;
    // The local setup's open request; its start panel is the shell's quick-game request.
    bool open_setup_panel = false;
};

// The local setup's "More setup options" modal and the control to focus when it closes.
struct SetupFlags {
    bool more_options_open = false;
    bool focus_opener = false;
    // The setup's team selection as the roster last wrote it, beside the slots.
    std::array<std::int32_t, 6> remembered_teams{-1, -1, -1, -1, -1, -1};
    // The last team opened in the team editor from the setup: kind 1 is the
    // pool team at that index, any other kind none.
    std::uint32_t last_edited_kind = 0;
    std::uint32_t last_edited_index = 0;
    // Copy the terrain operation's last text into the status once it ends.
    bool pending_message = false;
    // The available-teams list has been shown once (scrolled to its team).
    bool teams_shown = false;
    // Give the Start button the focus once it is enabled.
    bool focus_start = false;
    // The series length of the next local match: 1 to 9 round victories.
    std::uint8_t victories_required = 1;
    // What the last Start match or Missions said; empty after a success.
    std::string start_notice;
    // The modern screen over the setup page shows the game controls (else
    // the more-setup choices); its closing asks the Game controls tab to take
    // the focus back, as `focus_opener` does for "More setup options".
    bool overlay_controls = false;
    bool refocus_controls_tab = false;
    // The editor tab (2 to 4) that opened the last editor, to take the focus
    // once the setup page shows again; 0 none.
    std::uint8_t refocus_tab = 0;
    friend bool operator==(const SetupFlags&, const SetupFlags&) = default;
};

// The hub's one-shot focus marks (255: none), the card that last left Home,
// the cards' widget ids by card index for the home page to carry focus over,
// the notice the previous screen left and the mission menu flag.
struct HubState {
    std::optional<std::string> page_notice;
    bool local_setup_focus = false;
    bool resource_viewer_focus = false;
    std::uint8_t card_to_focus = 255;
    std::uint8_t library_button_focus = 255;
    std::uint8_t last_home_card = 0;
    std::vector<std::pair<ui::Id, std::uint8_t>> cards;
    bool mission_menu = false;
    // The quick setup, shown on Setup while its flag is set: its status line,
    // whether the default weapons are loaded or loading, the rules preset
    // (0 ordinary defaults, 1 the preview preset), a quick-play request
    // (255: none) and the match settings panel's message.
    bool quick_setup = true;
    std::string quick_status;
    bool defaults_loaded = false;
    bool defaults_loading = false;
    // The last load of the default weapons failed: it is not started again
    // by itself (a preset button or another data folder tries again).
    bool defaults_failed = false;
    std::uint8_t rules_preset = 0;
    std::uint8_t quick_play_request = 255;
    std::string match_settings_message;
};

struct DemoSnapshot;

// The automatic demonstration: the idle timer (seconds of the UI input
// clock), the state byte (0 idle, 1 preparing data, 2 preparing the match,
// 3 playing), the seed taken when its match starts and the user's frontend
// it replaced, whose presence means that one runs.
struct DemoState {
    std::optional<double> idle_since;
    double last_time = 0.0;  // the input clock at the last frame step
    std::uint8_t state = 0;
    std::optional<std::uint32_t> pending_seed;
    std::shared_ptr<DemoSnapshot> snapshot;
    // Seconds since the Unix epoch; none: the system clock.
    std::function<std::int64_t()> wall_clock;
    // Builds the demonstration's setup from a seed; none: the program's.
    std::function<std::expected<void, std::string>(desktop::DesktopShell&, std::uint32_t)> build_setup;
};

inline constexpr std::uint8_t kNoScreenDrawn = 255;
// The frontend backdrop and the picture the original-look local setup needs.
inline constexpr std::uint16_t kBackdropImage = 227;
inline constexpr std::uint16_t kSetupImage = 248;

// The folder in use as the data-derived state knows it: the open folder and
// how many times the user chose one.
struct DataIdentity {
    std::shared_ptr<const assets::NativeDirectory> directory;
    std::uint64_t choices = 0;
    friend bool operator==(const DataIdentity&, const DataIdentity&) = default;
};

// One controller slot as the controller service reports it.
struct ControllerSlot {
    std::uint8_t state = 0;  // 0, 1 or 2
    bool active = false;
};

// The running match as the frame draws it: the shell's layout switches, the
// world widget to give focus back to, and the newest lines the captions show
// (the match events' lines and the sound descriptions, oldest first).
struct MatchFrame {
    bool immersive = true;
    bool world_keeps_focus = true;
    std::optional<ui::Id> world_widget;
    bool replay_review_open = false;
    std::vector<std::string> event_lines;
    std::vector<std::string> sound_lines;
};

struct FrontendState {
    HomeFlags home;
    SetupFlags setup;
    HubState hub;
    DemoState demo;
    // The installed original frontend resources; its menu images are empty
    // while the artwork is not installed.
    MenuPanel panel;
    // The modern menu's drawn screen this frame; none until it draws one.
    std::uint8_t drawn_screen = kNoScreenDrawn;
    // Passes through the router, counted for the window's own checks.
    std::uint64_t passes = 0;
    // The graphics notice of the last lost device, shown by the pages.
    std::string graphics_notice;
    // The audio block's once-per-frame mark (context, cumulative frame) and
    // the next automatic retry.
    std::optional<std::pair<const void*, std::uint64_t>> audio_frame;
    std::optional<std::chrono::steady_clock::time_point> audio_retry_deadline;
    bool audio_opening = false;  // an open was under way at the last look
    // The controller service's slots; none while there is no service.
    std::optional<std::vector<ControllerSlot>> controllers;
    // What the data-derived state was built for; the artwork was asked for it.
    DataIdentity built_for;
    bool artwork_requested = false;
    MatchFrame match;
    AboutState about;
    // The pages the router hands the frame to.
    std::shared_ptr<FramePages> pages;
    // The multiplayer page starts over the next time it draws (a cancelled
    // connection attempt).
    bool multiplayer_restart = false;
};

}  // namespace kx::client::frontend
