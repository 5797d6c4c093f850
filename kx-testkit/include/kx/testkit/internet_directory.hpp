// Writer of Internet directory files: 348-byte records with a label and a host
// name. A name that fills its whole field is written without a zero after it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kx::testkit {

struct InternetRecordFields {
    std::string label = "Games";
    std::string host = "games.example.org";
    std::uint8_t filler = 0;  // the rest of the record
};

std::vector<std::uint8_t> write_internet_record(const InternetRecordFields& fields);
std::vector<std::uint8_t> write_internet_directory(const std::vector<InternetRecordFields>& records);

}  // namespace kx::testkit
