// The missions menu's jobs on the source worker: the team library (the
// starter teams when none is saved) and saved progress (fresh when none is
// saved), the progress written only when the stored one is still the base it
// was computed from, and one original mission read, checked and its
// landscape generated for its start (MissionPrepared); the request identity
// travels back with it.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>

#include "kx/client/source/mission_progress.hpp"

namespace kx::assets {
class NativeDirectory;
}
namespace kx::client::desktop {
class ContentStore;
}

namespace kx::client::source {

class SourceWorker;

[[nodiscard]] std::expected<void, std::string> load_mission_menu(SourceWorker& worker,
                                                                 std::shared_ptr<desktop::ContentStore> teams,
                                                                 std::shared_ptr<desktop::ContentStore> progress);
[[nodiscard]] std::expected<void, std::string> save_mission_progress(SourceWorker& worker,
                                                                     std::shared_ptr<desktop::ContentStore> store,
                                                                     MissionProgress base, MissionProgress target);
[[nodiscard]] std::expected<void, std::string> prepare_mission(SourceWorker& worker,
                                                               std::shared_ptr<const assets::NativeDirectory> directory,
                                                               MissionId mission, std::uint64_t request);

}  // namespace kx::client::source
