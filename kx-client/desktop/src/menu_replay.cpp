// A saved replay played from the menus. The menus hold no match, and a
// replay re-simulates only beside the match it was recorded in, so the
// setup is started at the file's seed and the file handed to that match
// once it is installed: the match tells a file of the same setup and data
// folder from a foreign one. Whether the file's match had a typed seed is
// part of its configuration but not of the file's header, so the match is
// started without a typed seed first, and once more with one when the file
// differs from it in its configuration. A refusal, at the start or at
// the hand-over, brings the menu back where it was with the text. The
// match is only the replay's stage: once the replay ends, however it ends,
// the match is given up and the menus come back with how it ended.
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "kx/client/action_replay/owner.hpp"
#include "kx/client/hotseat_match/runtime/replay_execution.hpp"
#include "kx/client/action_replay/page_commands.hpp"
#include "kx/client/action_replay/saved_replays_menu.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/setup_calls.hpp"

namespace kx::client::desktop {

namespace {

constexpr shell::Destination kMenuReplayPlay = 0;
constexpr shell::Destination kMenuReplayLibrary = 2;
constexpr int kMenuReplayBackSteps = 4;
// The start of the running match's refusal of a file whose identity agrees
// with its own in version, profile and seed, and differs in the match
// configuration (and maybe in the resources after it).
constexpr std::string_view kMenuReplayConfigurationMismatch = "Incompatible replay: mismatch in match configuration";

std::string menu_replay_refusal(const std::string& name, const std::string& text) {
    return fmt::format("Could not load {}: {}", name, text);
}

// The menus hold no live match to return to: a replay that ended tells
// how, in the menus' words.
std::string menu_replay_outcome(const std::string& name, std::string_view caption) {
    if (caption == action_replay::kFinished) return fmt::format("Replay {} played to its end.", name);
    if (caption == action_replay::kReturned || caption.empty()) return fmt::format("Replay {} stopped.", name);
    return fmt::format("Replay {} stopped: {}", name, caption);
}

// Back through the setup to Home, then to the Library the chooser was on,
// with the menu's screens as they were.
void return_to_menu_replay_origin(DesktopShell& shell, const DesktopShell::MenuReplay& pending) {
    shell.remove_running_match();
    for (int step = 0; step < kMenuReplayBackSteps && shell.shell.page != ShellPage::Home; ++step) {
        if (auto back = shell.shell.back(); !back) break;
    }
    if (pending.origin == ShellPage::Resources && shell.shell.page == ShellPage::Home)
        (void)shell.shell.enter(kMenuReplayLibrary);
    shell.menu.stack = pending.menu_stack;
}

}  // namespace

void DesktopShell::play_menu_replay(const std::string& name) {
    auto file = action_replay::read_saved_replay(replay_page(), name);
    if (!file) {
        replay_file_notice = std::move(file.error());
        return;
    }
    if (menu_replay || match_preparation || active_match) {
        replay_file_notice = menu_replay_refusal(name, "Return to setup before starting another match.");
        return;
    }
    menu_replay_seed_text = shell.seed_text;
    if (start_menu_replay(MenuReplay{name, file->bytes, shell.page, menu.stack}, file->header.seed)) {
        replay_notice.clear();
        replay_file_notice.clear();
    }
}

bool DesktopShell::start_menu_replay(MenuReplay pending, std::uint32_t seed) {
    if (shell.page == ShellPage::Resources) (void)shell.back();
    std::expected<void, std::string> started;
    if (auto entered = shell.enter(kMenuReplayPlay); !entered) {
        started = std::unexpected(shell::shell_error_string(entered.error()));
    } else if (auto setup = shell.hotseat(); !setup) {
        started = std::unexpected(shell::shell_error_string(setup.error()));
    } else {
        // Without a typed seed the start plays the file's in place of the
        // stored one; typed, the seed is the setup's own.
        shell.seed_text = pending.typed_seed ? std::to_string(seed) : std::string();
        menu_replay_seed = pending.typed_seed ? std::nullopt : std::optional(seed);
        started = request_match_start(*this);
    }
    if (!started) {
        menu_replay_seed.reset();
        shell.seed_text = std::exchange(menu_replay_seed_text, std::string());
        return_to_menu_replay_origin(*this, pending);
        replay_file_notice = menu_replay_refusal(pending.name, started.error());
        return false;
    }
    menu_replay = std::move(pending);
    return true;
}

void DesktopShell::saved_replays_menu(ui::Ui& region, bool relist) {
    if (relist) saved_replays_listed = false;
    if (auto chosen = action_replay::saved_replays_menu(replay_page(), region)) play_menu_replay(*chosen);
}

void DesktopShell::hand_over_menu_replay() {
    if (!menu_replay || match_preparation) return;
    MenuReplay pending = *std::exchange(menu_replay, std::nullopt);
    menu_replay_seed.reset();
    if (!active_match || !active_match->runtime) {
        const std::string reason = setup_notice.empty() ? std::string("The match did not start.") : setup_notice;
        shell.seed_text = std::exchange(menu_replay_seed_text, std::string());
        return_to_menu_replay_origin(*this, pending);
        replay_file_notice = menu_replay_refusal(pending.name, reason);
        return;
    }
    HotseatRuntime& runtime = *active_match->runtime;
    if (auto loaded = runtime.load_action_replay_bytes(*pending.bytes); !loaded) {
        return_to_menu_replay_origin(*this, pending);
        // A file whose match was started from a typed seed differs from the
        // match started without one in its configuration: the typed start
        // tells whether that was all.
        if (!pending.typed_seed && loaded.error().starts_with(kMenuReplayConfigurationMismatch)) {
            pending.typed_seed = true;
            const std::uint32_t seed = action_replay::replay_file_header(*pending.bytes).seed;
            (void)start_menu_replay(std::move(pending), seed);
            return;
        }
        shell.seed_text = std::exchange(menu_replay_seed_text, std::string());
        replay_file_notice = menu_replay_refusal(pending.name, loaded.error());
        return;
    }
    // The setup keeps the seed the user typed; the match plays the file's.
    shell.seed_text = std::exchange(menu_replay_seed_text, std::string());
    // The match page shows this load's outcome, not a fresh page's.
    replay_page_session = active_match->session;
    replay_notice.clear();
    replay_file_notice = fmt::format("Loaded replay: {}", pending.name);
    if (runtime.action_replay_status().shown) {
        release_held_inputs();
        keyboard_play = false;
    }
    play_music_track();
    playing_menu_replay = std::move(pending);
}

void DesktopShell::end_menu_replay() {
    if (!playing_menu_replay || menu_replay) return;
    if (active_match && active_match->runtime && active_match->runtime->action_replay_status().shown) return;
    const MenuReplay played = *std::exchange(playing_menu_replay, std::nullopt);
    const std::string outcome =
        active_match && active_match->runtime ? active_match->runtime->action_replay_status().text : std::string();
    return_to_menu_replay_origin(*this, played);
    replay_notice.clear();
    replay_file_notice = menu_replay_outcome(played.name, outcome);
    play_music_track();
}

}  // namespace kx::client::desktop
