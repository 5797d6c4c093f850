// The weapon palette: rows by function-key column, its place and scale in
// the match area, the captions through the match's palette font with their
// roles and readable fallbacks, the icons' textures, and the one click a
// frame on an available weapon.
#include "kx/client/hotseat_match/hud/weapon_palette.hpp"

#include <map>

#include <gtest/gtest.h>

#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/paint/shape.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/ui.hpp"

namespace kx::client::hotseat_match::hud {
namespace {

struct Painted {
    std::uint8_t role;
    std::string text;
    ui::Rect rect;
};

// A match whose palette font paints nothing but notes what it was asked.
class FakeMatch final : public PaletteMatch {
public:
    std::map<std::uint8_t, std::int32_t> delays;
    std::map<std::uint8_t, std::uint64_t> icons;  // slot → identity; 2 × 2 red pixels
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(16, 200);
    std::optional<std::string> refuse;
    std::vector<Painted> painted;
    mutable std::vector<std::pair<std::uint8_t, bool>> icon_asks;

    std::optional<std::int32_t> weapon_delay(std::uint8_t slot) const override {
        const auto it = delays.find(slot);
        return it == delays.end() ? std::nullopt : std::optional(it->second);
    }
    std::optional<PaletteIcon> weapon_icon_variant(std::uint8_t slot, bool hi) const override {
        icon_asks.emplace_back(slot, hi);
        const auto it = icons.find(slot);
        if (it == icons.end()) return std::nullopt;
        return PaletteIcon{2, 2, pixels, it->second};
    }
    std::expected<float, std::string> paint_weapon_palette_text(const ui::Painter&, std::uint8_t role,
                                                                const std::vector<std::uint8_t>& bytes,
                                                                ui::Rect rect) override {
        if (refuse) return std::unexpected(*refuse);
        painted.push_back({role, std::string(bytes.begin(), bytes.end()), rect});
        return 1.0f;
    }
    const Painted* find(std::string_view text) const {
        for (const Painted& p : painted)
            if (p.text == text) return &p;
        return nullptr;
    }
};

std::vector<PaletteEntry> entries_in(std::initializer_list<std::uint8_t> slots) {
    std::vector<PaletteEntry> out;
    for (const std::uint8_t s : slots) out.push_back({"Weapon " + std::to_string(s), 3, true, s});
    return out;
}

const ui::Rect kArea{{0, 0}, {640, 480}};

struct Rig {
    ui::Context ctx;
    FakeMatch match;
    ui::FrameOutput last;
    Rig() { ctx.set_accessibility_active(true); }

    std::optional<std::uint8_t> frame(std::span<const PaletteEntry> entries, PaletteState state,
                                      std::vector<ui::Event> events = {}, bool with_match = true, bool enabled = true) {
        match.painted.clear();
        ui::RawInput raw;
        raw.screen_rect = kArea;
        raw.events = std::move(events);
        std::optional<std::uint8_t> chosen;
        last = ctx.run_ui(std::move(raw), [&](ui::Ui& ui) {
            ui.set_enabled(enabled);
            chosen = match_weapon_palette(with_match ? &match : nullptr, ui, kArea, entries, state);
        });
        return chosen;
    }
    static std::vector<ui::Event> click(ui::Pos2 p) {
        return {ui::Event::pointer_moved(p), ui::Event::button(p, ui::PointerButton::Primary, true),
                ui::Event::button(p, ui::PointerButton::Primary, false)};
    }
    static std::vector<ui::Event> hover(ui::Pos2 p) { return {ui::Event::pointer_moved(p)}; }
    const ui::AccessNode* node(std::string_view label) const {
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (n.label && *n.label == label) return &n;
        return nullptr;
    }
    const ui::AccessNode* label_node(std::string_view text) const {
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (n.value && *n.value == text) return &n;
        return nullptr;
    }
    std::size_t uploads() const { return last.textures_delta.set.size(); }
    std::optional<std::string> diagnostic() const { return palette_diagnostic(ctx); }
};

// The centre of cell `cell` of row `row` of the open palette in kArea.
ui::Pos2 cell_centre(const PaletteLayout& l, std::size_t row, std::size_t cell) {
    return {l.panel.min.x + (48.0f + 29.0f * static_cast<float>(cell)) * l.scale,
            l.panel.min.y + (16.0f + 29.0f * static_cast<float>(row)) * l.scale};
}

TEST(WeaponPalette, RowsFollowTheFunctionKeyColumnsOfTheSlots) {
    const auto entries = entries_in({1, 2, 5, 48, 0, 49, 3, 4, 1});
    const PaletteLayout l = palette_layout(kArea, entries, kPaletteOpen);
    ASSERT_EQ(l.rows.size(), 3u);
    EXPECT_EQ(l.rows[0].column, 1);
    EXPECT_EQ(l.rows[0].entries, (std::vector<std::size_t>{0, 1, 6, 7}));  // the first four of F1, in list order
    EXPECT_EQ(l.rows[1].column, 2);
    EXPECT_EQ(l.rows[1].entries, (std::vector<std::size_t>{2}));
    EXPECT_EQ(l.rows[2].column, 12);
    EXPECT_EQ(l.rows[2].entries, (std::vector<std::size_t>{3}));
    EXPECT_TRUE(collect_palette_entries(std::span<const PaletteEntry>(entries), 3).empty());
}

TEST(WeaponPalette, ThePanelSitsAtTheLowerRightScaledAndShiftedByItsFraction) {
    struct Case {
        ui::Rect area;
        std::vector<PaletteEntry> entries;
        std::uint32_t fraction;
        float scale;
        ui::Rect panel;
    } cases[] = {
        // No rows: 151 × 22, 9 in from the right and 22 up from the bottom.
        {kArea, {}, kPaletteOpen, 1.0f, {{640 - 9 - 151, 480 - 22 - 22}, {631, 458}}},
        // Three rows: 29 × 3 + 22 high.
        {kArea, entries_in({1, 5, 9}), kPaletteOpen, 1.0f, {{480, 458 - 109}, {631, 458}}},
        // Closed, and half open: 181 and 181 − ⌈90.5⌉ = 90 points out.
        {kArea, {}, 0, 1.0f, {{480 + 181, 436}, {631 + 181, 458}}},
        {kArea, {}, 32768, 1.0f, {{480 + 90, 436}, {631 + 90, 458}}},
        // A narrow area scales everything down by its width over 169.
        {{{0, 0}, {100, 500}}, entries_in({1}), kPaletteOpen, 100.0f / 169.0f, {}},
        // A flat one by its height over 29 R + 52.
        {{{0, 0}, {640, 81}}, entries_in({1}), kPaletteOpen, 1.0f, {}},
        {{{0, 0}, {640, 40.5f}}, entries_in({1}), kPaletteOpen, 0.5f, {}},
    };
    for (const Case& c : cases) {
        const PaletteLayout l = palette_layout(c.area, c.entries, c.fraction);
        EXPECT_FLOAT_EQ(l.scale, c.scale);
        if (c.panel.width() > 0) {
            EXPECT_EQ(l.panel, c.panel);
        }
        const float s = l.scale;
        EXPECT_FLOAT_EQ(l.panel.width(), 151 * s);
        EXPECT_FLOAT_EQ(l.panel.max.y, c.area.max.y - 22 * s);
    }
    // The scale never falls below the smallest normal float.
    EXPECT_EQ(palette_layout({{0, 0}, {0, 0}}, {}, kPaletteOpen).scale, FLT_MIN);
    const PaletteLayout half = palette_layout({{0, 0}, {100, 500}}, {}, 32768);
    EXPECT_FLOAT_EQ(half.panel.max.x, 100 - 9 * half.scale + 90 * half.scale);
}

TEST(WeaponPalette, CaptionsUseTheOriginalRolesOfTheirKinds) {
    Rig r;
    auto entries = entries_in({1, 5});
    entries[0].name = "Zivirod";
    entries[1].name = "Dynamite";
    entries[1].stock = -1;
    r.match.delays = {{1, 0}, {5, 2}};
    r.match.icons = {{1, 7}, {5, 9}};
    const PaletteLayout l = palette_layout(kArea, entries, kPaletteOpen);

    // At rest: the row labels in role 8, the selected weapon's caption in
    // role 15 with its count in role 15 at the strip's right.
    PaletteState state;
    state.selection = 1;
    r.frame(entries, state);
    ASSERT_NE(r.match.find("F1"), nullptr);
    EXPECT_EQ(r.match.find("F1")->role, 8);
    EXPECT_EQ(r.match.find("F2")->role, 8);
    ASSERT_NE(r.match.find("Zivirod"), nullptr);
    EXPECT_EQ(r.match.find("Zivirod")->role, 15);
    EXPECT_EQ(r.match.find("Zivirod")->rect,
              (ui::Rect{{l.panel.min.x + 3, l.panel.min.y + 61}, {l.panel.min.x + 148, l.panel.min.y + 77}}));
    ASSERT_NE(r.match.find("x3"), nullptr);
    EXPECT_EQ(r.match.find("x3")->rect.min.x, l.panel.max.x - 30);
    EXPECT_EQ(r.match.find("x3")->role, 15);
    EXPECT_EQ(r.diagnostic(), std::nullopt);
    const ui::AccessNode* cell = r.node("Zivirod");
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->value, "Stock: 3 · Delay: 0 · Selected");

    // Hovering the delayed weapon: its row label in role 7, its name with
    // the delay in role 9, and no count while it waits.
    r.frame(entries, state, Rig::hover(cell_centre(l, 1, 0)));
    EXPECT_EQ(r.match.find("F2")->role, 7);
    EXPECT_EQ(r.match.find("F1")->role, 8);
    ASSERT_NE(r.match.find("Dynamite(2)"), nullptr);
    EXPECT_EQ(r.match.find("Dynamite(2)")->role, 9);
    EXPECT_EQ(r.match.find("Zivirod"), nullptr);
    // Its wait also in words, above the panel and in the cell's value.
    EXPECT_EQ(r.node("Dynamite")->value, "Stock: unlimited · Delay: 2 · Held back: available in 2 turns");
    const ui::AccessNode* words = r.label_node("Held back: available in 2 turns");
    ASSERT_NE(words, nullptr);
    EXPECT_LE(words->bounds->bottom, l.panel.min.y);
    EXPECT_DOUBLE_EQ(words->bounds->right, l.panel.max.x);
    r.frame(entries, state, Rig::hover(cell_centre(l, 0, 0)));
    EXPECT_EQ(r.label_node("Held back: available in 2 turns"), nullptr);
    EXPECT_EQ(held_back_words(1), "Held back: available in 1 turn");

    // Over an empty cell no strip is drawn; with nothing to describe neither.
    r.frame(entries, state, Rig::hover(cell_centre(l, 1, 2)));
    EXPECT_EQ(r.match.find("Zivirod"), nullptr);
    r.frame(entries, PaletteState{});
    EXPECT_EQ(r.match.find("Zivirod"), nullptr);
}

TEST(WeaponPalette, StockZeroAndUnknownDelayShowNoCountAndTheFallback) {
    Rig r;
    auto entries = entries_in({1});
    entries[0].stock = 0;
    entries[0].available = false;
    r.match.delays = {{1, 0}};
    r.match.icons = {{1, 7}};
    PaletteState state;
    state.selection = 1;
    state.paused = true;
    r.frame(entries, state);
    EXPECT_EQ(r.match.find("x0"), nullptr);
    EXPECT_EQ(r.node("Weapon 1")->value, "Stock: 0 · Delay: 0 · Selected · Paused · Unavailable");

    // Without a known delay the name takes no original role: the readable
    // fallback, and the diagnostic says why.
    r.match.delays.clear();
    r.frame(entries, state);
    EXPECT_EQ(r.match.find("Weapon 1"), nullptr);
    EXPECT_EQ(r.diagnostic(), std::string(kFallbackPrefix) + std::string(kUnknownDelayText));
}

TEST(WeaponPalette, CaptionsThatCannotBeOriginalBytesFallBackWithTheirReason) {
    struct Case {
        std::string name;
        bool with_match;
        std::optional<std::string> refuse;
        std::string reason;
    } cases[] = {
        {std::string(600, 'a'), true, std::nullopt, std::string(kCaptionBoundText)},
        {std::string(2049, 'a'), true, std::nullopt, std::string(kCaptionBoundText)},
        {std::string("Zi\0rod", 6), true, std::nullopt, std::string(kCaptionBoundText)},
        {"Zivirod \xe2\x98\x83", true, std::nullopt, std::string(kCaptionEncodingText)},
        // Without a match no delay is known either, which the name's caption reports last.
        {"Zivirod", false, std::nullopt, std::string(kUnknownDelayText)},
        {"Zivirod", true, std::string("Original palette font unavailable."), "Original palette font unavailable."},
    };
    for (const Case& c : cases) {
        Rig r;
        auto entries = entries_in({1});
        entries[0].name = c.name;
        r.match.delays = {{1, 0}};
        r.match.icons = {{1, 7}};
        r.match.refuse = c.refuse;
        PaletteState state;
        state.selection = 1;
        r.frame(entries, state, {}, c.with_match);
        const auto diagnostic = r.diagnostic();
        ASSERT_TRUE(diagnostic) << c.reason;
        EXPECT_TRUE(diagnostic->starts_with(std::string(kFallbackPrefix) + c.reason)) << *diagnostic;
        EXPECT_LE(diagnostic->size(), kDiagnosticMaxCharacters);
        // The readable fallback is painted in the modern font.
        bool text = false;
        for (const ui::ClippedShape& s : r.last.shapes) text = text || s.shape.get_if<ui::Shape::Text>() != nullptr;
        EXPECT_TRUE(text) << c.reason;
    }
    // A row label without a match names the missing runtime.
    {
        Rig r;
        r.frame({}, PaletteState{}, {}, false);
        EXPECT_EQ(r.diagnostic(), std::nullopt);  // no rows, no labels
        const auto one = entries_in({1});
        r.frame(one, PaletteState{}, {}, false);
        EXPECT_EQ(r.diagnostic(), std::string(kFallbackPrefix) + std::string(kIconFallbackText));
        ui::RawInput raw;
        raw.screen_rect = kArea;
        (void)r.ctx.run_ui(std::move(raw), [&](ui::Ui& ui) {
            paint_palette_caption(nullptr, ui.painter(), {{0, 0}, {30, 20}}, "F1", CaptionKind::RowLabel, 1.0f);
        });
        EXPECT_EQ(r.diagnostic(), std::string(kFallbackPrefix) + std::string(kNoPaletteRuntimeText));
    }
    // A 320-character cut of a long reason.
    Rig r;
    auto entries = entries_in({1});
    r.match.delays = {{1, 0}};
    r.match.refuse = std::string(400, 'e');
    PaletteState state;
    state.selection = 1;
    r.frame(entries, state);
    EXPECT_EQ(r.diagnostic()->size(), kDiagnosticMaxCharacters);
    // The host clears the diagnostic of the frame before.
    r.match.refuse.reset();
    r.match.icons = {{1, 7}};
    r.frame(entries, state);
    EXPECT_EQ(r.diagnostic(), std::nullopt);
}

TEST(WeaponPalette, IconsAreUploadedOncePerSlotVariantAndData) {
    Rig r;
    const auto entries = entries_in({1, 2});
    r.match.delays = {{1, 0}, {2, 1}};
    r.match.icons = {{1, 7}};
    const PaletteLayout l = palette_layout(kArea, entries, kPaletteOpen);
    r.frame(entries, PaletteState{});
    EXPECT_EQ(r.uploads(), 1u);  // slot 2 has no icon: a "?" and its note
    EXPECT_EQ(r.node("Weapon 2")->value,
              "Stock: 3 · Delay: 1 · Held back: available in 1 turn · Original LO icon or its native 4,4 crop "
              "unavailable; readable fallback.");
    EXPECT_TRUE(r.diagnostic()->ends_with(kIconFallbackText));
    r.frame(entries, PaletteState{});
    EXPECT_EQ(r.uploads(), 0u);

    // Hovered with no delay left, the "hi" variant; hovered while delayed, "lo".
    r.match.icon_asks.clear();
    r.frame(entries, PaletteState{}, Rig::hover(cell_centre(l, 0, 0)));
    EXPECT_EQ(r.uploads(), 1u);
    r.frame(entries, PaletteState{}, Rig::hover(cell_centre(l, 0, 1)));
    EXPECT_EQ(r.match.icon_asks.front(), (std::pair<std::uint8_t, bool>{1, true}));
    EXPECT_EQ(r.match.icon_asks.back(), (std::pair<std::uint8_t, bool>{2, false}));

    // New icon data for the slot: a new upload.
    r.match.icons[1] = 8;
    r.frame(entries, PaletteState{});
    EXPECT_EQ(r.uploads(), 1u);
    r.frame(entries, PaletteState{});
    EXPECT_EQ(r.uploads(), 0u);
}

TEST(WeaponPalette, AClickSelectsOnlyAnAvailableWeaponOfALiveEnabledPalette) {
    auto entries = entries_in({1, 2});
    entries[1].available = false;
    const PaletteLayout l = palette_layout(kArea, entries, kPaletteOpen);
    const ui::Pos2 first = cell_centre(l, 0, 0), second = cell_centre(l, 0, 1);
    {
        Rig r;
        EXPECT_EQ(r.frame(entries, PaletteState{}, Rig::click(first)), std::optional<std::uint8_t>(1));
        EXPECT_EQ(r.frame(entries, PaletteState{}, Rig::click(second)), std::nullopt);  // unavailable
        PaletteState paused;
        paused.paused = true;
        EXPECT_EQ(r.frame(entries, paused, Rig::click(first)), std::nullopt);
        EXPECT_EQ(r.frame(entries, PaletteState{}, Rig::click(first), true, false), std::nullopt);    // disabled
        EXPECT_EQ(r.frame(entries, PaletteState{}, Rig::click(cell_centre(l, 0, 3))), std::nullopt);  // empty cell
    }
    {
        // Sliding, the panel moves with its fraction: the cell's old place
        // is outside it.
        Rig r;
        PaletteState sliding;
        sliding.fraction = 0;
        EXPECT_EQ(r.frame(entries, sliding, Rig::click(first)), std::nullopt);
        const PaletteLayout out = palette_layout(kArea, entries, 0);
        EXPECT_EQ(r.frame(entries, sliding, Rig::click(cell_centre(out, 0, 0))), std::nullopt);  // off the area
    }
}

}  // namespace
}  // namespace kx::client::hotseat_match::hud
