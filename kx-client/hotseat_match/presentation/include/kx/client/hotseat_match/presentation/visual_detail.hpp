// The visual detail field of the match's control strip: minimal visuals or
// one of six detail levels of the theme scene, and the match's own default
// when it has one. It changes only what is drawn, never the match.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kx/ui/id.hpp"
#include "kx/ui/response.hpp"

namespace kx::ui {
class Ui;
}

namespace kx::client::hotseat_match::presentation {

inline constexpr std::string_view kVisualDetailKey = "normal-environment-detail";
inline constexpr std::string_view kVisualDetailDescription =
    "Changes visuals only; match timing and physics stay the same.";

// The choice offers levels 0 to 5, shown as "Detail 1" to "Detail 6".
inline constexpr std::uint32_t kHighestVisualDetailLevel = 5;

struct VisualDetail {
    std::uint32_t flag = 0;  // 1: `level` is chosen; anything else: minimal visuals
    std::uint32_t level = 0;
};
// "Minimal visuals", or "Detail {}" with the level counted from 1.
std::string visual_detail_text(const VisualDetail& detail);

ui::Response visual_detail_popup(ui::Ui& ui, ui::Id field, std::string text, VisualDetail& detail,
                                 std::optional<std::uint8_t> match_default);

}  // namespace kx::client::hotseat_match::presentation
