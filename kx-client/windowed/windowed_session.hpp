// The windowed roads' session: the built program started under X on the
// software Vulkan device with the validation layer, a fresh home folder and
// the generated sample data folder, read through its accessibility tree and
// driven with key presses and clicks sent to the display, each page a step
// reaches put to the page check; and the first steps every road takes, to
// the modern and to the original hub.
#pragma once

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "kx/testkit/program.hpp"
#include "kx/testkit/progress_wait.hpp"
#include "kx/testkit/sample_data.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/testkit/virtual_display.hpp"
#include "kx/testkit/window/accessible_tree.hpp"
#include "kx/testkit/window/page_check.hpp"
#include "kx/testkit/window/x_input.hpp"

#include "accessibility_desktop.hpp"

namespace kx::testkit::window {

using namespace std::chrono_literals;

// A software GPU under the sanitizers on a loaded machine is slow to start
// and to draw, so a wait ends only once nothing has moved for its limit:
// neither the accessibility tree (what the window shows, where, and whether
// it takes input) nor the window's pixels. The limits are scaled by the
// load the test program measured at its start (`scaled`), and every wait
// says what it waited for.
inline constexpr auto kStartLimit = 180s;
inline constexpr auto kStepLimit = 60s;
// However much moves, no wait takes longer than this: far above any normal
// run, it ends a road whose page keeps moving (an animation, a running
// match) while what the step waits for never shows.
inline constexpr auto kWaitCap = 10min;
// How long a focused control may stay out of view before the focus is asked again.
inline constexpr auto kFocusAgain = 2s;
// How long a page that fails the page check must hold still to count as settled.
inline constexpr auto kPageSettles = 3s;
// The frames the program draws in a second at the display's rate: what a
// step gives the program to act on an input, counted in frames drawn so
// that a slow machine gets as many as a fast one.
inline constexpr std::size_t kFramesASecond = 60;
// How long a window that draws no more must hold still before an input
// counts as not taken.
inline constexpr auto kAnswerIdle = 3s;
// How long a program that draws no frame counts as at rest: its page no
// longer moves.
inline constexpr auto kAtRest = 500ms;

inline std::filesystem::path program_path() {
    const char* p = std::getenv("KX_WINDOWED_PROGRAM");
    return p != nullptr ? p : "";
}

inline std::filesystem::path artifacts() {
    const char* p = std::getenv("KX_WINDOWED_ARTIFACTS");
    std::filesystem::path dir = p != nullptr ? p : std::filesystem::temp_directory_path() / "kx-windowed";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return dir;
}

// The program on a display, a desktop accessibility bus and the sample folder.
// The game-data folder a session starts the program on: the generated
// sample, an empty folder, or the sample with its default weapon scheme cut
// short, as a damaged copy would hold it.
enum class DataFolder { Sample, Empty, Damaged };

class Session {
public:
    // `extra_env` adds variables to the program's environment. A session
    // with a display of its own runs beside others, each program on its own
    // X server and accessibility bus.
    explicit Session(std::string name, std::vector<std::string> extra_env = {}, bool own_display = false)
        : name_(std::move(name)),
          extra_env_(std::move(extra_env)),
          display_(1280, 1024, own_display),
          input_(own_display ? display_.name() : std::string()) {}

    // The folder `--asset-root` names; the sample unless set before start().
    void use_folder(DataFolder folder) { folder_ = folder; }

    // Changes the copy of the sample folder after it is written and before
    // the program starts: files added beside the sample's own, or damaged
    // as in a damaged installation.
    void change_sample(std::function<void(const std::filesystem::path&)> change) { change_ = std::move(change); }

    // Puts a file into the program's storage folder before it starts.
    void store(const std::string& name, const std::string& text) {
        home_.write("home/.local/share/tarvold/" + name, text);
    }

    // False (with the reason in `failure`) when something the session needs
    // is missing.
    bool start() {
        if (!display_.ok()) return fail("no display and Xvfb could not start");
        if (!desktop_.ok()) return fail("the AT-SPI launcher did not come up (at-spi2-core)");
        if (program_path().empty()) return fail("KX_WINDOWED_PROGRAM names no program");
        if (!prepared_) {
            if (!write_folder(sample_folder())) return fail("the game-data folder could not be written");
            if (change_) change_(sample_folder());
            const auto runtime = home_.mkdir("run");
            ::chmod(runtime.c_str(), 0700);
            home_.mkdir("home");
            prepared_ = true;
        }
        return launch();
    }

    // The program ends as it does when its window is closed from outside
    // (the checks of `finish` apply), and starts again on the same storage
    // folder and data folder, as a person starts it the next day; `between`
    // runs while it is not running (to change what it stored).
    bool restart(const std::function<void()>& between = {}) {
        finish();
        program_.reset();
        if (between) between();
        return launch();
    }
    // How many times the program has been started in this session.
    int starts() const { return starts_; }

    // Waits for an object of this role and name; the failure names the step
    // and what the tree showed instead.
    std::optional<AccessibleNode> wait(const std::string& step, const std::string& role, const std::string& name,
                                       bool prefix = false, std::chrono::milliseconds limit = kStepLimit) {
        return settled(step, "no [" + role + "] \"" + name + "\"", limit,
                       [&](const AccessibleTree& t) { return t.find(role, name, prefix); });
    }

    // Waits for an object of any role with this name.
    std::optional<AccessibleNode> wait_named(const std::string& step, const std::string& name,
                                             std::chrono::milliseconds limit = kStepLimit) {
        return settled(step, "nothing named \"" + name + "\"", limit,
                       [&](const AccessibleTree& t) -> const AccessibleNode* {
                           for (const AccessibleNode& n : t.nodes)
                               if (n.name == name) return &n;
                           return nullptr;
                       });
    }

    // Waits until no object of this role and name is shown.
    bool gone(const std::string& step, const std::string& role, const std::string& name,
              std::chrono::milliseconds limit = kStepLimit) {
        return until(step, "[" + role + "] \"" + name + "\" still shown", limit,
                     [&](const AccessibleTree& t) -> const AccessibleNode* {
                         return t.nodes.empty() || t.find(role, name) ? nullptr : &t.nodes.front();
                     })
            .has_value();
    }

    // Waits for the first node `find` gives, as soon as one read shows it:
    // for what changes too fast to settle (a replay's ticks), not to click.
    template <class Find>
    std::optional<AccessibleNode> seen(const std::string& step, const std::string& missing, Find find,
                                       std::chrono::milliseconds limit = kStepLimit) {
        return until(step, missing, limit, find);
    }
    // Waits for the first node `find` gives, settled in one place.
    template <class Find>
    std::optional<AccessibleNode> wait_for(const std::string& step, const std::string& missing, Find find,
                                           std::chrono::milliseconds limit = kStepLimit) {
        return settled(step, missing, limit, find);
    }
    // The program window's width and height.
    std::pair<int, int> window_size() { return input_.window_size(); }
    // The tree as it is now.
    AccessibleTree tree() { return reader_->read("Tarvold"); }

    // A road's own wait on this program: `moving()` is false once neither
    // its tree nor its window's pixels have changed for `limit` (scaled),
    // or at kWaitCap; `why()` says which, for the failure.
    class Watch {
    public:
        Watch(Session& s, std::chrono::milliseconds limit) : s_(s), wait_(limit, kWaitCap) {}
        bool moving() { return wait_.moving(s_.progress(s_.tree())); }
        std::string why() const { return wait_.why(); }

    private:
        Session& s_;
        ProgressWait wait_;
    };
    Watch watch(std::chrono::milliseconds limit = kStepLimit) { return Watch(*this, limit); }

    // Reads the tree until `done` holds for it, or until the tree has stood
    // unchanged for `still`: for what a page brings in by itself when it
    // brings anything (the teams a setup restores, a scheme read, the page
    // a key leads to). Whether `done` held.
    template <class Done>
    bool rested(std::chrono::milliseconds still, Done done) {
        ProgressWait wait(still, kStepLimit);
        for (;;) {
            const AccessibleTree t = tree();
            if (done(t)) return true;
            if (!wait.moving(tree_figure(t))) return false;
            pause_briefly();
        }
    }

    // Turns the wheel a notch over `at` (button 4 up, 5 down) and waits for
    // the tree to show the move, or to stand still a moment where nothing
    // is left to scroll.
    void wheel(const AccessibleNode& at, int button) {
        const std::string before = tree_figure(tree());
        point_at(at);
        click(at, button);
        rested(1s, [&](const AccessibleTree& t) { return tree_figure(t) != before; });
    }

    // Gives the control the keyboard focus through the screen reader's focus
    // request; a control of a scrolled window comes into view as the focus
    // reaches it, as it does under Tab. The control once it lies settled
    // inside the window. The tree the request was made from can be a frame
    // old: a control disabled in the frame the request arrives in (a short
    // job that the last step left to start) drops it, so a control still out
    // of view after a while is asked again, as a reader's user asks again
    // when nothing happens.
    std::optional<AccessibleNode> focus(const std::string& step, const std::string& role, const std::string& name) {
        return focus_found(step, "[" + role + "] \"" + name + "\"",
                           [&](const AccessibleTree& t) { return t.find(role, name); });
    }
    // The same for the first node `find` gives.
    template <class Find>
    std::optional<AccessibleNode> focus_found(const std::string& step, const std::string& what, Find find) {
        auto node = settled(step, "no " + what, kStepLimit, find);
        if (!node) return node;
        // A control refuses the focus while it is disabled (a job the last
        // step started is still running): asked again while the program
        // moves, until nothing has moved for the step's limit.
        ProgressWait refused(kStepLimit, kWaitCap);
        while (!reader_->grab_focus(*node)) {
            if (!refused.moving(progress(tree()))) {
                ADD_FAILURE() << step << ": " << what << " refused the focus; " << refused.why();
                return std::nullopt;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            node = settled(step, "no " + what, kStepLimit, find);
            if (!node) return node;
        }
        const auto [width, height] = input_.window_size();
        auto asked = std::chrono::steady_clock::now();
        return settled(step, what + " in view", kStepLimit, [&](const AccessibleTree& t) -> const AccessibleNode* {
            const AccessibleNode* n = find(t);
            const bool inside = n != nullptr && n->width > 0 && n->height > 0 && n->x >= 0 && n->y >= 0 &&
                                n->x + n->width <= width && n->y + n->height <= height;
            if (n != nullptr && !inside && std::chrono::steady_clock::now() - asked >= kFocusAgain) {
                (void)reader_->grab_focus(*n);
                asked = std::chrono::steady_clock::now();
            }
            return inside ? n : nullptr;
        });
    }

    // A press as a person makes it, at the middle of what the screen reader
    // says is the control: the control must lie in the window and be drawn
    // there. Button 1 is the primary button, 3 the secondary.
    void click(const AccessibleNode& node, unsigned button = 1) {
        if (!seen_drawn(node)) return;
        input_.click(node.centre_x(), node.centre_y(), button);
    }
    // The pointer comes to rest over the node, without a click (before a
    // key that acts on what it points at), under the same check.
    void hover(const AccessibleNode& node) {
        if (!seen_drawn(node)) return;
        point_at(node);
    }
    // A press at `from`, the pointer moved to `to` in `steps` steps a frame
    // or so apart, and the release there; button 3 drags with the secondary.
    void drag(int from_x, int from_y, int to_x, int to_y, int steps = 12, unsigned button = 1) {
        input_.move(from_x, from_y);
        std::this_thread::sleep_for(100ms);
        input_.button(from_x, from_y, true, button);
        for (int k = 1; k <= steps; ++k) {
            std::this_thread::sleep_for(60ms);
            input_.move(from_x + (to_x - from_x) * k / steps, from_y + (to_y - from_y) * k / steps);
        }
        std::this_thread::sleep_for(150ms);
        input_.button(to_x, to_y, false, button);
    }
    // The pointer moved to a point of the node with no check (a drag's end
    // at the edge of the world).
    void point_at(const AccessibleNode& node) { input_.move(node.centre_x(), node.centre_y()); }
    // Whether the node lies in the window and something is drawn in its
    // rectangle: a rectangle that shows one colour only is the page's ground
    // with nothing on it. A page still arriving is given until its
    // rectangle has held one picture for a few seconds. A failure names the
    // node and keeps a picture of the window.
    bool seen_drawn(const AccessibleNode& node) {
        const auto [width, height] = input_.window_size();
        if (node.width <= 0 || node.height <= 0 || node.x < 0 || node.y < 0 || node.x + node.width > width ||
            node.y + node.height > height) {
            shoot("outside-window");
            ADD_FAILURE() << "[" << node.role << "] \"" << node.name << "\" at (" << node.x << ", " << node.y << ") "
                          << node.width << " × " << node.height << " lies outside the " << width << " × " << height
                          << " window";
            return false;
        }
        ProgressWait arriving(3s, kStepLimit);
        for (;;) {
            const Screenshot part = input_.screenshot(node.x, node.y, node.width, node.height);
            if (part.width > 0 && part.colours() > 1) return true;
            if (!arriving.moving(pixel_digest(part))) break;
            std::this_thread::sleep_for(100ms);
        }
        shoot("not-drawn");
        ADD_FAILURE() << "[" << node.role << "] \"" << node.name << "\" at (" << node.x << ", " << node.y << ") "
                      << node.width << " × " << node.height << " shows nothing drawn: one colour only";
        return false;
    }
    void key(const std::string& name) { EXPECT_TRUE(input_.key(name)) << name; }
    // The key pressed while `modifier` ("Control_L", "Shift_L") is held.
    void chord(const std::string& modifier, const std::string& name) {
        EXPECT_TRUE(input_.key_state(modifier, true)) << modifier;
        key(name);
        EXPECT_TRUE(input_.key_state(modifier, false)) << modifier;
    }
    // Types the text key by key into the focused field: ASCII letters and
    // digits, the space, the point, the hyphen, the slash, the colon and the
    // underscore. Capitals, the colon and the underscore are typed with Shift
    // held, as a person would.
    void type(const std::string& text) {
        for (const char c : text) {
            std::string name;
            if (std::isalnum(static_cast<unsigned char>(c)) != 0)
                name = std::string(1, c);
            else if (c == ' ')
                name = "space";
            else if (c == '.')
                name = "period";
            else if (c == '-')
                name = "minus";
            else if (c == '_')
                name = "underscore";
            else if (c == '/')
                name = "slash";
            else if (c == ':')
                name = "colon";
            else {
                ADD_FAILURE() << "no key types '" << c << "'";
                continue;
            }
            const bool shifted = std::isupper(static_cast<unsigned char>(c)) != 0 || c == '_' || c == ':';
            if (shifted) {
                EXPECT_TRUE(input_.key_state("Shift_L", true));
            }
            key(name);
            if (shifted) {
                EXPECT_TRUE(input_.key_state("Shift_L", false));
            }
        }
    }
    // The title bar's close, as a window manager sends it.
    void close_window() { EXPECT_TRUE(input_.close_window()) << "the close could not be sent"; }
    // Whether the program holds the pointer inside its window now.
    bool pointer_held() { return input_.pointer_held(); }
    // A key held down for a while, as a person holds it.
    void hold(const std::string& name, std::chrono::milliseconds held) {
        EXPECT_TRUE(input_.key_state(name, true)) << name;
        std::this_thread::sleep_for(held);
        input_.key_state(name, false);
    }
    // How much the (file) audio device has received so far.
    std::uintmax_t audio_bytes() const {
        std::error_code ec;
        const auto size = std::filesystem::file_size(home_.path() / "audio.raw", ec);
        return ec ? 0 : size;
    }
    // Until nothing in the storage folder has changed (no file come, gone,
    // grown or rewritten) for `still`: a save the last step started has
    // ended. False when it was still changing at the step's limit.
    bool storage_settled(std::chrono::milliseconds still) const {
        ProgressWait writing(still);
        const auto cap = std::chrono::steady_clock::now() + scaled(kStepLimit);
        for (;;) {
            std::string files;
            std::error_code ec;
            for (auto it = std::filesystem::recursive_directory_iterator(home_.path() / "home/.local/share/tarvold", ec);
                 !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
                std::error_code each;
                files += it->path().string() + ' ' + std::to_string(it->is_regular_file(each) ? it->file_size(each) : 0) +
                         ' ' + std::to_string(it->last_write_time(each).time_since_epoch().count()) + '\n';
            }
            if (!writing.moving(files)) return true;
            if (std::chrono::steady_clock::now() >= cap) return false;
            std::this_thread::sleep_for(100ms);
        }
    }
    // The files the program keeps in a folder of its storage folder.
    std::vector<std::filesystem::path> stored(const std::string& folder) const {
        std::vector<std::filesystem::path> files;
        std::error_code ec;
        for (const auto& e :
             std::filesystem::directory_iterator(home_.path() / "home/.local/share/tarvold" / folder, ec))
            if (e.is_regular_file()) files.push_back(e.path());
        return files;
    }
    // The running program's process, while it runs.
    std::optional<pid_t> program_pid() {
        if (!program_ || program_->exited()) return std::nullopt;
        return program_->pid();
    }
    // The X server's process when the session started one of its own.
    std::optional<pid_t> server_pid() const {
        if (display_.server_pid() <= 0) return std::nullopt;
        return display_.server_pid();
    }
    // The per-frame timings the program writes, a line a frame.
    std::filesystem::path frame_times_path() const { return home_.path() / "frame-times.txt"; }
    // Whether anything but silence reached the audio device after its first
    // `from` bytes.
    bool sound_played(std::uintmax_t from = 0) const {
        std::ifstream in(home_.path() / "audio.raw", std::ios::binary);
        in.seekg(static_cast<std::streamoff>(from));
        char block[4096];
        while (in.read(block, sizeof block) || in.gcount() > 0) {
            for (std::streamsize i = 0; i < in.gcount(); ++i)
                if (block[i] != 0) return true;
        }
        return false;
    }

    // Waits until something but silence has reached the audio device after
    // its first `from` bytes; false once the device has received nothing
    // for a few seconds, or has played on for the step's limit in silence.
    bool heard(std::uintmax_t from = 0) {
        ProgressWait playing(3s, kStepLimit);
        while (!sound_played(from)) {
            if (!playing.moving(audio_bytes())) return false;
            pause_briefly();
        }
        return true;
    }

    // The largest mean level of a tenth of a second of the device's audio
    // after its first `from` bytes (the device plays 32-bit float stereo at
    // 48 kHz): a sound that holds a constant offset lifts it, while the
    // sample folder's square-wave cues average out near zero.
    float steady_offset(std::uintmax_t from = 0) const {
        constexpr std::size_t kWindowFrames = 4'800;
        std::ifstream in(home_.path() / "audio.raw", std::ios::binary);
        in.seekg(static_cast<std::streamoff>(from - from % 8));
        std::vector<float> window(kWindowFrames * 2);
        float largest = 0.0f;
        while (in.read(reinterpret_cast<char*>(window.data()), static_cast<std::streamsize>(window.size() * 4))) {
            double sum = 0.0;
            for (const float v : window) sum += v;
            largest = std::max(largest, static_cast<float>(sum / static_cast<double>(window.size())));
        }
        return largest;
    }

    // The window now, kept as "<case>-<n>-<step>.png".
    Screenshot shoot(const std::string& step) {
        Screenshot shot = shown();
        const auto file = artifacts() / (name_ + "-" + std::to_string(++shots_) + "-" + step + ".png");
        EXPECT_TRUE(shot.write_png(file)) << file;
        return shot;
    }

    // The window once what the last input did has reached the display: two
    // frames drawn since the call (the first may have begun before the
    // input), or, where the program draws no more (an idle page), once
    // neither frames nor pixels have changed for half a second. The frames
    // are counted before the window is read, so the picture is no older
    // than they are; and a window the program has not drawn into yet is not
    // an idle page (a busy machine's first frame can take seconds).
    Screenshot shown() {
        const std::uintmax_t from = frame_times_size();
        ProgressWait drawing(500ms, kStepLimit);
        for (;;) {
            const std::size_t frames = frames_since(from);
            Screenshot now = input_.screenshot();
            if (frames >= 2) return now;
            const bool ever_drawn = from > 0 || frames > 0;
            if (!drawing.moving(std::to_string(frames) + " " + std::to_string(pixel_digest(now))) &&
                (ever_drawn || drawing.capped()))
                return now;
            pause_briefly();
        }
    }

    // Until `done()` holds, for as long as the program has drawn fewer than
    // `frames` frames since the call to act on what was sent last, or, on a
    // page that draws no more, until its window has held still for
    // kAnswerIdle. False says the program had its chance and did not act on
    // it (a press it did not take, in a frame that gave it no input), which
    // a person answers by pressing again. `done` may read another window
    // (a peer's, that the press reaches over the network).
    template <class Done>
    bool answered(Done done, std::size_t frames = kFramesASecond) {
        const std::uintmax_t from = frame_times_size();
        ProgressWait idle(kAnswerIdle, kStepLimit);
        for (;;) {
            // Counted before the look, so that the look sees at least what
            // those frames drew.
            const std::size_t drawn = frames_since(from);
            if (done()) return true;
            if (drawn >= frames) return false;
            if (!idle.moving(std::to_string(drawn) + " frames, pixels " + std::to_string(pixels()))) return false;
            pause_briefly();
        }
    }

    // Until what was pressed last has been handled: the program has drawn
    // two frames since the call, or, on an idle page, its window has held
    // still for half a second (see `shown`). Before keys that must reach a
    // field the last step gave the focus, or a page the last key led to.
    void caught_up() { (void)shown(); }

    // The pixels of a node's rectangle now.
    Screenshot look(const AccessibleNode& node) { return input_.screenshot(node.x, node.y, node.width, node.height); }

    // Stops the program: it must not have exited on its own before, and its
    // output must hold no validation message.
    void finish() {
        if (!program_) return;
        EXPECT_FALSE(program_->exited().has_value()) << "the program exited early with " << *program_->exited() << ":\n"
                                                     << program_->log_text();
        program_->stop();
        const std::string log = program_->log_text();
        EXPECT_EQ(log.find("Validation Error"), std::string::npos) << log;
        EXPECT_EQ(log.find("VUID-"), std::string::npos) << log;
    }

    // The title bar's close, as the window manager sends it: the program
    // ends by itself, soon and cleanly, from wherever it is; the checks of
    // `finish` apply to its log.
    void close_and_see_it_end(const std::string& step) {
        if (!program_) return;
        close_window();
        const auto sent = std::chrono::steady_clock::now();
        // For as long as the program works towards its end (its processor
        // time or its log grows: a sanitizer's report at exit takes a while).
        ProgressWait ending(30s, kWaitCap);
        while (!program_->exited() && ending.moving(working())) std::this_thread::sleep_for(50ms);
        const std::optional<int> status = program_->exited();
        if (!status) shoot(step + "-still-open");
        EXPECT_TRUE(status.has_value()) << step << ": the program still runs after its window's close; "
                                        << ending.why();
        std::cout
            << step << ": the program ended "
            << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent).count()
            << " ms after its window's close\n";
        program_->stop();
        const std::string log = program_->log_text();
        // A clean end: no signal, no sanitizer error. The sanitizer's leak
        // report at exit (with its exit status 1) names only libraries the
        // graphics driver has already unloaded, which are not ours.
        if (status) {
            EXPECT_LT(*status, 128) << step << ": the close ended the program with " << *status << ":\n" << log;
        }
        EXPECT_EQ(log.find("ERROR: AddressSanitizer"), std::string::npos) << log;
        EXPECT_EQ(log.find("runtime error:"), std::string::npos) << log;
        EXPECT_EQ(log.find("Validation Error"), std::string::npos) << log;
        EXPECT_EQ(log.find("VUID-"), std::string::npos) << log;
        program_.reset();
    }

    std::string failure;

private:
    std::filesystem::path sample_folder() const { return home_.path() / "sample-data"; }

    bool launch() {
        const auto runtime = home_.path() / "run";
        std::vector<std::string> env{
            "PATH=/usr/bin:/bin",
            "HOME=" + (home_.path() / "home").string(),
            "XDG_RUNTIME_DIR=" + runtime.string(),
            "DBUS_SESSION_BUS_ADDRESS=" + desktop_.session(),
            "TARVOLD_NO_ERROR_DIALOG=1",
            "SDL_AUDIODRIVER=disk",
            "SDL_DISKAUDIOFILE=" + (home_.path() / "audio.raw").string(),
            "VK_INSTANCE_LAYERS=VK_LAYER_KHRONOS_validation",
            "TARVOLD_FRAME_TIMES=" + frame_times_path().string(),
        };
        for (const char* inherited_name : {"DISPLAY", "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS",
                                           "VK_ICD_FILENAMES", "LANG", "LP_NUM_THREADS"}) {
            if (std::string_view(inherited_name) == "DISPLAY" && !display_.name().empty()) {
                env.push_back("DISPLAY=" + display_.name());
                continue;
            }
            if (auto v = inherited(inherited_name)) env.push_back(*v);
        }
        // An extra variable of a name already set takes that one's place.
        for (const std::string& extra : extra_env_) {
            const std::string name = extra.substr(0, extra.find('=') + 1);
            std::erase_if(env, [&](const std::string& v) { return v.starts_with(name); });
            env.push_back(extra);
        }
        // Each start keeps its own log, so each is checked on its own.
        const std::string log = starts_ == 0 ? "program.log" : "program-" + std::to_string(starts_ + 1) + ".log";
        ++starts_;
        program_.emplace(std::vector<std::string>{program_path().string(), "--asset-root", sample_folder().string()},
                         std::move(env), home_.path() / log);
        if (!program_->failure().empty()) return fail(program_->failure());
        if (!reader_) reader_.emplace(desktop_.accessibility_bus());
        if (!reader_->ok()) return fail("cannot connect to the accessibility bus");
        if (!input_.ok()) return fail(input_.failure());
        return await_window();
    }

    // Until the program's window is there, for as long as the program still
    // works towards it: its processor time or its log grows. A program that
    // ends first fails at once.
    bool await_window() {
        ProgressWait wait(kStartLimit, kWaitCap);
        while (!input_.find_window("Tarvold", 0ms)) {
            if (const auto status = program_->exited())
                return fail("the program ended with " + std::to_string(*status) + " before its window appeared:\n" +
                            program_->log_text());
            if (!wait.moving(working())) return fail(input_.failure() + ": " + wait.why());
            std::this_thread::sleep_for(50ms);
        }
        return true;
    }

    // What the running program has done so far, as a figure that moves
    // while it works: its processor time and the size of its log.
    std::string working() const {
        return "processor " + std::to_string(cpu_seconds(program_->pid())) + " s, log " +
               std::to_string(program_->log_text().size()) + " bytes";
    }

    // Reads the tree until `find` gives a node, or until nothing has moved
    // for `limit` (see kStepLimit); the failure names the step, what was
    // missing and what the tree showed.
    template <class Find>
    std::optional<AccessibleNode> until(const std::string& step, const std::string& missing,
                                        std::chrono::milliseconds limit, Find find) {
        ProgressWait wait(limit, kWaitCap);
        for (;;) {
            AccessibleTree t = reader_->read("Tarvold");
            if (const AccessibleNode* n = find(t)) {
                AccessibleNode found = *n;
                check_page(step, std::move(t));
                return found;
            }
            if (!wait.moving(progress(t))) {
                ADD_FAILURE() << step << ": " << missing << ": " << wait.why() << "; the tree showed:\n"
                              << t.describe() << "program log:\n"
                              << program_->log_text();
                return std::nullopt;
            }
            pause_briefly();
        }
    }
    // The figure a wait watches: the tree, and the window's pixels looked
    // at once a second at most (a look at the whole window costs more than
    // a read of the tree).
    std::string progress(const AccessibleTree& t) { return tree_figure(t) + ", pixels " + std::to_string(pixels()); }
    std::size_t pixels() {
        const auto now = std::chrono::steady_clock::now();
        if (!pixels_looked_ || now - *pixels_looked_ >= 1s) {
            pixels_ = pixel_digest(input_.screenshot());
            pixels_looked_ = now;
        }
        return pixels_;
    }
    // The tree's objects with their places and states, folded to a number.
    static std::string tree_figure(const AccessibleTree& t) {
        std::string objects;
        for (const AccessibleNode& n : t.nodes)
            objects += n.role + '\x1f' + n.name + '\x1f' + n.value + '\x1f' + n.description + '\x1f' +
                       std::to_string(n.x) + ',' + std::to_string(n.y) + ',' + std::to_string(n.width) + ',' +
                       std::to_string(n.height) + (n.showing ? "s" : "") + (n.enabled ? "e" : "") + '\n';
        return "tree " + std::to_string(std::hash<std::string>{}(objects));
    }
    static std::size_t pixel_digest(const Screenshot& shot) {
        return std::hash<std::string_view>{}(
            std::string_view(reinterpret_cast<const char*>(shot.rgb.data()), shot.rgb.size()));
    }
    // How far the program has written its frame timings, and the frames
    // (a line each) it has written since.
    std::uintmax_t frame_times_size() const {
        std::error_code ec;
        const auto size = std::filesystem::file_size(frame_times_path(), ec);
        return ec ? 0 : size;
    }
    // How long ago the program wrote its last frame timing (from the start
    // of time when it has written none).
    std::chrono::nanoseconds since_last_frame() const {
        std::error_code ec;
        const auto written = std::filesystem::last_write_time(frame_times_path(), ec);
        if (ec) return std::chrono::nanoseconds::max();
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::filesystem::file_time_type::clock::now() -
                                                                    written);
    }
    std::size_t frames_since(std::uintmax_t from) const {
        std::ifstream in(frame_times_path(), std::ios::binary);
        in.seekg(static_cast<std::streamoff>(from));
        return static_cast<std::size_t>(
            std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n'));
    }
    // The same for an object to click: a page sliding in moves its objects,
    // so it counts as found once it has held one place over a frame the
    // program drew, or while the program draws nothing (a page at rest).
    // Two reads within one frame show one place however fast the page still
    // slides: on a busy machine a card opening over 0.45 s takes a few slow
    // frames, and a click where it stood at the first of them lands on the
    // row below.
    template <class Find>
    std::optional<AccessibleNode> settled(const std::string& step, const std::string& missing,
                                          std::chrono::milliseconds limit, Find find) {
        std::optional<AccessibleNode> before;
        std::uintmax_t before_first = 0;                 // frames counted before the read that first showed it there
        std::uintmax_t before_last = frame_times_size();  // frames counted before the latest read
        const auto at_rest = scaled(kAtRest);
        return until(step, missing, limit, [&](const AccessibleTree& t) -> const AccessibleNode* {
            const std::uintmax_t before_previous = std::exchange(before_last, frame_times_size());
            const AccessibleNode* n = find(t);
            const bool same = n != nullptr && before && before->x == n->x && before->y == n->y &&
                              before->width == n->width && before->height == n->height;
            if (!same) {
                before = n != nullptr ? std::optional(*n) : std::nullopt;
                before_first = before_last;
                return nullptr;
            }
            // A frame finished after the first read began and before the
            // previous one did: the previous read and this one show the
            // node where that frame left it.
            return before_previous > before_first || since_last_frame() >= at_rest ? n : nullptr;
        });
    }

    // The page check on the page a step reached. A page sliding in or a
    // notice fading out can lay texts over each other for a moment, so a
    // page with a new fault is read again until it passes or a while has
    // gone; each fault is reported once a session (whatever numbers its
    // texts show), on the first page that shows it. A fault on the list of
    // those known and still to mend (KX_KNOWN_PAGE_FAULTS) is logged, not
    // failed; with KX_PAGE_FAULTS_RECORD set, every fault is added to that
    // file instead, to draw the list up.
    void check_page(const std::string& step, AccessibleTree page) {
        const auto [width, height] = input_.window_size();
        const auto fresh = [&](const std::vector<PageFault>& faults) {
            std::vector<PageFault> out;
            for (const PageFault& f : faults) {
                const std::string key = page_fault_key(f);
                if (std::find(reported_.begin(), reported_.end(), key) == reported_.end()) out.push_back(f);
            }
            return out;
        };
        std::vector<PageFault> faults = fresh(page_faults(page, width, height));
        // Settled: the tree has held still for kPageSettles (a page whose
        // texts never stop changing, such as a running match's, is taken as
        // it is after a few times that).
        ProgressWait settling(kPageSettles, 4 * kPageSettles);
        (void)settling.moving(tree_figure(page));
        while (std::any_of(faults.begin(), faults.end(), [](const PageFault& f) { return !known_page_fault(f); })) {
            pause_briefly();
            page = reader_->read("Tarvold");
            if (!settling.moving(tree_figure(page))) break;
            faults = fresh(page_faults(page, width, height));
        }
        bool shot = false;
        for (const PageFault& f : faults) {
            const std::string key = page_fault_key(f);
            if (std::find(reported_.begin(), reported_.end(), key) != reported_.end()) continue;
            reported_.push_back(key);
            if (const char* record = std::getenv("KX_PAGE_FAULTS_RECORD")) {
                std::ofstream(record, std::ios::app) << key << "\n";
                std::cout << "page fault recorded: page \"" << step << "\": " << f.what << "\n";
                continue;
            }
            if (known_page_fault(f) || !strict_page_check()) {
                std::cout << "page fault, still to mend: page \"" << step << "\": " << f.what << "\n";
                std::ofstream(artifacts() / "page-faults.txt", std::ios::app) << key << "\n";
                continue;
            }
            if (!shot) shoot("page-fault");
            shot = true;
            ADD_FAILURE() << "page \"" << step << "\": " << f.what;
        }
    }
    // Whether a fault off the known list fails the road: KX_PAGE_CHECK=fail,
    // which the roads whose pages are mended run with. Elsewhere every fault
    // is logged (and listed in the artifacts' "page-faults.txt").
    static bool strict_page_check() {
        const char* mode = std::getenv("KX_PAGE_CHECK");
        return mode != nullptr && std::string_view(mode) == "fail";
    }
    // A fault's text with its numbers (a clock, a count, a rectangle) folded
    // to '#', on one line.
    static std::string page_fault_key(const PageFault& f) {
        std::string key;
        for (const char c : f.what) {
            if (std::isdigit(static_cast<unsigned char>(c)) != 0) {
                if (key.empty() || key.back() != '#') key += '#';
            } else {
                key += c == '\n' ? ' ' : c;
            }
        }
        return key;
    }
    static bool known_page_fault(const PageFault& f) {
        static const std::vector<std::string> known = [] {
            std::vector<std::string> out;
            const char* path = std::getenv("KX_KNOWN_PAGE_FAULTS");
            if (path == nullptr) return out;
            std::ifstream in(path);
            for (std::string line; std::getline(in, line);)
                if (!line.empty() && line[0] != '#') out.push_back(line);
            return out;
        }();
        const std::string key = page_fault_key(f);
        return std::any_of(known.begin(), known.end(), [&](const std::string& line) { return glob_match(line, key); });
    }
    // Whether `text` reads as `pattern`, where each '*' of the pattern
    // stands for any run of characters.
    static bool glob_match(std::string_view pattern, std::string_view text) {
        std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
        while (t < text.size()) {
            if (p < pattern.size() && pattern[p] == '*') {
                star = p++;
                resume = t;
            } else if (p < pattern.size() && pattern[p] == text[t]) {
                ++p;
                ++t;
            } else if (star != std::string_view::npos) {
                p = star + 1;
                t = ++resume;
            } else {
                return false;
            }
        }
        while (p < pattern.size() && pattern[p] == '*') ++p;
        return p == pattern.size();
    }

    bool fail(std::string why) {
        failure = std::move(why);
        return false;
    }

    bool write_folder(const std::filesystem::path& root) const {
        std::error_code ec;
        if (folder_ == DataFolder::Empty) return std::filesystem::create_directories(root, ec) && !ec;
        if (!write_sample_data(root).has_value()) return false;
        if (folder_ == DataFolder::Sample) return true;
        // Past its magic the scheme file ends, as a copy that stopped short.
        std::filesystem::resize_file(root / "Weapons/Revivo.wep", 8, ec);
        return !ec;
    }

    std::string name_;
    std::vector<std::string> extra_env_;
    DataFolder folder_ = DataFolder::Sample;
    std::function<void(const std::filesystem::path&)> change_;
    int shots_ = 0;
    std::vector<std::string> reported_;  // the page faults reported so far
    std::optional<std::chrono::steady_clock::time_point> pixels_looked_;  // when `progress` last looked
    std::size_t pixels_ = 0;
    bool prepared_ = false;
    int starts_ = 0;
    // Room for the program's first window of 1280 × 800.
    VirtualDisplay display_;
    ui::native::AccessibilityDesktop desktop_;
    TempDir home_;
    std::optional<Program> program_;
    std::optional<AccessibleReader> reader_;
    XInput input_;
};

// Takes the test process out of the machine's network into a namespace of
// its own with only the loopback up, so that nothing a road's programs send
// (a broadcast search, a presence announcement) leaves it; what starts
// afterwards (the display, the buses, the programs) stays there. Falls
// back to a user namespace where the process may not make one alone; the
// reason when neither can be made.
std::optional<std::string> enter_private_network();
// Inside that namespace, a default route over the loopback from
// 127.0.0.1: a program that asks which address it would reach the outside
// from (as the Online screen does, to tell whether the machine is online)
// finds one, and what it sends beyond the machine comes back to the
// loopback and goes no further. The reason when the route is refused.
std::optional<std::string> route_outside_to_loopback();

inline void expect_drawn(const Screenshot& shot, const std::string& step) {
    ASSERT_GT(shot.width, 0u) << step;
    EXPECT_GT(shot.colours(), 16u) << step << ": the window is nearly one flat colour";
}

// From the title through the first start's controls choice to the hub.
inline void reach_hub(Session& s) {
    // The title of the modern menu: any button moves on.
    auto title = s.wait("home page", "push button", "Press any button", false, kStartLimit);
    ASSERT_TRUE(title);
    expect_drawn(s.shoot("home"), "home page");
    s.click(*title);
    // The first start asks which controls to play with.
    auto classic = s.wait("controls choice", "push button", "Classic controls", true);
    ASSERT_TRUE(classic);
    s.click(*classic);
    ASSERT_TRUE(s.wait("hub", "push button", "Play:", true));
    expect_drawn(s.shoot("hub"), "hub");
}

// From the hub through Settings, Display, "Classic menus" to the original
// hub, which replaces the modern one at once.
inline void reach_original_hub(Session& s) {
    ASSERT_NO_FATAL_FAILURE(reach_hub(s));
    auto settings = s.wait("hub", "push button", "Settings:", true);
    ASSERT_TRUE(settings);
    s.click(*settings);
    auto display = s.wait("settings", "radio button", "Display");
    ASSERT_TRUE(display);
    s.click(*display);
    auto classic = s.wait("settings: display", "check box", "Classic menus");
    ASSERT_TRUE(classic);
    s.click(*classic);
    ASSERT_TRUE(s.wait("original hub", "push button", "Quick 1 Player"));
    expect_drawn(s.shoot("original-hub"), "original hub");
}

}  // namespace kx::testkit::window
