// "Set selected sample": the original-look editor's dialog that names a
// folder of the user's own WAV files, has it inspected, lists its WAVs,
// plays one as a candidate and asks for it to replace the selected phrase's
// sound. It keeps no state of its own; the window acts on its answer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kx/client/bank_editor/original/bank_view.hpp"

namespace kx::assets {
class NativeDirectory;
}
namespace kx::ui {
class Ui;
}

namespace kx::client::bank_editor {

inline constexpr std::string_view kSoundFileDialog = "original-bank-sound-file";
inline constexpr std::string_view kInspectWaveFolderFirst = "Inspect a user sound folder to list its WAV files.";
inline constexpr std::string_view kNoWaveFiles =
    "No WAV files were found in this folder. Choose another folder or enter a WAV filename below.";

struct SoundFileAnswer {
    bool open = false;       // "Open selected WAV"
    bool cancel = false;     // "Cancel sound selection"
    bool dismissed = false;  // Escape or a click outside
};

// The inspected folder's files named "*.wav" in any case, in index order.
std::vector<std::string> wave_rows(const assets::NativeDirectory& folder);

SoundFileAnswer bank_sound_file_dialog(const OriginalBankView& view, ui::Ui& root);

}  // namespace kx::client::bank_editor
