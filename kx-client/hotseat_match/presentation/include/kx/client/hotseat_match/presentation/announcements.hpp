// Game announcements and the pre-action banner in the original announcement
// fonts, placed as on the original 640 × 480 screen at the top of the match
// view, and the announcement diagnostic: one text slot in the UI memory that
// keeps the first announcement problem of a frame.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Context;
class Ui;
}  // namespace kx::ui
namespace kx::client::hotseat_match::resources {
struct MatchUiArt;
}
namespace kx::formats {
struct BitmapFont;
}

namespace kx::client::hotseat_match::presentation {

inline constexpr std::string_view kAnnouncementDiagnosticKey = "original-announcement-diagnostic";
inline constexpr std::size_t kAnnouncementDiagnosticChars = 320;
inline constexpr std::string_view kAnnouncementSurfaceText = "The original announcement surface is invalid.";
inline constexpr std::string_view kAnnouncementFont23Text = "Original announcement initial font23 is unavailable.";
inline constexpr std::string_view kAnnouncementFontText = "The selected original announcement font is unavailable.";

struct OriginalAnnouncement {
    std::optional<std::string> override_label;
    std::string text;  // original single-byte text
    std::string_view identity_text;
    std::uint32_t identity_number = 0;
    std::string_view alternative_label;
    std::int32_t x_offset = 0, y_offset = 0;  // 16.16; the whole parts are used
    std::uint32_t max_width = 0;
    std::uint8_t selector = 0;
};

// The announcement font of a selector (1 to 8, 16 to 27), or null.
const formats::BitmapFont* announcement_font(const resources::MatchUiArt* art, std::uint32_t selector);

// Paints one announcement on the original screen over `surface`; the box
// becomes a widget with its accessible label.
[[nodiscard]] std::expected<void, std::string> paint_original_announcement(ui::Ui& region, ui::Rect surface,
                                                                           std::uint32_t surface_width,
                                                                           const OriginalAnnouncement& announcement,
                                                                           const resources::MatchUiArt* art,
                                                                           std::array<std::int32_t, 2> fade);

// The first text of a frame wins, cut to its first 320 characters.
void record_announcement_diagnostic(const ui::Context& ctx, std::string_view text);
void clear_announcement_diagnostic(const ui::Context& ctx);
std::optional<std::string> read_announcement_diagnostic(const ui::Context& ctx);

}  // namespace kx::client::hotseat_match::presentation
