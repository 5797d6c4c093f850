// Which of the samples page's buttons are enabled this frame: Save as and
// Delete beside the bank picker, and the column of Play, Stop, Set…,
// Restore and Finish beside the list. While a job runs only Stop (and the
// page's Back and library buttons) stay enabled, so a preview being read
// can be stopped.
#pragma once

#include <array>
#include <cstdint>

#include "kx/client/bank_library/bank_panel.hpp"

namespace kx::client::bank_editor {

// The action column in its order: Play, Stop, Set, Restore, Finish; with
// the template's control of each.
inline constexpr std::array<std::uint32_t, 5> kSampleActionControls{1007, 1010, 1008, 1020, 1};
enum class SampleAction : std::uint8_t { Play = 0, Stop = 1, Set = 2, Restore = 3, Finish = 4 };

struct SampleButtons {
    bool save_as = false;
    bool delete_bank = false;
    std::array<bool, 5> actions{};
    bool action(SampleAction a) const { return actions[static_cast<std::size_t>(a)]; }
};

// `busy`: the source worker runs a job; `catalogue`: a speech cue
// catalogue is loaded.
SampleButtons sample_buttons(const bank_library::BankPanel& panel, bool busy, bool catalogue);

}  // namespace kx::client::bank_editor
