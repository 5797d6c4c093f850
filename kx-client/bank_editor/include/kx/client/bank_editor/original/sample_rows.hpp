// What the original-look samples page shows of the selected bank, apart
// from its drawing: one row per phrase with its current sound's size and
// whether it is the user's own, sorted by name byte-wise; the size text;
// the row's spoken description; whether Restore has something to undo;
// the double-click rule of the list; captions without their accelerator
// marks; and the word reader of the bank editor program's resources.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kx/client/bank_library/library.hpp"

namespace kx::assets {
class NativeDirectory;
}

namespace kx::client::bank_editor {

inline constexpr double kSampleDoubleClickSeconds = 0.5;
inline constexpr std::string_view kTruncatedBankResource = "Truncated VariVedide resource data.";

struct SampleRow {
    std::optional<std::uint64_t> size;  // bytes of the current sound, when known
    std::string name;
    std::size_t index = 0;  // the phrase's position in the bank
    bool user = false;      // the current sound is the user's own audio
};

// Stable, by name byte by byte (a prefix first); equal names keep their order.
void sort_rows(std::vector<SampleRow>& rows);

// The bank's rows, sorted. An original sound's size is its file's length in
// the game-data index; without the index, or a file not in it, none.
std::vector<SampleRow> sample_rows(const bank_library::UserBank& bank, const assets::NativeDirectory* data);

// "{}k": whole KiB, one more when more than half a KiB remains.
std::string sample_size_text(std::uint64_t bytes);
// "User sound, 2k", "Default sound, file unavailable".
std::string sample_description(const SampleRow& row);

// The phrase's sound differs from its default original file (or that path
// does not parse: then false).
bool restore_enabled(const bank_library::UserBank& bank, std::size_t phrase);

// The list's last click: a second click on the same row within half a
// second plays it and is forgotten; any other click is remembered.
struct SampleClick {
    std::size_t row = 0;
    double time = 0.0;
};
bool sample_double_click(std::optional<SampleClick>& last, std::size_t row, double time);

// "&" dropped, the character after it kept ("&&" gives "&").
std::string strip_accelerator_marks(std::string_view caption);

// The little-endian word at `offset`, or kTruncatedBankResource.
[[nodiscard]] std::expected<std::uint32_t, std::string> read_bank_resource_u32(std::span<const std::uint8_t> bytes,
                                                                               std::uint64_t offset);

}  // namespace kx::client::bank_editor
