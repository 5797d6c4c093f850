// The frontend menu job: the frontend's resources made ready off the frame
// path, from a data-only bundle in the game data, the local import kept in
// user storage, or the original frontend executable (imported, read back and
// kept as the new local import), with the water colour of every theme.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/source/data_health.hpp"

namespace kx::assets {
class NativeDirectory;
}
namespace kx::client::desktop {
class ContentStore;
}
namespace kx::client::source {
struct JobContext;
}

namespace kx::client::frontend_menu {

inline constexpr std::uint64_t kLocalImportBound = kBundleBound;
inline constexpr std::uint64_t kColourFileBound = 4'096;

// A store the job may write, with its byte bound.
struct JobStore {
    std::shared_ptr<desktop::ContentStore> store;
    std::uint64_t bound = 0;
};

struct MenuArtwork {
    std::string notice;
    std::shared_ptr<const MenuAssets> assets;
};

[[nodiscard]] std::expected<void, std::string> validate_frontend_samples(const MenuAssets& assets,
                                                                         const source::JobContext& context);
// The save of a data job: bounded, between checkpoints.
[[nodiscard]] std::expected<void, std::string> save_for_job(const JobStore& store, Bytes bytes,
                                                            const source::JobContext& context);
// Fills the assets' theme water colours; only cancellation fails.
[[nodiscard]] std::expected<void, std::string> load_terrain_colours(MenuAssets& assets,
                                                                    const assets::NativeDirectory& directory,
                                                                    const source::JobContext& context);
// True when a local import holds everything the frontend can use.
bool local_import_complete(const MenuAssets& assets);

// The file of the folder (the frontend program or the data-only bundle) whose
// reader's refusal the job's failure, or its notice of a kept earlier import,
// names; none for any other failure.
[[nodiscard]] std::optional<source::data_health::DamagedMember> refused_folder_file(std::string_view text);

// The job body; `local` has no store when user storage is unavailable.
[[nodiscard]] std::expected<MenuArtwork, std::string> load_menu_artwork(const assets::NativeDirectory& directory,
                                                                        const JobStore& local,
                                                                        const source::JobContext& context);

}  // namespace kx::client::frontend_menu
