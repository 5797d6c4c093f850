// The frontend executable reader: headers, sections and the resource tree.
#include "kx/client/frontend_menu/pe.hpp"

#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "kx/base/expected.hpp"

namespace kx::client::frontend_menu::pe {
namespace {

// Reads numbered and named resources out of a PE32 x86 file held in memory. PeImage::parse checks
// the headers and maps the resource directory to a byte range, and the later functions work on
// that range with offsets counted from its start. Two ways lead through the tree: direct lookups
// of one type, name and language, and a stricter walk that lists all resources of a type under a
// shared WalkBudget. Both end at a leaf whose address is turned into a view of the file, so the
// file's bytes must outlive the image and its results. An absent resource is often an empty
// result, while a malformed tree is an error.
constexpr std::string_view kUnsupportedFile = "Choose a supported original frontend data file.";
constexpr std::string_view kNotPe32X86 = "Original menu import supports PE32 x86 resources.";
constexpr std::string_view kBadSectionTable = "Unsupported original frontend section table.";
constexpr std::string_view kNoResourceDirectory = "Original frontend has no supported resource directory.";
constexpr std::string_view kResourceBound = "Original frontend resource directory exceeds its bound.";
constexpr std::string_view kRvaOverflow = "Original frontend RVA range overflows.";
constexpr std::string_view kAmbiguousMapping = "Ambiguous original frontend resource mapping.";
constexpr std::string_view kOutsideSections = "Original frontend resource is outside its file sections.";
constexpr std::string_view kLookupEntryBound = "Original frontend resource table exceeds its entry bound.";
constexpr std::string_view kLookupAmbiguous = "Ambiguous or malformed original frontend resource tree.";
constexpr std::string_view kNamesBound = "Original resource names exceed their bound.";
constexpr std::string_view kMalformedNamed = "Malformed original named resource.";
constexpr std::string_view kNameBound = "Original resource name exceeds its bound.";
constexpr std::string_view kAmbiguousNamed = "Ambiguous original default scheme resource.";
constexpr std::string_view kSchemePrecedes = "Default scheme precedes resources.";
constexpr std::string_view kCyclic = "Cyclic frontend resource directory.";
constexpr std::string_view kWalkEntryBound = "Frontend resource directory exceeds its entry bound.";
constexpr std::string_view kWalkTotalEntries = "Frontend resource tree exceeds its total entry bound.";
constexpr std::string_view kInvalidId = "Invalid frontend resource ID or LANGID.";
constexpr std::string_view kNamedPartition = "Malformed named frontend resource partition.";
constexpr std::string_view kWalkNamesTotal = "Frontend resource names exceed their total bound.";
constexpr std::string_view kWalkNameBound = "Frontend resource name exceeds its bound.";
constexpr std::string_view kWalkNameUtf16 = "Frontend resource name contains invalid UTF16.";
constexpr std::string_view kWalkNameNul = "Frontend resource name has an embedded terminator.";
constexpr std::string_view kWalkMalformed = "Duplicate, cyclic or malformed frontend resource tree.";
constexpr std::string_view kExpectedNumbered = "Expected numbered frontend resource IDs.";
constexpr std::string_view kNoLanguages = "Frontend resource has no language leaves.";
constexpr std::string_view kExpectedLangid = "Expected a numeric frontend LANGID.";
constexpr std::string_view kReservedWord = "Frontend resource leaf has a nonzero reserved word.";
constexpr std::string_view kPayloadTotal = "Frontend resource payloads exceed their total bound.";
constexpr std::string_view kStringBlockRange = "Frontend string-table block must be in1..=4096.";
// In both words of a directory entry the high bit is a flag: in the first it marks a name instead
// of a number, in the second a subdirectory instead of a leaf. The low 31 bits are then an offset
// into the resource range.
constexpr std::uint32_t kHighBit = 0x8000'0000u;
constexpr std::uint32_t kLowBits = 0x7FFF'FFFFu;

using kx::fail;

std::string missing_resource(std::uint32_t number) {
    return fmt::format("Missing original frontend resource {}.", number);
}

// The size is the section's raw size and not its virtual size, so an address counts as inside only
// where the file holds bytes for it.
struct SectionBounds {
    std::uint32_t virtual_address = 0;
    std::uint32_t raw_size = 0;
};

[[nodiscard]] std::expected<SectionBounds, std::string> section_bounds(const PeImage& image, std::size_t index) {
    // A section header is 40 bytes, with the virtual address at 12 and the raw size at 16. Header
    // 2 of a table at 376 starts at 456.
    const std::size_t header = image.section_table + 40 * index;
    auto va = read_u32(image.file, header + 12);
    if (!va) return std::unexpected(std::move(va.error()));
    auto raw = read_u32(image.file, header + 16);
    if (!raw) return std::unexpected(std::move(raw.error()));
    return SectionBounds{*va, *raw};
}

// Both counts come from 16-bit fields, so their sum is at most 131070 and cannot overflow 32 bits.
struct EntryCounts {
    std::uint32_t named = 0;
    std::uint32_t ids = 0;
    std::uint32_t total() const { return named + ids; }
};

[[nodiscard]] std::expected<EntryCounts, std::string> entry_counts(Bytes resources, std::uint32_t directory) {
    // The two counts close the 16-byte directory header, which is why the entries are read from
    // directory + 16 elsewhere.
    auto named = read_u16(resources, std::size_t{directory} + 12);
    if (!named) return std::unexpected(std::move(named.error()));
    auto ids = read_u16(resources, std::size_t{directory} + 14);
    if (!ids) return std::unexpected(std::move(ids.error()));
    return EntryCounts{*named, *ids};
}

struct RawEntry {
    std::uint32_t first = 0;
    std::uint32_t second = 0;
};

// There is no range check here: the caller must first have taken 8 bytes for each entry. The words
// are little-endian, so 10 00 00 00 18 00 00 80 gives first 16 and second 0x80000018, a
// subdirectory at offset 0x18.
RawEntry raw_entry(Bytes entries, std::size_t index) {
    const auto word = [&](std::size_t at) {
        return static_cast<std::uint32_t>(entries[at]) | (static_cast<std::uint32_t>(entries[at + 1]) << 8) |
               (static_cast<std::uint32_t>(entries[at + 2]) << 16) |
               (static_cast<std::uint32_t>(entries[at + 3]) << 24);
    };
    return {word(8 * index), word(8 * index + 4)};
}

// The name units of a named entry at `offset` (count first), with the given bound.
[[nodiscard]] std::expected<Bytes, std::string> name_units(Bytes resources, std::uint32_t offset, std::uint32_t bound,
                                                           std::string_view bound_text) {
    auto count = read_u16(resources, offset);
    if (!count) return std::unexpected(std::move(count.error()));
    // The count is in UTF-16 units, not bytes. A count of 3 at offset 0x100 yields the 6 bytes
    // from 0x102.
    if (*count > bound) return fail(bound_text);
    return take_bytes(resources, std::size_t{offset} + 2, std::size_t{*count} * 2);
}

}  // namespace

std::expected<PeImage, std::string> PeImage::parse(Bytes file) {
    if (file.size() < 2 || file.size() > kMaxFileBytes || file[0] != 'M' || file[1] != 'Z')
        return fail(kUnsupportedFile);
    // The 64 bytes are the DOS header, whose last four bytes, at 60, hold the offset of the PE
    // signature.
    if (file.size() < 64) return fail(kTruncatedText);
    auto lfanew = read_u32(file, 60);
    if (!lfanew) return std::unexpected(std::move(lfanew.error()));
    const std::size_t nt = *lfanew;
    if (nt + 4 > file.size()) return fail(kTruncatedText);
    if (file[nt] != 'P' || file[nt + 1] != 'E' || file[nt + 2] != 0 || file[nt + 3] != 0) return fail(kNotPe32X86);
    if (nt + 6 > file.size()) return fail(kTruncatedText);
    auto machine = read_u16(file, nt + 4);
    if (!machine) return std::unexpected(std::move(machine.error()));
    if (*machine != 0x014C) return fail(kNotPe32X86);
    auto sections = read_u16(file, nt + 6);
    if (!sections) return std::unexpected(std::move(sections.error()));
    auto optional_size = read_u16(file, nt + 20);
    if (!optional_size) return std::unexpected(std::move(optional_size.error()));
    // The resource directory's address and size lie at 112 to 119 of the optional header, so 120
    // bytes is the least that can hold them.
    if (*sections == 0 || *sections > kMaxSections || *optional_size < 120) return fail(kBadSectionTable);

    auto optional = take_bytes(file, nt + 24, *optional_size);
    if (!optional) return std::unexpected(std::move(optional.error()));
    auto magic = read_u16(*optional, 0);
    if (!magic) return std::unexpected(std::move(magic.error()));
    auto directories = read_u32(*optional, 92);
    if (!directories) return std::unexpected(std::move(directories.error()));
    // 0x010B marks PE32, whose directory table starts at 96. The resource entry is number 2, at 96
    // + 2 * 8 = 112, so at least three directories must be declared.
    if (*magic != 0x010B || *directories < 3) return fail(kNoResourceDirectory);
    auto rva = read_u32(*optional, 112);
    if (!rva) return std::unexpected(std::move(rva.error()));
    auto size = read_u32(*optional, 116);
    if (!size) return std::unexpected(std::move(size.error()));
    if (*size == 0 || *size > kMaxResourceBytes) return fail(kResourceBound);

    PeImage image;
    image.file = file;
    // The section table follows the optional header directly. With the signature at 128 and an
    // optional header of 224 bytes it starts at 128 + 24 + 224 = 376.
    image.section_table = nt + 24 + *optional_size;
    image.section_count = *sections;
    if (auto table = take_bytes(file, image.section_table, std::size_t{*sections} * 40); !table)
        return std::unexpected(std::move(table.error()));
    image.resource_rva = *rva;
    // map_rva_range reads the file, section_table and section_count members, so these must be set
    // before this call. The whole declared resource range has to lie in one section.
    auto resources = image.map_rva_range(*rva, *size);
    if (!resources) return std::unexpected(std::move(resources.error()));
    image.resources = *resources;
    return image;
}

std::expected<Bytes, std::string> PeImage::map_rva_range(std::uint32_t rva, std::uint32_t size) const {
    // The sum is taken in 64 bits so that it cannot wrap. An end of exactly 2^32 is still allowed.
    const std::uint64_t end = std::uint64_t{rva} + size;
    if (end > (std::uint64_t{1} << 32)) return fail(kRvaOverflow);
    std::optional<std::uint64_t> position;
    // The loop does not stop at the first match, because a second section holding the same range
    // makes the mapping ambiguous and must be refused.
    for (std::size_t k = 0; k < section_count; ++k) {
        auto section = section_bounds(*this, k);
        if (!section) return std::unexpected(std::move(section.error()));
        const bool holds =
            section->virtual_address <= rva && end <= std::uint64_t{section->virtual_address} + section->raw_size;
        if (!holds) continue;
        if (position) return fail(kAmbiguousMapping);
        auto pointer = read_u32(file, section_table + 40 * k + 20);
        if (!pointer) return std::unexpected(std::move(pointer.error()));
        // For a section at 0x1000 with raw size 0x200 and file pointer 0x400, address 0x1010 with
        // size 0x20 ends at 0x1030, inside 0x1200, and maps to file offset 0x410.
        const std::uint64_t at = std::uint64_t{*pointer} + (rva - section->virtual_address);
        if (at + size > file.size()) return fail(kTruncatedText);
        position = at;
    }
    if (!position) return fail(kOutsideSections);
    return file.subspan(static_cast<std::size_t>(*position), size);
}

// An empty result means that no section holds the first byte of the buffer. Once a section does,
// all 8 bytes must map, so a buffer that runs past the section's end is an error and not an empty
// result.
std::expected<std::optional<Bytes>, std::string> PeImage::unit_buffer_extent() const {
    for (std::size_t k = 0; k < section_count; ++k) {
        auto section = section_bounds(*this, k);
        if (!section) return std::unexpected(std::move(section.error()));
        if (section->virtual_address <= kUnitBufferRva &&
            kUnitBufferRva < std::uint64_t{section->virtual_address} + section->raw_size) {
            auto bytes = map_rva_range(kUnitBufferRva, 8);
            if (!bytes) return std::unexpected(std::move(bytes.error()));
            return std::optional<Bytes>(*bytes);
        }
    }
    return std::optional<Bytes>();
}

// Finds one number in a directory and returns its child offset without the flag bit, or empty when
// the number is absent. Callers choose the expected child kind: directories for types and names,
// leaves for languages.
[[nodiscard]] std::expected<std::optional<std::uint32_t>, std::string> find_resource_entry(Bytes resources,
                                                                                           std::uint32_t directory,
                                                                                           std::uint32_t id,
                                                                                           Child want) {
    auto counts = entry_counts(resources, directory);
    if (!counts) return std::unexpected(std::move(counts.error()));
    if (counts->total() > kMaxDirectoryEntries) return fail(kLookupEntryBound);
    auto entries = take_bytes(resources, std::size_t{directory} + 16, std::size_t{counts->total()} * 8);
    if (!entries) return std::unexpected(std::move(entries.error()));
    std::optional<std::uint32_t> found;
    for (std::size_t k = 0; k < counts->total(); ++k) {
        const RawEntry entry = raw_entry(*entries, k);
        // A named entry has the high bit set in its first word, so it cannot equal the 16-bit
        // numbers passed by the callers here.
        if (entry.first != id) continue;
        const Child kind = (entry.second & kHighBit) ? Child::Directory : Child::Leaf;
        // The scan goes on after a match to catch a repeated number. A duplicate, or a child of
        // the other kind, is refused instead of taking the first.
        if (kind != want || found) return fail(kLookupAmbiguous);
        found = entry.second & kLowBits;
    }
    return found;
}

[[nodiscard]] std::expected<std::optional<std::uint32_t>, std::string> first_language_leaf(Bytes resources,
                                                                                           std::uint32_t directory) {
    auto counts = entry_counts(resources, directory);
    if (!counts) return std::unexpected(std::move(counts.error()));
    if (counts->total() == 0) return std::optional<std::uint32_t>();
    // Offset 20 is the second word of the first entry: 16 bytes of header plus 4. The language
    // number before it is not looked at, so whichever language is listed first is taken.
    auto second = read_u32(resources, std::size_t{directory} + 20);
    if (!second) return std::unexpected(std::move(second.error()));
    if (*second & kHighBit) return fail(kLookupAmbiguous);
    return std::optional<std::uint32_t>(*second);
}

// The leaf offset counts from the start of the resources, but the address stored in the leaf is
// relative to the image. With resources at 0x5000, an address of 0x5120 and size 0x40 give the
// bytes 0x120 to 0x15F. Data outside the resource range is refused, and precedes is the caller's
// text for an address before it.
[[nodiscard]] std::expected<Bytes, std::string> resource_leaf_bytes(const PeImage& image, std::uint32_t leaf,
                                                                    std::string_view precedes) {
    auto rva = read_u32(image.resources, leaf);
    if (!rva) return std::unexpected(std::move(rva.error()));
    auto size = read_u32(image.resources, std::size_t{leaf} + 4);
    if (!size) return std::unexpected(std::move(size.error()));
    // This must come before the subtraction, which is unsigned and would wrap for a smaller
    // address.
    if (*rva < image.resource_rva) return fail(precedes);
    const std::uint64_t start = *rva - image.resource_rva;
    if (start + *size > image.resources.size()) return fail(kTruncatedText);
    return image.resources.subspan(static_cast<std::size_t>(start), *size);
}

// An absent name is an empty result, but a name that exists without the requested language is an
// error. resource_data_range treats that second case as empty, so the two are not interchangeable.
[[nodiscard]] Found read_numbered_resource(const PeImage& image, std::uint32_t type_directory, std::uint16_t name,
                                           std::uint16_t language, std::string_view precedes) {
    auto name_directory = find_resource_entry(image.resources, type_directory, name, Child::Directory);
    if (!name_directory) return std::unexpected(std::move(name_directory.error()));
    if (!*name_directory) return std::optional<Bytes>();
    auto leaf = find_resource_entry(image.resources, **name_directory, language, Child::Leaf);
    if (!leaf) return std::unexpected(std::move(leaf.error()));
    if (!*leaf) return std::unexpected(missing_resource(language));
    auto bytes = resource_leaf_bytes(image, **leaf, precedes);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    return std::optional<Bytes>(*bytes);
}

[[nodiscard]] Found read_typed_resource(const PeImage& image, std::uint16_t type, std::uint16_t name,
                                        std::uint16_t language, std::string_view precedes) {
    auto type_directory = find_resource_entry(image.resources, 0, type, Child::Directory);
    if (!type_directory) return std::unexpected(std::move(type_directory.error()));
    if (!*type_directory) return std::optional<Bytes>();
    return read_numbered_resource(image, **type_directory, name, language, precedes);
}

[[nodiscard]] Found read_menu_bitmap(const PeImage& image, std::uint16_t name) {
    auto type_directory = find_resource_entry(image.resources, 0, kTypeBitmap, Child::Directory);
    if (!type_directory) return std::unexpected(std::move(type_directory.error()));
    // Here an absent bitmap type is an error, while read_typed_resource reports an absent type as
    // empty. A bitmap number missing under an existing type still comes back empty.
    if (!*type_directory) return std::unexpected(missing_resource(kTypeBitmap));
    return read_numbered_resource(image, **type_directory, name, kEnglishUk, kBitmapPrecedes);
}

// Looks up a type by name among the root's named entries, which stand before the numbered ones.
// type_name must hold UTF-16LE bytes as made by type_name_bytes, and the comparison is exact, so
// case matters.
[[nodiscard]] Found read_named_type_resource(const PeImage& image, Bytes type_name, std::uint16_t name) {
    const Bytes resources = image.resources;
    if (resources.size() < 14) return fail(kTruncatedText);
    auto named = read_u16(resources, 12);
    if (!named) return std::unexpected(std::move(named.error()));
    if (*named > kMaxDirectoryEntries) return fail(kNamesBound);
    auto entries = take_bytes(resources, 16, std::size_t{*named} * 8);
    if (!entries) return std::unexpected(std::move(entries.error()));
    std::optional<std::uint32_t> matched;
    for (std::size_t k = 0; k < *named; ++k) {
        const RawEntry entry = raw_entry(*entries, k);
        // An entry inside the named part whose first word lacks the name flag contradicts the
        // directory's own count, so the lookup stops.
        if (!(entry.first & kHighBit)) return fail(kMalformedNamed);
        auto units = name_units(resources, entry.first & kLowBits, 256, kNameBound);
        if (!units) return std::unexpected(std::move(units.error()));
        if (!std::ranges::equal(*units, type_name)) continue;
        // The same name twice, or a type entry that points to a leaf, is refused. As in
        // find_resource_entry, the loop continues after a match so that a repeat is seen.
        if (matched || !(entry.second & kHighBit)) return fail(kAmbiguousNamed);
        matched = entry.second & kLowBits;
    }
    if (!matched) return std::optional<Bytes>();
    return read_numbered_resource(image, *matched, name, kEnglishUk, kSchemePrecedes);
}

[[nodiscard]] Found resource_data_range(const PeImage& image, std::uint16_t type, std::uint16_t name,
                                        std::optional<std::uint16_t> language) {
    auto type_directory = find_resource_entry(image.resources, 0, type, Child::Directory);
    if (!type_directory) return std::unexpected(std::move(type_directory.error()));
    if (!*type_directory) return std::optional<Bytes>();
    auto name_directory = find_resource_entry(image.resources, **type_directory, name, Child::Directory);
    if (!name_directory) return std::unexpected(std::move(name_directory.error()));
    if (!*name_directory) return std::optional<Bytes>();
    // With a language given, that language must match; without one, the first listed leaf is used.
    // Either way no leaf gives an empty result.
    auto leaf = language ? find_resource_entry(image.resources, **name_directory, *language, Child::Leaf)
                         : first_language_leaf(image.resources, **name_directory);
    if (!leaf) return std::unexpected(std::move(leaf.error()));
    if (!*leaf) return std::optional<Bytes>();
    auto bytes = resource_leaf_bytes(image, **leaf, kResourcePrecedes);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    return std::optional<Bytes>(*bytes);
}

// Reads one directory of the walk and checks each entry before returning its key and child offset.
// above lists the offsets of the directories on the path from the root, and budget carries the
// totals from one call to the next.
[[nodiscard]] std::expected<DirectoryEntries, std::string> read_resource_directory(Bytes resources,
                                                                                   std::uint32_t directory, Child want,
                                                                                   std::span<const std::uint32_t> above,
                                                                                   WalkBudget& budget) {
    // The tree has three levels of directories: the root has none above it, a type has one and a
    // name has two. A third ancestor means the tree is too deep, and an offset already on the path
    // means a loop.
    if (above.size() > 2 || std::ranges::find(above, directory) != above.end()) return fail(kCyclic);
    auto counts = entry_counts(resources, directory);
    if (!counts) return std::unexpected(std::move(counts.error()));
    if (counts->total() > kMaxDirectoryEntries) return fail(kWalkEntryBound);
    // The entries are charged to the shared total before they are taken or stored, so many
    // directories that are each within bounds can still exceed the limit together.
    budget.entries += counts->total();
    if (budget.entries > kWalkMaxEntries) return fail(kWalkTotalEntries);
    auto entries = take_bytes(resources, std::size_t{directory} + 16, std::size_t{counts->total()} * 8);
    if (!entries) return std::unexpected(std::move(entries.error()));

    DirectoryEntries out;
    out.reserve(counts->total());
    std::set<ResourceKey> seen;
    for (std::size_t k = 0; k < counts->total(); ++k) {
        const RawEntry entry = raw_entry(*entries, k);
        ResourceKey key;
        if (!(entry.first & kHighBit)) {
            // Named entries must fill the first part of the directory and numbers the rest. With
            // two named entries, a number at position 0 or 1 is refused, and so is one above
            // 0xFFFF, which would lose bits in the cast below.
            if (k < counts->named || entry.first > 0xFFFF) return fail(kInvalidId);
            key = ResourceKey::id(static_cast<std::uint16_t>(entry.first));
        } else {
            if (k >= counts->named) return fail(kNamedPartition);
            const std::uint32_t offset = entry.first & kLowBits;
            auto count = read_u16(resources, offset);
            if (!count) return std::unexpected(std::move(count.error()));
            // Name lengths add up over the whole walk, and the total is checked before the name's
            // bytes are taken and decoded. The next check limits a single name to 1 to 256 units.
            budget.name_units += *count;
            if (budget.name_units > kWalkMaxNameUnits) return fail(kWalkNamesTotal);
            if (*count == 0 || *count > 256) return fail(kWalkNameBound);
            auto units = take_bytes(resources, std::size_t{offset} + 2, std::size_t{*count} * 2);
            if (!units) return std::unexpected(std::move(units.error()));
            auto text = decode_utf16le(*units);
            if (!text) return fail(kWalkNameUtf16);
            if (text->find('\0') != std::string::npos) return fail(kWalkNameNul);
            key = ResourceKey::name(std::move(*text));
        }
        // Keys must be unique within one directory. The key is copied into the set here, as it is
        // moved into the result further down.
        if (!seen.insert(key).second) return fail(kWalkMalformed);
        const std::uint32_t child = entry.second & kLowBits;
        const Child kind = (entry.second & kHighBit) ? Child::Directory : Child::Leaf;
        // A child may not point to its own directory or to one above it, which keeps the walk from
        // returning to a directory on its path. The test covers leaves as well as subdirectories.
        if (kind != want || child == directory || std::ranges::find(above, child) != above.end())
            return fail(kWalkMalformed);
        out.emplace_back(std::move(key), child);
    }
    return out;
}

[[nodiscard]] std::expected<std::vector<LanguageResource>, std::string> collect_language_resources(
    const PeImage& image, const ResourceKey& type) {
    const Bytes resources = image.resources;
    // One budget serves the root, the type and all its names, so the limits hold for the walk as a
    // whole.
    WalkBudget budget;
    // The complete root is validated even though one type is wanted, so a malformed entry for
    // another type also fails this call. A type that is simply absent gives an empty list.
    auto root = read_resource_directory(resources, 0, Child::Directory, {}, budget);
    if (!root) return std::unexpected(std::move(root.error()));
    const auto type_entry = std::ranges::find(*root, type, &DirectoryEntries::value_type::first);
    if (type_entry == root->end()) return std::vector<LanguageResource>();
    const std::uint32_t type_directory = type_entry->second;
    const std::uint32_t root_above[] = {0};
    auto names = read_resource_directory(resources, type_directory, Child::Directory, root_above, budget);
    if (!names) return std::unexpected(std::move(names.error()));

    std::vector<LanguageResource> out;
    for (const auto& [name_key, name_directory] : *names) {
        // The result stores names and languages as 16-bit numbers. Refusing text keys here and
        // below is what allows the std::get calls at the end of the loop.
        if (name_key.is_name()) return fail(kExpectedNumbered);
        const std::uint32_t name_above[] = {0, type_directory};
        auto languages = read_resource_directory(resources, name_directory, Child::Leaf, name_above, budget);
        if (!languages) return std::unexpected(std::move(languages.error()));
        if (languages->empty()) return fail(kNoLanguages);
        for (const auto& [language_key, leaf] : *languages) {
            if (language_key.is_name()) return fail(kExpectedLangid);
            // All 16 bytes of the data entry are taken at once, so the reads at 0, 4 and 12 fall
            // inside it and their results are used without a check.
            auto entry = take_bytes(resources, leaf, 16);
            if (!entry) return std::unexpected(std::move(entry.error()));
            const std::uint32_t rva = *read_u32(*entry, 0);
            const std::uint32_t size = *read_u32(*entry, 4);
            if (*read_u32(*entry, 12) != 0) return fail(kReservedWord);
            // The declared size is charged for each leaf, so leaves that share the same bytes
            // count every time.
            budget.payload += size;
            if (budget.payload > kWalkMaxPayload) return fail(kPayloadTotal);
            if (rva < image.resource_rva) return fail(kResourcePrecedes);
            const std::uint64_t start = rva - image.resource_rva;
            if (start + size > resources.size()) return fail(kTruncatedText);
            // The stored range is a view into the resources and copies nothing.
            out.push_back({resources.subspan(static_cast<std::size_t>(start), size),
                           std::get<std::uint16_t>(name_key.value), std::get<std::uint16_t>(language_key.value)});
        }
    }
    return out;
}

[[nodiscard]] std::expected<std::vector<LanguageResource>, std::string> read_string_table_blocks(const PeImage& image) {
    auto blocks = collect_language_resources(image, ResourceKey::id(kTypeStringTable));
    if (!blocks) return std::unexpected(std::move(blocks.error()));
    for (const LanguageResource& block : *blocks)
        if (block.name == 0 || block.name > 4'096) return fail(kStringBlockRange);
    return blocks;
}

// Builds the UTF-16LE form that read_named_type_resource compares with, without a count or
// terminator: "AB" becomes 41 00 42 00. The zero high byte is right for ASCII input only.
std::vector<std::uint8_t> type_name_bytes(std::string_view ascii) {
    std::vector<std::uint8_t> out;
    for (char c : ascii) {
        out.push_back(static_cast<std::uint8_t>(c));
        out.push_back(0);
    }
    return out;
}

}  // namespace kx::client::frontend_menu::pe
