// A runtime builder for the preparation tests: the engine's match through
// `build_hotseat_runtime`, unwrapped, so a test reads the match it built.
#pragma once

#include "kx/client/hotseat_match/preparation/hotseat_runtime.hpp"

namespace kx::client::hotseat_match::preparation {

class EngineMatchBuilder final : public RuntimeBuilder {
public:
    [[nodiscard]] std::expected<std::unique_ptr<PreparedRuntime>, std::string> build(
        const WorkerInputs& inputs, const PreparedHotseatStart& start, std::shared_ptr<const SceneLayers>) override {
        auto runtime = build_hotseat_runtime(inputs, start);
        if (!runtime) return std::unexpected(std::move(runtime.error()));
        return std::unique_ptr<PreparedRuntime>(std::move(*runtime));
    }
    std::shared_ptr<const SceneLayers> scene_layers(PreparedRuntime&) override { return nullptr; }
    std::unique_ptr<PreparedRuntime> wrap(std::unique_ptr<PreparedRuntime> runtime) override { return runtime; }
};

}  // namespace kx::client::hotseat_match::preparation
