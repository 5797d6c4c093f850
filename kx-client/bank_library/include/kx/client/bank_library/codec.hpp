// The file "sound-banks-v1.kxlib": the user's banks with their phrases, the
// original sound each phrase came from and the user WAVs themselves, closed by
// a 64-bit FNV-1a checksum. BankLibrary::decode and encode live here.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "kx/assets/path.hpp"
#include "kx/client/bank_library/library.hpp"

namespace kx::client::bank_library::codec {

inline constexpr std::string_view kFileName = "sound-banks-v1.kxlib";
inline constexpr std::uint32_t kVersion = 1;
inline constexpr std::size_t kNameReadLimit = 96;
inline constexpr std::size_t kCatalogueReadLimit = 65'536;
inline constexpr std::size_t kSourceReadLimit = 1'024;
inline constexpr std::size_t kUserWavReadLimit = 16'777'216;

// 64-bit FNV-1a, the file's checksum.
std::uint64_t fnv1a64(std::span<const std::uint8_t> bytes);

// A stored sound reference: an original WAV named `filename` directly in the
// category's folder or, for speech, in one bank folder below it.
[[nodiscard]] std::expected<assets::AssetPath, std::string> parse_bank_source(std::string_view text,
                                                                              SoundCategory category,
                                                                              std::string_view filename);

}  // namespace kx::client::bank_library::codec
