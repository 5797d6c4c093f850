// The admission datagrams "KXHI" and "KXOK" and the refusal texts.
#include "kx/client/network_transport/admission.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "kx/base/bytes.hpp"

namespace kx::client::network_transport::enet {

namespace admission_detail {

// Converts the admission handshake between its structs and fixed-size datagrams, and maps refusal
// codes to text. A hello and its answer share one length, a four-byte magic and a little-endian
// version, but their fields after that sit at different offsets. Each reader accepts only the
// layout its encoder writes, so the two must change together. The texts below are in the order of
// the refusal values, which start at 1.
constexpr std::array<std::string_view, 7> kRefusalTexts{{
    "the host runs an incompatible game version",
    "the session is full",
    "the reconnection does not match an interrupted player",
    "the host is not accepting players",
    "the connection did not identify itself in time",
    "a network message exceeded the size limit",
    "too many network messages were sent",
}};

bool has_magic(std::span<const std::uint8_t> bytes, const char (&magic)[5]) {
    // The length is compared first, so memcmp and the readers' fixed offsets stay inside the
    // datagram.
    return bytes.size() == kAdmissionBytes && std::memcmp(bytes.data(), magic, 4) == 0;
}

}  // namespace admission_detail

std::string_view refusal_text(AdmissionRefusal refusal) {
    // Value 1 picks index 0; a value outside 1 to 7 makes at() throw.
    return admission_detail::kRefusalTexts.at(static_cast<std::size_t>(refusal) - 1);
}

std::optional<AdmissionRefusal> refusal_of_data(std::uint32_t data) {
    // With kRefusalData + 2 the result is refusal 2, "the session is full"; data outside the seven
    // codes is no refusal.
    if (data < kRefusalData + 1 || data > kRefusalData + 7) return std::nullopt;
    return static_cast<AdmissionRefusal>(data - kRefusalData);
}

std::array<std::uint8_t, kAdmissionBytes> encode_hello(const Hello& hello) {
    // Zero-filled, so a hello without a ticket carries flag 0 and zeros behind it, as read_hello
    // demands.
    std::array<std::uint8_t, kAdmissionBytes> out{};
    std::memcpy(out.data(), "KXHI", 4);
    base::store_u16le(out.data() + 4, kAdmissionVersion);
    if (hello.ticket) {
        out[6] = 1;
        base::store_u32le(out.data() + 7, hello.ticket->peer);
        std::copy(hello.ticket->token.begin(), hello.ticket->token.end(), out.begin() + 11);
    }
    return out;
}

std::array<std::uint8_t, kAdmissionBytes> encode_admission(const Admission& admission) {
    std::array<std::uint8_t, kAdmissionBytes> out{};
    std::memcpy(out.data(), "KXOK", 4);
    base::store_u16le(out.data() + 4, kAdmissionVersion);
    base::store_u32le(out.data() + 6, admission.ticket.peer);
    std::copy(admission.ticket.token.begin(), admission.ticket.token.end(), out.begin() + 10);
    out[26] = admission.resumed ? 1 : 0;
    return out;
}

std::expected<Hello, AdmissionRefusal> read_hello(std::span<const std::uint8_t> bytes) {
    if (!admission_detail::has_magic(bytes, "KXHI")) return std::unexpected(AdmissionRefusal::NoIdentification);
    // Checked before the flag and ticket, so another version is refused as incompatible rather
    // than as unidentified.
    if (base::load_u16le(bytes.data() + 4) != kAdmissionVersion) {
        return std::unexpected(AdmissionRefusal::IncompatibleVersion);
    }
    const auto ticket = bytes.subspan(7);
    switch (bytes[6]) {
        case 0:
            // Flag 0 promises no ticket, so a stray nonzero byte from offset 7 on refuses the
            // hello.
            if (std::any_of(ticket.begin(), ticket.end(), [](std::uint8_t b) { return b != 0; })) {
                return std::unexpected(AdmissionRefusal::NoIdentification);
            }
            return Hello{};
        case 1: {
            ResumeTicket resume;
            resume.peer = base::load_u32le(bytes.data() + 7);
            std::copy(bytes.begin() + 11, bytes.end(), resume.token.begin());
            return Hello{resume};
        }
        default: return std::unexpected(AdmissionRefusal::NoIdentification);
    }
}

std::optional<Admission> read_admission(std::span<const std::uint8_t> bytes) {
    if (!admission_detail::has_magic(bytes, "KXOK")) return std::nullopt;
    if (base::load_u16le(bytes.data() + 4) != kAdmissionVersion) return std::nullopt;
    Admission admission;
    admission.ticket.peer = base::load_u32le(bytes.data() + 6);
    std::copy(bytes.begin() + 10, bytes.begin() + 26, admission.ticket.token.begin());
    // Peer 1 is the host, so an admitted joiner's number starts at 2; the resumed flag must be
    // exactly 0 or 1.
    if (admission.ticket.peer <= 1 || bytes[26] > 1) return std::nullopt;
    admission.resumed = bytes[26] == 1;
    return admission;
}

}  // namespace kx::client::network_transport::enet
