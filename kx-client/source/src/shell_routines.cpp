// The cancellable reading source and the report line.
#include "kx/client/source/shell_routines.hpp"

namespace kx::client::desktop {

namespace {

// Wraps an asset source so that a cancelled job sees its reads fail as interrupted, and joins
// report lines into one text of limited length.
assets::AssetError cancelled(std::string_view path) {
    return assets::AssetError::io(std::string(path), assets::IoKind::Interrupted, std::string(source::kCancelledText));
}

}  // namespace

std::expected<assets::AssetBytes, assets::AssetError> CancellableSource::read(std::string_view path) const {
    if (context_.is_cancelled()) return std::unexpected(cancelled(path));
    auto bytes = inner_.read(path);
    if (!bytes) return bytes;
    // Tested again because the job may be cancelled during the read; the bytes are then dropped.
    if (context_.is_cancelled()) return std::unexpected(cancelled(path));
    return bytes;
}

std::string join_report_lines(std::span<const std::string> lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) out += '^';
        out += lines[i];
        // Stops early, as later lines would be cut off anyway.
        if (out.size() > kReportLineBytes) break;
    }
    if (out.size() > kReportLineBytes) {
        // Steps back over UTF-8 continuation bytes, so the cut never splits a character.
        std::size_t cut = kReportLineBytes;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
        out.resize(cut);
    }
    return out;
}

}  // namespace kx::client::desktop
