/*
 * Checks the cue metadata parser by writing small files, changing single bytes at known offsets
 * and comparing the debug form of the error. A file is a 16-bit cue count, then the cues, then
 * four closing bytes. The first cue's tag at offset 2 is followed by schema, class length and
 * class name, so its strings start at offset 14; each string is a length byte and its text.
 * Inserting a field before any of these would shift the fixed offsets used below.
 */
#include "kx/formats/bank_names.hpp"

#include <gtest/gtest.h>

#include "kx/base/bytes.hpp"
#include "kx/testkit/bank_names.hpp"

namespace kx::formats {
namespace {

using testkit::BankCueFields;
using testkit::write_bank_names;

// Falls back to a default error when parsing unexpectedly succeeds, since error() may not be
// called on a result that holds a value.
BankNamesError bank_names_error(const std::vector<std::uint8_t>& bytes) {
    const auto names = BankNames::parse(bytes);
    EXPECT_FALSE(names.has_value());
    return names ? BankNamesError{} : names.error();
}

std::vector<BankCueFields> two_cues() { return {{"Hello", "HELLO.WAV", "A greeting"}, {"Ouch", "ouch.wav", ""}}; }

TEST(BankNames, ParsesCuesInFileOrder) {
    const auto bytes = write_bank_names(two_cues());
    const auto names = BankNames::parse(bytes);
    ASSERT_TRUE(names.has_value());
    ASSERT_EQ(names->cues().size(), 2u);
    EXPECT_EQ(names->cues()[0], (BankCue{"Hello", "HELLO.WAV", "A greeting"}));
    EXPECT_EQ(names->cues()[1], (BankCue{"Ouch", "ouch.wav", ""}));
}

TEST(BankNames, EmptyListAndClosingBytes) {
    // A count of zero and the four closing bytes form the smallest valid file; the closing bytes
    // may hold other values than zero.
    std::vector<std::uint8_t> bytes = {0, 0, 1, 2, 3, 4};
    EXPECT_TRUE(BankNames::parse(bytes)->cues().empty());
    bytes.push_back(5);
    EXPECT_EQ(debug_form(bank_names_error(bytes)), "TrailingBytes(1)");
    // Leaves 3 bytes after the count where 4 are needed.
    bytes.resize(5);
    EXPECT_EQ(to_string(bank_names_error(bytes)),
              "invalid or unsupported cue metadata: Truncated(Truncated { offset: 2, requested: 4, remaining: 3 })");
    EXPECT_EQ(debug_form(bank_names_error({0})), "Truncated(Truncated { offset: 0, requested: 2, remaining: 1 })");
}

TEST(BankNames, Limits) {
    std::vector<std::uint8_t> bytes(65537, 0);
    EXPECT_EQ(debug_form(bank_names_error(bytes)), "LimitExceeded(\"file bytes\")");
    // 257 cues, with plenty of bytes after the count.
    bytes.assign(4096, 0);
    // The count is refused before any cue is read, so the zeros that follow are not reported as a
    // bad tag.
    base::store_u16le(bytes.data(), 257);
    EXPECT_EQ(debug_form(bank_names_error(bytes)), "LimitExceeded(\"cue count\")");
}

TEST(BankNames, ObjectTagsAndClass) {
    auto bytes = write_bank_names(two_cues());
    auto cue0_tag = bytes;
    base::store_u16le(cue0_tag.data() + 2, 0x8001);
    EXPECT_EQ(debug_form(bank_names_error(cue0_tag)), "UnsupportedObjectTag { cue: 0, tag: 32769 }");

    // Adds up to 41: the count, the first cue's 12 bytes of tag, schema, class length and class
    // name, then its three strings with their length bytes.
    const std::size_t cue1 = 2 + 2 + 2 + 2 + 6 + (1 + 5) + (1 + 9) + (1 + 10);
    auto cue1_tag = bytes;
    base::store_u16le(cue1_tag.data() + cue1, 0xFFFF);
    EXPECT_EQ(debug_form(bank_names_error(cue1_tag)), "UnsupportedObjectTag { cue: 1, tag: 65535 }");

    auto schema = bytes;
    base::store_u16le(schema.data() + 4, 2);
    EXPECT_EQ(debug_form(bank_names_error(schema)), "UnsupportedSchema(2)");

    auto class_length = bytes;
    base::store_u16le(class_length.data() + 6, 7);
    EXPECT_EQ(debug_form(bank_names_error(class_length)), "UnsupportedClassLength(7)");

    auto lower = bytes;
    // Offset 8 is the first letter of the class name, which is compared with regard to case.
    lower[8] = 's';
    EXPECT_EQ(debug_form(bank_names_error(lower)), "UnsupportedClass");

    // Cut inside the class name.
    const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + 10);
    EXPECT_EQ(debug_form(bank_names_error(cut)), "Truncated(Truncated { offset: 8, requested: 6, remaining: 2 })");
}

TEST(BankNames, Strings) {
    auto bytes = write_bank_names({{"Hello", "a.wav", "caf\xC3\xA9"}});
    // The description's first non-ASCII byte.
    EXPECT_EQ(debug_form(bank_names_error(bytes)), "NonAsciiString { cue: 0, field: Description }");
    bytes = write_bank_names({{"Hello", "a.wav", "x"}});
    bytes[14] = 255;  // the name's length byte
    EXPECT_EQ(debug_form(bank_names_error(bytes)), "UnsupportedStringLength { cue: 0, field: Name }");
    // Unlike 255, 200 is taken as a real length and fails only because the text starting at offset
    // 15 is shorter.
    bytes[14] = 200;
    EXPECT_EQ(debug_form(bank_names_error(bytes)).substr(0, 29), "Truncated(Truncated { offset:");
    EXPECT_EQ(bank_names_error(bytes).truncated, (Truncated{15, 200, bytes.size() - 15}));
}

TEST(BankNames, WavFilenameRule) {
    // Windows device names are refused in either case, with or without an extension and even with
    // a space before the dot. So are names that end in a dot or space or contain reserved or
    // control characters.
    for (const char* refused : {"con.wav", "Lpt3.WAV", "aux .wav", "nul", "a.wav.", "a.wav ", "a<b.wav", "", "COM9",
                                "x:y.wav", "tab\t.wav", "prn.txt.wav"}) {
        EXPECT_FALSE(is_portable_wav_filename(refused)) << refused;
        // The first cue is valid, so the error must name cue 1.
        const auto bytes = write_bank_names({{"ok", "fine.wav", ""}, {"n", refused, "d"}});
        EXPECT_EQ(debug_form(bank_names_error(bytes)), "InvalidWavFilename { cue: 1 }") << refused;
    }
    // These only resemble device names: the number must be a single digit from 1 to 9 with nothing
    // after it before the dot.
    for (const char* accepted : {"console.wav", "com0.wav", "lpt10.wav", "a b.wav", ".wav", "COM1x.wav"}) {
        EXPECT_TRUE(is_portable_wav_filename(accepted)) << accepted;
    }
    // Only the WAV name is held to the file-name rule.
    EXPECT_TRUE(BankNames::parse(write_bank_names({{"con", "x.wav", "a<b> ?"}})).has_value());
}

}  // namespace
}  // namespace kx::formats
