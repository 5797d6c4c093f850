// A shell for the sound, artwork and language tests: a small game-data folder
// adopted, jobs kept by a manual spawner, and an audio host whose backend
// opens at once and records the voices it starts.
#pragma once

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/testkit/wav.hpp"
#include "kx/ui/context.hpp"

#include "manual_spawner.hpp"
#include "shell_fakes.hpp"

namespace kx::client::desktop::testing {

struct RecordingBackend final : platform::AudioBackend {
    std::vector<std::shared_ptr<platform::VoiceControls>> started;
    std::vector<std::uint8_t> categories;
    std::optional<platform::AudioError> refusal;  // what every voice's decoder answers, while set
    [[nodiscard]] std::expected<platform::MixerVoice, platform::AudioError> start_voice(std::uint8_t category,
                                                                                        platform::AudioSource,
                                                                                        bool) override {
        if (refusal) return std::unexpected(*refusal);
        started.push_back(std::make_shared<platform::VoiceControls>());
        categories.push_back(category);
        return platform::MixerVoice(started.back(), 22050);
    }
    [[nodiscard]] std::expected<Opening, platform::AudioError> begin_open() override { return Opening::Open; }
    std::optional<std::expected<void, platform::AudioError>> poll_open() override { return std::nullopt; }
    bool lost() const override { return false; }
    void close() override {}
};

inline platform::AudioSource some_source(std::uint64_t length = 100) {
    return platform::AudioSource{std::make_shared<platform::MemoryReader>(std::vector<std::uint8_t>(4)), length,
                                 platform::AudioFormat::Wav};
}

struct SoundRig {
    testkit::TempDir dir;
    Rig rig;
    source::worker_testing::ManualSpawner jobs;
    ui::Context ctx;
    std::unique_ptr<DesktopShell> shell;
    RecordingBackend* backend = nullptr;

    explicit SoundRig(std::shared_ptr<ShellServices> services = nullptr) {
        dir.mkdir("storage");
        // A sound the menu keeps only when it decodes.
        const auto teleport = testkit::write_wav(testkit::synth_tone(11025, 100, 440));
        dir.write("game/Data/Wav/Effects/Teleport.wav", teleport);
        ShellEnvironment env = rig.environment(dir.path() / "storage", std::nullopt, std::nullopt);
        env.spawner = jobs.spawner();
        if (services) env.services = std::move(services);
        shell = std::make_unique<DesktopShell>(std::nullopt, std::move(env));
        auto playing = std::make_unique<RecordingBackend>();
        backend = playing.get();
        shell->audio_host = platform::AudioHost(std::move(playing));
        shell->audio_host.open();
        adopt("game");
    }
    // Adopts a folder of the temporary folder, opening its index afresh.
    void adopt(std::string_view folder) {
        dir.mkdir(folder);
        auto directory = assets::NativeDirectory::open(dir / folder, assets::kSourceWorkerLimits);
        ASSERT_TRUE(directory.has_value());
        ASSERT_TRUE(shell->adopt_folder({(dir / folder).string(), std::nullopt, *directory, 1}).has_value());
    }
    void to_settings() {
        ASSERT_TRUE(shell->shell.enter(0));
        shell->shell.page = shell::ShellPage::HomeChoice;
    }
    // A request made now, on this page, for the folder in use.
    PageRequest current_request(std::uint64_t number = 1) const { return shell->page_request(number); }
};

}  // namespace kx::client::desktop::testing
