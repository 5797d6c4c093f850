// The language and data settings page: one long original-look column with
// the artwork import, the frontend language, the preview keys, the audio
// levels with playback controls and a file preview, the controller, the
// game-data folder with the data operation in progress, a one-file access
// check, a scene resource check and the display and comfort choices. The
// page starts jobs and never waits for them; every button that would start
// another job is disabled while one runs.
#include <array>
#include <memory>
#include <utility>

#include <fmt/format.h>

#include "kx/assets/path.hpp"
#include "kx/base/utf8.hpp"
#include "kx/client/source/source_worker.hpp"
#include "kx/client/frontend_kit/classic_trackbar.hpp"
#include "kx/client/settings/game_controls_page.hpp"
#include "kx/client/settings/settings_pages.hpp"
#include "kx/client/language/language_document.hpp"
#include "kx/platform/audio.hpp"
#include "kx/ui/accessibility.hpp"
#include "kx/ui/context.hpp"
#include "kx/ui/context/memory.hpp"
#include "kx/ui/style.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/choice_dropdown.hpp"

#include "kx/client/settings/settings_widgets.hpp"
#include "kx/platform/audio_host.hpp"

namespace kx::client::desktop {

namespace {

// The limit is handed to the page's text fields and checked again in checked_name, so the field
// and the job agree on what is too long. The length messages spell the number out, so they have to
// change with it.
constexpr std::size_t kNameCharacters = 4096;
// One index serves three uses: the name here, the entry of pending_audio.channels and the value of
// preview_channel. The order therefore has to follow the channel numbers, and a channel without a
// name gets neither a level row nor a preview choice.
constexpr std::array<std::string_view, 3> kChannelNames = {"Music", "Effects", "Speech"};
// The channel level bars of the settings window's audio tab.
constexpr float kLevelBarWidth = 130.0f;
// audio_section uses the numeric value of AudioOutputState directly as the index, so a state added
// to that enum needs its name here at the matching place.
constexpr std::array<std::string_view, 4> kOutputNames = {"Unavailable", "Ready", "Suspended", "Lost"};
constexpr std::string_view kClientLabels = "Client labels";

// Either sign of work counts: the flag in the view or a worker that is not idle. The buttons of
// this page and the cancel row both ask this, so they agree on when a job is running.
bool job_runs(const DataView& view) { return view.data_job_running || !view.source_worker.idle(); }
bool folder_set(const DataView& view) { return view.data_directory != nullptr; }
// A suspended output still counts, so a preview can be opened while audio is paused. Unavailable
// and Lost are the states that disable the button.
bool output_usable(const DataView& view) {
    return view.audio.audio_output == AudioOutputState::Ready || view.audio.audio_output == AudioOutputState::Suspended;
}

// A name a job may read: 1 through 4096 characters and a valid data path.
std::expected<std::string, std::string> checked_name(const std::string& name, std::string_view length_text) {
    const std::size_t length = base::utf8_length(name);
    // The length is tested before the path is parsed, so an empty field answers with the caller's
    // own prompt, which names the kind of file wanted, and not with a parser error.
    if (length == 0 || length > kNameCharacters) return std::unexpected(std::string(length_text));
    if (auto path = assets::AssetPath::parse(name); !path) return std::unexpected(assets::to_string(path.error()));
    return name;
}

// The supplied LANGID in use, when the resources hold one.
std::optional<std::uint16_t> active_langid(const language::LanguageDocument& document) {
    // An empty result means that the client labels are in use although a document is loaded. The
    // drop-down compares with this value, so empty selects the "Client labels" row.
    if (!document.in_use) return std::nullopt;
    return document.catalog.language;
}

// Three cases count as missing: no dialog 2141, no control 2101 in it, or a control whose text is
// empty. The dialog's end test has to come first, because the second lookup goes through the found
// entry.
bool mission_password_label_missing(const language::LanguageDocument& document) {
    auto dialog = document.dialogs.find(2141);
    if (dialog == document.dialogs.end()) return true;
    auto text = dialog->second.second.control_texts.find(2101);
    return text == dialog->second.second.control_texts.end() || text->second.empty();
}

void language_section(const DataView& view, ui::Ui& ui) {
    settings::heading(ui, "Language resources");
    settings::label(ui,
                    "Import strings from the selected frontend.exe as data. LANGID identifies the resource tag, not a "
                    "guarantee of translated content. Names and bank folders use the explicit Windows-1252 profile.");
    const bool idle = !job_runs(view);
    if (settings::button(ui, "Import language resources", folder_set(view) && idle).clicked) {
        view.load_language_data(0, 0);
    }
    // Without a loaded document the picker is left out altogether; the notice and the closing
    // label are still drawn.
    if (const language::LanguageDocument* document = view.language_resources.get()) {
        const std::optional<std::uint16_t> active = active_langid(*document);
        const std::string caption = active ? fmt::format("Supplied LANGID {}", *active) : std::string(kClientLabels);
        // The outer optional tells whether a row was clicked, the inner one which language it
        // stands for. No click leaves it empty, "Client labels" makes it hold an empty optional,
        // and a row for 1033 makes it hold 1033.
        std::optional<std::optional<std::uint16_t>> picked;
        settings::label(ui, "Presentation language");
        const bool was = ui.enabled();
        // Combining with the earlier state keeps a surrounding disabled area disabled. The state
        // is put back right after the list, or the rest of the page would stay grey while a job
        // runs.
        ui.set_enabled(was && idle);
        const ui::DropdownResponse list =
            ui::choice_dropdown(ui, ui::Id::from_text("frontend-language"), caption, [&](ui::Ui& rows) {
                // The typed empty value fills the outer optional. Assigning std::nullopt here
                // would clear it instead, and the click on the client labels would be lost.
                if (ui::choice_dropdown_row(rows, !active, kClientLabels).clicked)
                    picked = std::optional<std::uint16_t>{};
                for (std::uint16_t langid : document->catalog.languages) {
                    // An empty active equals no number, so with the client labels in use none of
                    // the LANGID rows is marked.
                    const bool selected = active == langid;
                    if (ui::choice_dropdown_row(rows, selected, fmt::format("Supplied LANGID {}", langid)).clicked) {
                        picked = std::optional<std::uint16_t>{langid};
                    }
                }
            });
        ui.set_enabled(was);
        settings::focus_frame(ui, list.field);
        // The job state is asked again because the import button above may have started a job in
        // this same frame, after idle was taken. Picking the language already in use loads
        // nothing.
        if (picked && *picked != active && !job_runs(view)) {
            // The first argument selects the operation: 1 goes with the chosen LANGID, 4 with no
            // language for the client labels, and the import button above passes 0.
            if (*picked) {
                view.load_language_data(1, **picked);
            } else {
                view.load_language_data(4, 0);
            }
        }
        // The hint makes sense only for a supplied language; with the client labels in use there
        // is nothing to fall back from.
        if (active && mission_password_label_missing(*document)) {
            settings::label(ui, "This LANGID has no supplied mission password label; the client label is used.");
        }
    }
    if (!view.language_notice.empty()) settings::label(ui, view.language_notice);
    settings::label(ui,
                    "Original Help/chat and release-specific code pages are not substituted. IME input is validated "
                    "at each legacy field's encoded-byte boundary.");
}

}  // namespace

// The rows edit pending_audio only. What becomes of those edits is decided by the two buttons at
// the end, through apply_audio_settings and cancel_audio_changes. volume_caption chooses between
// the captioned control of the language page and the bare level bar.
void settings::audio_channel_rows(const AudioView& view, ui::Ui& ui, bool volume_caption) {
    // The channel names share one column, so that the three tracks line up.
    float names = 0.0f;
    for (std::string_view name : kChannelNames) names = std::max(names, settings::label_width(ui, name));
    for (std::size_t c = 0; c < kChannelNames.size(); ++c) {
        AudioChannelSettings& channel = view.pending_audio.channels[c];
        settings::row(ui, [&](ui::Ui& row) {
            settings::label_in_column(row, kChannelNames[c], names);
            // The settings window's audio tab shows a bare 130-point bar: no
            // caption and no number on it, which the moving thumb would cover.
            const std::string caption = volume_caption ? "Volume" : std::string();
            // The lambda is called on the spot so that both layouts yield one Response, whose id
            // is needed below to name the control for the screen reader.
            ui::Response volume = [&] {
                if (volume_caption)
                    return frontend::original_number_control(
                        row, frontend::TrackbarSpec{caption, channel.volume, 0, 100, false, true, true});
                // The narrower bar is set on a copy of the style and given to this row alone, so
                // controls drawn outside the row keep their width.
                auto style = std::make_shared<ui::Style>(row.style());
                style->slider_width = kLevelBarWidth;
                row.set_style(style);
                return frontend::original_number_control(
                    row, frontend::TrackbarSpec{caption, channel.volume, 0, 100, false, false, true});
            }();
            // The screen reader hears which channel each control changes,
            // whatever the caption drawn beside it.
            row.ctx().edit_accessible_node(volume.id,
                                           [&](ui::AccessNode& n) { n.label = fmt::format("{} volume", kChannelNames[c]); });
            // The checkbox works on a plain bool, while the channel stores its mute state in a
            // byte; the byte is written back only when the box reports a change.
            bool muted = channel.muted();
            ui::Response mute = settings::checkbox(row, muted, "Mute");
            row.ctx().edit_accessible_node(
                mute.id, [&](ui::AccessNode& n) { n.label = fmt::format("Mute {}", kChannelNames[c]); });
            if (mute.changed) {
                // Only bit 0 is touched and the other bits survive. With mute at 6, ticking the
                // box gives 7, and clearing it again gives 6.
                channel.mute = static_cast<std::uint8_t>(muted ? (channel.mute | 1u) : (channel.mute & ~1u));
            }
        });
    }
    settings::row(ui, [&](ui::Ui& row) {
        if (settings::button(row, "Apply audio settings").clicked) view.apply_audio_settings();
        if (settings::button(row, "Cancel audio changes").clicked) view.cancel_audio_changes();
    });
}

namespace {

// Two kinds of control meet here: the level rows change pending settings until they are applied,
// while pause, resume and stop act at once on the voices that are playing.
void audio_section(const DataView& view, ui::Ui& ui) {
    settings::heading(ui, "Audio");
    settings::audio_channel_rows(view.audio, ui, true);
    if (!view.audio.audio_notice.empty()) settings::label(ui, view.audio.audio_notice);
    settings::label(ui, fmt::format("Output: {}", kOutputNames[static_cast<std::size_t>(view.audio.audio_output)]));
    settings::row(ui, [&](ui::Ui& row) {
        if (settings::button(row, "Retry audio device").clicked) {
            // The button only leaves a request behind. The repaint brings another frame without
            // waiting for the next input event.
            view.settings.device_retry = true;
            row.ctx().request_repaint();
        }
        if (settings::button(row, "Pause audio").clicked) pause_audio(view);
        if (settings::button(row, "Resume audio").clicked) resume_audio(view);
        if (settings::button(row, "Stop all audio").clicked) stop_all_audio(view);
    });
    settings::label(ui, "Preview a WAV or OGG from your selected data folder.");
    const bool idle = !job_runs(view);
    settings::text_field(ui, view.audio_preview_file, "Sound file to preview", "", kNameCharacters, idle);
    settings::row(ui, [&](ui::Ui& row) {
        for (std::uint8_t c = 0; c < kChannelNames.size(); ++c) {
            // The drop-down's rows serve as a set of exclusive choices here: each shows as
            // selected when its index is the stored preview channel.
            if (ui::choice_dropdown_row(row, view.settings.preview_channel == c, kChannelNames[c]).clicked) {
                view.settings.preview_channel = c;
            }
        }
    });
    // A missing folder does not disable this button; preview_audio_file answers that case with a
    // notice, which the next line can show in the same frame.
    if (settings::button(ui, "Preview audio", idle && output_usable(view)).clicked) preview_audio_file(view);
    if (!view.settings_notice.empty()) settings::label(ui, view.settings_notice);
    if (view.audio.audio_host.last_error != platform::kNoAudioError) {
        settings::label(ui, platform::audio_error_text(static_cast<platform::AudioError>(view.audio.audio_host.last_error)));
    }
}

void controller_section(const DataView& view, ui::Ui& ui) {
    ui.separator();
    settings::heading(ui, "Controller");
    settings::label(ui, view.controller_notice);
    if (settings::button(ui, "Retry controller input").clicked) {
        view.controls.reopen_requested = true;
        ui.ctx().request_repaint();
    }
}

void folder_section(const DataView& view, ui::Ui& ui) {
    ui.separator();
    locate_game_button(view, ui, std::nullopt);
    data_folder_entry(view, ui);
    settings::label(ui,
                    "The game's executable only marks its folder; it is never opened or launched. Only metadata and "
                    "bounded file reads are used.");
    if (view.data_folder) {
        settings::label(ui, fmt::format("Selected: {} ({} files)", view.data_folder->string(), view.data_file_count));
    }
    data_operation_controls(view, ui);
}

void file_check_section(const DataView& view, ui::Ui& ui) {
    ui.separator();
    settings::label(ui, "Check access to one relative data filename (optional)");
    // A pending folder pick locks the field as well as the button. A name can be typed before a
    // folder is set, but the check itself needs one.
    const bool open = !job_runs(view) && !view.folder_pick_pending;
    settings::text_field(ui, view.settings.check_file_name, "Data file to check", "", kNameCharacters, open);
    if (settings::button(ui, "Check file access", open && folder_set(view)).clicked) check_file_access(view);
    settings::label(ui,
                    "Reads at most 16 MiB; reports the preserved filename. This does not validate the format or "
                    "required match assets.");
}

// The three names shown are the ones check_scene_resources puts into its request, so the user sees
// beforehand what will be checked. They cannot be edited here.
void scene_section(const DataView& view, ui::Ui& ui) {
    ui.separator();
    settings::heading(ui, "Scene resources");
    settings::label(ui, fmt::format("Terrain: {}", view.file_names.scene_terrain));
    settings::label(ui, fmt::format("Kelbo archive: {}", view.file_names.scene_archive));
    settings::label(ui, fmt::format("Kelbo entry: {}", view.file_names.scene_entry));
    const bool open = !job_runs(view) && !view.folder_pick_pending && folder_set(view);
    if (settings::button(ui, "Check scene resources", open).clicked) check_scene_resources(view);
    settings::label(ui,
                    "Checks the selection from Scene preview. This does not validate a playable match or ground "
                    "support.");
    if (const auto& last = view.settings.last_scene_check) {
        settings::label(ui, "Last successful scene check");
        settings::label(ui, fmt::format("{} ({} × {}); {}: {} ({} frames).", last->terrain, last->width, last->height,
                                        last->archive, last->entry, last->frames));
        settings::label(ui, last->manual_walking
                                ? "Manual walking resources are supported."
                                : "For manual walking, select data\\spr\\wwalk.spr with data\\img\\masks.img in the "
                                  "archive.");
    }
}

}  // namespace

// The sections run from top to bottom within one frame and ask for the job state afresh, so a job
// started in an upper section can already disable the buttons below it.
void language_settings_page(const DataView& view, ui::Ui& ui) {
    original_artwork_import_page(view, ui);
    ui.separator();
    language_section(view, ui);
    settings::heading(ui, "Settings");
    preview_keys_section(view.preview_keys, ui);
    ui.separator();
    controls_panel(view.controls_panel, ui);
    ui.separator();
    audio_section(view, ui);
    controller_section(view, ui);
    folder_section(view, ui);
    file_check_section(view, ui);
    scene_section(view, ui);
    ui.separator();
    display_choices_section(view.display, ui);
    if (!view.display_notice.empty()) {
        settings::label(ui, view.display_notice);
        // The notice is also attached to the page's own node as its description, so a screen
        // reader finds it there as well as in the label.
        ui.ctx().edit_accessible_node(ui.id(), [&](ui::AccessNode& n) { n.description = view.display_notice; });
    }
    settings::label(
        ui, "Game controls, preview keys and audio settings can be saved. Draft edits are retained for this run.");
}

// The button is shared by callers with their own layout; an empty width leaves the size to the
// widget. Testing enabled again on the click keeps a second folder prompt from opening during a
// job or a pending pick.
void locate_game_button(const DataView& view, ui::Ui& ui, std::optional<float> width) {
    const bool enabled = !job_runs(view) && !view.folder_pick_pending;
    if (settings::button(ui, "Locate game…", enabled, width).clicked && enabled) view.prompt_data_folder(ui.ctx());
}

void data_folder_entry(const DataView& view, ui::Ui& ui) {
    settings::label(ui, "Game-data folder");
    // Folder discovery is the one job during which the field stays open, so the user can type a
    // path instead of waiting for it. Any other job, or a pending pick, locks the field.
    const bool editable = !view.folder_pick_pending && (!job_runs(view) || view.discovery_running);
    std::optional<ui::Id> focus_at_start;
    ui.ctx().with_memory([&](ui::Memory& m) { focus_at_start = m.focus_at_frame_start; });
    const ui::Response field =
        settings::text_field(ui, view.data_folder_input, "Game-data folder", "Type a folder path", kNameCharacters,
                             editable);
    // The field had the focus when the frame began and has lost it by now. Leaving the field thus
    // counts as the user's own choice of folder, even when no character was changed.
    const bool left = focus_at_start == field.id && !field.has_focus();
    if (field.changed || left) view.take_over_folder_choice();
    // The job state is asked again, after take_over_folder_choice may have run. This test is
    // stricter than the one for the field: while discovery still runs as a job, a path can be
    // typed but not yet inspected.
    const bool inspect = !job_runs(view) && !view.folder_pick_pending;
    if (settings::button(ui, "Inspect folder", inspect).clicked && inspect) view.inspect_data_folder();
}

void data_operation_controls(const DataView& view, ui::Ui& ui) {
    if (!view.data_notice.empty()) settings::label(ui, view.data_notice);
    if (!job_runs(view)) return;
    // Repainting for as long as a job runs lets the page notice its end without any input from the
    // user.
    ui.ctx().request_repaint();
    settings::row(ui, [&](ui::Ui& row) {
        settings::label(row, "◌");
        if (!settings::button(row, "Cancel data operation").clicked) return;
        // Cancelling is only a request. The row stays on screen until job_runs turns false, and
        // the notice is written last so that it is the text left standing after the two calls.
        view.take_over_folder_choice();
        view.source_worker.cancel();
        view.data_notice = "Cancellation requested. Waiting for the filesystem operation to finish.";
    });
}

void pause_audio(const DataView& view) {
    // The wish to pause is recorded before the output is looked at, so it is kept even when there
    // is nothing to pause because the output is not Ready.
    view.settings.user_pause = true;
    (void)platform::poll_audio_output(view.audio.audio_host);
    if (view.audio.audio_output != AudioOutputState::Ready) return;
    // Playing sounds are held in two lists, and both have to be paused: the desktop voices through
    // a shared atomic flag, the host's voices through their own call. The output is marked
    // Suspended once both are done.
    for (DesktopVoice& v : view.audio.voices) v.paused->store(1, std::memory_order_release);
    for (const platform::Active& a : view.audio.audio_host.voices) a.voice.set_paused(true);
    view.audio.audio_output = AudioOutputState::Suspended;
}

void resume_audio(const DataView& view) {
    view.settings.user_pause = false;
    (void)platform::poll_audio_output(view.audio.audio_host);
    // Only a suspended output goes back to Ready. One that is Lost or Unavailable stays so,
    // because lifting a pause does not bring a device back.
    if (view.audio.audio_output == AudioOutputState::Suspended) view.audio.audio_output = AudioOutputState::Ready;
    // While the match itself is paused, only the music channel resumes; effects and speech stay
    // silent. The same rule is applied to both voice lists below, and they have to stay in step.
    const bool all = !view.settings.match_pause;
    for (DesktopVoice& v : view.audio.voices) {
        if (v.channel == kMusicChannel || all) v.paused->store(0, std::memory_order_release);
    }
    for (const platform::Active& a : view.audio.audio_host.voices) {
        if (a.category == kMusicChannel || all) a.voice.set_paused(false);
    }
}

void stop_all_audio(const DataView& view) {
    // The worker is shared with the other data jobs, so its job is cancelled only when an audio
    // preview started it. A running folder or scene check goes on.
    if (view.audio_origin && job_runs(view)) view.source_worker.cancel();
    view.audio_origin = false;
    // The loop counts from the music to the speech channel, which relies on the numbers between
    // them being channels too. Each pass clears one channel from both voice lists.
    for (std::uint8_t channel = kMusicChannel; channel <= kSpeechChannel; ++channel) {
        std::erase_if(view.audio.voices, [&](const DesktopVoice& v) {
            if (v.channel != channel) return false;
            // The stop flag is raised before the entry is erased, since the list gives no way to
            // reach the voice afterwards.
            v.stop->store(1, std::memory_order_release);
            return true;
        });
        view.audio.audio_host.stop_voices([&](const platform::Active& a) { return a.category == channel; });
    }
}

// Each refusal writes its reason to settings_notice and returns before any job state is touched.
// Only a job the worker has accepted is noted as started.
void preview_audio_file(const DataView& view) {
    if (!folder_set(view)) {
        view.settings_notice = "Choose a game-data folder before previewing audio.";
        return;
    }
    auto name =
        checked_name(view.audio_preview_file, "Enter a relative WAV or OGG filename with 1 through 4096 characters.");
    if (!name) {
        view.settings_notice = name.error();
        return;
    }
    auto started = view.source_worker.audio(view.data_directory, *name, view.settings.preview_channel);
    if (!started) {
        view.settings_notice = started.error();
        return;
    }
    view.note_job_started();
    // This mark is what allows stop_all_audio to cancel the opening of the file.
    view.audio_origin = true;
    view.settings_notice = "Opening audio…";
}

// The steps match those of the audio preview, but the messages go to data_notice. That text is
// drawn by the folder section further up the page, so it shows from the next frame on.
void check_file_access(const DataView& view) {
    if (!folder_set(view)) {
        view.data_notice = "Select a data folder before checking a file.";
        return;
    }
    auto name =
        checked_name(view.settings.check_file_name, "Enter a relative data filename with 1 through 4096 characters.");
    if (!name) {
        view.data_notice = name.error();
        return;
    }
    auto started = view.source_worker.read(view.data_directory, *name);
    if (!started) {
        view.data_notice = started.error();
        return;
    }
    view.note_job_started();
    view.data_notice = "Checking file access…";
}

void check_scene_resources(const DataView& view) {
    if (!folder_set(view)) {
        view.data_notice = "Choose a game-data folder before checking scene resources.";
        return;
    }
    // The names come from the scene selection and not from a text field on this page, so
    // checked_name is not used. A request the worker turns down comes back as text in
    // started.error().
    source::SceneProbeRequest request{view.file_names.scene_terrain, view.file_names.scene_archive,
                                      view.file_names.scene_entry, view.scene_anchor.x, view.scene_anchor.y};
    auto started = view.source_worker.scene_data(view.data_directory, std::move(request));
    if (!started) {
        view.data_notice = started.error();
        return;
    }
    view.note_job_started();
    view.data_notice = "Checking terrain and kelbo resources…";
}

}  // namespace kx::client::desktop
