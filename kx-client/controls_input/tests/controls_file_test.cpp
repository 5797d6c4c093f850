// The game controls' rules and standard sets, the saved file's writer and
// reader with its refusals and migrations, the apply, and the program's first
// frame reading a saved file.
#include "kx/client/controls_input/controls_file.hpp"

#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "kx/client/controls_input/game_bindings.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/input.hpp"

#include "settings_rig.hpp"

namespace kx::client::desktop {
namespace {

using ui::Key;
// Narrows a key to the byte form in which GameControls stores its key fields, so expectations can
// be compared with those fields directly.
constexpr std::uint8_t k(Key key) { return static_cast<std::uint8_t>(key.value()); }

// Gives a view onto the caller's characters and copies nothing, so the text must outlive the span.
// Passing a temporary string inside the call to parse_game_controls works, because the temporary
// lives until that full expression ends.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The initial set's action lines as the file's format describes them.
const std::vector<std::string> kInitialActions{
    "A,None,Left,None",      "D,None,Right,None",      "W,None,South,None",         "S,None,East,None",
    "ArrowUp,None,Up,None",  "ArrowDown,None,Down,None", "Q,None,LeftShoulder,None", "E,Secondary,RightShoulder,None",
    "F,Middle,LeftTrigger,None", "Space,Primary,RightTrigger,None", "X,None,North,None", "P,None,Start,None",
    "Minus,None,None:West,None", "Plus,None,None:West,None"};

// Builds a complete version 5 file by hand: four header lines, then the 14 action lines, then 26
// shortcut lines. A line's position is its index, so "Q,None,LeftShoulder,None", the seventh
// action line, describes action 6. The refusal and migration tests start from this text, so each
// of them changes just one thing in an otherwise valid file.
std::string initial_text(std::string mouse_play = "0,0,0") {
    std::string text = "kx-gameplay-controls\nversion=5\nclassic=0\nmouse_play=" + mouse_play + "\n";
    for (const auto& line : kInitialActions) text += line + "\n";
    // Shortcuts 0 to 25, each unbound in its three fields: key, mouse button and controller
    // button.
    for (int i = 0; i < 26; ++i) text += "None,None,None\n";
    return text;
}

// The name table is indexed by the key's byte, so its order has to match the toolkit's numbering.
// A key inserted in the toolkit's list without the same change in the table would shift the later
// names, and this loop would report the first index that differs.
TEST(GameBindings, KeyNamesFollowTheToolkitsKeyList) {
    for (std::uint8_t i = 0; i < Key::kCount; ++i) EXPECT_EQ(kKeyNames[i], Key::from_u8(i)->name()) << int(i);
}

// Besides the rules, this compares the writer's output character for character with the hand-built
// text. That ties the writer to the documented format, where a round trip alone would also pass if
// writer and reader changed together.
TEST(GameBindings, StandardSetsPassTheRulesAndWriteTheDocumentedLines) {
    EXPECT_EQ(validate_bindings(initial_game_controls()), std::nullopt);
    EXPECT_EQ(validate_bindings(modern_game_controls()), std::nullopt);
    EXPECT_EQ(validate_bindings(classic_game_controls()), std::nullopt);
    EXPECT_EQ(game_controls_text(initial_game_controls()), initial_text());
    const GameControls modern = modern_game_controls();
    // Spot checks at fixed indexes: a binding that moved to another index would still pass the
    // rules above, but not these lines.
    EXPECT_EQ(modern.control_key2[0], k(Key::A));
    EXPECT_EQ(modern.shortcut_key[24], k(Key::Backtick));
    EXPECT_EQ(modern.shortcut_mouse[21], 1);
    EXPECT_EQ(shortcut_label(0), "Number 1: fuse / animal count");
    EXPECT_EQ(shortcut_label(16), "Next weapon in F12 category");
    EXPECT_EQ(shortcut_label(25), "Cycle visual detail");
}

TEST(GameBindings, TheFirstBrokenRuleIsReported) {
    // One change to an otherwise valid set and the text expected for it. A failure of nullopt
    // means that the changed set must still be accepted.
    struct Case {
        const char* what;
        std::function<void(GameControls&)> change;
        std::optional<std::string> failure;
    };
    // Most refusals here stand beside a permitted neighbour. Enter is accepted for action 2 but
    // not for action 0, and Tab for shortcut 17 but not for 16. Actions 12 and 13 both hold West
    // with their flags off, so switching one on is fine and switching on both makes them clash.
    // Second keys count too: A as the second key of action 5 collides with the first key of action
    // 0.
    const std::vector<Case> cases = {
        {"Enter for Jump", [](GameControls& s) { s.control_key[2] = k(Key::Enter); }, std::nullopt},
        {"Enter for Walk left", [](GameControls& s) { s.control_key[0] = k(Key::Enter); },
         "Escape, Tab and Enter are reserved for navigation."},
        {"Tab as a second key", [](GameControls& s) { s.control_key2[4] = k(Key::Tab); },
         "Escape, Tab and Enter are reserved for navigation."},
        {"a key shared by two actions", [](GameControls& s) { s.control_key2[5] = k(Key::A); },
         "That input is assigned to another action."},
        {"an action key on a shortcut", [](GameControls& s) { s.shortcut_key[3] = k(Key::Q); },
         "That input is assigned to a classic shortcut."},
        {"West switched on once", [](GameControls& s) { s.controller_enabled[12] = 1; }, std::nullopt},
        {"West switched on twice",
         [](GameControls& s) { s.controller_enabled[12] = s.controller_enabled[13] = 1; },
         "That input is assigned to another action."},
        {"Select for an action", [](GameControls& s) { s.control_controller[0] = pad::kSelect; },
         "Controller Select is reserved for canceling capture."},
        {"a shared pointer button", [](GameControls& s) { s.control_mouse[0] = 0; },
         "That input is assigned to another action."},
        {"the action's pointer button on a shortcut", [](GameControls& s) { s.shortcut_mouse[2] = 0; },
         "That input is assigned to a classic shortcut."},
        {"visual detail bound", [](GameControls& s) { s.shortcut_key[25] = k(Key::K); },
         "Visual detail is fixed at the maximum."},
        {"Tab for the kelbo shortcut", [](GameControls& s) { s.shortcut_key[17] = k(Key::Tab); }, std::nullopt},
        {"Tab for another shortcut", [](GameControls& s) { s.shortcut_key[16] = k(Key::Tab); },
         "Tab is reserved for navigation or selecting a kelbo."},
        {"Enter for another shortcut", [](GameControls& s) { s.shortcut_key[1] = k(Key::Enter); },
         "Return is reserved for jump, attached use or navigation."},
        {"Select on a shortcut", [](GameControls& s) { s.shortcut_controller[1] = pad::kSelect; },
         "Escape and controller Select remain navigation/cancel controls."},
        {"switched-off West on a shortcut", [](GameControls& s) { s.shortcut_controller[1] = pad::kWest; },
         std::nullopt},
        {"two shortcuts on one key",
         [](GameControls& s) { s.shortcut_key[1] = s.shortcut_key[2] = k(Key::K); },
         "That input is assigned to another shortcut."},
    };
    for (const Case& tc : cases) {
        // Each case gets a fresh set, so a change made by one case can't cause or hide the failure
        // of the next.
        GameControls set = initial_game_controls();
        tc.change(set);
        EXPECT_EQ(validate_bindings(set), tc.failure) << tc.what;
    }
}

TEST(ControlsFile, AWrittenSetReadsBackEqual) {
    // The sets are copied into the loop variable, which lets the next line alter one without
    // touching the standard set.
    for (GameControls set : {initial_game_controls(), modern_game_controls(), classic_game_controls()}) {
        // The writer has to express "button kept, flag off" for action 3, and the reader has to
        // restore both halves. Losing the button here would make the player choose it again after
        // switching the binding back on.
        set.controller_enabled[3] = 0;  // a switched-off binding keeps its button
        auto read = parse_game_controls(bytes_of(game_controls_text(set)));
        ASSERT_TRUE(read) << read.error();
        EXPECT_TRUE(bindings_equal(*read, set));
    }
}

// Damages the valid text in one place per case and expects the matching message. The order of the
// reader's checks matters as well, since some of the damaged texts break more than one rule and
// just one message is returned.
TEST(ControlsFile, TheReaderRefusesEachBrokenRule) {
    // Replaces the first match only. The searched text must occur, since otherwise find returns
    // npos and std::string::replace throws. Taking the text by value leaves the shared good text
    // unchanged for the next case.
    auto replace = [](std::string text, std::string_view from, std::string_view to) {
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const std::string good = initial_text();
    // The last cases fix the limits. The padded text is 4097 bytes long, one over the 4096 limit,
    // and reports its size rather than its trailing data. The file must end in exactly one
    // newline: one more or one fewer is refused. Cutting at "Minus" leaves 12 of 14 actions, and
    // cutting at the last shortcut leaves 25 of 26. Putting W on action 0 gives well-formed lines,
    // so that refusal shows that the binding rules also run on a file.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "Saved controls have an unsupported format/version."},
        {replace(good, "kx-gameplay-controls\n", ""), "Saved controls have an unsupported format/version."},
        {replace(good, "version=5", "version=0"), "Saved controls have an unsupported format/version."},
        {replace(good, "version=5", "version=6"), "Saved controls have an unsupported format/version."},
        {replace(good, "classic=0", "classic=2"), "Saved classic preset marker is invalid."},
        {replace(good, "mouse_play=0,0,0", "mouse=0,0,0"), "Saved mouse play settings are missing."},
        {replace(good, "mouse_play=0,0,0", "mouse_play=0,0"), "Saved mouse play settings are invalid."},
        {replace(good, "mouse_play=0,0,0", "mouse_play=0,,0"), "Saved mouse play setting is invalid."},
        {replace(good, "mouse_play=0,0,0", "mouse_play=0,true,0"), "Saved mouse play setting is invalid."},
        {replace(good, "A,None,Left,None", "A,None,Left"), "Saved control record is invalid."},
        {replace(good, "A,None,Left,None", "A,None,Left,a"), "Saved second key is not canonical."},
        {replace(good, "Space,Primary", "space,Primary"), "Saved key is not canonical."},
        {replace(good, "Plus,None", "+,None"), "Saved key is not canonical."},
        {replace(good, "Space,Primary", "Spacebar,Primary"), "Saved key is unknown."},
        {replace(good, "A,None,Left", "A,Left,Left"), "Saved mouse button is unknown."},
        {replace(good, "A,None,Left", "A,None,Stick"), "Saved controller button is unknown."},
        {good.substr(0, good.find("Minus")), "Saved controls are incomplete."},
        {good.substr(0, good.rfind("None,None,None")), "Saved shortcuts are incomplete."},
        {replace(good, "X,None,North,None\n", "X,None,North,None\n\n"), "Saved control record is invalid."},
        {good + "None,None,None\n", "Saved controls have trailing or missing data."},
        {good + "\n", "Saved controls have trailing or missing data."},
        {good.substr(0, good.size() - 1), "Saved controls have trailing or missing data."},
        {replace(good, "A,None", "W,None"), "That input is assigned to another action."},
        {std::string("kx-gameplay-controls\nversion=5\n\xff\n"), "Saved controls are not valid text."},
        {good + std::string(4097 - good.size(), 'x'), "Saved controls exceed the size limit."},
    };
    for (const auto& [text, failure] : cases) {
        auto read = parse_game_controls(bytes_of(text));
        // Must stop the test when a text is accepted, because calling error() on a result that
        // holds a value is undefined.
        ASSERT_FALSE(read) << failure;
        EXPECT_EQ(read.error(), failure);
    }
    // The shortcut fields have their own texts.
    const std::string shortcuts = good.substr(0, good.find("None,None,None"));
    // Skips the first shortcut line: 14 characters for "None,None,None" and one for its newline.
    // No action line contains that sequence, so find lands on shortcut 0.
    const std::string rest = good.substr(good.find("None,None,None") + 15);
    for (const auto& [line, failure] : std::vector<std::pair<std::string, std::string>>{
             {"None,None", "Saved shortcut record is invalid."},
             {"k,None,None", "Saved shortcut key is not canonical."},
             {"None,Left,None", "Saved shortcut mouse button is unknown."},
             {"None,None,Stick", "Saved shortcut controller button is unknown."}}) {
        // Puts one faulty line where shortcut 0 was. The count stays at 26, so the message has to
        // come from the field and not from an incomplete list.
        auto read = parse_game_controls(bytes_of(shortcuts + line + "\n" + rest));
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error(), failure);
    }
}

TEST(ControlsFile, OlderVersionsMigrate) {
    // Version 1: 12 three-field action lines; action 3 on Minus moves Low bounce.
    std::string v1 = "kx-gameplay-controls\nversion=1\n";
    // Version 1 stops after action 11, so the reader has to supply actions 12 and 13 itself.
    for (int a = 0; a < 12; ++a) {
        // Cuts off the last field, the second key, which the older versions don't have:
        // "A,None,Left,None" becomes "A,None,Left".
        std::string line = kInitialActions[a].substr(0, kInitialActions[a].rfind(','));
        if (a == 3) line = "Minus,None,East";
        v1 += line + "\n";
    }
    auto read = parse_game_controls(bytes_of(v1));
    ASSERT_TRUE(read) << read.error();
    // Action 12 would normally get Minus, but the file gives that key to action 3. The migration
    // therefore moves action 12 to ArrowLeft, while action 13 keeps Plus because nothing else uses
    // it. Without the move the migrated set would break the rule against shared keys.
    EXPECT_EQ(read->control_key[12], k(Key::ArrowLeft));
    EXPECT_EQ(read->control_key[13], k(Key::Plus));
    EXPECT_EQ(read->controller_enabled[12], 0);

    // Version 3: classic marker, 14 three-field lines, 25 shortcuts; shortcut 25 is unbound.
    std::string v3 = "kx-gameplay-controls\nversion=3\nclassic=1\n";
    for (const auto& line : kInitialActions) v3 += line.substr(0, line.rfind(',')) + "\n";
    // The index matters here: Backtick sits on the 25th line, so it must arrive at shortcut 24,
    // the last one that version 3 stores.
    for (int i = 0; i < 25; ++i) v3 += i == 24 ? "Backtick,None,None\n" : "None,None,None\n";
    read = parse_game_controls(bytes_of(v3));
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->classic, 1);
    EXPECT_EQ(read->shortcut_key[24], k(Key::Backtick));
    // The file has no second keys, so the reader takes them from the initial set.
    EXPECT_EQ(read->control_key2, initial_game_controls().control_key2);

    // Version 4 binding shortcut 25 loads with it unbound.
    std::string v4 = v3.replace(v3.find("version=3"), 9, "version=4") + "K,None,None\n";
    read = parse_game_controls(bytes_of(v4));
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->shortcut_key[25], kUnbound);
}

TEST(ControlsFile, TheControllerPrefixAndTheFixedShortcut) {
    // Version 2: 14 three-field lines; "None:" keeps the button with its flag off.
    std::string v2 = "kx-gameplay-controls\nversion=2\n";
    // Uses all 14 actions but drops each second key. Action 11 gets the "None:" prefix in place of
    // its plain Start, so its button and its flag can be told apart in the result.
    for (std::size_t a = 0; a < kInitialActions.size(); ++a) {
        const std::string& line = kInitialActions[a];
        v2 += (a == 11 ? std::string("P,None,None:Start") : line.substr(0, line.rfind(','))) + "\n";
    }
    auto read = parse_game_controls(bytes_of(v2));
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->control_controller[11], pad::kStart);
    EXPECT_EQ(read->controller_enabled[11], 0);
    EXPECT_EQ(read->classic, 0);
    // Version 2 has no mouse play line, so the three options must come out as 0, which the sum
    // checks in one step.
    EXPECT_EQ(read->mouse_aims + read->wheel_selects + read->edge_pan, 0);

    // Version 1 has no prefix.
    std::string v1 = "kx-gameplay-controls\nversion=1\n";
    for (int a = 0; a < 12; ++a) {
        const std::string& line = kInitialActions[a];
        v1 += (a == 11 ? std::string("P,None,None:Start") : line.substr(0, line.rfind(','))) + "\n";
    }
    // In version 1 "None:Start" is taken as one button name, and no button has that name.
    // Accepting the prefix here would give a version 1 file a meaning its format didn't have.
    EXPECT_EQ(parse_game_controls(bytes_of(v1)).error(), "Saved controller button is unknown.");

    // An empty mouse play line is a missing one.
    std::string empty = initial_text();
    // The 16 characters are "mouse_play=" (11) and "0,0,0" (5). With nothing after the equals sign
    // the message is the one for a missing line, not the one for invalid settings.
    empty.replace(empty.find("mouse_play=0,0,0"), 16, "mouse_play=");
    EXPECT_EQ(parse_game_controls(bytes_of(empty)).error(), "Saved mouse play settings are missing.");

    // Version 5 binding shortcut 25 reads with it unbound in every kind.
    std::string v5 = initial_text();
    // The last match is shortcut 25, and the new text fills all three of its fields. K on that
    // shortcut would fail the binding rules, so the reader has to clear it before it checks the
    // set. Otherwise the whole file would be refused because of one fixed shortcut.
    v5.replace(v5.rfind("None,None,None"), 14, "K,Extra1,Start");
    read = parse_game_controls(bytes_of(v5));
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->shortcut_key[25], kUnbound);
    EXPECT_EQ(read->shortcut_mouse[25], kUnbound);
    EXPECT_EQ(read->shortcut_controller[25], kUnbound);
}

TEST(ControlsFile, SavingWritesVersionFiveAndKeepsANewerFile) {
    testkit::TempDir dir;
    ASSERT_TRUE(save_game_controls(dir.path(), modern_game_controls()));
    // The result has two layers: the outer one is empty when there is no file, and the inner one
    // holds either the set or the reason it was refused. Both must be checked before the double
    // dereference.
    auto back = read_saved_controls(dir.path(), {});
    ASSERT_TRUE(back && *back);
    EXPECT_EQ(**back, modern_game_controls());

    GameControls bad = initial_game_controls();
    // Saving applies the same rules as the reader, so a set that couldn't be loaded again isn't
    // accepted for writing.
    bad.control_key[0] = k(Key::Escape);
    auto refused = save_game_controls(dir.path(), bad);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Escape, Tab and Enter are reserved for navigation.");

    // Just a header, with nothing after the version line. The save must recognise the newer
    // version from that alone, since this version can't know what the rest of such a file looks
    // like.
    const std::string newer = "kx-gameplay-controls\nversion=6\n";
    dir.write("gameplay-controls.conf", newer);
    auto kept = save_game_controls(dir.path(), initial_game_controls());
    ASSERT_FALSE(kept);
    EXPECT_EQ(kept.error(), "Control settings were saved by a newer version and have been kept unchanged.");
    // Reading again proves that the file was kept: had the save replaced it, a valid version 5 set
    // would come back here instead of the version message.
    auto reread = read_saved_controls(dir.path(), {});
    ASSERT_TRUE(reread && !*reread);
    EXPECT_EQ(reread->error(), "Saved controls have an unsupported format/version.");

    // An oversized file gets a message of its own, different from the parser's text for oversized
    // input, so the two limits can be told apart.
    dir.write("gameplay-controls.conf", std::string(5000, 'x'));
    auto large = read_saved_controls(dir.path(), {});
    ASSERT_TRUE(large && !*large);
    EXPECT_EQ(large->error(), "Control settings exceed 4096 bytes.");
}

TEST(ControlsFile, ApplyRefusesReturnsEditsAndReportsASaveFailure) {
    testing::SettingsRig r;
    r.frame();
    DesktopShell& shell = *r.shell;
    EXPECT_EQ(shell.controls.applied, modern_game_controls());  // no file: the default profile, no status
    EXPECT_EQ(shell.controls.input.notice, "");
    // Editing the draft alone changes nothing in force. The refused apply then has to do two
    // things: leave the applied set as it was, and put the draft back to it so the bad edit
    // doesn't linger.
    shell.controls.draft.control_key[0] = k(Key::Tab);
    EXPECT_EQ(apply_game_controls(shell.controls_shell()), "Escape, Tab and Enter are reserved for navigation.");
    EXPECT_EQ(shell.controls.draft, shell.controls.applied);
    EXPECT_EQ(shell.controls.applied, modern_game_controls());

    shell.controls.draft = modern_game_controls();
    EXPECT_EQ(apply_game_controls(shell.controls_shell()), std::nullopt);
    EXPECT_EQ(shell.controls.input.notice, "Game controls saved.");

    // A folder where the file should be makes the save fail; the set stays in force.
    std::filesystem::remove(r.stored("gameplay-controls.conf"));
    std::filesystem::create_directory(r.stored("gameplay-controls.conf"));
    shell.controls.draft = classic_game_controls();
    // A failed save isn't a refusal: the call returns nullopt, the new set is in force, and the
    // failure appears only in the notice.
    EXPECT_EQ(apply_game_controls(shell.controls_shell()), std::nullopt);
    EXPECT_EQ(shell.controls.applied, classic_game_controls());
    // Compares just the beginning, because the reason after it comes from the failed file
    // operation and can differ between systems.
    EXPECT_TRUE(shell.controls.input.notice.starts_with("Game controls applied for this run. Save failed: "))
        << shell.controls.input.notice;
}

TEST(ControlsFile, TheProgramsFirstFrameAppliesTheSavedFile) {
    testing::SettingsRig r;
    // The file must be in place before the first frame, which is when the saved set is loaded.
    r.dir.write("storage/gameplay-controls.conf", game_controls_text(classic_game_controls()));
    r.start();
    r.frame();
    EXPECT_EQ(r.shell->controls.applied, classic_game_controls());
    EXPECT_EQ(r.shell->controls.draft, classic_game_controls());
    EXPECT_EQ(r.shell->controls.input.notice, "Saved game controls restored.");

    // A supported version with nothing after it, so reading fails at the next expected line, the
    // classic marker.
    const std::string broken = "kx-gameplay-controls\nversion=5\n";
    r.dir.write("storage/gameplay-controls.conf", broken);
    r.start();
    r.frame();
    // The first run ended with the classic set. Finding the modern one shows that the restart
    // began from the default profile and that the failed load changed nothing.
    EXPECT_EQ(r.shell->controls.applied, modern_game_controls());  // the default profile stays
    EXPECT_EQ(r.shell->controls.input.notice, "Default game controls retained: Saved classic preset marker is invalid.");
    // Reads the raw bytes to show that the refused file wasn't overwritten with the defaults, so
    // the user can still repair it.
    std::ifstream in(r.stored("gameplay-controls.conf"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), broken);
}

}  // namespace
}  // namespace kx::client::desktop
