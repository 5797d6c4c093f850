// The transport's own admission handshake on top of ENet: a joiner says
// hello ("KXHI", with a resume ticket when it takes an interrupted seat
// back), the host admits it ("KXOK", its peer number and the seat's token)
// or refuses it with a numbered reason carried as disconnect data. Both
// datagrams are exactly 27 bytes, little-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>

#include "kx/net/config.hpp"

namespace kx::client::network_transport::enet {

using net::PeerId;

inline constexpr std::size_t kAdmissionBytes = 27;
inline constexpr std::uint16_t kAdmissionVersion = 11;

using SeatToken = std::array<std::uint8_t, 16>;

// What a joiner presents to take its interrupted seat back.
struct ResumeTicket {
    PeerId peer = 0;
    SeatToken token{};
    friend bool operator==(const ResumeTicket&, const ResumeTicket&) = default;
};

// Why a host refuses or removes a connection; the disconnect data is 100
// plus the code.
enum class AdmissionRefusal : std::uint8_t {
    IncompatibleVersion = 1,
    SessionFull = 2,
    ResumeMismatch = 3,
    NotAccepting = 4,
    NoIdentification = 5,
    OversizedMessage = 6,
    TooManyMessages = 7,
};
inline constexpr std::uint32_t kRefusalData = 100;

// "the session is full"; the same text serves both sides.
std::string_view refusal_text(AdmissionRefusal refusal);
// The refusal whose disconnect data this is (101 to 107).
std::optional<AdmissionRefusal> refusal_of_data(std::uint32_t data);

// A joiner's hello: a ticket when it resumes.
struct Hello {
    std::optional<ResumeTicket> ticket;
    friend bool operator==(const Hello&, const Hello&) = default;
};

// The host's admission.
struct Admission {
    ResumeTicket ticket;  // the assigned peer and the seat's token
    bool resumed = false;
    friend bool operator==(const Admission&, const Admission&) = default;
};

std::array<std::uint8_t, kAdmissionBytes> encode_hello(const Hello& hello);
std::array<std::uint8_t, kAdmissionBytes> encode_admission(const Admission& admission);

// Reads a hello as the host does: anything but 27 bytes beginning with
// "KXHI", a resume flag other than 0 or 1, or a flag 0 with any ticket
// byte set is NoIdentification; another version is IncompatibleVersion.
[[nodiscard]] std::expected<Hello, AdmissionRefusal> read_hello(std::span<const std::uint8_t> bytes);
// Reads an admission as a joiner does: 27 bytes beginning with "KXOK",
// version 11, a peer above 1 and a resumed byte of 0 or 1; anything else
// is no admission.
std::optional<Admission> read_admission(std::span<const std::uint8_t> bytes);

}  // namespace kx::client::network_transport::enet
