// Cancellation of long terrain work. The requesting side owns a shared atomic
// flag; the work reads it with acquire ordering at fixed checkpoints and, once
// it is set, stops with the cancellation text and drops what it built. Every
// checkpoint of generation, theme decoding and the chooser goes through
// `cancel_requested`.
#pragma once

#include <atomic>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "kx/terrain/terrain_error.hpp"

namespace kx::terrain {

inline constexpr std::string_view kCancelledText = "Loading cancelled. Previous resources retained.";

using CancelFlag = std::shared_ptr<std::atomic<bool>>;

// The one checkpoint: true when a flag is given and set (acquire load).
inline bool cancel_requested(const std::atomic<bool>* flag) {
    return flag != nullptr && flag->load(std::memory_order_acquire);
}

// For work that reports texts: the cancellation text when the flag is set.
[[nodiscard]] inline std::expected<void, std::string> checkpoint_text(const std::atomic<bool>* flag) {
    if (cancel_requested(flag)) return std::unexpected(std::string(kCancelledText));
    return {};
}

// What the terrain steps are handed: the job's flag (none in the plain
// variant, which never checks) and the slot where a checkpoint that finds the
// flag set leaves the cancellation text before returning code 0.
class JobContext {
public:
    JobContext() = default;
    explicit JobContext(const std::atomic<bool>* flag) : flag_(flag) {}

    [[nodiscard]] TerrainStatus checkpoint() {
        if (!cancel_requested(flag_)) return {};
        message_ = kCancelledText;
        return std::unexpected(TerrainError::Cancelled);
    }

    const std::atomic<bool>* flag() const { return flag_; }
    // The text a cancelled checkpoint stored; empty otherwise.
    const std::string& message() const { return message_; }
    // A code turned into its user text: the stored cancellation text for code 0
    // when a checkpoint stored one, else the code's own text.
    std::string text_of(TerrainError code) const {
        if (code == TerrainError::Cancelled && !message_.empty()) return message_;
        return terrain_error_text(code);
    }

private:
    const std::atomic<bool>* flag_ = nullptr;
    std::string message_;
};

}  // namespace kx::terrain
