/*
 * Reports two graphics device losses into one slot and checks what is kept, printed and repainted.
 * The slot carries the state between the calls, and a temporary file stands in for the error
 * stream so the message can be read back.
 */
#include "kx/client/desktop/device_loss.hpp"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "kx/client/desktop/desktop_shell.hpp"

namespace kx::client::desktop {
namespace {

std::string contents(std::FILE* f) {
    // Writing leaves the position at the end, and a stream must be repositioned before it switches
    // from writing to reading.
    std::rewind(f);
    std::string text;
    for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) text.push_back(static_cast<char>(c));
    return text;
}

TEST(DeviceLoss, TheFirstLossIsKeptAndAnnouncedOnce) {
    DeviceLossSlot slot;
    std::FILE* err = std::tmpfile();
    ASSERT_NE(err, nullptr);
    int repaints = 0;
    const auto repaint = [&] { ++repaints; };
    EXPECT_TRUE(graphics_device_lost(slot, "submit", "VK_ERROR_DEVICE_LOST", repaint, err));
    EXPECT_FALSE(graphics_device_lost(slot, "present", "again", repaint, err));
    // Both reports ask for a repaint, though only the first fills the slot and prints.
    EXPECT_EQ(repaints, 2);
    ASSERT_TRUE(slot.loss);
    EXPECT_EQ(slot.loss->first, "submit");
    EXPECT_EQ(contents(err),
              "Graphics device lost. Scene and setup retained; restart the application to restore rendering.\n");
    std::fclose(err);
}

}  // namespace
}  // namespace kx::client::desktop
