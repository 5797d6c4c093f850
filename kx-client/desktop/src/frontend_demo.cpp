// The automatic demonstration's frame step, its start and its stop.
#include "kx/client/desktop/frontend_demo.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <fmt/format.h>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/setup_calls.hpp"
#include "kx/client/setup/demo_setup.hpp"
#include "kx/client/setup/match_launch.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/style.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/label.hpp"

namespace kx::client::frontend {

namespace {

using desktop::DesktopShell;
using desktop::ShellPage;

// The hub's idle time is counted frame by frame until it is long enough; then the player's
// frontend is saved, a computer match is set up, and later frames carry it through state 1 (data
// and terrain work), state 2 (match preparation) and state 3 (match on screen). The saved snapshot
// marks a demonstration as on, and the stop does nothing more than drop the seed without one. A
// match that expires or reaches its results is stopped and followed by a new demonstration in the
// same frame. Losing focus or changing the game data stops the demonstration and ends the frame.
constexpr double kShortestWait = 0.01;
constexpr ui::Duration kWaitingRepaint{0, 20'000'000};
constexpr std::string_view kUnavailable = "Automatic demonstration unavailable: {}";
constexpr std::string_view kStopped = "Automatic demonstration stopped: {}";
constexpr std::string_view kDefaultTerrain = "Data/land.dat";

// Splits the value into whole seconds and nanoseconds: 2.25 becomes 2 and 250'000'000. The value
// must not be negative, because the whole part is converted to an unsigned integer; the caller
// passes at least kShortestWait.
ui::Duration seconds(double s) {
    const auto whole = static_cast<std::uint64_t>(s);
    return ui::Duration{whole, static_cast<std::uint32_t>((s - static_cast<double>(whole)) * 1e9)};
}

// How long the hub must stay idle. TARVOLD_DEMO_IDLE_SECONDS shortens it for
// the program's own windowed tests; anything but a positive number keeps the
// usual wait.
double demo_idle_seconds() {
    // The variable is read once, on the first call; a later change to the environment has no
    // effect.
    static const double idle = [] {
        const char* text = std::getenv("TARVOLD_DEMO_IDLE_SECONDS");
        if (text == nullptr) return kDemoIdleSeconds;
        char* end = nullptr;
        const double value = std::strtod(text, &end);
        // The whole text must be a number: "2.5" counts, while "2.5s" leaves end on the s and an
        // empty text leaves it at the start. strtod also reads "inf" and "nan", which isfinite
        // turns away.
        return end != text && *end == '\0' && std::isfinite(value) && value > 0.0 ? value : kDemoIdleSeconds;
    }();
    return idle;
}

DataIdentity current_data(const DesktopShell& shell) { return {shell.data_directory, shell.folder_choice_count}; }

// Serves two callers: running ends the demonstration on a change, and the stop uses it to decide
// whether the saved terrain still belongs to the data in use.
bool data_changed(const DesktopShell& shell, const DemoSnapshot& snapshot) {
    return shell.data_folder != snapshot.folder || current_data(shell) != snapshot.data;
}

// The home screen sits idle: focused, nothing running, the data and artwork
// in place and no modal or page over it.
bool idle_conditions(const DesktopShell& shell, bool focused) {
    // One frame that fails a condition makes automatic_demonstration drop the idle count, so the
    // conditions must hold without a break for the whole wait.
    const HomeFlags& home = shell.frontend.home;
    return shell.shell.page == ShellPage::Home && focused && shell.source_worker.idle() && !shell.data_job_running &&
           !shell.match_preparation && !shell.active_match && shell.data_directory &&
           !shell.frontend.panel.menu_images.empty() && shell.open_dialog == desktop::kNoDialog && !home.about_open &&
           !home.help_open && !home.help_at_start && !shell.folder_pick_pending;
}

void stop_with(DesktopShell& shell, std::string_view form, const std::string& reason) {
    // The stop comes first because it can write status_message itself; the reason given here has
    // to be the text that remains.
    stop_frontend_demo(shell);
    shell.status_message = fmt::format(fmt::runtime(form), reason);
}

// The frontend is saved before the builder replaces it, so that a builder
// that fails halfway is undone by the stop.
std::expected<void, std::string> begin_demo(DesktopShell& shell) {
    // The seed is fetched before anything is saved or changed, so a clock error leaves nothing to
    // undo.
    auto seed = frontend_clock_word(shell);
    if (!seed) return std::unexpected(std::move(seed.error()));
    save_demo_snapshot(shell);
    if (auto built = frontend::build_demo_match_setup(shell, *seed); !built) return built;
    DemoState& d = shell.frontend.demo;
    // The seed stays pending until the match page appears or the demonstration stops.
    d.pending_seed = *seed;
    d.state = 1;
    shell.pending_frontend_restore = true;
    return {};
}

void waiting_screen(ui::Ui& root) {
    root.painter().rect_filled(root.max_rect(), ui::CornerRadius{}, root.style().panel_fill);
    ui::UiOptions options;
    options.id = ui::Id::from_text("central-panel");
    options.max_rect = root.max_rect().shrink(8.0f);
    ui::Ui panel = root.new_child(options);
    ui::WidgetText title("Preparing computer demonstration");
    title.size = 22.0f;
    ui::Label(std::move(title)).ui(panel);
    ui::Label(ui::WidgetText("Press a key, move the pointer or use your controller to return to the menu.")).ui(panel);
    // Without this request an untouched window might draw no further frame, and prepare, which
    // does the polling, would not run again.
    root.ctx().request_repaint_after(kWaitingRepaint);
}

enum class Next : std::uint8_t { Continue, EndFrame };

// States 1 and 2; the waiting screen ends the frame while they last.
Next prepare(DesktopShell& shell, ui::Ui& root) {
    DemoState& d = shell.frontend.demo;
    const ui::Context& ctx = root.ctx();
    if (d.state == 1) {
        // A frame that ends in the waiting screen does not reach the router's later steps, so the
        // jobs are polled here.
        shell.services->poll_data_jobs(shell, ctx);
        if (shell.source_worker.idle() && !shell.data_job_running && !shell.setup_regenerating()) {
            // Finished work does not prove that the demonstration's terrain arrived. If another
            // terrain file is still named, the work failed and status_message is passed on as the
            // reason.
            if (shell.file_names.scene_terrain != kDemoTerrainFile) {
                stop_with(shell, kUnavailable, shell.status_message);
                return Next::Continue;
            }
            // After a successful request control falls into the state 2 block below in the same
            // frame.
            d.state = 2;
            if (auto started = desktop::request_match_start(shell); !started) {
                stop_with(shell, kUnavailable, started.error());
                return Next::Continue;
            }
        }
    }
    if (d.state == 2) {
        // The tick can move the shell to the match page, which is why the page is read again right
        // after it.
        if (shell.shell.page != ShellPage::Match) shell.services->hotseat_tick(shell, ctx);
        // This test comes before the one for match_preparation: on the match page a missing
        // preparation is no failure. Continue lets the router draw the match in this same frame.
        if (shell.shell.page == ShellPage::Match) {
            d.pending_seed.reset();
            d.state = 3;
            return Next::Continue;
        }
        // Neither a match page nor a preparation is left, so the preparation ended without a
        // match.
        if (!shell.match_preparation) {
            stop_with(shell, kUnavailable, shell.setup_notice);
            return Next::Continue;
        }
    }
    waiting_screen(root);
    return Next::EndFrame;
}

Next next_demo(DesktopShell& shell, ui::Ui& root) {
    // The stop puts the player's own frontend back before begin_demo saves it again. Without it
    // the next snapshot would hold the demonstration's setup.
    stop_frontend_demo(shell);
    if (auto started = begin_demo(shell); !started) {
        stop_with(shell, kStopped, started.error());
        return Next::Continue;
    }
    return prepare(shell, root);
}

Next running(DesktopShell& shell, ui::Ui& root, bool focused) {
    DemoState& d = shell.frontend.demo;
    // The snapshot is dereferenced unchecked; automatic_demonstration calls this only once one
    // exists.
    if (!focused || data_changed(shell, *d.snapshot)) {
        stop_frontend_demo(shell);
        return Next::EndFrame;
    }
    if (d.state == 1 || d.state == 2) return prepare(shell, root);
    const ShellPage page = shell.shell.page;
    // On the match page the match plays until it expires. Results, or an expired match on another
    // page, lead to the next demonstration; an unexpired match on another page means the
    // demonstration was left, so it stops.
    if (shell.active_match) {
        const bool expired = shell.active_match->runtime->frontend_demo_expired();
        if (page == ShellPage::Match) return expired ? next_demo(shell, root) : Next::Continue;
        if (page == ShellPage::Results || expired) return next_demo(shell, root);
        stop_frontend_demo(shell);
        return Next::Continue;
    }
    if (page == ShellPage::Match) return Next::Continue;
    if (page == ShellPage::Results) return next_demo(shell, root);
    stop_frontend_demo(shell);
    return Next::Continue;
}

}  // namespace

// Accepts 0 to 4294967295. Both -1 and 4294967296 give an error instead of wrapping to another
// seed.
std::expected<std::uint32_t, std::string> frontend_clock_word(std::int64_t s) {
    if (s < 0)
        return std::unexpected(
            std::string("The frontend clock is outside the supported epoch. Previous terrain retained."));
    if (s > std::int64_t{std::numeric_limits<std::uint32_t>::max()})
        return std::unexpected(std::string("The frontend clock exceeds its 32-bit word. Previous terrain retained."));
    return static_cast<std::uint32_t>(s);
}

std::expected<std::uint32_t, std::string> frontend_clock_word(const DesktopShell& shell) {
    // A wall_clock that is set replaces the system clock, and its value passes the same range
    // check.
    if (shell.frontend.demo.wall_clock) return frontend_clock_word(shell.frontend.demo.wall_clock());
    // floor rounds towards the past, so half a second before the epoch is -1 and refused, where
    // truncation would give 0.
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return frontend_clock_word(std::chrono::floor<std::chrono::seconds>(since).count());
}

void save_demo_snapshot(DesktopShell& shell) {
    // Must run before the builder changes the shell. The folder and data identity are kept beside
    // the setup so that the stop can tell whether the terrain may be put back.
    auto snapshot = std::make_shared<DemoSnapshot>();
    snapshot->setup = shell.shell;
    snapshot->options = shell.match_options;
    snapshot->flags = shell.frontend.setup;
    snapshot->terrain_file = shell.file_names.scene_terrain;
    snapshot->preview = shell.terrain.preview;
    snapshot->folder = shell.data_folder;
    snapshot->data = current_data(shell);
    shell.frontend.demo.snapshot = std::move(snapshot);
}

std::expected<void, std::string> build_demo_match_setup(DesktopShell& shell, std::uint32_t seed) {
    if (shell.frontend.demo.build_setup) return shell.frontend.demo.build_setup(shell, seed);
    return desktop::build_demo_match_setup(shell, seed);
}

bool automatic_demonstration(DesktopShell& shell, ui::Ui& root) {
    DemoState& d = shell.frontend.demo;
    const ui::Context& ctx = root.ctx();
    double now = 0.0;
    bool focused = true;
    ctx.with_input([&](ui::InputState& input) {
        now = input.time;
        focused = input.focused;
    });
    // The stop has no context to read the time from, so it takes this value as the start of the
    // next idle count.
    d.last_time = now;
    if (!d.snapshot) {
        if (!idle_conditions(shell, focused)) {
            d.idle_since.reset();
            return false;
        }
        if (!d.idle_since) d.idle_since = now;
        // With a wait of 30 seconds and an idle start at 100, the start is due at 130; a frame at
        // 112 asks for the next repaint in 18 seconds. An idle hub may get no input to wake it.
        const double due = *d.idle_since + demo_idle_seconds();
        if (now < due) {
            ctx.request_repaint_after(seconds(std::max(kShortestWait, due - now)));
            return false;
        }
        if (auto started = begin_demo(shell); !started) {
            stop_frontend_demo(shell);
            // Counting again from now puts a whole wait before the next try; otherwise the failed
            // start would be repeated on the next frame.
            d.idle_since = now;
            shell.status_message = fmt::format(fmt::runtime(kUnavailable), started.error());
            return false;
        }
    }
    return running(shell, root, focused) == Next::EndFrame;
}

void stop_frontend_demo(DesktopShell& shell) {
    DemoState& d = shell.frontend.demo;
    d.pending_seed.reset();
    // The snapshot is taken out before any other step, so a stop called again meanwhile returns at
    // once, and the local pointer keeps the saved values alive to the end.
    const std::shared_ptr<DemoSnapshot> snapshot = std::exchange(d.snapshot, nullptr);
    if (!snapshot) return;
    shell.services->cancel_match_preparation(shell);
    if (shell.shell.page == ShellPage::Setup && shell.setup_regenerating())
        shell.services->cancel_terrain_regeneration(shell);
    if (!shell.source_worker.idle()) shell.source_worker.cancel();
    const ShellPage page = shell.shell.page;
    if (page == ShellPage::Match || page == ShellPage::Results) {
        if (auto back = shell.shell.back(); !back) shell.status_message = shell::shell_error_string(back.error());
    }
    // The demonstration's match goes with it, so that the next match can start.
    shell.remove_running_match();
    // The page is read anew, since back() may just have changed it; the saved setup is restored
    // only on the Setup page.
    if (shell.shell.page == ShellPage::Setup) {
        if (auto restored = shell.shell.restore_frontend_snapshot(snapshot->setup); !restored)
            shell.status_message = std::move(restored.error());
    }
    const bool same_data = !data_changed(shell, *snapshot);
    shell.match_options = snapshot->options;
    shell.frontend.setup = snapshot->flags;
    // A terrain file and preview from other game data must not come back, so changed data gets the
    // default terrain name and an empty preview.
    if (same_data) {
        shell.file_names.scene_terrain = snapshot->terrain_file;
        shell.terrain.preview = snapshot->preview;
    } else {
        shell.file_names.scene_terrain = std::string(kDefaultTerrain);
        shell.terrain.preview = {};
    }
    d.state = 0;
    // The idle count starts over at the last frame's time, so a stopped demonstration does not
    // return before another full wait.
    d.idle_since = d.last_time;
    shell.pending_frontend_restore = false;
    shell.frontend.home.focus = 0;
}

}  // namespace kx::client::frontend
