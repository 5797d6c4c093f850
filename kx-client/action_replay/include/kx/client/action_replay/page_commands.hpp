// How the match page reaches the running match's action replay: a command
// sent with its answer kept as the page's notice, the current replay saved
// under a generated name in the user's "replays" folder, and that folder
// listed with the page's selection kept valid. The page's fields live on
// the shell (`replay_notice`, `replay_file_notice`, `saved_replays`,
// `selected_replay`, `saved_replays_listed`), which hands them in as a
// `ReplayPage` (`DesktopShell::replay_page`).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kx::client::desktop {
class HotseatRuntime;
}

namespace kx::client::action_replay {

inline constexpr std::string_view kNoActiveMatch = "There is no active match.";
inline constexpr std::string_view kStorageUnavailable = "User replay storage is unavailable.";

// The match page's replay fields, kept on the shell, the running match and
// the few shell services the page's commands use.
struct ReplayPage {
    std::string& notice;       // the last command's refusal
    std::string& file_notice;  // the last save's or load's outcome
    std::vector<std::string>& saved;
    std::string& selected;
    bool& listed;                 // the folder was listed for the page's match
    std::uint64_t& page_session;  // the match the page shows
    bool& keyboard_play;
    // The running match's runtime (none without one), its shell session and
    // its app session (0 without one).
    desktop::HotseatRuntime* runtime = nullptr;
    std::uint64_t match_session = 0;
    std::uint32_t app_session = 0;
    // The replays folder (`action_replay_directory`), asked for each use.
    std::function<std::expected<std::filesystem::path, std::string>()> replays_folder;
    // Lets every held gameplay input go; runs the match audio pump.
    std::function<void()> release_held_inputs;
    std::function<void()> play_music_track;
};

// Sends a replay command; the refusal, or empty text, becomes `replay_notice`.
void store_runtime_text(const ReplayPage& page, std::uint8_t code, bool flag);
// Saves the current replay as "replay-{ms}-s{session}-{counter}.kxreplay".
void save_action_replay(const ReplayPage& page);
void save_action_replay(const ReplayPage& page, std::chrono::system_clock::time_point now);
// The storage folder's "replays", outside the original game data.
[[nodiscard]] std::expected<std::filesystem::path, std::string> action_replay_directory(
    std::expected<std::filesystem::path, std::string> storage, const std::vector<std::filesystem::path>& data_roots);
void refresh_saved_replays(const ReplayPage& page);

// "replay-{}-s{}-{}": milliseconds since the epoch (at least 13 digits, 0
// before it), the session, the counter modulo 10000 in 4 digits.
std::string replay_file_stem(std::chrono::system_clock::time_point now, std::uint32_t session,
                             std::uint64_t counter);
// The process-wide save counter; each save that names a file takes one value.
std::atomic<std::uint64_t>& replay_save_counter();

}  // namespace kx::client::action_replay
