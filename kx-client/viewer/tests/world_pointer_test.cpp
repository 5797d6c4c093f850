// The pointer record's freshness across frames.
#include "kx/client/viewer/world_pointer.hpp"

#include <gtest/gtest.h>

#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::viewer {
namespace {

// Runs one frame with default input and drops its output, because these tests need only the frame
// counter to move on.
void frame(
    const ui::Context& ctx, const std::function<void()>& body = [] {}) {
    (void)ctx.run_ui({}, [&](ui::Ui&) { body(); });
}

// The record is published between frames, so its age is counted in whole calls to frame(): at ages
// 0 and 1 it is still read back, at age 2 it is not.
TEST(WorldPointer, IsReadBackOnlyWhileAtMostOneFrameOld) {
    ui::Context ctx;
    EXPECT_FALSE(WorldPointer::latest(ctx));  // before any frame
    while (ctx.cumulative_frame_nr() < 10) frame(ctx);

    WorldPointer aim;
    aim.aim_changed = 1;
    aim.aim_steps = -7;
    aim.facing = 1;
    aim.frame = 999;  // stamped on publication
    WorldPointer::publish(aim, ctx);
    const std::uint64_t published = ctx.cumulative_frame_nr();
    auto got = WorldPointer::latest(ctx);
    // Stops the test when nothing was read back, since the lines below dereference the optional.
    ASSERT_TRUE(got);
    EXPECT_EQ(got->frame, published);
    EXPECT_EQ(got->aim_steps, -7);

    frame(ctx);
    EXPECT_TRUE(WorldPointer::latest(ctx));  // one frame later
    frame(ctx);
    EXPECT_FALSE(WorldPointer::latest(ctx));  // two frames later
}

TEST(WorldPointer, TheSecondPublishOfAFrameWins) {
    ui::Context ctx;
    WorldPointer first;
    first.aim_steps = 1;
    WorldPointer second;
    second.aim_steps = 2;
    second.over_world = 1;
    WorldPointer::publish(first, ctx);
    WorldPointer::publish(second, ctx);
    // An empty optional never equals a value, so this also fails when nothing was read back.
    EXPECT_EQ(WorldPointer::latest(ctx), second);
}

}  // namespace
}  // namespace kx::client::viewer
