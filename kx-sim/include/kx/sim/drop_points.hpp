// The search for crate drop points a kelbo can reach: from the kelbo's point
// it walks along the ground, falls down edges and, where a walk ends at a
// wall or near another kelbo, backs off and tries four jumps, recording a
// candidate point every so often. It reads the landscape only through the
// engine's two point queries (`CratePointHost`), and every list it keeps is
// bounded, so a search costs at most a fixed number of queries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace kx::sim {

// The answer of one ground step: 1 a free point at (x, y), 0 no free point
// above (a wall), 255 no ground within the limit (an edge).
struct GroundAnswer {
    std::uint8_t result = 0;
    std::int32_t x = 0;  // 16.16
    std::int32_t y = 0;
};

class CratePointHost {
public:
    virtual ~CratePointHost() = default;
    // One column in direction dx (±1.0, 16.16), climbing or descending at
    // most `limit` pixels.
    [[nodiscard]] virtual std::expected<GroundAnswer, std::string> ground(std::int32_t x, std::int32_t y,
                                                                          std::int32_t dx, std::int32_t limit) = 0;
    // Whether the holder's body placed at (x, y) collides.
    [[nodiscard]] virtual std::expected<bool, std::string> blocked(std::int32_t x, std::int32_t y) = 0;
};

struct DropPointLimits {
    std::int32_t bottom = 0;     // whole pixels: the water level
    std::int32_t gravity = 0;    // 16.16 per tick per tick
    std::int32_t fall_rows = 0;  // the rows an edge scan looks down
};

struct WholePoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const WholePoint&) const = default;
};

class DropPointSearch {
public:
    static constexpr std::size_t kMaxVisited = 4096;
    static constexpr std::size_t kMaxPath = 256;
    static constexpr std::size_t kMaxPoints = 64;
    static constexpr std::int32_t kCostBudget = 8192;
    static constexpr std::int32_t kClusterCostLimit = 1008;
    static constexpr std::int32_t kKelboReach = 57;
    static constexpr std::int32_t kJumpTicks = 256;

    // `living` are the whole-pixel positions of the occupied, alive and
    // not excluded revivo.
    DropPointSearch(DropPointLimits limits, std::span<const WholePoint> living);

    // Records (x, y) (16.16) with the cost of the current path, unless the
    // cost passes the cluster limit or the budget (which it then fills).
    void record_drop_point(std::int32_t x, std::int32_t y);
    // Enters a new point (16.16) in direction d (±1) and searches from it.
    [[nodiscard]] std::expected<void, std::string> find_drop_points(CratePointHost& host, std::int32_t x,
                                                                    std::int32_t y, std::int32_t d);
    // Walks again from a point the search has already entered, in direction
    // d: the second direction from a start point or a landing.
    [[nodiscard]] std::expected<void, std::string> continue_drop_walk(CratePointHost& host, std::int32_t x,
                                                                      std::int32_t y, std::int32_t d);
    // Whether a living kelbo stands within 57 pixels (whole-pixel Manhattan).
    bool near_living_kelbo(std::int32_t x, std::int32_t y) const;
    // Whether ground lies within 4 pixels above or below the point.
    [[nodiscard]] std::expected<bool, std::string> probe_drop_ground(CratePointHost& host, std::int32_t x,
                                                                     std::int32_t y);

    std::span<const WholePoint> points() const { return points_; }
    std::int32_t used_cost() const { return used_cost_; }
    std::size_t visited_count() const { return visited_.size(); }
    bool full() const { return points_.size() >= kMaxPoints || used_cost_ >= kCostBudget; }

private:
    struct PathEntry {
        std::int32_t x = 0;  // whole pixels
        std::int32_t y = 0;
        std::int32_t mode = 0;
    };
    enum class WalkEnd : std::uint8_t { Done, BackOff };

    bool visited(std::int32_t x, std::int32_t y) const;
    bool may_enter(std::int32_t y) const;
    [[nodiscard]] std::expected<void, std::string> enter(CratePointHost& host, std::int32_t x, std::int32_t y,
                                                         std::int32_t d);
    [[nodiscard]] std::expected<void, std::string> walk(CratePointHost& host, std::int32_t x, std::int32_t y,
                                                        std::int32_t d);
    [[nodiscard]] std::expected<void, std::string> back_off(CratePointHost& host, std::int32_t x, std::int32_t y,
                                                            std::int32_t d);
    [[nodiscard]] std::expected<void, std::string> scan_edge(CratePointHost& host, const GroundAnswer& edge,
                                                             std::int32_t d);
    [[nodiscard]] std::expected<void, std::string> jump(CratePointHost& host, std::int32_t x, std::int32_t y,
                                                        std::int32_t mode, std::uint32_t phase, std::int32_t direction);
    // Steps a jump tick by tick until the arc is blocked: the last free
    // point, or none when the arc reaches the bottom limit or runs out.
    [[nodiscard]] std::expected<std::optional<std::pair<std::int32_t, std::int32_t>>, std::string>
    follow_drop_trajectory(CratePointHost& host, std::int32_t x, std::int32_t y, std::int32_t vx, std::int32_t vy);

    DropPointLimits limits_;
    std::vector<WholePoint> living_;
    std::vector<WholePoint> visited_;
    std::vector<PathEntry> path_;
    std::vector<WholePoint> points_;
    std::int32_t used_cost_ = 0;
    std::uint32_t visit_counter_ = 0;
    std::uint32_t step_counter_ = 0;
    std::uint32_t backoff_counter_ = 0;
    std::uint32_t backoff_limit_ = 0;  // 0: no back-off pending
};

}  // namespace kx::sim
