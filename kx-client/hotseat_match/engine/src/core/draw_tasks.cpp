// Task operations on the draw-task tree. Lists keep insertion order and
// removal closes the gap, so the presentation's visiting order is stable.
#include "kx/client/hotseat_match/engine/core/draw_tasks.hpp"

#include <algorithm>

#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/client/hotseat_match/engine/core/request_journal.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

// Maintains the tree that decides in which order things are drawn, and reads it back as a flat
// list of visits. Entities hang under address5, address6 or one of six team lists, and address5
// also holds scene children. emit_scene_child fills a scene slot and journals a task operation for
// it; attach_scene_task applies such operations to the tree, while apply_task_operations handles
// entity operations. observe_draw_tasks walks the tree and checks each visit against the match
// state, so tree and state must be brought in step before it is called.
bool attached_anywhere(const DrawTaskTree& tree, const RegistryEntity& entity) {
    for (const auto& child : tree.address5)
        if (child.scene == 0 && child.entity == entity) return true;
    if (std::find(tree.address6.begin(), tree.address6.end(), entity) != tree.address6.end()) return true;
    for (const auto& team : tree.teams)
        if (std::find(team.begin(), team.end(), entity) != team.end()) return true;
    return false;
}

// Looks through address5, address6 and then the teams, and erases the first hit. One erase is
// enough because construct_task refuses an entity that already has a parent. The scene test
// matters because scene children carry a default entity that must not be taken for a real one.
[[nodiscard]] std::expected<void, std::string> remove_task(DrawTaskTree& tree, const RegistryEntity& entity) {
    auto ordinary = std::find_if(tree.address5.begin(), tree.address5.end(),
                                 [&](const Task5Child& c) { return c.scene == 0 && c.entity == entity; });
    if (ordinary != tree.address5.end()) {
        tree.address5.erase(ordinary);
        return {};
    }
    if (auto it = std::find(tree.address6.begin(), tree.address6.end(), entity); it != tree.address6.end()) {
        tree.address6.erase(it);
        return {};
    }
    for (auto& team : tree.teams) {
        if (auto it = std::find(team.begin(), team.end(), entity); it != team.end()) {
            team.erase(it);
            return {};
        }
    }
    return std::unexpected("The removed task is absent from its retained parent.");
}

[[nodiscard]] std::expected<void, std::string> apply_one(DrawTaskTree& tree, const TaskOperation& op) {
    switch (op.kind) {
        case 0:
        case 1:
            if (!op.parent) return std::unexpected("The task constructor has no recovered parent address.");
            return construct_task(tree, op.entity, op.parent);
        case 2: return remove_task(tree, op.entity);
        // Other kinds succeed without touching the tree. Scene operations therefore have an effect
        // only through attach_scene_task.
        default: return {};
    }
}

}  // namespace

[[nodiscard]] std::expected<void, std::string> construct_task(DrawTaskTree& tree, const RegistryEntity& entity,
                                                              const std::optional<ParentAddress>& parent) {
    // Actors and graves are limited to 0 through 47 and projectiles to 0 through 63763. Other
    // categories pass this test.
    const bool out_of_pool = (entity.category == RegistryEntity::kActor && entity.id > 47) ||
                             (entity.category == RegistryEntity::kGrave && entity.index > 47) ||
                             (entity.category == RegistryEntity::kProjectile && entity.index > 63'763);
    if (out_of_pool) return std::unexpected("The task identity is outside its normal owner pool.");
    if (attached_anywhere(tree, entity))
        return std::unexpected("The normal task identity is already attached to a parent.");
    if (!parent) return std::unexpected("The task constructor has no recovered parent address.");
    const char* full = "The normal task parent exceeds its live child bound.";
    // Accepted parents are kind 5 or 6 with team 0, and kind 2 with team 1 to 6, which selects
    // that team's list: team 3 uses teams[2]. All checks come before the push, so a refused entity
    // leaves the tree unchanged.
    if (parent->kind == 5 && parent->team == 0) {
        if (tree.address5.size() >= DrawTaskTree::kAddress5Bound) return std::unexpected(full);
        tree.address5.push_back(Task5Child{0, entity, 0, 0});
        return {};
    }
    std::vector<RegistryEntity>* list = nullptr;
    if (parent->kind == 2 && parent->team >= 1 && parent->team <= 6) list = &tree.teams[parent->team - 1];
    if (parent->kind == 6 && parent->team == 0) list = &tree.address6;
    if (list == nullptr) return std::unexpected("The constructed task has no supported original parent address.");
    if (list->size() >= DrawTaskTree::kParentBound) return std::unexpected(full);
    list->push_back(entity);
    return {};
}

// Operations run in the given order, so a removal can make way for a later construction of the
// same entity. The first failure ends the run, but the operations before it stay applied.
[[nodiscard]] std::expected<void, std::string> apply_task_operations(DrawTaskTree& tree,
                                                                     std::span<const TaskOperation> operations) {
    for (const auto& op : operations) {
        if (auto r = apply_one(tree, op); !r) return r;
    }
    return {};
}

[[nodiscard]] std::expected<void, std::string> attach_scene_task(DrawTaskTree& tree,
                                                                 std::span<const TaskOperation> operations) {
    for (const auto& op : operations) {
        // Kinds below 4 are entity operations. Kind 4 attaches a scene child, and any higher kind
        // removes one.
        if (op.kind < 4) {
            if (auto r = apply_one(tree, op); !r) return r;
            continue;
        }
        if (op.kind == 4) {
            if (op.scene_slot >= DrawTaskTree::kSceneSlots)
                return std::unexpected("The scene task identity is outside its normal owner pool.");
            // The order number is ignored here, so one slot cannot be attached twice even under
            // different orders.
            const bool attached = std::any_of(tree.address5.begin(), tree.address5.end(), [&](const Task5Child& c) {
                return c.scene == 1 && c.scene_slot == op.scene_slot;
            });
            if (attached) return std::unexpected("The scene task slot is already attached to address5.");
            if (tree.address5.size() >= DrawTaskTree::kAddress5Bound)
                return std::unexpected("The normal task parent exceeds its live child bound.");
            tree.address5.push_back(Task5Child{1, {}, op.scene_slot, op.order});
            continue;
        }
        // Removal needs both slot and order to match. A slot can be used again with a new order,
        // and a removal meant for its earlier child must not take the later one.
        auto it = std::find_if(tree.address5.begin(), tree.address5.end(), [&](const Task5Child& c) {
            return c.scene == 1 && c.scene_slot == op.scene_slot && c.order == op.order;
        });
        if (it == tree.address5.end()) return std::unexpected("The removed scene task is absent from address5.");
        tree.address5.erase(it);
    }
    return {};
}

[[nodiscard]] std::expected<void, std::string> emit_scene_child(SceneTasks& scene, const SceneEmission& emission,
                                                                std::int32_t row_limit, RequestJournal& journal) {
    if (emission.kind < 1 || emission.kind > 4) return std::unexpected("Unsupported normal scene emission kind.");
    // The list size serves as "none found", and the search stops at the first child with state
    // 255. With no free child the emission is dropped as a success, and no order number is used.
    std::size_t free = scene.children.size();
    for (std::size_t i = 0; i < scene.children.size() && free == scene.children.size(); ++i)
        if (scene.children[i].state == 255) free = i;
    if (free == scene.children.size()) return {};
    // Refusing the last value keeps the increment below from wrapping to 0, which would repeat
    // order numbers. This test and the budget test come before the first write, so a failure
    // leaves both scene and journal as they were.
    if (scene.next_order == UINT64_MAX) return std::unexpected("Scene child order exhausted.");
    if (!journal.budget_allows(RequestJournal::kEventBytes, RequestJournal::List::TaskEvents))
        return std::unexpected("The match task event budget is exhausted.");
    SceneChild& child = scene.children[free];
    // The upper 16 bits of y are compared with the limit: y = 0x00640000 gives 100, so a limit of
    // 120 sets state 1 and a limit of 100 sets state 0.
    child.state = (emission.y >> 16) < row_limit ? 1 : 0;
    child.order = scene.next_order;
    child.emission = {emission.x, emission.y, emission.word_a, emission.word_b};
    // Kind 1 gives 39321 + 26215 = 65536 and kind 4 gives 183499. The sprite below runs from 666
    // to 669 in the same way.
    child.scale = static_cast<std::int32_t>(emission.kind * 39321u + 26215u);
    child.zero = 0;
    child.sprite = static_cast<std::int32_t>(665 + emission.kind);
    // The operation carries the same slot and order as the child, which visit_matches later
    // compares. The order may advance only after both have used it.
    journal.task_events.push_back(TaskOperation::scene(4, static_cast<std::uint16_t>(free), scene.next_order));
    ++scene.next_order;
    return {};
}

namespace {

DrawTaskVisit entity_visit(const RegistryEntity& e) {
    // Actors are identified by id and other categories by index; visit_matches reads whichever was
    // chosen from the same field.
    const std::uint64_t index = e.category == RegistryEntity::kActor ? e.id : e.index;
    return DrawTaskVisit{DrawTaskVisit::kEntity, e.category, index, e.serial};
}

bool visit_matches(const MatchCore& match, const DrawTaskVisit& v) {
    const MatchState& state = match.state;
    switch (v.kind) {
        case DrawTaskVisit::kTeamHeader: return v.value >= 1 && v.value <= match.team_count;
        case DrawTaskVisit::kScene: {
            if (v.value >= state.environment.scene_tasks.children.size()) return false;
            const SceneChild& child = state.environment.scene_tasks.children[v.value];
            // A child in use is not enough: its order must also match, so a visit to a slot that
            // has since been refilled is caught. Projectiles get the same protection from their
            // serial.
            return child.state != 255 && child.order == v.a;
        }
        case DrawTaskVisit::kEntity:
            switch (v.value) {
                case RegistryEntity::kActor: return v.a < sim::kActorSlots && !match.actors->slots[v.a].empty();
                case RegistryEntity::kProjectile:
                    return v.a < state.projectiles.size() && state.projectiles[v.a].state != MatchProjectile::kEmpty &&
                           state.projectiles[v.a].serial == v.b;
                case RegistryEntity::kGrave: return v.a < state.graves.size() && state.graves[v.a].present();
                default: return false;
            }
        // The two marker kinds refer to no object, so there is nothing to compare.
        default: return true;
    }
}

}  // namespace

[[nodiscard]] std::expected<std::vector<DrawTaskVisit>, std::string> observe_draw_tasks(const MatchCore& match) {
    // The tree has six team lists, so a higher count would ask for headers that have no list.
    if (match.team_count > 6) return std::unexpected("Draw tasks contain an unregistered physical team parent.");
    const DrawTaskTree& tree = match.state.draw_tasks;
    std::vector<DrawTaskVisit> visits;
    for (const Task5Child& child : tree.address5) {
        if (child.scene == 1) {
            visits.push_back(DrawTaskVisit{DrawTaskVisit::kScene, child.scene_slot, child.order, 0});
        } else {
            visits.push_back(entity_visit(child.entity));
        }
    }
    for (const RegistryEntity& e : tree.address6) visits.push_back(entity_visit(e));
    visits.push_back(DrawTaskVisit{DrawTaskVisit::kMarkerTeams, 0, 0, 0});
    for (std::uint32_t t = 1; t <= 6; ++t) {
        // A header is written only for teams in the match, even if their list is empty. With two
        // teams, headers 1 and 2 appear, while lists 3 to 6 are still walked, so a leftover entity
        // there gets checked as well.
        if (t <= match.team_count) visits.push_back(DrawTaskVisit{DrawTaskVisit::kTeamHeader, t, 0, 0});
        for (const RegistryEntity& e : tree.teams[t - 1]) visits.push_back(entity_visit(e));
    }
    visits.push_back(DrawTaskVisit{DrawTaskVisit::kMarkerEnd, 0, 0, 0});
    // One stale visit fails the whole call, so the caller gets either a list that fully matches
    // the state or an error.
    for (const DrawTaskVisit& v : visits)
        if (!visit_matches(match, v))
            return std::unexpected("The normal draw task no longer matches its committed owner.");
    return visits;
}

}  // namespace kx::client::hotseat_match::engine
