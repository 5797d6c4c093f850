// Writer of internet directory records.
#include "kx/testkit/internet_directory.hpp"

#include <algorithm>
#include <stdexcept>

#include "kx/base/bytes.hpp"

namespace kx::testkit {

std::vector<std::uint8_t> write_internet_record(const InternetRecordFields& fields) {
    if (fields.label.size() > 33 || fields.host.size() > 49) throw std::invalid_argument("name longer than its field");
    std::vector<std::uint8_t> out(348, fields.filler);
    std::fill_n(out.begin(), 82, std::uint8_t{0});
    std::copy(fields.label.begin(), fields.label.end(), out.begin());
    std::copy(fields.host.begin(), fields.host.end(), out.begin() + 33);
    return out;
}

std::vector<std::uint8_t> write_internet_directory(const std::vector<InternetRecordFields>& records) {
    std::vector<std::uint8_t> out;
    for (const auto& r : records) kx::base::put_bytes(out, write_internet_record(r));
    return out;
}

}  // namespace kx::testkit
