// What every source job sees of its worker: its own cancel flag and the
// preview cache all jobs of the worker share.
#pragma once

#include <atomic>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "kx/base/poison_mutex.hpp"
#include "kx/client/preferences/content_store.hpp"
#include "kx/client/source/preview_cache.hpp"

namespace kx::client::source {

inline constexpr std::string_view kCancelledText = desktop::kJobCancelledText;

struct JobContext {
    std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<base::PoisonMutex<PreviewCache>> preview_cache =
        std::make_shared<base::PoisonMutex<PreviewCache>>();

    bool is_cancelled() const { return cancelled->load(std::memory_order_acquire); }
    // The cancellation text once the flag is raised.
    [[nodiscard]] std::expected<void, std::string> checkpoint() const {
        if (is_cancelled()) return std::unexpected(std::string(kCancelledText));
        return {};
    }
};

}  // namespace kx::client::source
