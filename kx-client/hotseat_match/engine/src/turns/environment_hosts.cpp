// The environment's hosts over the tick's working copies.
#include "kx/client/hotseat_match/engine/turns/environment_hosts.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "kx/base/expected.hpp"
#include "kx/client/hotseat_match/engine/actors/actor_requests.hpp"
#include "kx/client/hotseat_match/engine/core/root_captions.hpp"
#include "kx/client/hotseat_match/engine/turns/turn_steps.hpp"
#include "kx/sim/movement_step.hpp"
#include "kx/sim/rule_errors.hpp"

namespace kx::client::hotseat_match::engine {
namespace {

// Carries out the sudden death and water effects of a tick. Its functions edit the actor table
// they are handed, along with the staged terrain, world notices and scene tasks held by the work,
// and report failure as text. Actor requests go through one drain helper, which the health
// reduction calls on both sides of each actor's damage. Several functions change data before their
// last check, so after an error the touched copies are only partly updated.
constexpr std::uint32_t kSuddenDeathStyle = 23;
constexpr std::uint8_t kSuddenDeathGroup = 3;

bool live_actor(const sim::PreparedControl& c) { return !c.empty(); }

}  // namespace

// The drained array starts at zero on each call, so no mark carries over from one drain to the
// next.
[[nodiscard]] std::expected<void, std::string> drain_requests(TickWork& work, sim::ActorTable& table) {
    std::array<std::uint8_t, sim::kActorSlots> drained{};
    if (auto r = drain_actor_requests(work.journal, table, drained); !r)
        return std::unexpected(sim::to_string(r.error()));
    return {};
}

[[nodiscard]] std::expected<void, std::string> lower_waterline_one(TickWork& work, sim::ActorTable& table,
                                                                   std::int32_t row) {
    const std::uint32_t environment_byte = table.shared[sim::shared_word::kMatchFlags] & 0xFFu;
    // Swaps only the low byte and keeps the upper 24 bits: a factor of 0x1234 with a flags byte of
    // 0x05 becomes 0x1205. Empty slots are left alone.
    for (auto& slot : table.slots)
        if (live_actor(slot)) slot.fall_damage_factor = (slot.fall_damage_factor & ~0xFFu) | environment_byte;
    table.shared[sim::shared_word::kWaterline] = static_cast<std::uint32_t>(row);

    TickContext& context = work.context;
    // The core terrain is taken only while nothing is staged. A second row lowered on the same
    // context therefore keeps what the first one cleared.
    if (!context.staged_terrain) context.staged_terrain = work.core.terrain;
    TerrainPlanes& planes = *context.staged_terrain;
    // A terrain without its indexed image (no theme was painted) has only
    // the mask to clear.
    const std::uint64_t samples = planes.row_samples();
    // A row may hold more samples than the visible width, but the total must match exactly: width
    // 100, 104 samples and height 50 need 5200 entries. The row offsets below rely on this.
    if (!planes.indexed.empty() && (samples < planes.width || planes.indexed.size() != samples * planes.height))
        return std::unexpected(std::string("Environmental terrain has incompatible indexed row extents."));
    const std::uint64_t mask_length = planes.row_stride * planes.height;
    if (planes.mask_bits.size() != mask_length || planes.byte_length != mask_length)
        return std::unexpected(sim::to_string(
            sim::MaskError{sim::MaskError::Kind::WrongStorageLength, mask_length, planes.mask_bits.size()}));
    // A row outside the terrain clears nothing and still succeeds. The waterline has already been
    // stored by then, and landscape_changed keeps its earlier value.
    if (row >= 0 && row < planes.height && planes.width > 0) {
        const auto r = static_cast<std::uint64_t>(row);
        auto mask_row = planes.mask_bits.begin() + static_cast<std::ptrdiff_t>(r * planes.row_stride);
        std::fill(mask_row, mask_row + static_cast<std::ptrdiff_t>(planes.row_stride), std::uint8_t{0});
        if (!planes.indexed.empty()) {
            auto pixels = planes.indexed.begin() + static_cast<std::ptrdiff_t>(r * samples);
            // Only the visible width is zeroed, so padding samples at the end of the row keep
            // their values, while the mask above loses its whole stride.
            std::fill(pixels, pixels + static_cast<std::ptrdiff_t>(planes.width), std::uint8_t{0});
        }
        context.landscape_changed = true;
    }
    return {};
}

[[nodiscard]] std::expected<void, std::string> announce_sudden_death(TurnFlow& flow, sim::ActorTable& table) {
    WorldObjects& world = flow.work.state.world;
    // The list and its separate counter are both held to the limit, and the test comes before
    // either one grows.
    if (world.environment_notices.size() >= kMaxEnvironmentNotices ||
        world.environment_notice_count >= kMaxEnvironmentNotices)
        return std::unexpected(std::string("Environmental notice budget exceeded; the tick was not committed."));
    world.environment_notices.push_back(EnvironmentNotice{{62, 8, 65536, 65536, 0}});
    ++world.environment_notice_count;
    CaptionRequest request;
    request.group = kSuddenDeathGroup;
    request.argument = 1;
    return push_root_caption(flow.work.state.root_hud, table, flow.captions, request, kSuddenDeathStyle);
}

// Brings each live actor towards 1 health by asking for damage of health minus one: 80 health
// gives 79. The first actor without a binding stops the loop with an error, after earlier actors
// have already been reduced.
[[nodiscard]] std::expected<void, std::string> forward_energy_reduction_419(TickWork& work, sim::ActorTable& table) {
    for (std::size_t s = 0; s < sim::kActorSlots; ++s) {
        sim::PreparedControl& c = table.slots[s];
        if (!live_actor(c)) continue;
        // Empties requests that were already waiting, so the drain after the damage handles this
        // actor's own before the next slot is reached.
        KX_TRY(drain_requests(work, table));
        if (c.binding_present != 1)
            return std::unexpected(std::string("Environmental419 requires the existing actor health binding."));
        // The reduction never heals: a kelbo at 0 health gets no damage.
        const auto health = static_cast<std::int32_t>(c.binding.health);
        // The signed cast makes a stored health above the 32-bit signed range negative, which also
        // yields 0 and skips the damage call.
        const std::int32_t amount = health > 1 ? health - 1 : 0;
        if (amount > 0) {
            if (auto r = sim::apply_match_damage(c, amount, false); !r)
                return std::unexpected(sim::to_string(r.error()));
        }
        KX_TRY(drain_requests(work, table));
    }
    return {};
}

[[nodiscard]] std::expected<void, std::string> refresh_roster(TickWork& work, sim::ActorTable& table) {
    return drain_requests(work, table);
}

[[nodiscard]] std::expected<void, std::string> push_damage_text(TickWork& work, std::uint32_t team, std::int32_t value,
                                                                std::uint32_t number, std::int32_t order_word) {
    // The range matters because the font is the team plus 8, giving fonts 9 to 14.
    if (team < 1 || team > 6) return std::unexpected(std::string("The removed damage text has no checked team font."));
    const std::string text = fmt::format("{}", number);
    SceneTasks& scene = work.state.environment.scene_tasks;
    std::size_t free = scene.children.size();
    // A state of 255 marks a free child. The second loop condition stops at the first one, and a
    // result equal to the size means none was found.
    for (std::size_t i = 0; i < scene.children.size() && free == scene.children.size(); ++i)
        if (scene.children[i].state == 255) free = i;
    // With every child in use the text is dropped, and the call still counts as a success.
    if (free == scene.children.size()) return {};
    if (scene.next_order == UINT64_MAX) return std::unexpected(std::string("Scene child order exhausted."));
    if (!work.journal.budget_allows(RequestJournal::kEventBytes, RequestJournal::List::TaskEvents))
        return std::unexpected(std::string("The match task event budget is exhausted."));
    // The event carries the same slot and order number that the child receives below, so it must
    // be pushed before next_order advances. The checks above come first so that a refusal leaves
    // the scene unchanged.
    work.journal.task_events.push_back(TaskOperation::scene(4, static_cast<std::uint16_t>(free), scene.next_order));
    SceneChild& child = scene.children[free];
    child = SceneChild{};
    child.state = 2;
    child.font = static_cast<std::int32_t>(team + 8);
    child.word = order_word;
    // A 32-bit number has at most 10 digits, so the limit of 16 never cuts it. The child was reset
    // just above, so no characters of an older text remain behind a shorter one.
    std::copy_n(text.begin(), std::min<std::size_t>(text.size(), 16), child.text.begin());
    child.order = scene.next_order;
    child.value = value;
    child.zero = 0;
    child.rise_speed = kDamageTextRise;
    ++scene.next_order;
    return {};
}

}  // namespace kx::client::hotseat_match::engine
