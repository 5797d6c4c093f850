// Building the desktop shell in temporary homes: which records it reads, the
// notices it leaves, and where it looks for the game data.
#include "kx/client/desktop/desktop_shell.hpp"

#include <fstream>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>

#include "kx/testkit/sample_data.hpp"
#include "kx/testkit/temp_dir.hpp"

#include "shell_fakes.hpp"

namespace kx::client::desktop {
namespace {

namespace fs = std::filesystem;
using testing::Rig;

// The bytes carry no terminating zero, which is the form the rig's in-memory file store is filled
// with below.
std::vector<std::uint8_t> saved_bytes(std::string_view s) { return {s.begin(), s.end()}; }

// A file that cannot be opened reads as an empty string, so a missing record shows up as a failed
// comparison and not as an exception.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Directory iteration has no promised order, so the names are sorted before a test compares them
// with a literal list. The folder must exist, because the iterator throws on a missing one.
std::vector<std::string> files_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A temporary folder with a user home and a working folder below it. The path methods only compute
// names; a folder exists on disk once a test has made it or written into it.
struct Home {
    testkit::TempDir dir;
    fs::path home() const { return dir.path() / "home"; }
    fs::path cwd() const { return dir.path() / "work"; }
    fs::path storage() const { return home() / ".local/share/tarvold"; }
    // The prefix repeats storage() relative to the temporary folder, so the two must change
    // together or the shell will look in a different place from where the records were put.
    void write(std::string_view name, std::string_view text) const {
        dir.write(("home/.local/share/tarvold/" + std::string(name)), text);
    }
};

TEST(ShellConstruction, FirstStartLoadsAudioWritesOnlyTheMultiplayerSettings) {
    Home h;
    // The folder is made beforehand so that files_in can list it and show exactly what
    // construction added.
    h.dir.mkdir("home/.local/share/tarvold");
    Rig rig;
    auto created = DesktopShell::new_with_normal_match(std::nullopt, rig.environment(h.storage(), h.home(), h.cwd()));
    DesktopShell& shell = *created;

    EXPECT_EQ(shell.audio_notice, "Audio settings loaded.");
    EXPECT_EQ(shell.preview_notice, "Preview keys will be saved when applied.");
    EXPECT_EQ(shell.display_notice, "");
    EXPECT_EQ(shell.menu.status, "");
    EXPECT_EQ(shell.setup_notice, "");
    EXPECT_EQ(shell.multiplayer.status, "");
    EXPECT_EQ(shell.cd.notice, "Original CD titles are unavailable in this data import.");
    EXPECT_EQ(shell.music_pattern, "music/Track{NN}.ogg");
    EXPECT_EQ(shell.video_detail_notice, "Matches always use the full detail level.");
    EXPECT_EQ(shell.controller_notice, "Controller input has not been opened.");
    EXPECT_EQ(shell.audio_output_notice, "Opening audio output…");
    EXPECT_TRUE(shell.audio_output_requested);
    // The multiplayer record is the one written back during construction. The other records are
    // left absent when there is nothing to load, and their defaults stay in memory.
    EXPECT_EQ(files_in(h.storage()), std::vector<std::string>{"multiplayer-v1.conf"});
    EXPECT_EQ(slurp(h.storage() / "multiplayer-v1.conf"), "kx-multiplayer\nversion=1\nname=\nconnection=0\nnation=0\n");
    // Audio, preview keys, CD order and music pattern go through the rig's in-memory store and not
    // through the folder, so this has to be checked separately.
    EXPECT_TRUE(rig.files->files.empty());
    // The CD order is handed on once even when no record exists, as an empty value. An accepted
    // record arrives by the same call with its entries filled in.
    ASSERT_EQ(rig.calls->cd_orders.size(), 1u);
    EXPECT_FALSE(rig.calls->cd_orders[0]);

    // The search: working folder first, then the home's Games folder.
    ASSERT_EQ(rig.calls->discoveries.size(), 1u);
    // The order is the search priority. None of these folders has been created here, so the list
    // is passed on without first being filtered by what exists.
    const std::vector<fs::path> want{h.cwd() / "game", h.cwd() / "Davove2", h.home() / "Games/Davove 2",
                                     h.home() / "Games/davove2", h.home() / "Games/Davove2"};
    EXPECT_EQ(rig.calls->discoveries[0], want);
    EXPECT_TRUE(shell.discovery_running);
    EXPECT_EQ(shell.data_notice, "Looking for your Davove 2 folder… You can also choose it now.");
    ASSERT_TRUE(shell.match_engine);
}

// The storage location is an error carrying its reason, and each record puts that reason into its
// own notice. Nothing can be loaded, yet construction still completes and the search still starts.
TEST(ShellConstruction, NoHomeMakesEveryChoiceOneForThisRun) {
    Home h;
    Rig rig;
    const std::string why = "No absolute user home directory is available";
    DesktopShell shell(std::nullopt, rig.environment(std::unexpected(why), std::nullopt, h.cwd()));
    EXPECT_EQ(shell.audio_notice, "Audio storage unavailable: " + why + ". Settings apply for this run.");
    EXPECT_EQ(shell.display_notice, "Comfort choices not loaded: " + why + ". Defaults retained.");
    EXPECT_EQ(shell.menu.status, "Menu choices not loaded: " + why + ". Defaults retained.");
    EXPECT_EQ(shell.setup_notice, "Your last battle setup was not loaded: " + why);
    EXPECT_EQ(shell.multiplayer.status, "Multiplayer settings not loaded: " + why + ".");
    EXPECT_EQ(shell.cd.notice, "CD preferences not loaded: " + why + ". Previous file retained.");
    EXPECT_EQ(shell.preview_notice, "Preview keys not loaded: " + why + ". Keys apply for this run.");
    // Without storage there is no place to remember a chosen folder, so the location stays empty.
    EXPECT_FALSE(shell.data_folder_location);
    ASSERT_EQ(rig.calls->discoveries.size(), 1u);
    // The three candidates under the home's Games folder drop out, leaving two of the usual five.
    EXPECT_EQ(rig.calls->discoveries[0], (std::vector<fs::path>{h.cwd() / "game", h.cwd() / "Davove2"}));
}

TEST(ShellConstruction, AssetRootInspectsThatFolderInsteadOfSearching) {
    Home h;
    // The remembered folder differs from the one passed in, so the checks can tell which of them
    // the shell used.
    h.write("data-folder-v1.conf", "tarvold-data-folder\nversion=1\npath=/elsewhere\n");
    Rig rig;
    DesktopShell shell(std::string("/games/Davove2"), rig.environment(h.storage(), h.home(), h.cwd()));
    EXPECT_TRUE(rig.calls->discoveries.empty());
    EXPECT_TRUE(shell.candidates.empty());
    // The given path goes straight to indexing, and neither the remembered folder nor the usual
    // candidates are tried.
    EXPECT_EQ(rig.calls->indexed, std::vector<std::string>{"/games/Davove2"});
    EXPECT_EQ(shell.data_folder_input, "/games/Davove2");
    EXPECT_EQ(shell.data_notice, "Inspecting the selected folder…");
    EXPECT_EQ(shell.folder_choice_count, 1u);
}

TEST(ShellConstruction, RememberedFolderIsSearchedFirstAndOnceAndARelativeOneIsIgnored) {
    Home h;
    Rig rig;
    // This remembered folder is also the second of the usual candidates, which is what brings out
    // the duplicate handling.
    h.write("data-folder-v1.conf", "tarvold-data-folder\nversion=1\npath=" + (h.cwd() / "Davove2").string() + "\n");
    DesktopShell shell(std::nullopt, rig.environment(h.storage(), h.home(), h.cwd()));
    ASSERT_EQ(rig.calls->discoveries.size(), 1u);
    const auto& c = rig.calls->discoveries[0];
    // One remembered folder and five usual ones would make six. The repeated entry is dropped from
    // its later place, which leaves five with the remembered one in front.
    ASSERT_EQ(c.size(), 5u);
    EXPECT_EQ(c[0], h.cwd() / "Davove2");
    EXPECT_EQ(c[1], h.cwd() / "game");
    EXPECT_EQ(std::count(c.begin(), c.end(), h.cwd() / "Davove2"), 1);

    // A second rig gives the next shell its own call record, so its count starts again from
    // nothing. The home is kept and its record overwritten.
    Rig other;
    h.write("data-folder-v1.conf", "tarvold-data-folder\nversion=1\npath=relative/Davove2\n");
    DesktopShell relative(std::nullopt, other.environment(h.storage(), h.home(), h.cwd()));
    ASSERT_EQ(other.calls->discoveries.size(), 1u);
    // The relative path is passed over without a notice, and the list begins as if nothing had
    // been remembered.
    EXPECT_EQ(other.calls->discoveries[0].front(), h.cwd() / "game");
    EXPECT_EQ(relative.data_notice, "Looking for your Davove 2 folder… You can also choose it now.");
}

TEST(ShellConstruction, DiscoveryThatCannotStartSaysWhy) {
    Home h;
    Rig rig;
    // This has to be set before the shell is built, because the constructor itself starts the
    // search.
    rig.services->refuse_start = true;
    DesktopShell shell(std::nullopt, rig.environment(h.storage(), h.home(), h.cwd()));
    EXPECT_FALSE(shell.discovery_running);
    EXPECT_EQ(shell.data_notice, "Could not start data inspection: Resource temporarily unavailable (os error 11)");
}

// A saved pair is accepted or rejected as a whole: in the Tab,L case L alone would be fine, but
// both keys fall back to A and D.
TEST(ShellConstruction, PreviewKeys) {
    struct Case {
        std::string_view saved;
        std::string_view notice;
        std::array<ui::Key, 2> keys;
    };
    // Some reasons end in a full stop of their own and the notice adds another, so the doubled
    // stops are part of the exact text compared here. The last case shows that key names must
    // match in case: J is accepted, j is not.
    const Case cases[] = {
        {"J,L", "Saved preview keys loaded.", {ui::Key::J, ui::Key::L}},
        {"J,J",
         "Preview keys not loaded: Step left and Step right must use different keys.. Current keys retained.",
         {ui::Key::A, ui::Key::D}},
        {"Tab,L",
         "Preview keys not loaded: Navigation and editing keys are reserved. Choose another key.. Current "
         "keys retained.",
         {ui::Key::A, ui::Key::D}},
        {"j,L",
         "Preview keys not loaded: Unknown or noncanonical preview key j. Current keys retained.",
         {ui::Key::A, ui::Key::D}},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh home and rig, so nothing saved or recorded by one case reaches
        // the next.
        Home h;
        Rig rig;
        rig.files->files["preview-keys-v1.conf"] = saved_bytes(c.saved);
        DesktopShell shell(std::nullopt, rig.environment(h.storage(), h.home(), h.cwd()));
        EXPECT_EQ(shell.preview_notice, c.notice) << c.saved;
        EXPECT_EQ(shell.preview_keys, c.keys) << c.saved;
        // The pending keys start equal to the keys in use, after a rejected record as well as
        // after an accepted one.
        EXPECT_EQ(shell.pending_preview_keys, c.keys) << c.saved;
    }
}

TEST(ShellConstruction, MutedChannelsOpenNoAudioOutput) {
    Home h;
    Rig rig;
    rig.files->files["audio-settings.bin"] = {1, 80, 1, 70, 3, 60};
    DesktopShell shell(std::nullopt, rig.environment(h.storage(), h.home(), h.cwd()));
    EXPECT_EQ(shell.audio_notice, "Audio settings loaded.");
    EXPECT_TRUE(shell.applied_audio.all_muted());
    // The pending choice begins as a copy of the loaded one, so an untouched settings page holds
    // no unapplied change.
    EXPECT_EQ(shell.pending_audio, shell.applied_audio);
    // On a first start with default settings output is requested at once. With everything muted
    // the shell leaves the device alone and tells the user how to open it.
    EXPECT_FALSE(shell.audio_output_requested);
    EXPECT_EQ(shell.audio_output_notice, "Use Retry audio device to enable output.");
}

// Storage that lies below the game-data folder is refused for reading and writing alike. The check
// concerns the location, so it also covers the records kept in the rig's in-memory store.
TEST(ShellConstruction, StorageInsideTheGameDataSkipsEveryRecord) {
    Home h;
    h.dir.mkdir("game");
    const fs::path storage = h.dir.path() / "game/tarvold";
    // The values differ from the defaults on purpose: had this record been read, the menu size
    // would be 150 and not the 100 expected below.
    h.dir.write("game/tarvold/menu-v1.conf",
                "tarvold-menu\nversion=1\nsize=150\nlive=0\nfullscreen=0\ncensor=1\nrumble=1\nclassic=0\n");
    Rig rig;
    // The game folder is passed in as the asset root, so the shell already knows it when it comes
    // to the records and can compare the storage path with it.
    DesktopShell shell((h.dir.path() / "game").string(), rig.environment(storage, h.home(), h.cwd()));
    const std::string why = "User settings must be outside the original game-data folder";
    EXPECT_EQ(shell.audio_notice, "Audio settings not loaded: " + why + ". Current settings retained.");
    EXPECT_EQ(shell.menu.status, "Menu choices not loaded: " + why + ". Defaults retained.");
    EXPECT_EQ(shell.menu.preferences.size, 100);
    EXPECT_EQ(shell.display_notice, "Comfort choices not loaded: " + why + ". Defaults retained.");
    EXPECT_EQ(shell.multiplayer.status, "Multiplayer settings not loaded: " + why + ".");
    EXPECT_EQ(shell.cd.notice, "CD preferences not loaded: " + why + ". Previous file retained.");
    EXPECT_EQ(shell.setup_notice, "Your last battle setup was not loaded: " + why);
    EXPECT_EQ(shell.preview_notice, "Preview keys not loaded: " + why + ". Current keys retained.");
    // Even the multiplayer record, which a first start writes, is not created here.
    EXPECT_FALSE(fs::exists(storage / "multiplayer-v1.conf"));
}

// Good and bad records are mixed in one start to show that they are judged independently: a
// rejected display or CD record does not stop the others from loading.
TEST(ShellConstruction, RecordsReplaceTheirDefaultsOrLeaveTheirNotices) {
    Home h;
    h.write("display-v1.conf", "kx-display\nversion=1\nui=Auto\nworld=wide\n");
    h.write("comfort-v1.conf",
            "kx-comfort\nversion=1\nmotion=1\nflashing=0\ncaptions=0\nsmooth=1\nfollow=1\n"
            "contrast=1\ntext=150\n");
    h.write("menu-v1.conf", "tarvold-menu\nversion=1\nsize=125\nlive=0\nfullscreen=1\ncensor=0\nrumble=0\nclassic=1\n");
    h.write("window-v1.conf", "tarvold-window\nversion=1\nwidth=1600\nheight=900\nmaximized=1\n");
    // The nation value is not accepted while the other fields are. Only that field goes back to 0,
    // and the corrected record is written to disk, as the slurp below shows.
    h.write("multiplayer-v1.conf", "kx-multiplayer\nversion=1\nname=Ann\nconnection=2\nnation=60\n");
    h.write("multiplayer-servers-v1.conf", "kx-multiplayer-servers\nversion=1\nlobby=a.b:1\nrelay=\n");
    Rig rig;
    // One byte short of the 44-byte record that the next test has accepted.
    rig.files->files["cd-order-v1.bin"] = std::vector<std::uint8_t>(43, 0);
    rig.files->files["music-files-v1.txt"] = saved_bytes("music/{N}.wav");
    DesktopShell shell(std::nullopt, rig.environment(h.storage(), h.home(), h.cwd()));

    // The display record failed first; the accepted comfort record posts nothing.
    EXPECT_EQ(shell.display_notice, "Display choices not loaded: Invalid display UI size.. Current choices retained.");
    EXPECT_TRUE(shell.comfort.motion);
    EXPECT_EQ(shell.comfort.revision, 2u);
    // The text size is saved as a percentage and used as a factor: 150 becomes 1.5, just as the
    // menu size of 125 becomes a scale of 1.25.
    EXPECT_FLOAT_EQ(shell.text_scale, 1.5f);
    EXPECT_EQ(shell.menu.preferences.size, 125);
    EXPECT_FLOAT_EQ(shell.menu.scale, 1.25f);
    // The saved flag has the opposite sense: classic=1 turns modern_menus off.
    EXPECT_FALSE(shell.menu.modern_menus);
    EXPECT_FALSE(shell.censor);
    EXPECT_TRUE(shell.menu.preferences.fullscreen);
    EXPECT_EQ(shell.window_width, 1600u);
    EXPECT_TRUE(shell.window_maximized);
    EXPECT_EQ(shell.multiplayer.settings.name, "Ann");
    EXPECT_EQ(shell.multiplayer.online_view, 2);
    EXPECT_EQ(shell.multiplayer.settings.nation, 0);
    EXPECT_EQ(slurp(h.storage() / "multiplayer-v1.conf"),
              "kx-multiplayer\nversion=1\nname=Ann\nconnection=2\nnation=0\n");
    // The relay is empty in this record and the lobby is still taken. An empty lobby, as in the
    // next test, rejects the record.
    EXPECT_EQ(shell.multiplayer.servers.lobby, "a.b:1");
    EXPECT_EQ(
        shell.cd.notice,
        "CD preferences not loaded: CD preferences have an unsupported version or length. Previous file retained.");
    EXPECT_EQ(shell.music_pattern, "music/{N}.wav");
    EXPECT_EQ(shell.applied_music_pattern, "music/{N}.wav");
}

TEST(ShellConstruction, RejectedRecordsKeepTheirDefaults) {
    Home h;
    // A text size of 120 is not one of the five allowed steps, and it rejects the whole record:
    // motion=1 is valid by itself but comfort.motion stays false.
    h.write("comfort-v1.conf",
            "kx-comfort\nversion=1\nmotion=1\nflashing=0\ncaptions=0\nsmooth=1\nfollow=1\n"
            "contrast=0\ntext=120\n");
    h.write("multiplayer-servers-v1.conf", "kx-multiplayer-servers\nversion=1\nlobby=\nrelay=\n");
    // The width of 100 is refused, and the maximized flag goes with it, so the window opens at the
    // default 1280 and not maximized.
    h.write("window-v1.conf", "tarvold-window\nversion=1\nwidth=100\nheight=900\nmaximized=1\n");
    Rig rig;
    rig.files->files["music-files-v1.txt"] = saved_bytes("music/track.ogg");
    // Seven letters, a version byte of 1 and 36 zero bytes make 44. This record is accepted,
    // unlike the others here, and the byte at index 8 comes out as the first entry of the order.
    std::vector<std::uint8_t> cd = saved_bytes("KXCDORD");
    cd.push_back(1);
    cd.resize(44, 0);
    cd[8] = 7;
    rig.files->files["cd-order-v1.bin"] = cd;
    DesktopShell shell(std::nullopt, rig.environment(h.storage(), h.home(), h.cwd()));
    EXPECT_EQ(shell.display_notice, "Text size must be 100, 125, 150, 175 or 200 percent.");
    EXPECT_FALSE(shell.comfort.motion);
    EXPECT_EQ(shell.multiplayer.status,
              "Lobby service: enter a host name, such as lobby.tarvold.net. The default multiplayer servers are used.");
    EXPECT_EQ(shell.multiplayer.servers, Servers::defaults());
    EXPECT_EQ(shell.window_width, 1280u);
    EXPECT_FALSE(shell.window_maximized);
    EXPECT_EQ(shell.music_notice,
              "The music file pattern needs {NN} or {N} for the track number. The default music files are used.");
    EXPECT_EQ(shell.music_pattern, "music/Track{NN}.ogg");
    ASSERT_EQ(rig.calls->cd_orders.size(), 1u);
    ASSERT_TRUE(rig.calls->cd_orders[0]);
    EXPECT_EQ((*rig.calls->cd_orders[0])[0], 7u);
}

// The environment is filled in by hand, without the rig's stores or services, so the shell falls
// back on its real ones. No home directory is set either, which limits the search to the working
// folder.
TEST(ShellConstruction, WithoutStoresTheirRecordsAreNotRead) {
    Home h;
    h.dir.mkdir("home/.local/share/tarvold");
    ShellEnvironment env;
    env.storage = h.storage();
    env.working_directory = h.cwd();
    DesktopShell shell(std::nullopt, std::move(env));
    EXPECT_EQ(shell.audio_notice, "Audio settings loaded.");                      // the real store, with no file yet
    EXPECT_EQ(shell.preview_notice, "Preview keys will be saved when applied.");  // likewise
    EXPECT_NE(shell.preview_key_store, nullptr);
    // The shell's own worker searches, with the program's own scene preparation.
    EXPECT_EQ(shell.data_notice, "Looking for your Davove 2 folder… You can also choose it now.");
    EXPECT_TRUE(shell.discovery_running);
    EXPECT_TRUE(shell.source_worker.discovering());
    // The search runs on a worker thread and its result is taken over only inside poll_data_jobs,
    // so the test must keep calling it. The count bounds the wait: 5000 rounds of at least 1 ms
    // are about five seconds before the check below fails.
    for (int i = 0; i < 5000 && shell.discovery_running; ++i) {
        shell.services->poll_data_jobs(shell, ui::Context{});
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(shell.discovery_running);
    // Neither candidate under the working folder exists.
    EXPECT_EQ(shell.data_notice,
              "No game-data folder found in the usual locations. Choose your Davove 2 folder to continue.");
    // The audio settings file is written by the base's own store.
    shell.apply_audio_settings();
    EXPECT_EQ(shell.audio_notice, "Audio settings saved.");
    EXPECT_TRUE(std::filesystem::exists(h.storage() / "audio-settings.bin"));
}

TEST(ShellConstruction, DiscoveryFindsTheSampleFolderInTheWorkingFolder) {
    Home h;
    h.dir.mkdir("home/.local/share/tarvold");
    // The sample data must be complete before the shell is built, since the search starts in the
    // constructor and could otherwise miss it.
    ASSERT_TRUE(testkit::write_sample_data(h.cwd() / "game").has_value());
    ShellEnvironment env;
    env.storage = h.storage();
    env.working_directory = h.cwd();
    DesktopShell shell(std::nullopt, std::move(env));
    ASSERT_TRUE(shell.discovery_running);
    // A found folder is also read through before the search counts as finished, so this wait
    // allows four times as many rounds as the one for an empty search.
    for (int i = 0; i < 20000 && shell.discovery_running; ++i) {
        shell.services->poll_data_jobs(shell, ui::Context{});
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(shell.discovery_running);
    const std::string root = (h.cwd() / "game").string();
    EXPECT_EQ(shell.data_notice, "Found game data in " + root + ". All required game files are present and readable.");
    ASSERT_NE(shell.data_directory, nullptr);
    EXPECT_EQ(shell.data_folder, std::filesystem::path(root));
    // The scene probe has to be present by the time discovery_running drops, so it is checked
    // without any further polling.
    ASSERT_TRUE(shell.scene_probe.has_value());
    EXPECT_TRUE(shell.scene_probe->animated);
    // The found folder is remembered for the next start.
    EXPECT_TRUE(std::filesystem::exists(h.storage() / "data-folder-v1.conf"));
}

// Two waits follow each other, because the menu art can only be loaded from a folder that the
// search has already found.
TEST(ShellConstruction, TheMenuArtFollowsTheFoundFolder) {
    Home h;
    h.dir.mkdir("home/.local/share/tarvold");
    ASSERT_TRUE(testkit::write_sample_data(h.cwd() / "game").has_value());
    ShellEnvironment env;
    env.storage = h.storage();
    env.working_directory = h.cwd();
    DesktopShell shell(std::nullopt, std::move(env));
    const ui::Context ctx;
    for (int i = 0; i < 20000 && shell.discovery_running; ++i) {
        shell.services->poll_data_jobs(shell, ctx);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Stopping here separates a failed search from a failed art load; otherwise the second loop
    // would run to its end and blame the art.
    ASSERT_NE(shell.data_directory, nullptr);
    // The frames only poll: the loader's one message brings the textures.
    for (int i = 0; i < 4000 && shell.menu.title_face == nullptr; ++i) {
        shell.poll_menu_art(ctx);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_NE(shell.menu.title_face, nullptr);
    // All the art comes in the same message as the title face, so these entries need no wait of
    // their own.
    EXPECT_TRUE(shell.menu.art.contains("s211"));
    EXPECT_TRUE(shell.menu.art.contains("weapon-rope"));
}

}  // namespace
}  // namespace kx::client::desktop
