// The scheme library: its file refused when short, altered or inconsistent,
// names the same within a kind only, replacement in place, the capacity, the
// payload checks per kind, the name rule and a legacy user copy's file.
#include "kx/client/content/scheme_library.hpp"

#include <gtest/gtest.h>

#include "kx/base/bytes.hpp"
#include "kx/base/sha256.hpp"
#include "kx/client/profile_store/content.hpp"
#include "kx/formats/option_rules.hpp"
#include "kx/testkit/temp_dir.hpp"
#include "kx/testkit/wepfile.hpp"

namespace kx::client::content {
namespace {

std::vector<std::uint8_t> options_payload() {
    const auto options = formats::ImportedOptions::frontend_defaults().value();
    return {options.bytes().begin(), options.bytes().end()};
}
std::vector<std::uint8_t> weapons_payload() { return testkit::wepfile({}); }

// Only for names that pass the rule: value() throws on the error that make returns for a bad one.
SchemeCopy copy(std::string name, SchemeKind kind = SchemeKind::Options) {
    return SchemeCopy::make(std::move(name), kind, kind == SchemeKind::Options ? options_payload() : weapons_payload())
        .value();
}

// The bytes with their checksum made right again after a change.
std::vector<std::uint8_t> resealed(std::vector<std::uint8_t> bytes) {
    // The last 32 bytes are the SHA-256 of everything before them, so the input must be at least
    // 32 bytes long.
    const auto sum = base::Sha256::digest(std::span(bytes).first(bytes.size() - 32));
    std::copy(sum.begin(), sum.end(), bytes.end() - 32);
    return bytes;
}

TEST(SchemeLibrary, RoundTripsAndRefusesShortAlteredAndInconsistentFiles) {
    SchemeLibrary library{{copy("Alpha"), copy("Basic", SchemeKind::Weapons)}};
    const auto bytes = SchemeLibrary::encode(library).value();
    // A 16-byte file header, then for each copy an 8-byte record header, 5 name bytes and the
    // payload, and the 32-byte checksum at the end: 5553 bytes in all.
    EXPECT_EQ(bytes.size(), 16u + 8 + 5 + 135 + 8 + 5 + 5344 + 32);
    EXPECT_EQ(SchemeLibrary::decode(bytes).value(), library);
    EXPECT_TRUE(SchemeLibrary::decode(SchemeLibrary::encode({}).value()));

    const auto refusal = [&](std::vector<std::uint8_t> b) { return SchemeLibrary::decode(b).error(); };
    // An empty library already takes 16 + 32 = 48 bytes. At 47 the size is refused before the
    // checksum is looked at.
    EXPECT_EQ(refusal(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 47)),
              "Invalid or oversized native scheme library; previous schemes retained.");
    auto changed = bytes;
    // Byte 100 lies inside the first payload, which covers bytes 29 to 163. The checksum is left
    // as it was, so that is the check that fails.
    changed[100] ^= 1;
    EXPECT_EQ(refusal(changed), "Scheme library checksum failed");

    struct Case {
        std::size_t offset;
        std::uint8_t value;
        std::string_view text;
    };
    // The first record starts at byte 16 and its name at byte 24. Byte 12 counts the copies, 2
    // here: 129 is over the capacity, 3 asks for a record that is not there, and 1 leaves the
    // second record behind as trailing data. 0xFF never occurs in UTF-8, while a space decodes but
    // breaks the name rule.
    const Case cases[] = {
        {8, 2, "Unsupported native scheme library version"},
        {12, 129, "Counted oversized scheme library"},
        {12, 3, "Truncated scheme record header"},
        {16, 3, "Unknown native scheme kind"},
        {18, 1, "Unsupported scheme record flags"},
        {17, 0, "Counted oversized scheme record"},
        {12, 1, "Trailing native scheme data"},
        {24, 0xFF, "Invalid scheme name encoding"},
        {24, ' ', "Use 1–48 Windows-1252 letters, digits, underscores or hyphens for a user-copy name."},
    };
    for (const Case& c : cases) {
        // Each case changes a fresh copy by one byte and is sealed again; without that, the
        // checksum would refuse it before the check under test.
        auto b = bytes;
        b[c.offset] = c.value;
        EXPECT_EQ(refusal(resealed(b)), c.text) << c.offset;
    }
}

TEST(SchemeLibrary, NamesAreTheSameOnlyWithinOneKindWhateverTheirCase) {
    // Encoding lets the twins through; it is decoding that refuses them.
    const auto twice = SchemeLibrary::encode({{copy("Alpha"), copy("ALPHA")}}).value();
    EXPECT_EQ(SchemeLibrary::decode(twice).error(), "Duplicate scheme name");
    const auto kinds = SchemeLibrary::encode({{copy("Alpha"), copy("Alpha", SchemeKind::Weapons)}}).value();
    EXPECT_EQ(SchemeLibrary::decode(kinds).value().copies.size(), 2u);

    SchemeLibrary library{{copy("Alpha"), copy("Beta")}};
    SchemeCopy edited = copy("ALPHA");
    // Byte 7 is the low byte of word 0, which is 10 by default. The changed payload shows that a
    // replacement takes the bytes as well as the new spelling of the name.
    edited.payload[7] = 20;
    const SchemeLibrary next = SchemeLibrary::put(library, edited).value();
    ASSERT_EQ(next.copies.size(), 2u);
    EXPECT_EQ(next.copies[0], edited);
    EXPECT_EQ(library.copies[0].name, "Alpha");  // the library passed in is unchanged
    // The result points into the library's own copies, so it is valid only while that list is
    // neither changed nor destroyed.
    EXPECT_EQ(next.find(SchemeKind::Options, "alpha"), &next.copies[0]);
    EXPECT_EQ(next.find(SchemeKind::Weapons, "alpha"), nullptr);
}

TEST(SchemeLibrary, HoldsAtMost128Copies) {
    SchemeLibrary library;
    for (int n = 0; n < 128; ++n) library = SchemeLibrary::put(library, copy(fmt::format("Copy{}", n))).value();
    EXPECT_EQ(SchemeLibrary::put(library, copy("Another")).error(), "Scheme library is full (128 user copies).");
    // The name matches Copy7 in another case, so nothing is added and the full library accepts it.
    EXPECT_EQ(SchemeLibrary::put(library, copy("COPY7")).value().copies.size(), 128u);  // a replacement still fits
    // Pushed past put and its capacity check, to show that encoding counts the copies itself.
    library.copies.push_back(copy("Another"));
    EXPECT_EQ(SchemeLibrary::encode(library).error(), "Too many scheme records");
}

TEST(SchemeLibrary, PayloadsMustBeWholeSchemesOfTheirKind) {
    auto weapons = weapons_payload();
    EXPECT_TRUE(validate(SchemeKind::Weapons, weapons));
    weapons.push_back(0);
    EXPECT_EQ(validate(SchemeKind::Weapons, weapons).error(),
              "invalid or unsupported opaque scheme: UnsupportedLength { actual: 5345 }");
    // Drops the added zero and the last real byte, one short of a whole scheme.
    weapons.resize(5343);
    EXPECT_TRUE(validate(SchemeKind::Weapons, weapons).error().starts_with("invalid or unsupported opaque scheme: "));
    // The length is right for an option scheme, so only the signature is left to fail.
    EXPECT_EQ(validate(SchemeKind::Options, std::vector<std::uint8_t>(135, 'W')).error(),
              "invalid or unsupported opaque scheme: WrongSignature");
    auto legacy = options_payload();
    // An option scheme may also be the 131-byte record without word 31.
    legacy.resize(131);
    EXPECT_TRUE(validate(SchemeKind::Options, legacy));
}

TEST(SchemeLibrary, TheNameRule) {
    constexpr std::string_view kRule =
        "Use 1–48 Windows-1252 letters, digits, underscores or hyphens for a user-copy name.";
    // The last name is wholly within Windows-1252, but the euro sign is neither letter nor digit,
    // so the rule refuses it and not the encoding.
    const std::pair<std::string, std::string_view> refused[] = {
        {"", kRule}, {"Al pha", kRule}, {std::string(49, 'a'), kRule}, {"a.b", kRule}, {"Ünï€", kRule},
    };
    for (const auto& [name, text] : refused) EXPECT_EQ(check_copy_name(name).error(), text) << name;
    // Omega has no place in Windows-1252, so the conversion fails before the rule is reached, with
    // a text of its own.
    EXPECT_TRUE(check_copy_name("Ωmega").error().starts_with("User-copy names use Windows-1252: "));
    // A good name comes back case-folded, accented letters included; this is the form in which
    // names can be compared.
    EXPECT_EQ(check_copy_name("Über_2-x").value(), "über_2-x");
    EXPECT_TRUE(check_copy_name(std::string(48, 'z')));
    EXPECT_EQ(SchemeCopy::make("Al pha", SchemeKind::Options, options_payload()).error(), kRule);
}

TEST(SchemeLibrary, ALegacyWeaponCopyIsTheBareFileNamedAfterIt) {
    testkit::TempDir dir;
    const SchemeCopy basic = copy("Basic", SchemeKind::Weapons);
    auto store = SchemeLibrary::legacy_store(dir.path() / "storage", {}, basic).value();
    EXPECT_EQ(store.destination(), dir.path() / "storage" / "Basic.wep");
    EXPECT_EQ(store.bound(), 5344u);
    // The file holds the payload alone, with no header, name or checksum, so its size equals the
    // bound.
    ASSERT_TRUE(store.save(basic.payload));
    EXPECT_EQ(std::filesystem::file_size(dir.path() / "storage" / "Basic.wep"), 5344u);
    EXPECT_EQ(legacy_file_name("Alpha", SchemeKind::Options).value(), "Alpha.opt");
    // Changing the field goes round the check in make. The name becomes a file name here, so
    // legacy_store has to check it again.
    SchemeCopy bad = basic;
    bad.name = "../Basic";
    EXPECT_FALSE(SchemeLibrary::legacy_store(dir.path() / "storage", {}, bad));
}

}  // namespace
}  // namespace kx::client::content
