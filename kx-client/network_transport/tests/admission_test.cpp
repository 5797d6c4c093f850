// The admission datagrams' layout and the refusal texts, against the bytes
// and sentences the handshake fixes.
#include "kx/client/network_transport/admission.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kx::client::network_transport::enet {
namespace {

// Checks the handshake's byte layouts and refusal numbers by comparing the encoders with
// hand-written bytes and giving the readers those bytes or spoilt copies. The token's bytes all
// differ, so a shifted or reordered copy would show.
SeatToken counting_token() {
    SeatToken token{};
    for (std::size_t i = 0; i < token.size(); ++i) token[i] = static_cast<std::uint8_t>(0xA0 + i);
    return token;
}

TEST(Admission, HelloAndAdmissionAreTwentySevenLittleEndianBytes) {
    // Four letters, a two-byte version, the resume flag, a four-byte peer number and a 16-byte
    // token make 27 bytes. Without a ticket, everything after the version is zero.
    const std::vector<std::uint8_t> fresh{'K', 'X', 'H', 'I', 11, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                          0,   0,   0,   0,   0,  0, 0, 0, 0, 0, 0, 0, 0};
    const auto hello = encode_hello({});
    EXPECT_EQ(std::vector<std::uint8_t>(hello.begin(), hello.end()), fresh);

    // The peer number 0x01020304 goes out lowest byte first, as 04 03 02 01.
    std::vector<std::uint8_t> resume{'K', 'X', 'H', 'I', 11, 0, 1, 0x04, 0x03, 0x02, 0x01};
    for (std::size_t i = 0; i < 16; ++i) resume.push_back(static_cast<std::uint8_t>(0xA0 + i));
    const auto resuming = encode_hello({ResumeTicket{0x01020304, counting_token()}});
    EXPECT_EQ(std::vector<std::uint8_t>(resuming.begin(), resuming.end()), resume);
    EXPECT_EQ(read_hello(resume), (Hello{ResumeTicket{0x01020304, counting_token()}}));

    // An admission has no flag before the peer number; its flag is the last byte, at index 26, so
    // the length is again 4 + 2 + 4 + 16 + 1 = 27.
    std::vector<std::uint8_t> admitted{'K', 'X', 'O', 'K', 11, 0, 0x05, 0, 0, 0};
    for (std::size_t i = 0; i < 16; ++i) admitted.push_back(static_cast<std::uint8_t>(0xA0 + i));
    admitted.push_back(1);
    const auto admission = encode_admission({{5, counting_token()}, true});
    EXPECT_EQ(std::vector<std::uint8_t>(admission.begin(), admission.end()), admitted);
    EXPECT_EQ(read_admission(admitted), (Admission{{5, counting_token()}, true}));
}

TEST(Admission, AJoinerTakesOnlyAWellFormedAdmission) {
    const auto good = encode_admission({{2, counting_token()}, false});
    const auto changed = [&](std::size_t at, std::uint8_t value) {
        std::vector<std::uint8_t> bytes(good.begin(), good.end());
        bytes[at] = value;
        return bytes;
    };
    std::vector<std::uint8_t> longer(good.begin(), good.end());
    longer.push_back(0);
    // In turn: a wrong letter, another version, peer numbers 1 (the host's own) and 0, a flag that
    // is neither 0 nor 1, and one byte too many.
    for (const auto& bytes : {changed(3, 'X'), changed(4, 12), changed(6, 1), changed(6, 0), changed(26, 2), longer}) {
        EXPECT_FALSE(read_admission(bytes).has_value());
    }
    // The unchanged bytes are accepted, so each rejection above comes from its one change.
    EXPECT_TRUE(read_admission(std::vector<std::uint8_t>(good.begin(), good.end())).has_value());
}

TEST(Admission, RefusalTextsAndDisconnectData) {
    const std::vector<std::pair<std::uint32_t, std::string>> texts{
        {101, "the host runs an incompatible game version"},
        {102, "the session is full"},
        {103, "the reconnection does not match an interrupted player"},
        {104, "the host is not accepting players"},
        {105, "the connection did not identify itself in time"},
        {106, "a network message exceeded the size limit"},
        {107, "too many network messages were sent"},
    };
    for (const auto& [data, text] : texts) {
        const auto refusal = refusal_of_data(data);
        ASSERT_TRUE(refusal.has_value()) << data;
        EXPECT_EQ(refusal_text(*refusal), text);
        // Ties the enum's values to the wire: code 6 travels as 100 + 6 = 106.
        EXPECT_EQ(kRefusalData + static_cast<std::uint32_t>(*refusal), data);
    }
    // 100 and 108 lie just outside the refusal range; the small values belong to ordinary endings,
    // such as 3 for a closed session and 4 for a removal.
    for (const std::uint32_t data : {0u, 1u, 3u, 4u, 100u, 108u}) EXPECT_FALSE(refusal_of_data(data).has_value());
}

}  // namespace
}  // namespace kx::client::network_transport::enet
