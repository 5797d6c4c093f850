// The settings rows that change how the program looks and feels, and the
// operations that apply and save those choices: the comfort switches, full
// screen, the chat censor, battle framing, the display choice, the menu
// record's save and the battle-music track preview.
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include <fmt/format.h>

#include "kx/assets/native.hpp"
#include "kx/base/check.hpp"
#include "kx/client/cue_audio/music_pattern.hpp"
#include "kx/client/preferences/storage.hpp"
#include "kx/client/menu_kit/menu_rows.hpp"
#include "kx/client/cue_audio/menu_audio_source.hpp"
#include "kx/client/menu_kit/menu_state.hpp"
#include "kx/client/menu_kit/menu_value_rows.hpp"
#include "kx/client/settings/settings_pages.hpp"
#include "kx/client/settings/settings_screen.hpp"
#include "kx/platform/audio.hpp"
#include "kx/platform/audio_host.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/viewport_command.hpp"

namespace kx::client::desktop {
namespace {

// Draws the rows for comfort, display, chat and framing choices, and carries each change to the
// live settings, the stored record and the footer's status line. Two orders of work exist side by
// side. Comfort and display choices go through their save first, and an error is reported as not
// applied; the chat censor and full screen change the live fields first and keep them even when
// the save fails. comfort_rows edits only the caller's working copy, which takes effect when
// apply_comfort_choices is called with it. The track preview uses the same status line for its
// failures.
struct ComfortRow {
    std::string_view label;
    bool ComfortChoices::*field;
    std::string_view help;
};
// The position in this table is the switch's index, used by the callers' order lists and in the
// widget ids, so moving an entry changes which switch a caller shows.
constexpr std::array<ComfortRow, 6> kComfortRows{{
    {"Reduce motion", &ComfortChoices::motion,
     "Calms the menus and battles: no tilting cards, bouncing art, camera shake or glide."},
    {"High contrast", &ComfortChoices::contrast, "White-on-black plain controls with a thick yellow focus ring."},
    {"Reduce flashing", &ComfortChoices::flashing, "Steady clock, banners and mines; no whiteouts."},
    {"Battle captions", &ComfortChoices::captions, "Show sound and match captions during play."},
    {"Smooth motion", &ComfortChoices::smooth, "Draw battles between ticks for smoother movement."},
    {"Follow action", &ComfortChoices::follow, "The battle camera follows the action."},
}};

// Indexed by the numeric value of WorldZoom, which battle_framing_row casts in both directions;
// the names must keep the order of that enum.
constexpr std::array<std::string_view, 3> kFramingNames{"Original", "More landscape", "Wide"};

// The preview plays where the menu's music plays: one voice at a time.
constexpr std::uint8_t kPreviewChannel = kMusicChannel;

std::string& status_line(const MenuRowsView& view) { return view.settings.screen.status; }

}  // namespace

void comfort_rows(menu::MenuFrame& frame, menu::MenuColumn& column, ComfortChoices& choices,
                  std::span<const std::uint8_t> order, std::size_t count) {
    KX_CHECK(count >= 4 && count <= 6 && count <= order.size(), "four to six comfort rows");
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t index = order[i];
        KX_CHECK(index < kComfortRows.size(), "a comfort switch index is 0 to 5");
        const ComfortRow& row = kComfortRows[index];
        // The id comes from the switch index, not from the row's place, so a switch keeps the same
        // id whatever order it is shown in. With an order starting 2, 0, the first row is Reduce
        // flashing with id number 2.
        const ui::Id id = ui::Id::with_number("menu-settings-comfort", index);
        const ui::Rect rect = column.next_row(frame.u);
        (void)menu::menu_checkbox_row(frame, id, rect, row.label, choices.*row.field, true);
        menu::menu_row_help(column, frame, id, rect, row.help);
    }
}

void apply_comfort_choices(const MenuRowsView& view, const ComfortChoices& choices) {
    if (!choices.same_choices(view.comfort)) {
        if (auto saved = save_comfort_settings(view.display_choices, choices); !saved) {
            status_line(view) = fmt::format("Not applied: {}. Current choices retained.", saved.error());
        } else if (!view.storage) {
            status_line(view) = "Comfort choices apply for this run.";
        } else {
            status_line(view).clear();
        }
    }
    // Copied on every call, even when nothing differed or the save was refused. The source is the
    // live settings rather than the working copy, so the menu never shows a refused choice as
    // being in force.
    view.menu.comfort_motion = view.comfort.motion;
    view.menu.comfort_contrast = view.comfort.contrast;
}

// The shell's save reports through the menu's status field, so that field is borrowed here: its
// text is kept, cleared, read after the save and put back. Without the clearing, a failure left
// from an earlier save would be taken for this one's.
void save_menu_record_now(const MenuRowsView& view) {
    const std::string before = view.menu.status;
    view.menu.status.clear();
    std::string error;
    if (view.settings.screen.storage_released || !view.menu.location) {
        error = "user storage is unavailable";
    } else {
        view.save_menu_preferences();
        // The shell's save words its failure for the menu's notice; the
        // settings footer names the error itself.
        constexpr std::string_view kPrefix = "Applies for this run; not saved: ";
        // Only the part after the prefix is kept, because the footer adds the same words again. A
        // status of "Applies for this run; not saved: disk full" gives the error "disk full", and
        // the footer shows the sentence once, with a full stop.
        if (view.menu.status.starts_with(kPrefix)) error = view.menu.status.substr(kPrefix.size());
    }
    view.menu.status = before;
    status_line(view) = error.empty() ? std::string() : fmt::format("Applies for this run; not saved: {}.", error);
}

void censor_chat_row(const MenuRowsView& view, menu::MenuFrame& frame, menu::MenuColumn& column) {
    const ui::Id id = ui::Id::from_text("menu-settings-censor");
    const ui::Rect rect = column.next_row(frame.u);
    bool value = view.menu.preferences.censor;
    if (menu::menu_checkbox_row(frame, id, rect, "Censor chat", value, true)) {
        // The choice is held twice, in the menu record that gets saved and in the live flag, and
        // both must change together.
        view.menu.preferences.censor = value;
        view.censor = value;
        save_menu_record_now(view);
    }
    menu::menu_row_help(column, frame, id, rect, "Filters other players' multiplayer chat with the installation's word list.");
}

void fullscreen_row(const MenuRowsView& view, menu::MenuFrame& frame, menu::MenuColumn& column) {
    const ui::Id id = ui::Id::from_text("menu-settings-fullscreen");
    const ui::Rect rect = column.next_row(frame.u);
    bool value = view.menu.preferences.fullscreen;
    if (menu::menu_checkbox_row(frame, id, rect, "Fullscreen", value, true)) {
        view.menu.preferences.fullscreen = value;
        // Sent before the save, so the window changes mode even when the record can't be written.
        frame.ui.ctx().send_viewport_cmd({ui::ViewportCommand::Fullscreen{value}});
        save_menu_record_now(view);
    }
    menu::menu_row_help(column, frame, id, rect, "Fill the screen.");
}

void battle_framing_row(const MenuRowsView& view, menu::MenuFrame& frame, menu::MenuColumn& column) {
    const ui::Id id = ui::Id::from_text("menu-settings-world-zoom");
    const ui::Rect rect = column.next_row(frame.u);
    const auto stored = static_cast<std::uint8_t>(view.display.world);
    // A stored value outside the table is shown as Original; the record itself stays as it is
    // until the player steps the row.
    const std::int32_t current = stored < kFramingNames.size() ? stored : 0;
    const std::int32_t step =
        menu::menu_labelled_value_row(frame, id, rect, "Battle framing", kFramingNames[current], true);
    if (step != 0) {
        // Signed, so that a step below the first choice is seen as -1 instead of wrapping. The row
        // stops at its ends: from Wide (2), a step of +1 gives 3, which plays the refusal cue and
        // saves nothing.
        const std::int32_t next = current + step;
        if (next < 0 || next >= static_cast<std::int32_t>(kFramingNames.size())) {
            menu::queue_cue(frame.cues, menu::Cue::Refuse);
        } else {
            // The size and the framing are saved as one choice, so the current size is passed
            // along unchanged.
            apply_display_choice(view, frame.ui.ctx(), view.display.ui, static_cast<WorldZoom>(next));
        }
    }
    menu::menu_row_help(column, frame, id, rect,
                        "How much landscape a battle shows. It never changes the battle itself.");
}

void apply_display_choice(const MenuRowsView& view, const ui::Context& ctx, UiSize size, WorldZoom framing) {
    // After a reset has released the storage, the location is dropped before the save, so the save
    // isn't handed the old place to write to.
    if (view.settings.screen.storage_released) view.display_location.reset();
    if (auto saved = save_display_choices(view.display_choices, DisplayChoice{size, framing}); !saved) {
        status_line(view) = fmt::format("Not applied: {}. Current choice retained.", saved.error());
        return;
    }
    // Runs only after the save has succeeded; a refused choice returns above and never reaches the
    // context.
    apply_ui_display_choice(view.display, ctx);
    status_line(view) = view.display_location ? std::string() : std::string("Display choices apply for this run.");
}

std::vector<UiSize> ui_size_choices(UiSize current, std::uint8_t largest) {
    // Auto and 1x are offered even when the largest factor is given as 0.
    largest = std::max<std::uint8_t>(largest, 1);
    std::vector<UiSize> out{UiSize{false, 0}};
    // The counter is wider than the factor: with a largest of 255, an 8-bit counter would wrap to
    // 0 and the loop would never end.
    for (std::uint16_t f = 1; f <= largest; ++f) out.push_back(UiSize{true, static_cast<std::uint8_t>(f)});
    // Keeps the stored choice in the list when the screen can't fit it. With a largest of 3 and a
    // stored 5x, the list is Auto, 1x, 2x, 3x, 5x.
    if (current.fixed && current.factor > largest) out.push_back(current);
    return out;
}

void stop_track_preview(const MenuRowsView& view) {
    menu::stop_cue_voices(view.audio_host, kPreviewChannel);
    view.menu.preview_playing = false;
}

void preview_music_track(const MenuRowsView& view, std::vector<std::uint8_t>& cues, std::uint8_t track) {
    // Stopped before the new track is looked up, so a track that fails to play leaves silence and
    // preview_playing false.
    stop_track_preview(view);
    // Each step returns its failure as text, so the status line and the refusal cue are handled in
    // one place below.
    const auto attempt = [&]() -> std::expected<void, std::string> {
        if (!view.data_directory) return std::unexpected(std::string("No game-data folder is selected."));
        const assets::NativeDirectory& folder = *view.data_directory;
        auto path = resolve_music_track(view.music_pattern, track, folder);
        if (!path) return std::unexpected(path.error());
        // A path whose format can't be told from its name is played as Ogg.
        const platform::AudioFormat format =
            platform::audio_format_from_path(path->text()).value_or(platform::AudioFormat::Ogg);
        auto stream = folder.open_stream(path->text(), kPreviewLimit);
        if (!stream) {
            return std::unexpected(
                fmt::format("{} could not be opened: {}", path->text(), assets::to_string(stream.error())));
        }
        // Read before the stream is moved into the reader below. An empty file is refused, while
        // one of exactly kPreviewLimit bytes is accepted.
        const std::uint64_t length = stream->length();
        if (length == 0 || length > kPreviewLimit)
            return std::unexpected(std::string(platform::audio_error_text(platform::AudioError::SourceSize)));
        auto reader = std::make_shared<platform::StreamReader>(std::move(*stream));
        const std::uint8_t played = platform::play_menu_sound(
            view.audio_host, kPreviewChannel, platform::AudioSource{std::move(reader), length, format}, true, false);
        if (played != platform::kNoAudioError)
            return std::unexpected(
                std::string(platform::audio_error_text(static_cast<platform::AudioError>(played))));
        return {};
    }();
    if (!attempt) {
        // The number is padded to two digits, so track 3 without a folder reads "Track 03 can't
        // play: No game-data folder is selected."
        status_line(view) = fmt::format("Track {:02} can't play: {}", track, attempt.error());
        menu::queue_cue(cues, menu::Cue::Refuse);
        return;
    }
    view.menu.preview_playing = true;
    view.settings.screen.preview_track = track;
    status_line(view).clear();
}

}  // namespace kx::client::desktop
