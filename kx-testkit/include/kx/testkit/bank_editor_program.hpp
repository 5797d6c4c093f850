// The resources of a synthetic original sound-bank editor program
// ("Data/Wav/VariVedide.exe"): its 16-colour background bitmap 130, the
// Sound Configuration dialog 102, the sample preview dialog 131 and the new
// scheme dialog 144, and a string table in English (United Kingdom) with the
// dialogs' captions and hover hints. Texts are this project's own.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "kx/testkit/pe_resources.hpp"

namespace kx::testkit {

inline constexpr std::uint16_t kBankProgramLanguage = 2057;
inline constexpr std::uint16_t kBankTemplateLanguage = 1024;

// The background: `width` × `height` in 16 colours (a test changes the spec).
DibSpec bank_background(std::uint32_t width = 64, std::uint32_t height = 48);
DialogSpec bank_samples_dialog();
DialogSpec bank_preview_dialog();
DialogSpec bank_new_scheme_dialog();
// The string-table blocks holding `strings` (id, text) in `language`.
std::vector<PeResource> bank_string_blocks(std::span<const std::pair<std::uint16_t, std::u16string>> strings,
                                           std::uint16_t language);
// The captions and hints the sample's table holds.
std::vector<std::pair<std::uint16_t, std::u16string>> bank_program_strings();

std::vector<PeResource> bank_editor_resources();
std::vector<std::uint8_t> bank_editor_program();
std::vector<std::uint8_t> bank_editor_program(std::span<const PeResource> resources);

}  // namespace kx::testkit
