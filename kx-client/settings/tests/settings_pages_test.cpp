// The settings pages through the shell's own frame on its Settings page: the
// display and comfort choices, the preview step keys, the language and data
// page with its artwork section, and the settings window's extension tabs.
#include "kx/client/desktop/settings_calls.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/settings/settings_pages.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "kx/assets/path.hpp"
#include "kx/client/language/language_document.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/context/ui_scale.hpp"
#include "kx/ui/ui.hpp"

#include "frame_harness.hpp"
#include "settings_rig.hpp"

namespace kx::client::desktop {
namespace {

namespace fs = std::filesystem;
using testing::SettingsRig;
using ui::Key;

// Binary mode keeps line endings as stored, so the record checks compare exact bytes. A file that
// cannot be opened reads as an empty string.
std::string slurp_stored(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// ---- display choices ----

// The display page alone in a region, its result kept from the last pass.
struct DisplayPage {
    ui::testing::FrameHarness h;
    DisplayPreferences current;
    // The largest fitting factor is handed in, so a test chooses it freely instead of sizing a
    // window for it.
    std::uint8_t fits = 3;
    DisplayPageResult result{};
    // The lookups below read this output, so they describe the latest frame and need at least one
    // run before them.
    ui::FrameOutput last;

    // The lookups read the accessibility tree without checking that there is one, so it has to be
    // switched on before the first frame.
    DisplayPage() { h.ctx.set_accessibility_active(true); }
    // One frame; like the shell, a changed result is committed in the pass that made it.
    ui::FrameOutput run(std::vector<ui::Event> events = {}) {
        // The result is reset for each frame, so a test never sees the choice of an earlier one.
        result = {kDisplayUnchanged, 0, 0};
        last = h.run(std::move(events), [&](const ui::Context& ctx, int) {
            ui::UiOptions o;
            o.max_rect = ui::testing::kScreen;
            ui::Ui ui = ui::Ui::create(ctx, ui::Id::make("page"), o);
            const DisplayPageResult r = display_settings_page(ui, current, fits);
            // Only a result that unpacks to a choice is stored. A later pass that reports no
            // change therefore cannot erase the choice made by an earlier pass.
            if (auto choice = unpack_display_result(r)) {
                result = r;
                current.ui = choice->ui;
                current.world = choice->world;
            }
        });
        return last;
    }
    // The open list's rows, top to bottom.
    std::vector<std::string> rows() const {
        std::vector<std::pair<double, std::string>> found;
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (n.role == ui::Role::ListOption && n.label && n.bounds) found.emplace_back(n.bounds->top, *n.label);
        // Sorting by the top edge gives the order on screen, whatever order the tree holds its
        // nodes in.
        std::sort(found.begin(), found.end());
        std::vector<std::string> out;
        for (auto& f : found) out.push_back(f.second);
        return out;
    }
    // A text may be a node's label or its value, so both are tried and the first match is
    // returned. The pointer leads into the latest output and is good only until the next run
    // replaces it.
    const ui::AccessNode* find(std::string_view text) const {
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (n.label == text || n.value == text) return &n;
        return nullptr;
    }
    // It uses the same match as find but returns the id, which can be compared with the focus and
    // kept across frames.
    std::optional<ui::Id> id_of(std::string_view text) const {
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (n.label == text || n.value == text) return id;
        return std::nullopt;
    }
    // A node that is missing or has no bounds fails the test and returns before an event is sent.
    // The centre is worked out before run, which replaces the output the node belongs to.
    void click(std::string_view text) {
        const ui::AccessNode* n = find(text);
        ASSERT_TRUE(n && n->bounds) << text;
        const ui::Pos2 p{static_cast<float>((n->bounds->left + n->bounds->right) / 2),
                         static_cast<float>((n->bounds->top + n->bounds->bottom) / 2)};
        run(SettingsRig::click_at(p));
    }
    // Press and release go into one frame, so no key stays down for the next one.
    void key(Key k) { run({ui::Event::key(k, true), ui::Event::key(k, false)}); }
};

// The packed result holds the fixed flag, the factor and the zoom. A fixed 2x under the original
// zoom is 1, 2, 0, and the same size with the zoom changed to More is 1, 2, 1.
TEST(DisplayPage, ListsAutoAndEveryFittingFactorAndPacksOnlyRealChanges) {
    struct Case {
        std::uint8_t fits;
        std::vector<std::string> rows;
    };
    // A fitting factor of 0 still offers 1x, just like 1, so the list is never left with Auto
    // alone. A factor of 3 adds a row for each size up to 3x.
    for (const Case& c :
         {Case{0, {"Auto (largest fitting integer)", "1x"}}, Case{1, {"Auto (largest fitting integer)", "1x"}},
          Case{3, {"Auto (largest fitting integer)", "1x", "2x", "3x"}}}) {
        DisplayPage p;
        p.fits = c.fits;
        p.run();
        EXPECT_EQ(p.result[0], kDisplayUnchanged);
        p.click("Auto (largest fitting integer)");  // the field, captioned by the choice
        // The click only opens the list; one more frame is run before its rows are read.
        p.run();
        EXPECT_EQ(p.rows(), c.rows) << int(c.fits);
    }

    DisplayPage p;
    p.run();
    p.click("Auto (largest fitting integer)");
    p.run();
    p.click("2x");
    EXPECT_EQ(p.result, (DisplayPageResult{1, 2, 0}));

    // The selected row again is no change; only the zoom is still a result.
    EXPECT_EQ(p.current.ui, (UiSize{true, 2}));
    p.run();
    // The field is now captioned by the new choice, so this click on 2x reopens the list.
    p.click("2x");
    p.run();
    p.click("2x");
    EXPECT_EQ(p.result[0], kDisplayUnchanged);
    DisplayPage zoom;
    // The page starts with a fixed 2x, so the zoom result shows that the untouched size travels
    // along with the changed zoom.
    zoom.current.ui = UiSize{true, 2};
    zoom.run();
    zoom.click("Show more landscape");
    EXPECT_EQ(zoom.result, (DisplayPageResult{1, 2, 1}));
    EXPECT_EQ(unpack_display_result(zoom.result)->world, WorldZoom::More);
    // The unchanged mark in the first byte decides alone: the other two bytes hold plausible
    // values and are still ignored.
    EXPECT_FALSE(unpack_display_result({kDisplayUnchanged, 2, 1}));
}

// The saved factor is above what fits, so three things must hold at once: the field still shows
// 3x, a sentence explains why, and the list offers only 1x and 2x.
TEST(DisplayPage, ASavedFactorAboveTheWindowIsKeptAndExplained) {
    DisplayPage p;
    p.current.ui = UiSize{true, 3};
    p.fits = 2;
    p.run();
    EXPECT_TRUE(p.find("Saved 3x choice retained; this window fits up to 2x."));
    p.click("3x");
    p.run();
    EXPECT_EQ(p.rows(), (std::vector<std::string>{"Auto (largest fitting integer)", "1x", "2x"}));
    // Opening the list must not report a change, or the saved 3x would be lowered merely by
    // looking at the sizes.
    EXPECT_EQ(p.result[0], kDisplayUnchanged);
}

TEST(DisplayPage, ListKeysWalkTheRowsAndEscapeClosesWithoutAChoice) {
    DisplayPage p;
    p.fits = 5;
    p.run();
    // The field's id is taken while the list is closed, because the open list has a row with the
    // same text. It is needed at the end to show where the focus goes.
    const ui::Id field = *p.id_of("Auto (largest fitting integer)");
    p.click("Auto (largest fitting integer)");
    p.run();
    // With five fitting factors End goes to 5x, and ArrowDown from there stays put: the list does
    // not wrap round.
    p.key(Key::End);
    p.run();
    EXPECT_EQ(p.h.ctx.focused(), p.id_of("5x"));
    p.key(Key::ArrowDown);
    p.run();
    EXPECT_EQ(p.h.ctx.focused(), p.id_of("5x"));
    // The other end behaves alike: Home goes to Auto, and ArrowUp from it does not jump to 5x.
    p.key(Key::Home);
    p.key(Key::ArrowUp);
    p.run();
    EXPECT_EQ(p.h.ctx.focused(), p.id_of("Auto (largest fitting integer)"));
    // Escape has to close the list, give the focus back to the field and leave no result, even
    // though the keys have walked over other rows.
    p.key(Key::Escape);
    p.run();
    EXPECT_TRUE(p.rows().empty());
    EXPECT_EQ(p.h.ctx.focused(), field);
    EXPECT_EQ(p.result[0], kDisplayUnchanged);
}

// The revision counts real changes: the same choice keeps 1 and a new one gives 2. No shell or
// storage is involved, only the rule itself.
TEST(DisplayChoices, TheRuleCountsChangesAndRefusesTheImpossible) {
    DisplayPreferences current;  // revision 1, Auto, original
    EXPECT_EQ(apply_display_choice(current, {UiSize{}, WorldZoom::Original})->revision, 1u);
    auto fixed = apply_display_choice(current, {UiSize{true, 3}, WorldZoom::Original});
    EXPECT_EQ(fixed->revision, 2u);
    EXPECT_EQ(fixed->ui.factor, 3);
    // The factor is tested only for a fixed size, where 0 is out of range; 255 is the most the
    // byte can hold.
    EXPECT_EQ(apply_display_choice(current, {UiSize{true, 0}, WorldZoom::Original}).error(),
              "UI size must be Auto or an integer from 1x to 255x.");
    // One more than the largest revision would wrap to 0 and look older than the saved one, so the
    // change is refused. The choice has to differ here, since an unchanged one does not count up.
    current.revision = UINT64_MAX;
    EXPECT_EQ(apply_display_choice(current, {UiSize{}, WorldZoom::Wide}).error(), "Display settings revision overflow");
}

TEST(DisplayChoices, SavingWritesEvenAnUnchangedChoiceAndAFailedWriteKeepsTheOldValue) {
    SettingsRig r;
    ASSERT_TRUE(r.shell->display_location);
    // This equals the starting choice, so the revision stays 1, yet the file must appear: writing
    // does not depend on a change.
    ASSERT_TRUE(save_display_choices(*r.shell, {UiSize{}, WorldZoom::Original}));
    EXPECT_EQ(r.shell->display.revision, 1u);
    EXPECT_EQ(slurp_stored(r.stored("display-v1.conf")), "kx-display\nversion=1\nui=auto\nworld=original\n");
    ASSERT_TRUE(save_display_choices(*r.shell, {UiSize{true, 3}, WorldZoom::Original}));
    EXPECT_EQ(r.shell->display.revision, 2u);
    // Auto is stored as a word and a fixed size as its bare number, without the x shown in the
    // list.
    EXPECT_EQ(slurp_stored(r.stored("display-v1.conf")), "kx-display\nversion=1\nui=3\nworld=original\n");

    // The storage folder became a symbolic link.
    fs::rename(r.dir.path() / "storage", r.dir.path() / "real");
    // The link leads to the real folder with its files in place, so the refusal comes from the
    // link itself and not from a missing target.
    r.dir.symlink("storage", r.dir.path() / "real");
    auto refused = save_display_choices(*r.shell, {UiSize{true, 4}, WorldZoom::Wide});
    EXPECT_EQ(refused.error(), "Display storage refuses directory symlinks and non-directories.");
    // Factor and revision still belong to the last successful save, so the shell takes a new
    // choice over only once the write has succeeded.
    EXPECT_EQ(r.shell->display.ui.factor, 3);
    EXPECT_EQ(r.shell->display.revision, 2u);
}

// Each of the three outcomes has its own notice: saved, in force for this run only, and not
// applied. The second comes from a rig without storage, where the choice still takes effect.
TEST(DisplayChoices, TheSectionSavesAppliesAndSaysWhatHappened) {
    SettingsRig r;
    r.shell->settings.window_page = kDisplayTab;
    r.frame();
    r.click("Wide landscape");
    EXPECT_EQ(r.shell->display.world, WorldZoom::Wide);
    EXPECT_EQ(r.shell->display_notice, "Display choices saved.");
    EXPECT_EQ(slurp_stored(r.stored("display-v1.conf")), "kx-display\nversion=1\nui=auto\nworld=wide\n");

    SettingsRig none(false);
    none.shell->settings.window_page = kDisplayTab;
    none.frame();
    none.click("Show more landscape");
    EXPECT_EQ(none.shell->display.world, WorldZoom::More);
    EXPECT_EQ(none.shell->display_notice, "Display choices apply for this run.");

    fs::rename(r.dir.path() / "storage", r.dir.path() / "real");
    r.dir.symlink("storage", r.dir.path() / "real");
    r.click("Original framing");
    // The value is the one saved by the first click, although the last click asked for the
    // original framing.
    EXPECT_EQ(r.shell->display.world, WorldZoom::Wide);
    EXPECT_EQ(r.shell->display_notice,
              "Display choices not applied: Display storage refuses directory symlinks and non-directories.. Current "
              "choices retained.");
}

// The record is on disk before the shell is built, and no frame is run afterwards. The policy must
// therefore be set on the context during creation, or the first frame would be drawn at the wrong
// size.
TEST(DisplayChoices, TheSavedChoiceIsInForceFromTheFirstFrame) {
    testkit::TempDir dir;
    testing::Rig rig;
    dir.mkdir("storage");
    dir.write("storage/display-v1.conf", "kx-display\nversion=1\nui=2\nworld=more\n");
    ui::Context ctx;
    auto app = create_desktop_shell(ui::native::CreationContext{ctx, nullptr}, std::nullopt,
                                    rig.environment(dir.path() / "storage", std::nullopt, std::nullopt));
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(ctx.ui_scale_policy(), ui::UiScalePolicy::integer(2));
}

TEST(DisplayChoices, TheChoiceReachesTheScalePolicyAndTheFittingFactorFollowsTheWindow) {
    ui::Context ctx;
    DisplayPreferences d;
    d.ui = UiSize{true, 2};
    // The context is reused for both calls, so the second shows that going back to Auto replaces
    // the fixed policy left by the first.
    apply_ui_display_choice(d, ctx);
    EXPECT_EQ(ctx.ui_scale_policy(), ui::UiScalePolicy::integer(2));
    d.ui = UiSize{};
    apply_ui_display_choice(d, ctx);
    EXPECT_EQ(ctx.ui_scale_policy(), ui::UiScalePolicy::automatic());

    // Losing one point of width drops the factor from 2 to 1 although the window is far taller, so
    // the factor is rounded down and the tighter side decides. The small window shows that it does
    // not fall to 0.
    for (auto [w, h, k] : {std::tuple{1280.0f, 960.0f, 2}, {1279.0f, 2000.0f, 1}, {600.0f, 400.0f, 1}}) {
        ui::Context c;
        ui::RawInput raw;
        raw.screen_rect = ui::Rect{{0, 0}, {w, h}};
        std::uint8_t scale = 0;
        (void)c.run_ui(std::move(raw), [&](ui::Ui& u) { scale = effective_ui_scale(u.ctx()); });
        EXPECT_EQ(scale, k) << w << "x" << h;
    }
}

// ---- comfort ----

TEST(ComfortPage, TheWorkingCopyComesFromTheTextScaleAndEachChangeSavesOnce) {
    SettingsRig r;
    r.shell->settings.window_page = kDisplayTab;
    // The scale is set before the first frame, because the comfort page takes its working copy
    // from it: 1.5 becomes 150 percent.
    r.shell->text_scale = 1.5f;
    r.frame();
    EXPECT_TRUE(r.shown("150%"));
    EXPECT_FALSE(fs::exists(r.stored("comfort-v1.conf")));  // nothing changed

    r.click("Smooth motion");
    EXPECT_FALSE(r.shell->comfort.smooth);
    EXPECT_EQ(r.shell->comfort.text, 150);
    EXPECT_EQ(r.shell->comfort.revision, 2u);
    EXPECT_EQ(r.shell->display_notice, "Comfort choices saved.");
    // Only the smooth switch was clicked, yet the record also holds text=150: a save writes the
    // whole working copy, including the value taken from the text scale.
    EXPECT_EQ(slurp_stored(r.stored("comfort-v1.conf")),
              "kx-comfort\nversion=1\nmotion=0\nflashing=0\ncaptions=0\nsmooth=0\nfollow=1\ncontrast=0\ntext=150\n");
    r.click("Smooth motion");
    EXPECT_TRUE(r.shell->comfort.smooth);
    EXPECT_EQ(r.shell->comfort.revision, 3u);

    // The first click opens the list and the second picks a row. The revision goes from 3 to 4, so
    // it counts changes, not clicks.
    r.click("150%");
    r.click("200%");
    EXPECT_EQ(r.shell->text_scale, 2.0f);
    EXPECT_EQ(r.shell->comfort.revision, 4u);
}

// A refused save must leave both the stored value and the switch on screen as they were. Without
// storage there is nothing to refuse, so the choice is applied for the run.
TEST(ComfortPage, AFailedSaveSpringsBackAndNoStorageAppliesForTheRun) {
    SettingsRig r;
    r.shell->settings.window_page = kDisplayTab;
    r.frame();
    fs::rename(r.dir.path() / "storage", r.dir.path() / "real");
    r.dir.symlink("storage", r.dir.path() / "real");
    r.click("High contrast controls");
    EXPECT_FALSE(r.shell->comfort.contrast);
    EXPECT_EQ(r.shell->comfort.revision, 1u);
    EXPECT_EQ(r.shell->display_notice,
              "Comfort choices not applied: Comfort storage refuses directory symlinks and non-directories.. Current "
              "choices retained.");
    // The drawn switch is checked apart from the value, since it could still show the clicked
    // state while the shell kept the old one.
    EXPECT_EQ(r.find("High contrast controls")->toggled, false);

    SettingsRig none(false);
    none.shell->settings.window_page = kDisplayTab;
    none.frame();
    none.click("High contrast controls");
    EXPECT_TRUE(none.shell->comfort.contrast);
    EXPECT_EQ(none.shell->display_notice, "Comfort choices apply for this run.");
}

// ---- preview step keys ----

struct KeysRig : SettingsRig {
    // The page is chosen before the first frame, so the key buttons are already drawn when a test
    // makes its first click.
    explicit KeysRig(bool storage = true) : SettingsRig(storage) {
        shell->settings.window_page = kDataTab;
        frame();
    }
    std::string notice() const { return shell->preview_keys_status; }
};

// Each refused key ends the capture and leaves the pending pair at A and D. D is refused for the
// left step because the pending right step already has it.
TEST(PreviewKeys, ACaptureRefusesReservedModifiedAndEqualKeysAndKeepsThePendingPair) {
    KeysRig r;
    struct Case {
        Key key;
        ui::Modifiers modifiers;
        std::string_view notice;
    };
    for (const Case& c :
         {Case{Key::Space, {}, "Navigation and editing keys are reserved. Choose another key."},
          Case{Key::Enter, {}, "Navigation and editing keys are reserved. Choose another key."},
          Case{Key::ArrowUp, {}, "Navigation and editing keys are reserved. Choose another key."},
          Case{Key::A, ui::Modifiers::shift_only(), "Press one key without modifiers. Bindings were retained."},
          Case{Key::D, {}, "Step left and Step right must use different keys."}}) {
        // The button's caption contains the pending key. It is found again in each round only
        // because the refused key of the round before left A in place.
        r.click("Change left (A)");
        EXPECT_EQ(r.notice(), "Press one unmodified key. Navigation and editing keys are reserved.");
        EXPECT_TRUE(r.shown("Waiting for the Step left key…"));
        // Apply is off during a capture, so a pair that is still being chosen cannot be put in
        // force.
        EXPECT_FALSE(r.enabled("Apply preview keys"));
        r.press(c.key, c.modifiers);
        EXPECT_EQ(r.notice(), c.notice) << c.key.name();
        EXPECT_FALSE(r.shell->preview_key_capture);
        EXPECT_EQ(r.shell->pending_preview_keys, (std::array<Key, 2>{Key::A, Key::D}));
    }
    r.click("Change right (D)");
    // An accepted key changes only the pending pair. The active pair is a separate array, which
    // Apply fills.
    r.press(Key::K);
    EXPECT_EQ(r.notice(), "Key selected. Apply to use these preview bindings.");
    EXPECT_EQ(r.shell->pending_preview_keys[1], Key::K);
    EXPECT_EQ(r.shell->preview_keys[1], Key::D);  // active only after Apply
}

TEST(PreviewKeys, ApplySavesOrSaysWhySavingFailedAndCancelStopsACapture) {
    KeysRig r;
    r.click("Change right (D)");
    r.press(Key::L);
    r.click("Apply preview keys");
    EXPECT_EQ(r.shell->preview_keys, (std::array<Key, 2>{Key::A, Key::L}));
    EXPECT_EQ(r.notice(), "Preview keys applied.");
    EXPECT_EQ(r.shell->settings.preview_keys_save_notice, "Preview keys saved for future launches.");
    // The rig's store keeps the pair as one comma-separated line, unlike the real store, whose
    // form is tested further down.
    const auto& file = r.rig.files->files["preview-keys-v1.conf"];
    EXPECT_EQ(std::string(file.begin(), file.end()), "A,L");
    EXPECT_TRUE(r.shown("Active: left A, right L"));

    // The error is injected into the store, so the save fails while everything before it works.
    // The new key must be active all the same; only the save notice tells of the failure.
    r.rig.files->preview_save_error = "Could not replace preview preferences: Permission denied (os error 13)";
    r.click("Change left (A)");
    r.press(Key::J);
    r.click("Apply preview keys");
    EXPECT_EQ(r.shell->preview_keys[0], Key::J);
    EXPECT_EQ(r.shell->settings.preview_keys_save_notice,
              "Preview keys not saved: Could not replace preview preferences: Permission denied (os error 13). Applied "
              "keys work for this run.");

    // J was applied despite the failed save, so the button is now captioned with it. Cancelling
    // ends the capture without touching the active pair.
    r.click("Change left (J)");
    r.click("Cancel key changes");
    EXPECT_FALSE(r.shell->preview_key_capture);
    EXPECT_EQ(r.notice(), "Key changes canceled. Active bindings were retained.");

    // Without storage the outcome is the same as with a failed write: the key works for this run
    // and the notice gives the reason.
    KeysRig none(false);
    none.click("Change left (A)");
    none.press(Key::Q);
    none.click("Apply preview keys");
    EXPECT_EQ(none.shell->preview_keys[0], Key::Q);
    EXPECT_EQ(none.shell->settings.preview_keys_save_notice,
              "Preview keys not saved: user storage is unavailable. Applied keys work for this run.");
}

// Two equal names have an error of their own, while an empty name and one of 33 letters share
// another. The store uses the same rule when it saves and loads.
TEST(PreviewKeys, StoredNamesFollowTheRecordRule) {
    EXPECT_TRUE(check_preview_key_names("F12", "Comma"));
    EXPECT_EQ(check_preview_key_names("A", "A").error(), "Preview step keys must use different logical names");
    EXPECT_EQ(check_preview_key_names("", "B").error(), "Preview preferences contain an invalid logical key name");
    EXPECT_EQ(check_preview_key_names(std::string(33, 'A'), "B").error(),
              "Preview preferences contain an invalid logical key name");
}

TEST(PreviewKeys, TheStoreWritesFourCanonicalLinesAndReadsOnlyThose) {
    testkit::TempDir dir;
    ShellStores stores;
    auto store = stores.open_preview_keys(dir.path());
    // Two things are checked here: opening succeeded, and it returned a store.
    ASSERT_TRUE(store && *store);
    // A missing file is not an error: load succeeds and holds no pair, which is how a first start
    // looks.
    EXPECT_EQ((*store)->load(), std::nullopt);  // no file yet
    ASSERT_TRUE((*store)->save("Q", "F12"));
    std::ifstream in(dir.path() / "preview-keys-v1.conf", std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, "kx-preview-keys\nversion=1\nleft=Q\nright=F12\n");
    auto loaded = (*store)->load();
    // Again both layers count: the load succeeded, and it found a pair.
    ASSERT_TRUE(loaded && *loaded);
    EXPECT_EQ(**loaded, (std::pair<std::string, std::string>{"Q", "F12"}));
    EXPECT_EQ((*store)->save("Q", "Q").error(), "Preview step keys must use different logical names");

    // Each text breaks the form in one way: no newline at the end, another version number, and a
    // fifth line. None of them is read in part.
    for (const char* text :
         {"kx-preview-keys\nversion=1\nleft=Q\nright=F12", "kx-preview-keys\nversion=2\nleft=Q\nright=W\n",
          "kx-preview-keys\nversion=1\nleft=Q\nright=W\nextra=1\n"}) {
        dir.write("preview-keys-v1.conf", text);
        EXPECT_FALSE((*store)->load()) << text;
    }
    // This file has the right form, so it passes the line check and is refused by the name rule,
    // with the same error that save gives.
    dir.write("preview-keys-v1.conf", "kx-preview-keys\nversion=1\nleft=Q\nright=Q\n");
    EXPECT_EQ((*store)->load().error(), "Preview step keys must use different logical names");
}

TEST(PreviewKeys, TheShellStartsWithTheSavedKeysOfTheRealStore) {
    testkit::TempDir dir;
    testing::Rig rig;
    dir.mkdir("storage");
    dir.write("storage/preview-keys-v1.conf", "kx-preview-keys\nversion=1\nleft=J\nright=L\n");
    ShellEnvironment env = rig.environment(dir.path() / "storage", std::nullopt, std::nullopt);
    // The rig's own stores are replaced with the real ones, so the shell reads the file just
    // written. This has to happen before the environment is moved into the shell.
    env.stores = std::make_shared<ShellStores>();
    DesktopShell shell(std::nullopt, std::move(env));
    // No frame has run, so the constructor itself has loaded the keys.
    EXPECT_EQ(shell.preview_keys, (std::array<Key, 2>{Key::J, Key::L}));
    EXPECT_NE(shell.preview_key_store, nullptr);
}

// ---- the language and data page ----

struct DataRig : SettingsRig {
    // No frame is drawn here, so that a test can still set the folder, output or jobs that the
    // first frame should see.
    explicit DataRig(bool storage = true) : SettingsRig(storage) { shell->settings.window_page = kDataTab; }
};

// The conditions are brought in one after another: no folder, a folder, an open picker and a
// running job. Each step shows which buttons that condition alone turns off.
TEST(LanguagePage, JobButtonsNeedAFolderAnIdleWorkerAndAClosedPicker) {
    DataRig r;
    r.frame();
    for (auto b : {"Import language resources", "Check file access", "Check scene resources"})
        EXPECT_FALSE(r.enabled(b)) << b;
    // Inspecting works without a chosen folder, unlike the jobs above, which need one.
    EXPECT_TRUE(r.enabled("Inspect folder"));

    r.folder();
    r.frame();
    for (auto b : {"Import language resources", "Check file access", "Check scene resources", "Locate game…"})
        EXPECT_TRUE(r.enabled(b)) << b;
    EXPECT_FALSE(r.shown("Cancel data operation"));

    r.shell->folder_pick_pending = true;
    r.frame();
    for (auto b : {"Check file access", "Check scene resources", "Locate game…", "Inspect folder"})
        EXPECT_FALSE(r.enabled(b)) << b;
    // The import is the exception: an open picker does not block it, while the other jobs and the
    // folder buttons wait.
    EXPECT_TRUE(r.enabled("Import language resources"));
    r.shell->folder_pick_pending = false;

    auto document = std::make_shared<language::LanguageDocument>();
    // Languages and a ready output are supplied, so the running job is the only reason left for
    // the language field and the audio preview to be disabled.
    document->catalog.languages = {1031, 2057};
    r.shell->language_resources = document;
    r.shell->data_job_running = true;
    r.shell->audio_output = AudioOutputState::Ready;
    r.frame();
    for (auto b : {"Import language resources", "Check file access", "Check scene resources", "Preview audio",
                   "Inspect folder", "Client labels"})
        EXPECT_FALSE(r.enabled(b)) << b;
    // By its label: the field's text run carries the same text as its value.
    EXPECT_TRUE(r.find("Sound file to preview")->disabled);
    r.click("Cancel data operation");
    EXPECT_EQ(r.shell->data_notice, "Cancellation requested. Waiting for the filesystem operation to finish.");
}

// Two limits apply to a name in turn: its length in characters, then whether it is a path inside
// the data folder. A name that fails either starts no job.
TEST(LanguagePage, PreviewNamesAreCountedInCharactersAndMustBeDataPaths) {
    DataRig r;
    r.folder({"Data/Wav/Effects/CursorSelect.wav"});
    r.shell->audio_output = AudioOutputState::Ready;
    const std::string length_text = "Enter a relative WAV or OGG filename with 1 through 4096 characters.";
    std::string name;
    // The letter takes two bytes in UTF-8, so the name is 8192 bytes but 4096 characters long. It
    // passes the length check, and one letter more does not.
    for (int i = 0; i < 4096; ++i) name += "é";
    r.shell->audio_preview_file = name;
    preview_audio_file(*r.shell);
    // The name may still be refused for another reason, so the check asks only that the reason is
    // not its length.
    EXPECT_NE(r.shell->settings_notice, length_text);
    r.shell->audio_preview_file = name + "é";
    preview_audio_file(*r.shell);
    EXPECT_EQ(r.shell->settings_notice, length_text);
    r.shell->audio_preview_file.clear();
    preview_audio_file(*r.shell);
    EXPECT_EQ(r.shell->settings_notice, length_text);

    // A name that is not a path inside the data folder starts nothing.
    r.shell->audio_preview_file = "../outside.wav";
    preview_audio_file(*r.shell);
    // The expected text is taken from the path parser itself, so the test holds the page to that
    // wording without repeating it.
    EXPECT_EQ(r.shell->settings_notice, assets::to_string(assets::AssetPath::parse("../outside.wav").error()));
    EXPECT_TRUE(r.shell->source_worker.idle());
    r.shell->settings.check_file_name = "/etc/passwd";
    check_file_access(*r.shell);
    // The file check uses the same path rule but reports in data_notice, while the preview reports
    // in settings_notice.
    EXPECT_EQ(r.shell->data_notice, assets::to_string(assets::AssetPath::parse("/etc/passwd").error()));
    EXPECT_TRUE(r.shell->source_worker.idle());

    r.shell->audio_preview_file = "Data/Wav/Effects/CursorSelect.wav";
    r.frame();
    r.click("Preview audio");
    EXPECT_EQ(r.shell->settings_notice, "Opening audio…");
    EXPECT_TRUE(r.shell->audio_origin);
    // The worker is busy although no sound exists yet, so the preview counts as a job from the
    // moment of the click.
    EXPECT_FALSE(r.shell->source_worker.idle());

    // Stop all cancels this page's preview job even with nothing playing.
    r.click("Stop all audio");
    EXPECT_TRUE(r.shell->source_worker.cancel_requested());
    // The mark of the preview is dropped at once, while the worker is only asked to stop and may
    // still be busy.
    EXPECT_FALSE(r.shell->audio_origin);
}

TEST(LanguagePage, PreviewNeedsAWorkingOutputAndAFolder) {
    DataRig r;
    // A suspended output still counts as working, so a preview can be started while audio is
    // paused; an unavailable or lost one cannot play it.
    for (auto [state, enabled] : {std::pair{AudioOutputState::Unavailable, false},
                                  {AudioOutputState::Lost, false},
                                  {AudioOutputState::Ready, true},
                                  {AudioOutputState::Suspended, true}}) {
        r.shell->audio_output = state;
        r.frame();
        EXPECT_EQ(r.enabled("Preview audio"), enabled) << int(state);
    }
    // The functions are called directly, without a folder. The preview button was enabled in the
    // last round, so the function has to refuse by itself; the other two give their own reasons in
    // data_notice.
    preview_audio_file(*r.shell);
    EXPECT_EQ(r.shell->settings_notice, "Choose a game-data folder before previewing audio.");
    check_file_access(*r.shell);
    EXPECT_EQ(r.shell->data_notice, "Select a data folder before checking a file.");
    check_scene_resources(*r.shell);
    EXPECT_EQ(r.shell->data_notice, "Choose a game-data folder before checking scene resources.");

    r.shell->audio_output = AudioOutputState::Ready;
    r.click("Retry audio device");
    EXPECT_FALSE(r.shell->settings.device_retry);  // taken by the frontend's frame
    // Any of these four shows that the retry was acted on, so the test does not depend on how
    // opening the device turns out.
    EXPECT_TRUE(r.shell->audio_output_requested || r.shell->audio_output_failed ||
                r.shell->audio_host.state == platform::OutputState::Open || r.shell->audio_host.pending);
}

// There is no sound behind this voice: a gain set on it is only added to the list.
struct CountingSettingsVoice : AudioVoice {
    void set_gain(float g) override { gains.push_back(g); }
    std::vector<float> gains;
};

// Pausing stops all three channels. If a match is holding its sounds when audio resumes, the
// output goes back to Ready but the effects and speech voices keep their own pause flags.
TEST(LanguagePage, ResumeWhileAMatchHoldsEffectsResumesOnlyMusic) {
    DataRig r;
    // The voices are added in the order music, effects, speech; the checks below rely on these
    // positions 0, 1 and 2.
    for (std::uint8_t channel : {kMusicChannel, kEffectsChannel, kSpeechChannel}) {
        DesktopVoice v;
        v.voice = std::make_shared<CountingSettingsVoice>();
        v.channel = channel;
        r.shell->voices.push_back(v);
    }
    r.shell->audio_output = AudioOutputState::Ready;
    r.frame();
    r.click("Pause audio");
    EXPECT_EQ(r.shell->audio_output, AudioOutputState::Suspended);
    for (const DesktopVoice& v : r.shell->voices) EXPECT_EQ(v.paused->load(), 1);
    r.shell->settings.match_pause = true;
    r.click("Resume audio");
    EXPECT_EQ(r.shell->audio_output, AudioOutputState::Ready);
    EXPECT_EQ(r.shell->voices[0].paused->load(), 0);
    EXPECT_EQ(r.shell->voices[1].paused->load(), 1);
    EXPECT_EQ(r.shell->voices[2].paused->load(), 1);

    // The stop flags are fetched before the click, because stopping empties the voice list.
    // Through these copies the test can still see that each voice was told to stop.
    auto stops = std::vector{r.shell->voices[0].stop, r.shell->voices[1].stop, r.shell->voices[2].stop};
    r.click("Stop all audio");
    EXPECT_TRUE(r.shell->voices.empty());
    for (const auto& s : stops) EXPECT_EQ(s->load(), 1);
}

// Choosing the language already in use must not start a load, since nothing would change. A
// different choice from the same list does start one.
TEST(LanguagePage, PickingTheActiveLanguageAgainStartsNoLoad) {
    DataRig r;
    r.folder({"frontend.exe"});
    auto document = std::make_shared<language::LanguageDocument>();
    document->catalog.languages = {1031, 2057};
    document->catalog.language = 2057;
    document->in_use = true;
    r.shell->language_resources = document;
    // A known notice is planted here. If it is still there after the first choice, no load has
    // replaced it with its own text.
    r.shell->language_notice = "Language selection saved.";
    r.frame();
    EXPECT_TRUE(r.shown("This LANGID has no supplied mission password label; the client label is used."));
    r.click("Supplied LANGID 2057");  // the closed field
    r.click("Supplied LANGID 2057");  // its own row
    EXPECT_EQ(r.shell->language_notice, "Language selection saved.");
    EXPECT_FALSE(r.shell->requests.language);
    // The list closed with the first choice, so the field has to be opened again before another
    // row can be picked.
    r.click("Supplied LANGID 2057");
    r.click("Client labels");
    EXPECT_EQ(r.shell->language_notice, "Loading language data… Accepted text is retained.");
    EXPECT_TRUE(r.shell->requests.language);
}

// Cancelling does two things in one frame: it ends the folder search and counts as one new folder
// choice, and it asks the running job to stop.
TEST(LanguagePage, TheFolderFieldTakesTheChoiceOverFromTheSearch) {
    DataRig r;
    r.shell->discovery_running = true;
    r.shell->data_job_running = true;
    // The count is read before any frame runs, so an increase by drawing alone would show up as a
    // second step.
    const std::uint64_t before = r.shell->folder_choice_count;
    r.frame();
    r.frame(SettingsRig::click_at(r.centre("Cancel data operation")));
    EXPECT_EQ(r.shell->folder_choice_count, before + 1);
    EXPECT_FALSE(r.shell->discovery_running);
    EXPECT_EQ(r.shell->data_notice, "Cancellation requested. Waiting for the filesystem operation to finish.");
}

// ---- the artwork section ----

TEST(ArtworkSection, ClosedItShowsNoButtonsOpenItRetriesAndCancelsWithoutWaiting) {
    DataRig r;
    r.frame();
    EXPECT_FALSE(r.shown("Retry original menu artwork"));
    r.click("Original frontend artwork");
    EXPECT_TRUE(r.shown("Choose your original game-data folder to import its menu artwork."));
    EXPECT_FALSE(r.enabled("Retry original menu artwork"));  // no folder

    r.folder({"frontend.exe"});
    r.frame();
    r.click("Retry original menu artwork");  // the frontend starts the import again
    EXPECT_TRUE(r.shell->settings.artwork_attempted);
    // The import must really be under way, or the cancel button clicked below would not exist.
    ASSERT_TRUE(r.shell->requests.artwork);
    EXPECT_FALSE(r.shell->source_worker.idle());
    EXPECT_FALSE(r.enabled("Retry original menu artwork"));

    r.click("Cancel original menu artwork loading");
    EXPECT_EQ(r.shell->artwork_notice,
              "Original artwork loading cancelled. Previously accepted artwork is retained. Retry when the data "
              "operation has finished.");
    // Cancelling does not wait for the worker: the request is dropped and its button vanishes at
    // once, while the worker has only been told to stop.
    EXPECT_TRUE(r.shell->source_worker.cancel_requested());
    EXPECT_FALSE(r.shell->requests.artwork);
    EXPECT_FALSE(r.shown("Cancel original menu artwork loading"));

    // Another job runs: Retry waits, and no Cancel is offered for it.
    DataRig other;
    other.folder({"frontend.exe"});
    other.shell->data_job_running = true;
    other.frame();
    other.click("Original frontend artwork");
    EXPECT_FALSE(other.enabled("Retry original menu artwork"));
    EXPECT_FALSE(other.shown("Cancel original menu artwork loading"));
}

TEST(ArtworkSection, TheImportStartsOncePerFolderOnTheSettingsPage) {
    DataRig r;
    r.folder({"frontend.exe"});
    // A cleared flag lets the next frame start the import without a click. That frame uses the
    // chance up, so the following one must not add a job.
    r.shell->settings.artwork_attempted = false;
    r.frame();
    EXPECT_TRUE(r.shell->requests.artwork);
    // Queued jobs run only when the test asks for it, so the length of this list tells how many
    // were started.
    EXPECT_EQ(r.jobs.bodies->size(), 1u);
    r.frame();
    EXPECT_EQ(r.jobs.bodies->size(), 1u);
}

// The wish to return the focus to Retry outlives the cancel click, because a disabled button
// cannot take it. It must lapse when the user has put the focus elsewhere in the meantime.
TEST(ArtworkSection, CancelKeepsTheFocusReturnUntilRetryCanTakeIt) {
    DataRig r;
    r.folder({"frontend.exe"});
    r.frame();
    r.click("Original frontend artwork");
    r.click("Retry original menu artwork");
    r.click("Cancel original menu artwork loading");
    EXPECT_TRUE(r.shell->settings.artwork_return_focus);  // Retry is disabled while the cancelled job ends
    r.ctx.set_focus(r.find_id("Change left (A)"));        // the user moved on meanwhile
    // The cancelled job is run to its end and its result handed to the shell. Only then can Retry
    // be enabled, which is the moment when a pending return could steal the focus.
    r.jobs.run_next();
    testing::wait_for_job(*r.shell, r.ctx);
    r.frame();
    r.frame();
    EXPECT_NE(r.ctx.focused(), r.find_id("Retry original menu artwork"));
}

// This is the counterpart with no other focus chosen: once the worker is idle, Retry is enabled
// and takes the focus, and the pending return is used up.
TEST(ArtworkSection, FocusReturnsToRetryOnceTheCancelledJobEnds) {
    DataRig r;
    r.folder({"frontend.exe"});
    r.frame();
    r.click("Original frontend artwork");
    r.click("Retry original menu artwork");
    r.click("Cancel original menu artwork loading");
    // The cancelled job and the one Retry started end on the worker.
    for (int i = 0; i < 3 && !r.shell->source_worker.idle(); ++i) {
        // The queue can be empty while the worker is still busy, so a job is run only if there is
        // one. The loop ends after three rounds at most, and the checks below then fail if the
        // worker is not idle.
        if (!r.jobs.bodies->empty()) r.jobs.run_next();
        testing::wait_for_job(*r.shell, r.ctx);
        r.frame();
    }
    r.frame();
    r.frame();
    EXPECT_TRUE(r.enabled("Retry original menu artwork"));
    EXPECT_EQ(r.ctx.focused(), r.find_id("Retry original menu artwork"));
    EXPECT_FALSE(r.shell->settings.artwork_return_focus);
}

// ---- the extension tabs ----

// The audio tab's level bars are 130 points wide with nothing written over
// them, so the thumb covers no number; the screen reader reads the volume.
TEST(AudioLevelsTab, LevelBarsCarryNoTextUnderTheirThumbs) {
    SettingsRig r;
    r.shell->settings.window_page = kAudioLevelsTab;
    // Channel 1 is the effects channel. Its volume is given a known value, which is read back
    // through the accessibility tree at the end.
    r.shell->pending_audio.channels[1].volume = 50;
    r.frame();
    for (const char* name : {"Music volume", "Effects volume", "Speech volume"}) {
        const ui::AccessNode* bar = r.find(name);
        ASSERT_TRUE(bar && bar->bounds) << name;
        EXPECT_DOUBLE_EQ(bar->bounds->right - bar->bounds->left, 130.0) << name;
        for (const auto& s : r.last.shapes) {
            // Other kinds of shape give null here and are skipped; only text is tested for its
            // place.
            const auto* t = s.shape.get_if<ui::Shape::Text>();
            if (t == nullptr) continue;
            const double x = t->pos.x, y = t->pos.y;
            // The test takes the position at which a text starts, so a label beginning exactly at
            // the bar's right or bottom edge counts as outside.
            EXPECT_FALSE(x >= bar->bounds->left && x < bar->bounds->right && y >= bar->bounds->top &&
                         y < bar->bounds->bottom)
                << name << ": \"" << t->galley->text() << "\"";
        }
    }
    EXPECT_EQ(r.find("Effects volume")->numeric_value, std::optional<double>(50));
}

// Applying checks the typed pattern, saves it and only then puts it in force. The typed text and
// the applied pattern are separate fields, so a refusal leaves the old files in use.
TEST(MusicTab, APatternIsCheckedSavedAndPutInForceOrRefusedWithTheOldOneKept) {
    SettingsRig r;
    r.shell->settings.window_page = kMusicOrderTab;
    r.frame();
    struct Case {
        std::string pattern;
        std::string notice;
        std::string in_force;
    };
    // The cases share one shell and run in order: both refusals expect the pattern accepted by the
    // first case. The second lacks a place for the number, and the third has one but a file type
    // that is not allowed.
    for (const Case& c :
         {Case{"music/Track{N}.wav", "Music files saved.", "music/Track{N}.wav"},
          Case{"music/Track.ogg",
               "The music file pattern needs {NN} or {N} for the track number. The previous music files are retained.",
               "music/Track{N}.wav"},
          Case{"music/Track{NN}.mp3", "Music files must be .flac, .ogg or .wav. The previous music files are retained.",
               "music/Track{N}.wav"}}) {
        r.shell->music_pattern = c.pattern;
        r.frame();
        r.click("Apply music files");
        EXPECT_EQ(r.shell->music_notice, c.notice);
        EXPECT_EQ(r.shell->applied_music_pattern, c.in_force);
    }
    // This is a reference to the stored entry, not a copy, so the check after the default button
    // sees the new content. Its first value shows that neither refused pattern was written.
    const auto& saved = r.rig.files->files["music-files-v1.txt"];
    EXPECT_EQ(std::string(saved.begin(), saved.end()), "music/Track{N}.wav");
    // The default needs no Apply: one click fills the field, puts the pattern in force and saves
    // it.
    r.click("Default music files");
    EXPECT_EQ(r.shell->music_pattern, "music/Track{NN}.ogg");
    EXPECT_EQ(r.shell->applied_music_pattern, "music/Track{NN}.ogg");
    EXPECT_EQ(std::string(saved.begin(), saved.end()), "music/Track{NN}.ogg");

    SettingsRig none(false);
    none.shell->settings.window_page = kMusicOrderTab;
    none.frame();
    none.click("Default music files");
    EXPECT_EQ(none.shell->music_notice, "Music files apply for this run; user storage is unavailable.");
}

// Without an order and without a default, no button of the CD section can be used.
TEST(MusicTab, CdButtonsNeedAnOrderAndDefaultNeedsADefault) {
    SettingsRig r;
    r.shell->settings.window_page = kMusicOrderTab;
    r.frame();
    for (auto b : {"Move up", "Move down", "Shuffle CD", "Default CD", "Apply CD order", "Cancel CD changes"})
        EXPECT_FALSE(r.enabled(b)) << b;
    // Two conditions are supplied together. Default CD depends on the flag below and not on the
    // editor, as the next test shows by using it without an order.
    r.shell->cd.editor = frontend_cd::Editor{};
    r.shell->settings.cd_default_available = true;
    r.frame();
    for (auto b : {"Move up", "Move down", "Shuffle CD", "Default CD", "Apply CD order", "Cancel CD changes"})
        EXPECT_TRUE(r.enabled(b)) << b;
}

TEST(MusicTab, TheLastCdButtonClickedInAFrameWins) {
    SettingsRig r;
    r.shell->settings.window_page = kMusicOrderTab;
    r.shell->cd.editor = frontend_cd::Editor{};
    r.shell->settings.cd_default_available = true;
    r.frame();
    // The click is addressed to a button by its id instead of a point, so several buttons can be
    // clicked in one frame. If the button is missing, the spare id still lets the event be built
    // after the failure is recorded.
    auto click = [&](std::string_view button) {
        const std::optional<ui::Id> id = r.find_id(button);
        EXPECT_TRUE(id) << button;
        return ui::Event::accessibility(id.value_or(ui::Id::from_value(1)), ui::action::kClick);
    };
    std::vector<std::uint8_t>& actions = r.rig.calls->cd_actions;
    r.frame({click("Apply CD order"), click("Move up")});
    // Apply CD order was sent first and still wins over Move up, so the order of the events does
    // not decide. What counts is which button comes later on the page, and only that one action is
    // passed on.
    EXPECT_EQ(actions, std::vector<std::uint8_t>{6});
    actions.clear();
    r.frame({click("Cancel CD changes"), click("Shuffle CD"), click("Default CD")});
    // The same holds with three clicks: Cancel CD changes wins although its event came first.
    EXPECT_EQ(actions, std::vector<std::uint8_t>{7});
    // Without an order only Default CD acts; a click on a disabled button is no action.
    actions.clear();
    // Without an editor Move down is disabled and adds nothing, even though its click comes after
    // that of Default CD. The default action is passed on, and the notice then says what is needed
    // first.
    r.shell->cd.editor.reset();
    r.frame();
    r.frame({click("Default CD"), click("Move down")});
    EXPECT_EQ(actions, std::vector<std::uint8_t>{5});
    EXPECT_EQ(r.shell->cd.notice, "Import original CD titles first.");
}

// The switch and the saved preference are opposites of each other: modern menus on means classic
// off. One click has to change both and write the record.
TEST(DataTab, ModernMenusSavesTheMenuRecordOncePerChange) {
    SettingsRig r;
    r.shell->settings.window_page = kDataTab;
    r.shell->menu.modern_menus = false;
    r.shell->menu.preferences.classic = true;
    r.frame();
    r.click("Modern menus");
    EXPECT_TRUE(r.shell->menu.modern_menus);
    EXPECT_FALSE(r.shell->menu.preferences.classic);
    EXPECT_EQ(slurp_stored(r.stored("menu-v1.conf")),
              "tarvold-menu\nversion=1\nsize=100\nlive=1\nfullscreen=0\ncensor=1\nrumble=1\nclassic=0\n");
    // Deleting the file makes a second write visible: if the next frame saved again without a
    // change, the file would be back.
    fs::remove(r.stored("menu-v1.conf"));
    r.frame();
    EXPECT_FALSE(fs::exists(r.stored("menu-v1.conf")));
}

// Two conditions must hold together. With the menu bundle and its dialogs absent there is no retry
// button; with them present it follows the output and is shown only for an unavailable or lost
// one.
TEST(AudioTab, RetryIsOfferedOnlyWithTheOriginalDialogsAndAnOutputThatIsNotWorking) {
    SettingsRig r;
    r.shell->settings.window_page = kAudioLevelsTab;
    r.folder();
    r.frame();
    EXPECT_FALSE(r.shown("Retry audio device"));
    r.shell->frontend.panel.bundle = std::make_shared<const frontend_menu::MenuAssets>();
    r.shell->menu_texts.dialogs = {2132, 2134, 2135, 2136};
    for (auto [state, shown] : {std::pair{AudioOutputState::Unavailable, true},
                                {AudioOutputState::Lost, true},
                                {AudioOutputState::Ready, false},
                                {AudioOutputState::Suspended, false}}) {
        r.shell->audio_output = state;
        r.frame();
        EXPECT_EQ(r.shown("Retry audio device"), shown) << int(state);
    }
    // The bar must exist before its role is read through the pointer.
    ASSERT_NE(r.find("Music volume"), nullptr);
    EXPECT_EQ(r.find("Music volume")->role, ui::Role::Slider);
    EXPECT_TRUE(r.shown("Mute Speech"));
}

// The three channel rows of a tab: their tracks start at one x whatever the
// width of the channel's name.
TEST(AudioTab, TheChannelTracksLineUp) {
    for (const std::uint8_t tab : {kAudioLevelsTab, kDataTab}) {
        SettingsRig r;
        r.shell->settings.window_page = tab;
        r.frame();
        // The positions are read from the second frame, after the page has been laid out once.
        r.frame();
        std::vector<double> lefts;
        for (const auto& [id, node] : r.last.accessibility_update->nodes)
            if (node.role == ui::Role::Slider && node.bounds) lefts.push_back(node.bounds->left);
        // Exactly three sliders are required, which also makes the indexes below valid on both
        // tabs.
        ASSERT_EQ(lefts.size(), 3u) << int(tab);
        EXPECT_EQ(lefts[0], lefts[1]) << int(tab);
        EXPECT_EQ(lefts[0], lefts[2]) << int(tab);
    }
}

// Editing works on the pending settings, and Apply copies them over to the applied ones. Until
// then a mute is visible on the page but not in force.
TEST(AudioTab, LevelsEditOnlyThePendingSettingsUntilApply) {
    SettingsRig r;
    r.shell->settings.window_page = kAudioLevelsTab;
    r.frame();
    r.click("Mute Effects");
    EXPECT_TRUE(r.shell->pending_audio.channels[1].muted());
    EXPECT_FALSE(r.shell->applied_audio.channels[1].muted());
    r.click("Apply audio settings");
    EXPECT_TRUE(r.shell->applied_audio.channels[1].muted());
    EXPECT_EQ(r.shell->audio_notice, "Audio settings saved.");
    // The mute is already applied, so this click lifts it in the pending settings only. Cancelling
    // restores the applied state, which is why the channel ends up muted again.
    r.click("Mute Effects");
    r.click("Cancel audio changes");
    EXPECT_TRUE(r.shell->pending_audio.channels[1].muted());
}

// ---- the selectable text row ----

TEST(SelectableTextRow, OnlyAnExactlyDifferentValueIsTakenAndReported) {
    // Two rows share one value and differ only in the case of their own values, so the test can
    // tell an exact comparison from one that ignores case.
    ui::testing::FrameHarness h;
    h.ctx.set_accessibility_active(true);
    std::string current = "Gfx.dir";
    std::vector<bool> changed;
    const auto frame = [&](std::vector<ui::Event> events) {
        // The list is emptied for each frame, so index 0 is the first row's answer and index 1 the
        // second's for the events just sent.
        changed.clear();
        return h.run(std::move(events), [&](const ui::Context& ctx, int) {
            ui::UiOptions o;
            o.max_rect = ui::testing::kScreen;
            ui::Ui ui = ui::Ui::create(ctx, ui::Id::make("rows"), o);
            changed.push_back(selectable_text_row(ui, current, "Gfx.dir", "same").changed);
            changed.push_back(selectable_text_row(ui, current, "GFX.DIR", "upper").changed);
        });
    };
    auto out = frame({});
    // The centres are taken from the first frame's output, which is kept while later frames run;
    // the rows stay in the same place.
    const auto centre_of = [&](std::string_view label) {
        for (const auto& [id, n] : out.accessibility_update->nodes)
            if (n.label == label)
                return ui::Pos2{static_cast<float>((n.bounds->left + n.bounds->right) / 2),
                                static_cast<float>((n.bounds->top + n.bounds->bottom) / 2)};
        // A label that is not found gives a point off the screen, where a click meets no row.
        return ui::Pos2{-1, -1};
    };
    frame(SettingsRig::click_at(centre_of("same")));
    // The row's value is equal to the current one, so the click must neither alter the text nor
    // report a change.
    EXPECT_EQ(current, "Gfx.dir");
    EXPECT_FALSE(changed[0]);
    frame(SettingsRig::click_at(centre_of("upper")));
    EXPECT_EQ(current, "GFX.DIR");
    EXPECT_TRUE(changed[1]);
}

}  // namespace
}  // namespace kx::client::desktop
