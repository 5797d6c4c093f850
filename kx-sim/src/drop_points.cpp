// The drop-point search: a bounded depth-first walk over the ground, one
// pixel column per level, with its path stack as the recursion.
#include "kx/sim/drop_points.hpp"

#include <cstdlib>

#include "kx/sim/vectors.hpp"

namespace kx::sim {
namespace {

constexpr std::int32_t kOne = 0x10000;
constexpr std::int32_t kGroundStep = 8;
constexpr std::int32_t kEdgeMode = 4;
constexpr std::uint32_t kRecordEvery = 16;
constexpr std::uint32_t kKelboCheckEvery = 4;
constexpr std::uint32_t kNearKelboBackOff = 8;
constexpr std::uint32_t kWallBackOff = 16;
constexpr std::int32_t kClusterReach = 15;
constexpr std::int32_t kGroundProbe = 4;

// The arithmetic shift rounds toward minus infinity, so -0.25 falls in pixel -1 and not in pixel
// 0.
constexpr std::int32_t whole(std::int32_t v) { return v >> 16; }

}  // namespace

DropPointSearch::DropPointSearch(DropPointLimits limits, std::span<const WholePoint> living)
    : limits_(limits), living_(living.begin(), living.end()) {}

// Prices a point by how varied the path to it is: 5 with no path, else 10 plus 5 for each new
// cluster. A cluster ends where the mode changes or the Manhattan distance from its first entry
// passes 15. A level walk over x = 0, 8, 16 in one mode starts a second cluster at 16 and costs
// 15.
void DropPointSearch::record_drop_point(std::int32_t x, std::int32_t y) {
    if (points_.size() >= kMaxPoints) return;
    std::int32_t cost = 5;
    if (!path_.empty()) {
        cost = 10;
        const PathEntry* cluster = &path_.front();
        for (std::size_t i = 1; i < path_.size(); ++i) {
            if (cost > kClusterCostLimit) return;
            const PathEntry& e = path_[i];
            const std::int32_t distance = std::abs(e.x - cluster->x) + std::abs(e.y - cluster->y);
            if (e.mode != cluster->mode || distance > kClusterReach) {
                cost += 5;
                cluster = &e;
            }
        }
    }
    // A point that does not fit uses up the budget. Since a point costs at least 5, no later one
    // can be recorded, not even a cheaper one.
    if (used_cost_ + cost > kCostBudget) {
        used_cost_ = kCostBudget;
        return;
    }
    points_.push_back({whole(x), whole(y)});
    used_cost_ += cost;
}

bool DropPointSearch::near_living_kelbo(std::int32_t x, std::int32_t y) const {
    for (const WholePoint& k : living_)
        if (std::abs(k.x - whole(x)) + std::abs(k.y - whole(y)) <= kKelboReach) return true;
    return false;
}

// Compares whole pixels, so two fixed-point positions inside one pixel count as the same place.
bool DropPointSearch::visited(std::int32_t x, std::int32_t y) const {
    const WholePoint p{whole(x), whole(y)};
    for (const WholePoint& v : visited_)
        if (v == p) return true;
    return false;
}

// With a bottom of 400, row 383 may be entered and row 384 may not.
bool DropPointSearch::may_enter(std::int32_t y) const { return whole(y) < limits_.bottom - 16; }

std::expected<bool, std::string> DropPointSearch::probe_drop_ground(CratePointHost& host, std::int32_t x,
                                                                    std::int32_t y) {
    for (std::int32_t offset : {-kGroundProbe, kGroundProbe}) {
        auto hit = host.blocked(x, y + offset * kOne);
        if (!hit) return std::unexpected(std::move(hit.error()));
        if (*hit) return true;
    }
    return false;
}

// Nothing is reset here: visited pixels, points, spent cost and counters carry over between calls
// on the same object.
std::expected<void, std::string> DropPointSearch::find_drop_points(CratePointHost& host, std::int32_t x, std::int32_t y,
                                                                   std::int32_t d) {
    return enter(host, x, y, d);
}

// Walks on from a pixel that enter has already marked as visited. A second enter there would
// return at once, so this skips the visited and ground tests, the visit count and the back-off
// count.
std::expected<void, std::string> DropPointSearch::continue_drop_walk(CratePointHost& host, std::int32_t x,
                                                                     std::int32_t y, std::int32_t d) {
    if (full() || !may_enter(y) || path_.size() >= kMaxPath) return {};
    path_.push_back({whole(x), whole(y), d});
    auto walked = walk(host, x, y, d);
    path_.pop_back();
    return walked;
}

std::expected<void, std::string> DropPointSearch::enter(CratePointHost& host, std::int32_t x, std::int32_t y,
                                                        std::int32_t d) {
    // These tests come before the host call, so a finished search asks the host nothing more.
    if (full() || !may_enter(y)) return {};
    auto ground = host.blocked(x, y + kOne);
    if (!ground) return std::unexpected(std::move(ground.error()));
    if (!*ground || visited(x, y) || visited_.size() >= kMaxVisited || path_.size() >= kMaxPath) return {};

    ++visit_counter_;
    // Visits 16, 32 and so on record a point. This runs before the push below, so the cost covers
    // the path leading here and not this pixel.
    if (visit_counter_ % kRecordEvery == 0) record_drop_point(x, y);
    visited_.push_back({whole(x), whole(y)});
    path_.push_back({whole(x), whole(y), d});
    auto walked = walk(host, x, y, d);
    path_.pop_back();
    if (!walked) return walked;

    // Counts levels of enter while the recursion unwinds. After a wall sets the limit to 16, the
    // level that met it counts 1 and the level 15 above it reaches 16 and starts the jumps. The
    // limit is cleared first, so the levels further up do not start them again.
    if (backoff_limit_ == 0) return {};
    ++backoff_counter_;
    if (backoff_counter_ < backoff_limit_) return {};
    backoff_limit_ = 0;
    backoff_counter_ = 0;
    return back_off(host, x, y, d);
}

std::expected<void, std::string> DropPointSearch::walk(CratePointHost& host, std::int32_t x, std::int32_t y,
                                                       std::int32_t d) {
    auto step = host.ground(x, y, d * kOne, kGroundStep);
    if (!step) return std::unexpected(std::move(step.error()));
    switch (step->result) {
        case 1:
            // The counter runs over the whole search and not per path, so the kelbo test falls on
            // every fourth successful step wherever that step is.
            ++step_counter_;
            if (step_counter_ % kKelboCheckEvery == 0 && near_living_kelbo(step->x, step->y)) {
                backoff_limit_ = kNearKelboBackOff;
                backoff_counter_ = 0;
                return {};
            }
            return enter(host, step->x, step->y, d);
        case 0:
            backoff_limit_ = kWallBackOff;
            backoff_counter_ = 0;
            return {};
        default: return scan_edge(host, *step, d);
    }
}

// Searches the column below an edge for the first solid row and lands one row above it. From row
// 100 with solid ground at 105, the landing is row 104. Finding nothing within fall_rows is a
// success without result.
std::expected<void, std::string> DropPointSearch::scan_edge(CratePointHost& host, const GroundAnswer& edge,
                                                            std::int32_t d) {
    for (std::int32_t i = 1; i <= limits_.fall_rows; ++i) {
        // The row is computed in 64 bits so that a sum past the 32-bit range can be seen and ends
        // the search.
        const std::int64_t row = static_cast<std::int64_t>(edge.y) + static_cast<std::int64_t>(i) * kOne;
        if (row > INT32_MAX) return {};
        const auto y = static_cast<std::int32_t>(row);
        if (i % static_cast<std::int32_t>(kKelboCheckEvery) == 0 && near_living_kelbo(edge.x, y)) return {};
        auto hit = host.blocked(edge.x, y);
        if (!hit) return std::unexpected(std::move(hit.error()));
        if (!*hit) continue;
        const std::int32_t landing = y - kOne;
        if (visited(edge.x, landing) || path_.size() >= kMaxPath) return {};
        path_.push_back({whole(edge.x), whole(landing), kEdgeMode});
        auto searched = enter(host, edge.x, landing, d);
        // The landing is explored in direction d first, then the other way. The first search has
        // marked the landing, hence the call that skips the visited test.
        if (searched) searched = continue_drop_walk(host, edge.x, landing, -d);
        path_.pop_back();
        return searched;
    }
    return {};
}

std::expected<void, std::string> DropPointSearch::back_off(CratePointHost& host, std::int32_t x, std::int32_t y,
                                                           std::int32_t d) {
    auto ground = probe_drop_ground(host, x, y);
    if (!ground) return std::unexpected(std::move(ground.error()));
    if (!*ground) return {};
    struct Jump {
        std::int32_t mode;
        std::uint32_t phase;
        std::int32_t direction;
    };
    // For d = 1 the modes are 2, 3, -2 and -1: two jumps onward, then two back.
    const Jump jumps[] = {{2 * d, 10922, d}, {3 * d, 14563, d}, {-2 * d, 10922, -d}, {-d, 14563, -d}};
    for (const Jump& j : jumps) {
        if (full()) return {};
        if (auto r = jump(host, x, y, j.mode, j.phase, j.direction); !r) return r;
        // A back-off below a landing stays below it.
        backoff_limit_ = 0;
        backoff_counter_ = 0;
    }
    return {};
}

std::expected<void, std::string> DropPointSearch::jump(CratePointHost& host, std::int32_t x, std::int32_t y,
                                                       std::int32_t mode, std::uint32_t phase, std::int32_t direction) {
    if (path_.size() >= kMaxPath) return {};
    const auto [sin, minus_cos] = phase_vector(phase);
    const std::int32_t cos = -minus_cos;
    // The shift is done before the sign is applied, so jumps to the left and right mirror each
    // other exactly. A cosine of 0x8000 gives 9 * 32768 / 2 = 147456, or 2.25 pixels a tick.
    const std::int32_t vx = direction * ((9 * cos) >> 1);
    const std::int32_t vy = -((9 * sin) >> 1);
    path_.push_back({whole(x), whole(y), mode});
    auto landing = follow_drop_trajectory(host, x, y, vx, vy);
    // Starts out as success, and a flight without landing leaves it so.
    std::expected<void, std::string> searched;
    if (!landing)
        searched = std::unexpected(std::move(landing.error()));
    else if (*landing)
        searched = enter(host, (*landing)->first, (*landing)->second, direction);
    path_.pop_back();
    return searched;
}

std::expected<std::optional<std::pair<std::int32_t, std::int32_t>>, std::string>
DropPointSearch::follow_drop_trajectory(CratePointHost& host, std::int32_t x, std::int32_t y, std::int32_t vx,
                                        std::int32_t vy) {
    using Landing = std::optional<std::pair<std::int32_t, std::int32_t>>;
    // Positions are kept in 64 bits so that a step out of the 32-bit range is noticed before it is
    // narrowed for the host.
    std::int64_t px = x;
    std::int64_t py = y;
    std::int64_t v = vy;
    for (std::int32_t tick = 0; tick < kJumpTicks; ++tick) {
        v += limits_.gravity;
        const std::int64_t nx = px + vx;
        const std::int64_t ny = py + v;
        if (nx > INT32_MAX || nx < INT32_MIN || ny > INT32_MAX || ny < INT32_MIN) return Landing{};
        if (static_cast<std::int32_t>(ny >> 16) >= limits_.bottom) return Landing{};
        auto hit = host.blocked(static_cast<std::int32_t>(nx), static_cast<std::int32_t>(ny));
        if (!hit) return std::unexpected(std::move(hit.error()));
        // Returns the last free position, not the blocked one. The hit may be a wall or a ceiling;
        // enter then turns it down unless there is solid ground one pixel below.
        if (*hit) return Landing{{static_cast<std::int32_t>(px), static_cast<std::int32_t>(py)}};
        px = nx;
        py = ny;
    }
    return Landing{};
}

}  // namespace kx::sim
