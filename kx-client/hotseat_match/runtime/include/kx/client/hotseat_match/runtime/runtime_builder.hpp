// The worker's builder of the program's local match: the engine's match
// through `build_hotseat_runtime`, inside a `NormalHotseatRuntime` built
// over the start's resources, recording its replay log. The runtime keeps no
// scene layers and has no
// action-replay wrapper yet, so `scene_layers` gives none and
// `wrap` hands the runtime back unchanged.
#pragma once

#include <functional>

#include "kx/client/hotseat_match/preparation/preparation_worker.hpp"
#include "kx/client/hotseat_match/runtime/runtime_services.hpp"

namespace kx::client::hotseat_match::runtime {

class EngineRuntimeBuilder final : public preparation::RuntimeBuilder {
public:
    EngineRuntimeBuilder() = default;
    // Tests hand the runtimes their own clock, presentation or recorder.
    explicit EngineRuntimeBuilder(std::function<RuntimeServices()> services) : services_(std::move(services)) {}

    [[nodiscard]] std::expected<std::unique_ptr<preparation::PreparedRuntime>, std::string> build(
        const preparation::WorkerInputs& inputs, const preparation::PreparedHotseatStart& start,
        std::shared_ptr<const preparation::SceneLayers> reusable) override;
    std::shared_ptr<const preparation::SceneLayers> scene_layers(preparation::PreparedRuntime&) override {
        return nullptr;
    }
    std::unique_ptr<preparation::PreparedRuntime> wrap(std::unique_ptr<preparation::PreparedRuntime> runtime) override {
        return runtime;
    }

private:
    std::function<RuntimeServices()> services_;
};

}  // namespace kx::client::hotseat_match::runtime
