// Option scheme import and the word-range check. Container faults keep the
// opaque scheme texts, so both readers report a broken file alike.
#include "kx/formats/option_rules.hpp"

#include <cstring>
#include <new>

#include "kx/base/bytes.hpp"
#include "kx/formats/schemes.hpp"

namespace kx::formats {
namespace {

using RulesError = OptionRulesError;

// Holds option scheme bytes and turns them into rules whose words lie within the ranges of
// kOptionWordRanges. ImportedOptions::parse checks only size and signature, and frontend_defaults
// builds the bytes from the range table. validated() then runs the exact length check and the
// range check, and RuleConfiguration comes out of that step. The accessors decode a word from the
// bytes on each call through OptionScheme.
std::unexpected<RulesError> fail_rules(RulesError error) { return std::unexpected(std::move(error)); }

RulesError from_container(const OpaqueSchemeError& error) {
    struct Visitor {
        RulesError operator()(const Truncated& t) const { return {t}; }
        RulesError operator()(const OpaqueSchemeError::WrongSignature&) const { return {RulesError::WrongSignature{}}; }
        RulesError operator()(const UnsupportedLength& v) const { return {v}; }
    };
    return std::visit(Visitor{}, error.value);
}

// The reverse of from_container. An error that is neither Truncated nor UnsupportedLength becomes
// WrongSignature, so to_string must deal with the other kinds before it calls this.
OpaqueSchemeError to_container(const RulesError& error) {
    if (auto* t = std::get_if<Truncated>(&error.value)) return {*t};
    if (auto* v = std::get_if<UnsupportedLength>(&error.value)) return {*v};
    return {OpaqueSchemeError::WrongSignature{}};
}

}  // namespace

std::string to_string(const OptionRulesError& error) {
    if (auto* e = std::get_if<RulesError::TooLarge>(&error.value))
        return fmt::format("Option import has {} bytes; limit is {}", e->bytes, ImportedOptions::kMaxBytes);
    if (std::holds_alternative<RulesError::AllocationFailed>(error.value)) return "Could not retain option bytes";
    if (auto* e = std::get_if<RulesError::WordOutOfRange>(&error.value))
        return fmt::format("Option word {} (control {:#x}) is {}; supported frontend range is {}..={}", e->word,
                           e->control, e->value, e->minimum, e->maximum);
    // Truncated, WrongSignature and UnsupportedLength: the container is wrong.
    return to_string(to_container(error));
}

// A file of odd length or with words out of range still parses here; validated() is what rejects
// it.
std::expected<ImportedOptions, OptionRulesError> ImportedOptions::parse(Bytes bytes) {
    // Tested before the copy below, so an oversized input costs no allocation.
    if (bytes.size() > kMaxBytes) return fail_rules({RulesError::TooLarge{bytes.size()}});
    // This must come before memcmp, which reads the full signature length from the input.
    if (bytes.size() < schemes::kOptionSignatureBytes)
        return fail_rules({Truncated{0, schemes::kOptionSignatureBytes, bytes.size()}});
    if (std::memcmp(bytes.data(), "OPTFILE", schemes::kOptionSignatureBytes) != 0)
        return fail_rules({RulesError::WrongSignature{}});
    try {
        return ImportedOptions(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    } catch (const std::bad_alloc&) {
        return fail_rules({RulesError::AllocationFailed{}});
    }
}

std::expected<ImportedOptions, OptionRulesError> ImportedOptions::frontend_defaults() {
    try {
        std::vector<std::uint8_t> bytes;
        bytes.reserve(schemes::kOptionExtendedBytes);
        for (char c : std::string_view("OPTFILE")) bytes.push_back(static_cast<std::uint8_t>(c));
        // Words are later found by position alone, so the table rows must run in word order
        // without gaps. A negative default keeps its bit pattern: -1 is stored as FF FF FF FF and
        // reads back as -1.
        for (const auto& row : kOptionWordRanges) base::put_u32le(bytes, static_cast<std::uint32_t>(row.default_value));
        return ImportedOptions(std::move(bytes));
    } catch (const std::bad_alloc&) {
        return fail_rules({RulesError::AllocationFailed{}});
    }
}

std::expected<RuleConfiguration, OptionRulesError> ImportedOptions::validated() const {
    return RuleConfiguration::validate(bytes_);
}

std::expected<RuleConfiguration, OptionRulesError> RuleConfiguration::validate(Bytes bytes) {
    if (auto container = schemes::check_option_container(bytes); !container)
        return fail_rules(from_container(container.error()));
    // The container check lets just two lengths through, so a scheme that is not extended is the
    // short one.
    const bool extended = bytes.size() == schemes::kOptionExtendedBytes;
    const OptionScheme scheme(bytes);
    for (const auto& row : kOptionWordRanges) {
        auto stored = scheme.raw_word_at(row.word);
        if (!stored) continue;  // word 31 of a short scheme
        // Both limits are inclusive, and the first word out of range ends the check.
        if (*stored < row.minimum || *stored > row.maximum)
            return fail_rules({RulesError::WordOutOfRange{row.word, *stored, row.minimum, row.maximum, row.control}});
    }
    return RuleConfiguration(bytes, extended);
}

// Throws std::bad_optional_access when the word is absent, as word 31 is in a short scheme;
// value() returns nullopt instead.
std::int32_t RuleConfiguration::word(std::size_t index) const {
    return OptionScheme(bytes_).raw_word_at(index).value();
}

// Takes the low 16 bits of word 0 as minutes, so 10 gives 600. The largest product, 65535 * 60,
// fits easily in 32 bits.
std::uint32_t RuleConfiguration::round_seconds() const {
    return static_cast<std::uint32_t>(static_cast<std::uint16_t>(word(0))) * 60u;
}

std::uint8_t RuleConfiguration::game_friction_byte(std::uint8_t default_byte) const {
    const std::int32_t selection = word(8);
    if (selection == 0) return default_byte;
    // A higher selection gives a lower byte: 1 gives 99 and 5 gives 91.
    return static_cast<std::uint8_t>(101 - 2 * selection);
}

std::optional<std::int32_t> RuleConfiguration::value(std::size_t index) const {
    return OptionScheme(bytes_).raw_word_at(index);
}

std::optional<std::int32_t> RuleConfiguration::effective_value(std::size_t index) const {
    // A short scheme does not store word 31, and here it counts as 0 where value() would report it
    // absent.
    if (index == 31 && !extended_) return 0;
    return value(index);
}

}  // namespace kx::formats
