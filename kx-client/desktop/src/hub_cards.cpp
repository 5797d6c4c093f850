// The home cards and the library buttons of the hub. A card is a wide button
// with its title in the heading style and its description below; a click
// moves the shell from Home to the card's screen. The one-shot focus marks
// that Back leaves are consumed here the first frame the widget is drawn.
#include "kx/client/desktop/hub_cards.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/setup_calls.hpp"
#include "kx/client/setup/setup_services.hpp"
#include "kx/ui/paint/text.hpp"
#include "kx/ui/response.hpp"
#include "kx/ui/style.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/button.hpp"
#include "kx/ui/widgets/label.hpp"

namespace kx::client::frontend {

namespace {

using desktop::DesktopPage;

// The views point at string literals, which live as long as the program, so the table owns no
// text.
struct CardText {
    std::string_view title;
    std::string_view description;
};

// A card's position is its meaning: enter_card_screen turns the same index into the destination.
// home_cards in the hub page measures its own copy of these titles and descriptions, so a text
// changed here must change there too, or the column choice rests on the wrong widths.
constexpr std::array<CardText, 4> kCards{{
    {"Play", "Local hotseat and missions"},
    {"Multiplayer", "Host or join a game"},
    {"Library", "Teams, schemes, terrain and sound banks"},
    {"Settings", "Game-data folder, display and accessibility"},
}};

// hub_workshop_cards casts the position to shell::EditorKind, so the order has to follow that
// enumeration's values.
constexpr std::array<std::string_view, 5> kLibraryButtons{"Teams", "Options schemes", "Weapon schemes", "Terrain",
                                                          "Sound banks"};

// Stands for no pending focus mark. It lies outside the card indices 0 to 3 and the library button
// indices 0 to 4, so it matches neither.
constexpr std::uint8_t kNoMark = 255;
constexpr std::uint8_t kCardNoAlign = 0xFF;

// Both corners must lie inside the clip rectangle, so a partly hidden card counts as outside. With
// a clip from y 0 to 600, a card from 560 to 640 is outside.
bool outside_view(const ui::Ui& ui, const ui::Response& r) {
    const ui::Rect clip = ui.clip_rect();
    return !(clip.contains(r.rect.min) && clip.contains(r.rect.max));
}

// The card's screen change; true when the screen changed.
bool enter_card_screen(desktop::DesktopShell& shell, std::uint8_t index) {
    // Play, Multiplayer, Library; Settings for every higher index. The
    // Multiplayer step refuses unless the application state is on Home.
    const shell::Destination destination = std::min<std::uint8_t>(index, 3);
    return shell.shell.enter(destination).has_value();
}

// Keeps one entry for each index: a card drawn again overwrites its old id instead of adding a
// second pair.
void record_card(HubState& hub, ui::Id id, std::uint8_t index) {
    const auto it = std::ranges::find(hub.cards, index, &std::pair<ui::Id, std::uint8_t>::second);
    if (it != hub.cards.end())
        it->first = id;
    else
        hub.cards.emplace_back(id, index);
}

}  // namespace

void hub_card(desktop::DesktopShell& shell, ui::Ui& ui, std::uint8_t index, float width) {
    HubState& hub = shell.frontend.hub;
    // An index past the table shows the last card, in step with enter_card_screen, which sends
    // such an index to Settings as well.
    const CardText& text = kCards[std::min<std::size_t>(index, kCards.size() - 1)];
    ui::UiOptions options;
    options.id = ui::Id::with(ui.id(), static_cast<std::uint64_t>(index));
    options.max_rect = ui::Rect::from_min_size(ui.cursor(), {width, ui.max_rect().height()});
    ui::Ui card = ui.new_child(options);

    const ui::Style& style = card.style();
    const float padding = style.button_padding.x;
    // The title is laid out once before the button exists, because the button's height depends on
    // how the title wraps. The wrap width is the card less the padding on both sides: 300 wide
    // with padding 10 leaves 280. The floor of 1 keeps the width positive on a very narrow card.
    const auto title = ui::WidgetText(std::string(text.title))
                           .with_style(ui::TextStyle::Kind::Heading)
                           .galley_for(card, 2, std::max(width - 2.0f * padding, 1.0f), ui::TextStyle::Kind::Heading);
    card.set_next_size(ui::Vec2{width, title->size().y + 2.0f * style.button_padding.y});
    ui::Button button(ui::WidgetText(std::string(text.title)).with_style(ui::TextStyle::Kind::Heading));
    button.min_size = {width, title->size().y + 2.0f * style.button_padding.y};
    const ui::Response r = std::move(button).ui(card);

    // The mark is cleared as it is used, so it asks for focus once and does not pull focus back on
    // later frames. Without a mark, a card scrolls when it gains focus or when it holds focus but
    // is not fully visible; a focused card in full view asks for no scroll.
    if (hub.card_to_focus == index) {
        r.request_focus();
        hub.card_to_focus = kNoMark;
        r.scroll_to_me(kCardNoAlign);
    } else if (r.gained_focus || (r.has_focus() && outside_view(card, r))) {
        r.scroll_to_me(kCardNoAlign);
    }
    // A disabled card is not recorded, and an entry it made earlier stays as it was.
    if (card.enabled()) record_card(hub, r.id, index);

    // The route is read again at the click because something handled earlier in the frame may
    // already have left Home.
    if (r.clicked && shell.route().page == DesktopPage::Home) {
        if (enter_card_screen(shell, index)) {
            hub.last_home_card = index;
            hub.page_notice.reset();
        }
        hub.local_setup_focus = index == 0;
    }

    ui::Label(ui::WidgetText(std::string(text.description)).with_style(ui::TextStyle::Kind::Body)).ui(card);
    // The added space moves the cursor below the description, so the height computed next includes
    // it and the following card starts clear of this one.
    card.set_cursor({card.cursor().x, card.cursor().y + 3.0f * style.item_spacing.y});
    const float height = std::max(card.min_rect().max.y, card.cursor().y) - options.max_rect->min.y;
    (void)ui.allocate_exact_size({width, height}, ui::Sense::hover());
}

void hub_workshop_cards(desktop::DesktopShell& shell, ui::Ui& ui) {
    HubState& hub = shell.frontend.hub;
    for (std::uint8_t index = 0; index < kLibraryButtons.size(); ++index) {
        const ui::Response r = ui::Button(ui::WidgetText(std::string(kLibraryButtons[index]))).ui(ui);
        if (hub.library_button_focus == index) {
            r.request_focus();
            hub.library_button_focus = kNoMark;
            r.scroll_to_me(kCardNoAlign);
        } else if (r.gained_focus) {
            r.scroll_to_me(kCardNoAlign);
        }
        if (r.clicked) {
            // The page is remembered so that the notice is dropped only when the call succeeds and
            // really leads elsewhere. If the editor does not open, the notice stays readable.
            const DesktopPage before = shell.route().page;
            if (open_setup_editor(shell, static_cast<shell::EditorKind>(index)) && shell.route().page != before)
                hub.page_notice.reset();
        }
    }
}

}  // namespace kx::client::frontend
