/*
 * Checks how the desktop window's starting size follows from the saved record: each test builds a
 * throwaway home folder, resolves the storage folder from it and compares the resulting options.
 */
#include "kx/client/desktop/run.hpp"

#include <gtest/gtest.h>

#include "kx/testkit/temp_dir.hpp"

namespace kx::client::desktop {
namespace {

TEST(WindowOptions, DefaultsWhenStorageOrRecordFail) {
    testkit::TempDir home;
    const std::string h = home.path().string();
    auto expect_defaults = [](const WindowOptions& o) {
        EXPECT_EQ(o.title, "Tarvold");
        EXPECT_EQ(o.width, 1280.0);
        EXPECT_EQ(o.height, 800.0);
        EXPECT_FALSE(o.maximized);
        EXPECT_EQ(o.min_width, 640.0);
        EXPECT_EQ(o.min_height, 480.0);
    };
    expect_defaults(window_options_for(user_storage_dir_from(std::nullopt, std::nullopt)));
    expect_defaults(window_options_for(user_storage_dir_from(h, std::nullopt)));
    // Only the width departs from the defaults: 100 is under the 640 minimum, and the expected
    // 1280 shows the record is dropped whole, not clamped to 640.
    home.write(".local/share/tarvold/window-v1.conf",
               "tarvold-window\nversion=1\nwidth=100\nheight=800\nmaximized=0\n");
    expect_defaults(window_options_for(user_storage_dir_from(h, std::nullopt)));
}

TEST(WindowOptions, SavedRecordInTheLegacyFolderSizesTheWindow) {
    testkit::TempDir home;
    // All three values differ from the defaults, so they can only come from this record.
    home.write(".local/share/davove2/window-v1.conf",
               "tarvold-window\nversion=1\nwidth=1600\nheight=900\nmaximized=1\n");
    WindowOptions o = window_options_for(user_storage_dir_from(home.path().string(), std::nullopt));
    EXPECT_EQ(o.width, 1600.0);
    EXPECT_EQ(o.height, 900.0);
    EXPECT_TRUE(o.maximized);
    EXPECT_EQ(o.min_width, 640.0);
}

}  // namespace
}  // namespace kx::client::desktop
