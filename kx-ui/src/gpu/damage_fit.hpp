// The work behind a frame's damage: matching its draws and triangles with
// the last frame's in order, and fitting runs of changed tiles to the pixels
// the unmatched ones reach. Scratch lives from frame to frame, so a frame
// allocates nothing once the sizes have settled.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "kx/ui/gpu/gpu.hpp"

namespace kx::ui::damage {

// Matches items of `now` with equal items of `was`, keeping their order:
// each item of `now` takes the first equal item of `was` after the last one
// taken. Marks the items of `was` matched, calls `unmatched_now` with each
// item of `now` left out and adds the matched pairs to `pairs`.
class InOrderMatcher {
public:
    template <class Left>
    void match(std::span<const std::uint64_t> now, std::span<const std::uint64_t> was, std::vector<bool>& matched,
               Left&& unmatched_now, std::vector<std::pair<std::size_t, std::size_t>>* pairs = nullptr) {
        matched.assign(was.size(), false);
        bool sorted = false;
        std::size_t after = 0;  // the last matched item of `was` + 1
        for (std::size_t n = 0; n < now.size(); ++n) {
            std::size_t m = was.size();
            if (after < was.size() && was[after] == now[n]) {
                m = after;  // frames that agree here need no search
            } else {
                if (!sorted) {
                    order_.resize(was.size());
                    for (std::size_t k = 0; k < was.size(); ++k) order_[k] = {was[k], k};
                    std::sort(order_.begin(), order_.end());
                    sorted = true;
                }
                const auto it = std::lower_bound(order_.begin(), order_.end(), Item{now[n], after});
                if (it != order_.end() && it->digest == now[n]) m = it->at;
            }
            if (m == was.size()) {
                unmatched_now(n);
                continue;
            }
            matched[m] = true;
            after = m + 1;
            if (pairs != nullptr) pairs->push_back({n, m});
        }
    }

private:
    struct Item {
        std::uint64_t digest;
        std::size_t at;
        friend constexpr auto operator<=>(const Item&, const Item&) = default;
    };
    std::vector<Item> order_;  // `was` by digest, then position
};

// Per square tile of a screen, the bounding box of the parts of the boxes
// added that lie in it: the box a run of tiles shrinks to is the bounding box
// of its tiles' boxes, the same as that of the added boxes' parts in the run.
class TileFit {
public:
    void reset(std::uint32_t width, std::uint32_t height, std::uint32_t side) {
        width_ = width, height_ = height, side_ = side;
        columns_ = (width + side - 1) / side;
        boxes_.assign(std::size_t{columns_} * ((height + side - 1) / side), Box{});
    }

    void add(const gpu::ScissorRect& r) {
        const std::uint32_t right = std::min(r.x + r.width, width_), bottom = std::min(r.y + r.height, height_);
        if (r.x >= right || r.y >= bottom) return;
        for (std::uint32_t ty = r.y / side_; ty * side_ < bottom; ++ty)
            for (std::uint32_t tx = r.x / side_; tx * side_ < right; ++tx) {
                Box& b = boxes_[std::size_t{ty} * columns_ + tx];
                const std::uint32_t left = std::max(r.x, tx * side_), top = std::max(r.y, ty * side_);
                const std::uint32_t to_right = std::min(right, (tx + 1) * side_);
                const std::uint32_t to_bottom = std::min(bottom, (ty + 1) * side_);
                if (b.right == 0) {
                    b = {left, top, to_right, to_bottom};
                } else {
                    b.left = std::min(b.left, left), b.top = std::min(b.top, top);
                    b.right = std::max(b.right, to_right), b.bottom = std::max(b.bottom, to_bottom);
                }
            }
    }

    // What was added within tiles `tx0` to `tx1` (exclusive) of row `ty`.
    std::optional<gpu::ScissorRect> within(std::uint32_t ty, std::uint32_t tx0, std::uint32_t tx1) const {
        Box fit;
        for (std::uint32_t tx = tx0; tx < tx1; ++tx) {
            const Box& b = boxes_[std::size_t{ty} * columns_ + tx];
            if (b.right == 0) continue;
            if (fit.right == 0) {
                fit = b;
            } else {
                fit.left = std::min(fit.left, b.left), fit.top = std::min(fit.top, b.top);
                fit.right = std::max(fit.right, b.right), fit.bottom = std::max(fit.bottom, b.bottom);
            }
        }
        if (fit.right == 0) return std::nullopt;
        return gpu::ScissorRect{fit.left, fit.top, fit.right - fit.left, fit.bottom - fit.top};
    }

private:
    struct Box {
        std::uint32_t left = 0, top = 0, right = 0, bottom = 0;  // none while `right` is 0
    };
    std::uint32_t width_ = 0, height_ = 0, side_ = 1, columns_ = 0;
    std::vector<Box> boxes_;
};

// What `damage` reuses from frame to frame.
struct DamageWork {
    InOrderMatcher matcher;
    TileFit fit;
    std::vector<gpu::ScissorRect> changed;
    std::vector<bool> matched, kept;
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    std::vector<std::uint64_t> fresh, stale;
    std::vector<std::uint32_t> fresh_at, stale_at;
};

}  // namespace kx::ui::damage
