// The frontend executable reader over program files the test kit writes in
// the PE/COFF layout: header and section checks, address mapping, the direct
// lookups and the walks with their bounds.
#include <gtest/gtest.h>

#include "kx/client/frontend_menu/pe.hpp"
#include "kx/testkit/pe_resources.hpp"

namespace kx::client::frontend_menu::pe {
namespace {

using testkit::PeResource;

// The spec step lays the resources out as one tree in one section and the writer turns that spec
// into file bytes. Tests that need odd sections or headers stop at the spec and edit it before
// writing.
std::vector<std::uint8_t> program(const std::vector<PeResource>& resources) {
    return testkit::write_pe(testkit::resource_program(resources));
}
std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// Patches two bytes little-endian in place, low byte first: 0x8664 becomes 64 86. The caller must
// keep at + 1 inside the vector, as there is no bounds check.
void put_u16(std::vector<std::uint8_t>& f, std::size_t at, std::uint16_t v) {
    f[at] = static_cast<std::uint8_t>(v);
    f[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
// Same contract as put_u16 over four bytes; the shift by 8 * k puts the lowest byte at the lowest
// offset.
void put_u32(std::vector<std::uint8_t>& f, std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) f[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(v >> (8 * k));
}

// The file offsets of a program with the default headers (NT headers at 0x80).
constexpr std::size_t kNt = 0x80;
// The optional header follows the 4-byte PE signature and the 20-byte file header, so it starts at
// 0x80 + 24 = 0x98.
constexpr std::size_t kOptional = kNt + 24;
// Offsets inside the resource tree count from the start of its section, so the tests reach a tree
// field in the file as kRsrc plus its offset in the tree.
constexpr std::size_t kRsrc = testkit::kResourceSectionFileOffset;

// The smallest useful tree: type 2 (bitmap), name 7, language 2057 (UK English). Tests that patch
// tree offsets depend on there being just one entry at each level.
const std::vector<PeResource> kOneBitmap{{std::uint16_t{2}, 7, 2057, bytes_of("bitmap"), 0}};

// Success becomes the text "(parsed)", so one string comparison covers both outcomes and a file
// that is wrongly accepted shows up as a readable mismatch.
std::string parse_error(const std::vector<std::uint8_t>& file) {
    auto image = PeImage::parse(file);
    return image ? "(parsed)" : image.error();
}

TEST(FrontendPe, HeaderChecksRefuseWithTheirSentences) {
    const std::vector<std::uint8_t> good = program(kOneBitmap);
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> change;
        std::string_view text;
    };
    // Each change breaks one field and leaves the earlier checks satisfied, so the expected text
    // also fixes the order of the checks. The 63-byte file still starts with "MZ" but is one byte
    // short of the 64-byte DOS header. In a PE32 optional header the directory count is at 92 and
    // the directories start at 96, so resource entry 2 has its RVA at 96 + 2 * 8 = 112 and its
    // size at 116. That entry ends at 120, which is why a header of 119 is refused and why two
    // directories are too few.
    const std::vector<Case> cases{
        {"one byte", [](auto& f) { f.resize(1); }, "Choose a supported original frontend data file."},
        {"over 16 MiB", [](auto& f) { f.resize(16'777'217); }, "Choose a supported original frontend data file."},
        {"not MZ", [](auto& f) { f[0] = 'Z'; }, "Choose a supported original frontend data file."},
        {"63 bytes", [](auto& f) { f.resize(63); }, "Truncated original menu resource."},
        {"not PE", [](auto& f) { f[kNt + 1] = 'X'; }, "Original menu import supports PE32 x86 resources."},
        {"another machine", [](auto& f) { put_u16(f, kNt + 4, 0x8664); },
         "Original menu import supports PE32 x86 resources."},
        {"97 sections", [](auto& f) { put_u16(f, kNt + 6, 97); }, "Unsupported original frontend section table."},
        {"no sections", [](auto& f) { put_u16(f, kNt + 6, 0); }, "Unsupported original frontend section table."},
        {"optional header of 119", [](auto& f) { put_u16(f, kNt + 20, 119); },
         "Unsupported original frontend section table."},
        {"PE32+", [](auto& f) { put_u16(f, kOptional, 0x020B); },
         "Original frontend has no supported resource directory."},
        {"two data directories", [](auto& f) { put_u32(f, kOptional + 92, 2); },
         "Original frontend has no supported resource directory."},
        {"empty resource directory", [](auto& f) { put_u32(f, kOptional + 116, 0); },
         "Original frontend resource directory exceeds its bound."},
        {"resource directory over 8 MiB", [](auto& f) { put_u32(f, kOptional + 116, 8'388'609); },
         "Original frontend resource directory exceeds its bound."},
        {"range past the raw data", [](auto& f) { put_u32(f, kOptional + 116, 0x100000); },
         "Original frontend resource is outside its file sections."},
        {"RVA range past 4 GiB", [](auto& f) { put_u32(f, kOptional + 112, 0xFFFFFFF0u); },
         "Original frontend RVA range overflows."},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case keeps one patch from leaking into the next.
        std::vector<std::uint8_t> file = good;
        c.change(file);
        EXPECT_EQ(parse_error(file), c.text) << c.what;
    }
    // 16 MiB exactly starting with "MZ" passes the first check.
    std::vector<std::uint8_t> large = good;
    // The added zero bytes lie behind the section data, which shows that trailing bytes outside
    // the sections do not disturb parsing.
    large.resize(16'777'216);
    EXPECT_EQ(parse_error(large), "(parsed)");
}

TEST(FrontendPe, SectionsMapAddressesAndMustNotOverlap) {
    testkit::PeSpec spec = testkit::resource_program(kOneBitmap);
    // 95 empty sections before the resource section: 96 are accepted.
    for (int k = 0; k < 95; ++k)
        spec.sections.insert(spec.sections.begin(), testkit::PeSection{0x200000u + 0x1000u * k, 0, 0, {}});
    // 96 section headers of 40 bytes take 3,840 bytes and push the end of the table past 0x1000,
    // so the header area grows to 0x2000. The resource section's raw data must then start behind
    // it.
    spec.size_of_headers = 0x2000;
    spec.sections.back().raw_pointer = 0x2000;
    auto image = PeImage::parse(testkit::write_pe(spec));
    ASSERT_TRUE(image) << image.error();
    EXPECT_EQ(image->section_count, 96);
    // The empty sections were inserted at the front, so the resource section is the last one in
    // the table and must still be found by its address.
    EXPECT_EQ(image->resource_rva, testkit::kResourceSectionRva);

    testkit::PeSpec twice = testkit::resource_program(kOneBitmap);
    // The copy keeps the same RVA but gets its own raw data at 0x4000. One address then maps to
    // two places in the file, and the parser refuses instead of taking the first match.
    twice.sections.push_back(twice.sections.front());
    twice.sections.back().raw_pointer = 0x4000;
    EXPECT_EQ(parse_error(testkit::write_pe(twice)), "Ambiguous original frontend resource mapping.");

    testkit::PeSpec cut = testkit::resource_program(kOneBitmap);
    cut.file_size = kRsrc + 8;  // the section's raw data runs past the file
    EXPECT_EQ(parse_error(testkit::write_pe(cut)), "Truncated original menu resource.");
}

TEST(FrontendPe, TheUnitBufferIsReadWhenASectionHoldsItsAddress) {
    testkit::PeSpec spec = testkit::resource_program(kOneBitmap);
    // Two layers are checked here: the outer result succeeds, and the inner optional is empty
    // because no section covers the buffer's address. Absence is not an error.
    EXPECT_FALSE(PeImage::parse(testkit::write_pe(spec))->unit_buffer_extent()->has_value());
    std::vector<std::uint8_t> data(0x100, 0);
    // The eight letters start 0x40 into a section at 0x118400, so they sit at RVA 0x118440. The
    // bytes around them are zero, so a read that starts early or runs long would not equal
    // "abcdefgh".
    for (int k = 0; k < 8; ++k) data[0x40 + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>('a' + k);
    spec.sections.push_back({0x118400, 0x100, 0x3000, data});
    const std::vector<std::uint8_t> file = testkit::write_pe(spec);
    auto image = PeImage::parse(file);
    ASSERT_TRUE(image);
    auto units = image->unit_buffer_extent();
    ASSERT_TRUE(units && *units);
    EXPECT_EQ(std::string((*units)->begin(), (*units)->end()), "abcdefgh");
}

TEST(FrontendPe, DirectLookupsFollowOnlyThePathAndReportAbsence) {
    const std::vector<PeResource> resources{
        {std::uint16_t{2}, 7, 2057, bytes_of("uk bitmap"), 0},
        {std::uint16_t{2}, 8, 1033, bytes_of("us bitmap"), 0},
        {std::uint16_t{5}, 9, 1033, bytes_of("us dialog"), 0},
        {u"WAVE", 2132, 2057, bytes_of("RIFF"), 0},
    };
    const std::vector<std::uint8_t> file = program(resources);
    auto image = PeImage::parse(file).value();
    // Folds the three outcomes of a lookup into one string: a failure with its text, a clean
    // "absent", or the bytes that were found.
    const auto text = [](const Found& f) {
        if (!f) return "error: " + f.error();
        return *f ? std::string((*f)->begin(), (*f)->end()) : std::string("absent");
    };
    EXPECT_EQ(text(read_menu_bitmap(image, 7)), "uk bitmap");
    EXPECT_EQ(text(read_menu_bitmap(image, 99)), "absent");
    // Name 8 exists but holds just a 1033 leaf. Once the name is found, a missing language is an
    // error, and the number in the text is the language, 2057. Name 99 above is merely absent.
    EXPECT_EQ(text(read_menu_bitmap(image, 8)), "error: Missing original frontend resource 2057.");
    // The plain range lookup reports the same missing language as absent, while
    // read_typed_resource below turns it into an error for the same dialog.
    EXPECT_EQ(text(resource_data_range(image, 5, 9, kEnglishUk)), "absent");
    EXPECT_EQ(text(resource_data_range(image, 5, 9, kEnglishUs)), "us dialog");
    // Without a language the lookup takes the leaf that is there, here the 1033 one.
    EXPECT_EQ(text(resource_data_range(image, 5, 9, std::nullopt)), "us dialog");
    EXPECT_EQ(text(read_typed_resource(image, 5, 9, kEnglishUk, kDialogPrecedes)),
              "error: Missing original frontend resource 2057.");
    // Type 6 is not in the program at all, and for a typed read that is absence. The bitmap lookup
    // treats its missing type as an error, as the end of this test shows.
    EXPECT_EQ(text(read_typed_resource(image, 6, 1, kEnglishUk, kTextPrecedes)), "absent");
    EXPECT_EQ(text(read_named_type_resource(image, type_name_bytes("WAVE"), 2132)), "RIFF");
    EXPECT_EQ(text(read_named_type_resource(image, type_name_bytes("wave"), 2132)), "absent");  // no case folding
    EXPECT_EQ(text(read_named_type_resource(image, type_name_bytes("DAT"), 133)), "absent");

    // A bitmap-less program fails the bitmap lookup itself.
    const std::vector<std::uint8_t> no_bitmaps = program({resources[2]});
    EXPECT_EQ(text(read_menu_bitmap(PeImage::parse(no_bitmaps).value(), 7)),
              "error: Missing original frontend resource 2.");
}

TEST(FrontendPe, WalksCollectEveryLanguageLeafInStoredOrder) {
    // Languages 2057 and 1031 of name 1 are given out of order on purpose, and the type 5 dialog
    // must not appear among the string blocks.
    const std::vector<PeResource> resources{
        {std::uint16_t{6}, 1, 2057, bytes_of("a"), 0},
        {std::uint16_t{6}, 1, 1031, bytes_of("b"), 0},
        {std::uint16_t{6}, 3, 2057, bytes_of("c"), 0},
        {std::uint16_t{5}, 200, 2057, bytes_of("d"), 0},
    };
    const std::vector<std::uint8_t> file = program(resources);
    auto image = PeImage::parse(file).value();
    auto blocks = read_string_table_blocks(image);
    ASSERT_TRUE(blocks) << blocks.error();
    ASSERT_EQ(blocks->size(), 3u);
    EXPECT_EQ((*blocks)[0].language, 1031);  // ascending within the name, as stored
    EXPECT_EQ((*blocks)[1].language, 2057);
    EXPECT_EQ((*blocks)[2].name, 3);
    EXPECT_EQ(std::string((*blocks)[2].data.begin(), (*blocks)[2].data.end()), "c");

    const std::vector<std::uint8_t> none = program({resources[3]});
    // A program without string tables yields an empty list, not an error.
    EXPECT_TRUE(read_string_table_blocks(PeImage::parse(none).value())->empty());
    // Block n holds the sixteen string ids from (n - 1) * 16 on, so block 4096 ends at 65535, the
    // last 16-bit id. Blocks 0 and 4097 would name ids outside that range.
    const std::vector<std::uint8_t> zero = program({{std::uint16_t{6}, 0, 2057, bytes_of("x"), 0}});
    EXPECT_EQ(read_string_table_blocks(PeImage::parse(zero).value()).error(),
              "Frontend string-table block must be in1..=4096.");
    const std::vector<std::uint8_t> high = program({{std::uint16_t{6}, 4'097, 2057, bytes_of("x"), 0}});
    EXPECT_EQ(read_string_table_blocks(PeImage::parse(high).value()).error(),
              "Frontend string-table block must be in1..=4096.");
}

// One resource: the root at 0, its type directory at 24, the name directory
// at 48 and the data entry at 72 of the resource section.
TEST(FrontendPe, MalformedTreesFailWalksAndLookupsWithTheirOwnTexts) {
    const auto walk = [](const std::vector<std::uint8_t>& file) {
        auto image = PeImage::parse(file);
        if (!image) return image.error();
        auto leaves = collect_language_resources(*image, ResourceKey::id(2));
        return leaves ? std::string("(walked)") : leaves.error();
    };
    // Searches one level, the root at offset 0, for type 2. It dereferences the image unchecked,
    // so it may be given just those files whose headers still parse.
    const auto lookup = [](const std::vector<std::uint8_t>& file) {
        auto image = PeImage::parse(file);
        auto found = find_resource_entry(image->resources, 0, 2, Child::Directory);
        return found ? std::string("(found)") : found.error();
    };
    const std::vector<std::uint8_t> good = program(kOneBitmap);
    EXPECT_EQ(walk(good), "(walked)");

    std::vector<std::uint8_t> wide = good;
    // Offset 14 of a directory header is its count of id entries. 4,097 is one over the bound of
    // 4,096, and walk and lookup each refuse it in their own words.
    put_u16(wide, kRsrc + 14, 4'097);
    EXPECT_EQ(walk(wide), "Frontend resource directory exceeds its entry bound.");
    EXPECT_EQ(lookup(wide), "Original frontend resource table exceeds its entry bound.");

    std::vector<std::uint8_t> reserved = good;
    // A data entry is four 32-bit words: RVA, size, code page and a reserved word at offset 12.
    put_u32(reserved, kRsrc + 72 + 12, 1);
    EXPECT_EQ(walk(reserved), "Frontend resource leaf has a nonzero reserved word.");
    EXPECT_TRUE(read_menu_bitmap(PeImage::parse(reserved).value(), 7).value());  // direct lookups do not look

    std::vector<std::uint8_t> back_to_root = good;
    // An entry of the name directory starts after its 16-byte header, with the id at 16 and the
    // child offset at 20. With the high bit clear the child is claimed to be a data entry, so 0
    // puts that leaf on top of the root directory and 24 on top of the type directory.
    put_u32(back_to_root, kRsrc + 48 + 20, 0);
    EXPECT_EQ(walk(back_to_root), "Duplicate, cyclic or malformed frontend resource tree.");
    std::vector<std::uint8_t> back_to_type = good;
    put_u32(back_to_type, kRsrc + 48 + 20, 24);
    EXPECT_EQ(walk(back_to_type), "Duplicate, cyclic or malformed frontend resource tree.");

    std::vector<std::uint8_t> named_language = good;
    // The high bit of an id marks a name, but the directory header still counts this entry among
    // its ids. The contradiction is what the walk refuses.
    put_u32(named_language, kRsrc + 48 + 16, 0x8000'0000u);  // claims a name
    EXPECT_EQ(walk(named_language), "Malformed named frontend resource partition.");

    // With two types the root is 16 + 2 * 8 = 32 bytes long, so offset 24 is now the second
    // entry's id. In the single-resource tree the type directory began there.
    const std::vector<std::uint8_t> two_types =
        program({kOneBitmap[0], {std::uint16_t{5}, 1, 2057, bytes_of("dialog"), 0}});
    std::vector<std::uint8_t> duplicate = two_types;
    put_u32(duplicate, kRsrc + 24, 2);  // the second type entry also says 2
    EXPECT_EQ(walk(duplicate), "Duplicate, cyclic or malformed frontend resource tree.");
    // The lookup refuses too, so it does not stop at the first entry that matches.
    EXPECT_EQ(lookup(duplicate), "Ambiguous or malformed original frontend resource tree.");
}

TEST(FrontendPe, NamedTypesAreBoundedByLength) {
    // The walk asks for type 2, yet the long name belongs to another type. The 257-unit case shows
    // that the bound also holds for types the caller did not ask for.
    const auto walk_with_name = [](std::size_t units) {
        const std::vector<std::uint8_t> file =
            program({{std::u16string(units, u'N'), 1, 2057, bytes_of("x"), 0}, kOneBitmap[0]});
        auto image = PeImage::parse(file);
        auto leaves = collect_language_resources(*image, ResourceKey::id(2));
        return leaves ? std::string("(walked)") : leaves.error();
    };
    EXPECT_EQ(walk_with_name(256), "(walked)");
    EXPECT_EQ(walk_with_name(257), "Frontend resource name exceeds its bound.");
    const std::vector<std::uint8_t> file = program({{u"NAMES", 1, 2057, bytes_of("x"), 0}});
    auto image = PeImage::parse(file).value();
    // The narrow key text matches the name stored as UTF-16 units. The absent id 5 below gives an
    // empty list, as a missing string table does.
    auto leaves = collect_language_resources(image, ResourceKey::name("NAMES"));
    ASSERT_TRUE(leaves);
    EXPECT_EQ(leaves->size(), 1u);
    EXPECT_TRUE(collect_language_resources(image, ResourceKey::id(5))->empty());
}

}  // namespace
}  // namespace kx::client::frontend_menu::pe
