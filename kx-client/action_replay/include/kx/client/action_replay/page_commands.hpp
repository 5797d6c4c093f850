// How the match page reaches the running match's action replay: a command
// sent with its answer kept as the page's notice, the current replay saved
// under a generated name in the user's "replays" folder, and that folder
// listed with the page's selection kept valid. The page's fields live on
// the shell (`replay_notice`, `replay_file_notice`, `saved_replays`,
// `selected_replay`, `saved_replays_listed`).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

namespace kx::client::desktop {
class DesktopShell;
}

namespace kx::client::action_replay {

inline constexpr std::string_view kNoActiveMatch = "There is no active match.";
inline constexpr std::string_view kStorageUnavailable = "User replay storage is unavailable.";

// Sends a replay command; the refusal, or empty text, becomes `replay_notice`.
void store_runtime_text(desktop::DesktopShell& shell, std::uint8_t code, bool flag);
// Saves the current replay as "replay-{ms}-s{session}-{counter}.kxreplay".
void save_action_replay(desktop::DesktopShell& shell);
void save_action_replay(desktop::DesktopShell& shell, std::chrono::system_clock::time_point now);
// The storage folder's "replays", outside the original game data.
[[nodiscard]] std::expected<std::filesystem::path, std::string> action_replay_directory(
    const desktop::DesktopShell& shell);
void refresh_saved_replays(desktop::DesktopShell& shell);

// "replay-{}-s{}-{}": milliseconds since the epoch (at least 13 digits, 0
// before it), the session, the counter modulo 10000 in 4 digits.
std::string replay_file_stem(std::chrono::system_clock::time_point now, std::uint32_t session,
                             std::uint64_t counter);
// The process-wide save counter; each save that names a file takes one value.
std::atomic<std::uint64_t>& replay_save_counter();

}  // namespace kx::client::action_replay
