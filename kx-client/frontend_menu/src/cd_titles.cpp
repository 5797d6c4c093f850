// The CD titles: the executable's title table, the bundle section 0x7FF8 and
// its reader.
#include "kx/client/frontend_menu/cd_titles.hpp"

#include <fmt/format.h>

#include "kx/base/expected.hpp"
#include "kx/client/frontend_menu/languages.hpp"
#include "kx/client/frontend_menu/pe.hpp"
#include "kx/formats/legacy_text.hpp"

namespace kx::client::frontend_menu {
namespace {

// Copies the CD titles from the executable into a length-prefixed bundle section and reads that
// section back. Writing first asks whether the executable maps the title table, then follows its
// pointers until a zero slot and encodes the decoded titles as Windows-1252 again. Both directions
// pass each title's bytes through check_cd_title, so the writer does not store a title that the
// reader would refuse. An executable without the table gets no section, which the reader answers
// with an empty optional instead of an error.
constexpr std::size_t kMaxTitles = 9;
constexpr std::size_t kMaxTitleBytes = 63;

using kx::fail;

// White space as the decoded text knows it: ASCII's, NEL and no-break space.
std::size_t space_at(std::string_view text, std::size_t k) {
    // The text is UTF-8 here, so NEL and no-break space take two bytes (C2 85 and C2 A0); the
    // result is the width to skip, with 0 for anything that is not white space.
    const auto c = static_cast<unsigned char>(text[k]);
    if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
    if (c == 0xC2 && k + 1 < text.size()) {
        const auto d = static_cast<unsigned char>(text[k + 1]);
        if (d == 0x85 || d == 0xA0) return 2;
    }
    return 0;
}

bool blank(std::string_view text) {
    for (std::size_t k = 0; k < text.size();) {
        const std::size_t width = space_at(text, k);
        if (width == 0) return false;
        k += width;
    }
    return true;
}

// A character below U+0020 or in U+007F through U+009F.
bool has_control(std::string_view text) {
    for (std::size_t k = 0; k < text.size(); ++k) {
        const auto c = static_cast<unsigned char>(text[k]);
        if (c < 0x20 || c == 0x7F) return true;
        if (c == 0xC2 && k + 1 < text.size() && static_cast<unsigned char>(text[k + 1]) <= 0x9F) return true;
    }
    return false;
}

// The section whose raw data holds the title table, if any.
std::expected<bool, std::string> table_mapped(const pe::PeImage& image) {
    for (std::size_t k = 0; k < image.section_count; ++k) {
        const std::size_t header = image.section_table + 40 * k;
        KX_FRONTEND_TAKE(va, read_u32(image.file, header + 12));
        KX_FRONTEND_TAKE(raw, read_u32(image.file, header + 16));
        // The sum is taken in 64 bits, because a section address plus its raw size may pass 32
        // bits and a wrapped end would hide the table.
        if (*va <= kCdTitleTableRva && kCdTitleTableRva < std::uint64_t{*va} + *raw) return true;
    }
    return false;
}

std::expected<std::string, std::string> read_title(const pe::PeImage& image, std::size_t k, std::uint32_t address) {
    // Table entries are absolute addresses; this check keeps the subtraction of the image base
    // below from wrapping to a huge offset.
    if (address < kCdImageBase) return fail(fmt::format("CD title{} pointer precedes the selected image base.", k));
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t i = 0;; ++i) {
        // Mapping one byte at a time lets a short title end right at the edge of its section;
        // asking for all 64 bytes at once would refuse it.
        auto one = image.map_rva_range(address - kCdImageBase + i, 1);
        if (!one) return fail(fmt::format("CD title{}: {}", k, one.error()));
        if (one->empty()) return fail(kTruncatedText);
        if ((*one)[0] == 0) break;
        // Reached with a 64th byte that is not zero: 63 characters and their terminator pass, 64
        // characters fail.
        if (bytes.size() == 63)
            return fail(fmt::format("CD title{} has no terminator within its64-byte C-string bound.", k));
        bytes.push_back((*one)[0]);
    }
    auto text = formats::decode_windows1252(bytes);
    if (!text) return fail(fmt::format("CD title{}: {}", k, formats::to_string(text.error())));
    if (blank(*text) || has_control(*text))
        return fail(fmt::format("CD title{} is empty or contains forbidden control text.", k));
    return std::move(*text);
}

}  // namespace

std::expected<std::string, std::string> check_cd_title(Bytes bytes) {
    bool printable = !bytes.empty() && bytes.size() <= kMaxTitleBytes;
    // Bytes from 0x80 up are let through, since Windows-1252 puts printable characters there; what
    // the code page does not accept is left to the decoder.
    for (std::uint8_t b : bytes) printable = printable && b >= 0x20 && b != 0x7F;
    if (!printable) return fail("Original CD title exceeds its printable bounded profile.");
    auto text = formats::decode_windows1252(bytes);
    if (!text) return fail(formats::to_string(text.error()));
    if (blank(*text)) return fail("Original CD title is blank.");
    return std::move(*text);
}

std::expected<void, std::string> write_cd_titles(const pe::PeImage& image, std::vector<std::uint8_t>& bundle) {
    KX_FRONTEND_TAKE(mapped, table_mapped(image));
    if (!*mapped) return {};
    if (image.file.size() < 64) return fail(kTruncatedText);
    KX_FRONTEND_TAKE(lfanew, read_u32(image.file, 60));
    // The image base is a four-byte field 52 bytes after the PE signature, hence 56; widening to
    // 64 bits keeps a huge header offset from wrapping past the check.
    if (std::uint64_t{*lfanew} + 56 > image.file.size()) return fail(kTruncatedText);
    KX_FRONTEND_TAKE(base, read_u32(image.file, std::size_t{*lfanew} + 52));
    if (*base != kCdImageBase) return fail("Original CD titles require the selected0x400000 image base.");

    std::vector<std::string> titles;
    for (std::size_t k = 0;; ++k) {
        KX_FRONTEND_TAKE(slot, image.map_rva_range(kCdTitleTableRva + 4 * static_cast<std::uint32_t>(k), 4));
        KX_FRONTEND_TAKE(address, read_u32(*slot, 0));
        if (*address == 0) break;
        // The zero slot is tested first, so a table of nine titles may use its tenth slot as the
        // end mark, while a tenth pointer is refused.
        if (k == kMaxTitles) return fail("Original CD titles exceed the nine-word editor domain.");
        KX_FRONTEND_TAKE(title, read_title(image, k, *address));
        titles.push_back(std::move(*title));
    }
    if (titles.empty()) return fail("The mapped original CD-title table is empty.");

    std::vector<std::uint8_t> body{static_cast<std::uint8_t>(titles.size())};
    for (const std::string& title : titles) {
        auto bytes = formats::encode_windows1252(title);
        if (!bytes) return fail(formats::to_string(bytes.error()));
        KX_TRY(check_cd_title(*bytes));
        body.push_back(static_cast<std::uint8_t>(bytes->size()));
        body.insert(body.end(), bytes->begin(), bytes->end());
    }
    // The 6 is the record header, a two-byte tag and a four-byte length. One title of five
    // characters gives a body of 1 + 1 + 5 = 7 bytes and adds 13 to the bundle.
    if (bundle.size() + body.size() + 6 > kBundleBound)
        return fail("Original CD titles exceed the frontend import bound.");
    append_record(bundle, kCdTitlesTag, body);
    return {};
}

std::expected<std::optional<CdTitlesRead>, std::string> read_cd_titles(Bytes bundle, std::size_t position) {
    if (position == bundle.size()) return std::optional<CdTitlesRead>();
    KX_FRONTEND_TAKE(tag, read_u16(bundle, position));
    // The section is optional: another tag is no error, and nothing is consumed, so the caller can
    // try the same position as a different section.
    if (*tag != kCdTitlesTag) return std::optional<CdTitlesRead>();
    KX_FRONTEND_TAKE(length, read_u32(bundle, position + 2));
    KX_FRONTEND_TAKE(body, take_bytes(bundle, position + 6, *length));
    if (body->empty()) return fail("Missing original CD title count.");
    const std::size_t count = (*body)[0];
    if (count < 1 || count > kMaxTitles) return fail("Original CD titles exceed the nine-word supported domain.");
    CdTitlesRead read;
    std::size_t at = 1;
    for (std::size_t k = 0; k < count; ++k) {
        if (at >= body->size()) return fail("Truncated original CD title length.");
        const std::size_t width = (*body)[at];
        KX_FRONTEND_TAKE(bytes, take_bytes(*body, at + 1, width));
        KX_FRONTEND_TAKE(title, check_cd_title(*bytes));
        read.titles.push_back(std::move(*title));
        // Steps over the length byte and the title. With widths 5 and 3, `at` goes 1, 7, 11, and
        // the body must then be exactly 11 bytes long.
        at += 1 + width;
    }
    if (at != body->size()) return fail("Unexpected trailing original CD title data.");
    read.next = position + 6 + body->size();
    return read;
}

}  // namespace kx::client::frontend_menu
