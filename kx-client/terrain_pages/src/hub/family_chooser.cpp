// The family chooser reads the family every frame and acts only at the end
// of the frame, so that a type change and a card click drawn in one frame
// run in a fixed order: the type change alone.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "kx/client/terrain_pages/hub/controls_page.hpp"
#include "kx/client/terrain_pages/terrain_widgets.hpp"
#include "kx/client/terrain_work/family/family_variations.hpp"
#include "kx/client/terrain_work/terrain_jobs.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/id.hpp"
#include "kx/ui/painter.hpp"
#include "kx/ui/style.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/choice_dropdown.hpp"
#include "kx/ui/widgets/image.hpp"
#include "kx/ui/widgets/label.hpp"

namespace kx::client::terrain_pages {

namespace {

// Draws the landscape type field and one card for each terrain of the current family, then passes
// on one request per frame at most. The cards are read from the panel and not changed while
// drawing; the type field and the card buttons just report what was picked. A new type goes to
// change_terrain_type, whose error ends up in the panel's notice, and a picked card goes by its
// index to choose_terrain_variation.
constexpr float kChooserHeadingSize = 22.0f;
constexpr float kCardFrameMargin = 6.0f;
// The position of a row is the preference value itself: 0 random, 1 open, 2 cavern. Reordering the
// rows would change what a stored preference means.
constexpr std::string_view kTypeRows[] = {"Random type", "Open terrain", "Cavern terrain"};

ui::Response chooser_label(ui::Ui& ui, std::string_view text) { return ui::Label(ui::WidgetText(text)).ui(ui); }

// Returns a value only when the pick differs from the type shown, so choosing the same row again
// starts nothing. The rows write to a local copy, which leaves the family untouched. A value of 3
// or more shows an empty text.
std::optional<std::uint8_t> type_field(ui::Ui& ui, std::uint8_t shown) {
    const ui::Response label = chooser_label(ui, "Landscape type");
    std::uint8_t chosen = shown;
    const std::string_view text = shown < std::size(kTypeRows) ? kTypeRows[shown] : std::string_view{};
    const ui::DropdownResponse field =
        ui::choice_dropdown(ui, ui::Id::from_text(kFamilyTypeKey), ui::WidgetText(text), [&](ui::Ui& rows) {
            for (std::uint8_t v = 0; v < std::size(kTypeRows); ++v)
                (void)terrain_choice_row(rows, chosen, v, kTypeRows[v]);
        });
    (void)field.field.labelled_by(label.id);
    ui.ctx().edit_accessible_node(field.field.id, [&](ui::AccessNode& node) {
        node.label = "Landscape type";
        node.value = std::string(text);
    });
    keep_terrain_control_visible(ui, field.field);
    if (chosen != shown) return chosen;
    return std::nullopt;
}

}  // namespace

// Accepts the bytes 0x20 to 0x7e and replaces the whole label if one lies outside, so a label with
// a tab or the byte 0xE9 gives the fixed message.
std::string family_card_label_text(std::string_view label) {
    if (label.empty()) return "No original display label.";
    const bool printable = std::ranges::all_of(label, [](char c) {
        // A plain char may be signed, and 0xE9 would then be negative; the cast makes the range
        // test work on the byte value.
        const auto b = static_cast<unsigned char>(c);
        return b >= 0x20 && b <= 0x7e;
    });
    if (!printable) return "Original label uses an unsupported display encoding; raw bytes retained.";
    return std::string(label);
}

// Shrinks the thumbnail in proportion for a narrow card but never enlarges it beyond its own
// width. A negative width gives an empty size.
ui::Vec2 family_thumbnail_size(float available) {
    const float width = std::clamp(available, 0.0f, static_cast<float>(desktop::kThumbnailWidth));
    return {width,
            width * static_cast<float>(desktop::kThumbnailHeight) / static_cast<float>(desktop::kThumbnailWidth)};
}

void terrain_family_chooser(const desktop::TerrainJobs& jobs, ui::Ui& ui) {
    desktop::TerrainPanel& t = jobs.terrain;
    if (!t.family) return;
    const desktop::ChooserCards& family = *t.family;
    ui::Label(ui::WidgetText(fmt::format("Current terrain and {} variations", 4)).with_size(kChooserHeadingSize))
        .ui(ui);
    (void)chooser_label(
        ui,
        "An outer choice becomes the center and receives a new replacement. Setup changes only when you "
        "Apply.");
    // The preference of the first card stands for the whole family, which must therefore have at
    // least one card.
    const std::optional<std::uint8_t> type = type_field(ui, family.cards[0].draft.preference);

    // The click is kept until the loop is over, because family refers into the panel and acting on
    // it earlier could change the cards still being drawn.
    std::optional<std::size_t> clicked;
    // Ids are made from the card's position, so equal controls on different cards do not clash and
    // a slot keeps its id when its terrain is replaced.
    const ui::Id card_key = ui::Id::with(ui.id(), std::string_view("original-terrain-card"));
    for (std::size_t i = 0; i < family.cards.size(); ++i) {
        const desktop::ChooserCard& card = family.cards[i];
        // Takes a place in the paint order before the card's content, so the frame lies beneath
        // it. The real shape is filled in below, once the size of the content is known.
        const auto frame = ui.painter().add(ui::Shape::rect_filled(ui::Rect{}, {}, ui::Color32{}));
        ui::UiOptions options;
        options.id = ui::Id::with(card_key, static_cast<std::uint64_t>(i));
        ui::Ui region = ui.new_child(options);
        (void)chooser_label(region, fmt::format("Original terrain {}", i + 1));
        (void)chooser_label(region, family_card_label_text(card.label));
        if (card.texture) {
            (void)ui::Image(card.texture->id(), family_thumbnail_size(region.available_width())).ui(region);
        } else {
            (void)chooser_label(region, "Thumbnail unavailable on this display; the checked choice is retained.");
        }
        // The lowest bit of the displayed code is replaced by the cavern flag: shape 6 with cavern
        // shows 7, and shape 7 without it shows 6.
        const auto& s = card.draft.settings;
        (void)chooser_label(
            region, fmt::format("Code {} · decoration seed {}", (s.shape & ~1u) | (s.cavern ? 1u : 0u), s.object_code));
        (void)chooser_label(region, fmt::format("Theme {} · water {}", s.theme, s.water));
        (void)chooser_label(region, card.draft.drawing
                                        ? "Saved edited drawing; complete grafitti terrain will be prepared."
                                        : "Seeded thumbnail; complete terrain will be generated.");
        // Cards are numbered from 1 on screen, while the stored index starts at 0.
        if (terrain_button(region, fmt::format("Choose original terrain {}", i + 1), true).clicked) clicked = i;
        const ui::Rect content = region.min_rect();
        ui.ctx().set_shape(frame, ui::Shape::rect_stroke(content.expand(kCardFrameMargin), {},
                                                         ui.style().noninteractive.bg_stroke, ui::StrokeKind::Middle));
        ui.reserve(content.size());
    }

    // The family reference is not used after this point, so both calls are free to replace the
    // cards.
    if (type) {
        if (auto changed = desktop::change_terrain_type(jobs, ui.ctx(), *type); !changed)
            t.notice = std::move(changed.error());
    } else if (clicked) {
        desktop::choose_terrain_variation(jobs, *clicked);
    }
}

}  // namespace kx::client::terrain_pages
