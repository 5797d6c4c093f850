// The queue's budget and its rank order. The sort is the engine's own
// in-place procedure, so ties fall exactly where the original picture
// puts them.
#include "kx/client/hotseat_match/presentation/world_queue.hpp"

#include <cstdint>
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
    // The procedure sees only ranks and positions, so it runs over small
    // (rank, position) keys and the entries move once, into their places.
    struct Key {
        std::int32_t rank;
        std::uint32_t at;
    };
    std::vector<Key> q(queue.size());
    for (std::size_t k = 0; k < queue.size(); ++k) q[k] = {queue[k].rank, static_cast<std::uint32_t>(k)};
    using Index = std::ptrdiff_t;
    struct Range {
        Index lo, hi;  // inclusive; empty when hi <= lo
    };
    // The smaller side is pushed and the larger taken next, so the stack
    // never holds more than log2 of the queue's length.
    std::array<Range, 64> stack{};
    std::size_t depth = 0;
    Range r{0, static_cast<Index>(q.size()) - 1};
    const auto rank = [&](Index k) { return q[static_cast<std::size_t>(k)].rank; };
    const auto swap = [&](Index a, Index b) { std::swap(q[static_cast<std::size_t>(a)], q[static_cast<std::size_t>(b)]); };
    for (;;) {
        while (r.hi - r.lo >= 8) {
            swap(r.lo, r.lo + (r.hi - r.lo + 1) / 2);
            const std::int32_t pivot = rank(r.lo);
            Index i = r.lo + 1, j = r.hi;
            for (;;) {
                while (i <= r.hi && rank_diff(rank(i), pivot) < 1) ++i;
                while (j > r.lo && rank_diff(rank(j), pivot) >= 0) --j;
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
                if (rank_diff(rank(k), rank(best)) > 0) best = k;
            swap(best, r.hi);
            --r.hi;
        }
        if (depth == 0) break;
        r = stack[--depth];
    }
    // Entry k takes the entry at q[k].at: follow each cycle once.
    for (std::size_t start = 0; start < q.size(); ++start) {
        if (q[start].at == start || q[start].at == UINT32_MAX) continue;
        WorldDrawEntry held = std::move(queue[start]);
        std::size_t k = start;
        while (q[k].at != start) {
            const std::size_t from = q[k].at;
            queue[k] = std::move(queue[from]);
            q[k].at = UINT32_MAX;
            k = from;
        }
        queue[k] = std::move(held);
        q[k].at = UINT32_MAX;
    }
}

void order_queue(WorldQueue& queue) {
    admit_queue_budget(queue);
    sort_queue_by_rank(queue);
    for (std::size_t a = 0, b = queue.size(); a + 1 < b; ++a, --b) std::swap(queue[a], queue[b - 1]);
}

}  // namespace kx::client::hotseat_match::presentation
