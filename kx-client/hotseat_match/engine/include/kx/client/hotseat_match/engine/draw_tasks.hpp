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

#include "kx/client/hotseat_match/engine/common_registry.hpp"

namespace kx::client::hotseat_match::engine {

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
};

struct DrawTaskTree {
    static constexpr std::size_t kAddress5Bound = 63'860;
    static constexpr std::size_t kParentBound = 63'812;
    static constexpr std::size_t kSceneSlots = 96;

    std::vector<Task5Child> address5;
    std::vector<RegistryEntity> address6;
    std::array<std::vector<RegistryEntity>, 6> teams;
};

std::expected<void, std::string> construct_task(DrawTaskTree& tree, const RegistryEntity& entity,
                                                const std::optional<ParentAddress>& parent);
// Kinds 0 to 3, in order; stops at the first failure.
std::expected<void, std::string> apply_task_operations(DrawTaskTree& tree, std::span<const TaskOperation> operations);
// Every kind, in order; stops at the first failure.
std::expected<void, std::string> attach_scene_task(DrawTaskTree& tree, std::span<const TaskOperation> operations);

}  // namespace kx::client::hotseat_match::engine
