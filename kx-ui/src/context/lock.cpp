// The per-thread record of held context locks behind the lock-order check.
#include "kx/ui/context/lock.hpp"

#include <bit>
#include <iterator>

#include <fmt/format.h>

namespace kx::ui {
namespace {

thread_local std::uint32_t t_held = 0;

// Indexed by the value of LockRank, so the entries must keep the order of its enumerators.
constexpr const char* kNames[] = {"memory",         "typed values", "frame state",  "input",
                                  "maximum passes", "style",        "native scale", "UI scale",
                                  "accessibility",  "textures",     "fonts",        "renderer"};

}  // namespace

const char* lock_rank_name(LockRank rank) {
    const auto i = static_cast<std::size_t>(rank);
    return i < std::size(kNames) ? kNames[i] : "unknown";
}

namespace lock_check {

void acquire(LockRank rank) {
    const auto bit = std::uint32_t{1} << static_cast<unsigned>(rank);
    if ((t_held & bit) != 0) {
        throw LockOrderError(fmt::format("the {} lock is already held by this thread", lock_rank_name(rank)));
    }
    // Keeps the held bits above this rank. For rank 2 the bit is 4 and the mask clears bits 0 to
    // 2; if rank 3 is held, 8 remains and countr_zero gives 3, the lowest offending rank.
    const std::uint32_t higher = t_held & ~((bit << 1) - 1);
    if (higher != 0) {
        const auto held = static_cast<LockRank>(std::countr_zero(higher));
        throw LockOrderError(
            fmt::format("the {} lock is taken while the {} lock is held", lock_rank_name(rank), lock_rank_name(held)));
    }
    // Recorded only after both checks, so a throw leaves the record unchanged and needs no
    // release.
    t_held |= bit;
}

void release(LockRank rank) { t_held &= ~(std::uint32_t{1} << static_cast<unsigned>(rank)); }

bool held(LockRank rank) { return (t_held & (std::uint32_t{1} << static_cast<unsigned>(rank))) != 0; }

}  // namespace lock_check
}  // namespace kx::ui
