// Reading the original captions out of the program file, and the two walkers
// that build caption and status texts from them.
#include "kx/client/hotseat_match/resources/root_captions.hpp"

#include <algorithm>

#include "kx/assets/asset_error.hpp"
#include "kx/base/ascii.hpp"
#include "kx/base/bytes.hpp"
#include "kx/base/expected.hpp"

namespace kx::client::hotseat_match::resources {
namespace {

constexpr std::string_view kTruncated = "Original caption data is truncated.";
constexpr std::string_view kOverflows = "Original caption offset overflows.";
constexpr std::string_view kCrosses = "Caption range crosses a file-backed section.";
constexpr std::string_view kSelectionTooLarge = "Original caption selection exceeds16KiB.";
constexpr std::string_view kNameTooLong = "Actor status name exceeds its32-byte descriptor bound.";
constexpr std::uint32_t kCaptionReadBytes = kStatusTextReadBytes;  // a caption or status text with its NUL
constexpr std::size_t kCaptionNameMaxBytes = 128;
constexpr std::uint32_t kMaxSections = 96;
constexpr std::uint32_t kImageSizeLimit = 0xFFC00000;
// Fifteen 4-byte pointers, as check_kill_table walks them.
constexpr std::uint32_t kKillTableBytes = 60;

// a + b, or the overflow text when the sum does not fit 32 bits.
[[nodiscard]] std::expected<std::uint32_t, std::string> checked_add(std::uint32_t a, std::uint32_t b) {
    std::uint32_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) return fail(kOverflows);
    return sum;
}

// The cursor after `bytes` more of the program were taken.
[[nodiscard]] std::expected<std::uint32_t, std::string> charge(std::uint32_t cursor, std::uint64_t bytes) {
    // Testing `bytes` alone first keeps the 64-bit sum from wrapping on a huge count. A total that
    // lands exactly on the limit is still accepted.
    if (bytes > kCaptionSelectionMaxBytes || cursor + bytes > kCaptionSelectionMaxBytes)
        return fail(kSelectionTooLarge);
    return static_cast<std::uint32_t>(cursor + bytes);
}

// Header reads of the parser at 64-bit offsets, through the caption scalars.
struct Reader {
    // A view only; the file bytes must outlive the reader.
    std::span<const std::uint8_t> bytes;
    [[nodiscard]] std::expected<std::uint32_t, std::string> u32(std::uint64_t at) const {
        // Without this test the narrowing cast would drop the high bits, and offset 0x100000002
        // would quietly read at offset 2.
        if (at > 0xFFFF'FFFFull) return fail(kOverflows);
        return read_caption_dword(bytes, static_cast<std::uint32_t>(at));
    }
    [[nodiscard]] std::expected<std::uint16_t, std::string> u16(std::uint64_t at) const {
        if (at > 0xFFFF'FFFFull) return fail(kOverflows);
        return read_caption_u16(bytes, static_cast<std::uint32_t>(at));
    }
};

// `length` bytes at `va`, all from one section.
[[nodiscard]] std::expected<std::span<const std::uint8_t>, std::string> whole_range(const CaptionImage& image,
                                                                                    std::uint32_t va,
                                                                                    std::uint32_t length) {
    auto range = locate_caption_section(image, va, length);
    if (!range) return std::unexpected(range.error());
    // locate_caption_section shortens its result at the section end instead of failing, so a short
    // range here means the request ran past the section.
    if (range->size() < length) return fail(kCrosses);
    return range;
}

// The 32-bit caption pointer at `va`, charged to the selection.
[[nodiscard]] std::expected<std::uint32_t, std::string> read_caption_pointer(const CaptionImage& image,
                                                                             std::uint32_t va, std::uint32_t& cursor) {
    const auto range = locate_caption_section(image, va, 4);
    if (!range) return std::unexpected(range.error());
    if (range->size() < 4) return fail(kCrosses);
    // The cursor moves only after both the range and the limit have been accepted, so a failed
    // read charges nothing.
    const auto next = advance_caption_selection(cursor);
    if (!next) return std::unexpected(next.error());
    cursor = *next;
    return base::load_u32le(range->data());
}

// The NUL-terminated text at `va` within `max` bytes, charged with its NUL.
[[nodiscard]] std::expected<std::string, std::string> bounded_text(const CaptionImage& image, std::uint32_t va,
                                                                   std::uint32_t max, std::string_view no_terminator,
                                                                   std::uint32_t& cursor) {
    // `max` includes the NUL, so the longest accepted text has max - 1 characters. Near a section
    // end the range is shorter than `max`, and a text whose NUL still falls inside it is accepted.
    const auto range = locate_caption_section(image, va, max);
    if (!range) return std::unexpected(range.error());
    const auto nul = std::ranges::find(*range, std::uint8_t{0});
    if (nul == range->end()) return fail(no_terminator);
    std::string text(range->begin(), nul);
    // The terminator counts as well: "abc" charges 4 bytes.
    const auto next = charge(cursor, text.size() + 1);
    if (!next) return std::unexpected(next.error());
    cursor = *next;
    return text;
}

// Taking an unsigned byte makes values from 128 up count as text; as negative chars they would
// fall below 32. Tabs and line breaks are controls here too.
bool is_control(std::uint8_t b) { return b < 32 || b == 127; }

// Whether a caption's text is literal apart from "%%" and at most one "%s";
// true when it takes a name.
[[nodiscard]] std::expected<bool, std::string> check_caption(std::string_view text) {
    if (std::ranges::any_of(text, [](char c) { return is_control(static_cast<std::uint8_t>(c)); }))
        return fail("Original caption contains a nonliteral control byte.");
    bool name = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        if (i + 1 == text.size()) return fail("Unsupported original caption format.");
        // Stepping over the character after a percent keeps pairs together: "%%s" is an escaped
        // percent followed by a plain "s", not a name.
        const char next = text[++i];
        if (next == '%') continue;
        // A second "%s" is refused, as is any other conversion, since root_caption_text has just
        // one name to insert.
        if (next != 's' || name) return fail("Unsupported original caption format.");
        name = true;
    }
    return name;
}

// `contract` holds one conversion letter per argument, in order. With contract "sd", the format
// "%s: %d%%" passes, while "%d %s" fails at its first letter and "%s" alone fails at the end for
// leaving out the "d".
[[nodiscard]] std::expected<void, std::string> check_status_contract(std::string_view format,
                                                                     std::string_view contract) {
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        if (i + 1 == format.size()) return fail("Actor status format ends with percent.");
        const char kind = format[++i];
        if (kind == '%') continue;
        // The size test comes first so that contract[next] is never read past its end when the
        // format has too many conversions.
        if (next == contract.size() || kind != contract[next])
            return fail("Actor status format does not match its original argument contract.");
        ++next;
    }
    if (next != contract.size()) return fail("Actor status format omits an original argument.");
    return {};
}

// Gives no value when the file is missing, an error for any other failure, and otherwise the
// parsed image. The image views the bytes stored in `file`, so the caller must keep `file` alive
// and unchanged while using it.
[[nodiscard]] std::expected<std::optional<CaptionImage>, std::string> checked_file(const assets::AssetSource& reads,
                                                                                   assets::AssetBytes& file) {
    auto read = reads.read(kCaptionProgramFile);
    if (!read) {
        if (read.error().kind == assets::AssetError::Kind::Missing) return std::nullopt;
        return std::unexpected(to_string(read.error()));
    }
    file = std::move(*read);
    if (file.bytes.size() > kCaptionSourceMaxBytes || file.length > kCaptionSourceMaxBytes)
        return fail("Original caption source exceeds16MiB.");
    // With no slash in the path, find_last_of returns npos and npos + 1 wraps to 0, so the whole
    // path is taken as the file name.
    const std::string_view found = std::string_view(file.path).substr(file.path.find_last_of('/') + 1);
    if (file.length != file.bytes.size() || !base::equal_ignoring_ascii_case(found, kCaptionProgramFile))
        return fail("Original caption source identity or length changed.");
    auto image = parse_caption_image(file.bytes);
    if (!image) return std::unexpected(image.error());
    return std::optional<CaptionImage>(std::move(*image));
}

// Checks that the program's own table lists groups 5 to 19 in order: entry 0 must point at group 5
// and entry 14 at group 19. The kill count arithmetic in root_caption_text rests on this order.
[[nodiscard]] std::expected<void, std::string> check_kill_table(const CaptionImage& image) {
    const auto table = whole_range(image, kCaptionKillTableVa, kKillTableBytes);
    if (!table) return std::unexpected(table.error());
    for (std::size_t k = 0; k < 15; ++k)
        if (base::load_u32le(table->data() + 4 * k) != kCaptionGroupSources[5 + k].va)
            return fail("Original caption kill-table mapping differs.");
    return {};
}

[[nodiscard]] std::expected<std::vector<std::string>, std::string> read_group(const CaptionImage& image,
                                                                              const CaptionGroupSource& group,
                                                                              std::uint32_t& cursor) {
    // One pointer per text plus a closing zero entry: a group of 3 texts takes 4 * (3 + 1) = 16
    // bytes.
    const std::uint32_t length = 4 * (group.count + 1);
    const auto array = whole_range(image, group.va, length);
    if (!array) return std::unexpected(array.error());
    const auto charged = charge(cursor, length);
    if (!charged) return std::unexpected(charged.error());
    cursor = *charged;
    // A nonzero closing entry means the table is not the length this group expects, so the group
    // is refused before any of its pointers is followed.
    if (base::load_u32le(array->data() + 4 * group.count) != 0)
        return fail("Original caption table has no expected terminator.");
    std::vector<std::string> texts;
    for (std::uint32_t k = 0; k < group.count; ++k) {
        auto text = bounded_text(image, base::load_u32le(array->data() + 4 * k), kCaptionReadBytes,
                                 "Original caption is missing its bounded NUL terminator.", cursor);
        if (!text) return std::unexpected(text.error());
        // Unsupported formats are refused while loading, so one bad caption fails the whole read
        // instead of surfacing later when it is picked.
        if (auto r = check_caption(*text); !r) return std::unexpected(r.error());
        texts.push_back(std::move(*text));
    }
    return texts;
}

}  // namespace

// Accepts only a PE32 x86 file with the expected image base and returns its file-backed sections.
// The result views `bytes` without owning them. Each header field is bounds-checked before use, so
// the order of the steps matters.
[[nodiscard]] std::expected<CaptionImage, std::string> parse_caption_image(std::span<const std::uint8_t> bytes) {
    const Reader r{bytes};
    if (bytes.size() < 2 || bytes[0] != 'M' || bytes[1] != 'Z')
        return fail("Original captions require a bounded PE32 x86 data file.");
    if (bytes.size() < 64) return fail(kTruncated);
    // Held in 64 bits so that the additions below cannot wrap, even for a header offset near
    // 0xFFFFFFFF.
    const std::uint64_t pe = base::load_u32le(bytes.data() + 60);
    // Covers the four signature bytes, which are indexed directly below without going through the
    // reader.
    if (pe + 4 > bytes.size()) return fail(kTruncated);
    const auto machine = r.u16(pe + 4);
    if (!machine) return std::unexpected(machine.error());
    if (bytes[pe] != 'P' || bytes[pe + 1] != 'E' || bytes[pe + 2] != 0 || bytes[pe + 3] != 0 || *machine != 0x14C)
        return fail("Original captions require PE32 x86 sections.");
    const auto count = r.u16(pe + 6);
    const auto optional_size = r.u16(pe + 20);
    if (!count || !optional_size) return std::unexpected(std::string(kTruncated));
    // At least 96 bytes of optional header keeps the fields read below, the last of them at offset
    // 60, inside that header and clear of the section table.
    if (*count < 1 || *count > kMaxSections || *optional_size < 96)
        return fail("Unsupported original caption PE headers.");
    // The optional header follows the 4-byte signature and the 20-byte file header.
    const std::uint64_t optional = pe + 24;
    const auto magic = r.u16(optional);
    const auto base_address = r.u32(optional + 28);
    if (!magic || !base_address) return std::unexpected(std::string(kTruncated));
    // The base has to match because caption addresses are absolute and locate_caption_section
    // subtracts this same constant from them.
    if (*magic != 0x10B || *base_address != kCaptionImageBase)
        return fail("Original caption image base or PE32 profile differs.");
    const std::uint64_t table = optional + *optional_size;
    const std::uint64_t table_end = table + 40ull * *count;
    const auto headers = r.u32(optional + 60);
    if (!headers) return std::unexpected(headers.error());
    // This bounds the section loop: the table ends within the headers and the headers end within
    // the file, so the unchecked loads below stay in range.
    if (*headers < table_end || *headers > bytes.size()) return fail("Original caption section headers are truncated.");
    const auto image_size = r.u32(optional + 56);
    if (!image_size) return std::unexpected(image_size.error());
    if (*image_size < *headers || *image_size > kImageSizeLimit) return fail("Original caption image size is invalid.");

    CaptionImage image{bytes, {}};
    for (std::uint32_t k = 0; k < *count; ++k) {
        const std::uint64_t header = table + 40ull * k;
        const std::uint32_t va = base::load_u32le(bytes.data() + header + 12);
        const std::uint32_t size = base::load_u32le(bytes.data() + header + 16);
        const std::uint32_t raw = base::load_u32le(bytes.data() + header + 20);
        // A section with no bytes in the file cannot hold captions. Leaving it out makes an
        // address inside it fail later as having no file-backed section.
        if (size == 0) continue;
        // Section data may not start inside the headers, and its address range must end within the
        // image. The sum is done in 64 bits, so a section near the top of the address space cannot
        // wrap past the test.
        if (raw < *headers || std::uint64_t{va} + size > *image_size)
            return fail("Original caption section range overflows its profile.");
        if (std::uint64_t{raw} + size > bytes.size()) return fail(kTruncated);
        // Takes both starts, then both lengths, as half-open ranges. Ranges that merely touch do
        // not overlap: 0 to 10 and 10 to 20 fail the second comparison.
        const auto overlaps = [](std::uint64_t a, std::uint64_t b, std::uint64_t len_a, std::uint64_t len_b) {
            return a < b + len_b && b < a + len_a;
        };
        // Sections may share neither addresses nor file bytes. That leaves at most one section for
        // any address, so the first match found by locate_caption_section is the only one.
        for (const CaptionImage::Section& kept : image.sections)
            if (overlaps(va, kept.virtual_address, size, kept.raw_size) ||
                overlaps(raw, kept.raw_pointer, size, kept.raw_size))
                return fail("Ambiguous original caption section mapping.");
        image.sections.push_back({raw, size, va});
    }
    return image;
}

// Turns an absolute address into the file bytes behind it. `max` is a cap, not a demand: the
// result is shorter when the section ends first, and callers that need a full length must check
// its size.
[[nodiscard]] std::expected<std::span<const std::uint8_t>, std::string> locate_caption_section(
    const CaptionImage& image, std::uint32_t va, std::uint32_t max) {
    if (va < kCaptionImageBase) return fail("Caption pointer precedes its image.");
    const std::uint32_t relative = va - kCaptionImageBase;
    const auto section = std::ranges::find_if(image.sections, [&](const CaptionImage::Section& s) {
        // The first comparison protects the unsigned subtraction in the second, and subtracting
        // avoids adding address and size, which could wrap.
        return relative >= s.virtual_address && relative - s.virtual_address < s.raw_size;
    });
    if (section == image.sections.end()) return fail("Caption pointer has no file-backed section.");
    const std::uint32_t into = relative - section->virtual_address;
    const std::uint64_t offset = std::uint64_t{section->raw_pointer} + into;
    // For a section at 0x1000 with 0x200 bytes stored at 0x400, relative address 0x1010 gives into
    // = 0x10 and offset 0x410. A `max` of 0x300 is then cut to the 0x1F0 bytes left in the
    // section.
    const std::uint64_t end = offset + std::min<std::uint64_t>(section->raw_size - into, max);
    if (offset > 0xFFFF'FFFFull || end > 0xFFFF'FFFFull) return fail("Original caption offset overflows.");
    if (end > image.bytes.size()) return fail(kTruncated);
    return image.bytes.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(end - offset));
}

std::string caption_truncated_error() { return std::string(kOverflows); }

std::expected<std::uint32_t, std::string> advance_caption_selection(std::uint32_t cursor) {
    // Comparing against the limit less 4 avoids computing cursor + 4 first, which could wrap for a
    // very large cursor. The new cursor may equal the limit.
    if (cursor > kCaptionSelectionMaxBytes - 4) return fail(kSelectionTooLarge);
    return cursor + 4;
}

// The name and its NUL must fit in kStatusNameReadBytes. The cursor advances past both on success
// and stays put on failure.
std::expected<std::string, std::string> read_status_name(const CaptionImage& image, std::uint32_t va,
                                                         std::uint32_t& cursor) {
    return bounded_text(image, va, kStatusNameReadBytes, kNameTooLong, cursor);
}

std::expected<std::string, std::string> read_actor_status_text(const CaptionImage& image, std::uint32_t va,
                                                               std::uint32_t& cursor) {
    // Works on a copy because bounded_text charges before the control byte check runs; a text
    // refused afterwards must leave the caller's cursor alone.
    std::uint32_t next = cursor;
    auto text = bounded_text(image, va, kStatusTextReadBytes, "Actor status text has no bounded NUL terminator.", next);
    if (!text) return text;
    if (std::ranges::any_of(*text, [](char c) { return is_control(static_cast<std::uint8_t>(c)); }))
        return fail("Actor status text contains a nonliteral control byte.");
    cursor = next;
    return text;
}

// Follows one pointer and reads the status text it leads to, charging for both: a pointer to "ab"
// costs 4 + 3 = 7 bytes. The cursor is stored only once both reads succeed.
std::expected<std::string, std::string> read_status_text_at(const CaptionImage& image, std::uint32_t pointer_va,
                                                            std::uint32_t& cursor) {
    std::uint32_t next = cursor;
    const auto pointer = read_caption_pointer(image, pointer_va, next);
    if (!pointer) return std::unexpected(pointer.error());
    auto text = read_actor_status_text(image, *pointer, next);
    if (!text) return text;
    cursor = next;
    return text;
}

std::expected<std::string, std::string> read_status_format(const CaptionImage& image, std::uint32_t va,
                                                           std::uint32_t& cursor, std::string_view contract) {
    std::uint32_t next = cursor;
    auto text = read_actor_status_text(image, va, next);
    if (!text) return text;
    // Matching the format against its contract at load time means a changed text fails here,
    // before format_actor_status is given arguments for it.
    if (auto checked = check_status_contract(*text, contract); !checked) return std::unexpected(checked.error());
    cursor = next;
    return text;
}

std::expected<std::uint16_t, std::string> read_caption_u16(std::span<const std::uint8_t> data, std::uint32_t offset) {
    // The end is computed with an overflow check, since offset 0xFFFFFFFF plus 2 would wrap to 1
    // and pass the size test.
    const auto end = checked_add(offset, 2);
    if (!end) return std::unexpected(end.error());
    if (*end > data.size()) return fail(kTruncated);
    return base::load_u16le(data.data() + offset);
}

std::expected<std::uint32_t, std::string> read_caption_dword(std::span<const std::uint8_t> data, std::uint32_t offset) {
    const auto end = checked_add(offset, 4);
    if (!end) return std::unexpected(end.error());
    if (*end > data.size()) return fail(kTruncated);
    return base::load_u32le(data.data() + offset);
}

// Unlike locate_caption_section, this returns exactly `length` bytes or fails. A zero length is
// allowed up to and including the end of the data and gives an empty range.
std::expected<std::span<const std::uint8_t>, std::string> caption_range(std::span<const std::uint8_t> data,
                                                                        std::uint32_t offset, std::uint32_t length) {
    const auto end = checked_add(offset, length);
    if (!end) return std::unexpected(end.error());
    if (*end > data.size()) return fail(kTruncated);
    return data.subspan(offset, length);
}

// Gives no value when the program file is missing. Any other failure drops everything read so far,
// so a caller never receives a partly filled set. The texts are copied into strings and do not
// depend on the file after return.
[[nodiscard]] std::expected<std::optional<OriginalCaptions>, std::string> read_original_captions(
    const assets::AssetSource& reads) {
    // Owns the bytes that `pe` views, so it must live until the last read below.
    assets::AssetBytes file;
    const auto image = checked_file(reads, file);
    if (!image) return std::unexpected(image.error());
    if (!*image) return std::nullopt;
    const CaptionImage& pe = **image;
    if (auto r = check_kill_table(pe); !r) return std::unexpected(r.error());

    // check_kill_table does not charge for its table, so its 60 bytes are counted here. The same
    // cursor then runs through groups, weapon names and status texts, which share one limit.
    std::uint32_t cursor = kKillTableBytes;
    OriginalCaptions captions;
    for (std::size_t g = 0; g < kCaptionGroups; ++g) {
        auto group = read_group(pe, kCaptionGroupSources[g], cursor);
        if (!group) return std::unexpected(group.error());
        captions.groups[g] = std::move(*group);
    }
    for (std::size_t w = 0; w < kCaptionWeaponNames; ++w) {
        // Name 0 has a fixed address of its own; the others are reached through pointers, so name
        // w uses pointer entry w - 1.
        std::uint32_t va = kCaptionWeaponNameZeroVa;
        if (w > 0) {
            const auto pointer = read_caption_pointer(pe, kCaptionWeaponNamePointers[w - 1], cursor);
            if (!pointer) return std::unexpected(pointer.error());
            va = *pointer;
        }
        auto name = read_status_name(pe, va, cursor);
        if (!name) return std::unexpected(name.error());
        captions.weapon_names[w] = std::move(*name);
    }
    for (std::size_t s = 0; s < kCaptionStatusTexts; ++s) {
        const StatusSource& source = kStatusSources[s];
        // An indirect source is tested first. Of the direct ones, an empty contract marks a text
        // read without a format check, and any other contract must match the conversions in the
        // text.
        auto text = source.pointer            ? read_status_text_at(pe, source.va, cursor)
                    : source.contract.empty() ? read_actor_status_text(pe, source.va, cursor)
                                              : read_status_format(pe, source.va, cursor, source.contract);
        if (!text) return std::unexpected(text.error());
        captions.status[s] = std::move(*text);
    }
    return captions;
}

[[nodiscard]] std::expected<std::optional<std::string>, std::string> root_caption_text(
    const std::optional<OriginalCaptions>& captions, std::uint8_t kind, std::uint8_t kill_count, std::uint8_t selector,
    std::optional<std::span<const std::uint8_t>> name) {
    // Kinds above 5 keep this default group.
    std::size_t group = 20;
    if (kind <= 4) {
        group = kind;
    } else if (kind == 5) {
        // Checked before the captions are looked at, so a bad kill count is an error even when no
        // captions were loaded.
        if (kill_count < 1 || kill_count > 15) return fail("Caption kill count must be in1..=15.");
        // Counts 1 to 15 land on groups 5 to 19, the order check_kill_table confirmed: 3 kills use
        // group 7.
        group = std::size_t{kill_count} + 4;
    }
    if (!captions) return std::nullopt;
    const std::vector<std::string>& texts = captions->groups[group];
    if (texts.empty()) return std::nullopt;
    // The selector wraps around the group: 7 with 3 texts picks text 1. The empty test above also
    // keeps this from dividing by zero.
    const std::string& caption = texts[selector % texts.size()];
    const auto takes_name = check_caption(caption);
    if (!takes_name) return std::unexpected(takes_name.error());

    std::string_view inserted;
    // Without a supplied name `inserted` stays empty, so "%s" simply vanishes from the result.
    if (*takes_name && name) {
        const auto bytes = *name;
        const auto window = bytes.first(std::min(bytes.size(), std::size_t{kCaptionReadBytes}));
        const auto nul = std::ranges::find(window, std::uint8_t{0});
        // The name ends at its first NUL within the window. When none is found there the whole
        // buffer counts as the name, and the length limit below decides whether it is accepted;
        // exactly 128 bytes still pass.
        const std::size_t length = nul == window.end() ? bytes.size() : static_cast<std::size_t>(nul - window.begin());
        if (length > kCaptionNameMaxBytes) return fail("Caption name exceeds its128-byte host bound.");
        // Views the caller's bytes without copying; they are copied when appended to `out` below.
        inserted = std::string_view(reinterpret_cast<const char*>(bytes.data()), length);
    }
    std::string out;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] != '%' || i + 1 == caption.size()) {
            out.push_back(caption[i]);
            continue;
        }
        const char next = caption[++i];
        // check_caption has already limited the letter to "s" or a second percent, so the other
        // branch stands for "%%" and writes one sign. "%s 100%%" with the name "Bo" becomes "Bo
        // 100%".
        if (next == 's')
            out.append(inserted);
        else
            out.push_back('%');
    }
    return out;
}

// Fills the format's conversions from `arguments` in order and appends the result to `out`,
// keeping what was there. "%s: %d" with "Gun" and 7 adds "Gun: 7". Too few, too many or wrongly
// typed arguments are errors.
[[nodiscard]] std::expected<void, std::string> format_actor_status(std::string& out, std::string_view format,
                                                                   std::span<const StatusArgument> arguments) {
    constexpr std::string_view kDiffers = "Actor status formatting argument differs from its contract.";
    constexpr std::string_view kUnconsumed = "Actor status formatting did not consume its arguments.";
    // An empty format is refused even when there are no arguments to consume.
    if (format.empty()) return fail(kUnconsumed);
    // The text is built apart and appended at the end, so a failure halfway leaves `out` as it
    // was.
    std::string text;
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            text.push_back(format[i]);
            continue;
        }
        if (i + 1 == format.size()) return fail("Actor status format ends with percent.");
        const char kind = format[++i];
        if (kind == '%') {
            text.push_back('%');
            continue;
        }
        if (next == arguments.size()) return fail(kDiffers);
        const StatusArgument& argument = arguments[next++];
        // Letter and stored type must agree: "%d" needs a number and "%s" a text, with no
        // conversion between them. Numbers are printed as unsigned.
        if (kind == 'd' && std::holds_alternative<std::uint32_t>(argument))
            text.append(std::to_string(std::get<std::uint32_t>(argument)));
        else if (kind == 's' && std::holds_alternative<std::string_view>(argument))
            text.append(std::get<std::string_view>(argument));
        else
            return fail(kDiffers);
    }
    // A leftover argument means the format has fewer conversions than the caller expected, so
    // nothing is appended.
    if (next != arguments.size()) return fail(kUnconsumed);
    out.append(text);
    return {};
}

}  // namespace kx::client::hotseat_match::resources
