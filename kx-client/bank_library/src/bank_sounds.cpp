// The sound-bank editor's sounds: the user WAV folder with the file that
// remembers it across runs, the bank sound reads applied on the main
// thread, and the previews that turn a phrase's sound or a candidate WAV
// into a voice of the menu audio. User audio is played from the library's
// shared buffer, never copied.
#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kx/assets/native.hpp"
#include "kx/assets/path.hpp"
#include "kx/base/ascii.hpp"
#include "kx/base/atomic_file.hpp"
#include "kx/base/utf8.hpp"
#include "kx/base/white_space.hpp"
#include "kx/client/bank_library/bank_jobs.hpp"
#include "kx/client/bank_library/bank_library_jobs.hpp"
#include "kx/client/bank_library/shared_bytes_reader.hpp"
#include "kx/client/bank_library/wav.hpp"
#include "kx/client/preferences/storage.hpp"
#include "kx/client/source/source_worker.hpp"
#include "kx/platform/audio_host.hpp"

namespace kx::client::bank_library {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kWaveFolderReady = "User sound folder ready. Choose a relative WAV filename.";
constexpr std::string_view kRetainedPlayback = " Prior valid playback and bank assignments retained.";
constexpr std::string_view kPreviewStopped = "Edited sound preview stopped.";

// The text without Unicode white space at either end.
std::string_view trim_white_space(std::string_view text) {
    std::optional<std::size_t> begin;
    std::size_t end = 0;
    // One pass by code point: `begin` stays at the first character that is not white space and
    // `end` moves past each later one. For " a b " they become 1 and 4, which gives "a b". Text of
    // white space alone gives an empty view; otherwise the view points into the input.
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t at = pos;
        if (base::is_unicode_white_space(base::utf8_next(text, pos))) continue;
        if (!begin) begin = at;
        end = pos;
    }
    return begin ? text.substr(*begin, end - *begin) : std::string_view{};
}

// The bytes as UTF-8, each invalid sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes) {
    std::string out;
    for (std::size_t pos = 0; pos < bytes.size();) base::utf8_append(out, base::utf8_next(bytes, pos));
    return out;
}

// The remembered folder's text, when the file is a regular file of at most
// 4,096 bytes of UTF-8; the final component is never followed.
std::optional<std::string> read_wave_folder_file(const fs::path& target) {
    // O_NOFOLLOW makes the open fail on a symbolic link, and O_NONBLOCK keeps it from hanging when
    // a FIFO sits at that path.
    const int fd = ::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    std::optional<std::string> text;
    // The checks use the open descriptor rather than the path, so they describe the very file that
    // is read.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<std::uint64_t>(st.st_size) <= kWaveFolderFileMaxBytes) {
        // One byte more than the limit, so a file that grew after fstat shows itself: 4,097 bytes
        // read means too long, and the text is refused instead of cut.
        std::string bytes(kWaveFolderFileMaxBytes + 1, '\0');
        std::size_t got = 0;
        bool failed = false;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            // An interrupted read is repeated, a short one continues where it stopped, and zero
            // bytes end the loop.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) failed = true;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        bytes.resize(got);
        if (!failed && got <= kWaveFolderFileMaxBytes && base::utf8_valid(bytes)) text = std::move(bytes);
    }
    ::close(fd);
    return text;
}

// Writes the folder text through a temporary slot renamed over the target;
// a link or anything but a regular file in the target's place is refused.
std::expected<void, std::string> write_wave_folder_file(const fs::path& folder, std::string_view text) {
    std::error_code ec;
    // A folder that already exists is no error here.
    fs::create_directories(folder, ec);
    if (ec) return std::unexpected(ec.message());
    const fs::path target = folder / kWaveFolderFile;
    struct stat st {};
    // lstat looks at the name itself, so a link is refused even when it leads to a regular file. A
    // failing lstat, as on the first write when no file exists, lets the write go on.
    if (::lstat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return std::unexpected(std::string("the remembered file is not a regular file"));
    const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
    // An error number of 0 carries no system message, so that case gets its own text.
    if (auto written = base::replace_file(target, std::span<const std::uint8_t>(data, text.size())); !written)
        return std::unexpected(written.error().error != 0 ? std::string(std::strerror(written.error().error))
                                                          : std::string("no temporary file was free"));
    return {};
}

// The user storage folder checked to lie outside the game data, or the sentence.
std::expected<fs::path, std::string> checked_storage(const BankStorageView& view) {
    auto folder = view.host.storage.folder(kBankStorageUnavailable);
    if (!folder) return folder;
    // Done before the remembered file is read or written, so neither happens inside an original
    // data root.
    if (auto outside = desktop::check_outside_game_data(*folder, view.host.storage.original_roots()); !outside)
        return std::unexpected(outside.error().text);
    return folder;
}

// The metadata edit buffers committed to the selected bank; false (with the
// status) when the commit was refused.
bool commit_metadata(const BankStorageView& view) {
    BankPanel& panel = view.panel;
    // Returns true when there was nothing to commit, and also when texts were typed with no bank
    // selected, which are then dropped. The dirty flag survives a refusal, so the user can correct
    // the text.
    if (!panel.metadata_dirty) return true;
    if (!panel.selected_bank) {
        panel.metadata_dirty = false;
        return true;
    }
    if (auto applied = panel.editor.edit_metadata(*panel.selected_bank, panel.bank_name_text, panel.selected_sound,
                                                  panel.phrase_name_text, panel.phrase_description_text);
        !applied) {
        view.editor.notice = std::move(applied.error());
        return false;
    }
    panel.metadata_dirty = false;
    return true;
}

// The job just started: its fingerprint, its request and its source.
void record_job(const BankStorageView& view, PendingBankOperation job) {
    // Call this only after the worker has accepted the job. The fingerprint is taken here, so any
    // change to the libraries or texts that belongs to the request has to be made before this
    // call.
    view.host.note_started();
    view.panel.pending = std::move(job);
    bank_operation_source(view);
}

std::uint8_t channel_of(const Phrase& phrase) {
    // Relies on the enumerator values: 0 gives 2, which is kSpeechChannel, and 1 gives 1, which is
    // kEffectChannel. Renumbering SoundCategory would send sounds to the wrong channel.
    return static_cast<std::uint8_t>(2 - static_cast<int>(phrase.category));
}

// The parsed form of a path text, as the bank sound job names its result.
std::string normal_path(std::string_view text) {
    // A text that does not parse is returned unchanged.
    auto parsed = assets::AssetPath::parse(text);
    return parsed ? parsed->text() : std::string(text);
}

void stop_channel(platform::AudioHost& audio, std::uint8_t channel) {
    // Voices marked original_slot keep playing even when they are on the same channel.
    audio.stop_voices([channel](const platform::Active& a) { return !a.original_slot && a.category == channel; });
}

// Starts reading the typed WAV from the inspected user folder; the path it
// reads, or nothing with the reason in the notice.
std::optional<std::string> start_user_wav_read(const BankStorageView& view) {
    // Leaves the pending operation alone: a caller that gets a path must call record_job() with
    // its own request, or the result finds nothing waiting. The returned path is the parsed form
    // of the typed text.
    BankPanel& panel = view.panel;
    if (!panel.wave_directory) {
        view.editor.notice = "Inspect a user sound folder first.";
        return std::nullopt;
    }
    auto path = assets::AssetPath::parse(panel.wave_file_text);
    if (!path) {
        view.editor.notice = assets::to_string(path.error());
        return std::nullopt;
    }
    if (auto started = source::bank_sound_bytes(view.host.worker, panel.wave_directory, path->text()); !started) {
        view.editor.notice = std::move(started.error());
        return std::nullopt;
    }
    return std::string(path->text());
}

// Starts reading an original sound from the data folder to play it on the
// channel, or says why it cannot.
void play_original_on(const BankStorageView& view, std::string path, std::optional<std::string> fallback,
                      std::uint8_t channel) {
    if (!view.data_directory) {
        view.editor.notice = "Choose the original game-data folder first.";
        return;
    }
    // The job gets a copy of the path because the pending request takes the original. The fallback
    // is not read here; settle_bank_job() uses it if this read fails.
    if (auto started = source::bank_sound_bytes(view.host.worker, view.data_directory, path); !started) {
        view.editor.notice = std::move(started.error());
        return;
    }
    record_job(view, pending::PlaySound{std::move(path), std::move(fallback), std::nullopt, channel});
}

}  // namespace

void inspect_wave_folder(const BankStorageView& view) {
    BankPanel& panel = view.panel;
    if (auto started = view.host.worker.bank_audio_source(panel.wave_folder_text, view.host.storage.original_roots());
        !started) {
        view.editor.notice = std::move(started.error());
        return;
    }
    // record_job() is about to replace a pending save, after which settle() could no longer tell
    // that a save had set Running, so it is cleared here.
    if (std::holds_alternative<pending::SaveLibrary>(panel.pending))
        view.editor.operation = desktop::EditorOperation::None;
    record_job(view, pending::InspectWaveFolder{});
    view.editor.notice = "Inspecting the user WAV folder…";
}

void finish_wave_folder(const BankStorageView& view, source::inspection::BankAudioSource& inspected) {
    BankPanel& panel = view.panel;
    // An inspection that this panel is not waiting for is ignored.
    if (!std::holds_alternative<pending::InspectWaveFolder>(panel.pending)) return;
    if (!bank_source_unchanged(view)) return;
    // The job is closed before the folder text is rewritten, because that text is part of the
    // fingerprint.
    panel.operation_source.reset();
    panel.pending = std::monostate{};
    panel.wave_directory = std::move(inspected.directory);
    panel.wave_folder_text = lossy_utf8(inspected.folder);
    std::string note;
    // Remembering the folder is an extra: the inspected directory is already in use, so a storage
    // problem only adds a sentence to the notice. Unavailable storage gets its own wording, while
    // a folder inside the game data or a failed write reports its reason.
    if (auto folder = view.host.storage.folder(kBankStorageUnavailable); !folder) {
        note = "User storage is unavailable; the WAV folder is kept for this session.";
    } else if (auto storage = checked_storage(view); !storage) {
        note = std::move(storage.error());
    } else if (auto written = write_wave_folder_file(*storage, panel.wave_folder_text); !written) {
        note = fmt::format("The WAV folder could not be remembered: {}", written.error());
    }
    view.editor.notice = note.empty() ? std::string(kWaveFolderReady) : fmt::format("{} {}", kWaveFolderReady, note);
}

void restore_wave_folder(const BankStorageView& view) {
    BankPanel& panel = view.panel;
    // A bank job's source holds the folder text: the file waits for it.
    if (!no_bank_job(panel.pending)) return;
    // The file is tried once per panel, whatever comes of it. The flag is set only after the
    // pending check above, so a call made during a bank job does not use up the attempt.
    if (std::exchange(panel.wave_folder_loaded, true)) return;
    // A folder the user has already entered wins over the remembered one.
    if (!panel.wave_folder_text.empty()) return;
    auto storage = checked_storage(view);
    if (!storage) return;
    const std::optional<std::string> text = read_wave_folder_file(*storage / kWaveFolderFile);
    if (!text) return;
    const std::string_view trimmed = trim_white_space(*text);
    std::error_code ec;
    // A remembered path that is no longer a directory is dropped silently.
    if (trimmed.empty() || !fs::is_directory(fs::path(std::string(trimmed)), ec)) return;
    // Only the text comes back. wave_directory stays as it was, so the folder still has to be
    // inspected before a WAV can be read from it.
    panel.wave_folder_text = std::string(trimmed);
}

// Gives the bytes of a finished read to the request that asked for them: a phrase preview, a
// candidate preview or a replacement. Both the kind of request and the normalised path have to
// match.
void finish_sound_replacement(const BankStorageView& view, source::inspection::BankSoundBytes& sound) {
    BankPanel& panel = view.panel;
    if (!bank_source_unchanged(view)) return;
    // Taken out of the panel so that it is free for the next operation. When no branch below
    // claims the bytes it is put back, with its fingerprint still in place.
    PendingBankOperation job = std::exchange(panel.pending, std::monostate{});
    if (no_bank_job(job)) return;
    // Moves the bytes out of the inspection, so it may run only once; each branch that calls it
    // returns.
    auto bytes = [&] { return std::make_shared<const std::vector<std::uint8_t>>(std::move(sound.bytes)); };
    if (auto* play = std::get_if<pending::PlaySound>(&job); play && normal_path(play->path) == sound.source) {
        panel.operation_source.reset();
        (void)play_edited_sound(view, play->channel, bytes());
        // A stored failure means that this is the default sound, read after the chosen one failed.
        // play_edited_sound() has just written its own notice, which is wrapped here so the user
        // sees both.
        if (play->failure)
            view.editor.notice = fmt::format("Selected sound unavailable: {} Default phrase preview: {}",
                                             *play->failure, view.editor.notice);
        return;
    }
    if (auto* candidate = std::get_if<pending::PreviewCandidate>(&job);
        candidate && normal_path(candidate->file) == sound.source) {
        panel.operation_source.reset();
        if (play_edited_sound(view, candidate->channel, bytes()))
            view.editor.notice =
                "Candidate user WAV preview playing. The current phrase and bank assignment are unchanged.";
        return;
    }
    if (auto* replace = std::get_if<pending::ReplaceSound>(&job);
        replace && normal_path(replace->file) == sound.source) {
        panel.operation_source.reset();
        // Uses the bank and phrase recorded with the request. The editor checks the sound itself
        // and can still refuse it, which leaves the phrase with its old sound.
        auto replaced = panel.editor.replace_sound(replace->bank, replace->phrase, bytes());
        if (!replaced) {
            view.editor.notice = std::move(replaced.error());
            return;
        }
        view.editor.notice =
            fmt::format("User sound retained: {} Hz, {} channels, {} frames. Save the bank to commit it.",
                        replaced->sample_rate, replaced->channels, replaced->frames);
        return;
    }
    panel.pending = std::move(job);  // another file's result: the job keeps waiting
}

// Plays a WAV held in memory as a menu sound. The bytes pass the user WAV check, then the audio
// layer's check for the channel, and only then start a voice. Each refusal returns false with the
// reason in the notice, and no voice is recorded as the preview.
bool play_edited_sound(const BankStorageView& view, std::uint8_t channel, SharedBytes bytes) {
    BankPanel& panel = view.panel;
    // A null buffer becomes an empty one, so it meets the ordinary WAV refusal instead of being
    // dereferenced.
    if (!bytes) bytes = std::make_shared<const std::vector<std::uint8_t>>();
    if (auto checked = wav::validate_pcm_wav(*bytes); !checked) {
        view.editor.notice = checked.error() + std::string(kRetainedPlayback);
        return false;
    }
    // Read before `bytes` is moved into the reader; the source below needs it as well.
    const std::uint64_t length = bytes->size();
    auto reader = frontend::share_bytes(std::move(bytes), length);
    auto refused = [&](platform::AudioError error) {
        view.editor.notice = std::string(platform::audio_error_text(error)) + std::string(kRetainedPlayback);
        return false;
    };
    if (!reader) return refused(reader.error());
    auto source =
        platform::validate_cue_input(static_cast<platform::AudioCategory>(channel),
                                     platform::AudioSource{std::shared_ptr<platform::AudioReader>(std::move(*reader)),
                                                           length, platform::AudioFormat::Wav});
    if (!source) return refused(source.error());
    if (const std::uint8_t code = platform::play_menu_sound(view.audio, channel, std::move(*source), true, false);
        code != platform::kNoAudioError)
        return refused(static_cast<platform::AudioError>(code));
    // Recorded only once the voice has started, so after a refusal stop_edited_sound_preview()
    // still knows the channel of an earlier preview.
    panel.preview_channel = channel;
    view.editor.notice = "Edited sound preview playing with your applied audio settings.";
    return true;
}

void play_selected_phrase(const BankStorageView& view) {
    BankPanel& panel = view.panel;
    if (!commit_metadata(view)) return;
    if (!panel.selected_bank) {
        view.editor.notice = "Choose a bank first.";
        return;
    }
    // Looked up after commit_metadata(), since a commit can replace the working library and would
    // leave an earlier pointer dangling.
    const UserBank* bank = panel.selected();
    if (bank == nullptr) {
        view.editor.notice = "Choose a sound bank first.";
        return;
    }
    if (panel.selected_sound >= bank->phrases.size()) {
        view.editor.notice = "Choose a phrase first.";
        return;
    }
    const Phrase& phrase = bank->phrases[panel.selected_sound];
    std::optional<std::string> fallback;
    // Only speech has a default to fall back on: a phrase file "hello.wav" gives
    // "Data/Wav/Speech/hello.wav".
    if (phrase.category == SoundCategory::Speech) fallback = fmt::format("Data/Wav/Speech/{}", phrase.filename);
    const std::uint8_t channel = channel_of(phrase);
    const PhraseSound* sound = bank->sound(phrase.category, phrase.filename);
    if (sound == nullptr) {
        view.editor.notice = "The phrase has no sound.";
        return;
    }
    // User audio is already in memory, so it plays at once without a worker job. An original sound
    // has to be read from the data folder first and plays when finish_sound_replacement() gets its
    // bytes.
    if (const auto* user = std::get_if<UserSound>(sound)) {
        (void)play_edited_sound(view, channel, user->bytes);
        return;
    }
    if (std::holds_alternative<RemovedSound>(*sound)) {
        view.editor.notice =
            "This phrase is removed from the user bank. Undo or replace it; saved bank/team assignments are unchanged.";
        return;
    }
    const std::string path = std::get<OriginalSound>(*sound).path.text();
    // A fallback equal to the path itself would only repeat the read that had just failed.
    if (fallback && *fallback == path) fallback.reset();
    play_original_on(view, path, std::move(fallback), channel);
}

void play_original_sound(const BankStorageView& view, std::string path, std::optional<std::string> fallback) {
    play_original_on(view, std::move(path), std::move(fallback), kSpeechChannel);
}

void preview_candidate_wav(const BankStorageView& view) {
    BankPanel& panel = view.panel;
    std::uint8_t channel = kSpeechChannel;
    // The candidate is heard on the selected phrase's channel, as it would be after a replacement;
    // without a valid selection it plays as speech.
    if (const UserBank* bank = panel.selected(); bank && panel.selected_sound < bank->phrases.size())
        channel = channel_of(bank->phrases[panel.selected_sound]);
    auto path = start_user_wav_read(view);
    if (!path) return;
    record_job(view, pending::PreviewCandidate{std::move(*path), channel});
    view.editor.notice = "Validating the candidate WAV without changing the phrase…";
}

void replace_phrase_with_wav(const BankStorageView& view) {
    BankPanel& panel = view.panel;
    // Comes before the read because the commit edits the working library. Done after record_job()
    // it would differ from the fingerprint, and the WAV would be dropped on arrival.
    if (!commit_metadata(view)) return;
    if (!panel.selected_bank) {
        view.editor.notice = "Choose a bank and phrase first.";
        return;
    }
    auto path = start_user_wav_read(view);
    if (!path) return;
    // Stores the target's identity and phrase index with the request, so the bytes go to the
    // phrase that was selected when the read began.
    record_job(view, pending::ReplaceSound{std::move(*path), *panel.selected_bank, panel.selected_sound});
    view.editor.notice = "Validating the complete user PCM WAV…";
}

void stop_edited_sound_preview(const BankStorageView& view) {
    BankPanel& panel = view.panel;
    // Forgets the channel first, so a second call with no new preview does nothing.
    const std::uint8_t channel = std::exchange(panel.preview_channel, kNoPreviewChannel);
    // A preview still being read is cancelled, and clearing `pending` makes a late result go
    // unheard. An older preview may be playing meanwhile, so its channel is stopped too. Other
    // jobs, such as a replacement or a save, are not touched.
    if (std::holds_alternative<pending::PlaySound>(panel.pending) ||
        std::holds_alternative<pending::PreviewCandidate>(panel.pending)) {
        if (!view.host.worker.idle()) view.host.worker.cancel();
        panel.pending = std::monostate{};
        panel.operation_source.reset();
        if (channel != kNoPreviewChannel) stop_channel(view.audio, channel);
        view.editor.notice = std::string(kPreviewStopped);
        return;
    }
    if (channel == kNoPreviewChannel) return;
    stop_channel(view.audio, channel);
    view.editor.notice = std::string(kPreviewStopped);
}

bool edited_sound_playing(const BankStorageView& view) {
    const BankPanel& panel = view.panel;
    // A preview whose file is still being read counts as playing, in line with
    // stop_edited_sound_preview(), which ends that state as well.
    if (std::holds_alternative<pending::PlaySound>(panel.pending) ||
        std::holds_alternative<pending::PreviewCandidate>(panel.pending))
        return true;
    if (panel.preview_channel == kNoPreviewChannel) return false;
    // A voice that has played to its end can still be in the list, so its drained flag decides and
    // not its presence.
    return std::any_of(view.audio.voices.begin(), view.audio.voices.end(), [&](const platform::Active& a) {
        return !a.original_slot && a.category == panel.preview_channel &&
               !a.voice.controls().drained.load(std::memory_order_acquire);
    });
}

// Collects the folders directly under Data/Wav/Speech that hold at least one WAV and whose name
// would be valid for a bank. An empty name in the set stands for WAVs lying directly in the speech
// folder. A null directory gives an empty set.
std::set<std::string> original_speech_banks(const assets::NativeDirectory* directory) {
    std::set<std::string> names;
    if (directory == nullptr) return names;
    // The index is keyed by the lowered path, so the speech folder's files
    // are one range of it.
    constexpr std::string_view kSpeech = "data/wav/speech/";
    const auto& entries = directory->entries();
    // The views point into the index entries and are good only while the directory lives; the
    // names returned are copies.
    std::set<std::string_view> folders;
    std::string_view previous;
    for (auto it = entries.lower_bound(kSpeech); it != entries.end() && it->first.starts_with(kSpeech); ++it) {
        // No character outside ASCII lowers into the prefix, so the text
        // begins with it in some letter case.
        const assets::IndexEntry& entry = it->second;
        // The key is already lowered, so ".wav" also matches a file spelled "A.WAV". The length
        // test protects the substr below.
        if (entry.is_directory() || !it->first.ends_with(".wav") || entry.text.size() < kSpeech.size()) continue;
        // Cut from the entry's own text and not from the key, so a folder keeps its original
        // letter case.
        const std::string_view rest = std::string_view(entry.text).substr(kSpeech.size());
        // After the prefix, "a.wav" adds the empty name, "Team/a.wav" adds "Team", and
        // "Team/x/a.wav" is passed over because it lies a level too deep.
        const std::size_t slash = rest.find('/');
        if (slash == std::string_view::npos) {
            names.emplace();
        } else if (rest.find('/', slash + 1) == std::string_view::npos) {
            // A folder's files lie next to each other in the index.
            const std::string_view folder = rest.substr(0, slash);
            // Saves a set lookup for each further file of the same folder; the set itself still
            // removes any repeat that is not adjacent.
            if (folder != previous) folders.insert(folder);
            previous = folder;
        }
    }
    // Validated once per folder, after the scan, and not once per file. Folders with a name that a
    // bank may not have are left out.
    for (const std::string_view folder : folders)
        if (validate_bank_name(folder)) names.emplace(folder);
    return names;
}

}  // namespace kx::client::bank_library
