// The desktop application: every piece of frontend state, the preferences
// read at start, and the three per-frame operations the native host calls
// (raw_input_hook, logic, ui). Work that is built around the shell is reached
// through ShellServices and ShellStores (shell_services.hpp).
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "kx/client/bank_library/bank_panel.hpp"
#include "kx/client/content/library_job.hpp"
#include "kx/client/content/scheme_storage.hpp"
#include "kx/client/controls_input/controls_input.hpp"
#include "kx/client/cue_audio/cue_samples.hpp"
#include "kx/client/cue_audio/match_audio_pump.hpp"
#include "kx/client/cue_audio/menu_audio_source.hpp"
#include "kx/client/cue_audio/speech_preview.hpp"
#include "kx/client/desktop/back_action.hpp"
#include "kx/client/desktop/multiplayer.hpp"
#include "kx/client/desktop/page_requests.hpp"
#include "kx/client/desktop/shell_services.hpp"
#include "kx/client/frontend_cd/cd_order.hpp"
#include "kx/client/frontend_kit/frontend_state.hpp"
#include "kx/client/hotseat_match/configuration/match_options.hpp"
#include "kx/client/match_runtime/hotseat_runtime.hpp"
#include "kx/client/match_runtime/match_page_state.hpp"
#include "kx/client/match_runtime/music.hpp"
#include "kx/client/match_ui/match_menu_state.hpp"
#include "kx/client/menu/folder_prompt.hpp"
#include "kx/client/menu_kit/menu_state.hpp"
#include "kx/client/menu_kit/update_status.hpp"
#include "kx/client/missions/mission_state.hpp"
#include "kx/client/missions/missions_page_state.hpp"
#include "kx/client/preferences/audio_settings.hpp"
#include "kx/client/preferences/menu_bundle_texts.hpp"
#include "kx/client/preferences/multiplayer_records.hpp"
#include "kx/client/preferences/preferences.hpp"
#include "kx/client/preferences/storage.hpp"
#include "kx/client/results/competition_statistics.hpp"
#include "kx/client/results/modern_results_memory.hpp"
#include "kx/client/settings/settings_state.hpp"
#include "kx/client/setup/launch_text.hpp"
#include "kx/client/setup/match_slots.hpp"
#include "kx/client/setup/play_setup_record.hpp"
#include "kx/client/setup/profile_restore.hpp"
#include "kx/client/setup/setup_panel.hpp"
#include "kx/client/shell/shell.hpp"
#include "kx/client/team_library/team_panel.hpp"
#include "kx/client/terrain_work/terrain_work.hpp"
#include "kx/client/updates/updates.hpp"
#include "kx/platform/audio_host.hpp"
#include "kx/platform/original_audio.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/native/host.hpp"

namespace kx::client::network_lobby {
class LobbyGuest;
}
namespace kx::client::hotseat_match::preparation {
class MatchPreparationCache;
class PreparationJob;
class RuntimeBuilder;
struct WorkerInputs;
}  // namespace kx::client::hotseat_match::preparation

namespace kx::client::menu::bitmap_text {
struct Face;
}

namespace kx::client::bank_library {
struct BankStorageView;
}
namespace kx::client::bank_editor {
struct TeamBankView;
struct BankPageView;
struct OriginalBankView;
}  // namespace kx::client::bank_editor
namespace kx::client::menu_art {
class MenuArt;
}

namespace kx::client::team_editor {
struct TeamDetailsContext;
}

namespace kx::client::action_replay {
struct ReplayPage;
}

namespace kx::client::language {
struct LanguageDocument;
}

namespace kx::ui {
class Painter;
class Ui;
}  // namespace kx::ui

namespace kx::client::desktop {

using ShellClock = std::chrono::steady_clock;

inline constexpr std::size_t kCandidateLimit = 16;
inline constexpr std::size_t kDiscoveryRootLimit = 64;
inline constexpr std::uint8_t kJobStateIdle = 0;
inline constexpr std::uint8_t kNoDialog = 255;
inline constexpr std::uint8_t kExitDialog = 9;
inline constexpr std::size_t kFolderPathCharacters = 4096;
// Language request kinds: the settings page's import (0), a chosen LANGID
// (1), start-up (2), the choice without a LANGID (4).
inline constexpr std::uint16_t kStartupLanguageKind = 2;

// Where the shell finds its folders; from_process() reads the real ones.
struct ShellEnvironment {
    std::expected<std::filesystem::path, std::string> storage = std::unexpected(std::string());
    std::optional<std::filesystem::path> home;  // HOME, when set
    std::optional<std::filesystem::path> working_directory;
    std::shared_ptr<ShellServices> services;
    std::shared_ptr<ShellStores> stores;
    std::function<ShellClock::time_point()> now;
    source::Spawner spawner;  // the worker's thread starter; none: named detached threads
    // The audio output; none: a backend without a device.
    std::function<std::unique_ptr<platform::AudioBackend>()> audio_backend;
    // The release check's site, repository and executable; the build's by default.
    updates::UpdateSettings update_settings;

    static ShellEnvironment from_process();
};

// The modern menu's state: the menu's own record (screens, requests,
// overlay, focus, cues), built from the environment with the shell, and what
// the shell's frame keeps beside it.
struct MenuUi : menu::MenuUi {
    MenuPreferences preferences;
    std::optional<UserFileLocation> location;
    std::string status;
    float scale = 1.0f;
    bool live_background = true;
    bool rumble = true;
    bool modern_menus = true;
    bool fullscreen_change_pending = false;
    std::uint64_t last_drawn_frame = 0;
    bool preview_playing = false;
    bool preview_hold = false;
    bool audio_settings_changed = false;
    bool binding_capture_active = false;
    std::uint8_t prompt_glyphs = 0;  // the controller's prompt family: 2 generic, 3 PlayStation
    bool update_check_started = false;
    UpdateStatus update_status;
    std::shared_ptr<const menu::bitmap_text::Face> title_face;  // the bitmap title face, once loaded
    bool comfort_motion = false;
    bool comfort_contrast = false;
    // The animation clock, stamped once a frame.
    double clock = 0.0;            // the frame time, as the pages read it
    double animation_clock = 0.0;  // the same, as the animations read it
    float frame_step = 1.0f / 60.0f;
    // The match menu's modern look, drawn while the modern HUD navigation is on.
    match_ui::ModernMatchMenu match_menu;
    bool modern_hud_navigation = false;
    missions::MissionsPageState missions_page;
    // The modern results page and its full report, per finished match.
    results::ModernResultsMemory results_page;
};

// The default texts of the file-name fields that name files in the game data.
struct GameFileNames {
    std::string scene_terrain = "Data/land.dat";
    std::string scene_archive = "Data/Gfx/Gfx.dir";
    std::string scene_entry = "data\\spr\\wwalk.spr";
    std::string weapon_scheme = "Weapons/Revivo.wep";
    std::string cue_catalogue = "Data/Wav/names.wdb";
    std::string bank_source_folder;
    std::string setup_record = "Data/game.dat";
    std::string option_scheme = "Options/Revivo.opt";
    std::string team_pool = "Teams/KXTEAM.st1";
    std::string session = "Data/session.dat";
    std::string result = "Data/stats.dat";
    std::string server_directory = "Teams/Internet.dat";
};

// What the resource viewer's fields hold.
struct ResourceViewerInputs {
    std::string file_name;      // "Relative filename"
    std::string archive_entry;  // "Archive entry (leave blank to list a DIR archive)"
    std::uint64_t choice = 0;   // "LND image slot (stored order)", reset whenever a data-folder inspection is applied
    // The last listed DIR archive: its first entries as the job delivered
    // them and how many it holds; the slot count of the last LND (0 none).
    std::vector<std::string> listed_entries;
    std::uint64_t entry_total = 0;
    std::uint32_t slot_count = 0;
};

// Where the scene preview puts its kelbo.
struct SceneAnchor {
    std::uint16_t x = 960;
    std::uint16_t y = 100;
    friend bool operator==(const SceneAnchor&, const SceneAnchor&) = default;
};

// The weapon scheme a finished load installed, with its summary.
struct RetainedWeapons {
    std::shared_ptr<const weapon_editor::WeaponEditor> editor;
    std::string summary;
};

// A match that starts, as its launcher names it.
struct StartedMatch {
    std::uint64_t number = 0;
    std::uint64_t activation = 0;
    bool frontend_demo = false;
};

// The match view's state for the running match; reset at every match start.
struct MatchViewState {
    std::string label;  // the match number in decimal
    std::array<std::uint32_t, 4> counters{};
    std::uint32_t flags = 0;
    std::vector<std::uint64_t> events;  // the view's event queue
    std::shared_ptr<const void> hud;
    HotseatRuntime* runtime = nullptr;
    std::uint64_t activation = 0;
    bool presentation_flag = false;
    std::uint8_t presentation_value = 0;
};

// The cue audio of one audio session: the original cue voices, the actor
// voices they carry, the cue bytes read and the match it is bound to.
using CueAudioState = cue_audio::CueAudio;
// The scope a match's audio runs in, held while that match owns the audio.
struct AudioScope {
    std::uint64_t activation = 0;
};
// `new_original_audio_session` (cue_audio/match_audio_pump.hpp) starts a
// fresh one.

// Filled by the GPU device's loss callback, possibly from another thread.
struct DeviceLossSlot {
    std::mutex mutex;
    std::optional<std::pair<std::string, std::string>> loss;  // reason, message
};

// The records the shell saves from no page of their own.
enum class SavedRecord : std::uint8_t { Window, Menu, DataFolder };
// One record's failed save, as the strip over every page tells it.
struct SaveFailure {
    SavedRecord record;
    std::string text;
};

// What one key capture saw of a frame's raw events.
struct KeyCapture {
    std::optional<std::pair<ui::Key, ui::Modifiers>> press;
    bool second_press = false;
};

// Removes the full-screen key's presses (Control+Command+F where a Command key
// exists, F11 on Linux; never with Option or Shift); true when one of them was
// not an automatic repeat.
bool take_fullscreen_key_events(std::vector<ui::Event>& events);
// Removes key presses, text and clipboard events, keeping the held-key set.
void capture_key_filter(KeyCapture& capture, std::set<ui::Key>& held, std::vector<ui::Event>& events);
// Removes every key event of a held key; a release also ends the hold.
void drop_held_key_events(std::vector<ui::Event>& events, std::vector<ui::Key>& held);

class DesktopShell final : public ui::native::App {
public:
    DesktopShell(std::optional<std::string> asset_root, ShellEnvironment environment);
    ~DesktopShell() override;

    // The shell with the local match engine installed.
    static std::unique_ptr<DesktopShell> new_with_normal_match(std::optional<std::string> asset_root,
                                                               ShellEnvironment environment);

    void raw_input_hook(const ui::Context& ctx, ui::RawInput& raw) override;
    // The controls pass over the frame's raw input, before the interface.
    void controls_input_hook(const ui::Context& ctx, ui::RawInput& raw);
    // Ends every held input: the match receives its releases.
    void release_held_inputs();
    // Reads the saved game controls on the first call only.
    void load_saved_controls_once();
    // The controls state with the running match, the storage and the match
    // notice, as the controls' panels and services take them.
    ControlsShell controls_shell();
    void logic(const ui::Context& ctx, const ui::native::WindowState& window) override;
    void ui(ui::Ui& ui, const ui::native::WindowState& window) override;

    // Operations other parts of the shell call.
    void toggle_fullscreen(const ui::Context& ctx);
    // The menu's animation clock from the frame's input time and step.
    void stamp_menu_clock(const ui::Context& ctx);
    void save_menu_preferences();
    void save_window_preferences();
    // A save that failed where no page of its own is in view (the window size,
    // the menu record, the game-data folder record): shown over every page,
    // each record's failure in a strip of its own, until it is dismissed or a
    // later save of the same record succeeds, and read out at once. A second
    // failure of one record replaces that record's text only.
    void report_save_failure(SavedRecord record, std::string text);
    void resolve_save_failure(SavedRecord record);
    // A member of the game data that its reader refused: its sentence shown
    // over every page until dismissed or another takes its place.
    void report_damaged_data(std::string text) { damaged_data_notice = std::move(text); }
    // The height of the damaged-data strip along the window's top, 0 while none shows.
    float damaged_data_strip_height() const;
    // Opens the audio output once it is asked for, and once a frame settles
    // the host: its category gains, a lost device, voices that ended.
    void pump_audio_output();
    // The data-folder prompt: the typed folder inspected, or the native
    // picker asked for; both take the folder choice over from the search.
    void inspect_data_folder();
    void prompt_data_folder(const ui::Context& ctx);
    // True when a quick-start request was pending and the finished weapon
    // scheme has now served it.
    bool quick_start_presets(const source::inspection::Weapons& weapons);
    // Every Back and Cancel control ends here.
    void go_back();
    // Drops the running match, finished or not; the application state keeps
    // its series and round reports.
    void remove_running_match();
    // The original-look settings screen: the settings window over picture
    // 227, centred and scrolling, with the additional pages' strip under
    // it; false, with nothing drawn, off that screen or without the picture.
    bool original_settings_page(ui::Ui& root);
    // The exit confirmation, drawn while the open-dialog marker names it.
    void quit_confirmation(ui::Ui& root);
    // The home page's exit control: opens the confirmation, remembering focus.
    void open_exit_confirmation(const ui::Context& ctx);
    void apply_audio_settings();
    void cancel_audio_changes() { pending_audio = applied_audio; }
    void save_multiplayer_settings();
    // Starts, polls or leaves the check of the received Setup with `digest`
    // against the game data folder in use; called every frame.
    void check_host_setup(const network_lobby::NetworkSetup& setup, const SetupDigest& digest);
    // The lobby's landscape picture of the host's Setup: a detached worker
    // checks the Setup against the data folder, rebuilds its terrain and
    // sends the picture or the error once; nobody listening drops it.
    static void mp_preview_job(network_lobby::NetworkSetup setup, std::shared_ptr<const assets::AssetSource> data,
                               base::OneShotSender<menu::LandscapeResult> out);
    // The Setup check's line for the pages, or none when there is nothing to
    // say; without a Setup, how far `guest` has received the host's parts.
    [[nodiscard]] std::optional<std::string> host_setup_status(const network_lobby::NetworkSetup* setup,
                                                               const network_lobby::LobbyGuest* guest = nullptr);
    // Keeps the joiner's cached copy of the host's Setup and room settings in
    // step with what the host announced; called every frame.
    void keep_host_setup_view();
    // The between-round page of a network series at `origin`; none (and
    // nothing drawn) outside the lobby phases.
    std::optional<game_lobby::PlayersPageOutcome> between_round_page(ui::Ui& ui, ui::Pos2 origin);
    // The joiner gives up its offered teams and held slots to watch; an
    // error text, else the status line says it.
    [[nodiscard]] std::optional<std::string> watch_game(network_lobby::LobbyGuest* guest);
    // What the pages tell a joiner that holds no team, or none.
    [[nodiscard]] std::optional<std::string> spectator_notice(const network_lobby::LobbyGuest* guest) const;
    // A network game: hosted from the local setup (directly, or once the
    // relay registered it), joined by its address, started from its lobby
    // and left; each an error text, or the outcome on the status line
    // (network_hosting.cpp).
    [[nodiscard]] std::optional<std::string> host_game(bool is_private, std::optional<std::string> game_name);
    void register_relay(std::string server, std::unique_ptr<HostParameters> parameters);
    [[nodiscard]] std::expected<HostSetup, std::string> prepare_host_setup();
    [[nodiscard]] std::optional<std::string> start_hosting(
        HostParameters parameters, std::optional<network_transport::noray::NorayRegistration> registration);
    [[nodiscard]] std::optional<std::string> connect_to_game(std::string_view address);
    [[nodiscard]] std::optional<std::string> start_network_match();
    void leave_network_session();
    // The hosted game's door, listing advert and Setup inputs.
    [[nodiscard]] std::optional<std::string> set_door(bool open);
    void listing_advert();
    game_lobby::TerrainOffer terrain_offer() const;
    bool has_unapplied_changes() const;
    // The hosted game's victories follow the Play setup's wins (lobby_requests.cpp).
    void follow_setup_wins();
    // The host merges the members' offered teams into its Setup (team_offers.cpp).
    [[nodiscard]] std::optional<std::string> apply_entered_teams();
    // The same as the lobby pumps it: its refusal becomes the status line,
    // which the next merge that works clears again.
    void enter_offered_teams();
    // Back in the lobby after a network round (network_round.cpp).
    void network_round_status();
    // Applies the edited servers (the servers in force when none are edited)
    // and writes the servers record; the outcome goes to the status line.
    void save_servers();
    // Writes the last network round's shared replay into the replay folder
    // (the storage folder's "replays" when none is chosen); nothing without
    // a replay. The outcome goes to the status line.
    void save_shared_replay();
    // Reads the replay file at the typed path and re-simulates it on the
    // game data in use; the outcome goes to the status line.
    void check_shared_replay();
    // The lobby service's searches and joins, each on a worker of its own
    // that the event pump hears from; the outcome goes to the status line.
    void find_games();
    void quick_join();
    // Joins one listing: a game, or a room when `room` is set.
    void join_listing(std::string lobby_id, bool room);
    // Joins the listing named by the typed join code, once the code passes.
    void join_with_code();
    // The network pump, once a frame after the match preparation's poll:
    // local-network presence and browsing, the room, the workers' results,
    // the game lobby, the start barrier and the match's install and end.
    void pump_network_events();
    // The lobby service's rooms: chat places beside any game. Creating one
    // checks the page's fields and hosts it at once or after its relay
    // registration; hosting opens its transport, lobby and advert.
    [[nodiscard]] std::optional<std::string> create_room();
    [[nodiscard]] std::optional<std::string> host_room(
        RoomParameters params, std::optional<network_transport::noray::NorayRegistration> relay);
    // Enters the room at the join address as a guest under its listed name;
    // the outcome goes to the status line.
    void enter_room(std::string_view address, std::string name);
    // Once a frame: the room's traffic, events and the hosted game it carries.
    void pump_room();
    // One typed line to the room: to everybody, or privately to each
    // highlighted player while the private-message switch is set.
    [[nodiscard]] std::optional<std::string> send_chat_line(std::string_view text);
    // Leaves the room, telling its other members, and drops it.
    void leave_room();
    // Submits the room password entry to the room's host (a guest only).
    void retry_password();
    // Republishes the hosted room's listing when it changed.
    void refresh_room_listing();
    // This machine hosts the network game's lobby (starting or playing too).
    bool hosts_network_game() const;
    // The host's Apply of the room settings draft: the Setup rebuilt when
    // the terrain offer changed, teams per player, victories, password and
    // name pushed to every member. The error text, else none (the status
    // line says it).
    [[nodiscard]] std::optional<std::string> apply_room_settings();
    // The lobby page's request of this frame, as host or as guest; the
    // outcome goes to the status line.
    void handle_lobby_request(const game_lobby::LobbyRequest& request);
    // Starts the match preparation worker over the shell's preparation cache
    // (the data folder and the program's runtime builder filled in when the
    // inputs leave them out). Refused while a match runs or is prepared.
    [[nodiscard]] std::expected<void, std::string> start_match_preparation(
        hotseat_match::preparation::WorkerInputs inputs, std::optional<ControlOwner> owner);
    // Once a tick: the preparation's outcome installs the match or gives its
    // text back to the control that started it.
    void poll_match_preparation();
    // The room's relay registration on its worker, and its result.
    void register_room_relay(RoomParameters params);
    void pump_room_relay();
    void carry_hosted_game();
    // The network pump's steps.
    void pump_local_network();
    void pump_join_code();
    void pump_pending_operation();
    void pump_game_relay();
    void answer_lan_searches();
    bool end_finished_match();
    void keep_connecting_clock();
    bool pump_lobby();
    void bring_offers_in_line();
    void pump_starting_session();
    // The start barrier passed: the network match becomes the match
    // screen's runtime, or the session goes back to its lobby with the text.
    void install_network_match();
    [[nodiscard]] std::expected<void, std::string> replace_match_engine(
        std::string name, std::shared_ptr<const std::vector<std::uint8_t>> data);
    // The game-data locations user storage must stay outside of.
    std::vector<std::filesystem::path> original_data_roots() const;
    [[nodiscard]] std::expected<std::filesystem::path, std::string> user_storage_dir(
        std::string_view unavailable) const;
    // SHA-256 over the inputs a background job's result depends on: a job
    // whose inputs changed while it ran is cancelled.
    std::array<std::uint8_t, 32> setup_fingerprint() const;

    // Finished data jobs: once a frame the search's outcome, the cancellation
    // of a job whose inputs changed, and the pending job's result, applied.
    void poll_data_jobs(const ui::Context& ctx);
    void apply_inspection(const ui::Context& ctx, source::SourcePoll polled);
    void request_scene_preview();
    // The search's outcome, under the folder-choice count it started with and
    // whether it was cancelled; a stale one is dropped without a text.
    void apply_discovery(source::data_detection::Outcome outcome, std::uint64_t count, bool cancelled);
    // Adopts an indexed folder; the error is the sentence saying it will not
    // be remembered, already added to the data notice.
    [[nodiscard]] std::expected<void, std::string> adopt_folder(const source::inspection::Index& index);
    [[nodiscard]] std::expected<void, std::string> remember_data_folder(const std::string& folder);
    void apply_restored_profile(const ui::Context& ctx, const UserProfile& profile,
                                const kx::client::shell::Shell& state,
                                std::shared_ptr<const assets::NativeDirectory> directory, bool migrated);
    void apply_mission_menu(const MissionMenu& menu);
    // The setup record page's profile actions: the store of
    // "setup-profile.kx", the profile assembled from the applied setup and
    // its save job, and the restore job.
    void apply_setup_import(const source::inspection::Setup& setup);
    // The missions menu's team library and saved progress, loaded once the
    // menu is open and neither is loaded nor loading.
    void load_mission_libraries();
    // The progress a save job stored, handed to the missions page.
    void apply_saved_mission_progress(const source::MissionProgress& progress);
    // Missions: entered from idle setup (with the selected human team),
    // the chosen mission prepared on the source worker and started as a local
    // match, its round judged and the progress it earned saved.
    [[nodiscard]] std::expected<void, std::string> selected_mission_team(std::span<const std::uint8_t> record);
    [[nodiscard]] std::expected<void, std::string> open_missions(const std::optional<MissionTeam>& record);
    [[nodiscard]] std::expected<void, std::string> request_mission_preparation();
    void apply_mission_prepared(std::shared_ptr<const missions::MissionBundle> bundle);
    // A preparation refused over a damaged mission file: the refusal as any
    // failed preparation's, and the file counted on the Game data page.
    void apply_mission_refused(source::inspection::MissionRefused refused);
    [[nodiscard]] std::expected<void, std::string> start_prepared_mission();
    void accept_mission_result();
    void start_mission_progress_save();
    // Missions from the setup page's button: without the flag no team is
    // handed over; with it, the setup's one selected human team.
    [[nodiscard]] std::expected<void, std::string> open_missions_from_setup(bool with_selected_team);
    // Back from a mission's match or results, or from the missions menu, to
    // the setup in force before; false when neither applies.
    bool return_to_setup();
    // A store of the missions' user files outside the original data.
    [[nodiscard]] std::expected<std::shared_ptr<ContentStore>, std::string> open_mission_store(
        std::string_view file, std::uint64_t bound, std::optional<content::LibraryHeader> header);
    [[nodiscard]] std::expected<std::shared_ptr<ContentStore>, std::string> open_user_content_store();
    UserProfile assemble_setup_profile() const;
    // Why the applied setup cannot be saved as a profile, or nothing.
    [[nodiscard]] std::expected<void, std::string> check_profile_savable() const;
    void save_setup_profile();
    void restore_saved_setup();
    void forget_scheme_loads();
    // The scheme editors' storage: the open scheme of a kind saved under the
    // typed name into the scheme library (loading the library first when it
    // is not in memory) or as a legacy user copy; a copy put into the library
    // and the library saved; the library or a legacy copy loaded; a library
    // copy reopened in its editor; and the finished scheme jobs applied (true
    // when the result was theirs).
    void start_scheme_save(content::SchemeKind kind, bool legacy);
    void save_scheme_copy(content::SchemeCopy copy);
    void start_scheme_library_load();
    void start_legacy_user_load(content::SchemeKind kind, const std::string& name);
    void open_scheme_copy(content::SchemeKind kind, const std::string& name);
    bool finish_scheme_storage(const source::Inspection& inspection);
    // The saved copy of a kind and name deleted from the library (one save
    // job); the refusal otherwise. The notice is the caller's.
    [[nodiscard]] std::expected<void, std::string> delete_original_user_scheme(content::SchemeKind kind,
                                                                               std::string_view name);
    // A save of the typed user copy: asked for, checked against the saved
    // names, confirmed; each refuses with its text. The sources a request
    // was asked under are those of `scheme_save_source`.
    [[nodiscard]] std::expected<void, std::string> request_scheme_copy_save(content::SchemeKind kind, bool legacy);
    [[nodiscard]] std::expected<void, std::string> check_scheme_copy_save(const content::SchemeSaveRequest& request);
    [[nodiscard]] std::expected<void, std::string> confirm_scheme_copy_save(const content::SchemeSaveRequest& request);
    content::SchemeSaveSource scheme_save_source() const;
    std::optional<std::vector<std::uint8_t>> open_scheme_bytes(content::SchemeKind kind) const;
    // The setup's records of its schemes (setup_scheme_records.cpp): a
    // chosen original scheme file imported into the setup, and a scheme of
    // the last battle setup selected again (its error text, or nothing).
    void keep_imported_setup_scheme(bool weapons, std::string_view file_name);
    // The shown name of the setup's scheme of a kind, by the records above:
    // the file's name, "Custom" or "Choose a scheme".
    std::string setup_scheme_name(bool weapons, setup::SchemeNameForm form) const;
    std::optional<std::string> restore_last_scheme(bool weapons, std::optional<std::string_view> name,
                                                   std::span<const std::uint8_t> bytes);
    void import_team_pool_into_editor(std::span<const std::uint8_t> pool);
    // The team library "teams-v1.kxlib": its load and save jobs, the apply
    // step of their results (true when it took the result) and of their
    // failures, the starter teams offered when nothing is saved, and the
    // first load once the setup or the team pages open.
    void load_team_library();
    void save_team_library();
    bool finish_team_library_job(source::Inspection& inspection);
    bool fail_team_library_job(const std::string* failure);
    bool offer_starter_teams();
    void request_saved_teams();
    // The original-look team page and the pages and dialogs drawn in it (the
    // team details dialog and the speech-bank chooser draw nothing yet), and
    // the match slots' library teams handed to the setup (the refusal).
    bool original_team_page(ui::Ui& root);
    // The modern Teams screen, one frame of it in the page rectangle.
    void modern_team_page(menu::MenuFrame& frame, ui::Rect page);
    void team_files_page(ui::Ui& ui);
    // The plain team library page, drawn in the hub without the team backdrop.
    void team_library_page(ui::Ui& ui);
    void team_delete_dialog(ui::Ui& root);
    void team_details_dialog(team_editor::TeamDetailsContext& context, ui::Ui& panel);
    void team_speech_bank_view(ui::Ui& ui);
    // "Open sound banks" of the team form's picker: the session stepped back
    // and the bank editor opened, the state before kept to return to (the
    // refusal's text; the state is put back then).
    [[nodiscard]] std::expected<void, std::string> open_sound_banks();
    [[nodiscard]] std::optional<std::string> select_library_teams();
    // The team editor opened on setup pool team `slot` (none: a new team).
    [[nodiscard]] std::expected<void, std::string> edit_setup_team(std::optional<std::uint32_t> slot);
    // The team editor opened from the setup shows the setup's teams in its
    // match slots.
    void team_import_selection();
    // The setup's teams without the team editor, every frame the setup
    // shows: two human teams of the library chosen once a run, and the
    // teams of a pending quick game found or created; the choice of two
    // human teams itself.
    void import_game_teams();
    void select_two_human_teams();
    // The sound banks "sound-banks-v1.kxlib": their load and save jobs, the
    // state a bank job starts from and whether it still holds, the apply
    // steps of the library jobs (true when the result was theirs) and of
    // their failures, the first load once the setup, team or bank pages
    // open, and the bank sound job's request and result.
    void load_bank_library();
    void save_bank_library();
    void bank_operation_source();
    bool bank_source_unchanged();
    bool finish_bank_storage(const source::Inspection& inspection);
    bool fail_bank_library_job(const std::string* failure);
    void request_saved_banks();
    // Each frame of a bank page, the hotseat options and Back: a bank job
    // that ended without a result is settled (or retried with its default).
    void settle_bank_job();
    void cancel_bank_operation();
    void finish_wave_folder(source::inspection::BankAudioSource& inspected);
    void finish_sound_replacement(source::inspection::BankSoundBytes& sound);
    void stop_edited_sound_preview();
    // A speech file of a bank played as a speech preview, and the stop of
    // every running preview and its job; other voices play on.
    void preview_speech(std::string_view bank, std::string_view file);
    void stop_speech_preview();
    // The modern workshop's "Speech banks" page, the catalogue's load and its
    // way back to the menu.
    void modern_bank_status(menu::MenuFrame& frame, ui::Rect page);
    void load_speech_catalogue();
    void leave_modern_workshop();
    // The sound bank page's speech cue browser, and its preview of the
    // selected cue (the result lands in apply_speech_cue).
    void speech_cue_browser(ui::Ui& ui);
    void preview_speech_cue();
    void release_preview_cache_slot();

    // Cue playback: a frontend cue requested and its finished job, a sound
    // opened from Settings, a speech cue with its one fallback, and focus
    // handed back once a request ends.
    void request_frontend_cue(std::uint8_t kind);
    // Hands the waiting frontend cue to the worker once no other decodes.
    void start_pending_frontend_cue();
    void apply_frontend_cue(const ui::Context& ctx, std::uint8_t cue, std::uint64_t request,
                            platform::AudioSource source);
    void apply_settings_sound(source::inspection::Audio& audio);
    void apply_speech_cue(std::variant<source::inspection::Audio, std::string> result);
    void restore_request_focus(const PageRequest& request, const ui::Context& ctx);
    // A frontend request still answers what the user looks at.
    bool frontend_request_current(const PageRequest& request) const;
    // A request made for the folder now in use; `artwork` lets a request
    // without a path match a shell without one.
    bool folder_current(const PageRequest& request, bool artwork) const;
    std::optional<std::string> data_folder_text() const;
    // A request made now, on this page, for the folder in use.
    PageRequest page_request(std::uint64_t number) const;

    // Artwork and language read from the frontend of the game data.
    // Each frame: the menu's artwork follows the data folder (the "menu-art" loader).
    void poll_menu_art(const ui::Context& ctx);
    void apply_menu_artwork(const ui::Context& ctx, std::shared_ptr<const frontend_menu::MenuAssets> assets,
                            std::string status);
    // The parked artwork installed once the pointer is free.
    void install_parked_artwork(const ui::Context& ctx);
    // The menu panel takes the bundle; its notice becomes the artwork notice.
    void install_menu_panel(const ui::Context& ctx, std::shared_ptr<const frontend_menu::MenuAssets> assets,
                            std::string status);
    void apply_language(std::shared_ptr<const language::LanguageDocument> language, std::uint64_t request);
    void load_language_data(std::uint16_t kind, std::uint16_t langid);

    // The match start's audio: the menu's loads stopped, the match view
    // reset, the game music playlist from the CD order, a fresh cue session.
    void prepare_match_music(const StartedMatch& match, HotseatRuntime& runtime);
    bool original_cd_labels_available() const;
    // Resets the cue session and gives up the audio scope, stopping the
    // music voices of the shell's own list when a scope was held.
    void release_audio_scope(CueAudioState& state, std::optional<AudioScope>& scope);
    // The match audio pump, once a frame while a match is installed (and
    // after the match pages' actions): music, pause, cues and descriptions.
    void play_music_track();

    // Terrain work: each terrain result applies only while it answers the
    // pending terrain operation; follow-ups, saving and adoption start from here.
    void finish_terrain_import(const ui::Context& ctx, const source::inspection::TerrainImported& result);
    [[nodiscard]] std::expected<void, std::string> regenerate_from_start_library(
        const ui::Context& ctx, const source::inspection::TerrainImported& result,
        const std::optional<TerrainDraft>& adopted, std::uint32_t preference,
        std::shared_ptr<const assets::NativeDirectory> folder);
    [[nodiscard]] std::expected<void, std::string> install_start_choices(const ui::Context& ctx,
                                                                         const base::Sha256Digest& source,
                                                                         const TerrainStartLibrary& library);
    void finish_terrain_generation(const ui::Context& ctx, const source::inspection::TerrainGenerated& result);
    void run_terrain_follow_up(std::uint8_t action);
    // Preview or Generate on the terrain pages: the typed landscape code (or a
    // drawn blank one) generated with the render kind (-1: the settings' own).
    void start_terrain_generation(std::int32_t render_kind, std::uint8_t follow_up);
    void apply_terrain_to_setup(std::uint32_t random_changed, std::uint32_t random_state);
    void apply_adoption_result(const ui::Context& ctx, source::inspection::TerrainAdoption& result);
    [[nodiscard]] std::expected<void, std::string> begin_terrain_adoption(std::uint64_t identity,
                                                                          TerrainBytes landscape);
    [[nodiscard]] std::expected<void, std::string> finish_terrain_adoption(const ui::Context& ctx,
                                                                           source::inspection::TerrainAdoption& result);
    [[nodiscard]] std::expected<void, std::string> install_terrain_preview(const ui::Context& ctx,
                                                                           const preview::Picture* preview,
                                                                           const base::Sha256Digest& identity,
                                                                           std::uint64_t kind);
    void finish_variation_selection(const ui::Context& ctx, VariationRequest& request,
                                    std::optional<ui::TextureHandle> texture, terrain::SharedMonoImage mask);
    void fail_terrain_variations(std::string_view text);
    // Back on Setup while its terrain regenerates: the job and its operation end.
    void cancel_terrain_regeneration();
    // The saved terrain and the named terrain library: the load and read
    // starters, the library write, and their apply and failure steps.
    void load_saved_terrain();
    void read_named_terrains(std::optional<std::string> name = std::nullopt);
    [[nodiscard]] std::expected<void, std::string> write_named_terrain(std::string name,
                                                                       std::optional<TerrainDocument> document);
    bool finish_terrain_storage(const ui::Context& ctx, const source::Inspection& inspection);
    bool fail_terrain_storage(const std::string& message);
    // Save on the named-terrain name field.
    void prepare_named_terrain_entry();
    // The terrain editor is shown (from the setup or the library).
    bool terrain_editor_open() const;
    // A terrain result's page: the editor, or Setup while it regenerates its terrain.
    bool terrain_result_page() const;
    bool setup_regenerating() const;
    ShellPage page() const { return shell.page; }
    PageRoute route() const { return page_route(shell.page, shell.editor_kind); }

    // The setup and session state machine every page reads and drives.
    kx::client::shell::Shell shell;

    // Environment.
    std::shared_ptr<ShellServices> services;
    std::shared_ptr<ShellStores> stores;
    std::function<ShellClock::time_point()> now;

    // Storage: the folder or why there is none.
    std::expected<std::filesystem::path, std::string> storage = std::unexpected(std::string());
    std::optional<UserFileLocation> comfort_location;
    std::optional<UserFileLocation> display_location;
    std::optional<UserFileLocation> play_setup_location;
    std::optional<UserFileLocation> data_folder_location;

    // Notices, one per area.
    std::string audio_notice = "Audio settings apply for this run.";
    std::string music_notice;
    std::string display_notice;  // display and comfort
    std::string setup_notice;
    std::string data_notice = "Choose your Davove 2 folder to begin.";
    std::string preview_notice;
    std::string video_detail_notice = "Matches always use the full detail level.";
    std::string controller_notice = "Controller input has not been opened.";
    std::string audio_output_notice = "Use Retry audio device to enable output.";
    std::string status_message;
    // The failed saves that `report_save_failure` put over every page, in the
    // order they first failed; each goes once dismissed or resolved.
    std::vector<SaveFailure> save_failures;
    // The last damaged member's sentence (`report_damaged_data`); empty once
    // dismissed.
    std::string damaged_data_notice;

    // Preview keys: left, right.
    std::array<ui::Key, 2> preview_keys{ui::Key::A, ui::Key::D};
    std::array<ui::Key, 2> pending_preview_keys{ui::Key::A, ui::Key::D};
    std::unique_ptr<PreviewKeyStore> preview_key_store;  // none without user storage
    std::optional<PreviewKeyCapture> preview_key_capture;
    ui::Id preview_key_capture_widget = ui::Id::from_value(1);
    std::string preview_keys_status;

    // Audio.
    AudioSettings applied_audio;
    AudioSettings pending_audio;
    std::unique_ptr<AudioSettingsStore> audio_store;
    AudioOutputState audio_output = AudioOutputState::Unavailable;
    bool audio_output_switch = true;
    bool audio_output_requested = false;
    bool audio_output_failed = false;
    std::string audio_preview_file = "Data/Wav/Effects/CursorSelect.wav";
    std::vector<DesktopVoice> voices;
    platform::AudioHost audio_host;
    cue_audio::SpeechPreview speech_preview;
    // The output sounds of the speech preview's voices, by their stop flags.
    std::vector<std::pair<std::shared_ptr<std::atomic<std::uint8_t>>, const platform::VoiceControls*>>
        speech_preview_sounds;
    CueAudioState cue_audio;
    std::optional<AudioScope> audio_scope;
    cue_audio::MatchAudioPump match_audio;
    MenuAudio menu_audio;
    std::uint64_t frontend_cue_number = 0;
    std::uint32_t frontend_random = 0;  // the frontend random stream's state
    // The newest frontend cue request, until the worker takes it.
    std::optional<PageRequest> pending_frontend_cue;

    // Music and CD order.
    std::string music_pattern = "music/Track{NN}.ogg";
    std::string applied_music_pattern = "music/Track{NN}.ogg";
    std::unique_ptr<ContentStore> music_store;
    frontend_cd::CdOrderState cd;  // the CD titles, the order being edited and the order battles play
    MatchViewState match_view;

    // Display, comfort, menu, chat censor, battle setup, multiplayer.
    DisplayPreferences display;
    ComfortPreferences comfort;
    float text_scale = 1.0f;
    MenuUi menu;
    // The release check and the phase the update workers publish.
    updates::Updates updates;
    bool censor = true;
    std::optional<BattleSetup> restored_setup;
    // The option and weapon schemes last applied from the workshop, for the
    // coming battles.
    std::array<std::optional<std::vector<std::uint8_t>>, 2> workshop_schemes;
    MultiplayerState multiplayer;
    GameFileNames file_names;
    ResourceViewerInputs resource_viewer;
    SceneAnchor scene_anchor;
    bool adaptive_scene_preview = false;  // the scene camera starts in Adaptive
    hotseat_match::configuration::SupportedMatchOptions match_options;

    // Window memory.
    std::uint32_t window_width = 1280;
    std::uint32_t window_height = 800;
    bool window_maximized = false;
    std::optional<ShellClock::time_point> window_save_due;
    WindowSaveState window_save{false, WindowPreferences{}, std::nullopt};  // last saved size and the location

    // Data folder.
    std::optional<std::string> asset_root;
    std::string data_folder_input;
    std::vector<std::filesystem::path> candidates;
    std::optional<std::filesystem::path> data_folder;  // the folder in use
    bool discovery_running = false;
    bool discovery_user_running = false;
    std::uint64_t folder_choice_count = 0;
    bool folder_choice_run_out = false;
    bool user_inspects = false;
    bool data_job_running = false;
    FolderPromptMarks folder_prompt;

    // Raw-input routing.
    std::vector<ui::Key> held_keys;
    // Where the pointer was last seen: the host repeats that place every
    // frame while the pointer rests in the window, which is no input.
    std::optional<std::array<float, 2>> resting_pointer;
    bool pending_frontend_restore = false;
    std::optional<double> frontend_restore_marker;
    bool controller_activity = false;
    ControlsState controls;
    bool folder_pick_pending = false;
    // The data notice the picker's line replaced, put back when it is cancelled.
    std::string data_notice_before_pick;
    // No folder picker could open: the home page offers the typed path instead.
    bool folder_picker_unavailable = false;

    // Running work.
    std::optional<MatchPreparation> match_preparation;
    std::shared_ptr<hotseat_match::preparation::MatchPreparationCache> preparation_cache;
    std::uint64_t match_sessions = 0;
    std::optional<ActiveMatch> active_match;
    // The series length chosen at the setup when the running series began:
    // the round wins that decide it. None for a series the setup did not
    // start (a mission's).
    std::optional<std::uint8_t> series_wins_needed;
    std::optional<MatchEngine> match_engine;
    // The seed the next seedless match starts from when no storage folder is known.
    std::optional<std::uint32_t> next_match_seed;
    // What builds a launched match's runtime; none: the engine's own.
    std::shared_ptr<hotseat_match::preparation::RuntimeBuilder> runtime_builder;

    std::shared_ptr<DeviceLossSlot> device_loss = std::make_shared<DeviceLossSlot>();

    // The one background data worker, and what it handed back last, waiting
    // to be applied by the pages.
    source::SourceWorker source_worker;
    // What the jobs handed back and the pages show.
    std::shared_ptr<const assets::NativeDirectory> data_directory;
    // Raised (saturating) whenever the game-data folder or its index changes.
    std::uint64_t data_generation = 0;
    // The folder's supplied scheme files, listed once per installed index.
    setup::SetupPanel setup_panel;
    // The menu's artwork made from the data folder on the "menu-art" thread.
    std::unique_ptr<menu_art::MenuArt> menu_art;
    std::uint64_t data_file_count = 0;
    std::optional<source::DataHealth> data_health;
    // The files `data_health` names at fault went to the damaged-data strip
    // (once per folder check, in the original look).
    bool data_problems_reported = false;
    std::string data_folder_label;
    std::optional<source::data_detection::SceneProbe> scene_probe;
    bool scene_outdated = false;
    bool audio_origin = false;  // the settings page's audio controls started the job
    std::string settings_notice;
    std::string options_summary;
    std::string teams_summary;
    std::optional<RetainedWeapons> retained_weapons;
    std::string language_notice;
    std::string about_notice;
    std::string artwork_notice;
    std::string mission_notice;
    std::string weapon_notice;
    std::string match_notice;
    PendingRequests requests;
    // Artwork and language from the frontend.
    std::optional<ParkedArtwork> parked_artwork;
    std::shared_ptr<const language::LanguageDocument> language_resources;
    std::shared_ptr<const assets::NativeDirectory> language_directory;
    bool language_accepted = false;
    std::uint64_t language_request_number = 0;
    std::shared_ptr<const assets::NativeDirectory> language_request_directory;
    bool startup_language_requested = false;
    std::optional<ui::Id> focus_return;  // the control that started the running job
    std::uint8_t job_state = kJobStateIdle;
    bool speech_playing = false;
    bool bank_library_loading = false;
    RetainedResourcePreview resource_preview;
    RetainedScene scene_preview;
    std::array<std::optional<ui::TextureHandle>, 2> scene_textures;  // "scene-preview", "scene-atlas"
    PreviewSlot preview_slot;
    std::optional<RetainedLegacy> legacy;
    std::optional<RetainedCatalogue> catalogue;
    std::optional<std::string> bank_selection;
    bool frontend_picture_flag = false;  // frontend pictures sample smoothly
    MissionPage missions;
    MissionState mission_state;
    std::string game_setup_label;
    std::string weapons_label;
    std::string options_label;
    std::string teams_label;
    std::optional<std::vector<std::uint8_t>> saved_game_setup;
    // The setup import section's six team slots, each a pool record index or none.
    std::array<std::optional<std::uint32_t>, 6> selected_team_slots;
    std::uint8_t setup_byte_option = 0;
    float setup_percentage = 1.0f;
    // The eight-byte value and the byte after it; the last byte is 1 through 5.
    std::array<std::uint8_t, 9> setup_choices{0, 0, 0, 0, 0, 0, 0, 0, 1};

    // The team library, its editor and its job, for the setup and the team pages.
    team_library::TeamPanel team_panel;
    // The page that started the running source job, when a page recorded one
    // (the team files page's legacy import); reset when its result arrives.
    std::optional<PageRoute> source_job_page;
    // The original frontend's random stream the team names are drawn from.
    std::uint32_t random_name_stream = 0;
    // The user's sound banks, their editor, resolver and one pending job.
    bank_library::BankPanel bank_panel;

    // The terrain editor's requests, the pending terrain operation and what
    // the terrain results installed.
    TerrainPanel terrain;
    std::shared_ptr<TerrainPages> terrain_pages = std::make_shared<TerrainPages>();
    std::shared_ptr<source::MatchResourceServices> match_resources;  // none: the program's own reader

    // The quick game the hub's buttons asked for (0 two human teams, 1 human
    // versus computer, 2 two computer teams), until the setup has its teams.
    std::optional<std::uint8_t> quick_game_request;

    // The data-folder prompt and the quick start.
    bool quick_start_requested = false;
    bool quick_start_preview = false;
    bool quick_start_in_progress = false;

    // Back: the editors' operation slots and drafts, the shell-wide markers
    // and the hints the arrival page focuses by.
    EditorBackState editors;
    content::SchemeStorage schemes;
    FocusHints focus_hints;
    bool setup_selection_pending = false;
    std::optional<std::uint8_t> page_request_marker;
    std::uint32_t page_request_counter = 0;

    // The exit confirmation.
    std::uint8_t open_dialog = kNoDialog;
    std::optional<ui::Id> dialog_return_focus;
    std::uint8_t home_focus_target = 0;
    std::optional<double> quit_deadline;
    std::optional<std::uint64_t> dialog_opened_frame;
    MenuBundleTexts menu_texts;

    // What the settings pages keep beside the values they edit.
    SettingsState settings;

    // What the frontend frame keeps between frames, and its pages.
    frontend::FrontendState frontend;

    // A started job answers the inputs of now: the fingerprint kept, the job marked running.
    void note_job_started();
    // The user takes the folder choice over from the search at start.
    void take_over_folder_choice();

    // The competition account of the local series, and the save of a decided
    // one into the team library (the round details' "Save team statistics").
    results::CompetitionRecord competition;
    void save_team_statistics();

    // The scheme files a running load will put in use, by kind (0 options,
    // 1 weapons); the one in use is `file_names`' path until it is accepted.
    std::array<std::optional<std::string>, 2> pending_scheme_paths;
    // What the setup imported of each kind (0 options, 1 weapons) from a
    // chosen file or the last battle setup: the content the setup draft
    // named then and the file's name (empty when none was given).
    struct SetupSchemeRecord {
        std::uint64_t source = 0;
        std::string name;
        friend bool operator==(const SetupSchemeRecord&, const SetupSchemeRecord&) = default;
    };
    std::array<std::optional<SetupSchemeRecord>, 2> setup_scheme_records;
    // The match page's action replays (action_replay/page_commands.hpp):
    // the last command's refusal, the last save's or load's outcome, the
    // saved files and the chosen one, and whether the folder was listed
    // for the match the page shows (its session).
    std::string replay_notice;
    std::string replay_file_notice;
    std::vector<std::string> saved_replays;
    std::string selected_replay;
    bool saved_replays_listed = false;
    std::uint64_t replay_page_session = 0;
    // Those fields with the running match and the services the page's
    // commands call (action_replay_calls.cpp).
    action_replay::ReplayPage replay_page();
    // A saved replay chosen in the menus' chooser, played in a match of the
    // setup started for it at the file's seed (menu_replay.cpp): the file,
    // and the shell screen and menu screens to return to when the replay
    // cannot be played there. The file does not say whether its match was
    // started from a typed seed or without one, which its configuration
    // tells apart: the match is started without one first (`typed_seed`
    // false), and typed once when that configuration is not the file's.
    struct MenuReplay {
        std::string name;
        std::shared_ptr<const std::vector<std::uint8_t>> bytes;
        shell::ShellPage origin = shell::ShellPage::Home;
        std::vector<menu::Screen> menu_stack;
        bool typed_seed = false;
    };
    std::optional<MenuReplay> menu_replay;
    // The menu replay handed to its match and playing there: its match is
    // only the stage of the replay, so the menus come back as they were
    // once the replay has ended.
    std::optional<MenuReplay> playing_menu_replay;
    std::string menu_replay_seed_text;  // the setup's seed text before the replay's start
    // The file's seed, which a start without a typed seed plays in place of
    // the next stored one while the replay's match is prepared.
    std::optional<std::uint32_t> menu_replay_seed;
    // The menus' "Load replay": the file checked, then the setup started at
    // its seed; a refusal leaves the menu where it was, with the text in
    // `replay_file_notice`.
    void play_menu_replay(const std::string& name);
    // Once a frame after the hotseat tick: the started match takes the file,
    // or the menu comes back with the refusal.
    void hand_over_menu_replay();
    // Once a frame after the hand-over: a menu replay that has ended (played
    // to its end, returned from, or stopped on a fault) gives its match up and
    // brings the menus back with its outcome.
    void end_menu_replay();
    // Starts the setup for a checked replay file; false, with the menu back
    // where it was and the refusal in `replay_file_notice`, when it cannot.
    bool start_menu_replay(MenuReplay pending, std::uint32_t seed);
    // The chooser of the menus' "Replays" entries over the replays folder;
    // `relist` lists the folder afresh (the entry was just opened).
    void saved_replays_menu(ui::Ui& region, bool relist);
    // Set while a match is played from the keyboard alone: the replay panel
    // hides and answers only R. An open replay clears it.
    bool keyboard_play = false;
    // The weapon scheme row (0 to 37) the setup import section summarises.
    std::uint8_t setup_weapon_choice = 0;

private:
    // The profile's named texts into the data-source texts they came from.
    void restore_profile_texts(const UserProfile& profile);
    // A six-slot team selection as the page's team slots.
    void adopt_team_slots(std::span<const std::int32_t, 6> selection);
    void load_preferences();
    void load_audio_settings();
    void load_music_and_cd();
    void load_display_and_comfort();
    void load_menu();
    void load_battle_setup();
    void load_multiplayer();
    void load_window();
    void load_preview_keys();
    void build_candidates(const ShellEnvironment& environment);
    void start_discovery();
    // The storage folder checked to lie outside the game data, or the sentence.
    [[nodiscard]] std::expected<std::filesystem::path, std::string> checked_storage() const;
    std::optional<UserFileLocation> location(const UserFileSpec& spec) const;

    void raw_input_preview_capture(const ui::Context& ctx, ui::RawInput& raw);
    // A worker builds a landscape preview the page waits for: the online
    // lobby's picture, or the check of a received host Setup.
    bool landscape_preview_building() const;
    void window_memory(const ui::Context& ctx, const ui::native::WindowState& window);
    void apply_picked_folder(const ui::Context& ctx);
    // Shows a newly published update phase in the menu's status.
    void show_update_phase(const ui::Context& ctx);
    void leave_modern_menu(const ui::Context& ctx);
    void preparation_modal(ui::Ui& ui);
    void save_failure_banner(ui::Ui& ui);
    void damaged_data_banner(ui::Ui& ui);
    void report_data_problems();
    void apply_finished(const ui::Context& ctx, source::Inspection inspection);
    bool route_failure(const ui::Context& ctx, const source::SourcePoll& polled);
    void record_refused_weapons(source::SourcePoll& polled);
    void general_failure(const source::SourcePoll& polled);
    void apply_weapons(source::inspection::Weapons& weapons);
    void install_weapons(const source::inspection::Weapons& weapons);
    void apply_preview(const ui::Context& ctx, source::inspection::Preview& preview);
    void apply_scene(const ui::Context& ctx, source::inspection::Scene& scene);
    void apply_legacy(const source::inspection::Legacy& legacy);
    void finish_variation_generation(const ui::Context& ctx, const source::inspection::TerrainGenerated& result);
    void finish_family_refresh(const ui::Context& ctx, const source::inspection::TerrainGenerated& result);
    void finish_plain_generation(const ui::Context& ctx, const source::inspection::TerrainGenerated& result);
    bool terrain_folder_matches(const TerrainRequestContext& request) const;
    bool boxed_request_answers(const TerrainRequestContext& request);
    void save_terrain();
    void abandon_terrain_operation();
    void record_job_start(std::expected<JobStart, std::string> started, std::string_view running);
    bool back_from_scheme_editor();
    bool settle_pending_scheme_operation();
    bool open_scheme_payload(content::SchemeKind kind, std::span<const std::uint8_t> payload);
    bool back_from_bank_editor();
    bool back_from_team_editor();
    bool back_from_terrain_editor();
    void back_common_steps();
    void hub_focus_marks(const PageRoute& from, const PageRoute& to);
    void answer_exit_confirmation(const ui::Context& ctx, bool yes, bool no);
    bool team_editor_shown() const;
    bool local_setup_shown() const;
};

// One chat line of a game lobby or room, composed by its chat box and sent
// by its side: the host routes it, a guest sends it to the host. The error
// text, else none.
[[nodiscard]] std::optional<std::string> send_lobby_chat(network_lobby::LobbyHost* host,
                                                         network_lobby::LobbyGuest* guest, std::string_view line);

// What the library jobs started on the shell use of it: its user storage
// folder, original data roots and stores, its source worker and the record of
// a started job (library_calls.cpp).
content::LibraryStorage library_storage(const DesktopShell& shell);
content::LibraryHost library_host(DesktopShell& shell);
// The bank operations' view of the shell (bank_library_calls.cpp).
bank_library::BankStorageView bank_storage_view(DesktopShell& shell);
// The team assignment's view of it: the bank view and the team editor's.
bank_editor::TeamBankView team_bank_view(DesktopShell& shell);
// The sound bank page's view of it (speech_cue_browser.cpp).
bank_editor::BankPageView bank_page_view(DesktopShell& shell);
// The original-look bank editor's view (original_bank_calls.cpp).
bank_editor::OriginalBankView original_bank_view(DesktopShell& shell);

// The joiner's offer of the local setup's pool teams at `indices` to the
// host of `guest`'s lobby (none: not in a lobby); none or an error text
// (team_offers.cpp).
[[nodiscard]] std::optional<std::string> offer_lobby_teams(DesktopShell& shell, network_lobby::LobbyGuest* guest,
                                                           std::span<const std::size_t> indices);
// The pool a joiner offers teams from: the local Play setup's pool, or,
// while the setup has not been restored in this run, the team library it
// will be restored to; none while neither is known (team_offers.cpp).
[[nodiscard]] std::optional<std::vector<std::uint8_t>> offerable_team_pool(const DesktopShell& shell);
// Copies of the received Setup's team records whose slots the local player
// holds, in slot order; none while that cannot be told.
[[nodiscard]] std::optional<std::vector<std::vector<std::uint8_t>>> own_setup_teams(
    const network_lobby::LobbyGuest* guest);

// The host's creator: the shell with the local match engine, with the GPU
// device's loss reported into the shell's slot.
ui::native::AppCreator shell_creator(std::optional<std::string> asset_root);
std::unique_ptr<ui::native::App> create_desktop_shell(ui::native::CreationContext creation,
                                                      std::optional<std::string> asset_root,
                                                      ShellEnvironment environment);

}  // namespace kx::client::desktop
