// The status line sits at (119, 380) from the editor's corner, wraps within
// its 490 points and is announced politely.
#include "kx/client/bank_editor/original/status_line.hpp"

#include <gtest/gtest.h>

#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::bank_editor {
namespace {

TEST(BankStatusLine, IsAPoliteLiveTextInItsArea) {
    ui::Context ctx;
    ctx.set_accessibility_active(true);
    ui::RawInput raw;
    raw.screen_rect = ui::Rect{{0, 0}, {1000, 700}};
    std::string status;
    for (int i = 0; i < 40; ++i) status += "Wait for the bank. ";
    const ui::FrameOutput out = ctx.run_ui(std::move(raw), [&](ui::Ui& u) {
        bank_status_line(u, {20.0f, 10.0f}, status);
    });
    const ui::AccessNode* found = nullptr;
    for (const auto& [id, n] : out.accessibility_update->nodes)
        if (n.label == status || n.value == status) found = &n;
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->live, ui::Live::Polite);
    ASSERT_TRUE(found->bounds);
    EXPECT_GE(found->bounds->left, 139);
    EXPECT_GE(found->bounds->top, 390);
    EXPECT_LE(found->bounds->right, 629);  // wrapped within the area
}

}  // namespace
}  // namespace kx::client::bank_editor
