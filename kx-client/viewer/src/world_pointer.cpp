// The pointer record in the UI memory. The frame number is read
// before the memory lock is taken, and each operation takes it once.
#include "kx/client/viewer/world_pointer.hpp"

#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"

namespace kx::client::viewer {

void WorldPointer::publish(WorldPointer record, const ui::Context& ctx) {
    record.frame = ctx.cumulative_frame_nr();
    ctx.with_typed_values([&](ui::TypedValues& v) {
        v.insert_value<WorldPointer>(ui::Id::from_text(world_pointer::kPointerKey), record);
    });
}

std::optional<WorldPointer> WorldPointer::latest(const ui::Context& ctx) {
    const std::uint64_t now = ctx.cumulative_frame_nr();
    std::optional<WorldPointer> record;
    ctx.with_typed_values(
        [&](ui::TypedValues& v) { record = v.get_value<WorldPointer>(ui::Id::from_text(world_pointer::kPointerKey)); });
    if (!record) return std::nullopt;
    const std::uint64_t age = now > record->frame ? now - record->frame : 0;
    if (age > 1) return std::nullopt;
    return record;
}

}  // namespace kx::client::viewer
