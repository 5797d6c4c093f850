// The shell's audio output from the start: the opening asked for when the
// shell is made runs on its own thread while the ticks go on, and what the
// menus and the original cue voices play reaches the device. SDL's "disk"
// driver stands in for a sound card: it writes the mixed stream to a file.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/frontend_calls.hpp"
#include "kx/platform/mixer_backend.hpp"
#include "kx/platform/sdl_audio.hpp"
#include "kx/testkit/progress_wait.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/testkit/wav.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/ui.hpp"

#include "shell_fakes.hpp"

namespace kx::client::desktop {
namespace {

using namespace std::chrono_literals;

// An opening that waits until the test lets it through.
struct GatedDriver final : platform::OutputDriver {
    std::shared_future<void> gate;
    std::expected<platform::OutputOpening::Step, platform::AudioError> opening(platform::SharedFlag) override {
        return [gate = gate]()
                   -> std::expected<platform::OpenedOutput<std::shared_ptr<platform::Mixer>>, platform::AudioError> {
            gate.wait();
            return platform::OpenedOutput<std::shared_ptr<platform::Mixer>>{std::make_unique<platform::OutputStream>(),
                                                                            std::make_shared<platform::Mixer>(48000)};
        };
    }
};

struct ShellRig {
    testkit::TempDir dir;
    testing::Rig rig;
    ui::Context ctx;
    ui::native::WindowState window{};
    std::unique_ptr<DesktopShell> shell;

    explicit ShellRig(std::function<std::unique_ptr<platform::AudioBackend>()> backend) {
        dir.mkdir("storage");
        ShellEnvironment env = rig.environment(dir.path() / "storage", std::nullopt, std::nullopt);
        env.audio_backend = std::move(backend);
        shell = std::make_unique<DesktopShell>(std::nullopt, std::move(env));
    }
    // One frame's audio step (which answers the start's request to open the
    // output), then a logic pass.
    void tick() {
        (void)ctx.run_ui({}, [&](ui::Ui& u) { frontend::frame_audio_status(*shell, u.ctx()); });
        shell->logic(ctx, window);
    }
    // What the shell's audio shows: its output state and notice, and the
    // voices playing.
    std::string audio_figure() const {
        return std::to_string(static_cast<int>(shell->audio_output)) + " " + shell->audio_output_notice + " " +
               std::to_string(shell->audio_host.voices.size());
    }
    // Ticks until `done`, or until the shell's audio has shown no change for
    // 5 s (scaled by the machine's load): the device opens on a thread of
    // its own.
    bool ticks_until(const std::function<bool()>& done) {
        testkit::ProgressWait wait(5s);
        for (;;) {
            tick();
            if (done()) return true;
            if (!wait.moving(audio_figure())) return false;
            std::this_thread::yield();
        }
    }
};

platform::AudioSource wav_source(std::int16_t level, std::uint32_t milliseconds) {
    std::vector<std::int16_t> samples(22050 * milliseconds / 1000, level);
    auto bytes = testkit::write_wav(samples, {1, 22050});
    const std::uint64_t length = bytes.size();
    return platform::AudioSource{std::make_shared<platform::MemoryReader>(std::move(bytes)), length,
                                 platform::AudioFormat::Wav};
}

TEST(ShellAudioOutput, TheOpeningAtStartDoesNotHoldUpTheTicks) {
    std::promise<void> open;
    ShellRig r([gate = open.get_future().share()] {
        auto driver = std::make_unique<GatedDriver>();
        driver->gate = gate;
        return std::make_unique<platform::MixerBackend>(std::move(driver));
    });
    ASSERT_TRUE(r.shell->audio_output_requested);
    for (int i = 0; i < 3; ++i) r.tick();  // the device is still opening
    EXPECT_TRUE(r.shell->audio_host.pending);
    EXPECT_EQ(r.shell->audio_output, AudioOutputState::Unavailable);
    EXPECT_EQ(r.shell->audio_output_notice, "Opening audio output…");
    open.set_value();
    EXPECT_TRUE(r.ticks_until([&] { return r.shell->audio_output == AudioOutputState::Ready; }));
    EXPECT_EQ(r.shell->audio_output_notice, "Audio output ready.");
    EXPECT_EQ(r.shell->audio_host.state, platform::OutputState::Open);
}

// The disk driver's file, read as the 32-bit floats the mixer wrote.
struct DiskFile {
    std::filesystem::path path;
    std::vector<float> samples() const {
        std::ifstream in(path, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<float> out(bytes.size() / sizeof(float));
        std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
        return out;
    }
    std::size_t size() const {
        std::error_code error;
        const auto bytes = std::filesystem::file_size(path, error);
        return error ? 0 : static_cast<std::size_t>(bytes) / sizeof(float);
    }
    // Waits until the file holds `count` samples more than `from`, or until
    // it has not grown for 5 s (scaled by the machine's load).
    bool grows(std::size_t from, std::size_t count) const {
        testkit::ProgressWait wait(5s);
        for (std::size_t now = size(); now < from + count; now = size()) {
            if (!wait.moving(now)) return false;
            std::this_thread::yield();
        }
        return true;
    }
    bool sounds_after(std::size_t from) const {
        const auto s = samples();
        return std::any_of(s.begin() + static_cast<std::ptrdiff_t>(std::min(from, s.size())), s.end(),
                           [](float v) { return v != 0.0f; });
    }
};

TEST(ShellAudioOutput, MenuSoundsAndOriginalCuesReachTheDevice) {
    testkit::TempDir out;
    DiskFile disk{out.path() / "mixed.raw"};
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", disk.path.c_str(), 1);
    ShellRig r([] { return platform::sdl_audio_backend(); });
    ASSERT_TRUE(r.ticks_until([&] { return r.shell->audio_output != AudioOutputState::Unavailable; }))
        << r.shell->audio_output_notice;
    ASSERT_EQ(r.shell->audio_output, AudioOutputState::Ready) << r.shell->audio_output_notice;
    constexpr std::size_t kBuffer = 1024 * 2;  // one device buffer of stereo samples

    // A menu click.
    ASSERT_EQ(platform::play_menu_sound(r.shell->audio_host, 1, wav_source(8192, 50), false, false),
              platform::kNoAudioError);
    ASSERT_TRUE(r.ticks_until([&] { return r.shell->audio_host.voices.empty(); }));
    EXPECT_TRUE(disk.sounds_after(0));

    // A looping original cue, held by its presentation handle.
    const std::size_t before = disk.size();
    platform::OriginalAudio& original = r.shell->cue_audio.voices;
    const platform::OriginalRequest loop{7 | platform::kLoopBit, 1, platform::kUnity, platform::kUnity, 0};
    auto handle = original.present(r.shell->audio_host, loop, {wav_source(8192, 20), 7, 1});
    ASSERT_TRUE(handle.has_value()) << handle.error().to_string();
    ASSERT_TRUE(disk.grows(before, 4 * kBuffer));
    EXPECT_TRUE(disk.sounds_after(before));

    // Released, it falls silent within the buffer being mixed.
    ASSERT_TRUE(original.release_presentation(r.shell->audio_host, *handle).has_value());
    const std::size_t stopped = disk.size();
    ASSERT_TRUE(disk.grows(stopped, 6 * kBuffer));
    EXPECT_FALSE(disk.sounds_after(stopped + 2 * kBuffer));
    EXPECT_TRUE(r.shell->audio_host.voices.empty());
}

}  // namespace
}  // namespace kx::client::desktop
