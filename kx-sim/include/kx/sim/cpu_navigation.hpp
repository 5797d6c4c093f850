// The computer player's navigation: the walking probe, the hazard test and the
// jump coefficients it is built on, and the depth-first search over walk
// steps, drops and four jumps that records reachable places with the
// compressed paths leading there. The search runs over a host that answers
// the world's questions; all its storage is fixed inside `CpuNavigation`.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace kx::sim {

inline constexpr std::string_view kUnrecoveredJumpAngle = "CPU navigation requested an unrecovered jump angle.";
inline constexpr std::int32_t kJumpAngleLow = 0x2AAA;   // 60 degrees
inline constexpr std::int32_t kJumpAngleHigh = 0x38E3;  // 80 degrees
inline constexpr std::int32_t kHazardRadius = 56;
inline constexpr std::uint8_t kHazardMineKind = 13;
inline constexpr std::uint32_t kProbeFlagExcluded = 0x4000;

inline constexpr std::size_t kNavigationCandidates = 128;
inline constexpr std::size_t kNavigationPoolBytes = 8192;
inline constexpr std::size_t kNavigationVisited = 4096;
inline constexpr std::size_t kNavigationStack = 257;
inline constexpr std::size_t kNavigationRecordBytes = 5;
inline constexpr std::size_t kNavigationPathRecords = 203;

// One world object known to the search.
struct HazardEntry {
    std::int32_t x = 0;  // 16.16
    std::int32_t y = 0;
    std::uint8_t kind = 0;   // 13 a mine
    std::uint8_t flags = 0;  // bit 0 harmless
};

// |Δx| + |Δy| in whole pixels, each difference counted by its arithmetic
// shift (a negative fraction of a pixel counts as a whole pixel).
std::int32_t cpu_pixel_distance(std::int32_t ax, std::int32_t ay, std::int32_t bx, std::int32_t by);

// Whether a harmful mine lies within `radius` whole pixels (Manhattan).
bool hazard_near(std::span<const HazardEntry> entries, std::int32_t x, std::int32_t y,
                 std::int32_t radius = kHazardRadius);

// (cosine, sine) of the two jump angles of the search.
[[nodiscard]] std::expected<std::pair<std::uint32_t, std::uint32_t>, std::string> jump_coefficients(std::int32_t angle);

enum class CpuWalkKind : std::uint8_t { Blocked = 0, Step = 1, Edge = 2 };
struct CpuWalk {
    CpuWalkKind kind = CpuWalkKind::Blocked;
    std::int32_t x = 0;  // 16.16; the start when blocked
    std::int32_t y = 0;
    friend bool operator==(const CpuWalk&, const CpuWalk&) = default;
};

// What the search asks of the world.
class CpuNavigationHost {
public:
    virtual ~CpuNavigationHost() = default;
    // Whether a kelbo placed at the point collides with terrain or an object.
    [[nodiscard]] virtual std::expected<bool, std::string> collision_probe(std::int32_t x, std::int32_t y,
                                                                           std::uint32_t flags) = 0;
    // One column sideways (step ±1.0); by default the rules' walking probe.
    [[nodiscard]] virtual std::expected<CpuWalk, std::string> walking_probe(std::int32_t x, std::int32_t y,
                                                                            std::int32_t step);
    virtual bool hazard_near(std::int32_t x, std::int32_t y, std::int32_t radius) = 0;
    [[nodiscard]] virtual std::expected<std::pair<std::uint32_t, std::uint32_t>, std::string> coefficients(
        std::int32_t angle) {
        return jump_coefficients(angle);
    }
    virtual std::int32_t world_height() const = 0;  // whole pixels
    virtual std::int32_t fall_rows() const = 0;
    virtual std::uint32_t probe_flags() const = 0;
    virtual std::int32_t acceleration() const = 0;  // shared word 8, 16.16
};

// Steps one column sideways and finds the ground within 8 pixels.
[[nodiscard]] std::expected<CpuWalk, std::string> walking_probe(CpuNavigationHost& host, std::int32_t x,
                                                                std::int32_t dx, std::int32_t y, std::uint32_t flags);

struct CpuCandidate {
    std::uint64_t path_offset = 0;
    std::int16_t x = 0;  // whole pixels
    std::int16_t y = 0;
    friend bool operator==(const CpuCandidate&, const CpuCandidate&) = default;
};

struct CpuCandidateList {
    std::array<CpuCandidate, kNavigationCandidates> entries{};
    std::size_t count = 0;
    void clear() { count = 0; }
};

struct CpuPathEntry {
    std::uint32_t point = 0;  // x whole pixels low 16 bits, y high 16 bits
    std::int8_t mode = 0;
    std::int16_t x() const { return static_cast<std::int16_t>(point & 0xFFFFu); }
    std::int16_t y() const { return static_cast<std::int16_t>(point >> 16); }
};

// Path modes: ±1 walk, ±2 the 60-degree jump, ±3 the 80-degree jump, 4 a drop,
// 0 the end record.
struct CpuNavigation {
    CpuCandidateList candidates;
    CpuCandidateList second;
    std::array<std::uint8_t, kNavigationPoolBytes> pool{};
    std::uint64_t pool_used = 0;  // 8192 also means full
    std::array<CpuPathEntry, kNavigationStack> stack{};
    std::size_t stack_count = 0;
    std::array<std::uint32_t, kNavigationVisited> visited{};  // packed like a path point
    std::size_t visited_count = 0;
    std::int32_t save_counter = 0;
    std::int32_t hazard_counter = 0;
    std::int32_t backoff_limit = 0;
    std::int32_t backoff_counter = 0;
    bool near_hazard = false;

    // Empties the lists, the pool, the stack and the counters.
    void reset();
    // Saves the path stack, compressed, as a candidate ending at (x, y) (16.16).
    void save_candidate(std::int32_t x, std::int32_t y);
    bool is_visited(std::int32_t x, std::int32_t y) const;  // 16.16
};

// The records of a path: x, y (whole pixels) and mode, read at a pool offset.
struct CpuPathRecord {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int8_t mode = 0;
    friend bool operator==(const CpuPathRecord&, const CpuPathRecord&) = default;
};
// The record at `offset`, or none when it does not lie inside the used pool.
std::optional<CpuPathRecord> navigation_path_record(const CpuNavigation& navigation, std::uint64_t offset);

// Explores from (x, y) (16.16) in `direction`; a host error ends it at once.
[[nodiscard]] std::expected<void, std::string> cpu_navigation_search(CpuNavigation& navigation, CpuNavigationHost& host,
                                                                     std::int32_t x, std::int32_t y,
                                                                     std::int32_t direction);

}  // namespace kx::sim
