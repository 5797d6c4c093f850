// The worker's builder of the program's local match: the engine's match
// through `build_hotseat_runtime`, inside a `NormalHotseatRuntime` built
// over the start's resources with its presentation prepared, recording its
// replay log. The runtime's scene layers go to the worker's cache, which
// hands them to the next preparation of the same setup. There is no
// action-replay wrapper yet, so `wrap` hands the runtime back unchanged.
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
    // The runtime's sprite list with its textures released; none when a
    // test gave the runtime a presentation of its own.
    std::shared_ptr<const preparation::SceneLayers> scene_layers(preparation::PreparedRuntime& runtime) override;
    std::unique_ptr<preparation::PreparedRuntime> wrap(std::unique_ptr<preparation::PreparedRuntime> runtime) override {
        return runtime;
    }

private:
    std::function<RuntimeServices()> services_;
};

}  // namespace kx::client::hotseat_match::runtime
