// The bank library file and its rules: a library built in memory goes through
// the encoder (which reads its own output back), and hand-patched files show
// each refusal of the decoder.
#include <functional>

#include <gtest/gtest.h>

#include "kx/base/bytes.hpp"
#include "kx/client/bank_library/codec.hpp"
#include "kx/client/bank_library/library.hpp"
#include "kx/client/bank_library/wav.hpp"
#include "kx/testkit/bank_names.hpp"
#include "kx/testkit/wav.hpp"

#include "bank_fixtures.hpp"

namespace kx::client::bank_library {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing_banks::bank_of;
using testing_banks::user_wav;

// Checks the bank file byte by byte and the naming rules around it. decode_error and encode_error
// reduce a result to "ok" or its message, so tables of cases can compare plain strings. The file
// tests start from sample_library(), a valid library, and break one thing at a time, either in
// memory before encoding or in the encoded bytes. Patched bytes must go through resealed(),
// because the checksum is tested before the fields. The rule tests call the validators directly,
// without a file.
std::string decode_error(const Bytes& bytes) {
    auto decoded = BankLibrary::decode(bytes);
    return decoded ? std::string("ok") : decoded.error();
}
std::string encode_error(const BankLibrary& library) {
    auto encoded = BankLibrary::encode(library);
    return encoded ? std::string("ok") : encoded.error();
}
// Recomputes the closing checksum after a test patched the body.
Bytes resealed(Bytes bytes) {
    // The last 8 bytes hold the little-endian FNV-1a hash of all bytes before them. If a patch
    // left the old hash in place, the decoder would stop at the checksum and the field under test
    // would not be looked at.
    base::store_u64le(bytes.data() + bytes.size() - 8, codec::fnv1a64(std::span(bytes).first(bytes.size() - 8)));
    return bytes;
}

// One bank that holds all three sound states: Hello.wav plays its original, Bye.wav holds user
// audio and Boom.wav is removed. Other tests change a copy of it, so it has to stay valid as a
// whole.
BankLibrary sample_library() {
    BankLibrary library;
    library.banks.push_back(bank_of(1, "Alpha", {"Hello.wav", "Bye.wav"}));
    // The reference points into the vector, so no further bank may be added while it is in use.
    UserBank& bank = library.banks.back();
    // The key folds case, so "bye.wav" finds the entry made for "Bye.wav"; at() would throw if it
    // did not. The 100 bytes are 44 of header and 14 stereo frames of 4 bytes.
    bank.sounds.at(PhraseKey::of(SoundCategory::Speech, "bye.wav")) = UserSound{user_wav(100)};
    testing_banks::add_effect(bank, "Boom.wav");
    // Only the sound is replaced. The phrase and its original mapping stay, and the encoder
    // requires both.
    bank.sounds.at(PhraseKey::of(SoundCategory::Effects, "boom.wav")) = RemovedSound{};
    library.next_identity = 2;
    return library;
}

TEST(BankLibraryFile, EmptyLibraryIsThirtyBytesAndRoundTrips) {
    BankLibrary empty;
    empty.next_identity = 7;
    auto bytes = BankLibrary::encode(empty);
    ASSERT_TRUE(bytes) << bytes.error();
    // The first bank would start at offset 22, and the checksum takes 8 bytes more: 22 + 8 = 30.
    EXPECT_EQ(bytes->size(), 30u);
    EXPECT_EQ(BankLibrary::encoded_size(empty.banks), 30u);
    auto back = BankLibrary::decode(*bytes);
    ASSERT_TRUE(back) << back.error();
    EXPECT_TRUE(back->banks.empty());
    EXPECT_EQ(back->next_identity, 7u);
}

TEST(BankLibraryFile, BanksRoundTripWithTheirSounds) {
    const BankLibrary library = sample_library();
    auto bytes = BankLibrary::encode(library);
    ASSERT_TRUE(bytes) << bytes.error();
    // encoded_size works out the size from the banks alone and has to agree with the encoder to
    // the byte, as the size limit relies on it.
    EXPECT_EQ(BankLibrary::encoded_size(library.banks), bytes->size());
    auto back = BankLibrary::decode(*bytes);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, library);
    const UserBank& bank = back->banks[0];
    EXPECT_EQ(*bank.catalogue, *library.banks[0].catalogue);
    // Asked for in capitals although the phrase is "Hello.wav": lookups after decoding fold case
    // as well.
    const auto* hello = bank.sound(SoundCategory::Speech, "HELLO.WAV");
    ASSERT_NE(hello, nullptr);
    EXPECT_EQ(std::get<OriginalSound>(*hello).path.text(), "Data/Wav/Speech/English/Hello.wav");
    EXPECT_EQ(*std::get<UserSound>(*bank.sound(SoundCategory::Speech, "bye.wav")).bytes, *user_wav(100));
    EXPECT_TRUE(std::holds_alternative<RemovedSound>(*bank.sound(SoundCategory::Effects, "boom.wav")));
    // The category is part of the key, so the speech phrase of that name is not found among the
    // effects.
    EXPECT_EQ(bank.sound(SoundCategory::Effects, "hello.wav"), nullptr);
    // A removed sound still knows its original.
    EXPECT_EQ(bank.original_sound(SoundCategory::Effects, "Boom.wav")->text(), "Data/Wav/Effects/Boom.wav");
}

// The message is the same even when the flipped byte lies in the header, which shows that the
// checksum is compared before the header is read. A single changed byte always changes an FNV-1a
// hash, since each step of it can be reversed, so no position can slip through.
TEST(BankLibraryFile, AnyFlippedByteOrCutFailsTheChecksum) {
    const Bytes good = *BankLibrary::encode(sample_library());
    for (std::size_t i = 0; i < good.size(); ++i) {
        Bytes bad = good;
        bad[i] ^= 0x20;
        ASSERT_EQ(decode_error(bad), "Saved sound bank checksum failed; previous library retained.") << i;
    }
    // With one byte gone, the last 8 bytes are no longer the stored hash but one body byte and 7
    // bytes of it.
    EXPECT_EQ(decode_error(Bytes(good.begin(), good.end() - 1)),
              "Saved sound bank checksum failed; previous library retained.");
    // One byte less than the empty library: the size is checked before the checksum, hence the
    // other message.
    EXPECT_EQ(decode_error(Bytes(29, 0)), "Saved sound banks exceed their bounds or are truncated.");
}

// Fields are patched by offset: version at 8, next identity at 12, bank count at 20, first bank at
// 22. The numbers are little-endian, so writing the low byte is enough for small values.
TEST(BankLibraryFile, RefusesBadHeadersAndFields) {
    const Bytes empty = *BankLibrary::encode(BankLibrary{{}, 3});
    const Bytes one = *BankLibrary::encode(sample_library());
    // The first bank: identity at 22, its name's count at 30 and "Alpha" at 34.
    const std::size_t catalogue_count = 39;
    // Skips the 4-byte count and the catalogue itself, whose length is read from the file because
    // it depends on the catalogue writer.
    const std::size_t phrase_count = catalogue_count + 4 + base::load_u32le(one.data() + catalogue_count);
    // The phrase count takes 2 bytes, and each phrase begins with its category.
    const std::size_t first_category = phrase_count + 2;
    // Overwrites bytes in place, so the offsets behind them stay valid. The bytes are taken by
    // value, which leaves the shared originals untouched for the next case.
    const auto patched = [](Bytes bytes, std::size_t at, std::initializer_list<std::uint8_t> values) {
        std::copy(values.begin(), values.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
        return resealed(bytes);
    };
    // Makes the file longer by pushing the rest back, which is how data is placed between the bank
    // count and the checksum of the empty library.
    const auto inserted = [](Bytes bytes, std::size_t at, Bytes values) {
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), values.begin(), values.end());
        return resealed(bytes);
    };
    // Some values need working out. The bytes {1, 1} in the phrase count read as 0x0101, or 257.
    // 0xC3 in place of the "A" opens a two-byte character, but the "l" after it cannot continue
    // one. Identity 2 is refused because the library's next identity is 2 as well. In the case of
    // the cut name, 5 bytes are announced and one is there.
    const struct {
        const char* what;
        Bytes bytes;
        const char* message;
    } cases[] = {
        {"version 2", patched(empty, 8, {2}), "Unknown sound bank file/version; previous library retained."},
        {"magic", patched(empty, 0, {'X'}), "Unknown sound bank file/version; previous library retained."},
        {"next identity 0", patched(empty, 12, {0}), "Invalid saved bank identities/count."},
        {"65 banks", patched(empty, 20, {65}), "Invalid saved bank identities/count."},
        {"one bank announced, none stored", patched(empty, 20, {1}), "Saved sound banks are truncated."},
        {"trailing data", inserted(empty, 22, {0}), "Saved sound banks have trailing data."},
        {"name past its limit", patched(one, 30, {97}), "A saved bank field exceeds its limit."},
        {"name runs past the end", inserted(patched(empty, 20, {1}), 22, {1, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 'A'}),
         "Saved sound banks are truncated."},
        {"identity cut short", inserted(patched(empty, 20, {1}), 22, {1, 0, 0}), "Saved sound banks are truncated."},
        {"name not UTF-8", patched(one, 34, {0xC3}), "Saved bank text is not UTF-8."},
        {"identity 0", patched(one, 22, {0}), "Duplicate or invalid bank identity."},
        {"identity not below next", patched(one, 22, {2}), "Duplicate or invalid bank identity."},
        {"257 phrases", patched(one, phrase_count, {1, 1}), "Saved bank has too many phrases."},
        {"category 2", patched(one, first_category, {2}), "Unknown bank sound category."},
        {"catalogue refused", patched(one, catalogue_count + 4, {0xFF, 0xFF}), "Could not read speech cue catalogue"},
    };
    for (const auto& c : cases) {
        // Only the start is compared, because the catalogue case continues with the catalogue
        // reader's own reason.
        EXPECT_TRUE(decode_error(c.bytes).starts_with(c.message)) << c.what << ": " << decode_error(c.bytes);
    }
}

TEST(BankLibraryFile, RefusesUnknownSoundStates) {
    BankLibrary library;
    library.banks.push_back(bank_of(1, "Solo", {"a.wav"}));
    // A removed sound is stored without any data behind its state, which is what puts the state
    // byte right before the checksum.
    library.banks[0].sounds.begin()->second = RemovedSound{};
    library.next_identity = 2;
    Bytes bytes = *BankLibrary::encode(library);
    bytes[bytes.size() - 9] = 3;  // the only phrase's state, the last byte before the checksum
    EXPECT_EQ(decode_error(resealed(bytes)), "Unknown saved sound state.");
}

TEST(BankLibraryFile, TheEncoderRefusesWhatTheDecoderWould) {
    // Each change must break one rule and leave the others satisfied, or the encoder could report
    // a different message first.
    const struct {
        const char* what;
        std::function<void(BankLibrary&)> change;
        const char* message;
    } cases[] = {
        {"case-only phrase clash",
         [](BankLibrary& l) {
             UserBank& b = l.banks[0];
             // "HELLO.wav" folds to the key of "Hello.wav", so the sound maps already cover the
             // copy and only the duplicate itself is wrong.
             b.phrases.push_back(b.phrases[0]);
             b.phrases.back().filename = "HELLO.wav";
         },
         "Duplicate saved phrase filename/category."},
        {"catalogue cue without its phrase",
         [](BankLibrary& l) {
             UserBank& b = l.banks[0];
             // Both map entries go first, since their key is read from the phrase that is erased
             // last. What remains agrees with itself, but the catalogue still names Hello.wav.
             b.sounds.erase(b.phrases[0].key());
             b.original_sounds.erase(b.phrases[0].key());
             b.phrases.erase(b.phrases.begin());
         },
         "Saved speech mappings differ from their retained names.wdb catalogue; previous banks retained."},
        {"phrase without a sound", [](BankLibrary& l) { l.banks[0].sounds.clear(); }, "A phrase has no sound state."},
        {"phrase without an original", [](BankLibrary& l) { l.banks[0].original_sounds.clear(); },
         "Original sound mapping is missing."},
        {"reserved name", [](BankLibrary& l) { l.banks[0].name = "dEFAULT"; },
         "Default is reserved for the supplied fallback bank. Choose a distinct user bank name."},
        {"two names differing in case",
         [](BankLibrary& l) {
             l.banks.push_back(bank_of(2, "ALPHA", {"Hello.wav", "Bye.wav"}));
             // Identity 2 is only valid below a next identity of 3; without this the identity
             // would be refused and the name clash not shown.
             l.next_identity = 3;
         },
         "A saved or working bank already uses that name (case-insensitive)."},
        {"repeated identity",
         [](BankLibrary& l) {
             // The name is new and 1 is below the next identity, so the repeated identity is the
             // only fault.
             l.banks.push_back(bank_of(1, "Beta", {"Hello.wav", "Bye.wav"}));
         },
         "Duplicate or invalid bank identity."},
    };
    for (const auto& c : cases) {
        // A fresh library for each case, so that no change carries over into the next.
        BankLibrary library = sample_library();
        c.change(library);
        EXPECT_EQ(encode_error(library), c.message) << c.what;
    }
    // One file name may be a speech phrase and an effect phrase at once, and
    // effects need no catalogue entry.
    BankLibrary library = sample_library();
    testing_banks::add_effect(library.banks[0], "hello.WAV");
    EXPECT_EQ(encode_error(library), "ok");
}

TEST(BankLibraryRules, BankNamesCountWindows1252Bytes) {
    // A message of "*" means that the name must be refused, whatever the wording.
    const struct {
        std::string name;
        const char* message;
    } cases[] = {
        {std::string(32, 'a'), "ok"},
        {std::string(33, 'a'), "A bank name needs 1–32 Windows-1252 bytes in one safe directory component."},
        {"", "A bank name needs 1–32 Windows-1252 bytes in one safe directory component."},
        {"ééééééééééé", "ok"},  // 22 bytes of UTF-8, 11 of Windows-1252
        {"a/b", "Choose one bank name, without separators."},
        {"a\\b", "Choose one bank name, without separators."},
        {"..", "*"},
        {"a:b", "*"},
        {"\xE2\x82\xAC", "ok"},  // the euro sign has a Windows-1252 byte
        {"\xE2\x80\x80", "*"},   // an en quad has none
    };
    for (const auto& c : cases) {
        auto valid = validate_bank_name(c.name);
        const std::string got = valid ? "ok" : valid.error();
        if (std::string_view(c.message) == "*") {
            EXPECT_NE(got, "ok") << c.name;
        } else {
            EXPECT_EQ(got, c.message) << c.name;
        }
    }
    EXPECT_FALSE(validate_bank_name(std::string(33, 'a')).has_value());
    // The generated choice name is "KXB-" and 16 hex digits, 20 bytes in all, and must itself pass
    // as a bank name.
    EXPECT_TRUE(validate_bank_name(bank_of(1, "x", {}).choice_name()).has_value());
}

// The identity passed in is the bank being renamed, which may keep its own name in another case.
// With nullopt the name is compared with all banks, as for a new one.
TEST(BankLibraryRules, UniqueNamesSkipTheirOwnBank) {
    const std::vector<UserBank> banks{bank_of(1, "Alpha", {}), bank_of(2, "Beta", {})};
    const std::string clash = "A saved or working bank already uses that name (case-insensitive).";
    EXPECT_EQ(validate_unique_bank_name(banks, "ALPHA", std::nullopt).error(), clash);
    EXPECT_TRUE(validate_unique_bank_name(banks, "ALPHA", 1).has_value());
    EXPECT_EQ(validate_unique_bank_name(banks, "beta", 1).error(), clash);
    EXPECT_TRUE(validate_unique_bank_name(banks, "Gamma", std::nullopt).has_value());
    // No bank here is called Default: the reserved name is refused by itself.
    EXPECT_FALSE(validate_unique_bank_name(banks, "Default", std::nullopt).has_value());
}

TEST(BankLibraryRules, FilenamesAndPhraseTexts) {
    EXPECT_TRUE(validate_filename("Hello.WAV").has_value());
    // The extension must be the last one, so ".wav.txt" fails although it contains ".wav".
    for (const std::string& bad : std::vector<std::string>{"Hello.mp3", "a/b.wav", "a\\b.wav", ".wav.txt"})
        EXPECT_EQ(validate_filename(bad).error(), "A phrase needs one safe WAV filename.") << bad;
    EXPECT_FALSE(validate_filename("").has_value());
    // The limit covers the extension: 251 + 4 = 255 bytes pass, and one more does not.
    EXPECT_TRUE(validate_filename(std::string(251, 'a') + ".wav").has_value());
    EXPECT_FALSE(validate_filename(std::string(252, 'a') + ".wav").has_value());
    EXPECT_FALSE(validate_filename("a?.wav").has_value());

    const std::string refused = "Phrase text exceeds its bound or contains control characters.";
    EXPECT_TRUE(validate_phrase_text(std::string(255, 'x'), 255).has_value());
    // The no-break space, U+00A0, lies just above the control range U+0080 to U+009F and is
    // allowed, while U+0085 below is inside that range and refused.
    EXPECT_TRUE(validate_phrase_text("caf\xC3\xA9 \xC2\xA0", 255).has_value());
    // One case each for a text a byte too long, a tab, DEL, a C1 control and a UTF-8 sequence that
    // ends too early.
    for (const std::string& bad : {std::string(256, 'x'), std::string("tab\there"), std::string("del\x7F"),
                                   std::string("c1 \xC2\x85"), std::string("cut \xC3")})
        EXPECT_EQ(validate_phrase_text(bad, 255).error(), refused) << bad;
}

// A speech source may sit directly in the speech folder or one bank folder below it; an effect may
// not have a folder of its own. The file name must match the phrase's as a whole, ignoring case,
// so "xHello.wav" does not pass for "hello.WAV".
TEST(BankLibraryRules, SoundSourcesStayInTheirFolder) {
    const std::string outside = "A saved bank source is outside its speech/effect namespace.";
    const std::string nested = "Saved bank source is nested outside a bank.";
    const struct {
        const char* path;
        SoundCategory category;
        std::string message;
    } cases[] = {
        {"Data/Wav/Speech/English/Hello.wav", SoundCategory::Speech, "ok"},
        {"data\\WAV\\speech\\Hello.wav", SoundCategory::Speech, "ok"},
        {"Data/Wav/Speech/a/b/Hello.wav", SoundCategory::Speech, nested},
        {"Data/Wav/Effects/Hello.wav", SoundCategory::Speech, outside},
        {"Data/Wav/Effects/Hello.wav", SoundCategory::Effects, "ok"},
        {"Data/Wav/Effects/English/Hello.wav", SoundCategory::Effects, nested},
        {"Data/Wav/Speech/English/Other.wav", SoundCategory::Speech, outside},
        {"Data/Wav/Speech/xHello.wav", SoundCategory::Speech, outside},
        {"Data/Wav/Speech/Default/Hello.wav", SoundCategory::Speech, "ok"},
    };
    for (const auto& c : cases) {
        auto parsed = codec::parse_bank_source(c.path, c.category, "hello.WAV");
        EXPECT_EQ(parsed ? std::string("ok") : parsed.error(), c.message) << c.path;
    }
    // A parent step is refused even though the path would still end in the right file name.
    EXPECT_FALSE(codec::parse_bank_source("Data/Wav/Speech/../Hello.wav", SoundCategory::Speech, "hello.wav"));
    // The folder is a bank name, so 33 characters are one too many here too.
    EXPECT_FALSE(codec::parse_bank_source(std::string("Data/Wav/Speech/") + std::string(33, 'b') + "/hello.wav",
                                          SoundCategory::Speech, "hello.wav"));
}

TEST(BankLibraryChoices, ChoiceNamesFindBanksInAnyCase) {
    BankLibrary library;
    // Identity 255 gives the hex letters FF, so the lookups below also test the case of the digits
    // and not just that of the prefix.
    library.banks = {bank_of(1, "Alpha", {}), bank_of(255, "Beta", {})};
    library.next_identity = 256;
    EXPECT_EQ(library.bank_choices(), (std::vector<std::string>{"KXB-0000000000000001", "KXB-00000000000000FF"}));
    EXPECT_EQ(library.named("kxb-0000000000000001"), &library.banks[0]);
    EXPECT_EQ(library.named("kxb-00000000000000ff"), &library.banks[1]);
    // Only the full choice name finds a bank: not its display name, not shortened digits and not a
    // path that ends in the choice name.
    EXPECT_EQ(library.named("Alpha"), nullptr);
    EXPECT_EQ(library.named("KXB-1"), nullptr);
    EXPECT_EQ(library.named("a/KXB-0000000000000001"), nullptr);
}

TEST(BankLibraryFile, TwoLargestUserWavsDoNotFitOneFile) {
    BankLibrary library;
    library.banks.push_back(bank_of(1, "Big", {"a.wav", "b.wav"}));
    library.next_identity = 2;
    // Both sounds share this one buffer, yet the file stores it twice, so the size has to be
    // counted per sound and not per buffer.
    const SharedBytes largest = user_wav(wav::kUserWavMaxBytes);
    for (auto& [key, sound] : library.banks[0].sounds) sound = UserSound{largest};
    EXPECT_GT(BankLibrary::encoded_size(library.banks), kLibraryMaxBytes);
    EXPECT_EQ(encode_error(library), "The bank library exceeds 32 MiB.");
    // With one of the two removed the library fits, so a single WAV of the largest allowed size
    // can always be saved in a bank as small as this.
    library.banks[0].sounds.begin()->second = RemovedSound{};
    EXPECT_EQ(encode_error(library), "ok");
}

}  // namespace
}  // namespace kx::client::bank_library
