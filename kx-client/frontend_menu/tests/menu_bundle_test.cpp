// The menu bundle: its import from a synthetic frontend program, the reader's
// record order and refusals, and the frontend menu and language jobs run
// through the source worker over real data folders.
#include "kx/client/frontend_menu/menu_bundle.hpp"

#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/client/desktop/shell_services.hpp"
#include "kx/client/frontend_menu/menu_job.hpp"
#include "kx/client/frontend_menu/menu_textures.hpp"
#include "kx/client/language/frontend_jobs.hpp"
#include "kx/client/language/language_document.hpp"
#include "kx/testkit/frontend_program.hpp"
#include "kx/testkit/sample_data.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/context.hpp"

#include "manual_spawner.hpp"

namespace kx::client::frontend_menu {
namespace {

using testkit::PeResource;

// One bundle record in memory. In the bundle it is a 16-bit tag, a 32-bit body length and then the
// body, so its header takes 6 bytes.
struct Rec {
    std::uint16_t tag;
    std::vector<std::uint8_t> body;
};

// Splits a bundle without checking it: the reads are dereferenced and the length is trusted, so it
// must be given a well-formed bundle. Walking starts at 8, behind the signature.
std::vector<Rec> records_of(const std::vector<std::uint8_t>& bundle) {
    std::vector<Rec> out;
    for (std::size_t p = 8; p < bundle.size();) {
        const std::uint16_t tag = *read_u16(bundle, p);
        const std::uint32_t length = *read_u32(bundle, p + 2);
        out.push_back({tag,
                       {bundle.begin() + static_cast<std::ptrdiff_t>(p + 6),
                        bundle.begin() + static_cast<std::ptrdiff_t>(p + 6 + length)}});
        p += 6 + length;
    }
    return out;
}

// The inverse of records_of. Records are written in the order given, with no check, which lets the
// tests build bundles in an order the reader must refuse.
std::vector<std::uint8_t> bundle_of(const std::vector<Rec>& records) {
    std::vector<std::uint8_t> out(kBundleSignature.begin(), kBundleSignature.end());
    for (const Rec& r : records) append_record(out, r.tag, r.body);
    return out;
}

std::string load_error(const std::vector<std::uint8_t>& bundle) {
    auto assets = MenuAssets::from_bundle(bundle);
    return assets ? "(loaded)" : assets.error();
}

// Built once on first use and shared by the tests, since importing the whole sample program is the
// costly part. Tests that need changes work on copies of its records.
const std::vector<std::uint8_t>& sample_bundle() {
    static const std::vector<std::uint8_t> bundle = MenuAssets::bundle_from_pe(testkit::frontend_program()).value();
    return bundle;
}

// The smallest envelope the sample checks accept, with no chunks inside. The size field counts
// what follows it, so a length of 12 stores 4, just the word "WAVE". The length must be at least
// 12 for the copies to fit.
std::vector<std::uint8_t> riff(std::size_t length) {
    std::vector<std::uint8_t> body(length, 0);
    std::copy_n("RIFF", 4, body.begin());
    std::copy_n("WAVE", 4, body.begin() + 8);
    const auto size = static_cast<std::uint32_t>(length - 8);
    for (int k = 0; k < 4; ++k) body[4 + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(size >> (8 * k));
    return body;
}

TEST(MenuBundle, TheImportOfTheSampleProgramReadsBackWhole) {
    auto assets = MenuAssets::from_bundle(sample_bundle());
    ASSERT_TRUE(assets) << assets.error();
    ASSERT_EQ(assets->images.size(), 22u);
    EXPECT_EQ(assets->images[0].id, 227);
    // Pixels are held at four bytes each: 638 * 454 * 4 = 1,158,608 bytes.
    EXPECT_EQ(assets->images[0].pixels.size(), 638u * 454 * 4);
    EXPECT_TRUE(assets->default_weapon_scheme);
    EXPECT_EQ(assets->samples.size(), 5u);
    ASSERT_TRUE(assets->base_table);
    for (std::uint16_t id : {17, 119, 140, 141, 600, 743, 744, 2028, 2133, 3500, 3512})
        EXPECT_TRUE(assets->base_table->contains(id)) << id;
    EXPECT_FALSE(assets->base_table->contains(4));  // an empty entry
    ASSERT_TRUE(assets->dialogs);
    // The dialogs are the sum of five template groups, 74 in all.
    EXPECT_EQ(assets->dialogs->size(), 39u + 4 + 23 + 5 + 3);
    ASSERT_TRUE(assets->editor_icons);
    EXPECT_EQ(assets->editor_icons->back().id, 244);
    EXPECT_TRUE(assets->missions_button_faces);
    EXPECT_TRUE(assets->mission_failure_background);
    EXPECT_FALSE(assets->multiplayer_artwork);
    EXPECT_FALSE(assets->video_previews);
    // The sample program has no multiplayer artwork and no video previews, so its import counts as
    // incomplete. The menu job relies on this: it goes on looking for a program even when an
    // import is stored.
    EXPECT_FALSE(local_import_complete(*assets));
    EXPECT_EQ(frontend_dialog_controls(*assets, 0).size(), 34u);
}

TEST(MenuBundle, EveryImageBecomesANamedTexture) {
    const MenuAssets assets = MenuAssets::from_bundle(sample_bundle()).value();
    const ui::Context ctx;
    const MenuTextures textures = make_menu_textures(assets, ctx);
    // 22 images, 2 button faces and 1 background make 25 textures. Icons are kept in a map of
    // their own, and a group the bundle lacks simply leaves its map empty.
    EXPECT_EQ(textures.menu.size(), 22u + 2 + 1);  // menu images, the Missions faces, the failure background
    EXPECT_EQ(textures.icons.size(), 4u);
    EXPECT_TRUE(textures.video_previews.empty());
    EXPECT_EQ(textures.menu.at(290).size(), (ui::ImageSize{366, 317}));
    auto tm = ctx.textures()->read();
    EXPECT_EQ(tm->meta(textures.menu.at(227).id())->name, "original-frontend-menu-227");
    EXPECT_EQ(tm->meta(textures.icons.at(244).id())->name, "original-frontend-icon-244");
}

TEST(MenuBundle, TheReaderKeepsTheRecordOrder) {
    const std::vector<Rec> records = records_of(sample_bundle());
    // The first 22 records are the menu images; the optional records come behind them. The cases
    // below build on this prefix.
    const std::vector<Rec> images(records.begin(), records.begin() + 22);
    EXPECT_EQ(load_error(bundle_of(images)), "(loaded)");
    // The images may end after 16 or after all 22. Stopping at 17 begins the second part without
    // finishing it, so the reader calls that truncated.
    EXPECT_EQ(load_error(bundle_of({images.begin(), images.begin() + 16})), "(loaded)");
    EXPECT_EQ(MenuAssets::from_bundle(bundle_of({images.begin(), images.begin() + 16}))->images.size(), 16u);
    EXPECT_EQ(load_error(bundle_of({images.begin(), images.begin() + 17})), "Truncated original menu resource.");
    EXPECT_EQ(load_error(bundle_of({})), "Truncated original menu resource.");
    std::vector<Rec> swapped = images;
    std::swap(swapped[2], swapped[3]);
    EXPECT_EQ(load_error(bundle_of(swapped)), "Original menu artwork has missing, duplicate or unordered images.");
    // The signature is valid here, so the length alone causes the refusal. It comes before the
    // records are read, because the zero bytes behind the signature would fail with another text.
    std::vector<std::uint8_t> oversized(4'016'925, 0);
    std::copy(kBundleSignature.begin(), kBundleSignature.end(), oversized.begin());
    EXPECT_EQ(load_error(oversized), "Unsupported or oversized original menu artwork bundle.");

    // Appends records to a complete set of images, so what each case reports comes from the
    // optional part of the bundle.
    const auto with = [&](std::vector<Rec> extra) {
        std::vector<Rec> all = images;
        all.insert(all.end(), extra.begin(), extra.end());
        return bundle_of(all);
    };
    // A sample's tag is its id with the high bit set: 0x8142 is 0x8000 + 322. This sample may
    // stand alone, without the others.
    auto click = MenuAssets::from_bundle(with({{0x8142, riff(12)}}));
    ASSERT_TRUE(click) << click.error();
    EXPECT_EQ(click->samples.size(), 1u);
    EXPECT_TRUE(click->samples.contains(322));
    // 64 KiB is the largest sample accepted; one byte more is refused although its envelope is
    // consistent.
    EXPECT_EQ(load_error(with({{0x8142, riff(65'536)}})), "(loaded)");
    EXPECT_EQ(load_error(with({{0x8142, riff(65'537)}})),
              "Original frontend sample has a corrupt or unsupported WAVE envelope.");
    // The tags stand for samples 2132 and 2135. With 2132 present the cycle has begun, and the gap
    // before 2135 makes it incomplete.
    EXPECT_EQ(load_error(with({{0x8854, riff(12)}, {0x8857, riff(12)}})),
              "Original frontend samples are incomplete or unordered.");
    // Sample 2134 cannot begin the cycle, so the record is not taken as a sample at all and ends
    // up as an unknown trailing one.
    EXPECT_EQ(load_error(with({{0x8856, riff(12)}})), "Unsupported trailing original frontend resource record.");
    const Rec texts = *std::ranges::find(records, std::uint16_t{0x7FFF}, &Rec::tag);
    // The texts record has to come before the readout units. By the time it appears here its place
    // has passed, and a second copy in the next case fails for the same reason.
    EXPECT_EQ(load_error(with({{0x7FFE, {'m', 0, 0, 0, 'k', 'g', 0, 0}}, texts})),
              "Unsupported trailing original frontend resource record.");
    EXPECT_EQ(load_error(with({texts, texts})), "Unsupported trailing original frontend resource record.");
    const Rec faces = *std::ranges::find(records, std::uint16_t{0x7FF1}, &Rec::tag);
    const Rec failure = *std::ranges::find(records, std::uint16_t{0x7FF2}, &Rec::tag);
    // Both records are good by themselves; it is the order that fails, as the failure background
    // belongs before the button faces.
    EXPECT_EQ(load_error(with({faces, failure})), "Unexpected trailing original menu artwork data.");
    // Tag 0x0085 is 133, the weapon scheme. The record is accepted in this place, and the refusal
    // comes from the scheme's own signature check, whose text is passed on.
    EXPECT_EQ(load_error(with({{0x0085, std::vector<std::uint8_t>(5'345, 0)}})),
              "invalid or unsupported opaque scheme: WrongSignature");
}

// A reading resumed past the first images (stand-ins in the assets) reads
// the rest of the bundle as the whole reading does, a short bundle's end
// included, and refuses what it refuses.
TEST(MenuBundle, AReadingResumedPastItsFirstImagesReadsTheRest) {
    const std::vector<Rec> records = records_of(sample_bundle());
    const MenuAssets whole = MenuAssets::from_bundle(sample_bundle()).value();
    const auto resumed = [](const std::vector<std::uint8_t>& bundle, std::size_t read_before) {
        std::size_t at = kBundleSignature.size();
        MenuAssets assets;
        for (std::size_t k = 0; k < read_before; ++k) {
            at += 6 + *read_u32(bundle, at + 2);
            assets.images.push_back(MenuImage{{}, kMenuImages[k].id, kMenuImages[k].width, kMenuImages[k].height});
        }
        auto read = MenuAssets::read_from(bundle, at, assets);
        // The assets are filled in place by read_from, so they are returned along with the result
        // for the caller to inspect.
        return std::pair{std::move(read), std::move(assets)};
    };
    // The starting points cover the whole bundle, one image in, the two places where the images
    // may end (16 and 22) and one image before the second of them.
    for (const std::size_t read_before : {0u, 1u, 16u, 21u, 22u}) {
        auto [read, assets] = resumed(sample_bundle(), read_before);
        ASSERT_TRUE(read) << read_before << ": " << read.error();
        ASSERT_EQ(assets.images.size(), 22u);
        EXPECT_TRUE(std::equal(assets.images.begin() + static_cast<std::ptrdiff_t>(read_before), assets.images.end(),
                               whole.images.begin() + static_cast<std::ptrdiff_t>(read_before)));
        EXPECT_EQ(assets.dialogs, whole.dialogs);
        EXPECT_EQ(assets.mission_failure_background, whole.mission_failure_background);
        EXPECT_EQ(assets.samples.size(), whole.samples.size());
    }
    const std::vector<std::uint8_t> short_bundle = bundle_of({records.begin(), records.begin() + 16});
    auto [short_read, short_assets] = resumed(short_bundle, 14);
    EXPECT_TRUE(short_read);
    EXPECT_EQ(short_assets.images.size(), 16u);
    std::vector<Rec> swapped(records.begin(), records.begin() + 22);
    std::swap(swapped[20], swapped[21]);
    EXPECT_EQ(resumed(bundle_of(swapped), 19).first.error(),
              "Original menu artwork has missing, duplicate or unordered images.");
    EXPECT_EQ(resumed(bundle_of({records.begin(), records.begin() + 18}), 17).first.error(),
              "Truncated original menu resource.");
}

TEST(MenuBundle, ArtworkGroupsReadTheirMembersInTableOrder) {
    const std::vector<Rec> records = records_of(sample_bundle());
    std::vector<Rec> images(records.begin(), records.begin() + 22);
    // A member's dimensions matter to the reader, so each call passes the size that belongs to
    // that id.
    const auto member = [](std::uint16_t id, std::uint32_t width, std::uint32_t height) {
        Rec r{id, testkit::sample_bitmap(width, height, 3)};
        return r;
    };
    // A group is one record whose body is again a run of records with the same 6-byte headers.
    const auto group = [](std::uint16_t tag, const std::vector<Rec>& members) {
        std::vector<std::uint8_t> body;
        for (const Rec& m : members) append_record(body, m.tag, m.body);
        return Rec{tag, body};
    };
    std::vector<Rec> three = images;
    three.push_back(group(0x7FF7, {member(250, 630, 360), member(262, 72, 91), member(265, 143, 101)}));
    auto loaded = MenuAssets::from_bundle(bundle_of(three));
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(loaded->results_artwork->size(), 3u);
    std::vector<Rec> two = images;
    // Leaving out 262 between 250 and 265 is enough to refuse the group; this reader does not
    // accept a partial set.
    two.push_back(group(0x7FF7, {member(250, 630, 360), member(265, 143, 101)}));
    EXPECT_EQ(load_error(bundle_of(two)), "Results artwork is incomplete, duplicated or unordered.");

    std::vector<Rec> previews;
    // Preview 283 is 321 pixels wide where the other five are 320, so the size has to come from
    // each id and not from the group.
    for (std::uint16_t id : kVideoPreviewIds) previews.push_back(member(id, id == 283 ? 321 : 320, 240));
    std::vector<Rec> with_previews = images;
    with_previews.push_back(group(0x7FF9, previews));
    // The failure background follows the previews directly. The group that was left out shows up
    // as an empty statistics_background, so optional records can be skipped as long as their order
    // holds.
    with_previews.push_back(*std::ranges::find(records, std::uint16_t{0x7FF2}, &Rec::tag));
    auto previewed = MenuAssets::from_bundle(bundle_of(with_previews));
    ASSERT_TRUE(previewed) << previewed.error();
    EXPECT_EQ(previewed->video_previews->size(), 6u);
    EXPECT_FALSE(previewed->statistics_background);
    EXPECT_TRUE(previewed->mission_failure_background);
    std::swap(previews[0], previews[1]);
    // Index 22 is the previews group, the first record behind images 0 to 21. Its members now have
    // the right sizes for their ids but stand in the wrong order.
    with_previews[22] = group(0x7FF9, previews);
    EXPECT_EQ(load_error(bundle_of(with_previews)), "Original video previews are missing, duplicated or out of order.");
}

// The sample program with some resources dropped or added.
std::vector<std::uint8_t> program_where(const std::function<bool(const PeResource&)>& keep,
                                        std::vector<PeResource> extra = {}) {
    // Kept resources are moved over and the extras go to the end, so a resource is replaced by
    // dropping it through the predicate and passing its substitute.
    std::vector<PeResource> resources;
    for (PeResource& r : testkit::frontend_program_resources())
        if (keep(r)) resources.push_back(std::move(r));
    resources.insert(resources.end(), extra.begin(), extra.end());
    return testkit::frontend_program(resources);
}

// Matches a numeric type and a name and ignores the language. A type with a text name holds the
// other variant alternative, so it can never match here.
bool is(const PeResource& r, std::uint16_t type, std::uint16_t name) {
    return r.type == std::variant<std::uint16_t, std::u16string>(type) && r.name == name;
}

TEST(MenuBundle, TheImportRefusesIncompleteGroups) {
    const auto import_error = [](const std::vector<std::uint8_t>& program) {
        auto bundle = MenuAssets::bundle_from_pe(program);
        return bundle ? std::string("(imported)") : bundle.error();
    };
    EXPECT_EQ(import_error(program_where([](const PeResource& r) { return !is(r, 2, 211); })),
              "Missing original frontend resource 211.");
    // One missing member spoils the icon group, while the next case drops all four members and
    // imports. Optional groups are all or nothing; a menu image such as 211 above is required
    // outright.
    EXPECT_EQ(import_error(program_where([](const PeResource& r) { return !is(r, 2, 244); })),
              "Frontend editor icons require the complete selected group and setup strip.");
    EXPECT_EQ(import_error(program_where([](const PeResource& r) {
                  return !is(r, 14, 143) && !is(r, 14, 145) && !is(r, 14, 147) && !is(r, 2, 244);
              })),
              "(imported)");
    EXPECT_EQ(import_error(program_where([](const PeResource& r) { return !is(r, 2, 238); })),
              "Original Missions button face group is incomplete.");
    EXPECT_EQ(import_error(program_where([](const PeResource& r) { return !is(r, 5, 4937); })),
              "Original frontend template group is incomplete.");
    EXPECT_EQ(import_error(program_where([](const PeResource& r) { return !is(r, 5, 2144); })),
              "Original mission template group is incomplete.");
    // The predicate drops just the 2057 leaf of string block 2, and the extra puts a 1033 leaf in
    // its place. The block is then found without its UK text, which is an error and not an
    // absence.
    EXPECT_EQ(import_error(program_where([](const PeResource& r) { return !is(r, 6, 2) || r.language != 2057; },
                                         {{std::uint16_t{6}, 2, 1033, testkit::write_string_block({}), 0}})),
              "Missing original frontend resource 2057.");
    // Adding award image 262 starts the results group, and without 250 and 265 it cannot be
    // completed.
    EXPECT_EQ(import_error(program_where([](const PeResource& r) { return !is(r, 2, 250); },
                                         {{std::uint16_t{2}, 262, 2057, testkit::sample_bitmap(72, 91, 1), 0}})),
              "Results artwork requires the battle background and both normal award images.");
    // The last sample of the cycle is dropped, so the import refuses at the source what the reader
    // refuses in a finished bundle.
    EXPECT_EQ(import_error(program_where([](const PeResource& r) {
                  return r.type != std::variant<std::uint16_t, std::u16string>(u"WAVE") || r.name != 2135;
              })),
              "Original frontend sample cycle is incomplete.");
    // In 20 bytes a read of 8 at offset 16 finds 4 left, which is what the expected text spells
    // out.
    std::vector<std::uint8_t> short_scheme(20, 0);
    EXPECT_EQ(import_error(program_where(
                  [](const PeResource& r) {
                      return !is(r, 0, 0) && r.type != std::variant<std::uint16_t, std::u16string>(u"DAT");
                  },
                  {{u"DAT", 133, 2057, short_scheme, 0}})),
              "invalid or unsupported opaque scheme: Truncated { offset: 16, requested: 8, remaining: 4 }");
}

// A store in memory that counts its saves.
struct MemoryStore final : desktop::ContentStore {
    // Empty means that nothing has been stored yet, which load reports as a success without bytes.
    std::optional<std::vector<std::uint8_t>> bytes;
    // Set by a test to make the matching call fail; while set, it wins over whatever bytes are
    // stored.
    std::optional<std::string> load_error, save_error;
    int saves = 0;
    [[nodiscard]] std::expected<std::optional<std::vector<std::uint8_t>>, std::string> load() override {
        if (load_error) return std::unexpected(*load_error);
        return bytes;
    }
    [[nodiscard]] std::expected<void, std::string> save(std::span<const std::uint8_t> b) override {
        // The failure returns before the counter and the bytes change, so a refused save leaves
        // the earlier import as it was.
        if (save_error) return std::unexpected(*save_error);
        ++saves;
        bytes.emplace(b.begin(), b.end());
        return {};
    }
};

struct MenuJob : ::testing::Test {
    testkit::TempDir dir;
    // Declared before the worker, which is built from it, and so destroyed after it. Jobs wait in
    // the spawner until a test runs them, which keeps the order of events in the test's hands.
    source::worker_testing::ManualSpawner spawner;
    source::SourceWorker worker{spawner.spawner()};
    std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();

    // Opens the folder anew on each call, so a job sees the files the test has written or removed
    // since the last one.
    std::shared_ptr<const assets::NativeDirectory> index() const {
        return assets::NativeDirectory::open(dir.path(), assets::kSourceWorkerLimits).value();
    }
    // Starts one job and runs it to its result. A null store stands for a player without user
    // storage.
    source::SourcePoll run(std::shared_ptr<desktop::ContentStore> local) {
        EXPECT_TRUE(source::frontend_menu(worker, index(), std::move(local), kLocalImportBound));
        return source::worker_testing::run_one(worker, spawner);
    }
};

TEST_F(MenuJob, TheSampleFolderIsImportedOnceAndKeptAsTheLocalImport) {
    ASSERT_TRUE(testkit::write_sample_data(dir.path()));
    auto first = source::worker_testing::inspection_of<source::inspection::FrontendMenu>(run(store));
    EXPECT_EQ(first.status,
              "Original menu artwork imported. Future starts can use the data-only import without frontend.exe.");
    ASSERT_TRUE(first.assets);
    EXPECT_EQ(first.assets->images.size(), 22u);
    EXPECT_EQ(store->saves, 1);
    // The store holds exactly the bytes a direct import gives, with no wrapper around them.
    EXPECT_EQ(store->bytes, MenuAssets::bundle_from_pe(testkit::frontend_program()).value());
    EXPECT_EQ(first.assets->terrain_colours.size(), testkit::kSampleWaterColours.size());

    // The folder still has its program, so the artwork loads; just the wording changes, as there
    // is nowhere to keep the import.
    auto unsaved = source::worker_testing::inspection_of<source::inspection::FrontendMenu>(run(nullptr));
    EXPECT_EQ(unsaved.status,
              "Original menu artwork loaded for this run. User storage is unavailable; a data-only "
              "artwork bundle can be supplied separately.");

    // Without the program the stored, incomplete import is what remains.
    std::filesystem::remove(dir / "frontend.exe");
    // The stored import is still usable, so the missing program becomes a notice in the status and
    // not an error. The end of the text depends on the failure, so the test compares its start.
    auto kept = source::worker_testing::inspection_of<source::inspection::FrontendMenu>(run(store));
    EXPECT_TRUE(
        kept.status.starts_with("Existing data-only frontend import retained. Newer setup/default/sample "
                                "resources could not be imported: Original menu artwork is unavailable: "))
        << kept.status;
    EXPECT_EQ(kept.assets->images.size(), 22u);

    // With neither a program nor a stored import nothing is left to show, and the same failure now
    // ends the job.
    store->bytes.reset();
    EXPECT_TRUE(source::worker_testing::error_of(run(store)).starts_with("Original menu artwork is unavailable: "));
}

TEST_F(MenuJob, ADataOnlyBundleIsUsedAsItStands) {
    const std::vector<Rec> records = records_of(sample_bundle());
    // Sixteen images are one of the two lengths the reader accepts, so this short bundle loads
    // without a program.
    dir.write(kDataOnlyBundlePath, bundle_of({records.begin(), records.begin() + 16}));
    auto loaded = source::worker_testing::inspection_of<source::inspection::FrontendMenu>(run(store));
    EXPECT_EQ(loaded.status, "Original menu artwork loaded from data-only resources.");
    EXPECT_EQ(loaded.assets->images.size(), 16u);
    // A bundle supplied in the folder is used from there and not copied into the store.
    EXPECT_EQ(store->saves, 0);

    dir.write("frontend.exe", testkit::frontend_program());
    std::vector<std::uint8_t> corrupt = bundle_of({records.begin(), records.begin() + 16});
    // One stray byte starts a record whose 6-byte header cannot be read, hence the truncation.
    corrupt.push_back(0);
    dir.write(kDataOnlyBundlePath, corrupt);
    // A whole program lies beside the broken bundle, yet the job fails. A bundle that is present
    // but damaged is reported, never passed over for the program.
    EXPECT_EQ(source::worker_testing::error_of(run(store)),
              std::string(kDataOnlyBundlePath) + ": Truncated original menu resource.");

    // A program cut short is named the same way.
    std::filesystem::remove(dir / kDataOnlyBundlePath);
    const std::vector<std::uint8_t> program = testkit::frontend_program();
    // 63 bytes is one short of the DOS header, so the program is refused on its header. The store
    // is emptied below, or the job would keep the earlier import and give a notice.
    dir.write("frontend.exe", std::vector<std::uint8_t>(program.begin(), program.begin() + 63));
    store->bytes.reset();
    const std::string cut = source::worker_testing::error_of(run(store));
    EXPECT_EQ(cut, "frontend.exe: Truncated original menu resource.");
    // Both refusals name their file as damaged, and so does the notice of an
    // earlier import kept over a refused program; other failures name none.
    EXPECT_EQ(refused_folder_file(cut),
              (source::data_health::DamagedMember{"frontend.exe", "", "Truncated original menu resource."}));
    EXPECT_EQ(refused_folder_file(std::string(kDataOnlyBundlePath) + ": Truncated original menu resource."),
              (source::data_health::DamagedMember{std::string(kDataOnlyBundlePath), "",
                                                  "Truncated original menu resource."}));
    // The file is found behind the notice's long opening too, and gives the same member as the
    // bare error.
    EXPECT_EQ(refused_folder_file("Existing data-only frontend import retained. Newer setup/default/sample resources "
                                  "could not be imported: " +
                                  cut),
              (source::data_health::DamagedMember{"frontend.exe", "", "Truncated original menu resource."}));
    // A failure that does not begin with one of the folder's files yields no member.
    EXPECT_EQ(refused_folder_file("Original frontend sample could not be decoded: x"), std::nullopt);
}

TEST_F(MenuJob, AnUnreadableLocalImportIsNamedBeforeTheNewImport) {
    dir.write("frontend.exe", testkit::frontend_program());
    // Three bytes cannot even hold the 8-byte signature, so the stored import fails at the
    // reader's first check.
    store->bytes = std::vector<std::uint8_t>{1, 2, 3};
    auto imported = source::worker_testing::inspection_of<source::inspection::FrontendMenu>(run(store));
    EXPECT_EQ(imported.status,
              "Previous artwork import could not be read: Unsupported or oversized original menu "
              "artwork bundle. Original menu artwork imported. Future starts can use the data-only "
              "import without frontend.exe.");
    store->save_error = "The disk is full.";
    // The first run replaced the unreadable bytes with a good import, so this status no longer
    // opens with the reading error. The failed save costs the player nothing but a new import next
    // time.
    auto unsaved = source::worker_testing::inspection_of<source::inspection::FrontendMenu>(run(store));
    EXPECT_EQ(unsaved.status, "Artwork is available for this run; local import could not be saved: The disk is full.");

    // A raised flag before the job starts ends it with the cancellation text.
    ASSERT_TRUE(source::frontend_menu(worker, index(), store, kLocalImportBound));
    worker.cancel();
    spawner.run_next();
    EXPECT_EQ(worker.poll().kind, source::SourcePoll::Kind::Cancelled);
}

TEST_F(MenuJob, TheLanguageJobImportsLoadsAndSwitchesOff) {
    dir.write("frontend.exe", testkit::frontend_program());
    const std::string root = std::filesystem::absolute(dir.path()).string();
    // The root is passed apart from the folder index, so a test can claim another root over the
    // same files. The 7 is a request number that must come back with the result.
    const auto language_job = [&](source::LanguageRequest request, std::string job_root) {
        EXPECT_TRUE(source::frontend_language(worker, index(), job_root, request, store, 7));
        return source::worker_testing::run_one(worker, spawner);
    };
    using Kind = source::LanguageRequest::Kind;
    // Loading from an empty store succeeds without a document, while clearing the selection right
    // after is an error, as there is nothing to change.
    auto empty = source::worker_testing::inspection_of<source::inspection::FrontendLanguage>(
        language_job({Kind::Load, {}}, root));
    EXPECT_FALSE(empty.document);
    EXPECT_EQ(source::worker_testing::error_of(language_job({Kind::ClearSelection, {}}, root)),
              "Import a language catalog before changing its saved selection.");

    auto imported = source::worker_testing::inspection_of<source::inspection::FrontendLanguage>(
        language_job({Kind::Import, testkit::kGermanLangid}, root));
    ASSERT_TRUE(imported.document);
    EXPECT_EQ(imported.request, 7u);
    EXPECT_EQ(imported.document->catalog.language, testkit::kGermanLangid);
    EXPECT_EQ(store->saves, 1);
    // This document comes from the store and equals the imported one, so encoding and decoding
    // lose nothing.
    auto loaded = source::worker_testing::inspection_of<source::inspection::FrontendLanguage>(
        language_job({Kind::Load, {}}, root));
    ASSERT_TRUE(loaded.document);
    EXPECT_EQ(*loaded.document, *imported.document);
    // A stored document is tied to the root it was imported from; the same store under another
    // root is refused.
    EXPECT_EQ(source::worker_testing::error_of(language_job({Kind::Load, {}}, root + "/other")),
              "Language cache belongs to a different source root.");

    auto cleared = source::worker_testing::inspection_of<source::inspection::FrontendLanguage>(
        language_job({Kind::ClearSelection, {}}, root));
    EXPECT_FALSE(cleared.document->in_use);
    // Clearing changes one flag and keeps the catalog. Comparing the encoded bytes shows that the
    // change was also saved.
    language::LanguageDocument expected = *imported.document;
    expected.in_use = false;
    EXPECT_EQ(store->bytes, expected.encode().value());

    std::vector<std::uint8_t> changed = testkit::frontend_program();
    // Flipping one bit of the last byte keeps the length, so the change can be noticed only from
    // the program's content.
    changed.back() ^= 1;
    dir.write("frontend.exe", changed);
    EXPECT_EQ(source::worker_testing::error_of(language_job({Kind::Load, {}}, root)),
              "The supplied frontend changed; reimport its language resources. Accepted text is retained.");
    std::filesystem::remove(dir / "frontend.exe");
    // With the program gone there is nothing to compare against, and the stored document loads. A
    // changed program blocks it, a missing one does not.
    EXPECT_TRUE(source::worker_testing::inspection_of<source::inspection::FrontendLanguage>(
                    language_job({Kind::Load, {}}, root))
                    .document);
}

}  // namespace
}  // namespace kx::client::frontend_menu
