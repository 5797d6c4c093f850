// The original-look team page through the program's frame router, for the
// team editor's tests: a desktop shell on the menu's backdrop (or none),
// opened on the team editor from the menu or from the setup, its frames run
// with the accessibility tree on, and presses by the controls' names.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/frame_pages.hpp"
#include "kx/client/desktop/frontend_calls.hpp"
#include "kx/client/desktop/frontend_frame.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/team_editor/original_team_page.hpp"
#include "kx/client/team_library/team_operations.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"

#include "shell_fakes.hpp"

namespace kx::client::team_editor::testing {

// Runs the team editor without a window and lets tests act on it by the texts a user would see.
// The constructor builds a shell on a fake environment, installs the menu assets and walks the
// shell to the team editor. From then on frame() feeds input to the frame router and stores the
// output in last, and the lookups read the accessibility tree found there, so a frame must be
// drawn before anything can be looked up. teams() and open() change the panel directly, and their
// effect can be seen after the next frame.
struct TeamPageRig {
    // Declared before the shell, whose environment comes from it. Members are destroyed in reverse
    // order, so the shell goes first.
    desktop::testing::Rig rig;
    std::unique_ptr<desktop::DesktopShell> shell;
    ui::Context ctx;
    ui::FrameOutput last;
    ui::Rect screen{{0, 0}, {1000, 700}};
    bool drew = false;

    explicit TeamPageRig(bool from_setup = false, bool backdrop = true,
                         std::optional<std::vector<std::string>> random_names = std::nullopt,
                         std::optional<frontend_menu::DialogMap> dialogs = std::nullopt,
                         const std::function<void(frontend_menu::MenuAssets&)>& more_assets = {}) {
        shell = std::make_unique<desktop::DesktopShell>(std::nullopt,
                                                        rig.environment(std::unexpected(std::string("none")), {}, {}));
        shell->frontend.pages = std::make_shared<frontend::FramePages>();
        // Without this the frames would carry no accessibility update, and every lookup by name
        // would come back empty.
        ctx.set_accessibility_active(true);
        frontend_menu::MenuAssets assets;
        // A blank picture of 64 by 43 pixels at four bytes each, 11,008 zero bytes. Its presence
        // under this name is what matters, not its content.
        if (backdrop) assets.images = {{std::vector<std::uint8_t>(64 * 43 * 4, 0), kTeamBackdropImage, 64, 43}};
        assets.random_names = std::move(random_names);
        assets.dialogs = std::move(dialogs);
        // Called after the other assets are set, so a test can add to them or replace them.
        // Afterwards they are shared as const.
        if (more_assets) more_assets(assets);
        frontend::install_menu_panel(*shell, ctx, std::make_shared<const frontend_menu::MenuAssets>(std::move(assets)),
                                     "ready");
        if (from_setup) {
            // These are EXPECT and not ASSERT because a constructor cannot use gtest's ASSERT,
            // which returns from the function.
            EXPECT_TRUE(shell->shell.enter(0));
            EXPECT_TRUE(shell->shell.hotseat());
        } else {
            EXPECT_TRUE(shell->shell.enter(2));
        }
        EXPECT_TRUE(shell->shell.open_editor(shell::EditorKind::Teams));
    }
    team_library::TeamPanel& panel() { return shell->team_panel; }
    std::vector<std::uint64_t> teams(std::size_t count) {
        std::vector<std::uint64_t> ids;
        // The result of create() is used unchecked, so count must stay within the library's limit
        // of 100.
        for (std::size_t i = 0; i < count; ++i) ids.push_back(*panel().editor.create());
        // Takes the new teams as the saved state, so a test starts with no unsaved changes.
        panel().editor.saved_snapshot(panel().editor.working());
        return ids;
    }
    void open(std::uint64_t team) {
        team_library::team_fields_by_id(panel(), true, team, shell->editors.team.computer_skill);
    }
    void frame(std::vector<ui::Event> events = {}) {
        ui::RawInput raw;
        raw.screen_rect = screen;
        raw.events = std::move(events);
        last = ctx.run_ui(std::move(raw), [&](ui::Ui& u) { frontend::draw_frontend_frame(*shell, u); });
    }
    // A control by its name; a label or a list row by its text. Of two
    // alike (the details dialog's Delete team… under the options dialog's),
    // the one that takes input.
    std::optional<ui::Id> id_of(std::string_view label) const {
        if (!last.accessibility_update) return std::nullopt;
        std::optional<ui::Id> found;
        for (const auto& [id, n] : last.accessibility_update->nodes) {
            if (n.label != label) continue;
            // An enabled match wins at once. A disabled one is remembered and returned when no
            // enabled one turns up, so a test can still ask about a disabled control.
            if (!n.disabled) return id;
            if (!found) found = id;
        }
        if (found) return found;
        // Limited to nodes without a label, so a text field that happens to hold the same text is
        // not taken for a label or list row.
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (!n.label && n.value == label) return id;
        return std::nullopt;
    }
    // The pointer leads into last, so it must not be kept across another frame().
    const ui::AccessNode* node(std::string_view label) const {
        const std::optional<ui::Id> id = id_of(label);
        if (!id) return nullptr;
        for (const auto& [key, n] : last.accessibility_update->nodes)
            if (key == *id) return &n;
        return nullptr;
    }
    // False for a disabled control and also for one that is not on the page; a test that needs the
    // difference has to check node() as well.
    bool enabled(std::string_view label) const {
        const ui::AccessNode* n = node(label);
        return n != nullptr && !n->disabled;
    }
    bool focused(std::string_view label) const { return id_of(label) == last.accessibility_update->focus; }
    bool checked(std::string_view label) const {
        const ui::AccessNode* n = node(label);
        // Check boxes report toggled while rows and similar choices report selected, so either one
        // counts.
        return n != nullptr && (n->toggled.value_or(false) || n->selected.value_or(false));
    }
    ui::Pos2 centre(std::string_view label) const {
        const ui::AccessBounds b = *node(label)->bounds;
        return {static_cast<float>(b.left + b.right) / 2.0f, static_cast<float>(b.top + b.bottom) / 2.0f};
    }
    // A dialog settles to its contents on its second frame: two frames
    // before a press inside one.
    void settle() {
        frame();
        frame();
    }
    void click(std::string_view label) {
        settle();
        // Inside this helper ASSERT leaves click() alone. The calling test records the failure and
        // runs on.
        ASSERT_NE(node(label), nullptr) << label;
        const ui::Pos2 at = centre(label);
        // The press and the release go in separate frames, at the place found before the press.
        // The last frame draws the page with the result of the click, ready for the lookups.
        frame({ui::Event::pointer_moved(at), ui::Event::button(at, ui::PointerButton::Primary, true)});
        frame({ui::Event::button(at, ui::PointerButton::Primary, false)});
        frame();
    }
    void key(ui::Key k) {
        frame({ui::Event::key(k, true)});
        frame({ui::Event::key(k, false)});
    }
};

}  // namespace kx::client::team_editor::testing
