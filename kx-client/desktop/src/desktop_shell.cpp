// Building the desktop shell: defaults, the preview keys, every preference
// record in its fixed order, the audio output request, and the first search
// for the game-data folder (or the inspection of the folder given on the
// command line).
#include "kx/client/desktop/desktop_shell.hpp"

#include <cstdlib>

#include <fmt/format.h>
#include <unistd.h>

#include "kx/base/bytes.hpp"
#include "kx/base/check.hpp"
#include "kx/base/utf8.hpp"
#include "kx/client/cue_audio/music_pattern.hpp"
#include "kx/client/desktop/frame_pages.hpp"
#include "kx/client/frontend_cd/cd_order_record.hpp"
#include "kx/client/menu_art/art_loader.hpp"
#include "kx/client/preferences/data_folder_record.hpp"
#include "kx/client/settings/settings_pages.hpp"
#include "kx/platform/sdl_audio.hpp"

namespace kx::client::desktop {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kAudioFile = "audio-settings.bin";
constexpr std::string_view kMusicFile = "music-files-v1.txt";
constexpr std::string_view kCdFile = "cd-order-v1.bin";

// The view borrows the caller's bytes and copies nothing, so it is valid only while that buffer
// lives. It makes no claim about encoding; load_music_and_cd tests for UTF-8 before using the
// text.
std::string_view text_of(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The folder the storage resolver gave, held to the location rules of the
// record files (bounded, absolute, plain components).
[[nodiscard]] std::expected<fs::path, std::string> usable_storage(const std::expected<fs::path, std::string>& storage) {
    if (!storage) return storage;
    // The window record serves as a probe: only whether a location can be formed for it matters
    // here, and the location itself is dropped. A resolver error has already passed through
    // unchanged, so its own wording reaches the notices.
    if (!user_storage_file(*storage, kWindowFile)) {
        return std::unexpected(std::string("Preview storage requires a bounded absolute user directory"));
    }
    return storage;
}

}  // namespace

// Fills in just what the process can tell: storage, home, working directory and audio backend. The
// services, stores, clock and spawner are not set here, and the constructor puts its own in place
// of any that are empty.
ShellEnvironment ShellEnvironment::from_process() {
    ShellEnvironment env;
    auto dir = desktop::user_storage_dir();
    if (dir) {
        env.storage = *dir;
    } else {
        env.storage = std::unexpected(dir.error().text);
    }
    // An empty HOME counts as unset. Otherwise build_candidates would join it into a relative path
    // such as Games/Davove2, which would depend on the working directory.
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') env.home = fs::path(home);
    std::error_code ec;
    // The error_code overload keeps a deleted or unreadable working directory from throwing. The
    // field then stays empty and build_candidates skips the two folders below it.
    fs::path cwd = fs::current_path(ec);
    if (!ec) env.working_directory = std::move(cwd);
    env.audio_backend = [] { return platform::sdl_audio_backend(); };
    return env;
}

// The order of the body matters: storage is settled before anything is loaded, the preferences
// come before the audio decision that reads them, and the search for game data comes last because
// it uses the remembered folder's location.
DesktopShell::DesktopShell(std::optional<std::string> root, ShellEnvironment environment)
    : services(environment.services ? environment.services : std::make_shared<ShellServices>()),
      stores(environment.stores ? environment.stores : std::make_shared<ShellStores>()),
      now(environment.now ? environment.now : [] { return ShellClock::now(); }),
      asset_root(std::move(root)),
      source_worker(environment.spawner ? environment.spawner : source::thread_spawner()) {
    if (environment.audio_backend) audio_host = platform::AudioHost(environment.audio_backend());
    updates.settings = std::move(environment.update_settings);
    frontend.pages = std::make_shared<frontend::FramePages>();
    storage = usable_storage(environment.storage);
    preview_notice = storage ? std::string("Preview keys apply for this run.")
                             : fmt::format("Preview keys not loaded: {}. Keys apply for this run.", storage.error());
    // load_preview_keys dereferences storage without testing it, so this guard is its
    // precondition. It may also replace the notice set just above.
    if (storage) load_preview_keys();
    if (asset_root) data_folder_input = *asset_root;

    load_preferences();

    // This only raises a request and opens no device itself. It has to follow load_preferences,
    // since all_muted judges the restored settings: a user who saved everything muted gets no
    // request at start.
    if (audio_output_switch && audio_output == AudioOutputState::Unavailable && !audio_output_failed &&
        !applied_audio.all_muted()) {
        audio_output_requested = true;
        audio_output_notice = "Opening audio output…";
    }

    // A folder given on the command line is inspected alone. No candidates are built and no
    // discovery starts, even if the inspection fails.
    if (asset_root) {
        inspect_data_folder();
        return;
    }
    build_candidates(environment);
    if (!candidates.empty()) start_discovery();
}

// Closing the window ends the program with the shell: a network game is
// left as Leave leaves it, so the other players hear of it at once rather
// than when their connection times out.
DesktopShell::~DesktopShell() {
    if (multiplayer.session) leave_network_session();
}

std::unique_ptr<DesktopShell> DesktopShell::new_with_normal_match(std::optional<std::string> root,
                                                                  ShellEnvironment environment) {
    auto shell = std::make_unique<DesktopShell>(std::move(root), std::move(environment));
    // The local match engine's slot: its factory has no settings of its own yet.
    auto installed = shell->replace_match_engine("normal", std::make_shared<const std::vector<std::uint8_t>>());
    // Replacing the engine can be refused, but a shell built two statements earlier has no match
    // to protect, so a refusal is treated as a broken invariant and not returned to the caller.
    KX_CHECK(installed.has_value(), "a new desktop has no active match");
    return shell;
}

// Asked anew by each loader instead of being cached, because the game-data roots change as folders
// are typed, found or remembered. A storage error is returned first, before any root is compared,
// so user records are kept out of the game folder without hiding why storage failed.
std::expected<fs::path, std::string> DesktopShell::checked_storage() const {
    if (!storage) return storage;
    auto outside = check_outside_game_data(*storage, original_data_roots());
    if (!outside) return std::unexpected(outside.error().text);
    return storage;
}

// Having no storage and having a refused file location both give an empty result, with the reason
// dropped. The game-data check is not part of this, so a caller that needs it must also ask
// checked_storage.
std::optional<UserFileLocation> DesktopShell::location(const UserFileSpec& spec) const {
    if (!storage) return std::nullopt;
    auto at = user_storage_file(*storage, spec);
    if (!at) return std::nullopt;
    return *at;
}

std::expected<fs::path, std::string> DesktopShell::user_storage_dir(std::string_view unavailable) const {
    // The caller's sentence replaces the stored storage error, so each feature can word the
    // refusal in its own way.
    if (!storage) return std::unexpected(std::string(unavailable));
    return storage;
}

// Gathers every folder known to be or suspected of being game data, including text still in the
// input field and candidates not yet searched. The same folder can be entered twice, for example
// when the command-line root has also been copied into the input field.
std::vector<fs::path> DesktopShell::original_data_roots() const {
    std::vector<std::optional<fs::path>> known;
    known.push_back(data_folder);
    if (asset_root) known.push_back(fs::path(*asset_root));
    if (!data_folder_input.empty()) known.push_back(fs::path(data_folder_input));
    for (const fs::path& c : candidates) known.push_back(c);
    std::vector<fs::path> roots;
    // The cursor carries the position in the known list from one call to the next; the loop ends
    // at the first call that yields no root.
    std::size_t cursor = 0;
    while (auto root = first_resolvable_root(known, cursor)) roots.push_back(std::move(*root));
    return roots;
}

// Requires storage to hold a folder. Every refusal returns before the two assignments at the end,
// so the current keys change as a pair or not at all.
void DesktopShell::load_preview_keys() {
    auto outside = check_outside_game_data(*storage, original_data_roots());
    if (!outside) {
        preview_notice = fmt::format("Preview keys not loaded: {}. Current keys retained.", outside.error().text);
        return;
    }
    auto store = stores->open_preview_keys(*storage);
    if (!store) {
        preview_notice = fmt::format("Preview keys not loaded: {}. Current keys retained.", store.error());
        return;
    }
    // With no store at all, the notice chosen by the constructor stays in place.
    if (!*store) return;
    preview_key_store = std::move(*store);
    auto loaded = preview_key_store->load();
    if (!loaded) {
        preview_notice = fmt::format("Preview keys not loaded: {}. Current keys retained.", loaded.error());
        return;
    }
    // A successful load can still be empty, meaning that there is no record yet. The store has
    // been kept by now, and the keys stay as they are.
    if (!*loaded) {
        preview_notice = "Preview keys will be saved when applied.";
        return;
    }
    const auto check = [](const std::string& name) -> std::expected<ui::Key, std::string> {
        auto key = ui::Key::from_name(name);
        // The name has to survive the round trip through Key. A spelling that from_name accepts
        // but name() would write differently is refused, so one key has one stored form.
        if (!key || key->name() != name)
            return std::unexpected(fmt::format("Unknown or noncanonical preview key {}", name));
        return *key;
    };
    auto left = check((*loaded)->first);
    // When the left name fails, its error is copied instead of checking the second name. The chain
    // below tests left first, so only that one error is reported.
    auto right = left ? check((*loaded)->second) : left;
    // An empty refusal means accepted. The tests run from unknown names through reserved keys to
    // equal keys, and the first that fails supplies the sentence; the later ones dereference both
    // keys and so need the earlier ones to have passed.
    std::string refusal;
    if (!left) {
        refusal = left.error();
    } else if (!right) {
        refusal = right.error();
    } else if (reserved_preview_key(*left) || reserved_preview_key(*right)) {
        refusal = "Navigation and editing keys are reserved. Choose another key.";
    } else if (*left == *right) {
        refusal = "Step left and Step right must use different keys.";
    }
    if (!refusal.empty()) {
        preview_notice = fmt::format("Preview keys not loaded: {}. Current keys retained.", refusal);
        return;
    }
    preview_keys = {*left, *right};
    // Pending and applied keys start out equal, so the loaded pair does not look like an unapplied
    // edit.
    pending_preview_keys = preview_keys;
    preview_notice = "Saved preview keys loaded.";
}

// Each loader reports its own failure and returns, so one bad record does not stop the next from
// loading. The data-folder location is only noted here; build_candidates reads the record later.
void DesktopShell::load_preferences() {
    load_audio_settings();
    load_music_and_cd();
    load_display_and_comfort();
    load_menu();
    load_battle_setup();
    load_multiplayer();
    load_window();
    data_folder_location = location(kDataFolderFile);
}

void DesktopShell::load_audio_settings() {
    auto folder = checked_storage();
    if (!storage) {
        audio_notice = fmt::format("Audio storage unavailable: {}. Settings apply for this run.", storage.error());
        return;
    }
    auto store = stores->open_audio_settings(*storage / kAudioFile);
    if (!store) {
        audio_notice = fmt::format("Audio storage unavailable: {}. Settings apply for this run.", store.error());
        return;
    }
    if (!*store) return;  // no audio settings store in this build
    audio_store = std::move(*store);
    if (!folder) {
        audio_notice = fmt::format("Audio settings not loaded: {}. Current settings retained.", folder.error());
        return;
    }
    auto loaded = audio_store->load(applied_audio);
    if (!loaded) {
        audio_notice = fmt::format("Audio settings not loaded: {}. Current settings retained.", loaded.error());
        return;
    }
    // Applied and pending are set together from the same record, after every way to fail has
    // passed. On an error both keep their earlier values.
    applied_audio = *loaded;
    pending_audio = *loaded;
    audio_notice = "Audio settings loaded.";
    // The gain is worked out from the voice's unscaled base_gain, so applying settings again does
    // not compound the earlier ones. Slots without a voice are skipped.
    for (DesktopVoice& v : voices)
        if (v.voice) v.voice->set_gain(effective_gain(applied_audio, v.channel, v.base_gain));
}

// Two records share one folder check. A music failure sets its own notice and falls through to the
// CD part, while a CD failure returns and leaves the music result standing.
void DesktopShell::load_music_and_cd() {
    auto folder = checked_storage();
    if (!folder) {
        cd.notice = fmt::format("CD preferences not loaded: {}. Previous file retained.", folder.error());
        return;
    }
    if (auto store =
            stores->open_content(*folder, kMusicFile, kMusicPatternLimit, {original_data_roots(), std::nullopt});
        !store) {
        music_notice = fmt::format("Music file setting not loaded: {}. The default is used.", store.error());
    } else if (*store) {
        music_store = std::move(*store);
        auto loaded = music_store->load();
        if (!loaded) {
            music_notice = fmt::format("Music file setting not loaded: {}. The default is used.", loaded.error());
        } else if (*loaded) {
            // This view points into the loaded record, which ends with this block; the pattern is
            // therefore copied into a string before it is kept.
            const std::string_view text = text_of(**loaded);
            // Encoding is tested first so that the pattern check receives valid UTF-8 only. Both
            // patterns stay untouched if either test fails.
            if (!base::utf8_valid(text)) {
                music_notice = "Saved music file pattern is not UTF-8. The default music files are used.";
            } else if (auto ok = check_music_pattern(text); !ok) {
                music_notice = fmt::format("{} The default music files are used.", ok.error());
            } else {
                music_pattern = std::string(text);
                applied_music_pattern = music_pattern;
            }
        }
    }
    auto store = stores->open_content(*folder, kCdFile, kCdOrderBytes, {original_data_roots(), std::nullopt});
    if (!store) {
        cd.notice = fmt::format("CD preferences not loaded: {}. Previous file retained.", store.error());
        return;
    }
    if (!*store) return;  // no content store in this build
    cd.store = std::move(*store);
    cd.store_folder = *folder;
    auto loaded = cd.store->load();
    if (!loaded) {
        cd.notice = fmt::format("CD preferences not loaded: {}. Previous file retained.", loaded.error());
        return;
    }
    // An absent record clears the saved words and still goes on to load_cd_order. A record that
    // does not decode returns before that call, leaving the earlier words in place.
    if (*loaded) {
        const std::optional<frontend_cd::OrderWords> order = decode_cd_order(**loaded);
        if (!order) {
            cd.notice =
                "CD preferences not loaded: CD preferences have an unsupported version or length. Previous "
                "file retained.";
            return;
        }
        cd.saved_words = order;
    } else {
        cd.saved_words.reset();
    }
    stores->load_cd_order(*this);
}

// The display and comfort records share display_notice. A refused display record does not stop the
// comfort record, and a good comfort record writes no notice, so the display sentence survives
// unless comfort is refused too.
void DesktopShell::load_display_and_comfort() {
    auto folder = checked_storage();
    if (!folder) {
        // The comfort step comes last, so its sentence is the one that stays.
        display_notice = rejected_record_notice(NoticeRecord::Comfort, folder.error());
        return;
    }
    display_location = location(kDisplayFile);
    if (display_location) {
        auto read = read_display_preferences(*display_location);
        if (!read) {
            // A value the writer refuses is the apply step's refusal: its own sentence.
            display_notice = read.error().kind == PreferenceError::Kind::Refused
                                 ? read.error().text
                                 : rejected_record_notice(NoticeRecord::Display, read.error().text);
        } else if (*read) {
            // The choice is worked out against the current display and assigned only on success,
            // so a refused scale pair leaves both values as they were.
            if (auto next = apply_display_choice(display, {(*read)->ui, (*read)->world})) {
                display = *next;
                display_notice = std::string(kDisplayLoadedNotice);
            } else {
                display_notice = next.error();
            }
        }
    }
    comfort_location = location(kComfortFile);
    if (comfort_location) {
        auto read = read_comfort_preferences(*comfort_location);
        if (!read) {
            display_notice = read.error().kind == PreferenceError::Kind::Refused
                                 ? read.error().text
                                 : rejected_record_notice(NoticeRecord::Comfort, read.error().text);
        } else if (*read) {
            auto next = check_comfort_record(comfort, **read);
            if (next) {
                comfort = *next;
                // The record holds a percentage: a text value of 150 gives a scale of 1.5.
                text_scale = static_cast<float>(comfort.text) / 100.0f;
            } else {
                display_notice = next.error().text;
            }
        }
    }
}

void DesktopShell::load_menu() {
    // The menu's status is the settings screen's status line: a refused
    // record is what the settings footer says until something replaces it.
    const auto refused = [this](const std::string& why) {
        menu.status = rejected_record_notice(NoticeRecord::Menu, why);
        settings.screen.status = menu.status;
    };
    auto folder = checked_storage();
    if (!folder) {
        refused(folder.error());
        return;
    }
    menu.location = location(kMenuFile);
    if (!menu.location) return;
    auto read = read_menu_preferences(*menu.location);
    if (!read) {
        refused(read.error().text);
        return;
    }
    // No record is not an error: the status line and the menu defaults stay as they are.
    if (!*read) return;
    menu.preferences = **read;
    // The preferences are kept whole, and the working fields are then derived from them; a size of
    // 125 becomes a scale of 1.25.
    menu.scale = static_cast<float>(menu.preferences.size) / 100.0f;
    menu.live_background = menu.preferences.live;
    menu.rumble = menu.preferences.rumble;
    censor = menu.preferences.censor;
    // The record can only switch modern menus off. With classic unset, modern_menus keeps the
    // value it already had.
    if (menu.preferences.classic) menu.modern_menus = false;
}

void DesktopShell::load_battle_setup() {
    auto folder = checked_storage();
    if (!folder) {
        setup_notice = rejected_record_notice(NoticeRecord::BattleSetup, folder.error());
        return;
    }
    play_setup_location = location(kPlaySetupFile);
    if (!play_setup_location) return;
    auto read = read_play_setup(*play_setup_location);
    if (!read) {
        setup_notice = rejected_record_notice(NoticeRecord::BattleSetup, read.error().text);
        restored_setup.reset();
        return;
    }
    // A missing record arrives here as an empty value, so it clears the restored setup just as a
    // failed read does.
    restored_setup = std::move(*read);
}

// The settings location is cleared first and set again only when the file is absent or has
// decoded. After an unreadable, oversized or undecodable file it stays empty. A bad server list
// does not stop the settings, but a later settings failure replaces its sentence in the shared
// status.
void DesktopShell::load_multiplayer() {
    multiplayer.settings.nation = 0;
    multiplayer.settings_location.reset();
    auto folder = checked_storage();
    if (!folder) {
        multiplayer.status = fmt::format("Multiplayer settings not loaded: {}.", folder.error());
        return;
    }
    multiplayer.servers_location = location(kMultiplayerServersFile);
    if (multiplayer.servers_location) {
        auto bytes = read_user_file(*multiplayer.servers_location);
        if (!bytes) {
            multiplayer.status = fmt::format("{} The default multiplayer servers are used.", bytes.error().text);
        } else if (!*bytes) {
            multiplayer.servers = Servers::defaults();
        } else if (auto servers = decode_servers_record(**bytes); !servers) {
            multiplayer.status = fmt::format("{} The default multiplayer servers are used.", servers.error().text);
        } else {
            multiplayer.servers = *servers;
        }
    }
    auto at = location(kMultiplayerFile);
    if (!at) return;
    auto bytes = read_user_file(*at);
    if (!bytes) {
        multiplayer.status = fmt::format("Multiplayer settings not loaded: {}.",
                                         bytes.error().kind == StorageError::Kind::TooLarge
                                             ? std::string("Multiplayer settings exceed 192 bytes.")
                                             : bytes.error().text);
        return;
    }
    if (!*bytes) {
        // On a first run the location must be set before saving, and the current settings are
        // written at once so that the record exists from then on.
        multiplayer.settings_location = *at;
        save_multiplayer_settings();
        return;
    }
    auto settings = decode_multiplayer_settings(**bytes);
    if (!settings) {
        multiplayer.status = fmt::format("Multiplayer settings not loaded: {}.", settings.error().text);
        return;
    }
    multiplayer.settings_location = *at;
    multiplayer.settings.name = settings->name;
    multiplayer.settings.connection = settings->connection;
    // A saved connection of 2 also moves the online view and the hub tab to 2; other values leave
    // both alone.
    if (settings->connection == 2) {
        multiplayer.online_view = 2;
        multiplayer.hub_tab = 2;
    }
    // Nations run from 1 to 49, and anything else becomes 0. A stored 50 turns into 0, differs
    // from the record and is saved back; a stored 0 stays 0 and causes no write.
    const bool nation_ok = settings->nation >= 1 && settings->nation <= 49;
    multiplayer.settings.nation = nation_ok ? settings->nation : 0;
    if (multiplayer.settings.nation != settings->nation) save_multiplayer_settings();
}

// Failures here are silent: the window keeps its current size. The save location is set before the
// read, so it is known even when no record exists or the read fails.
void DesktopShell::load_window() {
    auto at = location(kWindowFile);
    if (!at || !checked_storage()) return;
    window_save.location = *at;
    auto read = read_window_preferences(*at);
    if (!read || !*read) return;
    window_width = (*read)->width;
    window_height = (*read)->height;
    window_maximized = (*read)->maximized;
    window_save.last_saved = **read;
}

// Builds the search list in order: working directory, then home, with the remembered folder moved
// to the front. With all three known that is at most six entries. A data-folder record that cannot
// be read is ignored without a notice.
void DesktopShell::build_candidates(const ShellEnvironment& environment) {
    std::vector<fs::path> built;
    if (environment.working_directory) {
        built.push_back(*environment.working_directory / "game");
        built.push_back(*environment.working_directory / "Davove2");
    }
    if (environment.home) {
        for (const char* name : {"Davove 2", "davove2", "Davove2"}) built.push_back(*environment.home / "Games" / name);
    }
    if (data_folder_location) {
        auto remembered = read_data_folder_record(*data_folder_location);
        if (remembered && *remembered) {
            const fs::path saved(**remembered);
            // Any equal entry is removed before the remembered folder is inserted, so it appears
            // once. The comparison is purely textual: /h/Games/./Davove2 matches /h/Games/Davove2,
            // but symbolic links are not followed.
            std::erase_if(built, [&](const fs::path& c) { return c.lexically_normal() == saved.lexically_normal(); });
            built.insert(built.begin(), saved);
        }
    }
    // Cutting from the end drops the home guesses first and spares the remembered folder at the
    // front.
    if (built.size() > kCandidateLimit) built.resize(kCandidateLimit);
    candidates = std::move(built);
}

void DesktopShell::start_discovery() {
    if (data_job_running) return;  // the worker is busy
    if (candidates.size() > kDiscoveryRootLimit) {
        data_notice = "Data discovery exceeds the 64-root limit.";
        return;
    }
    auto started = services->discover_roots(*this, candidates, SceneDefaults{});
    if (!started) {
        data_notice = started.error();
        return;
    }
    // Nothing was started, so both running flags stay clear and a later call is not turned away as
    // busy.
    if (*started == JobStart::Unavailable) return;
    discovery_running = true;
    data_job_running = true;
    data_notice = "Looking for your Davove 2 folder… You can also choose it now.";
}

}  // namespace kx::client::desktop
