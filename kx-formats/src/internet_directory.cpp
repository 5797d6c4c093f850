// Internet directory records. Only the label and host fields are read here;
// the rest of each record is kept as stored.
#include "kx/formats/internet_directory.hpp"

#include <fmt/format.h>

#include "kx/base/debug_form.hpp"
#include "kx/base/debug_text.hpp"
#include "kx/base/utf8.hpp"
#include "kx/formats/legacy_text.hpp"

namespace kx::formats {

namespace {

using K = InternetDirectoryError::Kind;

// The two windows are adjacent: the label fills bytes 0 to 32 and the host bytes 33 to 81.
constexpr std::size_t kLabelOffset = 0;
constexpr std::size_t kLabelSize = 33;
constexpr std::size_t kHostOffset = 33;
constexpr std::size_t kHostSize = 49;

// The terminator has to lie inside the window, so a label holds at most 32 bytes of text and a
// host at most 48. The record must reach the end of the window, because the slice is taken without
// a length check.
[[nodiscard]] std::expected<Bytes, InternetDirectoryError> bounded_name(Bytes record, std::size_t offset,
                                                                        std::size_t size, InternetField field) {
    if (auto name = before_first_zero(record.subspan(offset, size))) return *name;
    InternetDirectoryError e;
    e.kind = K::Unterminated;
    e.field = field;
    return std::unexpected(e);
}

}  // namespace

std::string_view debug_form(InternetField field) {
    switch (field) {
        case InternetField::Label: return "Label";
        case InternetField::Host: return "Host";
        case InternetField::Description: return "Description";
    }
    // Reached only by a value outside the enumerators, which yields an empty name.
    return {};
}

// Reads just the members that belong to the kind, so whoever builds an error must set those. The
// count, for example, serves both TooManyRecords and RecordIndex.
std::string to_string(const InternetDirectoryError& e) {
    switch (e.kind) {
        case K::PartialRecord: return fmt::format("Internet directory has a partial {}-byte final record.", e.bytes);
        case K::TooManyRecords:
            return fmt::format("Internet directory has {} records; supported maximum is {}.", e.count, e.maximum);
        case K::RecordIndex:
            return fmt::format("Internet directory record {} is outside {} stored records.", e.index, e.count);
        case K::Unterminated:
            return fmt::format("Internet directory {} has no NUL in its bounded byte window.", debug_form(e.field));
    }
    return {};
}

std::string debug_form(const InternetDirectoryError& e) {
    switch (e.kind) {
        case K::PartialRecord: return base::DebugForm::record("PartialRecord").field("bytes", e.bytes).finish();
        case K::TooManyRecords:
            return base::DebugForm::record("TooManyRecords")
                .field("count", e.count)
                .field("maximum", e.maximum)
                .finish();
        case K::RecordIndex:
            return base::DebugForm::record("RecordIndex").field("index", e.index).field("count", e.count).finish();
        case K::Unterminated:
            return base::DebugForm::record("Unterminated").field("field", debug_form(e.field)).finish();
    }
    return {};
}

// Termination is tested on each call and not during parse, so a directory with a bad label still
// opens and its other fields and records stay readable.
std::expected<Bytes, InternetDirectoryError> InternetRecord::label_bytes() const {
    return bounded_name(bytes_, kLabelOffset, kLabelSize, InternetField::Label);
}

std::expected<Bytes, InternetDirectoryError> InternetRecord::host_bytes() const {
    return bounded_name(bytes_, kHostOffset, kHostSize, InternetField::Host);
}

// Checks only the size of the file, never its contents. An empty file passes both tests and gives
// a directory with no records. The directory keeps a view, so the file's bytes must outlive it and
// the records taken from it.
std::expected<InternetDirectory, InternetDirectoryError> InternetDirectory::parse(Bytes file) {
    InternetDirectoryError e;
    if (const std::size_t rest = file.size() % kInternetRecordSize; rest != 0) {
        e.kind = K::PartialRecord;
        e.bytes = rest;
        return std::unexpected(e);
    }
    if (const std::size_t count = file.size() / kInternetRecordSize; count > kInternetDirectoryMaxRecords) {
        e.kind = K::TooManyRecords;
        e.count = count;
        e.maximum = kInternetDirectoryMaxRecords;
        return std::unexpected(e);
    }
    return InternetDirectory(file);
}

std::expected<InternetRecord, InternetDirectoryError> InternetDirectory::record(std::size_t index) const {
    if (index >= size()) {
        InternetDirectoryError e;
        e.kind = K::RecordIndex;
        e.index = index;
        e.count = size();
        return std::unexpected(e);
    }
    // The index is already below the record count, so the product stays within the file and a full
    // record remains after it.
    return InternetRecord(bytes_.subspan(index * kInternetRecordSize, kInternetRecordSize));
}

// Turns stored bytes into UTF-8 text in which every escape starts with a backslash. Bytes are
// handled one at a time, so one that cannot be shown does not affect its neighbours.
std::string escaped_display_text(Bytes stored) {
    std::string out;
    out.reserve(stored.size());
    for (std::uint8_t byte : stored) {
        // Doubling a stored backslash keeps the output unambiguous: the four stored characters
        // \x41 come out as \\x41, while a real escape has a single backslash.
        if (byte == '\\') {
            out += "\\\\";
            continue;
        }
        const auto decoded = decode_windows1252(Bytes(&byte, 1));
        if (decoded) {
            // One input byte decodes to one character, so looking at the first code point is
            // enough. Byte 0xE9 passes as é.
            std::size_t at = 0;
            if (kx::base::is_printable(kx::base::utf8_next(*decoded, at))) {
                out += *decoded;
                continue;
            }
        }
        // Taken both when decoding fails and when the character is not printable. A zero byte
        // becomes \x00, always with two hex digits.
        out += fmt::format("\\x{:02X}", byte);
    }
    return out;
}

}  // namespace kx::formats
