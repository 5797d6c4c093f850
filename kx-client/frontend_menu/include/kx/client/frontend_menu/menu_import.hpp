// The menu bundle built from the original frontend executable's resources
// into a buffer the caller keeps, for a caller that imports one program
// after another (MenuAssets::bundle_from_pe builds a fresh one).
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace kx::client::frontend_menu {

// Builds the bundle in `bundle`, its earlier content dropped and its memory
// kept; on a refusal `bundle` holds what was built before it.
[[nodiscard]] std::expected<void, std::string> import_menu_bundle(std::span<const std::uint8_t> executable,
                                                                  std::vector<std::uint8_t>& bundle);

}  // namespace kx::client::frontend_menu
