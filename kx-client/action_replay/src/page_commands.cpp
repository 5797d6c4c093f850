// The match page's replay commands: they touch only the page's fields, the
// running match's runtime and the replays folder.
#include "kx/client/action_replay/page_commands.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "kx/base/utf8.hpp"
#include "kx/client/action_replay/commands.hpp"
#include "kx/client/action_replay/storage.hpp"
#include "kx/client/preferences/storage.hpp"
#include "kx/client/match_runtime/hotseat_runtime.hpp"

namespace kx::client::action_replay {

// Turns the match page's replay commands into runtime calls and replay files, and reports each
// outcome as text in the page instead of a return value. Runtime commands answer in notice, saves
// in file_notice. A save exports, writes, selects the new name and then relists the folder, an
// order the selection depends on. The page arrives by const reference yet its fields are assigned,
// so const does not mean the page stays unchanged. The save counter is one atomic shared by the
// whole process, starting at 0.
std::atomic<std::uint64_t>& replay_save_counter() {
    static std::atomic<std::uint64_t> counter{0};
    return counter;
}

// Session 2 with counter 10007 at 1700000000000 ms gives replay-1700000000000-s2-0007: the counter
// wraps at 10000, so the time and session must tell later names apart.
std::string replay_file_stem(std::chrono::system_clock::time_point now, std::uint32_t session,
                             std::uint64_t counter) {
    const auto since = now.time_since_epoch();
    // A clock before the epoch counts as 0, which keeps a minus sign out of the padded number.
    const std::int64_t ms =
        since.count() < 0 ? 0 : std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    return fmt::format("replay-{:013}-s{}-{:04}", ms, session, counter % 10000);
}

void store_runtime_text(const ReplayPage& page, std::uint8_t code, bool flag) {
    desktop::HotseatRuntime* runtime = page.runtime;
    if (runtime == nullptr) return;
    // Only opening clears the file notice; a save's result stays readable through the other
    // commands.
    if (code == command::kOpen) page.file_notice.clear();
    auto answered = runtime->action_replay_command(code, flag);
    // Success empties the notice, so an earlier error does not linger.
    page.notice = answered ? std::string() : std::move(answered.error());
    if (runtime->action_replay_status().shown) {
        // No gameplay control stays held, nor the Control kelbo mode on,
        // while the replay runs.
        page.release_held_inputs();
        page.keyboard_play = false;
    }
    // Runs after a refused command too, not only while a replay is shown.
    page.play_music_track();
}

std::expected<std::filesystem::path, std::string> action_replay_directory(
    std::expected<std::filesystem::path, std::string> storage, const std::vector<std::filesystem::path>& data_roots) {
    if (!storage) return std::unexpected(std::move(storage.error()));
    std::filesystem::path folder = *storage / "replays";
    // The path is only computed and checked here; the folder is not created.
    if (auto outside = desktop::check_outside_game_data(folder, data_roots); !outside)
        return std::unexpected(outside.error().text);
    return folder;
}

void save_action_replay(const ReplayPage& page) { save_action_replay(page, std::chrono::system_clock::now()); }

void save_action_replay(const ReplayPage& page, std::chrono::system_clock::time_point now) {
    desktop::HotseatRuntime* runtime = page.runtime;
    if (runtime == nullptr) {
        page.file_notice = std::string(kNoActiveMatch);
        return;
    }
    // Every refusal returns before the selection or the list is touched.
    const auto refused = [&](const std::string& text) {
        page.file_notice = fmt::format("Could not save replay: {}", text);
    };
    auto bytes = runtime->export_action_replay_bytes();
    if (!bytes) return refused(bytes.error());
    // The number is taken after the export succeeds, but a failed write still uses it up.
    const std::string stem = replay_file_stem(now, page.app_session, replay_save_counter().fetch_add(1));
    auto folder = page.replays_folder();
    if (!folder) return refused(folder.error());
    auto saved = storage::save_replay(*folder, stem, *bytes);
    if (!saved) return refused(saved.error());
    std::string name = saved->filename().string();
    if (name.empty() || name == "." || name == ".." || !base::utf8_valid(name))
        name = stem + std::string(storage::kReplayExtension);
    // Selected before the refresh, which keeps a selection only if the new list contains it.
    page.selected = name;
    refresh_saved_replays(page);
    page.file_notice = fmt::format("Saved replay: {}", name);
}

void refresh_saved_replays(const ReplayPage& page) {
    // Set before the listing is tried, so a failed attempt counts as listed too.
    page.listed = true;
    auto folder = page.replays_folder();
    auto names = folder ? storage::list_replays(*folder) : std::unexpected(folder.error());
    if (!names) {
        page.saved.clear();
        page.selected.clear();
        return;
    }
    page.saved = std::move(*names);
    const auto& list = page.saved;
    // A selection that has vanished falls back to the first name, or to empty when there are none.
    if (std::find(list.begin(), list.end(), page.selected) == list.end())
        page.selected = list.empty() ? std::string() : list.front();
}

}  // namespace kx::client::action_replay
