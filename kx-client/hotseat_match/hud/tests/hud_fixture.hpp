// A headless pass over the HUD: every font slot and team font holds a
// small font whose glyphs are as wide as its role number, so a painted
// glyph tells which role drew it; the wind art is a plain picture.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "kx/client/hotseat_match/hud/hud_labels.hpp"
#include "kx/client/hotseat_match/presentation/glyph_text.hpp"
#include "kx/client/hotseat_match/resources/match_ui_art.hpp"
#include "kx/formats/font_style.hpp"
#include "kx/ui/accessibility.hpp"
#include "world_fixture.hpp"

namespace kx::client::hotseat_match::hud::testing {

// The role number becomes the glyph's width, so a test can read the role back from a painted
// rectangle. Characters 33 to 126 share the one glyph, and a space has none.
inline std::shared_ptr<formats::BitmapFont> role_font(std::uint16_t role, std::int16_t height = 12) {
    auto f = std::make_shared<formats::BitmapFont>();
    f->height = height;
    f->glyphs.push_back({0, 0, role, 3, std::vector<std::uint8_t>(std::size_t{role} * 3, 1)});
    for (int c = 33; c < 127; ++c) f->char_map[static_cast<std::size_t>(c)] = 1;
    f->palette = {200, 100, 50};
    f->ink = {{1, 200, 100, 50, 3}};
    return f;
}

// The tag goes into the digest, which the wind bar compares to decide whether its cached texture
// still fits. Pictures with the same tag therefore count as the same artwork, whatever their size.
// The default height of 13 is the least the strip accepts.
inline resources::ArtImage wind_art(std::uint16_t width, std::uint8_t tag = 1, std::uint16_t height = 13) {
    resources::ArtImage a;
    a.width = width;
    a.height = height;
    a.rgba.assign(std::size_t{width} * height * 4, 200);
    a.digest[0] = tag;
    return a;
}

// The result of one paint, copied out of the world so that it stays readable after later paints.
// Node pointers point into this object's tree and live as long as it does.
struct Painted {
    std::vector<ui::Shape::Rect> rects;
    std::vector<ui::Shape::Text> texts;
    // A placeholder until paint stores the id of the real region. id() gives matching widget ids
    // only after that.
    ui::Id region = ui::Id::from_value(1);
    std::optional<ui::TreeUpdate> tree;

    const ui::AccessNode* node(ui::Id id) const { return tree ? tree->find(id) : nullptr; }
    // Returns the first node whose label matches exactly, or null when there is no tree or no
    // match.
    const ui::AccessNode* labelled(std::string_view label) const {
        if (!tree) return nullptr;
        for (const auto& [id, n] : tree->nodes)
            if (n.label && *n.label == label) return &n;
        return nullptr;
    }
    std::size_t labels_starting(std::string_view prefix) const {
        std::size_t k = 0;
        // The comparison adds 0 or 1 per node, and a node without a label adds 0.
        if (tree)
            for (const auto& [id, n] : tree->nodes) k += n.label && n.label->starts_with(prefix);
        return k;
    }
    ui::Id id(std::string_view piece) const { return ui::Id::with_text(region, "match-baseline", piece); }
};

// Tests change the public fields between paints to set up a case. The world and its UI context
// persist across paints, so a test that must not inherit state makes a new fixture.
struct HudFixture {
    presentation::testing::WorldFixture world;
    std::shared_ptr<resources::MatchUiArt> art = std::make_shared<resources::MatchUiArt>();
    presentation::TeamFonts team_fonts;
    HudShade shade;
    SceneWind wind;
    ui::Rect hud{{0, 0}, {640, 480}};

    HudFixture() {
        for (std::size_t k = 0; k < art->clock_fonts.size(); ++k)
            art->clock_fonts[k] = std::shared_ptr<const formats::BitmapFont>(
                role_font(static_cast<std::uint16_t>(resources::kClockFonts[k].id)));
        // Entry k holds role k + 9, so entry 0 is role 9 and entry 6 is role 15. Tests that remove
        // a team font rely on this offset.
        for (std::uint16_t r = 9; r <= 15; ++r) team_fonts.entries[r - 9] = presentation::TeamFontEntry{role_font(r)};
        art->wind[0] = wind_art(100);
        art->wind[1] = wind_art(100);
        // Nodes are read from the accessibility update, so it is switched on before the first
        // pass.
        world.ctx.set_accessibility_active(true);
    }
    // With a note the slot holds that text, and without one it holds nothing, which lets tests
    // tell a specific failure text from the general one. A role that no slot has changes nothing.
    void drop_font(std::uint32_t role, std::optional<std::string> note = std::nullopt) {
        for (std::size_t k = 0; k < art->clock_fonts.size(); ++k)
            if (resources::kClockFonts[k].id == role) {
                if (note)
                    art->clock_fonts[k] = *note;
                else
                    art->clock_fonts[k] = std::monostate{};
            }
    }
    Painted paint(const HudBaselineModel& model) {
        Painted out;
        const HudResources res{&team_fonts, art.get()};
        world.pass([&](ui::Ui& ui) {
            out.region = ui.id();
            paint_hud_labels(ui, hud, model, shade, res, wind);
        });
        // Shapes keep their paint order, so rects[0] is the first rectangle painted. Other kinds
        // of shape, such as the wind strip's image, are left out.
        for (const auto& s : world.output.shapes) {
            if (const auto* r = s.shape.get_if<ui::Shape::Rect>()) out.rects.push_back(*r);
            if (const auto* t = s.shape.get_if<ui::Shape::Text>()) out.texts.push_back(*t);
        }
        out.tree = world.output.accessibility_update;
        return out;
    }
    // Reads the world rather than a Painted, so call it straight after the paint it belongs to.
    std::vector<ui::Rect> glyphs() const { return world.glyph_rects(); }
};

// A turn clock owned by team 1 with every operand passed.
inline HudBaselineModel clock_model(std::int32_t time) {
    HudBaselineModel m;
    m.turn_clock_shown = true;
    m.turn_time_text = m.turn_time_digits = time;
    // The clock's owner and the box's owner are separate operands, so a test can invalidate one
    // and keep the other.
    m.clock_owner_present = 1;
    m.clock_owner = 1;
    m.box_owner_present = 1;
    m.box_owner_team = 1;
    // The fourth operand passes when it is not zero, the others when they are zero.
    m.operands = {0u, 0u, 0u, 1u, 0u, 0u};
    return m;
}

}  // namespace kx::client::hotseat_match::hud::testing
