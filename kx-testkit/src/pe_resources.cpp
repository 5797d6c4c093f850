// PE resource sections and the resource formats inside them.
#include "kx/testkit/pe_resources.hpp"

#include <algorithm>
#include <map>

namespace kx::testkit {
namespace {

void u16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    // Low byte first: every integer in this file is written little-endian, whatever the host's
    // byte order.
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}
// Overwrites four bytes that must already exist, because nothing here grows the vector. It fills
// in values that are known only after the surrounding bytes have been written.
void put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) out[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(v >> (8 * k));
}
// Alignment counts from the start of the vector, so it equals alignment in the section or template
// only while that vector holds nothing else in front.
void pad(std::vector<std::uint8_t>& out, std::size_t alignment) {
    while (out.size() % alignment) out.push_back(0);
}
// Writes bare code units. Callers add the length prefix or the terminating zero, depending on the
// format.
void text16(std::vector<std::uint8_t>& out, const std::u16string& text) {
    for (char16_t c : text) u16(out, static_cast<std::uint16_t>(c));
}

// Named types sort before numbered ones, as in the directory.
struct TypeOrder {
    bool operator()(const std::variant<std::uint16_t, std::u16string>& a,
                    const std::variant<std::uint16_t, std::u16string>& b) const {
        // Index 1 is the string alternative, so the larger index sorts first. Types 3, u"PNG" and
        // 14 come out as u"PNG", 3, 14.
        if (a.index() != b.index()) return a.index() > b.index();
        return a < b;
    }
};

// DIB rows are padded to whole 32-bit words: 5 pixels at 4 bits make 20 bits, hence 4 bytes, and
// 33 pixels at 1 bit make 8 bytes. Widening the width first keeps the product out of 32-bit
// overflow.
std::size_t row_stride(std::uint32_t width, std::uint32_t bits) { return ((std::size_t{width} * bits + 31) / 32) * 4; }

}  // namespace

// Works in two passes over the same sorted tree. The first assigns an offset to each directory,
// string and data entry; the second writes them in that order. Parents refer to children further
// on, so the offsets must be known beforehand, and a change to the layout of one pass has to be
// mirrored in the other.
std::vector<std::uint8_t> resource_section(std::span<const PeResource> resources, std::uint32_t section_rva) {
    using Languages = std::map<std::uint16_t, const PeResource*>;
    using Names = std::map<std::uint16_t, Languages>;
    std::map<std::variant<std::uint16_t, std::u16string>, Names, TypeOrder> tree;
    // The tree holds pointers into the caller's span. Two resources with equal type, name and
    // language share one slot, and the later one replaces the earlier.
    for (const PeResource& r : resources) tree[r.type][r.name][r.language] = &r;

    // Directory offsets: the root, then each type, each name.
    const auto directory_size = [](std::size_t entries) { return 16 + 8 * entries; };
    // With one numbered type, one name and one language, the root takes 24 bytes, the type
    // directory starts at 24, the name directory at 48, the data entry at 72 and the data at 88.
    std::size_t at = directory_size(tree.size());
    // Keying by address works because map nodes stay put and the tree is not modified after it is
    // filled.
    std::map<const Names*, std::size_t> type_at;
    std::map<const Languages*, std::size_t> name_at;
    for (const auto& [type, names] : tree) {
        type_at[&names] = at;
        at += directory_size(names.size());
    }
    for (const auto& [type, names] : tree)
        for (const auto& [name, languages] : names) {
            name_at[&languages] = at;
            at += directory_size(languages.size());
        }
    std::map<const std::u16string*, std::size_t> string_at;
    for (const auto& [type, names] : tree)
        if (auto* text = std::get_if<std::u16string>(&type)) {
            string_at[text] = at;
            at += 2 + 2 * text->size();
        }
    // Must round exactly as the pad to 4 does in the writing pass, or the data entry offsets would
    // be off after an odd-length type name.
    at = (at + 3) & ~std::size_t{3};
    std::map<const PeResource*, std::size_t> entry_at;
    for (const auto& [type, names] : tree)
        for (const auto& [name, languages] : names)
            for (const auto& [language, resource] : languages) {
                entry_at[resource] = at;
                at += 16;
            }

    std::vector<std::uint8_t> out;
    // A directory header is 16 bytes: flags, timestamp and version, all zero here, then the count
    // of named entries and the count of numbered ones. The entries must follow in that order.
    const auto directory = [&](std::uint16_t named, std::uint16_t ids) {
        u32(out, 0);
        u32(out, 0);
        u16(out, 0);
        u16(out, 0);
        u16(out, named);
        u16(out, ids);
    };
    const auto named_types =
        static_cast<std::uint16_t>(std::ranges::count_if(tree, [](const auto& t) { return t.first.index() == 1; }));
    directory(named_types, static_cast<std::uint16_t>(tree.size() - named_types));
    for (const auto& [type, names] : tree) {
        // The high bit of the first word says that the rest is the offset of a string rather than
        // a number.
        if (auto* text = std::get_if<std::u16string>(&type))
            u32(out, 0x8000'0000u | static_cast<std::uint32_t>(string_at[text]));
        else
            u32(out, std::get<std::uint16_t>(type));
        // In the second word the high bit marks a subdirectory. The language level below leaves it
        // clear, because its offsets lead to data entries.
        u32(out, 0x8000'0000u | static_cast<std::uint32_t>(type_at[&names]));
    }
    for (const auto& [type, names] : tree) {
        directory(0, static_cast<std::uint16_t>(names.size()));
        for (const auto& [name, languages] : names) {
            u32(out, name);
            u32(out, 0x8000'0000u | static_cast<std::uint32_t>(name_at[&languages]));
        }
    }
    for (const auto& [type, names] : tree)
        for (const auto& [name, languages] : names) {
            directory(0, static_cast<std::uint16_t>(languages.size()));
            for (const auto& [language, resource] : languages) {
                u32(out, language);
                u32(out, static_cast<std::uint32_t>(entry_at[resource]));
            }
        }
    for (const auto& [type, names] : tree)
        if (auto* text = std::get_if<std::u16string>(&type)) {
            // The length counts UTF-16 units and no terminator follows, which matches the 2 + 2 *
            // size bytes set aside in the first pass.
            u16(out, static_cast<std::uint16_t>(text->size()));
            text16(out, *text);
        }
    pad(out, 4);
    // Zeroed room for the data entries, patched below once each position is known. The word at
    // offset 8 of an entry, the code page, stays zero.
    out.resize(out.size() + 16 * entry_at.size(), 0);
    // This map is ordered by address, so the data blocks follow the order of the input span, not
    // that of the tree. Each block finds its own entry through the stored offset.
    for (const auto& [resource, offset] : entry_at) {
        pad(out, 8);
        // Data entries hold an RVA, unlike the directory offsets, which count from the section
        // start. At section RVA 0x3000, data at offset 88 is recorded as 0x3058.
        put32(out, offset, section_rva + static_cast<std::uint32_t>(out.size()));
        put32(out, offset + 4, static_cast<std::uint32_t>(resource->data.size()));
        put32(out, offset + 12, resource->reserved);
        out.insert(out.end(), resource->data.begin(), resource->data.end());
    }
    return out;
}

PeSpec resource_program(std::span<const PeResource> resources, std::uint32_t section_rva) {
    PeSpec spec;
    std::vector<std::uint8_t> section = resource_section(resources, section_rva);
    // Taken before the vector is moved into the section list, since the size is needed again
    // below.
    const auto size = static_cast<std::uint32_t>(section.size());
    spec.sections.push_back({section_rva, size, kResourceSectionFileOffset, std::move(section)});
    spec.rva_count = 16;
    spec.resource_rva = section_rva;
    spec.resource_size = size;
    // Rounds the section up to whole 4 KiB pages: RVA 0x1000 with 0x58 bytes gives 0x2000, and a
    // size of exactly 0x1000 adds no further page.
    spec.size_of_image = section_rva + ((size + 0xFFF) & ~0xFFFu);
    return spec;
}

// Indices are given top row first, width * height of them, whichever way the rows are stored.
// Palette entries are written as supplied, without checking their number against the bit depth.
std::vector<std::uint8_t> write_dib(const DibSpec& spec) {
    std::vector<std::uint8_t> out;
    const std::size_t stride = row_stride(spec.width, spec.bits);
    const std::size_t pixel_bytes = stride * spec.height;
    u32(out, 40);
    u32(out, spec.width);
    // A negative height marks rows stored from the top. Height 2 is then written as 0xFFFFFFFE.
    u32(out, spec.top_down ? static_cast<std::uint32_t>(-static_cast<std::int64_t>(spec.height)) : spec.height);
    u16(out, 1);
    u16(out, spec.bits);
    u32(out, 0);
    // An explicit image size changes the header field alone; the pixel rows written below keep
    // their computed size.
    u32(out, spec.image_size.value_or(static_cast<std::uint32_t>(pixel_bytes)));
    u32(out, 2835);
    u32(out, 2835);
    u32(out, spec.colours_used);
    u32(out, 0);
    for (const Rgb& c : spec.palette) {
        // Palette entries are stored blue, green, red and a zero byte, the reverse of the RGB
        // input.
        out.push_back(c[2]);
        out.push_back(c[1]);
        out.push_back(c[0]);
        out.push_back(0);
    }
    const std::size_t rows = out.size();
    out.resize(rows + pixel_bytes, 0);
    for (std::uint32_t r = 0; r < spec.height; ++r) {
        // Bottom-up storage puts row 0 of a 3-row picture in slot 2.
        const std::size_t stored = spec.top_down ? r : spec.height - 1 - r;
        std::uint8_t* row = out.data() + rows + stored * stride;
        for (std::uint32_t x = 0; x < spec.width; ++x) {
            const std::uint8_t index = spec.indices[std::size_t{r} * spec.width + x];
            if (spec.bits == 8) {
                row[x] = index;
            } else if (spec.bits == 4) {
                // The left pixel of a pair takes the high nibble, so indices 3 and 10 become 0x3A.
                // The OR relies on the rows having been zeroed by the resize.
                row[x / 2] |= static_cast<std::uint8_t>(x % 2 == 0 ? index << 4 : index & 0x0F);
            } else {
                row[x / 8] |= static_cast<std::uint8_t>((index & 1) << (7 - x % 8));
            }
        }
    }
    return out;
}

std::vector<std::uint8_t> sample_bitmap(std::uint32_t width, std::uint32_t height, std::uint8_t seed,
                                        std::uint16_t bits) {
    DibSpec spec;
    spec.width = width;
    spec.height = height;
    spec.bits = bits;
    const std::uint32_t colours = 1u << bits;
    for (std::uint32_t k = 0; k < colours; ++k)
        spec.palette.push_back({static_cast<std::uint8_t>(k * 37 + seed), static_cast<std::uint8_t>(k * 11),
                                static_cast<std::uint8_t>(255 - k)});
    spec.indices.resize(std::size_t{width} * height);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            const bool band = ((x + y) / 8) % 4 == 0;
            // Diagonal stripes 8 pixels wide, repeating every 32, lie over four horizontal bands.
            // The remainder keeps each index inside the palette at 1, 4 or 8 bits.
            spec.indices[std::size_t{y} * width + x] =
                static_cast<std::uint8_t>((band ? seed + 1 : seed + y * 4 / std::max(height, 1u)) % colours);
        }
    return write_dib(spec);
}

std::vector<std::uint8_t> sample_paper_bitmap(std::uint32_t width, std::uint32_t height) {
    DibSpec spec;
    spec.width = width;
    spec.height = height;
    spec.bits = 8;
    // Six cream tones, from (248,242,226) down to (238,232,211), repeated.
    for (std::uint32_t k = 0; k < 256; ++k) {
        const auto step = static_cast<std::uint8_t>(k % 6);
        spec.palette.push_back({static_cast<std::uint8_t>(248 - 2 * step), static_cast<std::uint8_t>(242 - 2 * step),
                                static_cast<std::uint8_t>(226 - 3 * step)});
    }
    spec.indices.resize(std::size_t{width} * height);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            const bool band = ((x + y) / 8) % 4 == 0;
            // The stripes use tone 5, the darkest, and the bands between them tones 0 to 3.
            spec.indices[std::size_t{y} * width + x] =
                static_cast<std::uint8_t>(band ? 5 : y * 4 / std::max(height, 1u));
        }
    return write_dib(spec);
}

// An icon image is a DIB whose colour rows are followed by a 1-bit mask, with both counted in the
// header's height. The mask needs width * height entries, top row first.
std::vector<std::uint8_t> write_icon(const DibSpec& colour, const std::vector<bool>& mask) {
    DibSpec doubled = colour;
    doubled.image_size = static_cast<std::uint32_t>(row_stride(colour.width, colour.bits) * colour.height);
    std::vector<std::uint8_t> out = write_dib(doubled);
    // Doubled after the DIB is written, so that write_dib lays out the colour rows alone. The
    // positive height declares bottom-up rows, so the colour spec should not be top-down.
    put32(out, 8, colour.height * 2);
    const std::size_t stride = row_stride(colour.width, 1);
    const std::size_t rows = out.size();
    out.resize(rows + stride * colour.height, 0);
    for (std::uint32_t r = 0; r < colour.height; ++r) {
        const std::size_t stored = colour.height - 1 - r;
        for (std::uint32_t x = 0; x < colour.width; ++x)
            if (mask[std::size_t{r} * colour.width + x])
                out[rows + stored * stride + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
    return out;
}

std::vector<std::uint8_t> write_icon_group(std::span<const IconGroupEntry> entries) {
    std::vector<std::uint8_t> out;
    u16(out, 0);
    u16(out, 1);
    u16(out, static_cast<std::uint16_t>(entries.size()));
    // Each entry takes 14 bytes and ends in the 16-bit id of an icon resource, where an .ico file
    // would have a 32-bit file offset.
    for (const IconGroupEntry& e : entries) {
        out.push_back(e.width);
        out.push_back(e.height);
        out.push_back(e.colours);
        out.push_back(e.reserved);
        u16(out, e.planes);
        u16(out, e.bits);
        u32(out, e.bytes);
        u16(out, e.icon);
    }
    return out;
}

std::vector<std::uint8_t> write_string_block(const std::array<std::u16string, 16>& entries) {
    std::vector<std::uint8_t> out;
    // An empty string still writes its zero length, because a string is found by its position
    // among the sixteen.
    for (const std::u16string& text : entries) {
        u16(out, static_cast<std::uint16_t>(text.size()));
        text16(out, text);
    }
    return out;
}

std::vector<std::uint8_t> write_dialog(const DialogSpec& spec) {
    std::vector<std::uint8_t> out;
    u32(out, spec.style);
    u32(out, 0);
    u16(out, static_cast<std::uint16_t>(spec.controls.size()));
    u16(out, static_cast<std::uint16_t>(spec.x));
    u16(out, static_cast<std::uint16_t>(spec.y));
    u16(out, spec.width);
    u16(out, spec.height);
    u16(out, 0);  // no menu
    u16(out, 0);  // the default class
    text16(out, spec.caption);
    u16(out, 0);
    // Style bit 0x40 announces the font fields. Writing them without the bit, or leaving them out
    // with it, would shift everything a reader takes next.
    if (spec.style & 0x40) {
        u16(out, spec.point_size);
        text16(out, spec.face);
        u16(out, 0);
    }
    for (const DialogControlSpec& c : spec.controls) {
        // Each control starts on a 4-byte boundary counted from the start of the template. The
        // variable-length texts before it can end off that boundary.
        pad(out, 4);
        u32(out, c.style);
        u32(out, c.ex_style);
        u16(out, static_cast<std::uint16_t>(c.x));
        u16(out, static_cast<std::uint16_t>(c.y));
        u16(out, c.width);
        u16(out, c.height);
        u16(out, c.id);
        if (auto* ordinal = std::get_if<std::uint16_t>(&c.control_class)) {
            // 0xFFFF says that a numeric class follows instead of a string.
            u16(out, 0xFFFF);
            u16(out, *ordinal);
        } else {
            text16(out, std::get<std::u16string>(c.control_class));
            u16(out, 0);
        }
        // Missing text becomes 0xFFFF and ordinal 0, while text that is present but empty becomes
        // a single zero word.
        if (c.text) {
            text16(out, *c.text);
            u16(out, 0);
        } else {
            u16(out, 0xFFFF);
            u16(out, 0);
        }
        u16(out, 0);  // no creation data
    }
    return out;
}

}  // namespace kx::testkit
