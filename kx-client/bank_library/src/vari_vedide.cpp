// The bank editor's operations. Each one finds its bank by identity (never by
// position, so it stays right when the pages drew an older list), runs its
// steps on a copy of the working library and leaves the commit, the undo
// snapshot and the history bounds to the one edit cycle.
#include "kx/client/bank_library/vari_vedide.hpp"

#include <algorithm>
#include <limits>
#include <set>

#include "kx/base/ascii.hpp"
#include "kx/base/check.hpp"
#include "kx/client/bank_catalogue/bank_catalogue.hpp"

#include "bank_sizes.hpp"

namespace kx::client::bank_library {
namespace {

using detail::refuse;
using detail::saturating_add;

// The pointer aims into the banks vector, so adding or erasing a bank can invalidate it. Null
// means no bank has that identity.
UserBank* find_bank(BankLibrary& library, std::uint64_t identity) {
    auto found = std::find_if(library.banks.begin(), library.banks.end(),
                              [&](const UserBank& bank) { return bank.identity == identity; });
    return found == library.banks.end() ? nullptr : &*found;
}

// Both pointers borrow from the library copy given to an edit step and must not be kept after the
// step ends.
struct PhraseSlot {
    UserBank* bank;
    Phrase* phrase;
};

// The bank is found by identity but the phrase by position, so the index must refer to the bank's
// current phrase order. An index equal to the phrase count is refused.
std::expected<PhraseSlot, std::string> find_phrase(BankLibrary& library, std::uint64_t identity, std::size_t index) {
    UserBank* bank = find_bank(library, identity);
    if (bank == nullptr) return refuse("Choose a bank first.");
    if (index >= bank->phrases.size()) return refuse("Choose a phrase first.");
    return PhraseSlot{bank, &bank->phrases[index]};
}

// Hands out the current counter and moves it on: with next_identity at 7 the bank gets 7 and the
// counter becomes 8. The largest value is refused so the counter can't wrap round to numbers
// already used. The counter is part of the library, so a failed edit also discards its advance.
std::expected<std::uint64_t, std::string> take_identity(BankLibrary& library) {
    if (library.next_identity == std::numeric_limits<std::uint64_t>::max())
        return refuse("Bank identity space exhausted.");
    return library.next_identity++;
}

// Returns the phrases and fills the bank's two sound maps as it goes. On an error the bank is left
// half filled, so the caller must drop it; create does so by keeping it out of the library until
// the end.
std::expected<std::vector<Phrase>, std::string> catalogue_phrases(const preview::BankCatalogue& catalogue,
                                                                  std::string_view source_bank, UserBank& bank) {
    std::vector<Phrase> phrases;
    std::set<std::string> seen;
    for (const preview::BankCue& cue : catalogue.cues) {
        const std::string& file = cue.wav.text();
        if (auto valid = validate_filename(file); !valid) return std::unexpected(valid.error());
        // Folds case the way PhraseKey does. Without this, "Go.wav" and "GO.WAV" would become two
        // phrases sharing one sound, because emplace keeps the first entry.
        if (!seen.insert(base::ascii_lower(file)).second)
            return refuse("The catalogue contains duplicate phrase filenames.");
        // The bank could not be saved with texts the file refuses.
        if (auto valid = validate_phrase_text(cue.name, kDisplayNameMaxBytes); !valid)
            return std::unexpected(valid.error());
        if (auto valid = validate_phrase_text(cue.cue_description, kDescriptionMaxBytes); !valid)
            return std::unexpected(valid.error());
        auto paths = cue.preview_paths(source_bank);
        if (!paths) return std::unexpected(paths.error());
        // The first path is optional and wins when present; otherwise the second one is used.
        assets::AssetPath path = paths->first ? std::move(*paths->first) : std::move(paths->second);
        Phrase phrase{cue.name, file, cue.cue_description, SoundCategory::Speech};
        // The path is copied here and moved on the next line, so this order matters. Likewise the
        // phrase is moved into the list only after its key has been taken twice.
        bank.original_sounds.emplace(phrase.key(), path);
        bank.sounds.emplace(phrase.key(), OriginalSound{std::move(path)});
        phrases.push_back(std::move(phrase));
    }
    return phrases;
}

}  // namespace

// The copy for saved_ must happen before the move into working_. Members are initialised in the
// order the class declares them, so saved_ has to stay declared ahead of working_.
VariVedide::VariVedide(BankLibrary library) : saved_(library), working_(std::move(library)) {}

// Goes back to the last saved library. The history is cleared too, so the cancel can't be undone.
void VariVedide::cancel() {
    working_ = saved_;
    undo_history_.clear();
}

// Makes the given library the state that cancel returns to. The working library is left as it is,
// but the steps before this point can no longer be undone.
void VariVedide::saved_snapshot(BankLibrary library) {
    saved_ = std::move(library);
    undo_history_.clear();
}

// Does nothing on an empty history. The state being left is overwritten rather than kept, so there
// is no redo.
void VariVedide::undo() {
    if (undo_history_.empty()) return;
    working_ = std::move(undo_history_.back());
    undo_history_.pop_back();
}

// Runs the step on a copy and commits only if the step succeeds and the result fits the size
// bound. A step may therefore return an error halfway through its changes without harming the
// working library. The step must return a std::expected with a string error, whose value is passed
// on to the caller.
template <class Step>
auto VariVedide::edit(Step&& step) -> decltype(step(std::declval<BankLibrary&>())) {
    BankLibrary copy = working_;
    auto result = step(copy);
    if (!result) return result;
    // Measured after the step, on the finished copy, so one test covers growth from any kind of
    // edit.
    if (BankLibrary::encoded_size(copy.banks) > kLibraryMaxBytes)
        return refuse("The edited sound bank library exceeds 32 MiB; prior edits retained.");
    commit(std::move(copy));
    return result;
}

// An edit that changes nothing, such as renaming a bank to its present name, adds no undo step.
void VariVedide::commit(BankLibrary edited) {
    if (edited == working_) return;
    // The old state must move into the history before working_ is overwritten.
    undo_history_.push_back(std::move(working_));
    working_ = std::move(edited);
    if (undo_history_.size() > kUndoMaxSnapshots) undo_history_.pop_front();
    trim_by_memory();
}

// Drops the oldest snapshots until the memory bound is met. The last remaining snapshot is kept
// even when over the bound, so the latest edit can still be undone.
void VariVedide::trim_by_memory() {
    while (undo_history_.size() >= 2) {
        // The working and saved libraries are counted as well, since they share buffers with the
        // snapshots. The list is rebuilt on each pass because its pointers refer to snapshots that
        // the pass may drop.
        std::vector<const BankLibrary*> group{&working_, &saved_};
        for (const BankLibrary& snapshot : undo_history_) group.push_back(&snapshot);
        if (retained_size(group) <= kUndoMaxRetainedBytes) return;
        undo_history_.pop_front();
    }
}

// Adds up each library's encoded size without its shared buffers, then counts each distinct buffer
// once. Say a library encodes to 1000 bytes, 200 of them catalogue and 700 user audio: two
// snapshots sharing both buffers cost 100 + 100 + 200 + 700 = 1100 bytes, not 2000.
std::uint64_t VariVedide::retained_size(std::span<const BankLibrary* const> libraries) {
    std::uint64_t size = 0;
    std::set<const void*> counted;
    const auto shared = [&](const SharedBytes& buffer) {
        // Buffers are told apart by address, so two separate buffers with equal contents count
        // twice.
        if (counted.insert(buffer.get()).second) size = saturating_add(size, buffer->size());
    };
    for (const BankLibrary* library : libraries) {
        std::uint64_t own = BankLibrary::encoded_size(library->banks);
        for (const UserBank& bank : library->banks) {
            // The min keeps the unsigned subtraction from wrapping below zero. Each bank must have
            // a catalogue, as the pointer is dereferenced without a test.
            own -= std::min(own, static_cast<std::uint64_t>(bank.catalogue->size()));
            shared(bank.catalogue);
            for (const auto& [key, sound] : bank.sounds) {
                if (const auto* user = std::get_if<UserSound>(&sound)) {
                    own -= std::min(own, static_cast<std::uint64_t>(user->bytes->size()));
                    shared(user->bytes);
                }
            }
        }
        size = saturating_add(size, own);
    }
    return size;
}

std::expected<std::uint64_t, std::string> VariVedide::create(std::string_view name,
                                                             const preview::BankCatalogue& catalogue,
                                                             std::string_view source_bank) {
    return edit([&](BankLibrary& library) -> std::expected<std::uint64_t, std::string> {
        if (auto unique = validate_unique_bank_name(library.banks, name, std::nullopt); !unique)
            return std::unexpected(unique.error());
        if (library.banks.size() >= kMaxBanks) return refuse("The user library holds at most 64 banks.");
        // An empty source bank is allowed and skips the name check; it is passed on unchanged to
        // the catalogue's path lookup.
        if (!source_bank.empty()) {
            if (auto valid = validate_bank_name(source_bank); !valid) return std::unexpected(valid.error());
        }
        UserBank bank;
        auto phrases = catalogue_phrases(catalogue, source_bank, bank);
        if (!phrases) return std::unexpected(phrases.error());
        auto identity = take_identity(library);
        if (!identity) return identity;
        bank.name = std::string(name);
        bank.phrases = std::move(*phrases);
        // Copies the catalogue bytes once into a constant buffer. Duplicates and undo snapshots of
        // this bank then share that buffer.
        bank.catalogue = std::make_shared<const std::vector<std::uint8_t>>(catalogue.bytes);
        bank.identity = *identity;
        library.banks.push_back(std::move(bank));
        return *identity;
    });
}

// The new bank takes over phrases, sounds and original paths but gets its own identity, and with
// it a different choice name.
std::expected<std::uint64_t, std::string> VariVedide::duplicate(std::uint64_t identity, std::string_view name) {
    return edit([&](BankLibrary& library) -> std::expected<std::uint64_t, std::string> {
        if (auto unique = validate_unique_bank_name(library.banks, name, std::nullopt); !unique)
            return std::unexpected(unique.error());
        if (library.banks.size() >= kMaxBanks) return refuse("The bank library is full.");
        const UserBank* source = find_bank(library, identity);
        if (source == nullptr) return refuse("Choose a sound bank first.");
        // Copied before push_back, which may reallocate the vector and leave source dangling.
        UserBank copy = *source;
        auto new_identity = take_identity(library);
        if (!new_identity) return new_identity;
        copy.name = std::string(name);
        copy.identity = *new_identity;
        library.banks.push_back(std::move(copy));
        return *new_identity;
    });
}

// Replaces the target's contents but keeps its name and identity, so its choice name still leads
// to the same bank.
std::expected<void, std::string> VariVedide::copy_over(std::uint64_t source, std::uint64_t target) {
    return edit([&](BankLibrary& library) -> std::expected<void, std::string> {
        if (source == target) return refuse("Choose another bank name for a copy; save normally to update this bank.");
        const UserBank* from = find_bank(library, source);
        if (from == nullptr) return refuse("Choose a sound bank first.");
        UserBank* to = find_bank(library, target);
        if (to == nullptr) return refuse("The target bank is no longer available.");
        // The target's name and identity are moved into the copy first, because the assignment
        // below overwrites the whole target.
        UserBank copy = *from;
        copy.name = std::move(to->name);
        copy.identity = to->identity;
        *to = std::move(copy);
        return {};
    });
}

std::expected<void, std::string> VariVedide::delete_bank(std::uint64_t identity) {
    return edit([&](BankLibrary& library) -> std::expected<void, std::string> {
        const UserBank* bank = find_bank(library, identity);
        if (bank == nullptr) return refuse("Choose a sound bank first.");
        // Turns the pointer into a position for erase. next_identity is not lowered, so the next
        // bank created doesn't take over the deleted bank's choice name.
        library.banks.erase(library.banks.begin() + (bank - library.banks.data()));
        return {};
    });
}

std::expected<void, std::string> VariVedide::edit_metadata(std::uint64_t identity, std::string_view name,
                                                           std::size_t phrase, std::string_view display_name,
                                                           std::string_view description) {
    return edit([&](BankLibrary& library) -> std::expected<void, std::string> {
        if (auto valid = validate_phrase_text(display_name, kDisplayNameMaxBytes); !valid) return valid;
        if (auto valid = validate_phrase_text(description, kDescriptionMaxBytes); !valid) return valid;
        // Passing the bank's own identity lets it keep its name while only the phrase texts
        // change.
        if (auto unique = validate_unique_bank_name(library.banks, name, identity); !unique) return unique;
        UserBank* bank = find_bank(library, identity);
        if (bank == nullptr) return refuse("Choose a bank first.");
        bank->name = std::string(name);
        // An index past the end is not an error: only the bank's name changes then, which also
        // serves a bank without phrases. Both texts are checked either way. The filename and
        // category stay untouched, so the keys in the sound maps still match.
        if (phrase < bank->phrases.size()) {
            bank->phrases[phrase].display_name = std::string(display_name);
            bank->phrases[phrase].description = std::string(description);
        }
        return {};
    });
}

std::expected<void, std::string> VariVedide::add_effect(std::uint64_t identity, std::string_view filename,
                                                        std::string_view display_name) {
    return edit([&](BankLibrary& library) -> std::expected<void, std::string> {
        if (auto valid = validate_filename(filename); !valid) return valid;
        if (auto valid = validate_phrase_text(display_name, kDisplayNameMaxBytes); !valid) return valid;
        UserBank* bank = find_bank(library, identity);
        if (bank == nullptr) return refuse("Choose a bank first.");
        if (bank->phrases.size() >= kMaxPhrases) return refuse("The bank has too many phrases.");
        Phrase phrase{std::string(display_name), std::string(filename), "", SoundCategory::Effects};
        // The key includes the category, so an effect may reuse the filename of a speech phrase;
        // only another effect with that name, in any ASCII case, is refused.
        if (bank->sounds.contains(phrase.key())) return refuse("This effect already exists in the bank.");
        auto path = assets::AssetPath::parse("Data/Wav/Effects/" + phrase.filename);
        if (!path) return std::unexpected(assets::to_string(path.error()));
        // Recording the path here as well lets restore_original_sound work for added effects.
        bank->original_sounds.emplace(phrase.key(), *path);
        bank->sounds.emplace(phrase.key(), OriginalSound{std::move(*path)});
        bank->phrases.push_back(std::move(phrase));
        return {};
    });
}

// Marks the sound instead of erasing it. The phrase stays in the list, the resolver reports it as
// removed rather than unknown, and the recorded original path remains for a later restore.
std::expected<void, std::string> VariVedide::remove_sound(std::uint64_t identity, std::size_t phrase) {
    return edit([&](BankLibrary& library) -> std::expected<void, std::string> {
        auto slot = find_phrase(library, identity, phrase);
        if (!slot) return std::unexpected(slot.error());
        slot->bank->sounds[slot->phrase->key()] = RemovedSound{};
        return {};
    });
}

std::expected<wav::PcmWavInfo, std::string> VariVedide::replace_sound(std::uint64_t identity, std::size_t phrase,
                                                                      SharedBytes wav) {
    // A null buffer is a caller's mistake, not a user error, so it is checked here rather than
    // refused with a text.
    KX_CHECK(wav != nullptr, "a replacement sound has bytes");
    return edit([&](BankLibrary& library) -> std::expected<wav::PcmWavInfo, std::string> {
        auto info = wav::validate_pcm_wav(*wav);
        if (!info) return info;
        auto slot = find_phrase(library, identity, phrase);
        if (!slot) return std::unexpected(slot.error());
        const PhraseKey key = slot->phrase->key();
        // Every user sound counts each time it is used, as the file stores it.
        std::uint64_t total = 0;
        for (const UserBank& bank : library.banks) {
            for (const auto& [k, sound] : bank.sounds) {
                if (const auto* user = std::get_if<UserSound>(&sound))
                    total = saturating_add(total, user->bytes->size());
            }
        }
        // The loop has already counted the sound being replaced, so it comes off before the new
        // one is added. With 30 MiB in use, swapping a 4 MiB sound for a 5 MiB one gives 31 MiB
        // and passes.
        if (const auto* current = std::get_if<UserSound>(&slot->bank->sounds[key])) total -= current->bytes->size();
        total = saturating_add(total, wav->size());
        if (total > kEditUserAudioMaxBytes)
            return refuse("User audio exceeds the library's 32 MiB bound. Remove a sound before replacing it.");
        // Moves the buffer last, after its size has been read for the total.
        slot->bank->sounds[key] = UserSound{std::move(wav)};
        return info;
    });
}

// Points the phrase at the file of its own name in the general folder for its category, such as
// "Data/Wav/Speech/go.wav", whatever path the bank started from.
std::expected<void, std::string> VariVedide::restore_default_sound(std::uint64_t identity, std::size_t phrase) {
    return edit([&](BankLibrary& library) -> std::expected<void, std::string> {
        auto slot = find_phrase(library, identity, phrase);
        if (!slot) return std::unexpected(slot.error());
        auto path = assets::AssetPath::parse("Data/Wav/" + std::string(folder_name(slot->phrase->category)) + "/" +
                                             slot->phrase->filename);
        if (!path) return std::unexpected(assets::to_string(path.error()));
        slot->bank->sounds[slot->phrase->key()] = OriginalSound{std::move(*path)};
        return {};
    });
}

// Goes back to the path recorded when the phrase was added, which for a catalogue phrase may lie
// elsewhere than the default path. The record is copied, not moved, so the restore can be
// repeated.
std::expected<void, std::string> VariVedide::restore_original_sound(std::uint64_t identity, std::size_t phrase) {
    return edit([&](BankLibrary& library) -> std::expected<void, std::string> {
        auto slot = find_phrase(library, identity, phrase);
        if (!slot) return std::unexpected(slot.error());
        const PhraseKey key = slot->phrase->key();
        auto original = slot->bank->original_sounds.find(key);
        if (original == slot->bank->original_sounds.end())
            return refuse("The original sound reference is unavailable.");
        slot->bank->sounds[key] = OriginalSound{original->second};
        return {};
    });
}

}  // namespace kx::client::bank_library
