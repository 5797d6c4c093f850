// Writes minimal PE32 program files for tests: the DOS stub's "MZ" and header
// offset, the PE signature, the file and optional headers, the section table
// and the sections' raw bytes, every field settable so a test can break one.
// Also the original captions' tables laid out at their fixed addresses.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kx::testkit {

struct PeSection {
    std::uint32_t virtual_address = 0;  // relative to the image base
    std::uint32_t raw_size = 0;
    std::uint32_t raw_pointer = 0;
    std::vector<std::uint8_t> raw;  // written at raw_pointer (may be shorter or longer than raw_size)
};

struct PeSpec {
    std::uint32_t pe_offset = 0x80;
    std::uint16_t machine = 0x14C;
    std::uint16_t optional_size = 224;
    std::uint16_t magic = 0x10B;
    std::uint32_t image_base = 0x400000;
    std::uint32_t size_of_headers = 0x400;
    std::uint32_t size_of_image = 0x80000;
    std::vector<PeSection> sections;
    std::uint32_t file_size = 0;  // 0: up to the end of the last section's raw bytes
    // The data directories: their count and the resource directory's entry
    // (none are written while the count is 0).
    std::uint32_t rva_count = 0;
    std::uint32_t resource_rva = 0;
    std::uint32_t resource_size = 0;
};

std::vector<std::uint8_t> write_pe(const PeSpec& spec);

// The texts the original captions hold; status texts 1 to 7, 11 and 12 sit at
// fixed addresses only a few bytes apart, so they must stay short.
struct CaptionTexts {
    std::array<std::vector<std::string>, 21> groups;
    std::array<std::string, 49> weapon_names;
    std::array<std::string, 13> status;
};
inline constexpr std::array<std::uint32_t, 21> kCaptionGroupCounts{10, 5, 6, 6, 10, 18, 11, 9, 5, 6, 8,
                                                                   6,  6, 8, 4, 6,  4,  3,  5, 5, 17};
CaptionTexts sample_caption_texts();

// One section at 0x470000 to 0x480000 (file offset 0x400) holding every table
// and text at the original addresses; further texts lie from 0x47A000 on.
PeSpec caption_program(const CaptionTexts& texts);
inline constexpr std::uint32_t kCaptionSectionVa = 0x70000;  // relative to the image base
inline constexpr std::uint32_t kCaptionSectionSize = 0x10000;

}  // namespace kx::testkit
