// The generation steps that follow loading: from a checked request and, for
// complete landscapes, a loaded theme with its palette table to the finished
// terrain data. Encoding, previews and identity are the caller's.
#pragma once

#include <expected>

#include "kx/terrain/job.hpp"
#include "kx/terrain/output.hpp"
#include "kx/terrain/paint.hpp"
#include "kx/terrain/theme.hpp"

namespace kx::terrain {

// `theme` and `palette` are used for complete kinds only (and must then be
// given). Failures come in the order: percentages (1), drawing presence (5),
// theme checks, drawing size (5), then the outline, placement and positions.
[[nodiscard]] std::expected<Output, TerrainError> build_output(const GenerationRequest& request, const Theme* theme,
                                                               const PaletteTable* palette, JobContext& job);

}  // namespace kx::terrain
