// PE32 images and the caption tables inside them.
#include "kx/testkit/pe_image.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace kx::testkit {
namespace {

void put_u16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t v) {
    if (out.size() < at + 2) out.resize(at + 2);
    out[at] = static_cast<std::uint8_t>(v);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put_u32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    if (out.size() < at + 4) out.resize(at + 4);
    for (int k = 0; k < 4; ++k) out[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(v >> (8 * k));
}

constexpr std::array<std::uint32_t, 21> kGroupVas{0x47F4D0, 0x47F500, 0x47F518, 0x47F538, 0x47F388, 0x47F558, 0x47F5A8,
                                                  0x47F5D8, 0x47F600, 0x47F618, 0x47F638, 0x47F660, 0x47F680, 0x47F6A0,
                                                  0x47F6C8, 0x47F6E0, 0x47F700, 0x47F718, 0x47F728, 0x47F740, 0x47F3B8};
constexpr std::array<std::uint32_t, 48> kWeaponPointers{
    0x47F818, 0x47F81C, 0x47F820, 0x47F8C8, 0x47F824, 0x47F828, 0x47F82C, 0x47F834, 0x47F83C, 0x47F840,
    0x47F844, 0x47F848, 0x47F84C, 0x47F850, 0x47F854, 0x47F88C, 0x47F858, 0x47F85C, 0x47F8B0, 0x47F8C4,
    0x47F870, 0x47F874, 0x47F878, 0x47F87C, 0x47F8CC, 0x47F884, 0x47F880, 0x47F888, 0x47F894, 0x47F898,
    0x47F8A4, 0x47F890, 0x47F8A8, 0x47F830, 0x47F8C0, 0x47F8AC, 0x47F838, 0x47F860, 0x47F864, 0x47F868,
    0x47F8B8, 0x47F8BC, 0x47F8B4, 0x47F86C, 0x47F8A0, 0x47F89C, 0x47F8D0, 0x47F8D4};
// Status texts: at the address, or (true) through the pointer stored there.
constexpr std::array<std::pair<std::uint32_t, bool>, 13> kStatus{{{0x478AC8, false},
                                                                  {0x478AC0, false},
                                                                  {0x478AB8, false},
                                                                  {0x478AA8, false},
                                                                  {0x478A9C, false},
                                                                  {0x478AB4, false},
                                                                  {0x478AB0, false},
                                                                  {0x47F2E4, true},
                                                                  {0x47F2DC, true},
                                                                  {0x47F2E0, true},
                                                                  {0x4709E0, false},
                                                                  {0x4709DC, false},
                                                                  {0x47F8D8, true}}};
constexpr std::uint32_t kKillTable = 0x47F8E0;
constexpr std::uint32_t kWeaponZero = 0x4797CC;
constexpr std::uint32_t kTextArea = 0x47A000;

}  // namespace

std::vector<std::uint8_t> write_pe(const PeSpec& spec) {
    std::vector<std::uint8_t> out(std::max<std::size_t>(spec.size_of_headers, spec.pe_offset + 24 + spec.optional_size +
                                                                                  40 * spec.sections.size()),
                                  0);
    out[0] = 'M';
    out[1] = 'Z';
    put_u32(out, 60, spec.pe_offset);
    const std::size_t pe = spec.pe_offset;
    out[pe] = 'P';
    out[pe + 1] = 'E';
    put_u16(out, pe + 4, spec.machine);
    put_u16(out, pe + 6, static_cast<std::uint16_t>(spec.sections.size()));
    put_u16(out, pe + 20, spec.optional_size);
    const std::size_t optional = pe + 24;
    put_u16(out, optional, spec.magic);
    put_u32(out, optional + 28, spec.image_base);
    put_u32(out, optional + 56, spec.size_of_image);
    put_u32(out, optional + 60, spec.size_of_headers);
    if (spec.rva_count) {
        put_u32(out, optional + 92, spec.rva_count);
        put_u32(out, optional + 112, spec.resource_rva);
        put_u32(out, optional + 116, spec.resource_size);
    }
    for (std::size_t k = 0; k < spec.sections.size(); ++k) {
        const PeSection& s = spec.sections[k];
        const std::size_t header = optional + spec.optional_size + 40 * k;
        const std::string name = fmt::format(".data{}", k);
        std::copy_n(name.begin(), std::min<std::size_t>(name.size(), 8),
                    out.begin() + static_cast<std::ptrdiff_t>(header));
        put_u32(out, header + 8, s.raw_size);
        put_u32(out, header + 12, s.virtual_address);
        put_u32(out, header + 16, s.raw_size);
        put_u32(out, header + 20, s.raw_pointer);
    }
    for (const PeSection& s : spec.sections) {
        if (out.size() < s.raw_pointer + s.raw.size()) out.resize(s.raw_pointer + s.raw.size(), 0);
        std::copy(s.raw.begin(), s.raw.end(), out.begin() + static_cast<std::ptrdiff_t>(s.raw_pointer));
    }
    if (spec.file_size) out.resize(spec.file_size, 0);
    return out;
}

CaptionTexts sample_caption_texts() {
    CaptionTexts t;
    for (std::size_t g = 0; g < t.groups.size(); ++g)
        for (std::uint32_t k = 0; k < kCaptionGroupCounts[g]; ++k)
            t.groups[g].push_back(g == 20 ? fmt::format("%s begins turn {}", k)
                                          : fmt::format("Group {} caption {}", g, k));
    t.groups[5][0] = "%s is out of here!";
    t.groups[0][1] = "100%% sure";
    for (std::size_t w = 0; w < t.weapon_names.size(); ++w) t.weapon_names[w] = fmt::format("Weapon {}", w);
    t.weapon_names[0] = "";
    t.status = {"%s", "%d", "%d%s", "%s%s", "%s(%d)", "-", "+", "Sudden death", "Draw", "Wins", "%d%s", "%d", "Ready"};
    return t;
}

PeSpec caption_program(const CaptionTexts& texts) {
    std::vector<std::uint8_t> raw(kCaptionSectionSize, 0);
    const auto at = [](std::uint32_t va) { return static_cast<std::size_t>(va - 0x400000 - kCaptionSectionVa); };
    std::uint32_t next = kTextArea;
    const auto place = [&](const std::string& text) {
        const std::uint32_t va = next;
        std::copy(text.begin(), text.end(), raw.begin() + static_cast<std::ptrdiff_t>(at(va)));
        next += static_cast<std::uint32_t>(text.size()) + 1;
        return va;
    };
    const auto write_at = [&](std::uint32_t va, const std::string& text) {
        std::copy(text.begin(), text.end(), raw.begin() + static_cast<std::ptrdiff_t>(at(va)));
        raw[at(va) + text.size()] = 0;
    };
    for (std::size_t g = 0; g < texts.groups.size(); ++g) {
        for (std::size_t k = 0; k < texts.groups[g].size(); ++k)
            put_u32(raw, at(kGroupVas[g]) + 4 * k, place(texts.groups[g][k]));
        put_u32(raw, at(kGroupVas[g]) + 4 * texts.groups[g].size(), 0);
    }
    for (std::size_t k = 0; k < 15; ++k) put_u32(raw, at(kKillTable) + 4 * k, kGroupVas[5 + k]);
    write_at(kWeaponZero, texts.weapon_names[0]);
    for (std::size_t w = 1; w < texts.weapon_names.size(); ++w)
        put_u32(raw, at(kWeaponPointers[w - 1]), place(texts.weapon_names[w]));
    for (std::size_t s = 0; s < kStatus.size(); ++s) {
        if (kStatus[s].second)
            put_u32(raw, at(kStatus[s].first), place(texts.status[s]));
        else
            write_at(kStatus[s].first, texts.status[s]);
    }
    PeSpec spec;
    spec.sections.push_back({kCaptionSectionVa, kCaptionSectionSize, 0x400, std::move(raw)});
    return spec;
}

}  // namespace kx::testkit
