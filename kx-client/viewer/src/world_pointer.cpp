// The pointer record and switches in the UI memory. The frame number is read
// before the memory lock is taken, and each operation takes it once.
#include "kx/client/viewer/world_pointer.hpp"

#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"

namespace kx::client::viewer {
namespace {

bool read_switch(const ui::Context& ctx, std::string_view key) {
    bool on = false;
    ctx.with_typed_values([&](ui::TypedValues& v) { on = v.temp_bool(ui::Id::from_text(key)).value_or(false); });
    return on;
}

void write_switch(const ui::Context& ctx, std::string_view key, bool on) {
    ctx.with_typed_values([&](ui::TypedValues& v) { v.set_temp_bool(ui::Id::from_text(key), on); });
}

}  // namespace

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

namespace world_pointer {

bool mouse_camera(const ui::Context& ctx) { return read_switch(ctx, kMouseCameraKey); }
bool show_pointer(const ui::Context& ctx) { return read_switch(ctx, kShowPointerKey); }
bool edge_pan(const ui::Context& ctx) { return read_switch(ctx, kEdgePanKey); }
void set_mouse_camera(const ui::Context& ctx, bool on) { write_switch(ctx, kMouseCameraKey, on); }
void set_show_pointer(const ui::Context& ctx, bool on) { write_switch(ctx, kShowPointerKey, on); }
void set_edge_pan(const ui::Context& ctx, bool on) { write_switch(ctx, kEdgePanKey, on); }

}  // namespace world_pointer
}  // namespace kx::client::viewer
