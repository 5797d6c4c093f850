// The samples list of the original-look samples page: 16-point rows over
// black, cyan names, the selected row yellow with red text (or the contrast
// colours), a blue mark for the user's own sound, sizes in KiB, a double
// click to play, the arrow keys to move, and one list node for the reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "kx/client/bank_editor/original/sample_rows.hpp"
#include "kx/ui/response.hpp"

namespace kx::ui {
class Ui;
}

namespace kx::client::bank_editor {

inline constexpr float kSampleRowHeight = 16.0f;
inline constexpr std::string_view kNoBankSamples =
    "Create or choose a user bank through Bank library, metadata and sound files.";

// The rows and the selection the list shows, whether a job runs, and what
// the frame's clicks and keys asked for: the phrase clicked or moved to, and
// whether a double click plays it.
struct SampleListContext {
    std::span<const SampleRow> rows;
    bool bank_selected = false;
    std::size_t selected_sound = 0;
    bool busy = false;
    std::optional<std::size_t> clicked;
    bool play = false;
};

// Draws the list in the list's region; the rows' responses in row order.
std::vector<ui::Response> original_sample_list(ui::Ui& list, SampleListContext& context);

}  // namespace kx::client::bank_editor
