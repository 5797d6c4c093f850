// The original game's directory of Internet game servers: fixed 348-byte
// records, each with a display label and a host name. Host names are data:
// they are shown (escaped) and never connected to from here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "kx/base/display.hpp"
#include "kx/formats/reader.hpp"

namespace kx::formats {

inline constexpr std::size_t kInternetRecordSize = 348;
inline constexpr std::size_t kInternetDirectoryMaxRecords = 200;

enum class InternetField : std::uint8_t { Label, Host, Description };

// "Label", "Host", "Description".
std::string_view debug_form(InternetField field);

struct InternetDirectoryError {
    enum class Kind : std::uint8_t {
        PartialRecord,   // bytes
        TooManyRecords,  // count, maximum
        RecordIndex,     // index, count
        Unterminated,    // field
    };

    Kind kind = Kind::PartialRecord;
    std::size_t bytes = 0;
    std::size_t count = 0;
    std::size_t maximum = 0;
    std::size_t index = 0;
    InternetField field = InternetField::Label;

    friend bool operator==(const InternetDirectoryError&, const InternetDirectoryError&) = default;
};

// The fixed text the legacy-files page shows.
std::string to_string(const InternetDirectoryError& error);
// Structural form, e.g. TooManyRecords { count: 201, maximum: 200 }.
std::string debug_form(const InternetDirectoryError& error);

// A borrowed view of one 348-byte record.
class InternetRecord {
public:
    Bytes bytes() const { return bytes_; }
    [[nodiscard]] std::expected<Bytes, InternetDirectoryError> label_bytes() const;
    [[nodiscard]] std::expected<Bytes, InternetDirectoryError> host_bytes() const;

private:
    friend class InternetDirectory;
    explicit InternetRecord(Bytes bytes) : bytes_(bytes) {}
    Bytes bytes_;
};

// Whole records back to back, at most 200; an empty file is an empty directory.
class InternetDirectory {
public:
    [[nodiscard]] static std::expected<InternetDirectory, InternetDirectoryError> parse(Bytes file);

    std::size_t size() const { return bytes_.size() / kInternetRecordSize; }
    [[nodiscard]] std::expected<InternetRecord, InternetDirectoryError> record(std::size_t index) const;

private:
    explicit InternetDirectory(Bytes bytes) : bytes_(bytes) {}
    Bytes bytes_;
};

// Stored bytes as display text: Windows-1252 characters that print as
// themselves, everything else (controls, undefined bytes, invisible
// characters, the backslash) escaped, so a record cannot pass control
// characters or look-alike blanks into a page.
std::string escaped_display_text(Bytes stored);

}  // namespace kx::formats

template <>
inline constexpr bool kx::base::enable_display<kx::formats::InternetDirectoryError> = true;
