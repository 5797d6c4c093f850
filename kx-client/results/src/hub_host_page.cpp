// The hub host page, one frame at a time: the notice, the page disabled
// under the confirmations, the title and hint, the scrolled section and the
// bottom row.
#include "kx/client/results/hub_host_page.hpp"

#include <algorithm>
#include <string>

#include "kx/ui/containers/scroll_area.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/typed_values.hpp"
#include "kx/ui/scroll.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/button.hpp"
#include "kx/ui/widgets/label.hpp"

namespace kx::client::results {
namespace {

constexpr float kTitleSize = 22.0f;
// Height held back below the scrolled section so that the separator and the bottom row stay in
// view; the buttons take 36 of it.
constexpr float kBottomRow = 64.0f;
constexpr ui::Vec2 kBottomButton{100.0f, 36.0f};

// What the back control remembers of the focus between frames.
struct BackFocusMemory {
    // False until back_focus has run once; from then on widget holds a real button id and not its
    // placeholder.
    bool remembered = false;
    ui::Id widget = ui::Id::from_value(1);
    bool hand_over = false;
    ui::Id expected = ui::Id::from_value(1);
};
// Reading and storing both go through this one key, and changing it in one place only would lose
// the memory each frame.
ui::Id back_focus_key() { return ui::Id::from_text("hub-host-back-focus"); }

ui::Response sized_button(ui::Ui& ui, std::string text) {
    ui::Button button{ui::WidgetText(std::move(text))};
    button.min_size = kBottomButton;
    return std::move(button).ui(ui);
}

// Loads the memory, updates it from the back button's response and stores it again. The first run
// starts from defaults and records the button even if it has no focus.
void back_focus(const ui::Ui& ui, const ui::Response& back) {
    const ui::Context& ctx = ui.ctx();
    BackFocusMemory memory;
    ctx.with_typed_values([&](ui::TypedValues& v) {
        if (auto stored = v.get_value<BackFocusMemory>(back_focus_key())) memory = *stored;
    });
    if (!memory.remembered) {
        memory.remembered = true;
        memory.widget = back.id;
    }
    if (memory.hand_over && memory.expected == back.id && !ctx.focused()) {
        back.request_focus();
        back.scroll_to_me(ui::kAlignCenter);
        memory.hand_over = false;
    }
    if (back.has_focus()) {
        memory.remembered = true;
        memory.widget = back.id;
    }
    // Stored on every run, since memory is a local copy and would otherwise be lost with the
    // frame.
    ctx.with_typed_values([&](ui::TypedValues& v) { v.insert_value(back_focus_key(), memory); });
}

void bottom_row(HubHost& host, ui::Ui& region, HubSection at) {
    ui::UiOptions options;
    options.id = ui::Id::with(region.id(), std::string_view("hub-host-bottom"));
    // The row may use everything from the cursor to the region's bottom right corner; what it
    // really used is reserved in the region afterwards.
    options.max_rect = ui::Rect{region.cursor(), region.max_rect().max};
    options.layout = ui::UiLayout{false, false};
    ui::Ui row = region.new_child(options);
    const std::string text = at.section == hub_section::kScenePreview     ? "Back to setup"
                             : at.section == hub_section::kTerrainBrowser ? "Cancel"
                                                                          : "Back";
    const ui::Response back = sized_button(row, text);
    // The focus is tracked in the two terrain sections alone, and there just in one sub mode.
    if ((at.section == hub_section::kTerrainBrowser || at.section == hub_section::kTerrainEditor) &&
        at.sub_mode == kBackFocusSubMode)
        back_focus(row, back);
    const ui::Response exit = sized_button(row, "Exit");
    (void)region.reserve({row.min_rect().width(), row.min_rect().height()});
    // Clicks are handled after both buttons are drawn and their space is taken, so the row is
    // complete even when the host changes section. The terrain browser simply goes back; elsewhere
    // the host may have to confirm first.
    if (back.clicked) {
        if (at.section == hub_section::kTerrainBrowser)
            host.go_back();
        else
            host.close_editor_or_confirm();
    }
    if (exit.clicked) {
        exit.request_focus();
        host.open_exit_confirmation(region.ctx());
    }
}

}  // namespace

void hub_host_page(HubHost& host, ui::Ui& region, HubSection at) {
    // Drawn before the page is disabled, so an open confirmation does not grey out the notice.
    if (host.page_notice) (void)ui::Label(ui::WidgetText(*host.page_notice)).ui(region);
    if (host.confirmation_open) region.set_enabled(false);
    // On the front page without a data folder the hint is left out, and the host's page is told so
    // through the same flag.
    const bool front_without_data = at.section == hub_section::kFrontPage && !host.data_folder;
    if (at.section != hub_section::kScenePreview) {
        ui::WidgetText title("Tarvold");
        title.size = kTitleSize;
        (void)ui::Label(std::move(title)).ui(region);
        if (!front_without_data)
            (void)ui::Label(ui::WidgetText("Hotseat preview · original data required · networking unavailable")).ui(region);
        (void)region.separator();
    }

    ui::ScrollAreaOptions scroll;
    // With 600 left below the cursor the section gets 536. If less than 64 is left it gets 0 and
    // never a negative height.
    scroll.max_height = std::max(0.0f, region.max_rect().max.y - region.cursor().y - kBottomRow);
    scroll.bar_thickness = 16.0f;  // the original dialogs' bar
    // Shared by both branches below, so a section draws the same content whether or not it is
    // scrolled.
    const auto section = [&](ui::Ui& content) {
        if (at.section == hub_section::kScenePreview)
            host.scene_preview_screen(content);
        else
            host.hub_page(content, front_without_data);
    };
    // The viewer pages fill what is left with their canvas, which a scroll
    // area would leave without a height.
    if (at.section == hub_section::kResourceViewer || at.section == hub_section::kScenePreview) {
        ui::UiOptions options;
        options.id = ui::Id::with(region.id(), std::string_view("hub-host-section"));
        // The fixed area ends where the scroll area's limit would, which keeps the bottom row in
        // the same place for the viewer pages.
        options.max_rect =
            ui::Rect{region.cursor(), {region.max_rect().max.x, region.cursor().y + scroll.max_height.value_or(0.0f)}};
        ui::Ui content = region.new_child(options);
        section(content);
        (void)region.reserve({content.min_rect().width(), std::max(0.0f, content.min_rect().max.y - region.cursor().y)});
    } else {
        ui::ScrollArea(scroll).show(region, section);
    }
    (void)region.separator();
    // The front page has nothing to go back to, so it gets neither Back nor this Exit.
    if (at.section != hub_section::kFrontPage) bottom_row(host, region, at);
}

}  // namespace kx::client::results
