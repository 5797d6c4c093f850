// Walking probe, hazard test, jump coefficients and the navigation search of
// the computer player. The search keeps the back-off state in the record, as
// one level of the walk hands it to the level above: a dead end is left by
// backing up 16 levels (8 when a hazard stopped the walk) before jumps are
// tried.
#include "kx/sim/cpu_navigation.hpp"

#include <algorithm>
#include <cstdlib>

#include "kx/sim/fixed_point.hpp"

namespace kx::sim {
namespace {

// A step can climb up to 8 rows but go down at most 7, since the eighth row down has to be the
// solid one.
constexpr std::int32_t kStepRows = 8;
constexpr std::int32_t kJumpSteps = 63;
constexpr std::int32_t kLevelSteps = 3;
constexpr std::int32_t kLevelTolerance = 4 * kFixedOne;
// Holds one slot back so that the closing record with mode 0 still fits in a full path.
constexpr std::size_t kPathRecordsBeforeEnd = kNavigationPathRecords - 1;

// Builds the key of one whole pixel, x in the low half and y in the high half. The fraction is
// dropped, so two positions inside one pixel share a key. The mask on x keeps the sign bits of a
// negative x out of the y half: x = -1, y = 2 gives 0x0002FFFF.
std::uint32_t pack_point(std::int32_t x, std::int32_t y) {
    return (static_cast<std::uint32_t>(whole_pixels(x)) & 0xFFFFu) |
           (static_cast<std::uint32_t>(whole_pixels(y)) << 16);
}

// The shift rounds down, so a negative difference counts up to the next whole pixel: -1 gives 1,
// while +65535 gives 0. Swapping the two ends can therefore change a distance by a pixel per axis.
std::int32_t count_pixels(std::int32_t d) { return d >= 0 ? d >> 16 : -(d >> 16); }

// Writes five bytes, low byte first for x and y, with a negative mode kept as its two's complement
// byte. navigation_path_record reads the same layout, so the two must change together.
void put_record(std::uint8_t* out, std::int16_t x, std::int16_t y, std::int8_t mode) {
    const auto ux = static_cast<std::uint16_t>(x);
    const auto uy = static_cast<std::uint16_t>(y);
    out[0] = static_cast<std::uint8_t>(ux & 0xFFu);
    out[1] = static_cast<std::uint8_t>(ux >> 8);
    out[2] = static_cast<std::uint8_t>(uy & 0xFFu);
    out[3] = static_cast<std::uint8_t>(uy >> 8);
    out[4] = static_cast<std::uint8_t>(mode);
}

// Depth-first search over standing points. from() accepts a point, walks one step and calls itself
// at the new point; drop() continues below an edge, and back_off_and_jump() continues from where a
// jump lands. The object holds just two references: the stack, visited list, candidates and
// counters live in CpuNavigation, where all levels of the recursion share them.
class Search {
public:
    Search(CpuNavigation& navigation, CpuNavigationHost& host) : nav_(navigation), host_(host) {}

    [[nodiscard]] std::expected<void, std::string> from(std::int32_t x, std::int32_t y, std::int32_t d);

private:
    // Clears kProbeFlagExcluded from the host's flags, whereas the host's walking_probe passes
    // them whole. A spot can therefore be blocked for a walk and free for this test.
    [[nodiscard]] std::expected<bool, std::string> blocked(std::int32_t x, std::int32_t y) {
        return host_.collision_probe(x, y, host_.probe_flags() & ~kProbeFlagExcluded);
    }
    void push(std::int32_t x, std::int32_t y, std::int32_t mode) {
        if (nav_.stack_count < nav_.stack.size())
            nav_.stack[nav_.stack_count++] = CpuPathEntry{pack_point(x, y), static_cast<std::int8_t>(mode)};
    }
    void pop() {
        if (nav_.stack_count > 0) --nav_.stack_count;
    }
    // Counts one walk step or fall row; true when this count finds a hazard
    // that should stop the walk. None near clears the near-hazard flag.
    bool hazard_stops(std::int32_t x, std::int32_t y) {
        // The hazard query runs on every fourth call only. The counter is shared by walk steps and
        // fall rows and carries on across recursion levels, so three steps and one fall row also
        // make a test.
        if (++nav_.hazard_counter < 4) return false;
        nav_.hazard_counter = 0;
        return hazard_test(x, y);
    }
    bool hazard_test(std::int32_t x, std::int32_t y) {
        // While near_hazard is set a close hazard is tolerated, which lets a walk that starts
        // beside one get away. The first test that finds none clears the flag, and from then on a
        // close hazard stops the walk.
        if (host_.hazard_near(x, y, kHazardRadius)) return !nav_.near_hazard;
        nav_.near_hazard = false;
        return false;
    }
    [[nodiscard]] std::expected<void, std::string> drop(std::int32_t ex, std::int32_t ey, std::int32_t d);
    [[nodiscard]] std::expected<void, std::string> back_off_and_jump(std::int32_t ex, std::int32_t ey, std::int32_t d);
    [[nodiscard]] std::expected<bool, std::string> level_ground(std::int32_t x, std::int32_t y);
    [[nodiscard]] std::expected<void, std::string> jump_arc(std::int32_t px, std::int32_t py, std::int32_t vx,
                                                            std::int32_t vy, std::int32_t d);

    CpuNavigation& nav_;
    CpuNavigationHost& host_;
};

// Expands one standing point, which needs solid ground one pixel below it. Full lists, the lowest
// 16 rows of the world, a missing floor and a visited pixel all end the branch as success, not as
// an error. Errors come from host probes and coefficients and pass straight up through every
// level. The back-off count restarts even when the point is then refused.
std::expected<void, std::string> Search::from(std::int32_t x, std::int32_t y, std::int32_t d) {
    nav_.backoff_counter = 0;
    if (nav_.candidates.count >= kNavigationCandidates || nav_.pool_used >= kNavigationPoolBytes ||
        whole_pixels(y) >= host_.world_height() - 16)
        return {};
    auto ground = blocked(x, y + kFixedOne);
    if (!ground) return std::unexpected(std::move(ground.error()));
    if (!*ground) return {};
    if (nav_.visited_count >= kNavigationVisited || nav_.stack_count > 255) return {};
    if (nav_.is_visited(x, y)) return {};
    // Every sixteenth accepted point is saved, counted over all branches. This runs before the
    // push, because save_candidate adds the point itself as the closing record.
    if (++nav_.save_counter >= 16) {
        nav_.save_counter = 0;
        nav_.save_candidate(x, y);
    }
    // Must be recorded before the recursion below, or a later step could enter this pixel again.
    // The capacity test above guards the index.
    nav_.visited[nav_.visited_count++] = pack_point(x, y);
    push(x, y, d);

    auto walk = host_.walking_probe(x, y, d * kFixedOne);
    if (!walk) return std::unexpected(std::move(walk.error()));
    const std::int32_t ex = walk->x;
    const std::int32_t ey = walk->y;
    switch (walk->kind) {
        case CpuWalkKind::Step: {
            // Cleared before recursing so that a deeper call which returns early reads as "no
            // back-off" at the test after it.
            nav_.backoff_limit = 0;
            if (hazard_stops(ex, ey)) {
                nav_.backoff_limit = 8;
                pop();
                return back_off_and_jump(ex, ey, d);
            }
            if (auto r = from(ex, ey, d); !r) return r;
            pop();
            if (nav_.backoff_limit != 0) return back_off_and_jump(ex, ey, d);
            return {};
        }
        case CpuWalkKind::Blocked:
            // The walk returned its starting point here, so ex and ey are x and y. This level is
            // the first of the 16 that back_off_and_jump counts.
            nav_.backoff_limit = 16;
            pop();
            return back_off_and_jump(ex, ey, d);
        case CpuWalkKind::Edge: return drop(ex, ey, d);
    }
    return {};
}

// Falls from the edge one row at a time until a solid row is hit; the landing point is the row
// above it. Each exit without an error removes the entry that from() pushed for its own point.
std::expected<void, std::string> Search::drop(std::int32_t ex, std::int32_t ey, std::int32_t d) {
    const std::int32_t rows = host_.fall_rows();
    for (std::int32_t i = 1; i <= rows; ++i) {
        const std::int32_t row = ey + i * kFixedOne;
        auto hit = blocked(ex, row);
        if (!hit) return std::unexpected(std::move(hit.error()));
        if (*hit) {
            const std::int32_t ly = row - kFixedOne;
            if (nav_.is_visited(ex, ly)) {
                pop();
                return {};
            }
            // Mode 4 marks the fall in the path, at the edge and not at the landing point. It is
            // the second entry to remove below, hence the two pops.
            push(ex, ey, 4);
            nav_.backoff_limit = 0;
            if (auto r = from(ex, ly, d); !r) return r;
            // A back-off left by the call above belongs to the lower ground and must not carry
            // over to the next call.
            nav_.backoff_limit = 0;
            if (auto r = from(ex, ly, -d); !r) return r;
            pop();
            pop();
            return {};
        }
        // Leaves through the same exit as a fall with no floor within fall_rows(): the limit is
        // zero there, so the levels above do not back up to try jumps.
        if (hazard_stops(ex, row)) break;
    }
    nav_.backoff_limit = 0;
    pop();
    return {};
}

std::expected<void, std::string> Search::back_off_and_jump(std::int32_t ex, std::int32_t ey, std::int32_t d) {
    // Each unwinding level calls this once. With a limit of 16 the blocked level counts 1, and the
    // level fifteen above it reaches 16 and goes on. If the ground there is not level, the count
    // stays past the limit and the next level up tries again.
    if (++nav_.backoff_counter < nav_.backoff_limit) return {};
    auto level = level_ground(ex, ey);
    if (!level) return std::unexpected(std::move(level.error()));
    if (!*level) return {};
    struct Trial {
        std::int32_t angle;
        std::int32_t direction;
        std::int32_t mode;
    };
    // Low then high jump in the walking direction, then the same two the other way. The size of
    // the mode tells low (2) from high (3), and its sign follows the direction.
    const Trial trials[] = {{kJumpAngleLow, d, 2 * d},
                            {kJumpAngleHigh, d, 3 * d},
                            {kJumpAngleLow, -d, -2 * d},
                            {kJumpAngleHigh, -d, -3 * d}};
    for (const Trial& trial : trials) {
        push(ex, ey, trial.mode);
        nav_.backoff_limit = 0;
        nav_.backoff_counter = 0;
        auto c = host_.coefficients(trial.angle);
        if (!c) return std::unexpected(std::move(c.error()));
        const auto c0 = static_cast<std::int32_t>(c->first);
        const auto c1 = static_cast<std::int32_t>(c->second);
        // Scales the coefficients by 4.5 into a speed per sample. The pair 0x8003, 0xDDB1 gives
        // 147469 across and -255388 down, which is upwards, since y grows downwards.
        const std::int32_t vx = trial.direction * ((c0 * 9) / 2);
        const std::int32_t vy = -((c1 * 9) / 2);
        if (auto r = jump_arc(ex, ey, vx, vy, trial.direction); !r) return r;
        pop();
    }
    nav_.backoff_counter = 0;
    return {};
}

// Walks three single-pixel steps to each side and wants every one to be a plain step. Height is
// compared with the starting y, not with the previous step, so rises of 2, 2 and 1 pixels fail at
// the third while exactly 4 still passes. Take-off and landing points both go through this test.
std::expected<bool, std::string> Search::level_ground(std::int32_t x, std::int32_t y) {
    for (const std::int32_t step : {-kFixedOne, kFixedOne}) {
        std::int32_t cx = x;
        std::int32_t cy = y;
        for (std::int32_t i = 0; i < kLevelSteps; ++i) {
            auto walk = host_.walking_probe(cx, cy, step);
            if (!walk) return std::unexpected(std::move(walk.error()));
            if (walk->kind != CpuWalkKind::Step) return false;
            if (std::abs(static_cast<std::int64_t>(walk->y) - y) > kLevelTolerance) return false;
            cx = walk->x;
            cy = walk->y;
        }
    }
    return true;
}

// Follows one jump sample by sample until it touches something, falls too fast, finds a landing or
// runs out of samples. Only an accepted landing continues the search; the other endings return
// success and let the next trial run.
std::expected<void, std::string> Search::jump_arc(std::int32_t px, std::int32_t py, std::int32_t vx, std::int32_t vy,
                                                  std::int32_t d) {
    const std::int64_t g = host_.acceleration();
    std::int32_t prev_x = px;
    std::int32_t prev_y = py;
    for (std::int64_t k = 1; k <= kJumpSteps; ++k) {
        const auto x = static_cast<std::int32_t>(px + k * vx);
        // Closed form of adding g to the speed before each move: after three samples gravity has
        // added 1 + 2 + 3 = 6 times g. The 64-bit k keeps the products from overflowing before the
        // cast.
        const auto y = static_cast<std::int32_t>(py + k * vy + g * k * (k + 1) / 2);
        // The probe is skipped while the arc stays inside the pixel it tested last.
        if (whole_pixels(x) != whole_pixels(prev_x) || whole_pixels(y) != whole_pixels(prev_y)) {
            auto hit = blocked(x, y);
            if (!hit) return std::unexpected(std::move(hit.error()));
            if (*hit) return {};
        }
        const std::int64_t grown = static_cast<std::int64_t>(y) - prev_y;
        prev_x = x;
        prev_y = y;
        // Rising, or falling by less than a pixel per sample, cannot be a landing yet. A drop of 8
        // pixels or more in one sample ends the trial.
        if (grown < kFixedOne) continue;
        if (grown >= 8 * kFixedOne) return {};
        auto below = blocked(x, y + 2 * kFixedOne);
        if (!below) return std::unexpected(std::move(below.error()));
        if (!*below) continue;
        auto near = blocked(x, y + kFixedOne);
        if (!near) return std::unexpected(std::move(near.error()));
        // from() needs solid ground exactly one pixel below. If only the second pixel down is
        // solid, the landing point moves down by one to meet that.
        const std::int32_t ly = *near ? y : y + kFixedOne;
        if (nav_.is_visited(x, ly)) return {};
        // Tests directly, without the one-in-four count, because a landing is a single event that
        // the count could miss.
        if (hazard_test(x, ly)) return {};
        auto level = level_ground(x, ly);
        if (!level) return std::unexpected(std::move(level.error()));
        if (!*level) return {};
        if (auto r = from(x, ly, d); !r) return r;
        return from(x, ly, -d);
    }
    return {};
}

}  // namespace

// Adds to the record without clearing it: points visited by an earlier call stay closed, and its
// candidates and pool bytes still count. Call reset() first for a fresh search.
[[nodiscard]] std::expected<void, std::string> cpu_navigation_search(CpuNavigation& navigation, CpuNavigationHost& host,
                                                                     std::int32_t x, std::int32_t y,
                                                                     std::int32_t direction) {
    Search search(navigation, host);
    return search.from(x, y, direction);
}

// Sum of the horizontal and vertical distances, so 3 across and 4 down give 7. The unsigned
// subtraction wraps where a signed one would overflow.
std::int32_t cpu_pixel_distance(std::int32_t ax, std::int32_t ay, std::int32_t bx, std::int32_t by) {
    const auto dx = static_cast<std::int32_t>(static_cast<std::uint32_t>(ax) - static_cast<std::uint32_t>(bx));
    const auto dy = static_cast<std::int32_t>(static_cast<std::uint32_t>(ay) - static_cast<std::uint32_t>(by));
    return count_pixels(dx) + count_pixels(dy);
}

// Counts entries of the mine kind whose lowest flag bit is clear. The radius is inclusive, and an
// empty list gives false.
bool hazard_near(std::span<const HazardEntry> entries, std::int32_t x, std::int32_t y, std::int32_t radius) {
    for (const HazardEntry& e : entries)
        if (e.kind == kHazardMineKind && (e.flags & 1u) == 0 && cpu_pixel_distance(x, y, e.x, e.y) <= radius)
            return true;
    return false;
}

[[nodiscard]] std::expected<std::pair<std::uint32_t, std::uint32_t>, std::string> jump_coefficients(
    std::int32_t angle) {
    if (angle == kJumpAngleLow) return std::pair<std::uint32_t, std::uint32_t>{0x8003, 0xDDB1};
    if (angle == kJumpAngleHigh) return std::pair<std::uint32_t, std::uint32_t>{0x2C77, 0xFC1B};
    return std::unexpected(std::string(kUnrecoveredJumpAngle));
}

// Takes dx before y, unlike the member function of the same name; all three are plain integers, so
// a swap would compile. Step gives the new standing point, Blocked the old one, and Edge the new
// column at the old height.
[[nodiscard]] std::expected<CpuWalk, std::string> walking_probe(CpuNavigationHost& host, std::int32_t x,
                                                                std::int32_t dx, std::int32_t y, std::uint32_t flags) {
    const std::int32_t nx = x + dx;
    auto first = host.collision_probe(nx, y, flags);
    if (!first) return std::unexpected(std::move(first.error()));
    if (*first) {
        for (std::int32_t k = 1; k <= kStepRows; ++k) {
            auto up = host.collision_probe(nx, y - k * kFixedOne, flags);
            if (!up) return std::unexpected(std::move(up.error()));
            if (!*up) return CpuWalk{CpuWalkKind::Step, nx, y - k * kFixedOne};
        }
        return CpuWalk{CpuWalkKind::Blocked, x, y};
    }
    // The first solid row below gives the floor, and the point stands one row above it: solid at y
    // + 1 keeps the height, solid at y + 3 goes down 2.
    for (std::int32_t k = 1; k <= kStepRows; ++k) {
        auto down = host.collision_probe(nx, y + k * kFixedOne, flags);
        if (!down) return std::unexpected(std::move(down.error()));
        if (*down) return CpuWalk{CpuWalkKind::Step, nx, y + (k - 1) * kFixedOne};
    }
    return CpuWalk{CpuWalkKind::Edge, nx, y};
}

std::expected<CpuWalk, std::string> CpuNavigationHost::walking_probe(std::int32_t x, std::int32_t y,
                                                                     std::int32_t step) {
    return sim::walking_probe(*this, x, step, y, probe_flags());
}

// Only counts and flags are cleared here for the stack, visited list and pool; their old contents
// stay but lie past the counts that bound every read. near_hazard ends up false, so a caller that
// wants the tolerance sets it after this call.
void CpuNavigation::reset() {
    candidates.clear();
    second.clear();
    pool_used = 0;
    stack_count = 0;
    visited_count = 0;
    save_counter = 0;
    hazard_counter = 0;
    backoff_limit = 0;
    backoff_counter = 0;
    near_hazard = false;
}

bool CpuNavigation::is_visited(std::int32_t x, std::int32_t y) const {
    const std::uint32_t key = pack_point(x, y);
    for (std::size_t i = 0; i < visited_count; ++i)
        if (visited[i] == key) return true;
    return false;
}

// Thins the stack to a short path in a local buffer, closes it with a mode 0 record and copies it
// to the pool only if it fits whole.
void CpuNavigation::save_candidate(std::int32_t x, std::int32_t y) {
    if (candidates.count >= kNavigationCandidates) return;
    std::array<std::uint8_t, kNavigationPathRecords * kNavigationRecordBytes> bytes{};
    std::size_t records = 0;
    std::int32_t last_x = 0;
    std::int32_t last_y = 0;
    for (std::size_t i = 0; i < stack_count; ++i) {
        const CpuPathEntry& entry = stack[i];
        // Keeps the first entry, each change of mode, and points more than 15 pixels from the last
        // one written. A flat walk in single pixels from x = 100 writes 100, 116, 132.
        const bool write = i == 0 || entry.mode != stack[i - 1].mode ||
                           std::abs(entry.x() - last_x) + std::abs(entry.y() - last_y) > 15;
        if (!write) continue;
        put_record(&bytes[records * kNavigationRecordBytes], entry.x(), entry.y(), entry.mode);
        ++records;
        last_x = entry.x();
        last_y = entry.y();
        // A path too long to keep: the last record before the end record is
        // written and more of the stack remains.
        if (records == kPathRecordsBeforeEnd && i + 1 < stack_count) return;
    }
    const auto ex = static_cast<std::int16_t>(whole_pixels(x));
    const auto ey = static_cast<std::int16_t>(whole_pixels(y));
    put_record(&bytes[records * kNavigationRecordBytes], ex, ey, 0);
    ++records;
    const std::size_t length = records * kNavigationRecordBytes;
    // The first test keeps the unsigned subtraction from wrapping. A path that does not fit marks
    // the pool as full, which makes from() refuse every further point.
    if (pool_used > kNavigationPoolBytes || kNavigationPoolBytes - pool_used < length) {
        pool_used = kNavigationPoolBytes;
        return;
    }
    std::copy_n(bytes.begin(), length, pool.begin() + static_cast<std::ptrdiff_t>(pool_used));
    // Stores the offset before pool_used moves on, so it names the first byte of this path.
    candidates.entries[candidates.count++] = CpuCandidate{pool_used, ex, ey};
    pool_used += length;
}

// Returns nothing unless a whole record lies inside the used bytes. Alignment is not checked: the
// offset must be a candidate's offset plus a multiple of kNavigationRecordBytes.
std::optional<CpuPathRecord> navigation_path_record(const CpuNavigation& navigation, std::uint64_t offset) {
    if (offset > navigation.pool_used || navigation.pool_used - offset < kNavigationRecordBytes ||
        navigation.pool_used > kNavigationPoolBytes)
        return std::nullopt;
    const std::uint8_t* p = &navigation.pool[offset];
    CpuPathRecord record;
    record.x = static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
    record.y = static_cast<std::int16_t>(static_cast<std::uint16_t>(p[2] | (p[3] << 8)));
    record.mode = static_cast<std::int8_t>(p[4]);
    return record;
}

}  // namespace kx::sim
