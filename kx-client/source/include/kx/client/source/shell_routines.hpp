// Two small routines the shell's neighbours share: a reading source that
// honours the running job's cancellation, and the results pages' report line.
#pragma once

#include <span>
#include <string>

#include "kx/assets/asset_source.hpp"
#include "kx/client/source/job_context.hpp"

namespace kx::client::desktop {

inline constexpr std::size_t kReportLineBytes = 1024;

// Checks the job's cancellation before and after each read of the wrapped
// source; a cancelled read hands out no bytes. Owns neither.
class CancellableSource final : public assets::AssetSource {
public:
    CancellableSource(const assets::AssetSource& inner, const source::JobContext& context)
        : inner_(inner), context_(context) {}
    [[nodiscard]] std::expected<assets::AssetBytes, assets::AssetError> read(std::string_view path) const override;

private:
    const assets::AssetSource& inner_;
    const source::JobContext& context_;
};

// The report template's lines joined with "^", cut to 1024 bytes on a
// character boundary. (The template is expanded into its lines by the
// round series' report.)
std::string join_report_lines(std::span<const std::string> lines);

}  // namespace kx::client::desktop
