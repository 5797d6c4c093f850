// The setup fingerprint of the desktop shell: which inputs it covers, the
// length prefixes, and the digest of a fresh shell.
#include <functional>

#include <gtest/gtest.h>

#include "kx/base/sha256.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/testkit/temp_dir.hpp"

#include "shell_fakes.hpp"

namespace kx::client::desktop {
namespace {

// Each instance owns its storage folder and fakes, so shells built side by side share no state.
// The shell is declared last and is therefore destroyed first, while the rig and the folder it was
// built from still exist.
struct Fresh {
    testkit::TempDir dir;
    testing::Rig rig;
    std::unique_ptr<DesktopShell> shell;
    Fresh() {
        dir.mkdir("storage");
        shell = std::make_unique<DesktopShell>(std::nullopt,
                                               rig.environment(dir.path() / "storage", std::nullopt, std::nullopt));
    }
};

// Because the expected value is a constant, nothing that varies between runs may enter the digest.
// A new field, another field order or width, or a changed default moves it.
TEST(SetupFingerprint, GoldenDigestOfAFreshShell) {
    Fresh f;
    // Twenty fields, each its length as 8 little-endian bytes and its bytes:
    // the Home page, the empty draft, the default file names, the text scale
    // 1.0 as the bit pattern 1065353216 and the default match options.
    EXPECT_EQ(base::to_hex(f.shell->setup_fingerprint()),
              "bd81f4726ceaffcf88e7bcfbf64bf6b07790820288ad09b17001c96b77d3c490");
}

TEST(SetupFingerprint, EveryListedFieldCountsAndOthersDoNot) {
    Fresh f;
    // Taken before any edit; the last check compares this same shell with it again.
    const auto base = f.shell->setup_fingerprint();
    using Edit = std::function<void(DesktopShell&)>;
    // Edits return void because ASSERT_TRUE needs a void function. A failed assertion leaves only
    // the lambda, and the loop still goes on to the comparison.
    const std::vector<std::pair<std::string, Edit>> listed{
        {"page", [](DesktopShell& s) { ASSERT_TRUE(s.shell.enter(2)); }},
        {"editor kind",
         [](DesktopShell& s) {
             ASSERT_TRUE(s.shell.enter(2));
             ASSERT_TRUE(s.shell.open_editor(shell::EditorKind::Teams));
         }},
        {"draft", [](DesktopShell& s) { s.shell.state.draft.terrain = 1; }},
        {"notes", [](DesktopShell& s) { s.shell.notes = "a"; }},
        {"seed text", [](DesktopShell& s) { s.shell.seed_text = "1"; }},
        {"folder", [](DesktopShell& s) { s.data_folder_input = "/g"; }},
        {"resource file", [](DesktopShell& s) { s.resource_viewer.file_name = "x"; }},
        {"archive entry", [](DesktopShell& s) { s.resource_viewer.archive_entry = "x"; }},
        {"viewer choice", [](DesktopShell& s) { s.resource_viewer.choice = 1; }},
        {"scene terrain", [](DesktopShell& s) { s.file_names.scene_terrain += "x"; }},
        {"scene archive", [](DesktopShell& s) { s.file_names.scene_archive += "x"; }},
        {"scene entry", [](DesktopShell& s) { s.file_names.scene_entry += "x"; }},
        {"scene anchor", [](DesktopShell& s) { s.scene_anchor.y = 101; }},
        {"cue catalogue", [](DesktopShell& s) { s.file_names.cue_catalogue += "x"; }},
        {"setup record", [](DesktopShell& s) { s.file_names.setup_record += "x"; }},
        {"legacy teams", [](DesktopShell& s) { s.file_names.team_pool += "x"; }},
        {"option scheme", [](DesktopShell& s) { s.file_names.option_scheme += "x"; }},
        {"weapon scheme", [](DesktopShell& s) { s.file_names.weapon_scheme += "x"; }},
        {"bank folder", [](DesktopShell& s) { s.file_names.bank_source_folder = "x"; }},
        {"text scale", [](DesktopShell& s) { s.text_scale = 1.25f; }},
        {"match options", [](DesktopShell& s) { s.match_options.fuse_seconds = 4; }},
    };
    for (const auto& [name, edit] : listed) {
        // A new shell for each entry keeps the edits from piling up, so a difference from the base
        // comes from that entry alone.
        Fresh g;
        edit(*g.shell);
        EXPECT_NE(g.shell->setup_fingerprint(), base) << name;
    }
    // Inputs that are not listed leave it alone.
    f.shell->multiplayer.status = "chat line";
    // The session name is left out although it sits in the same struct as file names that do
    // count.
    f.shell->file_names.session = "Data/other.dat";
    f.shell->shell.game_rule_byte = 1;
    // One comparison covers the three edits above together.
    EXPECT_EQ(f.shell->setup_fingerprint(), base);
}

// Both pairs join to "abc". With lengths the first gives 2 "ab" and 1 "c", the second 1 "a" and 2
// "bc", so moving a character across the border changes the digest.
TEST(SetupFingerprint, LengthPrefixesKeepSplitTextsApart) {
    Fresh a, b;
    a.shell->shell.notes = "ab";
    a.shell->shell.seed_text = "c";
    b.shell->shell.notes = "a";
    b.shell->shell.seed_text = "bc";
    EXPECT_NE(a.shell->setup_fingerprint(), b.shell->setup_fingerprint());
}

}  // namespace
}  // namespace kx::client::desktop
