// The original-look bank editor's status line under the samples dialog:
// wrapped text in a 490 × 44 area that a screen reader announces politely
// whenever it changes.
#pragma once

#include <string_view>

#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Ui;
}

namespace kx::client::bank_editor {

// The area's place relative to the editor's top-left corner.
inline constexpr ui::Rect kBankStatusArea{{119.0f, 380.0f}, {609.0f, 424.0f}};

void bank_status_line(ui::Ui& page, ui::Pos2 origin, std::string_view status);

}  // namespace kx::client::bank_editor
