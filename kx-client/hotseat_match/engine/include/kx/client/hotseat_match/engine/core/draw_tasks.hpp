// The draw-task tree: for every physical identity, the parent task it hangs
// under (address 2 per team, address 5 with the scene children, address 6).
// It changes only through task operations, applied in order.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kx/client/hotseat_match/engine/core/common_registry.hpp"

namespace kx::client::hotseat_match::engine {

struct MatchCore;
struct SceneTasks;
class RequestJournal;

struct ParentAddress {
    std::uint32_t kind = 0;  // 2 team, 5, 6
    std::uint32_t team = 0;
    friend bool operator==(const ParentAddress&, const ParentAddress&) = default;
};

struct TaskOperation {
    // 0 or 1 construct, 2 remove, 3 raise, 4 attach a scene child, 5+ detach one.
    std::uint64_t kind = 0;
    std::uint64_t source = 0;  // kind 1: an actor slot
    RegistryEntity entity{};
    std::optional<ParentAddress> parent;
    std::uint8_t registration = 0;  // 0 append, 1 append and raise, other: none
    std::uint64_t order = 0;        // scene operations
    std::uint16_t scene_slot = 0;

    static TaskOperation construct(const RegistryEntity& entity, ParentAddress parent, std::uint8_t registration) {
        TaskOperation op;
        op.entity = entity;
        op.parent = parent;
        op.registration = registration;
        return op;
    }
    static TaskOperation remove(const RegistryEntity& entity) {
        TaskOperation op;
        op.kind = 2;
        op.entity = entity;
        return op;
    }
    static TaskOperation scene(std::uint64_t kind, std::uint16_t slot, std::uint64_t order) {
        TaskOperation op;
        op.kind = kind;
        op.scene_slot = slot;
        op.order = order;
        return op;
    }
};

struct Task5Child {
    std::uint16_t scene = 0;  // 0 ordinary child, 1 scene task
    RegistryEntity entity{};
    std::uint16_t scene_slot = 0;
    std::uint64_t order = 0;
    bool operator==(const Task5Child&) const = default;
};

struct DrawTaskTree {
    static constexpr std::size_t kAddress5Bound = 63'860;
    static constexpr std::size_t kParentBound = 63'812;
    static constexpr std::size_t kSceneSlots = 96;

    std::vector<Task5Child> address5;
    std::vector<RegistryEntity> address6;
    std::array<std::vector<RegistryEntity>, 6> teams;
    bool operator==(const DrawTaskTree&) const = default;
};

[[nodiscard]] std::expected<void, std::string> construct_task(DrawTaskTree& tree, const RegistryEntity& entity,
                                                              const std::optional<ParentAddress>& parent);
// Kinds 0 to 3, in order; stops at the first failure.
[[nodiscard]] std::expected<void, std::string> apply_task_operations(DrawTaskTree& tree,
                                                                     std::span<const TaskOperation> operations);
// Every kind, in order; stops at the first failure.
[[nodiscard]] std::expected<void, std::string> attach_scene_task(DrawTaskTree& tree,
                                                                 std::span<const TaskOperation> operations);

// A short-lived scene effect (bubbles, sparks) at a position, kinds 1..4.
struct SceneEmission {
    std::int32_t x = 0;  // 16.16
    std::int32_t y = 0;  // 16.16
    std::int32_t word_a = 0;
    std::int32_t word_b = 0;
    std::uint32_t kind = 1;
};

// Fills the first free scene child for the emission (state 1 when its row is
// above `row_limit`) and journals its attach event. With every entry in use
// nothing happens. A failure changes neither the table nor its order counter.
[[nodiscard]] std::expected<void, std::string> emit_scene_child(SceneTasks& scene, const SceneEmission& emission,
                                                                std::int32_t row_limit, RequestJournal& journal);

// One element of the tree as the presentation visits it.
struct DrawTaskVisit {
    static constexpr std::uint16_t kMarkerTeams = 0;
    static constexpr std::uint16_t kTeamHeader = 1;
    static constexpr std::uint16_t kMarkerEnd = 2;
    static constexpr std::uint16_t kEntity = 3;
    static constexpr std::uint16_t kScene = 4;
    std::uint16_t kind = 0;
    std::uint32_t value = 0;  // team, entity category or scene slot
    std::uint64_t a = 0;      // actor slot or record index; scene order
    std::uint64_t b = 0;      // serial
    friend bool operator==(const DrawTaskVisit&, const DrawTaskVisit&) = default;
};

// The tree flattened in visiting order (address 5, address 6, marker, the
// team parents with their headers, marker), each element checked against the
// committed match state.
[[nodiscard]] std::expected<std::vector<DrawTaskVisit>, std::string> observe_draw_tasks(const MatchCore& match);

}  // namespace kx::client::hotseat_match::engine
