// The program's runtime builder.
#include "kx/client/hotseat_match/runtime/runtime_builder.hpp"

#include "kx/client/hotseat_match/preparation/audio_roster.hpp"
#include "kx/client/hotseat_match/preparation/hotseat_runtime.hpp"
#include "kx/client/hotseat_match/runtime/audio_binding.hpp"
#include "kx/client/hotseat_match/runtime/log_recorder.hpp"
#include "kx/client/hotseat_match/runtime/normal_hotseat_runtime.hpp"

namespace kx::client::hotseat_match::runtime {

std::expected<std::unique_ptr<preparation::PreparedRuntime>, std::string> EngineRuntimeBuilder::build(
    const preparation::WorkerInputs& inputs, const preparation::PreparedHotseatStart& start,
    std::shared_ptr<const preparation::SceneLayers> reusable) {
    auto match = preparation::build_hotseat_runtime(inputs, start);
    if (!match) return std::unexpected(std::move(match.error()));
    // The match keeps the shared start, so the resources outlive the runtime.
    const resources::PreparedMatchResources& resources = (*match)->start().resources;
    RuntimeServices services = services_ ? services_() : RuntimeServices{};
    if (!services.cue_binding && (*match)->audio_roster)
        services.cue_binding = roster_cue_binding(*(*match)->audio_roster);
    // Every local match records its replay unless a test brings its own
    // recorder; one whose header cannot be computed plays on unrecorded.
    if (!services.recorder)
        if (auto recorder = LogRecorder::create(**match)) services.recorder = std::move(*recorder);
    auto runtime = NormalHotseatRuntime::new_reusing(std::move(*match), resources, std::move(services), reusable.get());
    if (!runtime) return std::unexpected(std::move(runtime.error()));
    // Automatic replays as the setup chose them; the clock stops for one.
    (*runtime)->store_replay_options((*runtime)->match().replay_options);
    (*runtime)->set_replay_stop(true);
    return std::unique_ptr<preparation::PreparedRuntime>(std::move(*runtime));
}

std::shared_ptr<const preparation::SceneLayers> EngineRuntimeBuilder::scene_layers(
    preparation::PreparedRuntime& runtime) {
    const auto* local = dynamic_cast<const NormalHotseatRuntime*>(&runtime);
    return local != nullptr ? local->scene_layers() : nullptr;
}

}  // namespace kx::client::hotseat_match::runtime
