// Recording services and in-memory stores for the desktop shell's tests, and a
// clock the test moves by hand.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"

namespace kx::client::desktop::testing {

// Lets tests run a DesktopShell on recording services, in-memory settings and a clock that moves
// only on request. Rig owns one call log, one set of stored files and one clock, and environment()
// wires them into a ShellEnvironment. While the shell runs, RecordingServices and MemoryStores
// write to the shared log, which the test then reads. Every store opened through a Rig works on
// the same files, so a second shell built from that Rig finds what the first one saved.
// run_shell_frame drives one frame, and wait_for_job polls a real worker until it is idle.
struct Calls {
    // One entry for each discover_roots call, in call order, with the paths it was given; refused
    // calls are included.
    std::vector<std::vector<std::filesystem::path>> discoveries;
    std::vector<std::string> indexed;
    int cancelled_discoveries = 0;
    int polls = 0;
    int controls = 0;
    int restores = 0;
    int capture_resets = 0;
    int ticks = 0;
    int pumps = 0;
    int update_checks = 0;
    int quit_confirmations = 0;
    std::vector<std::pair<ControlOwner, std::string>> claimed;
    std::vector<std::optional<frontend_cd::OrderWords>> cd_orders;  // the saved words at each load
    std::vector<std::uint8_t> cd_actions;
};

// Most overrides only log the call or answer from a public flag. Two of them, controls_raw_input
// and apply_cd_order_action, also go on to the ShellServices behaviour.
class RecordingServices : public ShellServices {
public:
    explicit RecordingServices(std::shared_ptr<Calls> calls) : calls_(std::move(calls)) {}
    [[nodiscard]] std::expected<JobStart, std::string> discover_roots(DesktopShell&,
                                                                      std::vector<std::filesystem::path> c,
                                                                      const SceneDefaults&) override {
        // Logged before the refusal is tested, so a refused start still shows up as an attempt.
        calls_->discoveries.push_back(std::move(c));
        if (refuse_start) {
            return std::unexpected(
                std::string("Could not start data inspection: Resource temporarily unavailable (os error 11)"));
        }
        // Reports a start although no job runs, so no result will follow from this call.
        return JobStart::Started;
    }
    [[nodiscard]] std::expected<JobStart, std::string> index(DesktopShell&, const std::string& folder) override {
        calls_->indexed.push_back(folder);
        return JobStart::Started;
    }
    void cancel_discovery(DesktopShell&) override { ++calls_->cancelled_discoveries; }
    void poll_data_jobs(DesktopShell&, const ui::Context&) override { ++calls_->polls; }
    void controls_raw_input(DesktopShell& shell, const ui::Context& ctx, ui::RawInput& raw) override {
        ++calls_->controls;
        // Stands in for a controller: adds an Enter press, marks controller activity and skips the
        // base handling. The flag is not reset here, so each further call adds another press until
        // the test clears it.
        if (controller_event) {
            raw.events.push_back(ui::Event::key(ui::Key::Enter, true));
            shell.controller_activity = true;
            return;
        }
        ShellServices::controls_raw_input(shell, ctx, raw);
    }
    void reset_controls_capture(DesktopShell&) override { ++calls_->capture_resets; }
    void finish_frontend_restore(DesktopShell& shell) override {
        ++calls_->restores;
        // This override replaces the base restore, so it has to clear the flag itself; otherwise
        // the restore would stay pending.
        shell.pending_frontend_restore = false;
    }
    bool match_menu_open(const DesktopShell&, const ui::Context&) const override { return menu_open; }
    // Ticks and network pumps are only counted. A rig that must play a match overrides both again
    // to call ShellServices, as PlayingServices does.
    void hotseat_tick(DesktopShell&, const ui::Context&) override { ++calls_->ticks; }
    void pump_network_events(DesktopShell&, const ui::Context&) override { ++calls_->pumps; }
    void check_updates(DesktopShell&, const ui::Context&) override { ++calls_->update_checks; }
    bool exit_confirmation_open(const DesktopShell&) const override { return exit_open; }
    void quit_confirmation(DesktopShell&, ui::Ui&) override { ++calls_->quit_confirmations; }
    void claim_results_control(DesktopShell&, ControlOwner owner, const std::string& status) override {
        calls_->claimed.emplace_back(owner, status);
    }
    void apply_cd_order_action(DesktopShell& shell, std::uint8_t action) override {
        calls_->cd_actions.push_back(action);
        ShellServices::apply_cd_order_action(shell, action);
    }

    // These switches hold until the test changes them; no override resets one.
    bool refuse_start = false;
    bool controller_event = false;
    bool menu_open = false;
    bool exit_open = false;

private:
    std::shared_ptr<Calls> calls_;
};

// Files of the stores, by file name.
struct StoreFiles {
    // A missing name means nothing was saved yet. A test may put bytes here before it builds a
    // shell, to act as the records of an earlier run.
    std::map<std::string, std::vector<std::uint8_t>> files;
    // While set, audio saves fail with this text, and neither the stored bytes nor audio_saves
    // change.
    std::optional<std::string> audio_save_error;
    int audio_saves = 0;
    std::optional<std::string> preview_save_error;
    // A content store's refusal of a save (a newer record, a full disk), by file name.
    std::map<std::string, std::string> content_save_errors;
};

// The path is kept only so that path() can report it. Loads and saves use the fixed name
// audio-settings.bin, whatever path the store was opened with.
class MemoryAudioStore final : public AudioSettingsStore {
public:
    MemoryAudioStore(std::filesystem::path p, std::shared_ptr<StoreFiles> f)
        : path_(std::move(p)), files_(std::move(f)) {}
    const std::filesystem::path& path() const override { return path_; }
    [[nodiscard]] std::expected<AudioSettings, std::string> load(const AudioSettings& fallback) override {
        auto it = files_->files.find("audio-settings.bin");
        if (it == files_->files.end()) return fallback;
        // A record is three channels of two bytes. A missing record gives the fallback, but one of
        // any other length, say five bytes, is an error.
        if (it->second.size() != 6) return std::unexpected(std::string("invalid saved audio settings: short"));
        AudioSettings s;
        // Channel i takes bytes 2i and 2i + 1, so channel 2 takes bytes 4 and 5. save pushes mute
        // before volume, and both sides must keep that order.
        for (std::size_t i = 0; i < 3; ++i) s.channels[i] = {it->second[2 * i], it->second[2 * i + 1]};
        return s;
    }
    [[nodiscard]] std::expected<void, std::string> save(const AudioSettings& s) override {
        if (files_->audio_save_error) return std::unexpected(*files_->audio_save_error);
        ++files_->audio_saves;
        std::vector<std::uint8_t> b;
        for (const auto& c : s.channels) {
            b.push_back(c.mute);
            b.push_back(c.volume);
        }
        files_->files["audio-settings.bin"] = b;
        return {};
    }

private:
    std::filesystem::path path_;
    std::shared_ptr<StoreFiles> files_;
};

class MemoryContentStore final : public ContentStore {
public:
    MemoryContentStore(std::string name, std::shared_ptr<StoreFiles> f)
        : name_(std::move(name)), files_(std::move(f)) {}
    [[nodiscard]] std::expected<std::optional<std::vector<std::uint8_t>>, std::string> load() override {
        auto it = files_->files.find(name_);
        // No record is a success holding nullopt, not an error; a record that was saved empty
        // comes back as an empty vector.
        if (it == files_->files.end()) return std::nullopt;
        return it->second;
    }
    [[nodiscard]] std::expected<void, std::string> save(std::span<const std::uint8_t> b) override {
        // Refusals go by name, so one content store can fail while the others still save. The
        // former record stays as it was.
        if (auto refused = files_->content_save_errors.find(name_); refused != files_->content_save_errors.end())
            return std::unexpected(refused->second);
        // The first save creates the entry. Later ones replace it whole, so a shorter record
        // leaves no old bytes at its end.
        files_->files[name_].assign(b.begin(), b.end());
        return {};
    }

private:
    std::string name_;
    std::shared_ptr<StoreFiles> files_;
};

class MemoryPreviewStore final : public PreviewKeyStore {
public:
    explicit MemoryPreviewStore(std::shared_ptr<StoreFiles> f) : files_(std::move(f)) {}
    [[nodiscard]] std::expected<std::optional<std::pair<std::string, std::string>>, std::string> load() override {
        auto it = files_->files.find("preview-keys-v1.conf");
        if (it == files_->files.end()) return std::nullopt;
        std::string text(it->second.begin(), it->second.end());
        // Only the first comma splits the text: "Q,W" gives "Q" and "W", and "Q,," gives "Q" and
        // ",".
        const auto comma = text.find(',');
        return std::pair{text.substr(0, comma), text.substr(comma + 1)};
    }

    [[nodiscard]] std::expected<void, std::string> save(const std::string& left, const std::string& right) override {
        if (files_->preview_save_error) return std::unexpected(*files_->preview_save_error);
        const std::string text = left + "," + right;
        files_->files["preview-keys-v1.conf"].assign(text.begin(), text.end());
        return {};
    }

private:
    std::shared_ptr<StoreFiles> files_;
};

// Each open call makes a new store object over the same shared files, so closing and reopening a
// store loses nothing.
class MemoryStores final : public ShellStores {
public:
    MemoryStores(std::shared_ptr<StoreFiles> f, std::shared_ptr<Calls> c)
        : files_(std::move(f)), calls_(std::move(c)) {}
    [[nodiscard]] std::expected<std::unique_ptr<AudioSettingsStore>, std::string> open_audio_settings(
        const std::filesystem::path& file) override {
        return std::make_unique<MemoryAudioStore>(file, files_);
    }
    [[nodiscard]] std::expected<std::unique_ptr<ContentStore>, std::string> open_content(
        const std::filesystem::path&, std::string_view name, std::uint64_t, const ContentOptions&) override {
        // The folder, the number and the options are ignored. The name alone is the key, so two
        // stores opened under one name share a record.
        return std::make_unique<MemoryContentStore>(std::string(name), files_);
    }
    [[nodiscard]] std::expected<std::unique_ptr<PreviewKeyStore>, std::string> open_preview_keys(
        const std::filesystem::path&) override {
        return std::make_unique<MemoryPreviewStore>(files_);
    }
    void load_cd_order(DesktopShell& shell) override {
        // Logged before the base load runs, so the entry shows the saved words as they stood going
        // in.
        calls_->cd_orders.push_back(shell.cd.saved_words);
        ShellStores::load_cd_order(shell);
    }

private:
    std::shared_ptr<StoreFiles> files_;
    std::shared_ptr<Calls> calls_;
};

struct FakeClock {
    // The time sits behind a shared pointer, so copies of a FakeClock all move together. It starts
    // one hour after the clock's epoch, so times a little before the start are still positive.
    std::shared_ptr<ShellClock::time_point> at = std::make_shared<ShellClock::time_point>(std::chrono::hours(1));
    std::function<ShellClock::time_point()> fn() const {
        // The function holds its own share of the time point. It stays valid after the FakeClock
        // is gone and sees every later advance.
        return [at = at] { return *at; };
    }
    void advance(std::chrono::milliseconds ms) const { *at += ms; }
};

// One environment with recording services and memory stores.
struct Rig {
    std::shared_ptr<Calls> calls = std::make_shared<Calls>();
    std::shared_ptr<StoreFiles> files = std::make_shared<StoreFiles>();
    // Built from calls, so calls must stay declared above it: members are initialized in
    // declaration order.
    std::shared_ptr<RecordingServices> services = std::make_shared<RecordingServices>(calls);
    FakeClock clock;

    // storage may be an error, which gives the shell a start without a storage folder. services is
    // read at this moment, so a test that swaps in its own services must do so before this call.
    ShellEnvironment environment(std::expected<std::filesystem::path, std::string> storage,
                                 std::optional<std::filesystem::path> home,
                                 std::optional<std::filesystem::path> cwd) const {
        ShellEnvironment env;
        env.storage = std::move(storage);
        env.home = std::move(home);
        env.working_directory = std::move(cwd);
        env.services = services;
        env.stores = std::make_shared<MemoryStores>(files, calls);
        env.now = clock.fn();
        return env;
    }
};

// Polls the shell's data jobs until its worker is idle (at most five seconds).
inline void wait_for_job(DesktopShell& shell, const ui::Context& ctx) {
    // Running out of rounds is not reported: the function just returns, so a test that depends on
    // the result should check the worker or the outcome itself.
    for (int i = 0; i < 5000 && !shell.source_worker.idle(); ++i) {
        shell.poll_data_jobs(ctx);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// One frame as the native host runs it: the raw-input hook, then the logic
// pass and the interface pass over what the hook left.
inline ui::FrameOutput run_shell_frame(DesktopShell& shell, ui::Context& ctx, const ui::native::WindowState& window,
                                       ui::RawInput raw) {
    // The hook works on raw in place, so it has to run before raw is moved into run_ui; whatever
    // it adds is then part of the same frame.
    shell.raw_input_hook(ctx, raw);
    return ctx.run_ui(
        std::move(raw), [&](const ui::Context& c) { shell.logic(c, window); },
        [&](ui::Ui& u) { shell.ui(u, window); });
}

}  // namespace kx::client::desktop::testing
