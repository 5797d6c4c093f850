// The airborne frames: three sprites checked as the sprite decoder checks
// them, inside one budget of file and decoded bytes, then decoded.
#include "kx/client/match_scene/airborne_frames.hpp"

#include <limits>

#include <fmt/format.h>

namespace kx::client::airborne_preview {
namespace {

using Kind = AirborneFramesError::Kind;

std::unexpected<AirborneFramesError> budget(std::uint64_t bytes) {
    return std::unexpected(AirborneFramesError{Kind::Budget, bytes, 0, {}});
}
std::unexpected<AirborneFramesError> sprite_failure(std::size_t slot, const sprite_preview::SpritePreviewError& e) {
    return std::unexpected(AirborneFramesError{Kind::Sprite, 0, kAirborneKinds[slot], e.to_string()});
}

}  // namespace

std::string AirborneFramesError::to_string() const {
    switch (kind) {
        case Kind::Budget:
            return fmt::format("Airborne resources and frames need {} bytes; the limit is {}.", bytes,
                               kAirborneBytesLimit);
        case Kind::Overflow: return "Airborne frame storage exceeds supported sizes.";
        case Kind::Sprite: return fmt::format("Could not prepare sprite {:#x}: {}", sprite, inner);
    }
    return {};
}

// Works in three passes: the raw file sizes, then each sprite's layout and first frame, then the
// decoding. Nothing is decoded until the whole budget is known to fit. The slots run fly, land,
// hard, and sprite_failure looks up kAirborneKinds with the same slot number, so both orders must
// agree.
std::expected<AirborneFrames, AirborneFramesError> AirborneFrames::prepare(std::span<const std::uint8_t> fly,
                                                                           std::span<const std::uint8_t> land,
                                                                           std::span<const std::uint8_t> hard) {
    const std::array<std::span<const std::uint8_t>, 3> files = {fly, land, hard};
    std::uint64_t total = 0;
    for (const auto& file : files) {
        // Compares against the room left instead of adding first, since an unsigned sum would wrap
        // round and look small.
        if (file.size() > std::numeric_limits<std::uint64_t>::max() - total)
            return std::unexpected(AirborneFramesError{Kind::Overflow, 0, 0, {}});
        total += file.size();
    }
    if (total > kAirborneBytesLimit) return budget(total);
    for (std::size_t slot = 0; slot < files.size(); ++slot) {
        const auto checked = sprite_preview::check_sprite(files[slot], formats::SpriteProfile::Packed80);
        if (!checked) return sprite_failure(slot, checked.error());
        const auto frame = sprite_preview::check_frame(checked->layout, 0);
        if (!frame) return sprite_failure(slot, frame.error());
        // Decoded frames cost four bytes a pixel on top of the file bytes already in the total: a
        // frame of 60 by 60 adds 14,400. The factors are widened first so that the product is
        // formed in 64 bits.
        total += std::uint64_t(frame->width) * std::uint64_t(frame->height) * 4;
        if (total > kAirborneBytesLimit) return budget(total);
    }
    AirborneFrames out;
    for (std::size_t slot = 0; slot < files.size(); ++slot) {
        // Profile and frame number must match those checked above, or the budget would cover
        // another frame. A failure here drops the frames already decoded.
        auto decoded = sprite_preview::decode_sprite_preview(files[slot], formats::SpriteProfile::Packed80, 0);
        if (!decoded) return sprite_failure(slot, decoded.error());
        out.frames[slot] = std::move(*decoded);
    }
    return out;
}

}  // namespace kx::client::airborne_preview
