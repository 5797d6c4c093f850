// The match's weapon palette: one row per non-empty function-key column
// (F1 to F12, up to four weapons each) with the weapons' original icons, a
// caption strip for the hovered, focused or selected weapon, sliding in from
// the lower right of the match area. Its texts go through the running
// match's original palette font; a text that cannot be painted that way is
// drawn in the modern font and the reason kept as the palette's diagnostic.
// A click on an available weapon is handed back as the frame's one choice.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kx/ui/paint/geometry.hpp"

namespace kx::ui {
class Context;
class Painter;
class Ui;
}  // namespace kx::ui

namespace kx::client::hotseat_match::hud {

inline constexpr std::string_view kPaletteDiagnosticKey = "compact-weapon-palette-diagnostic";
inline constexpr std::string_view kPaletteHostId = "match-weapon-palette";
inline constexpr std::string_view kPaletteIconKey = "original-weapon-icon-variant";
inline constexpr std::string_view kCaptionBoundText = "Caption exceeds the bounded original byte-text contract.";
inline constexpr std::string_view kCaptionEncodingText = "Caption cannot use original byte text: ";
inline constexpr std::string_view kUnknownDelayText =
    "Actual palette delay is unavailable; no original caption role was assumed.";
inline constexpr std::string_view kIconFallbackText = "Original icon unavailable; '?' is a modern fallback.";
inline constexpr std::string_view kNoPaletteRuntimeText = "Original palette font runtime unavailable.";
inline constexpr std::string_view kFallbackPrefix = "Weapon palette uses a readable modern fallback: ";
inline constexpr std::size_t kCaptionTextMaxBytes = 2048;
inline constexpr std::size_t kCaptionByteMax = 512;
inline constexpr std::size_t kDiagnosticMaxCharacters = 320;
inline constexpr std::uint32_t kPaletteOpen = 65536;  // 16.16

// One weapon as the running match offers it: stock none when unknown,
// negative when unlimited; slot 1 to 48 lies in column (slot - 1) / 4 + 1.
struct PaletteEntry {
    std::string name;
    std::optional<std::int32_t> stock;
    bool available = false;
    std::uint8_t slot = 0;
    bool operator==(const PaletteEntry&) const = default;
};

// The palette's state beside its entries: the selected slot, whether the
// match takes no choice now, and how far the palette is in (16.16).
struct PaletteState {
    std::optional<std::uint8_t> selection;
    bool paused = false;
    std::uint32_t fraction = kPaletteOpen;
};

// A weapon's original icon: RGBA rows, borrowed from the match for the
// frame, and an identity that changes when its pixels do.
struct PaletteIcon {
    std::uint16_t width = 0, height = 0;
    std::span<const std::uint8_t> rgba;
    std::uint64_t identity = 0;
};

// What the palette asks of the running match.
class PaletteMatch {
public:
    virtual ~PaletteMatch() = default;
    // The turns the current team waits for the weapon in `slot`; none when unknown.
    virtual std::optional<std::int32_t> weapon_delay(std::uint8_t slot) const = 0;
    virtual std::optional<PaletteIcon> weapon_icon_variant(std::uint8_t slot, bool hi) const = 0;
    // Windows-1252 bytes in the original palette font `role`, from the
    // rectangle's top-left corner; the painted width, or why not.
    [[nodiscard]] virtual std::expected<float, std::string> paint_weapon_palette_text(
        const ui::Painter& painter, std::uint8_t role, const std::vector<std::uint8_t>& bytes, ui::Rect rect) = 0;
};

// What a caption says, which picks its original font role: a row's key
// label (7 with the pointer over the row, else 8), a name (15 ready, 9
// delayed, none with the delay unknown), a stock count (15) and the "?" of
// a missing icon, which has no original form.
enum class CaptionKind : std::uint8_t { RowLabel, HoveredRowLabel, Name, DelayedName, UnknownDelayName, Stock, Icon };

// What a weapon held back for `delay` (at least 1) more turns of its team
// says of it: the turns before it can be chosen.
std::string held_back_words(std::int32_t delay);

// The indices of the first four entries, in list order, whose slot lies in
// 1 to 48 and in function-key column `column`; empty when there is none.
std::vector<std::size_t> collect_palette_entries(std::span<const std::uint8_t> slots, std::uint8_t column);
std::vector<std::size_t> collect_palette_entries(std::span<const PaletteEntry> entries, std::uint8_t column);

struct PaletteRow {
    std::uint8_t column = 0;
    std::vector<std::size_t> entries;  // at most four, in slot order
};
struct PaletteLayout {
    std::vector<PaletteRow> rows;
    float scale = 1.0f;
    ui::Rect panel;  // where it lies at the state's fraction
};
// The rows and where the panel lies in `area` at `fraction` (16.16).
PaletteLayout palette_layout(ui::Rect area, std::span<const PaletteEntry> entries, std::uint32_t fraction);

// Paints `text` in `rect` in the original palette font of its kind, or its
// readable fallback with the reason kept as the diagnostic.
void paint_palette_caption(PaletteMatch* match, const ui::Painter& painter, ui::Rect rect, std::string_view text,
                           CaptionKind kind, float scale);

// The palette in `area`, drawn into `ui`; `action` receives the slot of the
// frame's first click on an available weapon.
void paint_weapon_palette(std::optional<std::uint8_t>& action, ui::Ui& ui, ui::Rect area,
                          std::span<const PaletteEntry> entries, const PaletteState& state, PaletteMatch* match);

// The host of the match screen: clears the frame's diagnostic, opens the
// region "match-weapon-palette" under `page` over the palette and paints it
// there; the slot chosen this frame, if any.
std::optional<std::uint8_t> match_weapon_palette(PaletteMatch* match, ui::Ui& page, ui::Rect area,
                                                 std::span<const PaletteEntry> entries, const PaletteState& state);

// The palette's diagnostic of this frame; none when it is empty.
std::optional<std::string> palette_diagnostic(const ui::Context& ctx);

}  // namespace kx::client::hotseat_match::hud
