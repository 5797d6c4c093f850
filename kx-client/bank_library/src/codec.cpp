// Reading and writing "sound-banks-v1.kxlib". Every field is bounded before
// anything is allocated for it, and the encoder reads its own output back, so
// a library that encodes can always be loaded again.
#include "kx/client/bank_library/codec.hpp"

#include <limits>
#include <set>

#include "kx/base/ascii.hpp"
#include "kx/base/bytes.hpp"
#include "kx/base/utf8.hpp"
#include "kx/client/bank_catalogue/bank_catalogue.hpp"
#include "kx/client/bank_library/wav.hpp"

#include "bank_sizes.hpp"

namespace kx::client::bank_library {
namespace {

using detail::refuse;
using detail::saturating_add;

using Bytes = std::vector<std::uint8_t>;

// The eight bytes at the start of the file, the closing zero included, all compared by decode.
constexpr std::uint8_t kMagic[8] = {'K', 'X', 'B', 'A', 'N', 'K', 'S', 0};
// 8 + 4 + 8 + 2 bytes. The multi-byte values sit at offsets 8, 12 and 20, which decode reads
// directly, so a change to the header must be made here, in decode and in encode together.
constexpr std::size_t kHeaderBytes = 22;  // magic, version, next identity, bank count
constexpr std::size_t kChecksumBytes = 8;
// Room for a field's 4-byte count and the closing checksum.
constexpr std::uint64_t kFieldEndLimit = kLibraryMaxBytes - 12;

// These tags are stored in the file ahead of each phrase's sound. Renumbering one would make
// existing libraries read back with the wrong state or be refused.
constexpr std::uint8_t kStateRemoved = 0;
constexpr std::uint8_t kStateOriginal = 1;
constexpr std::uint8_t kStateUser = 2;

// Reads fields from the front of the bytes between the header and the checksum.
class Cursor {
public:
    // Holds only a view, so the input must outlive the cursor and every span taken from it.
    // Whatever the decoded library keeps is copied out.
    explicit Cursor(std::span<const std::uint8_t> bytes) : rest_(bytes) {}

    bool empty() const { return rest_.empty(); }

    // Hands out the next n bytes without copying them. A short read consumes nothing, and asking
    // for zero bytes succeeds with an empty span.
    std::expected<std::span<const std::uint8_t>, std::string> take(std::size_t n) {
        if (rest_.size() < n) return refuse("Saved sound banks are truncated.");
        auto taken = rest_.first(n);
        rest_ = rest_.subspan(n);
        return taken;
    }
    std::expected<std::uint8_t, std::string> u8() {
        auto b = take(1);
        if (!b) return std::unexpected(b.error());
        return (*b)[0];
    }
    std::expected<std::uint16_t, std::string> u16() {
        auto b = take(2);
        if (!b) return std::unexpected(b.error());
        return base::load_u16le(b->data());
    }
    std::expected<std::uint64_t, std::string> u64() {
        auto b = take(8);
        if (!b) return std::unexpected(b.error());
        return base::load_u64le(b->data());
    }
    // Reads a 4-byte little-endian count and then that many bytes: 03 00 00 00 61 62 63 yields the
    // three bytes "abc" and advances by seven. The count is checked against the limit first, so an
    // oversized count is reported as such even when the data is also short. A count equal to the
    // limit is accepted. After a refusal the count is already consumed, so callers give up instead
    // of reading on.
    std::expected<std::span<const std::uint8_t>, std::string> field(std::size_t limit) {
        auto count = take(4);
        if (!count) return std::unexpected(count.error());
        const std::uint32_t n = base::load_u32le(count->data());
        if (n > limit) return refuse("A saved bank field exceeds its limit.");
        return take(n);
    }
    // The limit counts UTF-8 bytes, not characters. The result owns its text and no longer depends
    // on the input.
    std::expected<std::string, std::string> text(std::size_t limit) {
        auto bytes = field(limit);
        if (!bytes) return std::unexpected(bytes.error());
        std::string out(bytes->begin(), bytes->end());
        if (!base::utf8_valid(out)) return refuse("Saved bank text is not UTF-8.");
        return out;
    }

private:
    std::span<const std::uint8_t> rest_;
};

// Appends fields, refusing any that would carry the file past its bound.
class Writer {
public:
    // Keeps a reference to the same vector that the encode functions also receive directly. They
    // append fixed-width values straight to it and counted fields through the writer, and the
    // order of those calls is the file layout.
    explicit Writer(Bytes& out) : out_(out) {}

    // The sum leaves out the field's own count because kFieldEndLimit has already set it aside:
    // with 50 bytes written, a 100-byte field ends at 154 and must still leave 8 for the checksum.
    // The check comes before the cast, so the count fits in 32 bits, and a refused field appends
    // nothing.
    std::expected<void, std::string> field(std::span<const std::uint8_t> bytes) {
        if (saturating_add(out_.size(), bytes.size()) > kFieldEndLimit)
            return refuse("The bank library exceeds 32 MiB.");
        base::put_u32le(out_, static_cast<std::uint32_t>(bytes.size()));
        base::put_bytes(out_, bytes);
        return {};
    }
    std::expected<void, std::string> text(std::string_view text) {
        return field({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    }

private:
    Bytes& out_;
};

// One instance serves a whole decode. next_identity comes from the header and bounds every bank's
// identity; user_bytes adds up user audio across all banks, so the audio limit applies to the
// library and not to each bank.
struct DecodeState {
    std::uint64_t next_identity = 0;
    std::uint64_t user_bytes = 0;
};

// Reads the state byte and whatever that state carries: nothing for removed, a path for original,
// a WAV for user. The phrase must already have its category and filename, because the original
// path is checked against both.
std::expected<PhraseSound, std::string> decode_sound(Cursor& in, const Phrase& phrase, DecodeState& state) {
    auto kind = in.u8();
    if (!kind) return std::unexpected(kind.error());
    switch (*kind) {
        case kStateRemoved: return RemovedSound{};
        case kStateOriginal: {
            auto text = in.text(codec::kSourceReadLimit);
            if (!text) return std::unexpected(text.error());
            auto path = codec::parse_bank_source(*text, phrase.category, phrase.filename);
            if (!path) return std::unexpected(path.error());
            return OriginalSound{std::move(*path)};
        }
        case kStateUser: {
            auto bytes = in.field(codec::kUserWavReadLimit);
            if (!bytes) return std::unexpected(bytes.error());
            // The WAV is validated and counted while it is still a view of the input, so audio
            // that is refused is never copied.
            if (auto checked = wav::validate_pcm_wav(*bytes); !checked) return std::unexpected(checked.error());
            if (state.user_bytes > std::numeric_limits<std::uint64_t>::max() - bytes->size())
                return refuse("Bank sound size overflow.");
            state.user_bytes += bytes->size();
            if (state.user_bytes > kUserAudioMaxBytes) return refuse("Saved user audio exceeds 32 MiB.");
            return UserSound{std::make_shared<const Bytes>(bytes->begin(), bytes->end())};
        }
        default: return refuse("Unknown saved sound state.");
    }
}

// Reads one phrase in the exact order encode_bank writes it. The bank is changed only after every
// part has been accepted, and then the two maps and the phrase list gain their entries together.
std::expected<void, std::string> decode_phrase(Cursor& in, UserBank& bank, DecodeState& state) {
    Phrase phrase;
    auto category = in.u8();
    if (!category) return std::unexpected(category.error());
    // Checked before the cast, so only 0 and 1 become a SoundCategory. The stored byte is the
    // enumerator's numeric value, which makes those values part of the file format.
    if (*category > 1) return refuse("Unknown bank sound category.");
    phrase.category = static_cast<SoundCategory>(*category);
    auto filename = in.text(kFilenameMaxBytes);
    if (!filename) return std::unexpected(filename.error());
    // The filename has to pass before it is used for the key and for matching the source paths
    // below.
    if (auto valid = validate_filename(*filename); !valid) return valid;
    phrase.filename = std::move(*filename);
    auto display = in.text(kDisplayNameMaxBytes);
    if (!display) return std::unexpected(display.error());
    if (auto valid = validate_phrase_text(*display, kDisplayNameMaxBytes); !valid) return valid;
    phrase.display_name = std::move(*display);
    auto description = in.text(kDescriptionMaxBytes);
    if (!description) return std::unexpected(description.error());
    if (auto valid = validate_phrase_text(*description, kDescriptionMaxBytes); !valid) return valid;
    phrase.description = std::move(*description);

    // Taken while the phrase is still whole, since the phrase is moved into the list at the end.
    // Category is part of the lookup, so speech and effects may each have a phrase with the same
    // filename.
    PhraseKey key = phrase.key();
    if (bank.sounds.contains(key)) return refuse("Duplicate saved phrase filename/category.");
    // Every phrase stores its original path, whatever its current state. A phrase in the original
    // state therefore carries two paths: this one and the one inside its sound.
    auto original_text = in.text(codec::kSourceReadLimit);
    if (!original_text) return std::unexpected(original_text.error());
    auto original = codec::parse_bank_source(*original_text, phrase.category, phrase.filename);
    if (!original) return std::unexpected(original.error());
    auto sound = decode_sound(in, phrase, state);
    if (!sound) return std::unexpected(sound.error());
    bank.original_sounds.emplace(key, std::move(*original));
    bank.sounds.emplace(std::move(key), std::move(*sound));
    bank.phrases.push_back(std::move(phrase));
    return {};
}

// Decodes one bank against those already accepted. The caller appends the result only afterwards,
// so earlier never includes the bank being read.
std::expected<UserBank, std::string> decode_bank(Cursor& in, std::span<const UserBank> earlier, DecodeState& state) {
    UserBank bank;
    auto identity = in.u64();
    if (!identity) return std::unexpected(identity.error());
    auto name = in.text(codec::kNameReadLimit);
    if (!name) return std::unexpected(name.error());
    if (auto unique = validate_unique_bank_name(earlier, *name, std::nullopt); !unique)
        return std::unexpected(unique.error());
    const bool repeated =
        std::any_of(earlier.begin(), earlier.end(), [&](const UserBank& other) { return other.identity == *identity; });
    // Identities start at 1 and stay below the header's next identity: with a next identity of 5,
    // only 1 to 4 are accepted, each once. This keeps the next identity free for a new bank.
    if (*identity == 0 || *identity >= state.next_identity || repeated)
        return refuse("Duplicate or invalid bank identity.");
    bank.identity = *identity;
    bank.name = std::move(*name);

    auto catalogue_bytes = in.field(codec::kCatalogueReadLimit);
    if (!catalogue_bytes) return std::unexpected(catalogue_bytes.error());
    auto catalogue = preview::BankCatalogue::from_bytes(*catalogue_bytes);
    if (!catalogue) return std::unexpected(catalogue.error().to_string());
    // Names are collected before the catalogue's bytes are moved into the bank. Both sets compared
    // below are folded to ASCII lower case, so a difference in ASCII case alone does not count as
    // a mismatch.
    std::set<std::string> catalogue_names;
    for (const preview::BankCue& cue : catalogue->cues) catalogue_names.insert(base::ascii_lower(cue.wav.text()));
    bank.catalogue = std::make_shared<const Bytes>(std::move(catalogue->bytes));

    auto count = in.u16();
    if (!count) return std::unexpected(count.error());
    // Bounded before the reserve, so a damaged count cannot ask for a large allocation.
    if (*count > kMaxPhrases) return refuse("Saved bank has too many phrases.");
    bank.phrases.reserve(*count);
    for (std::uint16_t i = 0; i < *count; ++i) {
        if (auto phrase = decode_phrase(in, bank, state); !phrase) return std::unexpected(phrase.error());
    }
    std::set<std::string> speech_names;
    for (const Phrase& phrase : bank.phrases) {
        if (phrase.category == SoundCategory::Speech) speech_names.insert(base::ascii_lower(phrase.filename));
    }
    // The sets must be equal, so a cue without a phrase is refused just like a speech phrase
    // without a cue. A removed speech sound still counts, because its phrase remains in the list;
    // effects are not compared.
    if (speech_names != catalogue_names)
        return refuse("Saved speech mappings differ from their retained names.wdb catalogue; previous banks retained.");
    return bank;
}

// Counterpart of decode_sound: the tag goes straight into the vector and the payload, if there is
// one, through the bounded writer.
std::expected<void, std::string> encode_sound(Writer& out, Bytes& bytes, const PhraseSound& sound) {
    if (std::holds_alternative<RemovedSound>(sound)) {
        base::put_u8(bytes, kStateRemoved);
        return {};
    }
    if (const auto* original = std::get_if<OriginalSound>(&sound)) {
        base::put_u8(bytes, kStateOriginal);
        return out.text(original->path.text());
    }
    base::put_u8(bytes, kStateUser);
    return out.field(*std::get<UserSound>(sound).bytes);
}

// Field order here must match decode_bank and decode_phrase, and the fixed sizes must match
// encoded_size. A phrase missing from either map stops the encoding, because the reader expects
// both entries for each phrase.
std::expected<void, std::string> encode_bank(Writer& out, Bytes& bytes, const UserBank& bank) {
    base::put_u64le(bytes, bank.identity);
    if (auto written = out.text(bank.name); !written) return written;
    if (auto written = out.field(*bank.catalogue); !written) return written;
    base::put_u16le(bytes, static_cast<std::uint16_t>(bank.phrases.size()));
    for (const Phrase& phrase : bank.phrases) {
        base::put_u8(bytes, static_cast<std::uint8_t>(phrase.category));
        if (auto written = out.text(phrase.filename); !written) return written;
        if (auto written = out.text(phrase.display_name); !written) return written;
        if (auto written = out.text(phrase.description); !written) return written;
        const assets::AssetPath* original = bank.original_sound(phrase.category, phrase.filename);
        if (original == nullptr) return refuse("Original sound mapping is missing.");
        if (auto written = out.text(original->text()); !written) return written;
        const PhraseSound* sound = bank.sound(phrase.category, phrase.filename);
        if (sound == nullptr) return refuse("A phrase has no sound state.");
        if (auto written = encode_sound(out, bytes, *sound); !written) return written;
    }
    return {};
}

}  // namespace

// Each byte is XORed in before the multiplication, and the product wraps modulo 2^64 by unsigned
// arithmetic. Empty input returns the starting value. Changing either constant or the order would
// make every existing file fail its checksum.
std::uint64_t codec::fnv1a64(std::span<const std::uint8_t> bytes) {
    std::uint64_t hash = 14'695'981'039'346'656'037ULL;
    for (std::uint8_t b : bytes) hash = (hash ^ b) * 1'099'511'628'211ULL;
    return hash;
}

// Accepts a path directly in the category's folder or, for speech only, one folder deeper, and
// requires its last component to match the filename without regard to case. On success the parsed
// path is returned with its own spelling, not the folded key.
std::expected<assets::AssetPath, std::string> codec::parse_bank_source(std::string_view text, SoundCategory category,
                                                                       std::string_view filename) {
    auto path = assets::AssetPath::parse(text);
    if (!path) return std::unexpected(assets::to_string(path.error()));
    const std::string prefix = base::ascii_lower("data/wav/" + std::string(folder_name(category)) + "/");
    // The key is the path's full Unicode lower case, so the file name is
    // folded the same way: a name with letters beyond ASCII still matches
    // the path the editor made from it.
    const std::string suffix = "/" + assets::unicode_lower(filename);
    const std::string& key = path->key();
    const std::string& normal = path->text();
    // The rest is split on the path's own text, so its prefix must be the
    // folder's in that text as well as in the key.
    if (!key.starts_with(prefix) || !key.ends_with(suffix) || normal.size() < prefix.size() ||
        !base::equal_ignoring_ascii_case(std::string_view(normal).substr(0, prefix.size()), prefix)) {
        return refuse("A saved bank source is outside its speech/effect namespace.");
    }
    // With F as the category's folder, "data/wav/F/hi.wav" leaves "hi.wav", which has no slash and
    // is accepted. "data/wav/F/mybank/hi.wav" leaves "mybank/hi.wav": speech accepts it if
    // "mybank" is a valid bank name, effects refuse it. A second slash is refused for both.
    const std::string_view rest = std::string_view(normal).substr(prefix.size());
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return std::move(*path);
    if (category == SoundCategory::Effects || rest.find('/', slash + 1) != std::string_view::npos)
        return refuse("Saved bank source is nested outside a bank.");
    if (auto bank = validate_bank_name(rest.substr(0, slash)); !bank) return std::unexpected(bank.error());
    return std::move(*path);
}

// The length check comes first because the subtraction and the fixed-offset reads rely on it. The
// checksum is tested before the magic and version, so a damaged header is reported as a checksum
// failure. The library is built locally and returned only when everything has passed.
std::expected<BankLibrary, std::string> BankLibrary::decode(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kEmptyLibraryBytes || bytes.size() > kLibraryMaxBytes)
        return refuse("Saved sound banks exceed their bounds or are truncated.");
    const std::size_t body_end = bytes.size() - kChecksumBytes;
    if (codec::fnv1a64(bytes.first(body_end)) != base::load_u64le(bytes.data() + body_end))
        return refuse("Saved sound bank checksum failed; previous library retained.");
    if (!std::equal(std::begin(kMagic), std::end(kMagic), bytes.begin()) ||
        base::load_u32le(bytes.data() + 8) != codec::kVersion) {
        return refuse("Unknown sound bank file/version; previous library retained.");
    }
    DecodeState state;
    state.next_identity = base::load_u64le(bytes.data() + 12);
    const std::uint16_t count = base::load_u16le(bytes.data() + 20);
    if (state.next_identity == 0 || count > kMaxBanks) return refuse("Invalid saved bank identities/count.");

    BankLibrary library;
    library.next_identity = state.next_identity;
    library.banks.reserve(count);
    // Covers the banks alone, without header or checksum. For a 30-byte file body_end is 22, so
    // the cursor starts out empty.
    Cursor in(bytes.subspan(kHeaderBytes, body_end - kHeaderBytes));
    for (std::uint16_t i = 0; i < count; ++i) {
        auto bank = decode_bank(in, library.banks, state);
        if (!bank) return std::unexpected(bank.error());
        library.banks.push_back(std::move(*bank));
    }
    // The bank count must account for the whole body; bytes left after the last bank are refused
    // even though the checksum covers them.
    if (!in.empty()) return refuse("Saved sound banks have trailing data.");
    return library;
}

std::expected<std::vector<std::uint8_t>, std::string> BankLibrary::encode(const BankLibrary& library) {
    Bytes bytes;
    const std::uint64_t expected_size = encoded_size(library.banks);
    // The computed size can saturate, so memory is reserved only for a size within the limit. A
    // larger library still goes on to the writer, which does the refusing.
    if (expected_size <= kLibraryMaxBytes) bytes.reserve(expected_size);
    base::put_bytes(bytes, kMagic);
    base::put_u32le(bytes, codec::kVersion);
    base::put_u64le(bytes, library.next_identity);
    base::put_u16le(bytes, static_cast<std::uint16_t>(library.banks.size()));
    Writer out(bytes);
    for (const UserBank& bank : library.banks) {
        if (auto written = encode_bank(out, bytes, bank); !written) return std::unexpected(written.error());
    }
    // The hash is computed before the call appends anything, so it covers exactly the bytes ahead
    // of it, as decode expects.
    base::put_u64le(bytes, codec::fnv1a64(bytes));
    // Applies the rules that encoding itself does not check, such as names, identities, WAV
    // content, counts and total audio. A bank count too large for its 16-bit field is caught here
    // too, since the unread banks become trailing data.
    if (auto check = decode(bytes); !check) return std::unexpected(check.error());
    return bytes;
}

// Computes the size without encoding. Sums saturate, so an enormous total stays above the limit
// instead of wrapping to a small one.
std::uint64_t BankLibrary::encoded_size(std::span<const UserBank> banks) {
    std::uint64_t size = kEmptyLibraryBytes;
    for (const UserBank& bank : banks) {
        // Fixed bytes per bank: identity 8, name count 4, catalogue count 4, phrase count 2.
        size = saturating_add(size, 18);
        size = saturating_add(size, bank.name.size());
        size = saturating_add(size, bank.catalogue->size());
        for (const Phrase& phrase : bank.phrases) {
            // Fixed bytes per phrase: category 1, four text counts of 4 each, state tag 1. A
            // removed sound adds nothing more; the other two states add their own 4-byte count and
            // payload below.
            size = saturating_add(size, 18);
            size = saturating_add(size, phrase.filename.size());
            size = saturating_add(size, phrase.display_name.size());
            size = saturating_add(size, phrase.description.size());
            if (const assets::AssetPath* original = bank.original_sound(phrase.category, phrase.filename))
                size = saturating_add(size, original->text().size());
            const PhraseSound* sound = bank.sound(phrase.category, phrase.filename);
            // A missing mapping is skipped here, whereas encode_bank refuses it.
            if (sound == nullptr) continue;
            if (const auto* path = std::get_if<OriginalSound>(sound))
                size = saturating_add(size, 4 + path->path.text().size());
            if (const auto* user = std::get_if<UserSound>(sound)) size = saturating_add(size, 4 + user->bytes->size());
        }
    }
    return size;
}

}  // namespace kx::client::bank_library
