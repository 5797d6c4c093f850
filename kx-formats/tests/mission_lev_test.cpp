/*
 * Checks the reader for LEV files, which wrap one terrain record in a gzip container. The testkit
 * writer builds a file from a payload, with options that spoil one property at a time, and
 * error_of turns the result into text. Parsing bounds the sizes, checks the header, inflates the
 * stream, compares the checksum and then parses the payload as a terrain record. A checksum made
 * by the 16-bit length rule passes only if the policy allows it and the digest of the whole file
 * is in the known list.
 */
#include "kx/formats/mission_lev.hpp"

#include <gtest/gtest.h>

#include "kx/base/bytes.hpp"
#include "kx/testkit/legacy_terrain.hpp"
#include "kx/testkit/mission_lev.hpp"

namespace kx::formats {
namespace {

using testkit::LegacyTerrainFields;
using testkit::MissionLevOptions;
using testkit::write_legacy_terrain;
using testkit::write_mission_lev;

std::vector<std::uint8_t> small_payload() { return write_legacy_terrain({}); }

// Over 64 KiB, so the 16-bit checksum rule differs from the CRC-32.
std::vector<std::uint8_t> mask_payload() {
    LegacyTerrainFields fields;
    fields.graphic_flag = 1;
    // The i / 240 term shifts the pattern by one after every 240 bytes, so those runs are not
    // plain copies of each other.
    for (std::size_t i = 0; i < 167040; ++i) fields.mask.push_back(static_cast<std::uint8_t>(i * 7 + i / 240));
    return write_legacy_terrain(fields);
}

// By default the policy allows the exemption but no digest is known, so a bad checksum still
// fails.
std::string error_of(const std::vector<std::uint8_t>& file, bool policy = true,
                     std::span<const base::Sha256Digest> known = {}) {
    const auto lev = MissionLev::parse_with_policy(file, policy, known);
    return lev ? std::string("parsed") : debug_form(lev.error());
}

TEST(MissionLev, AcceptsGoodChecksum) {
    const auto payload = mask_payload();
    const auto file = write_mission_lev(payload);
    const auto lev = MissionLev::parse_with_policy(file, true);
    ASSERT_TRUE(lev.has_value()) << debug_form(lev.error());
    EXPECT_EQ(lev->payload(), payload);
    EXPECT_EQ(lev->stored_checksum(), testkit::crc32_of(payload));
    EXPECT_EQ(lev->computed_crc32(), lev->stored_checksum());
    EXPECT_FALSE(lev->known_original());
    const LegacyTerrainRecord record = lev->record();
    EXPECT_TRUE(std::holds_alternative<EmbeddedMask>(record.graphic));
}

TEST(MissionLev, BadChecksumFailsWhateverThePolicy) {
    const auto payload = small_payload();
    const std::uint32_t crc = testkit::crc32_of(payload);
    // Flipping one bit guarantees a value that differs from the true CRC.
    const auto file = write_mission_lev(payload, {.checksum = crc ^ 1});
    // Doubled braces are literal braces in fmt. Both numbers are printed in decimal.
    const std::string expected = fmt::format("CrcMismatch {{ expected: {}, computed: {} }}", crc ^ 1, crc);
    EXPECT_EQ(error_of(file, true), expected);
    EXPECT_EQ(error_of(file, false), expected);
    EXPECT_EQ(to_string(MissionLev::parse_with_policy(file, true).error()),
              "invalid or unsupported mission LEV: " + expected);
}

TEST(MissionLev, KnownOriginalWithSixteenBitChecksum) {
    const auto payload = mask_payload();
    const std::uint32_t alternative = truncated_length_crc32(payload);
    // The test needs the two rules to disagree; if they gave the same value, the file would pass
    // as an ordinary one and the exemption would go untried.
    ASSERT_NE(alternative, gzip_crc32(payload));
    const auto file = write_mission_lev(payload, {.checksum = alternative});
    // The digest covers the whole compressed file, not the payload. It stands second, so the
    // lookup has to go past the first entry.
    const std::vector<base::Sha256Digest> known = {base::Sha256Digest{}, base::Sha256::digest(file)};

    const auto lev = MissionLev::parse_with_policy(file, true, known);
    ASSERT_TRUE(lev.has_value()) << debug_form(lev.error());
    EXPECT_TRUE(lev->known_original());
    // The exemption does not rewrite anything: the stored value stays the alternative one, and the
    // computed value is still the full CRC-32.
    EXPECT_EQ(lev->stored_checksum(), alternative);
    EXPECT_EQ(lev->computed_crc32(), gzip_crc32(payload));

    // The built-in set is empty, the policy can refuse, and an unknown file
    // gets no exemption.
    EXPECT_EQ(error_of(file, true).substr(0, 11), "CrcMismatch");
    EXPECT_EQ(error_of(file, false, known).substr(0, 11), "CrcMismatch");
    // first(1) leaves out the file's own digest.
    EXPECT_EQ(error_of(file, true, std::span(known).first(1)).substr(0, 11), "CrcMismatch");
    // A known file whose checksum follows neither rule.
    const auto other = write_mission_lev(payload, {.checksum = alternative ^ 0x100});
    // Being known is not enough: the digest matches here, but the stored value must still equal
    // the 16-bit rule's result.
    const std::vector<base::Sha256Digest> other_known = {base::Sha256::digest(other)};
    EXPECT_EQ(error_of(other, true, other_known).substr(0, 11), "CrcMismatch");
}

TEST(MissionLev, SixteenBitChecksumRule) {
    std::vector<std::uint8_t> payload(70000);
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(i * 31 + 5);
    // 70000 mod 65536 = 4464, rounded down to 4096; 70000 mod 4096 = 368.
    std::vector<std::uint8_t> covered(payload.begin(), payload.begin() + 4096);
    // The last 368 bytes start at 69632, the last multiple of 4096. The rule thus covers 4096 +
    // 368 = 4464 bytes and skips all those between.
    covered.insert(covered.end(), payload.end() - 368, payload.end());
    EXPECT_EQ(truncated_length_crc32(payload), testkit::crc32_of(covered));
    // Below 65536 nothing is skipped: 65535 gives the first 61440 bytes and the last 4095, which
    // adjoin, so both rules agree.
    payload.resize(65535);
    EXPECT_EQ(truncated_length_crc32(payload), gzip_crc32(payload));
    // The standard CRC-32 check value for the digits 1 to 9.
    EXPECT_EQ(gzip_crc32(std::vector<std::uint8_t>{'1', '2', '3', '4', '5', '6', '7', '8', '9'}), 0xCBF43926u);
}

TEST(MissionLev, HeaderAndSizeChecks) {
    const auto payload = small_payload();
    const auto file = write_mission_lev(payload);
    EXPECT_EQ(error_of(write_mission_lev(payload, {.flags = 0x08})), "UnsupportedHeader");
    // One byte short of the smallest gzip frame, a 10-byte header plus an 8-byte trailer.
    EXPECT_EQ(error_of(std::vector<std::uint8_t>(file.begin(), file.begin() + 17)), "Header");
    auto magic = file;
    // The third byte is the compression method; gzip uses 8 for deflate.
    magic[2] = 0x07;
    EXPECT_EQ(error_of(magic), "Header");
    // One above 256 KiB. The size stated in the trailer and the length of the file are each held
    // to this limit.
    EXPECT_EQ(error_of(write_mission_lev(payload, {.stated_size = 262145})), "Size");
    auto big = file;
    big.resize(262145);
    EXPECT_EQ(error_of(big), "Size");
}

TEST(MissionLev, DeflateStreamChecks) {
    const auto payload = small_payload();
    EXPECT_EQ(error_of(write_mission_lev(payload, {.bytes_after_stream = 1})), "IncompleteOrTrailingDeflate");
    // Stream cut short: drop its last bytes but keep the trailer.
    auto cut = write_mission_lev(payload);
    // The trailer is the last 8 bytes, so this removes the two bytes before it, which end the
    // deflate stream.
    cut.erase(cut.end() - 10, cut.end() - 8);
    const std::string cut_error = error_of(cut);
    EXPECT_TRUE(cut_error == "IncompleteOrTrailingDeflate" || cut_error == "Deflate") << cut_error;
    // Reserved block type 3.
    std::vector<std::uint8_t> garbage = {0x1F, 0x8B, 0x08, 0, 0, 0, 0, 0, 0, 0xFF, 0x07, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(error_of(garbage), "Deflate");

    // The buffer holds the stated size and one spare byte. A stream that ends
    // in the spare byte, or short of the stated size, has the wrong length; a
    // stream that goes on past the spare byte does not end, which is checked
    // first.
    const auto size = static_cast<std::uint32_t>(payload.size());
    // Keeps size - 2 from wrapping and above 0, so it differs from the stated size of 0 tried
    // last.
    ASSERT_GE(size, 3u);
    EXPECT_EQ(error_of(write_mission_lev(payload, {.stated_size = size - 1})), "UncompressedSize");
    EXPECT_EQ(error_of(write_mission_lev(payload, {.stated_size = size + 1})), "UncompressedSize");
    // The buffer holds size - 1 bytes, one too few for the stream to reach its end.
    EXPECT_EQ(error_of(write_mission_lev(payload, {.stated_size = size - 2})), "IncompleteOrTrailingDeflate");
    EXPECT_EQ(error_of(write_mission_lev(payload, {.stated_size = 0})), "IncompleteOrTrailingDeflate");
}

TEST(MissionLev, PayloadMustBeATerrainRecord) {
    auto payload = small_payload();
    payload.push_back(0);
    EXPECT_EQ(error_of(write_mission_lev(payload)), "Payload(TrailingBytes(1))");
    // The extra byte is still there, so this also shows that the mode is checked before trailing
    // bytes.
    payload[0] = 5;
    EXPECT_EQ(error_of(write_mission_lev(payload)), "Payload(UnsupportedMode(5))");
}

}  // namespace
}  // namespace kx::formats
