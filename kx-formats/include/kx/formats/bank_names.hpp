// Cue metadata of an original speech bank: a serialized list of "Sample"
// objects, each naming a cue, its WAV sample file and a description.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "kx/base/display.hpp"
#include "kx/formats/reader.hpp"

namespace kx::formats {

inline constexpr std::size_t kBankNamesMaxBytes = 65536;
inline constexpr std::size_t kBankNamesMaxCues = 256;

enum class BankField : std::uint8_t { Name, WavFilename, Description };

// "Name", "WavFilename", "Description".
std::string_view debug_form(BankField field);

struct BankNamesError {
    enum class Kind : std::uint8_t {
        Truncated,               // truncated
        LimitExceeded,           // limit
        UnsupportedObjectTag,    // cue, tag
        UnsupportedSchema,       // value
        UnsupportedClassLength,  // value
        UnsupportedClass,
        UnsupportedStringLength,  // cue, field
        NonAsciiString,           // cue, field
        InvalidWavFilename,       // cue
        TrailingBytes,            // count
        AllocationFailed,
    };

    Kind kind = Kind::Truncated;
    kx::formats::Truncated truncated{};
    std::string_view limit;  // "file bytes" or "cue count"
    std::size_t cue = 0;
    std::uint16_t tag = 0;
    std::uint16_t value = 0;
    BankField field = BankField::Name;
    std::size_t count = 0;

    static BankNamesError short_read(const kx::formats::Truncated& t) {
        BankNamesError e;
        e.truncated = t;
        return e;
    }
    static BankNamesError make(Kind kind) {
        BankNamesError e;
        e.kind = kind;
        return e;
    }

    friend bool operator==(const BankNamesError&, const BankNamesError&) = default;
};

// "invalid or unsupported cue metadata: " and the structural form.
std::string to_string(const BankNamesError& error);
// Structural form, e.g. UnsupportedObjectTag { cue: 0, tag: 32769 }.
std::string debug_form(const BankNamesError& error);

// One cue; the texts are views into the parsed bytes and are plain ASCII.
struct BankCue {
    std::string_view name;
    std::string_view wav_filename;
    std::string_view description;

    friend bool operator==(const BankCue&, const BankCue&) = default;
};

class BankNames {
public:
    [[nodiscard]] static std::expected<BankNames, BankNamesError> parse(Bytes bytes);

    // In file order.
    const std::vector<BankCue>& cues() const { return cues_; }

private:
    std::vector<BankCue> cues_;
};

// Whether a cue's sample name can be used as a file name on every platform:
// no reserved characters or device names, no trailing space or dot.
bool is_portable_wav_filename(std::string_view name);

}  // namespace kx::formats

template <>
inline constexpr bool kx::base::enable_display<kx::formats::BankNamesError> = true;
