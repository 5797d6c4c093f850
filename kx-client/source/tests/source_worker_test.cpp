// The source worker's states on a spawner the test runs by hand, its own job
// bodies on real folders, the preview cache and the cue table.
#include "kx/client/source/source_worker.hpp"

#include <chrono>
#include <deque>
#include <new>
#include <thread>

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/base/named_thread.hpp"
#include "kx/client/weapon_editor/weapon_editor.hpp"
#include "kx/testkit/dir_archive.hpp"
#include "kx/testkit/image.hpp"
#include "kx/testkit/landscape.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/testkit/wepfile.hpp"

#include "manual_spawner.hpp"

namespace kx::client::source {
namespace {

namespace fs = std::filesystem;

using worker_testing::error_of;
using worker_testing::inspection_of;
using worker_testing::ManualSpawner;
using worker_testing::run_one;

// Drives a SourceWorker through its cycle: a start call hands a job body to the spawner, the body
// runs, and a poll collects its result and returns the worker to idle. Most tests pass a
// ManualSpawner, which holds the body until run_next or run_one, so the state between start and
// finish can be checked without timing; two tests use real threads and poll with short sleeps.
// Tests of the job bodies write a temporary folder, run one job and unwrap its inspection or
// error. The text helper makes a plain string result that error_of reads back, which shows which
// job ran.
JobResult text(std::string s) { return JobResult{std::move(s)}; }

TEST(SourceWorker, ABusyRefusalLeavesThePendingResultToBePolled) {
    ManualSpawner s;
    SourceWorker worker(s.spawner());
    EXPECT_EQ(worker.poll().kind, SourcePoll::Kind::Pending);  // idle
    ASSERT_TRUE(worker.start([] { return text("first"); }));
    // The worker holds one job at a time. A second start is refused with kBusyText and must not
    // replace the first body or its result.
    EXPECT_EQ(worker.start([] { return text("second"); }).error(), kBusyText);
    EXPECT_EQ(worker.poll().kind, SourcePoll::Kind::Pending);
    s.run_next();
    // One run empties the queue, so the refused second body did not reach the spawner.
    EXPECT_EQ(s.bodies->size(), 0u);
    EXPECT_EQ(error_of(worker.poll()), "first");
    EXPECT_TRUE(worker.idle());
}

TEST(SourceWorker, AVanishedJobFreesTheWorker) {
    ManualSpawner s;
    SourceWorker worker(s.spawner());
    // An empty optional from a job that nobody cancelled means it ended without a result. The
    // worker must turn that into an error, or it would stay busy for good.
    ASSERT_TRUE(worker.start_context([](const JobContext&) -> std::optional<JobResult> { return std::nullopt; }));
    s.run_next();
    EXPECT_EQ(error_of(worker.poll()), kVanishedText);
    EXPECT_TRUE(worker.idle());
}

TEST(SourceWorker, MemoryRunningOutInAJobIsItsFailureAndTheWorkerGoesOn) {
    // On a real "kx-data-inspection" thread: the allocation that fails ends
    // the job, not the program, and the next job runs.
    SourceWorker worker;
    // Waits for a real thread with a bound: at most 5000 polls, each after a sleep of a
    // millisecond. A job that hangs thus fails the expectation instead of blocking the test run.
    // The loop relies on a default SourcePoll being Pending.
    const auto finished = [&] {
        SourcePoll p;
        for (int i = 0; i < 5000 && p.kind == SourcePoll::Kind::Pending; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            p = worker.poll();
        }
        return p;
    };
    ASSERT_TRUE(worker.start([]() -> JobResult { throw std::bad_alloc(); }));
    EXPECT_EQ(error_of(finished()), kOutOfMemoryText);
    ASSERT_TRUE(worker.start([] { return text("next"); }));
    EXPECT_EQ(error_of(finished()), "next");
}

TEST(SourceWorker, CancelDiscardsEvenANormalResultAndDoesNothingWhenIdle) {
    ManualSpawner s;
    SourceWorker worker(s.spawner());
    // A cancel with no job running must not stick, so the flag is checked before anything has been
    // started.
    worker.cancel();
    EXPECT_FALSE(worker.cancel_requested());
    std::atomic<bool> saw_flag{false};
    // A start_context body runs even when the cancel came first; it has to look at the flag
    // itself. This one sees the flag and still returns a normal result, so that the poll has
    // something to discard.
    ASSERT_TRUE(worker.start_context([&](const JobContext& c) -> std::optional<JobResult> {
        saw_flag = c.is_cancelled();
        return text("normal");
    }));
    worker.cancel();
    EXPECT_TRUE(worker.cancel_requested());
    s.run_next();
    EXPECT_TRUE(saw_flag);
    EXPECT_EQ(worker.poll().kind, SourcePoll::Kind::Cancelled);
    EXPECT_TRUE(worker.idle());
    // Collecting the cancelled job also clears the request as seen from the worker, so the next
    // job does not inherit it.
    EXPECT_FALSE(worker.cancel_requested());
}

TEST(SourceWorker, PlainJobsAreWrappedInCheckpointsAndANewStartRaisesTheOldFlag) {
    ManualSpawner s;
    SourceWorker worker(s.spawner());
    bool ran = false;
    ASSERT_TRUE(worker.start([&] {
        ran = true;
        return text("done");
    }));
    // The cancel falls between start and run. Unlike a start_context body, a plain body has no
    // context to ask, so the wrapper has to check the flag for it.
    worker.cancel();
    s.run_next();
    EXPECT_FALSE(ran);  // the first checkpoint stops it
    EXPECT_EQ(worker.poll().kind, SourcePoll::Kind::Cancelled);

    // Holds the job's own flag beyond the end of the job, so the test can see what a later start
    // does to it.
    std::shared_ptr<std::atomic<bool>> first_flag;
    ASSERT_TRUE(worker.start_context([&](const JobContext& c) -> std::optional<JobResult> {
        first_flag = c.cancelled;
        return text("a");
    }));
    s.run_next();
    // Finishing normally leaves the flag down. It is the next start that raises it, which tells
    // anyone still holding the old context that its job is over.
    EXPECT_FALSE(first_flag->load());
    // The result is thrown away, but the poll is needed: until it is collected the worker is busy
    // and would refuse the next start.
    worker.poll();
    worker.request_fingerprint = std::array<std::uint8_t, 32>{1};
    ASSERT_TRUE(worker.start([] { return text("b"); }));
    EXPECT_TRUE(first_flag->load());
    // A start clears the fingerprint left by the previous job, so a caller has to store the new
    // one after a successful start, not before it.
    EXPECT_FALSE(worker.request_fingerprint);
}

TEST(SourceWorker, AThreadThatCannotStartLeavesTheWorkerIdle) {
    ManualSpawner s;
    *s.refuse = "Resource temporarily unavailable (os error 11)";
    SourceWorker worker(s.spawner());
    EXPECT_EQ(worker.start([] { return text("x"); }).error(),
              "Could not start data inspection: Resource temporarily unavailable (os error 11)");
    EXPECT_TRUE(worker.idle());
}

TEST(SourceWorker, DiscoveryIsRefusedAbove64RootsAndPolledOnlyByTheDesktop) {
    ManualSpawner s;
    SourceWorker worker(s.spawner());
    auto scenes = std::make_shared<SceneServices>();
    // 65 roots are one over the limit. The refusal comes before the spawner is asked, which is why
    // no body is waiting afterwards.
    EXPECT_EQ(worker.discover_roots(std::vector<std::string>(65, "/x"), {}, 0, scenes).error(), kRootLimitText);
    EXPECT_TRUE(s.bodies->empty());
    // The 7 is an arbitrary count that must come back unchanged with the outcome; the caller
    // compares it with its current count to spot an outdated search.
    ASSERT_TRUE(worker.discover_roots({}, {}, 7, scenes));
    EXPECT_TRUE(worker.discovering());
    // An ordinary poll stays Pending during a search and must not swallow its outcome, which is
    // handed out by take_discovery alone.
    EXPECT_EQ(worker.poll().kind, SourcePoll::Kind::Pending);
    EXPECT_FALSE(worker.take_discovery());
    // The busy check answers first, so the null directory does not matter here.
    EXPECT_EQ(worker.read(nullptr, "x").error(), kBusyText);
    s.run_next();
    auto outcome = worker.take_discovery();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->second, 7u);
    // With no roots to try, the search ends as NotFound with an empty failure list, not as an
    // error.
    EXPECT_TRUE(std::get<data_detection::NotFound>(outcome->first).failures.empty());
    EXPECT_TRUE(worker.idle());
}

TEST(SourceWorker, RealThreadsNamedForTheirJob) {
    SourceWorker worker;
    // The body reports the name of the thread it runs on, so the name itself travels back as the
    // job's result.
    ASSERT_TRUE(worker.start([] { return text(base::current_thread_name()); }));
    SourcePoll p;
    for (int i = 0; i < 5000 && p.kind == SourcePoll::Kind::Pending; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        p = worker.poll();
    }
    EXPECT_EQ(error_of(p), "kx-data-inspection");
}

// ---- job bodies ----

struct WorkerFolder {
    testkit::TempDir dir;
    // Opens the folder as it stands at the call, so tests write their files first and open again
    // after changing one. A failed open throws from value() and ends the test.
    std::shared_ptr<const assets::NativeDirectory> open() const {
        return assets::NativeDirectory::open(dir.path(), assets::kSourceWorkerLimits).value();
    }
};

TEST(SchemeJobs, OptionAndWeaponFilesAtTheirBoundaries) {
    WorkerFolder f;
    std::string opt = "OPTFILE";
    // The prefix is 7 bytes long, so the fillers make files of exactly 4096 bytes, the largest
    // accepted, and 4097, the first refused. The three short files try a cut prefix, the bare
    // prefix and a wrong last letter.
    f.dir.write("a.opt", opt + std::string(4096 - 7, 'x'));
    f.dir.write("b.opt", opt + std::string(4097 - 7, 'x'));
    f.dir.write("c.opt", "OPTFIL");
    f.dir.write("d.opt", "OPTFILE");
    f.dir.write("e.opt", "OPTFILX");
    std::vector<std::uint8_t> wep = testkit::wepfile({});
    f.dir.write("good.wep", wep);
    auto longer = wep;
    longer.push_back(0);
    f.dir.write("long.wep", longer);
    auto shorter = wep;
    shorter.pop_back();
    f.dir.write("short.wep", shorter);
    auto nozero = wep;
    // Keeps the right length and changes one byte that must be zero, so the refusal comes from the
    // content and not from the size.
    nozero[23] = 'X';
    f.dir.write("nozero.wep", nozero);
    auto dir = f.open();
    ManualSpawner s;
    SourceWorker worker(s.spawner());

    ASSERT_TRUE(worker.options(dir, "a.opt"));
    EXPECT_EQ(inspection_of<inspection::Options>(run_one(worker, s)).bytes.size(), 4096u);
    ASSERT_TRUE(worker.options(dir, "b.opt"));
    EXPECT_EQ(error_of(run_one(worker, s)), "Option import has 4097 bytes; limit is 4096");
    ASSERT_TRUE(worker.options(dir, "c.opt"));
    EXPECT_TRUE(error_of(run_one(worker, s)).starts_with("invalid or unsupported opaque scheme: "));
    ASSERT_TRUE(worker.options(dir, "d.opt"));
    EXPECT_EQ(inspection_of<inspection::Options>(run_one(worker, s)).length, 7u);
    ASSERT_TRUE(worker.options(dir, "e.opt"));
    EXPECT_TRUE(error_of(run_one(worker, s)).starts_with("invalid or unsupported opaque scheme: "));

    ASSERT_TRUE(worker.weapons(dir, "good.wep"));
    const auto weapons = inspection_of<inspection::Weapons>(run_one(worker, s));
    EXPECT_EQ(weapons.length, 5344u);
    ASSERT_NE(weapons.editor, nullptr);
    EXPECT_TRUE(std::ranges::equal(weapons.editor->draft(), wep));
    // A refused scheme carries its file's damage for the folder's health.
    for (const auto& [bad, bytes] : {std::pair{"long.wep", longer}, {"short.wep", shorter}, {"nozero.wep", nozero}}) {
        ASSERT_TRUE(worker.weapons(dir, bad));
        // Unlike an option file, a refused weapon file is no job error: it arrives as a Weapons
        // inspection with a null editor and the damage filled in. Code that takes the result must
        // tell the two apart.
        const auto refused = inspection_of<inspection::Weapons>(run_one(worker, s));
        EXPECT_EQ(refused.editor, nullptr) << bad;
        ASSERT_TRUE(refused.damaged) << bad;
        EXPECT_EQ(refused.damaged->file, bad);
        EXPECT_EQ(refused.damaged->member, "");
        // The expected text is taken from the editor's own parser on the same bytes, so the job
        // has to pass that message on unaltered.
        EXPECT_EQ(refused.damaged->text, weapon_editor::WeaponEditor::from_bytes(bytes).error()) << bad;
    }
    // The request is in capitals while the file on disk is not. The lookup ignores case and the
    // result carries the name as stored.
    ASSERT_TRUE(worker.read(dir, "A.OPT"));
    const auto file = inspection_of<inspection::File>(run_one(worker, s));
    EXPECT_EQ(file.path, "a.opt");
    EXPECT_EQ(file.length, 4096u);
}

TEST(IndexJob, AFolderOfOnlySubfoldersHasNoDataFilesAndItsStarterFilesAreMissing) {
    WorkerFolder f;
    f.dir.mkdir("Data/Gfx");
    f.dir.mkdir("Weapons");
    ManualSpawner s;
    SourceWorker worker(s.spawner());
    ASSERT_TRUE(worker.index(f.dir.path().string()));
    const auto index = inspection_of<inspection::Index>(run_one(worker, s));
    // A folder without files is still indexed successfully. What it lacks shows up in the health
    // report, not as a failed job.
    EXPECT_EQ(index.file_count, 0u);
    EXPECT_EQ(index.folder, f.dir.path().string());
    EXPECT_EQ(data_health::report(*index.health),
              "Data/Gfx/Gfx.dir is missing; Data/land.dat is missing; Weapons/Revivo.wep is missing. Replace these "
              "files from your original installation.");
}

TEST(BankAudioSource, AFolderInsideAGameDataRootReachedThroughALinkIsRefused) {
    WorkerFolder f;
    f.dir.mkdir("game/Data/Wav");
    f.dir.mkdir("user/sounds");
    f.dir.write("user/sounds/a.wav", "RIFF");
    // The link sits in the user's folder but points into the game data, so user/link/Wav looks
    // like an outside path and is really game/Data/Wav. Comparing the path text alone would let it
    // through.
    f.dir.symlink("user/link", f.dir / "game/Data");
    ManualSpawner s;
    SourceWorker worker(s.spawner());
    // The root that does not exist comes first on purpose: it must neither fail the job nor stop
    // the check against the next root.
    const std::vector<fs::path> roots{f.dir / "missing-root", f.dir / "game"};
    const std::string refusal =
        "Choose a user sound folder outside original game data. Supplied sounds can be retained as read-only bank "
        "references.";
    // The second folder is the root itself, which counts as inside.
    for (std::string folder : {(f.dir / "user/link/Wav").string(), (f.dir / "game").string()}) {
        ASSERT_TRUE(worker.bank_audio_source(folder, roots));
        EXPECT_EQ(error_of(run_one(worker, s)), refusal) << folder;
    }
    ASSERT_TRUE(worker.bank_audio_source((f.dir / "user/./sounds").string(), roots));
    const auto bank = inspection_of<inspection::BankAudioSource>(run_one(worker, s));
    // The result names the resolved folder, without the "./" of the request.
    EXPECT_EQ(bank.folder, fs::canonical(f.dir / "user/sounds").string());
    EXPECT_EQ(bank.directory->entries().size(), 1u);
}

// ---- preview cache ----

ResourcePreview sized(std::string text, std::size_t image_bytes, std::uint8_t digest_byte) {
    ResourcePreview p;
    p.text = std::move(text);
    if (image_bytes > 0) p.image = ResourcePreview::Image{1, 1, std::vector<std::uint8_t>(image_bytes), {}};
    PreviewKey key;
    key.digest[0] = digest_byte;
    p.key = key;
    return p;
}

PreviewKey key_of(std::uint8_t b) {
    PreviewKey k;
    k.digest[0] = b;
    return k;
}

TEST(PreviewCache, EvictsByCountAndByCostAndKeepsNothingTooLarge) {
    PreviewCache cache;
    // Five entries go into a cache that holds four, so the oldest, 1, is dropped.
    for (std::uint8_t i = 1; i <= 5; ++i) cache.insert(sized("p", 0, i));
    EXPECT_EQ(cache.usage().first, 4u);
    EXPECT_FALSE(cache.lookup(key_of(1)));
    // A lookup counts as use. The order from oldest is now 3, 4, 5, 2, so inserting 6 pushes out 3
    // and keeps 2.
    ASSERT_TRUE(cache.lookup(key_of(2)));  // now the newest
    cache.insert(sized("q", 0, 6));
    EXPECT_TRUE(cache.lookup(key_of(2)));
    EXPECT_FALSE(cache.lookup(key_of(3)));

    PreviewCache big;
    big.insert(sized("a", 4 << 20, 1));
    big.insert(sized("b", 4 << 20, 2));
    // All three would come to 18 MiB, which is too much. Dropping entry 1 leaves 14 MiB, which
    // fits, so entry 2 must survive.
    big.insert(sized("c", 10 << 20, 3));  // 8 MiB held: the oldest go until it fits
    EXPECT_FALSE(big.lookup(key_of(1)));
    EXPECT_TRUE(big.lookup(key_of(2)));
    EXPECT_TRUE(big.lookup(key_of(3)));
    const auto before = big.usage();
    // 17 MiB is too large even for an empty cache. It must be turned away before anything is
    // evicted, or the held entries would be lost for nothing.
    big.insert(sized("d", 17 << 20, 4));
    EXPECT_EQ(big.usage(), before);
    EXPECT_EQ(PreviewCache().usage(), (std::pair<std::size_t, std::size_t>{0, 0}));
    // The cost is the struct itself plus 3 text bytes and 10 image bytes, hence 13.
    EXPECT_EQ(preview_cost(sized("abc", 10, 0)), sizeof(ResourcePreview) + 13);
}

TEST(ArchiveEntryKey, NormalisesOrRefusesWithInvalidNameZero) {
    // An empty optional marks a name to be refused. Accepted names are lowered in case but keep
    // their separators as written. Refused are empty names, dot components, leading, trailing or
    // doubled separators, the characters ':', '*' and '?', and bytes that are control characters
    // or not ASCII.
    const std::pair<std::string_view, std::optional<std::string_view>> cases[] = {
        {"DATA\\SPR\\WWalk.spr", "data\\spr\\wwalk.spr"},
        {"a/b", "a/b"},
        {"", std::nullopt},
        {"a:b", std::nullopt},
        {"a*", std::nullopt},
        {"a?", std::nullopt},
        {"a\\..\\b", std::nullopt},
        {"./a", std::nullopt},
        {"\\a", std::nullopt},
        {"a\\", std::nullopt},
        {"a\\\\b", std::nullopt},
        {"caf\xc3\xa9", std::nullopt},
        {"tab\there", std::nullopt},
    };
    for (auto [name, want] : cases) {
        auto got = archive_entry_key(name);
        if (want) {
            ASSERT_TRUE(got) << name;
            EXPECT_EQ(*got, *want);
        } else {
            ASSERT_FALSE(got) << name;
            EXPECT_EQ(got.error(), formats::ArchiveError::of(formats::ArchiveError::Kind::InvalidName, 0));
        }
    }
    // 255 characters is the longest name accepted.
    EXPECT_TRUE(archive_entry_key(std::string(255, 'a')));
    EXPECT_FALSE(archive_entry_key(std::string(256, 'a')));
}

TEST(PreviewJob, AHitSkipsTheDecoderAChangedFileIsDecodedAnewAndEntriesShareOneKey) {
    WorkerFolder f;
    f.dir.write("Data/a.img", "first");
    int decoded = 0;
    PreviewDecoder decoder = [&](std::span<const std::uint8_t> bytes, const std::optional<std::string>&,
                                 std::uint64_t) -> std::expected<ResourcePreview, std::string> {
        ++decoded;
        ResourcePreview p;
        p.text = std::string(bytes.begin(), bytes.end());
        return p;
    };
    ManualSpawner s;
    SourceWorker worker(s.spawner());
    auto dir = f.open();
    // The same request runs twice. Both give the same text, but the counter stays at 1 because the
    // second answer comes from the cache.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(worker.preview(dir, {"Data/a.img", std::nullopt, 0}, decoder));
        EXPECT_EQ(inspection_of<inspection::Preview>(run_one(worker, s)).text, "first");
    }
    EXPECT_EQ(decoded, 1);
    EXPECT_EQ(worker.preview_cache_usage().first, 1u);

    // The new content is as long as the old, 5 bytes, so the size cannot reveal the change. The
    // old entry is not replaced but stays beside the new one, which is why the usage becomes 2.
    f.dir.write("Data/a.img", "again");
    ASSERT_TRUE(worker.preview(f.open(), {"Data/a.img", std::nullopt, 0}, decoder));
    EXPECT_EQ(inspection_of<inspection::Preview>(run_one(worker, s)).text, "again");
    EXPECT_EQ(decoded, 2);
    EXPECT_EQ(worker.preview_cache_usage().first, 2u);

    dir = f.open();
    ASSERT_TRUE(worker.preview(dir, {"Data/a.img", "ENTRY.SPR", 0}, decoder));
    EXPECT_EQ(inspection_of<inspection::Preview>(run_one(worker, s)).text, "Archive entry ENTRY.SPR: again");
    // Both spellings lead to one key, so the decoder runs once for the two. The label still shows
    // the spelling of each request, so it cannot be part of what the cache hands back.
    ASSERT_TRUE(worker.preview(dir, {"Data/a.img", "entry.spr", 0}, decoder));
    EXPECT_EQ(inspection_of<inspection::Preview>(run_one(worker, s)).text, "Archive entry entry.spr: again");
    EXPECT_EQ(decoded, 3);

    ASSERT_TRUE(worker.preview(dir, {"Data/a.img", "a\\..\\b", 0}, decoder));
    EXPECT_EQ(error_of(run_one(worker, s)), "invalid or unsupported DIR archive: InvalidName(0)");
    worker.clear_preview_cache();
    EXPECT_EQ(worker.preview_cache_usage().first, 0u);
}

TEST(PreviewJob, TheBuildsDecoderOpensArchiveEntriesAndNamesItsRefusals) {
    WorkerFolder f;
    testkit::ImageSpec spec;
    spec.width = 8;
    spec.height = 1;
    spec.eight_bit = false;
    // One byte holds the whole row: eight pixels of one bit each.
    spec.pixels = {0xFF};
    f.dir.write("Data/Gfx/Gfx.dir",
                testkit::write_dir(std::vector<testkit::DirMember>{{"m007.img", testkit::write_image(spec)}}));
    f.dir.write("notes.txt", std::string_view("hello"));
    f.dir.write("land.lnd", testkit::write_landscape(testkit::generated_landscape()));
    auto dir = f.open();
    ManualSpawner s;
    SourceWorker worker(s.spawner());
    ASSERT_TRUE(worker.preview(dir, {"Data/Gfx/Gfx.dir", "M007.IMG", 0}, resource_preview_decoder()));
    const auto entry = inspection_of<inspection::Preview>(run_one(worker, s));
    EXPECT_TRUE(entry.text.starts_with("Archive entry M007.IMG: IMG: 8 × 1, 1-bit")) << entry.text;
    ASSERT_TRUE(entry.preview.image);
    EXPECT_EQ(entry.preview.image->width, 8u);
    // The decoded image takes 4 bytes for each pixel, so 8 by 1 gives 32 bytes.
    EXPECT_EQ(entry.preview.image->pixels.size(), 8u * 4);
    // The entry field holds the normalised name, while the text above keeps the capitals of the
    // request.
    EXPECT_EQ(entry.preview.entry, "m007.img");
    ASSERT_TRUE(worker.preview(dir, {"notes.txt", std::nullopt, 0}, resource_preview_decoder()));
    EXPECT_FALSE(error_of(run_one(worker, s)).empty());
    // A view beyond 32 bits is refused like an unknown one, not wrapped onto a small view.
    ASSERT_TRUE(worker.preview(dir, {"land.lnd", std::nullopt, std::uint64_t{1} << 32}, resource_preview_decoder()));
    // Cut down to 32 bits, the requested view would become 0. The number in the message is the
    // largest 32-bit value, so the view was clamped to it and then refused.
    EXPECT_NE(error_of(run_one(worker, s)).find("4294967295"), std::string::npos);
}

TEST(PreviewJob, ACancelDuringDecodingLeavesTheCacheUnchanged) {
    WorkerFolder f;
    f.dir.write("x.img", "bytes");
    ManualSpawner s;
    SourceWorker worker(s.spawner());
    PreviewDecoder decoder = [&](std::span<const std::uint8_t>, const std::optional<std::string>&,
                                 std::uint64_t) -> std::expected<ResourcePreview, std::string> {
        // Cancelling from inside the decoder puts the request in the middle of the job every time.
        // The decoder still succeeds, so the job must look at the flag again before it stores the
        // preview.
        worker.cancel();
        return ResourcePreview{};
    };
    ASSERT_TRUE(worker.preview(f.open(), {"x.img", std::nullopt, 0}, decoder));
    EXPECT_EQ(run_one(worker, s).kind, SourcePoll::Kind::Cancelled);
    EXPECT_EQ(worker.preview_cache_usage().first, 0u);
}

TEST(FrontendWaveformCue, TheRequestTable) {
    struct Case {
        std::uint32_t kind, flavour, value;
        // Empty means the request has no cue. Cue 0 is a real answer, as the row {0, 2, 0, 0}
        // shows, so zero cannot stand for none.
        std::optional<std::uint8_t> cue;
    };
    // The same kind can be valid under one flavour and refused under another: 20 works with
    // flavour 0 but not with 1 or 2. Two different requests may also share a cue, as {20, 0, 3}
    // and {19, 2, 0} both give 5.
    const Case cases[] = {
        {20, 0, 3, 5},
        {20, 0, 0, 21},
        {20, 1, 0, std::nullopt},
        {20, 0, 4, std::nullopt},
        {28, 1, 4, 27},
        {28, 1, 0, 23},
        {28, 0, 4, std::nullopt},
        {28, 1, 5, std::nullopt},
        {19, 2, 0, 5},
        {20, 2, 0, std::nullopt},
        {0, 2, 0, 0},
        {27, 2, 0, 20},
        {5, 2, 0, 18},
        {5, 1, 0, std::nullopt},
        {29, 2, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        auto got = FrontendWaveformCue::from_variant(c.kind, c.flavour, c.value);
        // Reduces the result to an optional number so that a refusal and a wrong cue fail in the
        // same comparison.
        EXPECT_EQ(got ? std::optional<std::uint8_t>(got->cue) : std::nullopt, c.cue) << c.kind << "/" << c.flavour;
    }
}

}  // namespace
}  // namespace kx::client::source
