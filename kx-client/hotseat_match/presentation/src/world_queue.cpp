// The queue's budget and its rank order. The sort is the engine's own
// in-place procedure, so ties fall exactly where the original picture
// puts them.
#include "kx/client/hotseat_match/presentation/world_queue.hpp"

#include <array>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace kx::client::hotseat_match::presentation {
namespace {

// The sign of a − b taken as a wrapping 32-bit difference.
std::int32_t rank_diff(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

std::int32_t whole(std::int32_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) & 0xFFFF0000u); }

template <class T>
void clear_fraction(T& p) {
    p.x = whole(p.x);
    p.y = whole(p.y);
}

}  // namespace

void push_entry(WorldQueue& queue, WorldDrawEntry entry) { queue.push_back(std::move(entry)); }

std::uint64_t packet_cost(const WorldPacket& packet) {
    switch (packet.index()) {
        case 0:
        case 1: return 40;
        case 2: return 24;
        case 3: {
            const auto& draw = std::get<packet::PreparedDraw>(packet);
            if (draw.variant == 0) return 36;
            return draw.variant == 1 ? draw.size[0] : draw.size[1];
        }
        case 5: return 12 * std::uint64_t{std::get<packet::PixelLine>(packet).points.size()} + 32;
        case 7:
        case 8:
        case 9:
        case 10:
        case 11:
        case 12: return 52;
        default: return 36;
    }
}

void admit_queue_budget(WorldQueue& queue) {
    std::uint64_t left = kQueueByteBudget;
    std::size_t n = 0;
    for (; n < queue.size(); ++n) {
        const std::uint64_t cost = packet_cost(queue[n].packet);
        if (n >= kQueueEntryBudget || cost > left) break;
        left -= cost;
        std::visit(
            [](auto& p) {
                using T = std::decay_t<decltype(p)>;
                if constexpr (std::is_same_v<T, packet::GirderPreview> || std::is_same_v<T, packet::HealthNotice> ||
                              std::is_same_v<T, packet::NameLabel> || std::is_same_v<T, packet::WorldText> ||
                              std::is_same_v<T, packet::FuseText>)
                    clear_fraction(p);
            },
            queue[n].packet);
    }
    queue.erase(queue.begin() + static_cast<std::ptrdiff_t>(n), queue.end());
}

void sort_queue_by_rank(WorldQueue& queue) {
    if (queue.size() < 2) return;
    // The procedure sees only ranks and positions, so it runs over a rank
    // array and a position array and the entries move once, into their
    // places. The ranks alone are scanned, four at a time: a queue holds many
    // equal ranks, and each partition step walks over all of them.
    const std::size_t n = queue.size();
    std::vector<std::int32_t> rank(n);
    std::vector<std::uint32_t> at(n);
    for (std::size_t k = 0; k < n; ++k) {
        rank[k] = queue[k].rank;
        at[k] = static_cast<std::uint32_t>(k);
    }
    using Index = std::ptrdiff_t;
    struct Range {
        Index lo, hi;  // inclusive; empty when hi <= lo
    };
    const auto swap = [&](Index a, Index b) {
        std::swap(rank[static_cast<std::size_t>(a)], rank[static_cast<std::size_t>(b)]);
        std::swap(at[static_cast<std::size_t>(a)], at[static_cast<std::size_t>(b)]);
    };
    using Lanes = std::int32_t __attribute__((vector_size(16)));
    const auto lanes = [&](Index k, std::int32_t pivot) {
        Lanes v;
        std::memcpy(&v, rank.data() + k, sizeof v);
        // The wrapping difference from the pivot, lane by lane.
        using Unsigned = std::uint32_t __attribute__((vector_size(16)));
        return reinterpret_cast<Lanes>(reinterpret_cast<Unsigned>(v) - static_cast<std::uint32_t>(pivot));
    };
    // The first place from i up to hi whose rank is above the pivot (hi + 1
    // for none).
    const auto skip_not_above = [&](Index i, Index hi, std::int32_t pivot) {
        for (; i + 3 <= hi; i += 4) {
            const Lanes above = lanes(i, pivot) > 0;
            if ((above[0] | above[1] | above[2] | above[3]) != 0) break;
        }
        while (i <= hi && rank_diff(rank[static_cast<std::size_t>(i)], pivot) < 1) ++i;
        return i;
    };
    // The last place from j down to just above lo whose rank is below the
    // pivot (lo for none).
    const auto skip_not_below = [&](Index j, Index lo, std::int32_t pivot) {
        for (; j - 3 > lo; j -= 4) {
            const Lanes below = lanes(j - 3, pivot) < 0;
            if ((below[0] | below[1] | below[2] | below[3]) != 0) break;
        }
        while (j > lo && rank_diff(rank[static_cast<std::size_t>(j)], pivot) >= 0) --j;
        return j;
    };
    // The smaller side is pushed and the larger taken next, so the stack
    // never holds more than log2 of the queue's length.
    std::array<Range, 64> stack{};
    std::size_t depth = 0;
    Range r{0, static_cast<Index>(n) - 1};
    for (;;) {
        while (r.hi - r.lo >= 8) {
            swap(r.lo, r.lo + (r.hi - r.lo + 1) / 2);
            const std::int32_t pivot = rank[static_cast<std::size_t>(r.lo)];
            Index i = r.lo + 1, j = r.hi;
            for (;;) {
                i = skip_not_above(i, r.hi, pivot);
                j = skip_not_below(j, r.lo, pivot);
                if (i >= j) break;
                swap(i, j);
            }
            swap(r.lo, j);
            const Range left{r.lo, j - 1}, right{j + 1, r.hi};
            const bool left_smaller = left.hi - left.lo < right.hi - right.lo;
            const Range smaller = left_smaller ? left : right;
            if (smaller.hi > smaller.lo) stack[depth++] = smaller;
            r = left_smaller ? right : left;
        }
        // Selection: the first greatest rank moves to the end of the range.
        while (r.hi > r.lo) {
            Index best = r.lo;
            for (Index k = r.lo + 1; k <= r.hi; ++k)
                if (rank_diff(rank[static_cast<std::size_t>(k)], rank[static_cast<std::size_t>(best)]) > 0) best = k;
            swap(best, r.hi);
            --r.hi;
        }
        if (depth == 0) break;
        r = stack[--depth];
    }
    // Entry k takes the entry at at[k]: follow each cycle once.
    for (std::size_t start = 0; start < n; ++start) {
        if (at[start] == start || at[start] == UINT32_MAX) continue;
        WorldDrawEntry held = std::move(queue[start]);
        std::size_t k = start;
        while (at[k] != start) {
            const std::size_t from = at[k];
            queue[k] = std::move(queue[from]);
            at[k] = UINT32_MAX;
            k = from;
        }
        queue[k] = std::move(held);
        at[k] = UINT32_MAX;
    }
}

void order_queue(WorldQueue& queue) {
    admit_queue_budget(queue);
    sort_queue_by_rank(queue);
    for (std::size_t a = 0, b = queue.size(); a + 1 < b; ++a, --b) std::swap(queue[a], queue[b - 1]);
}

}  // namespace kx::client::hotseat_match::presentation
