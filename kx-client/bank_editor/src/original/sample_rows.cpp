// The samples page's rows and the small rules beside them.
#include "kx/client/bank_editor/original/sample_rows.hpp"

#include <algorithm>
#include <variant>

#include <fmt/format.h>

#include "kx/assets/native.hpp"
#include "kx/assets/path.hpp"

namespace kx::client::bank_editor {
namespace {

// Row count up to which sort_rows uses its in-place insertion sort. Both of its branches are
// stable, so this number affects the work done and not the resulting order.
constexpr std::size_t kInsertionSortRows = 20;

// The order is case-sensitive and by byte value: "Zoo" comes before "ant", and bytes from 0x80 up
// come after the ASCII letters.
bool row_before(const SampleRow& a, const SampleRow& b) {
    return std::string_view(a.name) < std::string_view(b.name);  // char_traits compare bytes as unsigned
}

// Gives no size when there is no data directory, the lookup fails, nothing is found or the path is
// a directory. sample_description then reports the file as unavailable.
std::optional<std::uint64_t> original_size(const assets::AssetPath& path, const assets::NativeDirectory* data) {
    if (!data) return std::nullopt;
    const auto entry = data->info(path.text());
    if (!entry || !*entry || (*entry)->is_directory()) return std::nullopt;
    return (*entry)->length;
}

}  // namespace

void sort_rows(std::vector<SampleRow>& rows) {
    if (rows.size() <= kInsertionSortRows) {
        // Starting at 1 makes empty and one-row lists a no-op. Swapping on a strict "before"
        // leaves rows of equal name in bank order, as stable_sort does below.
        for (std::size_t i = 1; i < rows.size(); ++i)
            for (std::size_t j = i; j > 0 && row_before(rows[j], rows[j - 1]); --j) std::swap(rows[j], rows[j - 1]);
        return;
    }
    std::ranges::stable_sort(rows, row_before);
}

std::vector<SampleRow> sample_rows(const bank_library::UserBank& bank, const assets::NativeDirectory* data) {
    std::vector<SampleRow> rows;
    rows.reserve(bank.phrases.size());
    for (std::size_t i = 0; i < bank.phrases.size(); ++i) {
        const bank_library::Phrase& phrase = bank.phrases[i];
        // The row keeps the phrase's position in the bank because sorting breaks the link between
        // the two. A phrase with no sound keeps these defaults and reads "Default sound, file
        // unavailable".
        SampleRow row{std::nullopt, phrase.display_name, i, false};
        if (const bank_library::PhraseSound* sound = bank.sound(phrase.category, phrase.filename)) {
            if (const auto* user = std::get_if<bank_library::UserSound>(sound)) {
                row.user = true;
                row.size = user->bytes->size();
            } else if (const auto* original = std::get_if<bank_library::OriginalSound>(sound)) {
                row.size = original_size(original->path, data);
            }
        }
        rows.push_back(std::move(row));
    }
    sort_rows(rows);
    return rows;
}

std::string sample_size_text(std::uint64_t bytes) {
    // Rounds to the nearest 1024 bytes with an exact half going down: 1536 gives 1k and 1537 gives
    // 2k. Rounding on the remainder avoids an addition that could overflow near the top of the
    // range.
    return fmt::format("{}k", bytes / 1024 + (bytes % 1024 > 512 ? 1 : 0));
}

std::string sample_description(const SampleRow& row) {
    const std::string_view kind = row.user ? "User sound" : "Default sound";
    if (!row.size) return fmt::format("{}, file unavailable", kind);
    return fmt::format("{}, {}", kind, sample_size_text(*row.size));
}

bool restore_enabled(const bank_library::UserBank& bank, std::size_t phrase) {
    if (phrase >= bank.phrases.size()) return false;
    const bank_library::Phrase& p = bank.phrases[phrase];
    const auto path =
        assets::AssetPath::parse(fmt::format("Data/Wav/{}/{}", bank_library::folder_name(p.category), p.filename));
    if (!path) return false;
    const bank_library::PhraseSound* sound = bank.sound(p.category, p.filename);
    if (!sound) return true;
    const auto* original = std::get_if<bank_library::OriginalSound>(sound);
    // Restoring makes sense unless the phrase already plays the original file at its own default
    // path. A user sound, or an original taken from another path, can be restored.
    return !original || original->path.text() != path->text();
}

bool sample_double_click(std::optional<SampleClick>& last, std::size_t row, double time) {
    if (last && last->row == row && time - last->time <= kSampleDoubleClickSeconds) {
        // Forgetting the first click means a quick third click starts a new pair and does not
        // count as a second double click.
        last.reset();
        return true;
    }
    last = SampleClick{row, time};
    return false;
}

std::string strip_accelerator_marks(std::string_view caption) {
    std::string out;
    out.reserve(caption.size());
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&') {
            // Skips the mark so that the character after it is copied, whatever it is: "&Play"
            // becomes "Play", "A && B" becomes "A & B", and a lone mark at the end is dropped.
            if (++i == caption.size()) break;
        }
        out.push_back(caption[i]);
    }
    return out;
}

std::expected<std::uint32_t, std::string> read_bank_resource_u32(std::span<const std::uint8_t> bytes,
                                                                 std::uint64_t offset) {
    // The offset is tested first so that the unsigned subtraction can't wrap. With 10 bytes,
    // offset 6 is the last that works.
    if (offset > bytes.size() || bytes.size() - offset < 4) return std::unexpected(std::string(kTruncatedBankResource));
    const std::uint8_t* p = bytes.data() + offset;
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace kx::client::bank_editor
