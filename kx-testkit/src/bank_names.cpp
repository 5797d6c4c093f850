// Writer of speech-bank cue files: the class header on the first cue only.
#include "kx/testkit/bank_names.hpp"

#include <stdexcept>

#include "kx/base/bytes.hpp"

namespace kx::testkit {

namespace {

// Serializes a list of cues as a 16-bit count, the tagged cues and a closing 32-bit zero. Each cue
// holds three strings, written by put_string with a length byte in front; a string over 255 bytes
// throws instead of being cut.
void put_string(std::vector<std::uint8_t>& out, const std::string& s) {
    if (s.size() > 255) throw std::invalid_argument("cue string longer than a length byte");
    kx::base::put_u8(out, static_cast<std::uint8_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
}

}  // namespace

std::vector<std::uint8_t> write_bank_names(const std::vector<BankCueFields>& cues) {
    std::vector<std::uint8_t> out;
    kx::base::put_u16le(out, static_cast<std::uint16_t>(cues.size()));
    for (std::size_t i = 0; i < cues.size(); ++i) {
        if (i == 0) {
            kx::base::put_u16le(out, 0xFFFF);
            kx::base::put_u16le(out, 1);
            // The length of the class name below; the two must change together.
            kx::base::put_u16le(out, 6);
            const std::string name = "Sample";
            out.insert(out.end(), name.begin(), name.end());
        } else {
            kx::base::put_u16le(out, 0x8001);
        }
        put_string(out, cues[i].name);
        put_string(out, cues[i].wav_filename);
        put_string(out, cues[i].description);
    }
    // An empty list gives just the zero count and this field, 6 bytes.
    kx::base::put_u32le(out, 0);
    return out;
}

}  // namespace kx::testkit
