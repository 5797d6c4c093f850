// The reading side shared by every key=value record: the size, UTF-8 and
// signature checks, a line walker, and lenient number parsing whose leniency
// (a "+" sign, leading zeros) the canonical comparison then refuses.
#pragma once

#include <charconv>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "kx/base/utf8.hpp"
#include "kx/client/preferences/preferences.hpp"

namespace kx::client::desktop::detail {

inline std::string_view as_text(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

inline PreferenceError fault(PreferenceError::Kind kind, std::string text) {
    return PreferenceError{kind, std::move(text)};
}

inline std::unexpected<PreferenceError> refuse(PreferenceError::Kind kind, std::string_view text) {
    return std::unexpected(fault(kind, std::string(text)));
}

// The rejection sentences of one record.
struct RecordTexts {
    std::string_view signature;
    std::size_t bound;
    std::string_view too_large;
    std::string_view not_utf8;
    std::string_view layout;
    std::string_view lacks;  // with the key for {}
    std::string_view noncanonical;
};

// Lines end at LF. A CR before the LF is dropped here so that a record saved
// with CR LF line ends is reported as noncanonical rather than as a bad value.
class LineReader {
public:
    explicit LineReader(std::string_view text) : rest_(text) {}

    std::optional<std::string_view> next() {
        if (rest_.empty()) return std::nullopt;
        std::size_t lf = rest_.find('\n');
        std::string_view line = rest_.substr(0, lf);
        rest_ = lf == std::string_view::npos ? std::string_view() : rest_.substr(lf + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return line;
    }
    bool at_end() const { return rest_.empty(); }

private:
    std::string_view rest_;
};

// The head every record starts with: the size bound, UTF-8, then the signature
// and version lines.
inline std::optional<PreferenceError> check_head(std::string_view text, const RecordTexts& t, LineReader& lines) {
    if (text.size() > t.bound) return fault(PreferenceError::Kind::TooLarge, std::string(t.too_large));
    if (!kx::base::utf8_valid(text)) return fault(PreferenceError::Kind::NotUtf8, std::string(t.not_utf8));
    auto signature = lines.next();
    auto version = lines.next();
    if (!signature || *signature != t.signature || !version || *version != "version=1") {
        return fault(PreferenceError::Kind::Layout, std::string(t.layout));
    }
    return std::nullopt;
}

// The value of the next line, which must carry the expected key before its first "=".
[[nodiscard]] inline PreferenceResult<std::string_view> key_line(LineReader& lines, std::string_view key,
                                                                 const RecordTexts& t) {
    auto line = lines.next();
    if (line) {
        std::size_t eq = line->find('=');
        if (eq != std::string_view::npos && line->substr(0, eq) == key) return line->substr(eq + 1);
    }
    return std::unexpected(fault(PreferenceError::Kind::Lacks, fmt::format(fmt::runtime(t.lacks), key)));
}

template <std::unsigned_integral T>
std::optional<T> parse_unsigned(std::string_view s) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    T value{};
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

inline std::optional<bool> parse_flag(std::string_view s) {
    if (s == "0") return false;
    if (s == "1") return true;
    return std::nullopt;
}

inline char flag(bool b) { return b ? '1' : '0'; }

// One "key=0" or "key=1" line for each flag, in the order given; `invalid` is
// the record's sentence for a value that is neither.
inline std::optional<PreferenceError> read_flags(LineReader& lines,
                                                 std::span<const std::pair<std::string_view, bool*>> flags,
                                                 const RecordTexts& t, std::string_view invalid) {
    for (auto [key, target] : flags) {
        auto value = key_line(lines, key, t);
        if (!value) return value.error();
        auto f = parse_flag(*value);
        if (!f) return fault(PreferenceError::Kind::InvalidValue, std::string(invalid));
        *target = *f;
    }
    return std::nullopt;
}

// The last check of every reader: the value read must be one the writer accepts,
// and writing it again must give back exactly the stored bytes.
inline std::optional<PreferenceError> check_canonical(const PreferenceResult<std::string>& written,
                                                      std::string_view stored, const RecordTexts& t) {
    if (!written) return fault(PreferenceError::Kind::Refused, written.error().text);
    if (*written != stored) return fault(PreferenceError::Kind::Noncanonical, std::string(t.noncanonical));
    return std::nullopt;
}

// Reads a record file with its decoder; the record's own size sentence wins
// over the storage layer's.
template <typename Decode>
auto read_record(const UserFileLocation& at, const RecordTexts& t, Decode decode)
    -> PreferenceResult<std::optional<typename decltype(decode(std::span<const std::uint8_t>()))::value_type>> {
    auto bytes = read_user_file(at);
    if (!bytes) {
        if (bytes.error().kind == StorageError::Kind::TooLarge) {
            return std::unexpected(fault(PreferenceError::Kind::TooLarge, std::string(t.too_large)));
        }
        return std::unexpected(fault(PreferenceError::Kind::Storage, bytes.error().text));
    }
    if (!*bytes) return std::nullopt;
    auto value = decode(std::span<const std::uint8_t>(**bytes));
    if (!value) return std::unexpected(value.error());
    return std::optional(std::move(*value));
}

}  // namespace kx::client::desktop::detail
