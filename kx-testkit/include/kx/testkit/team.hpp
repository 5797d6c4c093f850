// Writer of original team records (412 bytes) and team pools, from plain
// fields. Names are raw bytes copied into their fields with a zero after them;
// a name that fills its whole field is written without one, so tests can build
// unterminated fields.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kx::testkit {

struct TeamRecordFields {
    std::string team_name = "Red Team";
    std::string speech_bank = "English";
    std::array<std::string, 8> kelbo_names = {"Ada", "Bo", "Cy", "Di", "Ed", "Flo", "Gus", "Hal"};
    std::uint32_t cpu_word = 0;
    std::uint8_t filler = 0;  // written into the bytes the reader does not interpret
};

std::vector<std::uint8_t> write_team_record(const TeamRecordFields& fields);
std::vector<std::uint8_t> write_team_pool(const std::vector<TeamRecordFields>& records);

}  // namespace kx::testkit
