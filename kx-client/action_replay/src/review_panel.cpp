// The action replay panel of the match page, one frame at a time.
#include "kx/client/action_replay/review_panel.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "kx/client/action_replay/commands.hpp"
#include "kx/client/action_replay/page_commands.hpp"
#include "kx/client/action_replay/replay_controls.hpp"
#include "kx/client/action_replay/saved_replays_chooser.hpp"
#include "kx/client/action_replay/storage.hpp"
#include "kx/client/match_runtime/hotseat_runtime.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/input.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/button.hpp"
#include "kx/ui/widgets/label.hpp"

namespace kx::client::action_replay {

namespace {

using desktop::ActionReplayStatus;

// How long the panel waits before it asks for another frame while a returned-to-live match has no
// replay to focus yet; see buttons_row.
constexpr ui::Duration kFocusRecheck{0, 16'000'000};

// Counts the unmodified presses of the key and takes them out of the frame's input in one step, so
// that a press handled here is not counted a second time by a widget drawn later in the frame.
std::uint32_t take_presses(const ui::Context& ctx, ui::Key key) {
    std::uint32_t presses = 0;
    ctx.with_input([&](ui::InputState& in) { presses = in.count_and_consume_key(ui::Modifiers::none(), key); });
    return presses;
}

// A new match's page starts with no notices and lists the folder again.
void reset_for_match(const ReplayPage& page) {
    const std::uint64_t session = page.match_session;
    // Runs at the start of each panel frame but does its work only when the session differs from
    // the one the page last saw. The page arrives const, yet these fields are written through it
    // and last beyond the frame.
    if (page.page_session == session) return;
    page.page_session = session;
    page.notice.clear();
    page.file_notice.clear();
    // closed_panel lists the folder the next time it draws, not here, so a match that opens
    // straight into a replay does not wait on the disk.
    page.listed = false;
}

// Can only narrow the enabled state: inside a disabled region the button stays disabled whatever
// is passed. The earlier state is put back afterwards, or the widgets that follow would inherit
// this one's.
bool button(ui::Ui& ui, std::string_view text, bool enabled) {
    const bool before = ui.enabled();
    ui.set_enabled(before && enabled);
    const ui::Response r = ui::Button(ui::WidgetText(std::string(text))).ui(ui);
    ui.set_enabled(before);
    return r.clicked && enabled;
}

// The replay open: its keys, its world and its transport bar.
void open_replay(const ReplayPage& page, ui::Ui& region, desktop::HotseatRuntime& runtime) {
    const ui::Context& ctx = region.ctx();
    const bool escape = take_presses(ctx, ui::Key::Escape) > 0;
    // Whether Space is down is read apart from its presses. The presses are then consumed, so that
    // holding Space for fast forward does not also act on a button of the transport bar.
    bool space_held = false;
    ctx.with_input([&](ui::InputState& in) { space_held = in.key_down(ui::Key::Space); });
    (void)take_presses(ctx, ui::Key::Space);
    // Leaving wins over everything else in the frame: neither the hold state nor any drawing
    // follows.
    if (escape) {
        store_runtime_text(page, static_cast<std::uint8_t>(command::kReturn), false);
        return;
    }
    // Stored in every open frame, not just on a change, so letting go of Space sends false and
    // ends the fast forward.
    store_runtime_text(page, static_cast<std::uint8_t>(command::kHoldFastForward), space_held);
    const ui::Rect area = region.max_rect();
    // The world above the transport bar, so that the bar covers none of the
    // match's own rows (its team bars stand at the world's foot).
    const std::optional<ActionReplayStatus> shown = replay_status_of(runtime);
    // With an area from y 0 to 600 and a bar whose top is at 560, the world gets 0 to 560. The max
    // with the area's top keeps the height from going negative when the region is shorter than the
    // bar.
    ui::Rect world_rect = area;
    if (shown)
        if (const std::optional<ui::Rect> bar = action_replay_controls_rect(region, area, *shown))
            world_rect.max.y = std::max(area.min.y, bar->min.y);
    ui::UiOptions options;
    options.id = ui::Id::from_text("action-replay-world");
    options.max_rect = world_rect;
    ui::Ui world = region.new_child(options);
    runtime.draw(world);

    // Asked again after the draw, so that the bar shows the state the draw left behind and is
    // skipped if the replay is no longer shown. The earlier status served only the layout.
    const std::optional<ActionReplayStatus> status = replay_status_of(runtime);
    if (!status || !status->shown) return;
    // One line of room: the general notice hides the file notice while both are set.
    const std::string notice = page.notice.empty() ? page.file_notice : page.notice;
    const ActionReplayControlRequest request = action_replay_controls(region, area, *status, notice);
    switch (request.kind) {
        case ActionReplayControlRequest::Kind::None: break;
        case ActionReplayControlRequest::Kind::Save: save_action_replay(page); break;
        case ActionReplayControlRequest::Kind::Command: store_runtime_text(page, request.code, request.flag); break;
    }
}

// The chosen saved replay read and handed to the runtime.
void load_selected(const ReplayPage& page) {
    // A copy, so that the messages below still name the file that was asked for after the refresh,
    // whatever happens to the selection.
    const std::string name = page.selected;
    desktop::HotseatRuntime* runtime = page.runtime;
    if (runtime == nullptr) {
        page.file_notice = std::string(kNoActiveMatch);
        return;
    }
    auto folder = page.replays_folder();
    // A missing folder and an unreadable file end in the same error branch, since the folder's
    // error is passed on as if the read had failed.
    auto bytes = folder ? storage::load_replay_bytes(*folder, name) : std::unexpected(folder.error());
    if (!bytes) {
        page.file_notice = fmt::format("Could not load {}: {}", name, bytes.error());
        // A failed read may mean that the list is out of date, so it is read again. A file that
        // was read but refused by the runtime is still there, and the list stays as it is.
        refresh_saved_replays(page);
        return;
    }
    if (auto loaded = runtime->load_action_replay_bytes(std::move(*bytes)); !loaded) {
        page.file_notice = fmt::format("Could not load {}: {}", name, loaded.error());
        return;
    }
    page.file_notice = fmt::format("Loaded replay: {}", name);
    page.notice.clear();
    // Keys held for the match are let go before the replay takes the page. With keyboard_play left
    // on, action_replay_review_panel would return before drawing the closed panel once the replay
    // ends.
    if (runtime->action_replay_status().shown) {
        page.release_held_inputs();
        page.keyboard_play = false;
    }
    page.play_music_track();
}

void saved_replays(const ReplayPage& page, ui::Ui& region) {
    if (page.saved.empty()) return;
    // The selection is settled before the chooser draws, so it names a listed file even after the
    // list has changed.
    page.selected = chooser_selection(page.selected, page.saved);
    bool load = false;
    ui::UiOptions options;
    options.id = ui::Id::with(region.id(), std::string_view("saved-action-replays-row"));
    options.layout = ui::UiLayout{false, false};
    (void)saved_replays_chooser(region, options, SavedReplaysChoice{page.selected, page.saved, load});
    // The chooser reports its click through load; the file is read only after the row is finished.
    if (load) load_selected(page);
}

// The request, review and save buttons and the saved replays' chooser.
void buttons_row(const ReplayPage& page, ui::Ui& region, const ActionReplayStatus& status, bool requestable,
                 bool r_pressed) {
    const bool request_clicked =
        button(region, status.requested ? "Action replay requested" : "Replay this action (R)", requestable);
    // A click and R in the same frame make one request. R has to pass the same requestable test,
    // as it does not go through the button's enabled state.
    if ((request_clicked || r_pressed) && requestable)
        store_runtime_text(page, static_cast<std::uint8_t>(command::kRequest), false);

    // Done by hand and not through button(), because the whole response is needed below to move
    // the focus.
    const bool before = region.enabled();
    region.set_enabled(before && status.replay_available);
    const ui::Response review = ui::Button(ui::WidgetText("Review completed action")).ui(region);
    region.set_enabled(before);
    // After a return to live the focus belongs on the review button, but a disabled button is no
    // use for that. The acknowledgement is therefore stored only once a replay is available; until
    // then another frame is requested to look again.
    if (status.returned_to_live) {
        if (status.replay_available) {
            review.request_focus();
            store_runtime_text(page, static_cast<std::uint8_t>(command::kAcknowledgeFocus), false);
        } else {
            region.ctx().request_repaint_after(kFocusRecheck);
        }
    }
    if (review.clicked && status.replay_available)
        store_runtime_text(page, static_cast<std::uint8_t>(command::kOpen), false);

    if (status.replay_available && button(region, "Save replay", true)) save_action_replay(page);
    saved_replays(page, region);
}

// No replay open: the request, review and save buttons and the saved
// replays in one row, the notices under it, so that the panel stays a strip
// above whatever the page draws next.
void closed_panel(const ReplayPage& page, ui::Ui& region, const ActionReplayStatus& status, bool r_pressed) {
    // A request already made disables both the button and R until the status changes.
    const bool requestable = status.request_available && !status.requested;
    if (!page.listed) refresh_saved_replays(page);
    ui::UiOptions options;
    options.id = ui::Id::with(region.id(), std::string_view("action-replay-buttons"));
    options.layout = ui::UiLayout{false, false};
    ui::Ui row = region.new_child(options);
    buttons_row(page, row, status, requestable, r_pressed);
    (void)region.reserve({row.min_rect().width(), std::max(0.0f, row.min_rect().max.y - region.cursor().y)});

    if (!status.text.empty()) (void)ui::Label(ui::WidgetText(status.text)).ui(region);
    if (!page.notice.empty()) (void)ui::Label(ui::WidgetText(page.notice)).ui(region);
    if (!page.file_notice.empty()) (void)ui::Label(ui::WidgetText(page.file_notice)).ui(region);
}

}  // namespace

// Nothing means that this runtime offers no action replays at all, which callers keep apart from a
// status whose replay is merely not shown.
std::optional<ActionReplayStatus> replay_status_of(const desktop::HotseatRuntime& runtime) {
    if (!runtime.action_replays_offered()) return std::nullopt;
    return runtime.action_replay_status();
}

// Keeps a selection that is still listed, else takes the first name: "b" against {"c", "a"} gives
// "c". With no names the old selection is returned unchanged.
std::string chooser_selection(const std::string& selected, const std::vector<std::string>& names) {
    if (names.empty() || std::find(names.begin(), names.end(), selected) != names.end()) return selected;
    return names.front();
}

// Returns true only while a replay is open and has taken the region. With no runtime, no replays
// offered, keyboard play or the closed panel it returns false, and the caller goes on with the
// page.
bool action_replay_review_panel(const ReplayPage& page, ui::Ui& region) {
    desktop::HotseatRuntime* runtime = page.runtime;
    if (runtime == nullptr) return false;
    const std::optional<ActionReplayStatus> status = replay_status_of(*runtime);
    if (!status) return false;
    reset_for_match(page);
    const ui::Context& ctx = region.ctx();
    // While text is edited, R stays the text field's.
    const bool r_pressed = !ctx.text_edit_focused() && take_presses(ctx, ui::Key::R) > 0;
    if (status->shown) {
        open_replay(page, region, *runtime);
        return true;
    }
    // Keyboard play draws nothing of the panel; R alone still works, under the same conditions as
    // the request button.
    if (page.keyboard_play) {
        if (r_pressed && status->request_available && !status->requested)
            store_runtime_text(page, static_cast<std::uint8_t>(command::kRequest), false);
        return false;
    }
    closed_panel(page, region, *status, r_pressed);
    return false;
}

}  // namespace kx::client::action_replay
