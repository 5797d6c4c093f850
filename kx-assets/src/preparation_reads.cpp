// The bounded read cache of match preparation. Only successes and Missing
// outcomes are kept: they are the outcomes the preparation builds on and that
// verify() can check again on disk.
#include "kx/assets/preparation_reads.hpp"

#include <new>

#include "kx/assets/native.hpp"
#include "kx/assets/path.hpp"

namespace kx::assets {

using Kind = AssetError::Kind;

std::expected<AssetBytes, AssetError> PreparationReads::read(std::string_view path) const try {
    auto parsed = AssetPath::parse(path);
    if (!parsed) return std::unexpected(parsed.error());

    std::lock_guard lock(mutex_);
    if (auto it = cache_.find(parsed->key()); it != cache_.end()) return it->second.result;

    auto result = inner_->read(parsed->text());
    if (!result && result.error().kind != Kind::Missing) return result;
    const std::uint64_t size = result ? result->bytes.size() : 0;
    // A seeded total may lie anywhere: its sum with this read is checked for
    // overflow before it is compared with the bound.
    if (size > UINT64_MAX - bytes_) return std::unexpected(AssetError::allocation_failed());
    const std::uint64_t total = bytes_ + size;
    // A Missing outcome is kept under the same bound as a success: an outcome
    // the cache cannot record could not be checked again before the match.
    if (cache_.size() >= kPreparationCacheMaxPaths || (result && total > kPreparationCacheMaxBytes)) {
        return std::unexpected(AssetError::index_limit("match preparation cache", parsed->text()));
    }
    auto [it, inserted] = cache_.emplace(parsed->key(), Cached{parsed->text(), std::move(result)});
    bytes_ = total;
    return it->second.result;
} catch (const std::bad_alloc&) {
    return std::unexpected(AssetError::allocation_failed());
}

std::optional<std::string> PreparationReads::verify(const NativeDirectory& directory) const {
    std::lock_guard lock(mutex_);
    for (const auto& [key, cached] : cache_) {
        auto now = directory.validate(cached.text);
        if (cached.result) {
            if (!now) return to_string(now.error());
            continue;
        }
        if (now) return fmt::format("Match resource {} changed during preparation.", cached.text);
        if (now.error().kind != Kind::Missing) return to_string(now.error());
    }
    return std::nullopt;
}

std::size_t PreparationReads::cached_paths() const {
    std::lock_guard lock(mutex_);
    return cache_.size();
}

PreparationRecord PreparationReads::take_record() {
    std::lock_guard lock(mutex_);
    PreparationRecord record{std::move(cache_), bytes_};
    cache_.clear();
    bytes_ = 0;
    return record;
}

std::uint64_t PreparationReads::cached_bytes() const {
    std::lock_guard lock(mutex_);
    return bytes_;
}

}  // namespace kx::assets
