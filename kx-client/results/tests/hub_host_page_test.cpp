// The hub host page around the hub's sections: the title, hint and bottom
// row by section, the back control's text and where it leads, and the page
// disabled while the exit confirmation is open.
#include "kx/client/desktop/results_calls.hpp"
#include "kx/client/results/hub_host_page.hpp"

#include <gtest/gtest.h>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/ui/context.hpp"

#include "results_frames.hpp"
#include "shell_fakes.hpp"

namespace kx::client::results {
namespace {

using desktop::DesktopShell;

constexpr std::string_view kHint = "Hotseat preview · original data required · networking unavailable";

// Counts each request to leave and reports success, so a test can tell whether a back control led
// anywhere.
class HubCountingServices final : public desktop::testing::RecordingServices {
public:
    using RecordingServices::RecordingServices;
    bool return_to_setup(DesktopShell&) override {
        ++returns;
        return true;
    }
    int returns = 0;
};

// Draws the page over a shell that starts without a data folder. The counting services go into the
// environment before it is moved into the shell.
struct HubRig {
    desktop::testing::Rig rig;
    std::shared_ptr<HubCountingServices> services = std::make_shared<HubCountingServices>(rig.calls);
    std::unique_ptr<DesktopShell> shell;
    testing::ResultsFrames f;

    HubRig() {
        auto env = rig.environment(std::unexpected(std::string("none")), {}, {});
        env.services = services;
        shell = std::make_unique<DesktopShell>(std::nullopt, std::move(env));
    }
    void frame(HubSection at, std::vector<ui::Event> events = {}) {
        f.frame([&](ui::Ui& ui) { hub_host_page(*shell, ui, at); }, std::move(events));
    }
};

TEST(HubHostPage, TheFrontPageWithoutDataHasNeitherHintNorBottomRow) {
    HubRig r;
    r.frame({hub_section::kFrontPage, 0});
    EXPECT_TRUE(r.f.painted("Tarvold"));
    EXPECT_FALSE(r.f.painted(kHint));
    EXPECT_FALSE(r.f.shown("Back"));
    // Setting the folder is enough to bring the hint, but the front page still gets no back
    // control.
    r.shell->data_folder = "/games/davove";
    r.frame({hub_section::kFrontPage, 0});
    EXPECT_TRUE(r.f.painted(kHint));
    EXPECT_FALSE(r.f.shown("Back"));
}

// The scene preview shows neither the title nor the hint, so one flag covers both. All three back
// controls end in the same call, whatever their text.
TEST(HubHostPage, TheBackControlIsNamedBySectionAndEveryOneLeaves) {
    struct Case {
        std::uint8_t section;
        const char* back;
        bool title;
    };
    for (const Case& c : {Case{hub_section::kScenePreview, "Back to setup", false},
                          Case{hub_section::kTerrainBrowser, "Cancel", true}, Case{hub_section::kOther, "Back", true}}) {
        // A new rig for each section starts the count at zero, so exactly one return belongs to
        // this press.
        HubRig r;
        // Drawn first so that the press below has a control to find.
        r.frame({c.section, 0});
        EXPECT_EQ(r.f.painted("Tarvold"), c.title) << c.back;
        EXPECT_EQ(r.f.painted(kHint), c.title) << c.back;
        ASSERT_TRUE(r.f.enabled(c.back)) << c.back;
        EXPECT_TRUE(r.f.enabled("Exit"));
        r.frame({c.section, 0}, {r.f.click(c.back)});
        EXPECT_EQ(r.services->returns, 1) << c.back;
    }
}

TEST(HubHostPage, ExitOpensTheConfirmationAndThePageIsDisabledUnderIt) {
    HubRig r;
    r.frame({hub_section::kOther, 0});
    r.frame({hub_section::kOther, 0}, {r.f.click("Exit")});
    EXPECT_EQ(r.shell->open_dialog, desktop::kExitDialog);
    // The dialog was opened during the previous frame; this is the first one to begin with it
    // open, so the disabled state is checked here.
    r.frame({hub_section::kOther, 0});
    EXPECT_FALSE(r.f.enabled("Exit"));
    EXPECT_FALSE(r.f.enabled("Back"));
    // Looking disabled is not enough: a press aimed at Back under the dialog must not leave the
    // page either.
    r.frame({hub_section::kOther, 0}, {r.f.click("Back")});
    EXPECT_EQ(r.services->returns, 0);
}

}  // namespace
}  // namespace kx::client::results
