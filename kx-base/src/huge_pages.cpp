/*
 * Narrows a byte range to the aligned blocks wholly inside it and passes those to madvise,
 * ignoring the result because the advice is optional. Without the matching MADV_ constant a
 * function does nothing.
 */
#include "kx/base/huge_pages.hpp"

#include <sys/mman.h>
#include <unistd.h>

namespace kx::base {
namespace {

// Gives `advice` for the whole `unit`-sized blocks that lie inside the range.
[[maybe_unused]] void advise_inner_blocks(void* data, std::size_t bytes, std::uintptr_t unit, int advice) {
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    // The mask needs a power-of-two unit. With unit 4096, begin 5000 and 10000 bytes, first is
    // 8192 and last 12288, so one page is advised.
    const std::uintptr_t first = (begin + unit - 1) & ~(unit - 1);
    const std::uintptr_t last = (begin + bytes) & ~(unit - 1);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, advice);
}

}  // namespace

void advise_huge_pages(void* data, std::size_t bytes) {
#if defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kHuge = 2u * 1024 * 1024;
    if (bytes < 2 * kHuge) return;
    advise_inner_blocks(data, bytes, kHuge, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

void populate_pages(void* data, std::size_t bytes) {
#if defined(MADV_POPULATE_WRITE)
    static const auto kPage = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    advise_inner_blocks(data, bytes, kPage, MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)bytes;
#endif
}

}  // namespace kx::base
