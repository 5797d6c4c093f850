// Mission descriptors. The number is read the way the original game read it:
// from the first three characters of the value only, after at most two
// whitespace characters. A value padded with one space therefore keeps only
// two digits; callers rely on reading exactly what the game read.
#include "kx/formats/mission_descriptor.hpp"

#include <algorithm>

#include "kx/base/debug_form.hpp"
#include "kx/base/debug_text.hpp"

namespace kx::formats {

namespace {

using K = DescriptorError::Kind;

std::unexpected<DescriptorError> fail_descriptor(K kind, std::string_view key = {}) {
    return std::unexpected(DescriptorError{kind, key});
}

// Accepts 0x20 to 0x7F, both ends included, plus tab, line feed and carriage return. Zero bytes,
// vertical tab, form feed and anything from 0x80 up are refused.
bool allowed_byte(std::uint8_t b) { return (b >= 0x20 && b <= 0x7F) || b == '\t' || b == '\n' || b == '\r'; }

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

std::string_view trim_end(std::string_view s) {
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

// An empty string does not count as digits, so a line with nothing after the '=' becomes
// InvalidField.
bool all_digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The original's three-character read of the value.
std::uint32_t windowed_number(std::string_view raw) {
    // substr stops at the end of a shorter value, so "7" is read whole. "1234" gives 123, and two
    // spaces followed by "57" give 5, because the spaces use up two of the three places.
    const std::string_view window = raw.substr(0, 3);
    std::size_t at = 0;
    // Leaves out the vertical tab that is_space accepts. The difference cannot show in parse,
    // where allowed_byte has already refused that byte.
    auto leading_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; };
    while (at < window.size() && leading_space(window[at])) ++at;
    std::uint32_t value = 0;
    while (at < window.size() && window[at] >= '0' && window[at] <= '9') {
        // At most three digits get here, so the value stays at or below 999 and cannot overflow.
        value = value * 10 + static_cast<std::uint32_t>(window[at] - '0');
        ++at;
    }
    return value;
}

// The value with its optional remark ("*\ ... \*") checked and removed.
bool valid_value(std::string_view raw) {
    std::string_view proper = raw;
    if (const std::size_t open = raw.find("*\\"); open != std::string_view::npos) {
        proper = raw.substr(0, open);
        const std::string_view remark = trim_end(raw.substr(open + 2));
        // The remark must close at the end of the value. It is cut after the opening mark, so the
        // two marks cannot share a backslash: `5*\*` leaves only "*" and is refused, while `5*\\*`
        // passes.
        if (remark.size() < 2 || !remark.ends_with("\\*")) return false;
    }
    // Looks at all the digits, not just the three that windowed_number reads. "1234" is valid and
    // read as 123, but "12x" is refused and not read as 12.
    return all_digits(trim(proper));
}

}  // namespace

std::string debug_form(const DescriptorError& e) {
    switch (e.kind) {
        case K::Size: return "Size";
        case K::Encoding: return "Encoding";
        case K::MissingField:
            return base::DebugForm::tuple("MissingField").value(kx::base::debug_quoted(e.key)).finish();
        case K::DuplicateField:
            return base::DebugForm::tuple("DuplicateField").value(kx::base::debug_quoted(e.key)).finish();
        case K::InvalidField:
            return base::DebugForm::tuple("InvalidField").value(kx::base::debug_quoted(e.key)).finish();
        case K::UnknownRecord: return "UnknownRecord";
    }
    return {};
}

std::string to_string(const DescriptorError& e) { return "unsupported mission descriptor: " + debug_form(e); }

// Size and bytes are checked over the whole input before any line is read, so the line loop works
// on accepted bytes only. Each key must then occur exactly once, in any order.
std::expected<MissionDescriptor, DescriptorError> MissionDescriptor::parse(Bytes bytes) {
    if (bytes.empty() || bytes.size() > kMissionDescriptorMaxBytes) return fail_descriptor(K::Size);
    if (!std::all_of(bytes.begin(), bytes.end(), allowed_byte)) return fail_descriptor(K::Encoding);

    MissionDescriptor descriptor;
    descriptor.text = std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::array<bool, kMissionFieldCount> seen{};

    std::string_view rest = descriptor.text;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        // With no newline left, end is npos and substr returns the whole remainder. Trimming also
        // drops the carriage return of a CRLF line ending.
        const std::string_view line = trim(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);

        if (line.empty()) continue;
        if (line.size() >= 2 && line.starts_with("*/") && line.ends_with("/*")) continue;

        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) return fail_descriptor(K::UnknownRecord);
        // The key is not trimmed on the side of the '=' and is compared exactly, so a space before
        // the '=' or a change of case gives UnknownRecord.
        const std::string_view key = line.substr(0, equals);
        const auto known = std::find(kMissionDescriptorKeys.begin(), kMissionDescriptorKeys.end(), key);
        if (known == kMissionDescriptorKeys.end()) return fail_descriptor(K::UnknownRecord);
        // The position in the key table is also the index into seen and values, so these have to
        // keep the same order.
        const auto field = static_cast<std::size_t>(known - kMissionDescriptorKeys.begin());
        if (seen[field]) return fail_descriptor(K::DuplicateField, *known);
        seen[field] = true;

        // Spaces after the '=' are kept on purpose of the count: windowed_number includes them in
        // its three characters, and trimming here would change the number read.
        const std::string_view raw = line.substr(equals + 1);
        if (!valid_value(raw)) return fail_descriptor(K::InvalidField, *known);
        descriptor.values[field] = windowed_number(raw);
    }

    // Runs in table order, so with several keys missing the error names the first one in the
    // table.
    for (std::size_t field = 0; field < kMissionFieldCount; ++field) {
        if (!seen[field]) return fail_descriptor(K::MissingField, kMissionDescriptorKeys[field]);
    }
    return descriptor;
}

}  // namespace kx::formats
