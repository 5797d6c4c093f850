// The bank model's lookups, choice names and the rules every bank name and
// phrase text obeys.
#include "kx/client/bank_library/library.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "kx/base/ascii.hpp"
#include "kx/base/utf8.hpp"
#include "kx/formats/legacy_text.hpp"

#include "bank_sizes.hpp"

namespace kx::client::bank_library {
namespace {

using detail::refuse;

// Covers C0 controls, DEL and C1, so tab and newline are refused in phrase texts while U+00A0
// passes.
bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

}  // namespace

std::string_view folder_name(SoundCategory category) {
    return category == SoundCategory::Speech ? "Speech" : "Effects";
}

// Folds only ASCII letters, so "Go.WAV" and "go.wav" give one key. The category is part of the
// key, which lets a speech phrase and an effect share a filename.
PhraseKey PhraseKey::of(SoundCategory category, std::string_view filename) {
    return PhraseKey{category, base::ascii_lower(filename)};
}

// Null means the bank has no entry at all; a removed sound still returns a pointer, to a
// RemovedSound. The pointer aims into the bank's own map and lasts no longer than that entry.
const PhraseSound* UserBank::sound(SoundCategory category, std::string_view filename) const {
    auto found = sounds.find(PhraseKey::of(category, filename));
    return found == sounds.end() ? nullptr : &found->second;
}

const assets::AssetPath* UserBank::original_sound(SoundCategory category, std::string_view filename) const {
    auto found = original_sounds.find(PhraseKey::of(category, filename));
    return found == original_sounds.end() ? nullptr : &found->second;
}

// Sixteen hex digits hold any 64-bit identity, so the width is fixed: identity 42 gives
// "KXB-000000000000002A". It doesn't depend on the editable name, so a rename leaves it unchanged.
std::string UserBank::choice_name() const { return fmt::format("KXB-{:016X}", identity); }

// The catalogue bytes are not compared, so banks that differ only there count as equal.
bool operator==(const UserBank& a, const UserBank& b) {
    return a.identity == b.identity && a.name == b.name && a.phrases == b.phrases && a.sounds == b.sounds &&
           a.original_sounds == b.original_sounds;
}

std::vector<std::string> BankLibrary::bank_choices() const {
    std::vector<std::string> choices;
    choices.reserve(banks.size());
    for (const UserBank& bank : banks) choices.push_back(bank.choice_name());
    return choices;
}

// Matches the choice name, not the user's name for the bank, and ignores case. An invalid name
// gives null, the same as an unknown one.
const UserBank* BankLibrary::named(std::string_view name) const {
    if (!validate_bank_name(name)) return nullptr;
    const std::string wanted = assets::unicode_lower(name);
    for (const UserBank& bank : banks) {
        if (assets::unicode_lower(bank.choice_name()) == wanted) return &bank;
    }
    return nullptr;
}

std::expected<void, std::string> validate_bank_name(std::string_view name) {
    // The length limit counts Windows-1252 bytes, not UTF-8 bytes: "é" takes two bytes in the
    // argument but one here.
    auto encoded = formats::encode_windows1252(name);
    if (!encoded) return std::unexpected(formats::to_string(encoded.error()));
    if (encoded->empty() || encoded->size() > kBankNameMaxBytes)
        return refuse("A bank name needs 1–32 Windows-1252 bytes in one safe directory component.");
    auto parsed = assets::AssetPath::parse(name);
    if (!parsed) return std::unexpected(assets::to_string(parsed.error()));
    if (parsed->text().find('/') != std::string::npos) return refuse("Choose one bank name, without separators.");
    return {};
}

std::expected<void, std::string> validate_unique_bank_name(std::span<const UserBank> banks, std::string_view name,
                                                           std::optional<std::uint64_t> skip) {
    if (auto valid = validate_bank_name(name); !valid) return valid;
    const std::string folded = assets::unicode_lower(name);
    if (folded == "default")
        return refuse("Default is reserved for the supplied fallback bank. Choose a distinct user bank name.");
    // An empty skip differs from every identity, so all banks are compared. With skip set to 5,
    // bank 5 may change its own name from "Alpha" to "ALPHA".
    const bool clash = std::any_of(banks.begin(), banks.end(), [&](const UserBank& bank) {
        return bank.identity != skip && assets::unicode_lower(bank.name) == folded;
    });
    if (clash) return refuse("A saved or working bank already uses that name (case-insensitive).");
    return {};
}

std::expected<void, std::string> validate_filename(std::string_view name) {
    auto parsed = assets::AssetPath::parse(name);
    if (!parsed) return std::unexpected(assets::to_string(parsed.error()));
    // The size is counted in the bytes of the name as given, and the suffix may have any case:
    // "Hit.WAV" passes, "sub/hit.wav" does not.
    if (parsed->text().find('/') != std::string::npos || name.empty() || name.size() > kFilenameMaxBytes ||
        !base::ends_with_ignoring_ascii_case(name, ".wav")) {
        return refuse("A phrase needs one safe WAV filename.");
    }
    return {};
}

std::expected<void, std::string> validate_phrase_text(std::string_view text, std::size_t bound) {
    // Malformed UTF-8 is refused here too: the file stores these texts as
    // UTF-8, and a text it cannot read back must not enter a bank.
    bool clean = text.size() <= bound && base::utf8_valid(text);
    // Runs only on text already found to be valid UTF-8. utf8_next moves pos forward, and the
    // first control character ends the loop. Empty text passes.
    for (std::size_t pos = 0; clean && pos < text.size();) clean = !is_control(base::utf8_next(text, pos));
    if (!clean) return refuse("Phrase text exceeds its bound or contains control characters.");
    return {};
}

}  // namespace kx::client::bank_library
