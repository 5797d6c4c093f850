// String-table blocks: the base table, the text-block section, and the
// language catalogue with its cache record.
#include "kx/client/frontend_menu/languages.hpp"

#include <algorithm>
#include <functional>

#include <fmt/format.h>

#include "kx/base/expected.hpp"
#include "kx/base/utf8.hpp"

namespace kx::client::frontend_menu {
namespace {

// walk_block returns these two texts for both of its callers, parse_text_block and
// LanguageCatalog::from_pe, so the wording has to suit either path.
constexpr std::string_view kStringSize = "Frontend resource text exceeds its bounded string size.";
constexpr std::string_view kTrailingBlock = "Unexpected trailing frontend string-table data.";

using kx::fail;

// The 16 entries of one string-table block, each handed over as its code
// units, then the check that nothing follows the sixteenth.
[[nodiscard]] std::expected<void, std::string> walk_block(
    Bytes block, const std::function<std::expected<void, std::string>(std::size_t, Bytes)>& entry) {
    // An entry is a 16-bit count of code units followed by that many two-byte units, without a
    // terminator. An empty entry still takes its two count bytes, so a block of sixteen empty
    // strings is 32 bytes long, not zero.
    std::size_t position = 0;
    for (std::size_t i = 0; i < 16; ++i) {
        auto count = read_u16(block, position);
        if (!count) return std::unexpected(std::move(count.error()));
        // The count is tested before the units are taken, so an oversized label gets the size
        // message even when the block is also too short to hold it.
        if (*count > languages::kMaxLabelUnits) return fail(kStringSize);
        auto units = take_bytes(block, position + 2, std::size_t{*count} * 2);
        if (!units) return std::unexpected(std::move(units.error()));
        // An error from the callback ends the walk at once. Entries handed over earlier have
        // already taken effect, so a caller that fills a table has to drop it on failure.
        if (auto ok = entry(i, *units); !ok) return ok;
        position += 2 + units->size();
    }
    if (position != block.size()) return fail(kTrailingBlock);
    return {};
}

// Blocks count from 1 and hold sixteen consecutive IDs: block 3, index 5 gives 2 * 16 + 5 = 37,
// and block 4096, index 15 gives 65535, the last 16-bit ID. Block 0 would wrap round to 65520 and
// up, so callers rule it out beforehand.
std::uint16_t string_id(std::uint16_t block, std::size_t index) {
    return static_cast<std::uint16_t>((block - 1u) * 16u + index);
}

}  // namespace

// Decodes one block into the table through walk_block. An entry already in the table under the
// same ID is overwritten, and a failure part way leaves the earlier strings of the block in place.
[[nodiscard]] std::expected<void, std::string> parse_text_block(std::uint16_t block, Bytes bytes, BaseTable& table) {
    return walk_block(bytes, [&](std::size_t i, Bytes units) -> std::expected<void, std::string> {
        auto text = decode_utf16le(units);
        if (!text) return fail("Frontend text contains invalid UTF16.");
        if (text->find('\0') != std::string::npos) return fail("Frontend text contains an embedded terminator.");
        // Empty entries are left out, so an ID missing from the table can mean either an empty
        // string or an absent block. LanguageCatalog::from_pe differs here and keeps its empty
        // strings.
        if (!text->empty()) table[string_id(block, i)] = std::move(*text);
        return {};
    });
}

// Gathers the UK English blocks into one section body and appends that to the bundle as a single
// record. The bundle is changed in the last step alone, so an error leaves it as it was.
[[nodiscard]] std::expected<void, std::string> write_text_blocks(const pe::PeImage& image,
                                                                 std::vector<std::uint8_t>& bundle) {
    std::vector<std::uint8_t> body;
    for (std::uint16_t n = 1; n <= kMaxTextBlock; ++n) {
        auto leaf = pe::read_typed_resource(image, pe::kTypeStringTable, n, pe::kEnglishUk, pe::kTextPrecedes);
        if (!leaf) return std::unexpected(std::move(leaf.error()));
        // A block the image does not have is no error: its number is simply skipped, and the
        // reader accepts such gaps.
        if (!*leaf) continue;
        // The 6 is the record header in front of the block, a 16-bit number and a 32-bit length,
        // as read_text_blocks takes it apart.
        if (body.size() + 6 + (*leaf)->size() > kTextSectionBound)
            return fail("Selected frontend text exceeds its import bound.");
        // The block is parsed just to prove that it decodes; the strings are thrown away and the
        // raw bytes are stored. Without this, a bad block would first be noticed when the bundle
        // is read back.
        BaseTable scratch;
        if (auto ok = parse_text_block(n, **leaf, scratch); !ok) return std::unexpected(std::move(ok.error()));
        append_record(body, n, **leaf);
    }
    // With no block found, no section is written at all, rather than an empty one.
    if (body.empty()) return {};
    if (bundle.size() + 6 + body.size() > kBundleBound)
        return fail("Original frontend resources exceed the bounded import.");
    append_record(bundle, kTextBlocksTag, body);
    return {};
}

// Reverses write_text_blocks: steps through the records and merges their strings into one table.
// An empty body gives an empty table.
[[nodiscard]] std::expected<BaseTable, std::string> read_text_blocks(Bytes body) {
    if (body.size() > kTextSectionBound) return fail("Selected frontend text exceeds its bound.");
    BaseTable table;
    std::size_t position = 0;
    std::uint16_t previous = 0;
    while (position < body.size()) {
        // Six remaining bytes guarantee a whole record header, which is why the two reads below
        // are dereferenced without a test.
        if (body.size() - position < 6) return fail(kTruncatedText);
        const std::uint16_t block = *read_u16(body, position);
        auto bytes = take_bytes(body, position + 6, *read_u32(body, position + 2));
        if (!bytes) return std::unexpected(std::move(bytes.error()));
        // Starting from previous = 0, strictly rising numbers exclude duplicates as well as
        // disorder. The range test must come before parse_text_block, whose ID arithmetic relies
        // on a block of at least 1.
        if (block < 1 || block > kMaxTextBlock || block <= previous)
            return fail("Frontend text blocks are unsupported, duplicate or unordered.");
        if (auto ok = parse_text_block(block, *bytes, table); !ok) return std::unexpected(std::move(ok.error()));
        previous = block;
        position += 6 + bytes->size();
    }
    return table;
}

}  // namespace kx::client::frontend_menu

namespace kx::client::frontend_menu::languages {
namespace {

constexpr std::string_view kIdentities = "Frontend language catalog has invalid language or string identities.";
constexpr std::string_view kTextTotal = "Frontend language catalog text exceeds its total bound.";
constexpr std::string_view kCacheTextTotal = "Frontend language cache text exceeds its total bound.";
// The array has a seventh byte, the terminator; encode and decode use the first six.
constexpr char kMagic[] = "KXLANG";

}  // namespace

// Returns the UTF-16 length so that cache_size and decode can add it to their running totals
// without counting again. Decode checks that the text is valid UTF-8 before calling this.
[[nodiscard]] std::expected<std::size_t, std::string> check_language_label(std::string_view text) {
    const std::size_t units = utf16_units(text);
    if (units > kMaxLabelUnits || text.find('\0') != std::string_view::npos)
        return fail("Frontend language label has excessive UTF16 units or an embedded terminator.");
    return units;
}

// Reduces the resources to their distinct languages in ascending order, so 2057, 1033, 2057
// becomes 1033, 2057. The binary searches and the strict ordering test on the catalogue depend on
// this order.
std::vector<std::uint16_t> frontend_language_ids(std::vector<pe::LanguageResource> resources) {
    std::vector<std::uint16_t> ids;
    ids.reserve(resources.size());
    for (const pe::LanguageResource& r : resources) ids.push_back(r.language);
    std::ranges::sort(ids);
    // std::unique drops adjacent repeats, so it needs the sort above it.
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

// Reads the strings of one language, but lists the languages of all string blocks in the image.
// Both totals are checked while the blocks are walked, so an oversized file is refused before its
// remaining text is decoded.
std::expected<LanguageCatalog, std::string> LanguageCatalog::from_pe(Bytes bytes, std::uint16_t language) {
    auto image = pe::PeImage::parse(bytes);
    if (!image) return std::unexpected(std::move(image.error()));
    auto blocks = pe::read_string_table_blocks(*image);
    if (!blocks) return std::unexpected(std::move(blocks.error()));
    LanguageCatalog catalog;
    catalog.language = language;
    // The resources are passed by copy, because the loop below still needs them.
    catalog.languages = frontend_language_ids(*blocks);
    if (!std::ranges::binary_search(catalog.languages, language))
        return std::unexpected(fmt::format("Frontend string language {} is not present in this file.", language));
    std::size_t data_total = 0;
    std::size_t utf8_total = 0;
    for (const pe::LanguageResource& leaf : *blocks) {
        if (leaf.language != language) continue;
        // Raw block bytes amount to two per entry plus two per code unit. As empty entries are
        // kept too, cache_size arrives at the same measure from the finished strings.
        data_total += leaf.data.size();
        if (data_total > kUtf16Measure) return fail("Selected frontend string tables exceed their total bound.");
        // Block 4096 is the last whose sixteen IDs fit in 16 bits; block 0 has no IDs.
        if (leaf.name == 0 || leaf.name > 4'096) return fail("Frontend string block exceeds the16-bit ID namespace.");
        auto walked = walk_block(leaf.data, [&](std::size_t i, Bytes units) -> std::expected<void, std::string> {
            auto text = decode_utf16le(units);
            if (!text) return fail("Frontend resource text contains invalid UTF16.");
            if (text->find('\0') != std::string::npos)
                return fail("Frontend resource text has an embedded terminator.");
            utf8_total += text->size();
            if (utf8_total > kUtf8Total) return fail("Selected frontend text exceeds its owned byte bound.");
            const std::uint16_t id = string_id(leaf.name, i);
            // An ID can come up twice when two resources of this language carry the same block
            // number. That is refused instead of letting one text replace the other.
            if (catalog.strings.size() >= kMaxEntries || catalog.strings.contains(id))
                return fail("Duplicate or excessive frontend string IDs.");
            catalog.strings.emplace(id, std::move(*text));
            return {};
        });
        if (!walked) return std::unexpected(std::move(walked.error()));
    }
    return catalog;
}

// Checks the whole catalogue and returns the exact byte length that encode will write. Decode
// calls it as well, so both directions accept the same catalogues.
std::expected<std::size_t, std::string> LanguageCatalog::cache_size() const {
    if (languages.empty() || languages.size() > kMaxEntries ||
        std::ranges::adjacent_find(languages, std::greater_equal<>()) != languages.end() ||
        !std::ranges::binary_search(languages, language) || strings.empty() || strings.size() > kMaxEntries)
        return fail(kIdentities);
    std::size_t measure = 2 * strings.size();
    std::size_t utf8_total = 0;
    for (const auto& [id, text] : strings) {
        auto units = check_language_label(text);
        if (!units) return std::unexpected(std::move(units.error()));
        measure += 2 * *units;
        if (measure > kUtf16Measure) return fail(kTextTotal);
        utf8_total += text.size();
        if (utf8_total > kUtf8Total) return fail(kTextTotal);
    }
    // The fixed header is 18 bytes: magic 6, version 2, language 2 and two counts of 4. A language
    // adds 2 bytes, a string 6 plus its text: one language and 16 strings with 100 bytes of text
    // make 18 + 2 + 96 + 100 = 216.
    const std::size_t size = 18 + 2 * languages.size() + 6 * strings.size() + utf8_total;
    if (size > kRecordBound) return fail("Frontend language catalog exceeds its cache bound.");
    return size;
}

std::expected<std::vector<std::uint8_t>, std::string> LanguageCatalog::encode() const {
    // Validation comes first, so no partial record is produced for a catalogue that decode would
    // refuse.
    auto size = cache_size();
    if (!size) return std::unexpected(std::move(size.error()));
    std::vector<std::uint8_t> out(kMagic, kMagic + 6);
    out.reserve(*size);
    append_u16(out, 1);
    append_u16(out, language);
    append_u32(out, static_cast<std::uint32_t>(languages.size()));
    append_u32(out, static_cast<std::uint32_t>(strings.size()));
    for (std::uint16_t id : languages) append_u16(out, id);
    // Decode demands strictly rising string IDs, so the iteration order of this container is part
    // of the record format.
    for (const auto& [id, text] : strings) {
        append_u16(out, id);
        append_u32(out, static_cast<std::uint32_t>(text.size()));
        out.insert(out.end(), text.begin(), text.end());
    }
    return out;
}

std::expected<LanguageCatalog, std::string> LanguageCatalog::decode(Bytes record) {
    // The lower size limit has to be tested first, since the magic and the two version bytes are
    // then read directly. The version is the 16-bit 1 that encode appends, low byte first.
    if (record.size() < 8 || record.size() > kRecordBound || !std::equal(kMagic, kMagic + 6, record.begin()) ||
        record[6] != 1 || record[7] != 0)
        return fail("Unsupported or oversized frontend language cache.");
    // With 18 bytes present, the three header reads below cannot run past the end and are
    // dereferenced directly.
    if (record.size() < 18) return fail(kTruncatedText);
    LanguageCatalog catalog;
    catalog.language = *read_u16(record, 8);
    const std::uint32_t language_count = *read_u32(record, 10);
    const std::uint32_t string_count = *read_u32(record, 14);
    // Zero counts are refused too, as cache_size demands at least one language and one string.
    if (language_count < 1 || language_count > kMaxEntries || string_count < 1 || string_count > kMaxEntries)
        return fail("Frontend language cache counts exceed their bounds.");
    std::size_t position = 18;
    for (std::uint32_t k = 0; k < language_count; ++k, position += 2) {
        auto id = read_u16(record, position);
        if (!id) return std::unexpected(std::move(id.error()));
        catalog.languages.push_back(*id);
    }
    if (std::ranges::adjacent_find(catalog.languages, std::greater_equal<>()) != catalog.languages.end() ||
        !std::ranges::binary_search(catalog.languages, catalog.language))
        return fail("Frontend language cache has duplicate, unordered or missing LANGIDs.");
    std::size_t measure = 0;
    std::size_t utf8_total = 0;
    // Optional rather than 0 as a start value, because 0 is a valid string ID (block 1, index 0)
    // and must be accepted as the first one.
    std::optional<std::uint16_t> previous;
    for (std::uint32_t k = 0; k < string_count; ++k) {
        auto id = read_u16(record, position);
        if (!id) return std::unexpected(std::move(id.error()));
        auto length = read_u32(record, position + 2);
        if (!length) return std::unexpected(std::move(length.error()));
        if ((previous && *id <= *previous) || *length > kMaxEntryBytes)
            return fail("Frontend language cache has unordered IDs or oversized text.");
        auto bytes = take_bytes(record, position + 6, *length);
        if (!bytes) return std::unexpected(std::move(bytes.error()));
        // The view points into the record; the text is copied when it is stored in the catalogue
        // below.
        const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
        if (!base::utf8_valid(text)) return fail("Frontend language cache contains invalid UTF8.");
        auto units = check_language_label(text);
        if (!units) return std::unexpected(std::move(units.error()));
        utf8_total += text.size();
        measure += 2 + 2 * *units;
        if (utf8_total > kUtf8Total || measure > kUtf16Measure) return fail(kCacheTextTotal);
        catalog.strings.emplace(*id, std::string(text));
        previous = *id;
        position += 6 + bytes->size();
    }
    // The counts must account for the record to its last byte, so padding or appended data is an
    // error.
    if (position != record.size()) return fail("Unexpected trailing frontend language cache data.");
    // The size itself is not needed here. The call applies the checks that encode relies on, so a
    // decoded catalogue can be encoded again.
    if (auto size = catalog.cache_size(); !size) return std::unexpected(std::move(size.error()));
    return catalog;
}

}  // namespace kx::client::frontend_menu::languages
