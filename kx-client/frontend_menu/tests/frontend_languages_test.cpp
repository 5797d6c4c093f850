// The frontend's string tables: text blocks and the base table, the language
// catalogue and its record, the language document and its cache file, and
// the numbered-text lookup.
#include <gtest/gtest.h>

#include "kx/base/sha256.hpp"
#include "kx/client/frontend_menu/languages.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/client/language/language_document.hpp"
#include "kx/testkit/frontend_program.hpp"

namespace kx::client::frontend_menu {
namespace {

using languages::LanguageCatalog;
using testkit::PeResource;

// A block holds 16 entries; only positions 0 and 2 are filled, and the gap at 1 shows that an
// empty entry still takes up its number.
std::array<std::u16string, 16> entries_with(std::u16string first) {
    std::array<std::u16string, 16> entries;
    entries[0] = std::move(first);
    entries[2] = u"third";
    return entries;
}

std::vector<std::uint8_t> string_program(
    const std::vector<std::tuple<std::uint16_t, std::uint16_t, std::u16string>>& blocks) {
    std::vector<PeResource> resources;
    for (const auto& [block, language, first] : blocks)
        resources.push_back({std::uint16_t{6}, block, language, testkit::write_string_block(entries_with(first))});
    // The dialog brings language 1036 into the file without any strings in it, so a test can ask
    // for a language that the program has but its string tables do not.
    resources.push_back({std::uint16_t{5}, 2141, 1036, testkit::write_dialog({})});
    return testkit::write_pe(testkit::resource_program(resources));
}

TEST(FrontendLanguages, BlocksHoldSixteenCountedEntries) {
    BaseTable table;
    ASSERT_TRUE(parse_text_block(2, testkit::write_string_block(entries_with(u"first")), table));
    // Block n starts at number (n - 1) * 16, so block 2 holds 16 to 31 and its first and third
    // entries are 16 and 18.
    EXPECT_EQ(table, (BaseTable{{16, "first"}, {18, "third"}}));  // empty entries are absent
    // 4,096 units is the longest entry accepted; the next case is one unit over.
    ASSERT_TRUE(parse_text_block(2, testkit::write_string_block(entries_with(std::u16string(4'096, u'a'))), table));
    EXPECT_EQ(
        parse_text_block(2, testkit::write_string_block(entries_with(std::u16string(4'097, u'a'))), table).error(),
        "Frontend resource text exceeds its bounded string size.");
    std::vector<std::uint8_t> longer = testkit::write_string_block(entries_with(u"x"));
    longer.push_back(0);
    EXPECT_EQ(parse_text_block(2, longer, table).error(), "Unexpected trailing frontend string-table data.");
    // Entries are counted and not terminated, so a zero character can be stored, but it is refused
    // because it would cut the text short for any reader that stops at a terminator.
    EXPECT_EQ(parse_text_block(2, testkit::write_string_block(entries_with(std::u16string(1, u'\0'))), table).error(),
              "Frontend text contains an embedded terminator.");

    // Block 355 is the last one copied. It starts at 354 * 16 = 5,664, and block 356 would start
    // at 5,680.
    const std::vector<std::uint8_t> program =
        string_program({{1, 2057, u"one"}, {355, 2057, u"last"}, {356, 2057, u"beyond"}});
    const pe::PeImage image = pe::PeImage::parse(program).value();
    std::vector<std::uint8_t> bundle;
    ASSERT_TRUE(write_text_blocks(image, bundle));
    auto read = read_text_blocks(Bytes(bundle).subspan(6));
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->at(0), "one");
    EXPECT_EQ(read->at(5'664), "last");
    EXPECT_FALSE(read->contains(5'680));  // block 356 is never copied

    std::vector<std::uint8_t> unordered;
    append_record(unordered, 3, testkit::write_string_block(entries_with(u"a")));
    // The same block id twice breaks the rule that ids must strictly ascend, although each block
    // is valid by itself.
    append_record(unordered, 3, testkit::write_string_block(entries_with(u"b")));
    EXPECT_EQ(read_text_blocks(unordered).error(), "Frontend text blocks are unsupported, duplicate or unordered.");
}

TEST(FrontendLanguages, ACatalogueHoldsOneLanguageAndItsRecordRoundTrips) {
    const std::vector<std::uint8_t> program =
        string_program({{1, 2057, u"uk"}, {1, 1031, u"de \U0001F600"}, {2, 1031, u"zwei"}});
    auto catalog = LanguageCatalog::from_pe(program, 1031);
    ASSERT_TRUE(catalog) << catalog.error();
    // The list names each language with strings in ascending order, while the texts come from the
    // requested one only. 1036 is missing because it has just a dialog.
    EXPECT_EQ(catalog->languages, (std::vector<std::uint16_t>{1031, 2057}));
    // Language 1031 has two blocks of 16. Unlike the base table, the catalogue keeps empty
    // entries, so all 32 count.
    EXPECT_EQ(catalog->strings.size(), 32u);  // empty entries included
    EXPECT_EQ(catalog->strings.at(0), "de \xF0\x9F\x98\x80");
    EXPECT_EQ(catalog->strings.at(1), "");
    EXPECT_EQ(LanguageCatalog::from_pe(program, 1036).error(),
              "Frontend string language 1036 is not present in this file.");

    auto record = catalog->encode();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->size(), *catalog->cache_size());
    EXPECT_EQ(LanguageCatalog::decode(*record), catalog);

    // Each call damages one byte of a fresh copy of the record, so the message belongs to that
    // byte alone.
    const auto changed = [&](std::size_t at, std::uint8_t value) {
        std::vector<std::uint8_t> copy = *record;
        copy[at] = value;
        auto decoded = LanguageCatalog::decode(copy);
        return decoded ? std::string("(decoded)") : decoded.error();
    };
    EXPECT_EQ(changed(14, 0), "Frontend language cache counts exceed their bounds.");  // S = 0
    EXPECT_EQ(changed(10, 0), "Frontend language cache counts exceed their bounds.");  // L = 0
    // This turns the selected language 0x0407 into 0x0410, which is not among the languages listed
    // in the record.
    EXPECT_EQ(changed(8, 0x10), "Frontend language cache has duplicate, unordered or missing LANGIDs.");
    EXPECT_EQ(changed(0, 'k'), "Unsupported or oversized frontend language cache.");
    // The second entry's id equal to the first's (id 0 at offset 22, its text of 7 bytes).
    EXPECT_EQ(changed(22 + 6 + 7, 0), "Frontend language cache has unordered IDs or oversized text.");
    std::vector<std::uint8_t> longer = *record;
    longer.push_back(0);
    EXPECT_EQ(LanguageCatalog::decode(longer).error(), "Unexpected trailing frontend language cache data.");

    // A supplementary character is two units toward the label bound.
    std::string label;
    // 2,048 characters of four bytes each make 4,096 UTF-16 units, exactly the bound, so the count
    // must not be taken from bytes or characters. One more letter goes over.
    for (int k = 0; k < 2'048; ++k) label += "\xF0\x9F\x98\x80";
    EXPECT_EQ(languages::check_language_label(label).value(), 4'096u);
    EXPECT_FALSE(languages::check_language_label(label + "a"));
}

}  // namespace
}  // namespace kx::client::frontend_menu

namespace kx::client::language {
namespace {

std::vector<std::uint8_t> sample_program() { return testkit::frontend_program(); }

TEST(LanguageDocument, ImportPicksEnglishOrTheLowestLanguage) {
    const std::vector<std::uint8_t> program = sample_program();
    auto document = LanguageDocument::import(program, "/games/davove", std::nullopt);
    ASSERT_TRUE(document) << document.error();
    // Without a requested language 2057 is chosen although the German id comes before it in the
    // sorted list, so English has priority over the lowest id.
    EXPECT_EQ(document->catalog.language, 2057);
    EXPECT_EQ(document->catalog.languages, (std::vector<std::uint16_t>{testkit::kGermanLangid, 2057}));
    EXPECT_EQ(document->dialogs.size(), 4u);
    EXPECT_TRUE(document->in_use);
    auto german = LanguageDocument::import(program, "/games/davove", testkit::kGermanLangid);
    ASSERT_TRUE(german) << german.error();
    EXPECT_EQ(german->dialogs.at(2141).second.title, "Dialog 2141");
    EXPECT_NE(german->catalog.strings, document->catalog.strings);

    std::vector<testkit::PeResource> two;
    // Neither language is English, and the higher id is listed first, so 1031 can only come from
    // choosing the lowest id and not the first one found.
    for (std::uint16_t language : {1036, 1031})
        two.push_back({std::uint16_t{6}, 1, language, testkit::write_string_block({})});
    const std::vector<std::uint8_t> lowest = testkit::write_pe(testkit::resource_program(two));
    EXPECT_EQ(LanguageDocument::import(lowest, "/g", std::nullopt)->catalog.language, 1031);
    // The same program now fails because of its root alone, which has to be an absolute path.
    EXPECT_EQ(LanguageDocument::import(lowest, "relative", std::nullopt).error(),
              "Language source root is invalid or oversized.");
}

TEST(LanguageDocument, TheCacheFileRoundTripsAndRefusesDamage) {
    auto document = LanguageDocument::import(sample_program(), "/games/./davove", std::nullopt).value();
    auto file = document.encode();
    ASSERT_TRUE(file) << file.error();
    EXPECT_EQ(LanguageDocument::decode(*file), document);

    // The digest at the end is not renewed after the change. The flag and length errors still come
    // out by name, so the header is checked before the digest; damage past it, as at byte 60, is
    // reported as corruption.
    const auto with_header = [&](std::size_t at, std::uint8_t value) {
        std::vector<std::uint8_t> copy = *file;
        copy[at] = value;
        auto decoded = LanguageDocument::decode(copy);
        return decoded ? std::string("(decoded)") : decoded.error();
    };
    EXPECT_EQ(with_header(8, 0x04), "Language document has unsupported flags.");
    EXPECT_EQ(with_header(9, 1), "Language document has unsupported flags.");
    EXPECT_EQ(with_header(8, 0x01), "Language document has invalid field lengths.");  // a group without its flag
    EXPECT_EQ(with_header(60, 'X'), "Language document is truncated, trailing or corrupt.");

    // The single-template form: the whole group is dialog 2141.
    document.dialogs.clear();
    std::vector<std::uint8_t> single = document.encode().value();
    const std::vector<std::uint8_t> group = testkit::write_dialog({});
    // The last 32 bytes are the SHA-256 digest of everything before them. It has to come off
    // before the template is appended and be computed again at the end.
    single.resize(single.size() - 32);
    single.insert(single.end(), group.begin(), group.end());
    // The flags and the group length at bytes 20 to 23, low byte first, must describe the appended
    // template. Both have to be set before the digest is taken, as it covers the header too.
    single[8] = 0x03;
    for (int k = 0; k < 4; ++k)
        single[20 + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(group.size() >> (8 * k));
    const base::Sha256Digest digest = base::Sha256::digest(single);
    single.insert(single.end(), digest.begin(), digest.end());
    auto decoded = LanguageDocument::decode(single);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded->dialogs.size(), 1u);
    EXPECT_TRUE(decoded->dialogs.contains(2141));

    // A single dot in the path is accepted, but a step to the parent directory or an embedded zero
    // byte is refused. The explicit length 4 keeps the zero byte in the string.
    EXPECT_TRUE(check_source_root("/a/./b"));
    EXPECT_FALSE(check_source_root("/a/../b"));
    EXPECT_FALSE(check_source_root(std::string("/a\0b", 4)));
}

TEST(LanguageDocument, FrontendStringsComeFromTheDocumentInUse) {
    frontend_menu::MenuAssets assets;
    // Without a document, numbers come straight from this table, and one that it lacks gives no
    // text.
    assets.base_table = frontend_menu::BaseTable{{17, "Base seventeen"}, {3500, "Base 3500"}};
    EXPECT_EQ(frontend_string(&assets, nullptr, 17), "Base seventeen");
    EXPECT_EQ(frontend_string(&assets, nullptr, 18), std::nullopt);
    LanguageDocument document;
    // The three entries test three rules: a translated text replaces the base text, an empty one
    // counts as no text, and 3500 is answered from the base table even though the document has its
    // own.
    document.catalog.strings = {{17, "Siebzehn"}, {18, ""}, {3500, "Nie"}};
    document.in_use = true;
    EXPECT_EQ(frontend_string(&assets, &document, 17), "Siebzehn");
    EXPECT_EQ(frontend_string(&assets, &document, 18), std::nullopt);
    EXPECT_EQ(frontend_string(&assets, &document, 3500), "Base 3500");
    // A document that is present but not in use does not open the way back to the base table: 17
    // now gives nothing, although passing no document at all gave the base text. 3500 is
    // unaffected.
    document.in_use = false;
    EXPECT_EQ(frontend_string(&assets, &document, 17), std::nullopt);
    EXPECT_EQ(frontend_string(&assets, &document, 3500), "Base 3500");
}

}  // namespace
}  // namespace kx::client::language
