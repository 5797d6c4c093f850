// The match page's replay commands over the shell: they touch only the
// page's five fields, the running match's runtime and the replays folder.
#include "kx/client/action_replay/page_commands.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "kx/base/utf8.hpp"
#include "kx/client/action_replay/commands.hpp"
#include "kx/client/action_replay/storage.hpp"
#include "kx/client/desktop/desktop_shell.hpp"

namespace kx::client::action_replay {

namespace {

desktop::HotseatRuntime* running(desktop::DesktopShell& shell) {
    return shell.active_match ? shell.active_match->runtime.get() : nullptr;
}

std::uint32_t session_of(const desktop::DesktopShell& shell) {
    if (!shell.active_match || !shell.active_match->app_session) return 0;
    return static_cast<std::uint32_t>(*shell.active_match->app_session);
}

}  // namespace

std::atomic<std::uint64_t>& replay_save_counter() {
    static std::atomic<std::uint64_t> counter{0};
    return counter;
}

std::string replay_file_stem(std::chrono::system_clock::time_point now, std::uint32_t session,
                             std::uint64_t counter) {
    const auto since = now.time_since_epoch();
    const std::int64_t ms =
        since.count() < 0 ? 0 : std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    return fmt::format("replay-{:013}-s{}-{:04}", ms, session, counter % 10000);
}

void store_runtime_text(desktop::DesktopShell& shell, std::uint8_t code, bool flag) {
    desktop::HotseatRuntime* runtime = running(shell);
    if (runtime == nullptr) return;
    if (code == command::kOpen) shell.replay_file_notice.clear();
    auto answered = runtime->action_replay_command(code, flag);
    shell.replay_notice = answered ? std::string() : std::move(answered.error());
    if (runtime->action_replay_status().shown) {
        // No gameplay control stays held, nor the Control kelbo mode on,
        // while the replay runs.
        shell.release_held_inputs();
        shell.keyboard_play = false;
    }
    shell.play_music_track();
}

std::expected<std::filesystem::path, std::string> action_replay_directory(const desktop::DesktopShell& shell) {
    auto storage = shell.user_storage_dir(kStorageUnavailable);
    if (!storage) return std::unexpected(std::move(storage.error()));
    std::filesystem::path folder = *storage / "replays";
    if (auto outside = desktop::check_outside_game_data(folder, shell.original_data_roots()); !outside)
        return std::unexpected(outside.error().text);
    return folder;
}

void save_action_replay(desktop::DesktopShell& shell) { save_action_replay(shell, std::chrono::system_clock::now()); }

void save_action_replay(desktop::DesktopShell& shell, std::chrono::system_clock::time_point now) {
    desktop::HotseatRuntime* runtime = running(shell);
    if (runtime == nullptr) {
        shell.replay_file_notice = std::string(kNoActiveMatch);
        return;
    }
    const auto refused = [&](const std::string& text) {
        shell.replay_file_notice = fmt::format("Could not save replay: {}", text);
    };
    auto bytes = runtime->export_action_replay_bytes();
    if (!bytes) return refused(bytes.error());
    const std::string stem = replay_file_stem(now, session_of(shell), replay_save_counter().fetch_add(1));
    auto folder = action_replay_directory(shell);
    if (!folder) return refused(folder.error());
    auto saved = storage::save_replay(*folder, stem, *bytes);
    if (!saved) return refused(saved.error());
    std::string name = saved->filename().string();
    if (name.empty() || name == "." || name == ".." || !base::utf8_valid(name))
        name = stem + std::string(storage::kReplayExtension);
    shell.selected_replay = name;
    refresh_saved_replays(shell);
    shell.replay_file_notice = fmt::format("Saved replay: {}", name);
}

void refresh_saved_replays(desktop::DesktopShell& shell) {
    shell.saved_replays_listed = true;
    auto folder = action_replay_directory(shell);
    auto names = folder ? storage::list_replays(*folder) : std::unexpected(folder.error());
    if (!names) {
        shell.saved_replays.clear();
        shell.selected_replay.clear();
        return;
    }
    shell.saved_replays = std::move(*names);
    const auto& list = shell.saved_replays;
    if (std::find(list.begin(), list.end(), shell.selected_replay) == list.end())
        shell.selected_replay = list.empty() ? std::string() : list.front();
}

}  // namespace kx::client::action_replay
