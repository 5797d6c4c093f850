// The bank editor program's resources: the bitmap rules, the string-table
// and dialog bounds, the languages the catalogues and dialogs come from, the
// file's size bound, and one read per change of the cache key.
#include "kx/client/bank_editor/original/bank_resources.hpp"

#include <climits>
#include <functional>

#include <gtest/gtest.h>

#include "kx/assets/native.hpp"
#include "kx/base/bytes.hpp"
#include "kx/testkit/bank_editor_program.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/ui/context.hpp"

namespace kx::client::bank_editor {
namespace {

using testkit::PeResource;

// Writes the lowest byte first, as the bitmap header stores its numbers: 12 becomes 0C 00 00 00.
// The four bytes from at must already exist, as nothing here grows or checks the vector.
void put_u32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
// The two-byte form, for header fields that have another field right behind them: four bytes
// written at 12 would also overwrite the bit count at 14.
void put_u16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// Each case writes a bitmap from its spec, then may patch the bytes. Patching allows headers that
// contradict their own pixels. The offsets are those of the Windows bitmap info header: 0 its
// size, 8 the height, 12 the planes, 14 the bits per pixel, 16 the compression, 32 the colours
// used.
TEST(BankResources, BackgroundBitmapRules) {
    struct Case {
        std::string_view name;
        std::function<testkit::DibSpec()> spec;
        std::function<void(std::vector<std::uint8_t>&)> edit;
        bool accepted;
    };
    const auto plain = [] { return testkit::bank_background(8, 4); };
    const auto none = [](std::vector<std::uint8_t>&) {};
    // Limits are tried on both sides where it matters: 1024 wide passes and 1025 does not. Four
    // bits can name only 16 colours, so 17 is refused. The height 0x80000000 has no positive
    // counterpart in 32 bits, so it cannot be turned into a row count.
    const std::vector<Case> cases{
        {"16 colours from a count of 0", plain, none, true},
        {"1024 wide", [] { return testkit::bank_background(1024, 1); }, none, true},
        {"1025 wide", [] { return testkit::bank_background(1025, 1); }, none, false},
        {"1025 high", [] { return testkit::bank_background(1, 1025); }, none, false},
        {"header of 12", plain, [](auto& b) { put_u32(b, 0, 12); }, false},
        {"two planes", plain, [](auto& b) { put_u16(b, 12, 2); }, false},
        {"compressed", plain, [](auto& b) { put_u32(b, 16, 2); }, false},
        {"24 bits", plain, [](auto& b) { put_u16(b, 14, 24); }, false},
        {"17 colours of 4 bits", plain, [](auto& b) { put_u32(b, 32, 17); }, false},
        {"no height", plain, [](auto& b) { put_u32(b, 8, 0); }, false},
        {"the most negative height", plain, [](auto& b) { put_u32(b, 8, 0x80000000u); }, false},
        {"a row short", plain, [](auto& b) { b.resize(b.size() - 1); }, false},
        {"under 16 bytes", plain, [](auto& b) { b.resize(15); }, false},
        {"pixel 16 of 16 colours",
         [] {
             // Eight bits are needed here, as a 4-bit pixel cannot hold 16. With 16 colours the
             // palette ends at 15, so a single pixel of 16 must refuse the whole image.
             testkit::DibSpec s = testkit::bank_background(4, 2);
             s.bits = 8;
             s.colours_used = 16;
             s.indices[5] = 16;
             return s;
         },
         none, false},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> dib = testkit::write_dib(c.spec());
        c.edit(dib);
        EXPECT_EQ(decode_bank_background(dib).has_value(), c.accepted) << c.name;
    }
}

// One coloured pixel shows the row order. At the right of the top row it is pixel 1, bytes 4 to 7
// of the output. Were the rows flipped, it would land in row 430, at byte (430 × 2 + 1) × 4 =
// 3,444. The fourth byte is the alpha, 255 for opaque.
TEST(BankResources, ANegativeHeightIsTopDownAndColoursComeFromThePalette) {
    testkit::DibSpec spec = testkit::bank_background(2, 431);
    spec.top_down = true;
    spec.indices.assign(2 * 431, 0);
    spec.indices[1] = 15;  // top row, right pixel
    const auto image = decode_bank_background(testkit::write_dib(spec));
    ASSERT_TRUE(image) << image.error();
    EXPECT_EQ(image->width, 2u);
    EXPECT_EQ(image->height, 431u);
    const testkit::Rgb last = spec.palette[15];
    EXPECT_EQ((std::vector<std::uint8_t>(image->rgba.begin() + 4, image->rgba.begin() + 8)),
              (std::vector<std::uint8_t>{last[0], last[1], last[2], 255}));
}

// Appends to the standard set without replacing anything, so an extra of the same type and name
// stands beside the one already there.
std::vector<PeResource> resources_with(std::vector<PeResource> extra) {
    std::vector<PeResource> r = testkit::bank_editor_resources();
    for (PeResource& e : extra) r.push_back(std::move(e));
    return r;
}

TEST(BankResources, RefusesWhatIsNoProgramOrOutOfItsBounds) {
    const std::vector<std::uint8_t> text{'n', 'o', 't', ' ', 'a', 'n', ' ', 'e', 'x', 'e'};
    EXPECT_FALSE(parse_bank_resources(text, std::nullopt));
    // A string block past 4096.
    std::array<std::u16string, 16> entries;
    entries[0] = u"x";
    // Block n holds the sixteen strings from (n - 1) × 16. Block 4096 ends at 65,535, the last
    // 16-bit id; block 4097 would begin at 65,536.
    EXPECT_FALSE(parse_bank_resources(testkit::bank_editor_program(resources_with({PeResource{
                                          std::uint16_t{6}, 4097, 2057, testkit::write_string_block(entries)}})),
                                      std::nullopt));
    // A dialog of 8,192 bytes is read, one of 8,193 is not: a control's
    // text fills it (a final word of 0 may follow a template).
    std::vector<std::uint8_t> full;
    testkit::DialogSpec filled = testkit::bank_samples_dialog();
    // Adds controls with 100 characters, 200 bytes of text each, until the template is near the
    // bound but still under it. The ids count up from 2,000, so they stay distinct.
    while (testkit::write_dialog(filled).size() < 7'900) {
        testkit::DialogControlSpec c;
        c.id = static_cast<std::uint16_t>(2'000 + filled.controls.size());
        c.text = std::u16string(100, u'x');
        filled.controls.push_back(c);
    }
    filled.controls.push_back({});
    filled.controls.back().id = 3'000;
    // Each further character adds two bytes, and the search stops at 8,192 or one word short of
    // it. The assertion below fails if neither size was hit.
    for (std::size_t n = 0; n <= 128 && full.size() != 8'190 && full.size() != 8'192; ++n) {
        filled.controls.back().text = std::u16string(n, u'y');
        full = testkit::write_dialog(filled);
    }
    ASSERT_TRUE(full.size() == 8'190 || full.size() == 8'192) << full.size();
    full.resize(8'192, 0);
    // Both sizes hold the same template and differ by one zero byte at the end, so only the bound
    // can decide between them.
    for (const std::size_t size : {std::size_t{8'192}, std::size_t{8'193}}) {
        std::vector<PeResource> r = testkit::bank_editor_resources();
        for (PeResource& d : r)
            if (d.type == std::variant<std::uint16_t, std::u16string>(std::uint16_t{5}) && d.name == 102) {
                d.data = full;
                d.data.resize(size, 0);
            }
        EXPECT_EQ(parse_bank_resources(testkit::bank_editor_program(r), std::nullopt).has_value(), size == 8'192)
            << size;
    }
    // Without bitmap 130 nothing of it is kept.
    std::vector<PeResource> r = testkit::bank_editor_resources();
    // One missing bitmap fails the whole parse, even though the dialogs and strings are still
    // there.
    std::erase_if(r, [](const PeResource& p) { return p.name == 130; });
    EXPECT_FALSE(parse_bank_resources(testkit::bank_editor_program(r), std::nullopt));
}

// The same template is added twice in US English, 1033, and only 30721 is taken in that language;
// 100 is left out. The selected catalogue exists only when the asked language does, while the
// display catalogue falls back to British English, 2057.
TEST(BankResources, LanguagesOfTheCataloguesAndDialogs) {
    const std::vector<PeResource> extra{
        PeResource{std::uint16_t{5}, 30721, 1033, testkit::write_dialog(testkit::bank_new_scheme_dialog())},
        PeResource{std::uint16_t{5}, 100, 1033, testkit::write_dialog(testkit::bank_new_scheme_dialog())},
    };
    const auto program = testkit::bank_editor_program(resources_with(extra));
    const auto none = parse_bank_resources(program, std::nullopt);
    ASSERT_TRUE(none) << none.error();
    EXPECT_TRUE(none->dialogs.contains(30721));
    EXPECT_FALSE(none->dialogs.contains(100));
    EXPECT_TRUE(none->dialogs.contains(102));
    EXPECT_FALSE(none->selected_catalogue);
    ASSERT_TRUE(none->display_catalogue);
    EXPECT_EQ(none->display_catalogue->language, 2057);
    // German asked for but absent: no captions, English hints.
    const auto german = parse_bank_resources(program, std::uint16_t{1031});
    ASSERT_TRUE(german);
    EXPECT_FALSE(german->selected_catalogue);
    ASSERT_TRUE(german->display_catalogue);
    EXPECT_EQ(german->display_catalogue->strings.at(1108), "Sound Configuration");
    const auto english = parse_bank_resources(program, std::uint16_t{2057});
    ASSERT_TRUE(english && english->selected_catalogue);
    EXPECT_EQ(english->selected_catalogue->strings.at(1107), "&Scheme:");
}

// Writes a program into a folder of its own and opens that folder. Each call needs a new folder
// name if the indexes are to be told apart, and the rig must outlive the indexes, since the
// temporary folder is its member.
struct FolderRig {
    testkit::TempDir dir;
    ui::Context ctx;
    std::shared_ptr<const assets::NativeDirectory> index(const std::vector<std::uint8_t>& program,
                                                         std::string_view folder) {
        dir.write(std::string(folder) + "/Data/Wav/VariVedide.exe", program);
        return assets::NativeDirectory::open(dir / folder, assets::kSourceWorkerLimits).value();
    }
};

// Four mebibytes are 4 × 1,048,576 = 4,194,304 bytes, which is still read; one byte more is not.
// Both programs hold the same resources, so the size alone decides, and a refusal leaves no
// background behind.
TEST(BankResources, TheProgramIsReadUpToFourMebibytes) {
    FolderRig r;
    for (const std::uint32_t size : {std::uint32_t{4'194'304}, std::uint32_t{4'194'305}}) {
        testkit::PeSpec spec = testkit::resource_program(testkit::bank_editor_resources());
        spec.file_size = size;
        const auto folder = r.index(testkit::write_pe(spec), "g" + std::to_string(size));
        OriginalBankResources cache;
        refresh_bank_resources(cache, folder, std::nullopt, r.ctx);
        EXPECT_EQ(cache.loaded(), size == 4'194'304) << size;
        EXPECT_EQ(cache.background.has_value(), size == 4'194'304) << size;
    }
}

// The two folders hold identical programs, so a new read for b shows that the index counts and not
// the contents. The reads run 1, 2 for a language, 3 for going back, 4 for the other folder.
TEST(BankResources, ReadsAgainOnlyWhenTheIndexOrTheLanguageChanges) {
    FolderRig r;
    const auto a = r.index(testkit::bank_editor_program(), "a");
    const auto b = r.index(testkit::bank_editor_program(), "b");
    OriginalBankResources cache;
    refresh_bank_resources(cache, a, std::nullopt, r.ctx);
    refresh_bank_resources(cache, a, std::nullopt, r.ctx);
    EXPECT_EQ(cache.reads, 1u);
    EXPECT_TRUE(cache.loaded());
    EXPECT_EQ(cache.caption(1107), std::nullopt);  // no language: built-in captions
    EXPECT_EQ(cache.hint(1010), "The scheme being edited.");
    refresh_bank_resources(cache, a, std::uint16_t{2057}, r.ctx);
    EXPECT_EQ(cache.reads, 2u);
    EXPECT_EQ(cache.caption(1107), "&Scheme:");
    // Only the latest key is remembered, so returning to an earlier one costs another read.
    refresh_bank_resources(cache, a, std::nullopt, r.ctx);  // back again
    EXPECT_EQ(cache.reads, 3u);
    refresh_bank_resources(cache, b, std::nullopt, r.ctx);
    refresh_bank_resources(cache, b, std::nullopt, r.ctx);
    EXPECT_EQ(cache.reads, 4u);
    // No folder: unavailable, and not read again until the key changes.
    refresh_bank_resources(cache, nullptr, std::nullopt, r.ctx);
    // The missing folder is part of the key as well: the state becomes unavailable, and the count
    // stays at 4 because there was no file to read.
    refresh_bank_resources(cache, nullptr, std::nullopt, r.ctx);
    EXPECT_EQ(cache.state, BankResourceState::Unavailable);
    EXPECT_EQ(cache.reads, 4u);
}

}  // namespace
}  // namespace kx::client::bank_editor
