// The original-look bank editor's main dialog, the Sound Configuration
// dialog of the bank editor program laid out from its template 102 (or the
// built-in rectangles): Back, the page title, the bank library button, the
// scheme picker with Save as… and Delete…, the sorted samples list, Play,
// Stop, Set…, Restore and Finish, and the status line. Also the captions
// and hover hints the program's string tables give its controls.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kx/client/bank_editor/original/bank_view.hpp"
#include "kx/ui/paint/geometry.hpp"
#include "kx/ui/response.hpp"

namespace kx::ui {
class Ui;
}

namespace kx::client::bank_editor {

inline constexpr std::string_view kSoundConfiguration = "Sound Configuration";
inline constexpr std::uint16_t kSoundConfigurationString = 1108;
inline constexpr double kBankHintDelaySeconds = 0.5;

// The page's controls by kind, 0 to 10; 11 and 12 are the WAV folder
// dialog's preview buttons.
enum class BankControl : std::uint8_t {
    SchemeLabel = 0,
    SamplesLabel = 1,
    SchemePicker = 2,
    SamplesList = 3,
    SaveAs = 4,
    Delete = 5,
    Play = 6,
    Stop = 7,
    Set = 8,
    Restore = 9,
    Finish = 10,
    CandidatePlay = 11,
    CandidateStop = 12,
};

// The dialog's built-in size in dialog units and in points.
inline constexpr std::int32_t kSamplesDialogUnitsX = 246;
inline constexpr std::int32_t kSamplesDialogUnitsY = 176;

// The caption of a control: the selected language's string without its
// accelerator marks, else the built-in one.
std::string bank_editor_caption(const OriginalBankResources* resources, BankControl kind, std::string_view built_in);
// The control's hint: its accessibility description and, after half a
// second of hovering, a yellow box under the pointer.
void show_bank_control_hint(const OriginalBankResources* resources, const ui::Ui& ui, const ui::Response& response,
                            BankControl kind);

// What the window hands the page each frame: a dialog of the window is
// open (the page draws disabled), and the editor rectangle's corner.
struct SamplesPageContext {
    bool dialog_open = false;
    ui::Pos2 origin;
};

void original_bank_samples_page(const OriginalBankView& view, ui::Ui& ui, const SamplesPageContext& context);

}  // namespace kx::client::bank_editor
