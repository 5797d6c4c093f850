// The modern menu's own state: the screen stack, the request queue that
// pages fill and the frame applies once, the open overlay, the focus that
// each screen and overlay hands back, the frame's cue queue and animation
// store, and the menu's own random stream. Pages change screens only by
// queueing requests; `process_menu_requests` is the one place that applies
// them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kx/client/menu_kit/menu_focus_state.hpp"
#include "kx/client/menu_kit/menu_frame.hpp"
#include "kx/client/menu_kit/menu_sound_state.hpp"
#include "kx/client/menu_kit/online_screen_state.hpp"
#include "kx/client/menu_kit/play_menu_state.hpp"
#include "kx/client/menu_kit/teams_page_state.hpp"
#include "kx/client/menu_kit/terrain_menu_state.hpp"
#include "kx/client/menu_kit/texture_cache.hpp"
#include "kx/client/menu_kit/workshop_state.hpp"
#include "kx/ui/id.hpp"
#include "kx/ui/paint/geometry.hpp"

namespace kx::client::menu {

// One byte naming a modern-menu screen.
enum class Screen : std::uint8_t {
    Welcome = 0,
    Opening = 1,
    Onboarding = 2,
    Hub = 3,
    Play = 4,
    Online = 5,
    Missions = 6,
    Teams = 7,
    Workshop = 8,
    Settings = 9,
    Results = 10,
    Terrain = 11,
};

// The overlays an open-overlay request names; kNoOverlay when none is open.
enum class MenuOverlay : std::uint8_t { QuitConfirm = 0, Credits = 1, Changelog = 2, PlayerCard = 3, Update = 4 };
inline constexpr std::uint8_t kNoOverlay = 255;

// What a page asks of the menu, applied after the page has drawn.
struct Request {
    enum class Kind : std::uint8_t { Open = 0, Back = 1, Reset = 2, OpenOverlay = 3, CloseOverlay = 4, Quit = 5 };
    Kind kind = Kind::Back;
    std::uint8_t payload = 0;  // the screen or overlay; 0 for the others

    static Request open(Screen s) { return {Kind::Open, static_cast<std::uint8_t>(s)}; }
    static Request back() { return {Kind::Back, 0}; }
    static Request reset(Screen s) { return {Kind::Reset, static_cast<std::uint8_t>(s)}; }
    static Request open_overlay(MenuOverlay o) { return {Kind::OpenOverlay, static_cast<std::uint8_t>(o)}; }
    static Request close_overlay() { return {Kind::CloseOverlay, 0}; }
    static Request quit() { return {Kind::Quit, 0}; }
    friend bool operator==(const Request&, const Request&) = default;
};

// The short interface sounds widgets and pages queue; each distinct cue of a
// frame plays once.
enum class Cue : std::uint8_t {
    Move = 0,
    Press = 1,
    Back = 2,
    Tab = 3,
    Step = 4,
    Select = 5,
    Refuse = 6,
    Quit = 7,
    Launch = 8,
    Shuffle = 9,
    Strike = 10,
    Join = 11,
};
inline void queue_cue(std::vector<std::uint8_t>& cues, Cue cue) { cues.push_back(static_cast<std::uint8_t>(cue)); }

// The menu's presentation randomness (mulberry32), apart from every match.
struct MenuRandom {
    std::uint32_t state = 0;
    // Seeded from the wall clock through the process's keyed hash.
    static MenuRandom from_clock();
    std::uint32_t next();
    // A draw in [0, 1).
    float unit();
};

// What the environment's first-screen choice gives.
struct FirstScreen {
    std::vector<Screen> stack;
    std::optional<Screen> pending;  // Play or Online, opened on the first frame at home
    bool started = false;           // the opening screen is skipped
    friend bool operator==(const FirstScreen&, const FirstScreen&) = default;
};
// The first screen for a TARVOLD_MENU_SCREEN value (none: unset). Only valid
// UTF-8 naming a screen exactly, in lower case, counts; anything else gives
// the opening screen.
FirstScreen first_menu_screen(std::optional<std::string_view> value);

struct MenuLoaders;

// What the play page hands the teams screen: a copy of the pool's records,
// the selected teams as (pool index, kelbo count) in slot order, and the
// mode (1 edit the pool team `value`, 0 open without one).
struct TeamScreenEntry {
    std::vector<std::uint8_t> pool;
    std::vector<std::pair<std::uint32_t, std::uint8_t>> teams;
    std::uint32_t mode = 0;
    std::uint32_t value = 0;
};

// The terrain screen's view: its camera and selection with their animation
// values, reset each time the screen is entered, the mode it returns to and
// when it opened.
struct TerrainScreenView {
    ui::Vec2 camera;
    float zoom = 1.0f;
    std::optional<std::uint32_t> selection;
    float camera_motion = 0.0f;
    float selection_motion = 0.0f;
    std::uint8_t return_mode = 0;
    double opened_at = 0.0;
};

struct MenuUi {
    // Built as the environment chooses (the variable read once, here).
    MenuUi();
    explicit MenuUi(const FirstScreen& first);

    // The focus navigation of every frame; its focus is the menu's focus,
    // its request marks a focus just moved, its two per-layer maps are the
    // menu's focus memory.
    MenuFocusState focus;
    std::vector<std::uint8_t> cue_queue;
    MenuAnimations animations;
    MenuSoundState sound;
    MenuArt art;  // the menu's artwork by name

    std::uint8_t overlay = kNoOverlay;
    std::optional<ui::Id> overlay_focus;  // the focus saved when the overlay opened
    float overlay_scroll = 0.0f;
    float overlay_content_height = 0.0f;  // the changelog's notes, as last drawn
    std::uint32_t overlay_row = 0;
    std::optional<double> closing_time;  // the quit fade's start

    std::vector<Screen> stack;
    std::vector<Request> requests;
    std::map<Screen, ui::Id> remembered_focus;  // left forward from that screen
    double screen_changed_at = 0.0;
    bool screen_back = false;  // the last change went back
    bool started = false;
    std::optional<Screen> pending_destination;
    MenuRandom random;

    // The frame driver's own fields: an editor opened from the Workshop is
    // open, the notice of the timed text, the focus moves of this frame (one
    // tick each), the prompt item the user activated, and the loaders.
    bool workshop_origin = false;
    std::optional<MenuNotice> notice;
    std::vector<float> hover_ticks;
    std::uint8_t prompt_result = 255;
    std::shared_ptr<MenuLoaders> loaders;
    // The workshop's editor pages: when one was opened there, and their states.
    double editor_opened_at = 0.0;
    BankPageState bank_page;
    SchemePageState scheme_page;
    // The play page's hand-over to the teams and terrain screens, and what
    // the page keeps between frames.
    std::optional<TeamScreenEntry> team_screen_entry;
    TerrainScreenView terrain_view;
    PlayMenuState play;
    TeamsPageState teams_page;
    TerrainMenuState terrain_page;
    OnlineScreenState online;

    // The top of the stack; an empty stack reads as the hub.
    Screen current_screen() const;
    void queue(Request r) { requests.push_back(r); }
};

// Changes the screen: the change time and direction, the focus and the
// per-screen widget tables forgotten.
void change_menu_screen(MenuUi& menu, double now, bool back);

// Applies the queued requests in order and empties the queue; `now` is the
// frame's UI time in seconds.
void process_menu_requests(MenuUi& menu, double now);

}  // namespace kx::client::menu
