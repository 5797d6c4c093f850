// The user's own speech banks: each starts as a copy of an original speech
// bank's catalogue, keeps for every phrase the original sound it came from,
// and may give a phrase a WAV of the user's own, silence it, or add effect
// phrases. User sounds and catalogues are immutable shared buffers, so copies
// of a library (the editor's working copy, its undo snapshots, a save job's
// snapshot) cost their texts and tables, never their audio.
#pragma once

#include <compare>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kx/assets/path.hpp"

namespace kx::client::bank_library {

inline constexpr std::size_t kMaxBanks = 64;
inline constexpr std::size_t kMaxPhrases = 256;
inline constexpr std::size_t kBankNameMaxBytes = 32;
inline constexpr std::size_t kFilenameMaxBytes = 255;
inline constexpr std::size_t kDisplayNameMaxBytes = 255;
inline constexpr std::size_t kDescriptionMaxBytes = 4'096;
inline constexpr std::uint64_t kLibraryMaxBytes = 33'554'432;
inline constexpr std::uint64_t kUserAudioMaxBytes = 33'554'432;
inline constexpr std::uint64_t kEmptyLibraryBytes = 30;

using SharedBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

enum class SoundCategory : std::uint8_t { Speech = 0, Effects = 1 };

// "Speech" or "Effects": also the folder of the original sounds under Data/Wav.
std::string_view folder_name(SoundCategory category);

// A phrase is found by its category and its file name with ASCII letters
// folded, so names differing only in ASCII case name one phrase.
struct PhraseKey {
    SoundCategory category = SoundCategory::Speech;
    std::string folded_name;

    static PhraseKey of(SoundCategory category, std::string_view filename);
    friend auto operator<=>(const PhraseKey&, const PhraseKey&) = default;
};

struct RemovedSound {
    friend bool operator==(const RemovedSound&, const RemovedSound&) = default;
};
struct OriginalSound {
    assets::AssetPath path;
    friend bool operator==(const OriginalSound&, const OriginalSound&) = default;
};
struct UserSound {
    SharedBytes bytes;  // never null; passed the user WAV check
    // Two user sounds are equal when they hold the same bytes, shared or not.
    friend bool operator==(const UserSound& a, const UserSound& b) {
        return a.bytes == b.bytes || *a.bytes == *b.bytes;
    }
};
using PhraseSound = std::variant<RemovedSound, OriginalSound, UserSound>;

struct Phrase {
    std::string display_name;
    std::string filename;
    std::string description;
    SoundCategory category = SoundCategory::Speech;

    PhraseKey key() const { return PhraseKey::of(category, filename); }
    friend bool operator==(const Phrase&, const Phrase&) = default;
};

struct UserBank {
    std::string name;
    std::vector<Phrase> phrases;
    SharedBytes catalogue;  // the names.wdb bytes the bank was created from; never null
    std::uint64_t identity = 0;
    std::map<PhraseKey, PhraseSound> sounds;
    std::map<PhraseKey, assets::AssetPath> original_sounds;

    // The phrase's current sound, or null when the bank has no such phrase.
    const PhraseSound* sound(SoundCategory category, std::string_view filename) const;
    const assets::AssetPath* original_sound(SoundCategory category, std::string_view filename) const;

    // "KXB-" and the identity in 16 uppercase hexadecimal digits: the name
    // teams are assigned under, so renaming a bank keeps its assignments.
    std::string choice_name() const;

    // Edits compare banks without their retained catalogue bytes.
    friend bool operator==(const UserBank& a, const UserBank& b);
};

struct BankLibrary {
    std::vector<UserBank> banks;
    std::uint64_t next_identity = 1;

    [[nodiscard]] static std::expected<BankLibrary, std::string> decode(std::span<const std::uint8_t> bytes);
    [[nodiscard]] static std::expected<std::vector<std::uint8_t>, std::string> encode(const BankLibrary& library);
    // The exact length encode() gives, saturating at 2^64 - 1.
    static std::uint64_t encoded_size(std::span<const UserBank> banks);

    std::vector<std::string> bank_choices() const;
    // The bank whose choice name matches in any letter case, or null.
    const UserBank* named(std::string_view name) const;

    friend bool operator==(const BankLibrary&, const BankLibrary&) = default;
};

// The name and text rules; each gives the refusal's message.
[[nodiscard]] std::expected<void, std::string> validate_bank_name(std::string_view name);
[[nodiscard]] std::expected<void, std::string> validate_unique_bank_name(std::span<const UserBank> banks,
                                                                         std::string_view name,
                                                                         std::optional<std::uint64_t> skip);
[[nodiscard]] std::expected<void, std::string> validate_filename(std::string_view name);
[[nodiscard]] std::expected<void, std::string> validate_phrase_text(std::string_view text, std::size_t bound);

}  // namespace kx::client::bank_library
