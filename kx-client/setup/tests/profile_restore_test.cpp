// The handlers the job dispatch hands over whole: the restored setup profile
// (refused off Setup, with a damaged GAME record or with storage inside the
// data folder; the folder adopted only when it differs), the mission menu
// accepted only while it is awaited, and the preview texture-options table.
#include <gtest/gtest.h>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/context.hpp"

#include "shell_fakes.hpp"

namespace kx::client::desktop {
namespace {

namespace fs = std::filesystem;

struct Restore {
    testkit::TempDir dir;
    testing::Rig rig;
    ui::Context ctx;
    std::unique_ptr<DesktopShell> shell;
    explicit Restore(std::string storage = "storage") {
        dir.mkdir("games/d2");
        dir.mkdir(storage);
        shell = std::make_unique<DesktopShell>(std::nullopt,
                                               rig.environment(dir.path() / storage, std::nullopt, std::nullopt));
        shell->data_notice = "before";
        EXPECT_TRUE(shell->shell.enter(0));
        EXPECT_TRUE(shell->shell.hotseat());
    }
    UserProfile profile() const {
        UserProfile p;
        p.data_folder = (dir.path() / "games/d2").string();
        p.seed = "42";
        p.notes = "restored";
        p.scale = 250;
        p.team_selection = {1, -1, 3, 4, -1, -1};
        p.asset_paths[1] = "Data/other.lnd";
        p.extra_text = "Saved name";
        return p;
    }
    void restore(const UserProfile& p, bool migrated = false) {
        kx::client::shell::Shell state = shell->shell;
        state.game_rule_byte = 7;
        shell->apply_restored_profile(ctx, p, state, nullptr, migrated);
    }
};

TEST(ProfileRestore, RefusalsChangeNothing) {
    {
        Restore r;
        r.shell->shell.page = ShellPage::Home;
        r.restore(r.profile());
        EXPECT_EQ(r.shell->data_notice, "Profile finished outside Setup. Previous setup retained.");
    }
    {
        Restore r;
        UserProfile p = r.profile();
        p.game_setup = std::vector<std::uint8_t>{'G', 'A', 'M'};
        r.restore(p);
        EXPECT_NE(r.shell->data_notice, "before");
        EXPECT_NE(r.shell->shell.game_rule_byte, 7);
    }
    {  // the user storage folder inside the profile's data folder
        Restore r("games/d2/storage");
        r.restore(r.profile());
        EXPECT_EQ(r.shell->data_notice, "Profile storage must be outside original game data. Previous setup retained.");
        EXPECT_FALSE(r.shell->data_folder);
    }
    {  // a sibling that only shares the text prefix is outside
        Restore r("games/d2-storage");
        r.restore(r.profile());
        EXPECT_EQ(r.shell->data_notice, "Saved setup profile restored. Original files remain unchanged.");
    }
}

TEST(ProfileRestore, AppliesTheSetupAndAdoptsOnlyAnotherFolder) {
    Restore r;
    r.restore(r.profile(), true);
    EXPECT_EQ(r.shell->data_notice, "Older setup migrated in memory. Save to commit the current format.");
    EXPECT_EQ(r.shell->data_folder, r.dir.path() / "games/d2");
    EXPECT_EQ(r.shell->shell.game_rule_byte, 7);  // the restored Shell replaced whole
    EXPECT_EQ(r.shell->shell.notes, "restored");
    EXPECT_EQ(r.shell->shell.seed_text, "42");
    EXPECT_FLOAT_EQ(r.shell->setup_percentage, 2.5f);
    EXPECT_EQ(r.shell->selected_team_slots[0], 1u);
    EXPECT_FALSE(r.shell->selected_team_slots[1]);
    EXPECT_EQ(r.shell->selected_team_slots[2], 3u);
    EXPECT_EQ(r.shell->file_names.scene_terrain, "Data/other.lnd");
    EXPECT_EQ(r.shell->file_names.server_directory, "Saved name");
    EXPECT_EQ(r.shell->weapons_label, "Saved applied weapon scheme restored.");
    EXPECT_TRUE(r.shell->game_setup_label.empty());

    // The same folder again, spelt with a trailing separator: no second adoption.
    r.shell->scene_outdated = false;
    UserProfile again = r.profile();
    again.data_folder += "/";
    r.restore(again);
    EXPECT_FALSE(r.shell->scene_outdated);
    EXPECT_EQ(r.shell->data_notice, "Saved setup profile restored. Original files remain unchanged.");
}

MissionTeam team(std::uint8_t tag, std::uint8_t skill) {
    MissionTeam t;
    t.record[0] = tag;
    t.record[kMissionSkillByte] = skill;
    return t;
}

TEST(MissionMenu, AcceptedOnlyWhileAwaitedAndTheHumanTeamChosenAgain) {
    Restore r;
    r.shell->missions.opened = true;  // the menu's load runs only while the menu is open
    MissionMenu menu;
    menu.teams = {team(1, 1), team(2, 0), team(3, 0)};
    for (const MissionTeam& t : menu.teams) ASSERT_TRUE(menu.library.insert(t.record));
    r.shell->apply_mission_menu(menu);  // nobody waits for it (a cancelled request)
    EXPECT_FALSE(r.shell->missions.loaded);

    r.shell->requests.mission = MissionRequest::Menu;
    r.shell->missions.pending_choice = MissionSelection{4, false, 0};
    r.shell->apply_mission_menu(menu);
    EXPECT_TRUE(r.shell->missions.loaded);
    EXPECT_EQ(r.shell->requests.mission, MissionRequest::Idle);
    EXPECT_EQ(r.shell->missions.human_team, 1u);     // the first human team (skill byte 0)
    EXPECT_FALSE(r.shell->missions.pending_choice);  // the menu holds no selection: expressed

    r.shell->requests.mission = MissionRequest::Menu;
    r.shell->missions.held_team = team(3, 0).record;
    menu.selection = MissionSelection{4, true, 1};
    r.shell->missions.pending_choice = MissionSelection{4, true, 2};
    r.shell->apply_mission_menu(menu);
    EXPECT_EQ(r.shell->missions.human_team, 2u);
    EXPECT_FALSE(r.shell->missions.held_team);
    EXPECT_TRUE(r.shell->missions.pending_choice);  // differs in a field
    EXPECT_TRUE(r.shell->mission_notice.empty());

    // A handed-over team that the library lacks is adopted into it; a
    // computer team is not.
    r.shell->requests.mission = MissionRequest::Menu;
    r.shell->missions.held_team = team(9, 0).record;
    r.shell->apply_mission_menu(menu);
    EXPECT_TRUE(r.shell->mission_notice.empty());
    EXPECT_EQ(r.shell->missions.human_team, 3u);
    EXPECT_EQ(r.shell->missions.menu->teams.size(), 4u);
    EXPECT_FALSE(r.shell->missions.held_team);

    r.shell->requests.mission = MissionRequest::Menu;
    MissionTeam computer = team(10, 0);
    computer.record[kMissionSkillByte] = 3;
    r.shell->missions.held_team = computer.record;
    r.shell->apply_mission_menu(menu);
    EXPECT_EQ(r.shell->mission_notice, "Missions require the selected human team.");
    EXPECT_FALSE(r.shell->missions.human_team);
    EXPECT_TRUE(r.shell->missions.held_team);
}

TEST(MissionMenu, AMissionTeamIsAdoptedByItsExactBytesOrImported) {
    team_library::TeamLibrary library;
    ASSERT_TRUE(library.insert(team(1, 0).record));
    MissionTeam computer = team(2, 0);
    computer.record[kMissionSkillByte] = 3;
    ASSERT_TRUE(library.insert(computer.record));
    const std::size_t kept = library.teams.size();

    // A computer team is refused even when the library holds its bytes.
    EXPECT_EQ(adopt_mission_team(library, computer.record).error(), "Missions require the selected human team.");
    // Byte-identical: the existing identity, nothing imported.
    EXPECT_EQ(adopt_mission_team(library, team(1, 0).record).value(), library.teams[0].identity);
    EXPECT_EQ(library.teams.size(), kept);
    // Any other byte: a new team under the next identity.
    MissionTeam renamed = team(1, 0);
    renamed.record[0] ^= 1;
    const std::uint64_t next = library.next_identity;
    EXPECT_EQ(adopt_mission_team(library, renamed.record).value(), next);
    EXPECT_EQ(library.teams.size(), kept + 1);
    EXPECT_EQ(library.teams.back().record, renamed.record);

    // A full library refuses with the import's own text and stays as it was.
    while (library.teams.size() < 100) ASSERT_TRUE(library.insert(team(9, 0).record));
    MissionTeam fresh = team(7, 0);
    fresh.record[1] ^= 1;
    EXPECT_EQ(adopt_mission_team(library, fresh.record).error(), "The team library holds at most 100 teams.");
    EXPECT_EQ(library.teams.size(), 100u);
}

TEST(PreviewHelpers, IndexedPreviewsCompareByTheirWholeState) {
    source::IndexedPreviewState a{1, 2, 3, 4, 5, 6, std::string("pal")};
    source::IndexedPreviewState b = a;
    EXPECT_TRUE(indexed_preview_unchanged(a, b));
    b.palette_name.reset();
    EXPECT_FALSE(indexed_preview_unchanged(a, b));
    EXPECT_FALSE(indexed_preview_unchanged(std::nullopt, std::nullopt));
}

}  // namespace
}  // namespace kx::client::desktop
