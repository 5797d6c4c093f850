// The record header's magic and the job form of a store's save.
#include "kx/client/preferences/content_store.hpp"

namespace kx::client::desktop {

// A store without a writer of its own can only look before it saves.
std::expected<void, std::string> ContentStore::save_for_job(std::span<const std::uint8_t> bytes,
                                                            const std::atomic<bool>& cancelled) {
    if (cancelled.load(std::memory_order_acquire)) return std::unexpected(std::string(kJobCancelledText));
    return save(bytes);
}

ContentHeader ContentHeader::of(std::string_view magic, std::uint32_t version) {
    ContentHeader h;
    for (std::size_t i = 0; i < h.magic.size() && i < magic.size(); ++i)
        h.magic[i] = static_cast<std::uint8_t>(magic[i]);
    h.version = version;
    return h;
}

}  // namespace kx::client::desktop
