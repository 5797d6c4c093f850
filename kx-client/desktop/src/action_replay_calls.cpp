// The match page's replay fields and the shell's services, as the action
// replay's page commands take them.
#include "kx/client/action_replay/page_commands.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/match_runtime/hotseat_runtime.hpp"

namespace kx::client::desktop {

action_replay::ReplayPage DesktopShell::replay_page() {
    // Borrowed pointer, null when there is no match or the match has no runtime.
    // remove_running_match resets active_match, so a page built before that must not be used after
    // it.
    HotseatRuntime* runtime = active_match ? active_match->runtime.get() : nullptr;
    const std::uint64_t session = active_match ? active_match->session : 0;
    // A missing match and a match without an app session both give 0. The cast keeps only the low
    // 32 bits of the session number.
    const std::uint32_t app = active_match && active_match->app_session
                                  ? static_cast<std::uint32_t>(*active_match->app_session)
                                  : 0;
    // Runs the folder lookup when it is called, not while the page is built. Like the two lambdas
    // in the initializer below it captures this, so the page must not outlive the shell.
    const auto folder = [this] {
        return action_replay::action_replay_directory(user_storage_dir(action_replay::kStorageUnavailable),
                                                      original_data_roots());
    };
    return action_replay::ReplayPage{.notice = replay_notice,
                                     .file_notice = replay_file_notice,
                                     .saved = saved_replays,
                                     .selected = selected_replay,
                                     .listed = saved_replays_listed,
                                     .page_session = replay_page_session,
                                     .keyboard_play = keyboard_play,
                                     .runtime = runtime,
                                     .match_session = session,
                                     .app_session = app,
                                     .replays_folder = folder,
                                     .release_held_inputs = [this] { release_held_inputs(); },
                                     .play_music_track = [this] { play_music_track(); }};
}

}  // namespace kx::client::desktop
