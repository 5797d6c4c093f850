// The speech-bank choices, the availability check, the team assignment with
// its round trip through the bank editor, and the team form's picker.
#include "kx/client/bank_editor/speech_bank_picker.hpp"

#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "kx/assets/asset_error.hpp"
#include "kx/assets/native.hpp"
#include "kx/client/bank_library/shared_bytes_reader.hpp"
#include "kx/client/bank_library/wav.hpp"
#include "kx/client/team_library/team_panel.hpp"
#include "kx/formats/legacy_text.hpp"
#include "kx/platform/audio.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/button.hpp"
#include "kx/ui/widgets/choice_dropdown.hpp"
#include "kx/ui/widgets/label.hpp"

namespace kx::client::bank_editor {
namespace {

using bank_library::BankLibrary;
using bank_library::SoundCategory;
using bank_library::UserBank;

// Decides which speech banks a team can use, checks that a bank has at least one playable speech
// sound, and writes the chosen name into the team's form. The team form's picker assigns directly.
// From the bank editor, the selected bank's name is parked in panel.pending_assignment, the editor
// is left, and assign_speech_bank then takes the name and assigns it. Both routes run the same
// checks before the team is changed, so a refusal leaves the earlier assignment in place.
constexpr std::string_view kSavedNoSpeech = "The saved bank has no available speech sounds.";
constexpr std::string_view kOriginalNoSpeech = "The original bank has no available speech sounds.";

// Changes only A to Z. Other bytes, such as those of accented letters, stay as they are and must
// match exactly.
std::string lower_ascii(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lowered;
}

bool same_ascii(std::string_view a, std::string_view b) {
    return a.size() == b.size() && lower_ascii(a) == lower_ascii(b);
}

// The outcome of one speech source handed to the audio layer.
std::expected<void, std::string> speech_plays(platform::AudioSource source) {
    if (auto ok = platform::validate_cue_input(platform::AudioCategory::Speech, std::move(source)); !ok)
        return std::unexpected(std::string(platform::audio_error_text(ok.error())));
    return {};
}

// Accepts the bank at its first playable speech sound. User sounds are tried first because they
// need no original data; references to original sounds are resolved only if none of those plays.
// The message keeps the latest failure for the final error.
std::expected<void, std::string> check_saved_bank(const bank_library::BankPanel& panel,
                                                  const assets::NativeDirectory* data, const UserBank& bank,
                                                  std::string_view name) {
    std::string message(kSavedNoSpeech);
    bool originals = false;
    for (const bank_library::Phrase& phrase : bank.phrases) {
        if (phrase.category != SoundCategory::Speech) continue;
        const bank_library::PhraseSound* sound = bank.sound(phrase.category, phrase.filename);
        // Only noted here. These references need the data folder and the resolver, which the
        // second pass checks.
        if (sound && std::holds_alternative<bank_library::OriginalSound>(*sound)) originals = true;
        const auto* user = sound ? std::get_if<bank_library::UserSound>(sound) : nullptr;
        if (!user) continue;
        // A bad WAV does not reject the bank. Its error is remembered and the next phrase is
        // tried.
        if (auto wav = bank_library::wav::validate_pcm_wav(*user->bytes); !wav) {
            message = std::move(wav.error());
            continue;
        }
        const std::uint64_t length = user->bytes->size();
        if (length == 0 || length > bank_library::kResolvedSourceMaxBytes) {
            message = std::string(bank_library::kSourceSizeText);
            continue;
        }
        auto played = speech_plays(
            {std::make_shared<frontend::SharedBytesReader>(user->bytes, length), length, platform::AudioFormat::Wav});
        if (played) return {};
        message = std::move(played.error());
    }
    if (originals) {
        // Reached only when no user sound played, so a bank with one good user WAV can be assigned
        // without a data folder.
        if (!data)
            return std::unexpected(
                std::string("Choose the original data folder before assigning a bank with original references."));
        // The resolver is built from the saved library; one that does not
        // know the bank has not been rebuilt since it was saved.
        const auto& resolver = panel.resolver;
        if (!resolver || !resolver->library().named(name))
            return std::unexpected(std::string("Restore or save the sound bank library first."));
        // Goes through the speech phrases again, this time by name through the resolver. One
        // resolved sound is enough.
        for (const bank_library::Phrase& phrase : bank.phrases) {
            if (phrase.category != SoundCategory::Speech) continue;
            bank_library::Resolution resolved =
                resolver->resolve(*data, bank_library::kSpeechChannel, name, phrase.filename);
            if (std::holds_alternative<bank_library::ResolvedSound>(resolved)) return {};
            if (auto* failed = std::get_if<bank_library::ResolveFailed>(&resolved))
                message = std::move(failed->message);
        }
    }
    // The message is the last failure, or the opening text if nothing failed outright. A bank with
    // effects only gives "The saved bank has no available speech sounds. Prior team assignment
    // retained."
    return std::unexpected(fmt::format("{} Prior team assignment retained.", message));
}

// For a name that is not a saved user bank: it must be among the offered choices, and then a WAV
// directly in its folder must be accepted by the audio layer.
std::expected<void, std::string> check_original_bank(const bank_library::BankPanel& panel,
                                                     const assets::NativeDirectory* data, std::string_view name) {
    const std::vector<std::string> choices = speech_bank_choices(panel.editor.saved(), data);
    if (std::none_of(choices.begin(), choices.end(), [&](const std::string& c) { return same_ascii(c, name); }))
        return std::unexpected(
            std::string("This bank is not durably saved or available in original data. Prior assignment retained."));
    if (!data) return std::unexpected(std::string("Choose original data first."));
    // Lower case, to compare with the lowered entry paths: "English" becomes
    // "data/wav/speech/english/", while "Default" in any case means the speech folder itself.
    const std::string folder = same_ascii(name, "default") ? std::string("data/wav/speech/")
                                                           : lower_ascii(fmt::format("Data/Wav/Speech/{}/", name));
    std::string message(kOriginalNoSpeech);
    std::size_t tried = 0;
    for (const auto& [key, entry] : data->entries()) {
        // Limits how many files are opened. Only matching WAV paths count towards it, so unrelated
        // entries do not use it up.
        if (tried == kCheckedCandidates) break;
        if (entry.is_directory()) continue;
        const std::string path = lower_ascii(entry.text);
        if (!path.starts_with(folder) || !path.ends_with(".wav")) continue;
        // Skips files in subfolders. For Default the folder is 16 characters long, so
        // "data/wav/speech/english/a.wav" has a further slash and belongs to another bank.
        if (path.find('/', folder.size()) != std::string::npos) continue;
        // Counted before the file is opened, so files that fail also use up tries.
        ++tried;
        auto stream = data->open_stream(entry.text, bank_library::kOriginalSoundMaxBytes);
        if (!stream) {
            message = assets::to_string(stream.error());
            continue;
        }
        // Taken now because the stream is moved into the reader below, and the length is needed
        // after that.
        const std::uint64_t length = stream->length();
        if (length == 0 || length > bank_library::kResolvedSourceMaxBytes) {
            message = std::string(bank_library::kSourceSizeText);
            continue;
        }
        auto played = speech_plays(
            {std::make_shared<platform::StreamReader>(std::move(*stream)), length, platform::AudioFormat::Wav});
        if (played) return {};
        message = std::move(played.error());
    }
    return std::unexpected(fmt::format("{} Prior bank/team assignments retained.", message));
}

// A user bank is shown by its own name in place of its choice text. Other choices are shown
// unchanged.
std::string face_of(const BankLibrary& saved, const std::string& choice) {
    if (const UserBank* bank = saved.named(choice)) return bank->name;
    return choice;
}

// Can only narrow the enabled state: a button in a disabled Ui stays disabled, and the Ui's own
// state is put back afterwards.
ui::Response picker_button(ui::Ui& ui, std::string_view text, bool enabled) {
    const bool was = ui.enabled();
    ui.set_enabled(was && enabled);
    const ui::Response r = ui::Button(ui::WidgetText(text)).ui(ui);
    ui.set_enabled(was);
    const ui::Rect clip = ui.clip_rect();
    // Scrolls when the button gains focus, and again in any pass where it has focus but a corner
    // lies outside the visible area.
    if (r.has_focus() && (r.gained_focus || !(clip.contains(r.rect.min) && clip.contains(r.rect.max))))
        r.scroll_to_me(0xFF);
    return r;
}

}  // namespace

// The set sorts the names and drops exact duplicates. An empty original name and any spelling of
// "default" both become "Default", so that bank is not listed twice among the originals.
std::vector<std::string> speech_bank_choices(const BankLibrary& saved, const assets::NativeDirectory* data) {
    std::set<std::string> names;
    for (std::string& choice : saved.bank_choices()) names.insert(std::move(choice));
    for (const std::string& original : bank_library::original_speech_banks(data))
        names.insert(original.empty() || same_ascii(original, "default") ? std::string("Default") : original);
    return {names.begin(), names.end()};
}

// The name rule comes first. A saved user bank then takes precedence over an original one of the
// same name, so the original folder is not tried when the saved bank fails.
std::expected<void, std::string> check_speech_bank(const bank_library::BankPanel& panel,
                                                   const assets::NativeDirectory* data, std::string_view name) {
    if (auto valid = bank_library::validate_bank_name(name); !valid) return valid;
    if (const UserBank* bank = panel.editor.saved().named(name)) return check_saved_bank(panel, data, *bank, name);
    return check_original_bank(panel, data, name);
}

// Everything that can refuse runs before the form and the notice are set. Availability and the
// name are checked before the team, so an unusable bank is reported even when no team is selected.
std::expected<void, std::string> assign_team_speech_bank(const TeamBankView& view, std::string_view name) {
    if (auto available = check_speech_bank(view.storage.panel, view.storage.data_directory.get(), name); !available)
        return available;
    auto encoded = formats::encode_windows1252(name);
    if (!encoded) return std::unexpected("Speech bank names use Windows-1252: " + formats::to_string(encoded.error()));
    // The size limit applies to the Windows-1252 bytes, where "é" is one byte, not the two of
    // UTF-8. The length 3 is needed because the character set starts with a NUL, which would
    // otherwise end the string at once.
    if (encoded->empty() || encoded->size() > bank_library::kBankNameMaxBytes ||
        name.find_first_of(std::string_view("\0/\\", 3)) != std::string_view::npos || name == "." || name == "..")
        return std::unexpected(std::string(kUnsafeBankName));
    if (auto path = assets::AssetPath::parse(name); !path) return std::unexpected(assets::to_string(path.error()));
    team_library::TeamPanel& team = view.team;
    if (!team.selected) return std::unexpected(std::string("Choose a team before assigning a speech bank."));
    if (!team.form) return std::unexpected(std::string("The team editor is no longer open."));
    // Works on a copy, so the open form keeps its old bank if the editor refuses the change.
    team_library::TeamFields fields = *team.form;
    fields.speech_bank = std::string(name);
    if (auto edited = team.editor.edit(*team.selected, fields); !edited) return edited;
    team.form = std::move(fields);
    view.team_notice = std::string(kTeamBankAssigned);
    return {};
}

// Does not touch the team. It checks the bank, leaves its name in pending_assignment and goes
// back; assign_speech_bank does the rest.
void assign_selected_bank(const TeamBankView& view) {
    bank_library::BankPanel& panel = view.storage.panel;
    std::string& status = view.storage.editor.notice;
    if (!panel.selected_bank) {
        status = "Choose a saved user bank first.";
        return;
    }
    // Looks in the saved library, not the working one, so a bank that was created but not yet
    // saved is not found.
    const auto& banks = panel.editor.saved().banks;
    const auto bank =
        std::find_if(banks.begin(), banks.end(), [&](const UserBank& b) { return b.identity == *panel.selected_bank; });
    if (bank == banks.end()) {
        status = "Choose a sound bank first.";
        return;
    }
    const std::string name = bank->choice_name();
    if (auto available = check_speech_bank(panel, view.storage.data_directory.get(), name); !available) {
        status = std::move(available.error());
        return;
    }
    // Set before go_back, so the name is already waiting when the editor is left.
    panel.pending_assignment = name;
    view.storage.go_back();
}

// Does nothing, successfully, when no name is waiting. The exchange empties the slot before the
// attempt, so a failed assignment is not tried again on a later call. On success the picker's
// choice follows the assigned bank.
std::expected<void, std::string> assign_speech_bank(const TeamBankView& view) {
    bank_library::BankPanel& panel = view.storage.panel;
    const std::optional<std::string> name = std::exchange(panel.pending_assignment, std::nullopt);
    if (!name) return {};
    if (auto assigned = assign_team_speech_bank(view, *name); !assigned) return assigned;
    panel.speech_bank_choice = *name;
    return {};
}

void team_speech_bank_picker(const TeamBankView& view, ui::Ui& ui) {
    bank_library::BankPanel& panel = view.storage.panel;
    // A finished job is settled before the saved banks are requested and read, so the choices
    // below reflect its result.
    bank_library::settle_bank_job(view.storage);
    if (view.worker_idle()) bank_library::request_saved_banks(view.storage);

    const BankLibrary& saved = panel.editor.saved();
    const std::vector<std::string> choices = speech_bank_choices(saved, view.storage.data_directory.get());
    const ui::Response caption = ui::Label(ui::WidgetText("Available saved or original speech bank")).ui(ui);
    const std::string face =
        panel.speech_bank_choice.empty() ? std::string("Choose a bank") : face_of(saved, panel.speech_bank_choice);
    const ui::DropdownResponse dropdown =
        ui::choice_dropdown(ui, ui::Id::from_text("team-saved-speech-bank"), ui::WidgetText(face), [&](ui::Ui& rows) {
            // Choosing a row changes only the panel's choice. The team keeps its bank until the
            // assign button is clicked.
            for (const std::string& choice : choices)
                (void)ui::combo_select_string(rows, panel.speech_bank_choice, choice,
                                              ui::WidgetText(face_of(saved, choice)));
        });
    (void)dropdown.field.labelled_by(caption.id);

    // Asked again after request_saved_banks, so the buttons are disabled in this pass if that call
    // has occupied the worker.
    const bool idle = view.worker_idle();
    std::string& status = view.storage.editor.notice;
    if (picker_button(ui, "Assign available speech bank", idle && !panel.speech_bank_choice.empty()).clicked) {
        const std::string choice = panel.speech_bank_choice;
        auto assigned = assign_team_speech_bank(view, choice);
        status = assigned ? std::string(kPickerBankAssigned) : std::move(assigned.error());
    }
    const ui::Response open = picker_button(ui, "Open sound banks", idle);
    // The exchange clears the flag, so focus is moved once and not taken back in every pass.
    if (std::exchange(panel.focus_open_banks, false)) {
        open.request_focus();
    }
    if (open.clicked) {
        if (auto opened = view.open_sound_banks(); !opened) {
            status = std::move(opened.error());
        } else {
            // Entering the editor starts afresh: an open unsaved-changes prompt or a waiting
            // assignment from an earlier visit must not act on this one.
            panel.unsaved_dialog_open = false;
            panel.pending_assignment.reset();
            bank_library::request_saved_banks(view.storage);
        }
    }
    // Drawn last, so it shows the outcome of a click handled in this same pass.
    ui::Label(ui::WidgetText(status)).ui(ui);
}

}  // namespace kx::client::bank_editor
