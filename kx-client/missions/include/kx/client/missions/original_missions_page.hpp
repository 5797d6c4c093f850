// The missions page of the original-look frontend: progress, status, the
// human team and difficulty track drop-downs, the original mission dialog
// with its mission drop-down and start control, and the prepare, resume and
// start buttons. It keeps no state of its own: every choice lives in the
// shell's mission fields.
#pragma once

#include <cstdint>
#include <string>

namespace kx::ui {
class Ui;
}
namespace kx::client::desktop {
struct MissionsPageView;
}

namespace kx::client::missions {

inline constexpr std::uint16_t kMissionDialog = 2141;
inline constexpr std::uint16_t kMissionDialogPicture = 248;
inline constexpr std::uint32_t kMissionSelectionControl = 1292;
inline constexpr std::uint32_t kMissionTeamControl = 1294;
inline constexpr std::uint32_t kMissionOpponentControl = 1295;
inline constexpr std::uint32_t kMissionStartControl = 2126;
inline constexpr std::uint16_t kMissionStartString = 3003;

// Once a frame while the original-look missions page is shown.
void original_missions_page(desktop::MissionsPageView& view, ui::Ui& ui);

// "Beginner · missions1–15" and, for the list, "… · 3/15 completed".
std::string track_text(std::uint8_t tier);
// The start control's label from frontend string 3003: the text before its
// first "#" and the mission number, else "Start mission {}".
std::string start_control_label(const std::string* resource, std::uint8_t mission);

}  // namespace kx::client::missions
