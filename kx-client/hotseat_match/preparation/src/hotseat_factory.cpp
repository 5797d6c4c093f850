// The factory's common path in normal mode.
#include "kx/client/hotseat_match/preparation/hotseat_factory.hpp"

#include "kx/assets/native.hpp"
#include "kx/client/hotseat_match/preparation/match_world.hpp"

namespace kx::client::hotseat_match::preparation {

[[nodiscard]] std::expected<PreparedHotseatStart, std::string> prepare_for_launch(const WorkerInputs& in) {
    if (!in.directory) return std::unexpected(std::string("Choose the original game-data folder before starting."));
    const std::shared_ptr<const assets::AssetSource> source =
        in.source ? in.source : std::shared_ptr<const assets::AssetSource>(in.directory);
    assets::PreparationReads reads(source);
    std::optional<std::span<const std::uint8_t>> preloaded;
    if (in.preloaded) preloaded = std::span<const std::uint8_t>(*in.preloaded);
    const MatchWorldInputs world{
        in.shell,   in.selection,     reads,     in.terrain_path,    in.sprite_archive_path, in.request,
        in.options, in.fallback_seed, preloaded, in.default_friction};
    return prepare_match_world(world, std::nullopt);
}

std::expected<PreparedLaunch, std::string> NormalHotseatFactory::prepare(const WorkerInputs& in) const {
    if (!in.directory) return std::unexpected(std::string("Choose your original game-data folder before starting."));
    auto start = prepare_for_launch(in);
    if (!start) return std::unexpected(std::move(start.error()));
    if (!in.builder) return std::unexpected(std::string("The match runtime is not available in this build."));
    auto runtime = in.builder->build(in, *start, nullptr);
    if (!runtime) return std::unexpected(std::move(runtime.error()));
    return PreparedLaunch{in.builder->wrap(std::move(*runtime)), start->identity};
}

}  // namespace kx::client::hotseat_match::preparation
