// Artwork and language read from the frontend: the folder-current test in its
// two forms, artwork parked while the pointer is busy, language answers for
// the newest request only, and the language request's preconditions.
#include <gtest/gtest.h>

#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/language/language_document.hpp"

#include "sound_rig.hpp"

namespace kx::client::desktop {
namespace {

using testing::SoundRig;

// Drives a DesktopShell by hand to test how artwork and language results are accepted. The artwork
// tests fill the request slot themselves and call the apply function as a finished worker would;
// the result is then dropped, refused, parked or installed in the panel. The language tests do the
// same, or start from load_language_data and let the request pass through LanguageServices to the
// real job. That job runs only when the test calls run_next, and its answer reaches the shell at
// the next poll_data_jobs. An answer counts only while its request still matches the shell's
// folder.
constexpr std::string_view kStaleArtwork =
    "Artwork result belongs to a previous data-folder selection. Previously accepted resources are retained. Retry "
    "from Settings.";

// A bundle told apart by the number of its one image.
std::shared_ptr<const frontend_menu::MenuAssets> payload(std::uint16_t value) {
    frontend_menu::MenuAssets assets;
    // One pixel of four bytes for a 1 by 1 picture. `value` becomes the image's id, which
    // installed() reads back to tell which bundle won.
    assets.images.push_back({{0, 0, 0, 255}, value, 1, 1});
    return std::make_shared<const frontend_menu::MenuAssets>(std::move(assets));
}
// Needs an installed bundle, because the pointer is dereferenced directly; the tests assert that
// there is one before the first call.
std::uint16_t installed(const DesktopShell& shell) { return shell.frontend.panel.bundle->images.at(0).id; }

TEST(FolderCurrent, ArtworkAcceptsTwoAbsentPathsLanguageNeedsOne) {
    SoundRig r;
    // The second argument picks the form: true is the artwork's test, false the language's. With a
    // folder on both sides the two agree.
    EXPECT_TRUE(r.shell->folder_current(r.current_request(), true));
    EXPECT_TRUE(r.shell->folder_current(r.current_request(), false));
    PageRequest spelt = r.current_request();
    // The request's text now differs from the shell's by a trailing slash, so comparing the raw
    // text would refuse it.
    spelt.folder = *spelt.folder + "/";  // the same names
    EXPECT_TRUE(r.shell->folder_current(spelt, false));

    r.shell->data_folder.reset();
    // Taken after the reset, so neither the request nor the shell has a path. Two absent paths
    // match for artwork, while the language form insists on a real one.
    PageRequest pathless = r.current_request();
    EXPECT_TRUE(r.shell->folder_current(pathless, true));
    EXPECT_FALSE(r.shell->folder_current(pathless, false));

    // Choosing the same folder again counts as another choice.
    SoundRig s;
    PageRequest before = s.current_request();
    // Folder and index are untouched, so the choice count alone makes the earlier request stale,
    // even in the form that is lenient about paths.
    ++s.shell->folder_choice_count;
    EXPECT_FALSE(s.shell->folder_current(before, true));
}

TEST(MenuArtwork, StaleResultsAreRefusedAndBusyPointersPark) {
    SoundRig r;
    r.shell->apply_menu_artwork(r.ctx, payload(1), "ready");  // no request: dropped
    EXPECT_FALSE(r.shell->frontend.panel.bundle);

    PageRequest stale = r.current_request();
    // The request must be taken before this call: it then holds the old index, although the
    // folder's name is the same.
    r.adopt("game");  // a new index of the same folder
    r.shell->requests.artwork = stale;
    r.shell->apply_menu_artwork(r.ctx, payload(1), "ready");
    EXPECT_EQ(r.shell->artwork_notice, kStaleArtwork);
    // A refusal uses up the request as well, and installs nothing.
    EXPECT_FALSE(r.shell->requests.artwork || r.shell->frontend.panel.bundle);

    // A drag parks the result; a newer current one replaces it; release installs the newer.
    r.ctx.with_input([](ui::InputState& input) { input.buttons_down = 1; });
    // Both answers arrive while the button is down. Each pass fills the request slot anew, since
    // an answer without a request is dropped. 2 is parked first and 3 takes its place, so the
    // later install must show id 3 and "artwork 3".
    for (std::uint16_t value : {2, 3}) {
        r.shell->requests.artwork = r.current_request();
        r.shell->apply_menu_artwork(r.ctx, payload(value), fmt::format("artwork {}", value));
    }
    // While a result is parked the notice is this fixed text; the text passed with the result
    // appears only when it is installed.
    EXPECT_EQ(r.shell->artwork_notice,
              "Original frontend resources are ready. Finish the current pointer interaction to apply them.");
    EXPECT_FALSE(r.shell->frontend.panel.bundle);
    r.shell->install_parked_artwork(r.ctx);
    EXPECT_FALSE(r.shell->frontend.panel.bundle);  // still pressed

    r.ctx.with_input([](ui::InputState& input) {
        input.buttons_down = 0;
        // No button is held any more, but the release itself is still queued. Installing now would
        // change the artwork before the frame has handled that release, so the pointer still
        // counts as busy.
        input.events.push_back(ui::Event::button({1, 1}, ui::PointerButton::Primary, false));
    });
    r.shell->install_parked_artwork(r.ctx);
    EXPECT_FALSE(r.shell->frontend.panel.bundle);  // a button event still waits in this frame

    r.ctx.with_input([](ui::InputState& input) { input.events.clear(); });
    r.shell->install_parked_artwork(r.ctx);
    // Must stop the test on failure, because installed() dereferences the bundle.
    ASSERT_TRUE(r.shell->frontend.panel.bundle);
    EXPECT_EQ(installed(*r.shell), 3);
    EXPECT_EQ(r.shell->artwork_notice, "artwork 3");
    EXPECT_FALSE(r.shell->parked_artwork);

    // Parked artwork whose folder changed meanwhile is refused when it would be installed.
    r.ctx.with_input([](ui::InputState& input) { input.buttons_down = 1; });
    r.shell->requests.artwork = r.current_request();
    r.shell->apply_menu_artwork(r.ctx, payload(4), "artwork 4");
    r.ctx.with_input([](ui::InputState& input) { input.buttons_down = 0; });
    // The request was current when artwork 4 arrived, so it was parked. Raising the count only now
    // shows that the folder is tested a second time at installation; bundle 3 stays in place.
    ++r.shell->folder_choice_count;
    r.shell->install_parked_artwork(r.ctx);
    EXPECT_EQ(r.shell->artwork_notice, kStaleArtwork);
    EXPECT_EQ(installed(*r.shell), 3);
}

TEST(Language, OnlyTheNewestCurrentRequestIsAccepted) {
    SoundRig r;
    r.shell->requests.language = r.current_request(4);
    // Answer 3 arrives while request 4 is waiting. It is ignored without clearing the slot, so the
    // real answer can still be accepted.
    r.shell->apply_language(std::make_shared<const language::LanguageDocument>(), 3);
    ASSERT_TRUE(r.shell->requests.language);
    EXPECT_FALSE(r.shell->language_accepted);

    // A null document with the right number is a valid answer, not a failure: it means that no
    // selection is saved. It is accepted and tied to the current data directory.
    r.shell->apply_language(nullptr, 4);
    EXPECT_FALSE(r.shell->requests.language);
    EXPECT_TRUE(r.shell->language_accepted);
    EXPECT_EQ(r.shell->language_directory, r.shell->data_directory);
    EXPECT_EQ(r.shell->language_notice,
              "No saved language selection. Import the selected frontend's language resources.");

    r.shell->requests.language = r.current_request(5);
    r.shell->apply_language(std::make_shared<const language::LanguageDocument>(), 5);
    EXPECT_TRUE(r.shell->language_resources);
    EXPECT_EQ(r.shell->language_notice,
              "Language selection saved. Only available supplied labels change; missing labels use client text. "
              "Gameplay and resource identities are unchanged.");

    r.shell->requests.language = r.current_request(6);
    // The request still carries its path, but the shell has lost its own, and the language form of
    // the folder test needs both. Answer 6 is refused and the document from answer 5 stays.
    r.shell->data_folder.reset();  // the language needs the shell's path
    r.shell->apply_language(nullptr, 6);
    EXPECT_EQ(r.shell->language_notice, "Language result belongs to a previous folder; accepted text is retained.");
    EXPECT_TRUE(r.shell->language_resources);  // kept
}

// Lets a test break the cache or count the language requests while the real work still happens.
// Both overrides call ShellServices by its qualified name, so the real implementation runs. With
// `cache_error` set, opening the cache fails with that text instead.
struct LanguageServices : testing::RecordingServices {
    LanguageServices() : RecordingServices(std::make_shared<testing::Calls>()) {}
    [[nodiscard]] std::expected<std::shared_ptr<const void>, std::string> open_language_cache(
        DesktopShell& shell, const std::filesystem::path& folder) override {
        if (cache_error) return std::unexpected(*cache_error);
        return ShellServices::open_language_cache(shell, folder);
    }
    [[nodiscard]] std::expected<void, std::string> frontend_language(
        DesktopShell& shell, std::shared_ptr<const assets::NativeDirectory> directory,
        std::shared_ptr<const void> cache, std::uint16_t kind, std::uint16_t langid, std::string root,
        std::uint64_t request) override {
        // Recorded before the call is forwarded, so a request that the real service turns down is
        // counted too.
        kinds.push_back(kind);
        return ShellServices::frontend_language(shell, std::move(directory), std::move(cache), kind, langid,
                                                std::move(root), request);
    }
    std::optional<std::string> cache_error;
    std::vector<std::uint16_t> kinds;
};

TEST(LanguageRequest, PreconditionsInTheirOrder) {
    {
        SoundRig r;
        r.shell->data_directory.reset();
        // Two preconditions are broken at once; the notice shows that the missing folder is
        // reported before the missing storage.
        r.shell->storage = std::unexpected(std::string("no home"));
        r.shell->load_language_data(0, 0);
        EXPECT_EQ(r.shell->language_notice, "Choose the original data folder first.");
        SoundRig s;
        // The index alone is not enough: without the folder's path the answer is the same.
        s.shell->data_folder.reset();
        s.shell->load_language_data(0, 0);
        EXPECT_EQ(s.shell->language_notice, "Choose the original data folder first.");
    }
    {
        SoundRig r;
        r.shell->storage = std::unexpected(std::string("no home"));
        r.shell->load_language_data(0, 0);
        EXPECT_EQ(r.shell->language_notice,
                  "No user configuration directory is available; accepted language is retained.");
        // Storage now exists but lies inside the game folder. The load is refused with a notice
        // naming it, and no request is left waiting.
        r.shell->storage = r.dir.mkdir("game/config");
        r.shell->load_language_data(0, 0);
        EXPECT_NE(r.shell->language_notice.find("game"), std::string::npos) << r.shell->language_notice;
        EXPECT_FALSE(r.shell->requests.language);
    }
    auto services = std::make_shared<LanguageServices>();
    SoundRig r(services);
    services->cache_error = "The language cache is damaged.";
    r.shell->load_language_data(0, 0);
    EXPECT_EQ(r.shell->language_notice, "The language cache is damaged.");
    // The real cache refuses a source root that is not UTF-8.
    EXPECT_EQ(language::LanguageDocument::cache_store(r.dir.path(), "\xff\xfe").error(),
              "Language source root is not UTF8.");
    services->cache_error.reset();
    // The highest 64-bit number: adding one would wrap to 0, and request numbers could repeat. The
    // load stops instead.
    r.shell->language_request_number = std::numeric_limits<std::uint64_t>::max();
    r.shell->load_language_data(0, 0);
    EXPECT_EQ(r.shell->language_notice, "The language request limit has been reached; restart before retrying.");
    // Neither the damaged cache nor the exhausted number got as far as the language service, and
    // no job was started.
    EXPECT_TRUE(services->kinds.empty());
    EXPECT_TRUE(r.shell->source_worker.idle());
}

TEST(LanguageRequest, NumbersGrowByOneAndABusyWorkerKeepsTheFirst) {
    auto services = std::make_shared<LanguageServices>();
    SoundRig r(services);
    // Without this the poll further down could send the start-up request as well and disturb the
    // numbers checked here.
    r.shell->startup_language_requested = true;  // this test's requests only
    r.shell->language_request_number = 41;
    r.shell->load_language_data(1, 0x0409);
    EXPECT_EQ(r.shell->language_notice, "Loading language data… Accepted text is retained.");
    EXPECT_EQ(r.shell->language_request_number, 42u);
    ASSERT_TRUE(r.shell->requests.language);
    EXPECT_EQ(r.shell->requests.language->number, 42u);
    EXPECT_TRUE(r.shell->source_worker.request_fingerprint);

    // The first job has not run yet, so the worker is busy. The refused request takes no number:
    // both the counter and the waiting request stay at 42, and the first answer still matches.
    r.shell->load_language_data(4, 0);
    EXPECT_EQ(r.shell->language_notice, std::string(source::kBusyText));
    EXPECT_EQ(r.shell->requests.language->number, 42u);
    EXPECT_EQ(r.shell->language_request_number, 42u);

    // The real job answers through the frame's poll: this folder has no
    // frontend program to import from, so nothing changed.
    r.jobs.run_next();
    r.shell->poll_data_jobs(r.ctx);
    EXPECT_FALSE(r.shell->requests.language);
    EXPECT_EQ(r.shell->language_notice,
              "Language not changed: Missing asset \"frontend.exe\"; check the selected data folder");
}

TEST(LanguageRequest, StartUpAsksOnceWhenTheWorkerIsFree) {
    auto services = std::make_shared<LanguageServices>();
    SoundRig r(services);
    // An ordinary file read occupies the worker, so the first poll has to hold the start-up
    // request back.
    ASSERT_TRUE(r.shell->source_worker.read(r.shell->data_directory, "Data/x"));
    r.shell->poll_data_jobs(r.ctx);  // busy: not yet
    EXPECT_TRUE(services->kinds.empty());
    r.jobs.run_next();
    // This poll finds the read finished and sends the start-up request. The two polls after that
    // request's own job has ended must not send another.
    r.shell->poll_data_jobs(r.ctx);
    EXPECT_EQ(services->kinds, std::vector<std::uint16_t>{kStartupLanguageKind});
    r.jobs.run_next();
    r.shell->poll_data_jobs(r.ctx);
    r.shell->poll_data_jobs(r.ctx);
    EXPECT_EQ(services->kinds.size(), 1u);
}

}  // namespace
}  // namespace kx::client::desktop
