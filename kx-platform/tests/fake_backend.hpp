// A backend without a device for the host's and the original voices' tests:
// it opens at once and records each voice it starts, with the voice's
// controls for the test to read and to end.
#pragma once

#include <memory>
#include <vector>

#include "kx/platform/audio_host.hpp"

namespace kx::platform::testing {

struct FakeBackend final : AudioBackend {
    struct Started {
        std::uint8_t category;
        bool looped;
        std::shared_ptr<VoiceControls> controls;
    };
    std::vector<Started> started;
    std::uint32_t source_rate = 22050;
    bool is_lost = false;
    bool lose_on_start = false;  // the device goes away while a voice starts
    int closes = 0;

    std::expected<MixerVoice, AudioError> start_voice(std::uint8_t category, AudioSource, bool looped) override {
        if (lose_on_start) is_lost = true;
        started.push_back({category, looped, std::make_shared<VoiceControls>()});
        return MixerVoice(started.back().controls, source_rate);
    }
    std::expected<Opening, AudioError> begin_open() override { return Opening::Open; }
    std::optional<std::expected<void, AudioError>> poll_open() override { return std::nullopt; }
    bool lost() const override { return is_lost; }
    void close() override { ++closes; }
};

// A host that owns a FakeBackend and has opened it.
struct FakeHost {
    FakeBackend* backend;
    AudioHost host;
    FakeHost() : backend(new FakeBackend), host(std::unique_ptr<AudioBackend>(backend)) { host.open(); }
};

}  // namespace kx::platform::testing
