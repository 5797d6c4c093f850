// Writer of speech-bank cue metadata: the cue count, the "Sample" class
// object and its references, three length-prefixed strings per cue, and the
// four closing bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kx::testkit {

struct BankCueFields {
    std::string name;
    std::string wav_filename;
    std::string description;
};

std::vector<std::uint8_t> write_bank_names(const std::vector<BankCueFields>& cues);

}  // namespace kx::testkit
