// Internal helpers over the system's file calls shared by the index, reads
// and streams.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "kx/assets/native.hpp"

namespace kx::assets::detail {

// Metadata of an open handle.
[[nodiscard]] std::expected<Metadata, int> handle_metadata(int fd);
// Metadata of `name` inside an open directory, not following links.
[[nodiscard]] std::expected<Metadata, int> metadata_at(int dir_fd, const char* name);
// Classifies metadata as native::metadata does for a display text.
[[nodiscard]] std::expected<Metadata, AssetError> classify(std::expected<Metadata, int> md, std::string_view display);

struct CheckPlan;

// The steps of NativeDirectory::open. `after_walk`, when set, runs between
// the walk and the final check of every entry, so tests can change the
// folder while it is being opened.
struct OpenSteps {
    [[nodiscard]] static std::expected<std::shared_ptr<const NativeDirectory>, AssetError> open(
        const std::filesystem::path& root, IndexLimits limits, const std::function<void()>& after_walk);
    [[nodiscard]] static std::expected<void, AssetError> recheck_entries(NativeDirectory& dir, const CheckPlan& plan);
};

// UTF-8 with each malformed byte replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// Fully resolved path, or the errno of the failure.
[[nodiscard]] std::expected<std::filesystem::path, int> resolve(const std::filesystem::path& path);

}  // namespace kx::assets::detail

namespace kx::assets::detail {

// The last step of validating a missing path: list the folder it would be in
// and report SourceChanged if a name now matches in any case; `missing` when
// none does. The listing is bounded by `max_items`.
[[nodiscard]] std::expected<void, AssetError> confirm_missing(const std::filesystem::path& folder,
                                                              std::string_view missing_name, std::size_t max_items,
                                                              std::string_view text, const AssetError& missing);

}  // namespace kx::assets::detail
