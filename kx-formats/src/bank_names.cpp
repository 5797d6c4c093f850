// Speech-bank cue metadata. The file is an object stream: the first object
// introduces the class "Sample" (tag 0xFFFF, schema, class name), later
// objects refer back to it (tag 0x8001). Each object holds three short
// length-prefixed ASCII strings.
#include "kx/formats/bank_names.hpp"

#include <algorithm>
#include <array>
#include <new>

#include "kx/base/ascii.hpp"
#include "kx/base/debug_form.hpp"
#include "kx/base/debug_text.hpp"

namespace kx::formats {

namespace {

using K = BankNamesError::Kind;

constexpr std::uint16_t kNewClassTag = 0xFFFF;
constexpr std::uint16_t kClassReferenceTag = 0x8001;
constexpr std::uint16_t kSampleSchema = 1;
constexpr std::string_view kSampleClass = "Sample";
// A length byte of 255 is refused outright instead of being read as a length, so the longest
// string that parses has 254 bytes.
constexpr std::uint8_t kRefusedStringLength = 255;
// After the last cue exactly this many bytes must follow. They have to be present, but their
// values are not checked.
constexpr std::size_t kClosingBytes = 4;

// The cue index stored here counts from zero, as the loop in parse does, so the object that
// introduces the class is cue 0.
BankNamesError with_cue(K kind, std::size_t cue) {
    BankNamesError e = BankNamesError::make(kind);
    e.cue = cue;
    return e;
}

BankNamesError with_field(K kind, std::size_t cue, BankField field) {
    BankNamesError e = with_cue(kind, cue);
    e.field = field;
    return e;
}

BankNamesError limit_exceeded(std::string_view limit) {
    BankNamesError e = BankNamesError::make(K::LimitExceeded);
    e.limit = limit;
    return e;
}

BankNamesError with_value(K kind, std::uint16_t value) {
    BankNamesError e = BankNamesError::make(kind);
    e.value = value;
    return e;
}

// Expects a stem already cut at its first dot and stripped of trailing spaces, as
// is_portable_wav_filename passes it. Windows reserves these device names in any letter case,
// hence the comparison that ignores case.
bool is_reserved_device_name(std::string_view stem) {
    static constexpr std::array<std::string_view, 4> kThreeLetter = {"AUX", "CON", "NUL", "PRN"};
    for (std::string_view name : kThreeLetter) {
        if (base::equal_ignoring_ascii_case(stem, name)) return true;
    }
    // The size test comes first so that stem[3] exists. COM1 to COM9 and LPT1 to LPT9 match, while
    // COM0 and COM10 do not.
    if (stem.size() == 4 && stem[3] >= '1' && stem[3] <= '9') {
        const std::string_view prefix = stem.substr(0, 3);
        return base::equal_ignoring_ascii_case(prefix, "COM") || base::equal_ignoring_ascii_case(prefix, "LPT");
    }
    return false;
}

}  // namespace

std::string_view debug_form(BankField field) {
    switch (field) {
        case BankField::Name: return "Name";
        case BankField::WavFilename: return "WavFilename";
        case BankField::Description: return "Description";
    }
    return {};
}

// Each case reads just the members that belong to its kind, so a new kind needs its own case here
// and its members filled where the error is made.
std::string debug_form(const BankNamesError& e) {
    switch (e.kind) {
        case K::Truncated: return base::DebugForm::tuple("Truncated").value(debug_form(e.truncated)).finish();
        case K::LimitExceeded:
            return base::DebugForm::tuple("LimitExceeded").value(kx::base::debug_quoted(e.limit)).finish();
        case K::UnsupportedObjectTag:
            return base::DebugForm::record("UnsupportedObjectTag").field("cue", e.cue).field("tag", e.tag).finish();
        case K::UnsupportedSchema: return base::DebugForm::tuple("UnsupportedSchema").value(e.value).finish();
        case K::UnsupportedClassLength: return base::DebugForm::tuple("UnsupportedClassLength").value(e.value).finish();
        case K::UnsupportedClass: return "UnsupportedClass";
        case K::UnsupportedStringLength:
            return base::DebugForm::record("UnsupportedStringLength")
                .field("cue", e.cue)
                .field("field", debug_form(e.field))
                .finish();
        case K::NonAsciiString:
            return base::DebugForm::record("NonAsciiString")
                .field("cue", e.cue)
                .field("field", debug_form(e.field))
                .finish();
        case K::InvalidWavFilename: return base::DebugForm::record("InvalidWavFilename").field("cue", e.cue).finish();
        case K::TrailingBytes: return base::DebugForm::tuple("TrailingBytes").value(e.count).finish();
        case K::AllocationFailed: return "AllocationFailed";
    }
    return {};
}

std::string to_string(const BankNamesError& e) { return "invalid or unsupported cue metadata: " + debug_form(e); }

// Checks the characters first and the device name last. No extension is required: "con .wav" is
// cut to "con " and then "con", which is refused, while "boom" passes.
bool is_portable_wav_filename(std::string_view name) {
    // The empty test must stay first, because back() on an empty view is undefined.
    if (name.empty() || name.back() == ' ' || name.back() == '.') return false;
    static constexpr std::string_view kReserved = "<>:\"/\\|?*";
    for (char c : name) {
        // Bytes above 0x7E are refused whether char is signed or not: they are either negative,
        // and so below 0x20, or greater than 0x7E.
        if (c < 0x20 || c > 0x7E || kReserved.find(c) != std::string_view::npos) return false;
    }
    std::string_view stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
    return !is_reserved_device_name(stem);
}

// Reads strictly front to back and stops at the first error, so a caller gets either all cues or
// none. A count of zero skips the class introduction too, which makes six bytes the smallest
// accepted input: two for the count and four closing.
std::expected<BankNames, BankNamesError> BankNames::parse(Bytes bytes) {
    if (bytes.size() > kBankNamesMaxBytes) return std::unexpected(limit_exceeded("file bytes"));
    Reader reader(bytes);
    const auto count = reader.u16_le();
    if (!count) return std::unexpected(BankNamesError::short_read(count.error()));
    // The count is bounded before it sizes the reservation below, so a few input bytes cannot
    // request an arbitrary amount of memory.
    if (*count > kBankNamesMaxCues) return std::unexpected(limit_exceeded("cue count"));

    BankNames names;
    try {
        names.cues_.reserve(*count);
    } catch (const std::bad_alloc&) {
        return std::unexpected(BankNamesError::make(K::AllocationFailed));
    }

    for (std::size_t cue = 0; cue < *count; ++cue) {
        const auto tag = reader.u16_le();
        if (!tag) return std::unexpected(BankNamesError::short_read(tag.error()));
        // Only cue 0 may introduce the class. A second introduction, or a back reference in cue 0,
        // ends the parse with the tag that was found.
        const std::uint16_t expected_tag = cue == 0 ? kNewClassTag : kClassReferenceTag;
        if (*tag != expected_tag) {
            BankNamesError e = with_cue(K::UnsupportedObjectTag, cue);
            e.tag = *tag;
            return std::unexpected(e);
        }
        if (cue == 0) {
            const auto schema = reader.u16_le();
            if (!schema) return std::unexpected(BankNamesError::short_read(schema.error()));
            if (*schema != kSampleSchema) return std::unexpected(with_value(K::UnsupportedSchema, *schema));
            const auto length = reader.u16_le();
            if (!length) return std::unexpected(BankNamesError::short_read(length.error()));
            // Checking the length first means the comparison below has six bytes on both sides.
            // That comparison is exact, including letter case.
            if (*length != kSampleClass.size()) return std::unexpected(with_value(K::UnsupportedClassLength, *length));
            const auto class_name = reader.take(kSampleClass.size());
            if (!class_name) return std::unexpected(BankNamesError::short_read(class_name.error()));
            if (!std::equal(class_name->begin(), class_name->end(), kSampleClass.begin())) {
                return std::unexpected(BankNamesError::make(K::UnsupportedClass));
            }
        }

        // Filled in the order of the BankField values 0, 1 and 2, because the loop index is cast
        // to BankField for errors. Index 1 is therefore the WAV filename tested after the loop.
        std::array<std::string_view, 3> strings;
        for (std::size_t i = 0; i < strings.size(); ++i) {
            const auto field = static_cast<BankField>(i);
            const auto length = reader.u8();
            if (!length) return std::unexpected(BankNamesError::short_read(length.error()));
            // Tested before any text is taken, so 255 is reported as an unsupported length even
            // when fewer bytes remain.
            if (*length == kRefusedStringLength)
                return std::unexpected(with_field(K::UnsupportedStringLength, cue, field));
            const auto text = reader.take(*length);
            if (!text) return std::unexpected(BankNamesError::short_read(text.error()));
            // Control characters and zero bytes pass this test. The filename alone gets the
            // stricter check afterwards.
            if (std::any_of(text->begin(), text->end(), [](std::uint8_t b) { return b >= 0x80; })) {
                return std::unexpected(with_field(K::NonAsciiString, cue, field));
            }
            strings[i] = std::string_view(reinterpret_cast<const char*>(text->data()), text->size());
        }
        // An empty name or description is accepted, but an empty filename is refused here, and one
        // bad filename rejects the whole bank.
        if (!is_portable_wav_filename(strings[1])) return std::unexpected(with_cue(K::InvalidWavFilename, cue));
        names.cues_.push_back(BankCue{strings[0], strings[1], strings[2]});
    }

    const auto closing = reader.take(kClosingBytes);
    if (!closing) return std::unexpected(BankNamesError::short_read(closing.error()));
    // The input must end with the closing bytes: three more bytes give TrailingBytes with a count
    // of 3.
    if (!reader.at_end()) {
        BankNamesError e = BankNamesError::make(K::TrailingBytes);
        e.count = reader.remaining();
        return std::unexpected(e);
    }
    return names;
}

}  // namespace kx::formats
