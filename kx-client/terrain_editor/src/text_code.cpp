// The four profiles of a typed landscape code, read through the original
// code parsers, and the draws that resolve an empty original-text code.
#include "kx/client/terrain_editor/text_code.hpp"

#include <span>

#include "kx/base/expected.hpp"
#include "kx/base/utf8.hpp"
#include "kx/content/terrain_code.hpp"
#include "kx/formats/legacy_text.hpp"

namespace kx::client::terrain_editor {

namespace {

namespace tc = kx::content::terrain_code;

// Turns typed codes into a provenance record: the text, the shape, an optional roughness pair and
// the profile it was read under. Each profile has its own parser, and parse_as picks one. An empty
// text in the two text profiles can be resolved by random draws into a blank code, which keeps its
// values because the text alone can't reproduce them. Agreement with settings is judged by
// profile, and parse_terrain_code_input applies a code to a copy of the settings.
constexpr std::string_view kDecimalMalformed =
    "Enter a decimal shape code (signed 32-bit or 0–4294967295). Other code formats are unsupported.";
constexpr std::string_view kDecimalRange = "Shape code is outside its 32-bit range.";
constexpr std::string_view kDecimalTooLong =
    "Terrain code provenance exceeds the saved metadata limit. Previous terrain retained.";
constexpr std::string_view kCanonicalLength =
    "A canonical terrain code contains exactly twelve hexadecimal characters.";
constexpr std::string_view kCanonicalDigits = "A canonical terrain code contains only hexadecimal characters.";
constexpr std::string_view kOriginalTooLong =
    "Original landscape codes contain at most 32 encoded bytes. Previous terrain retained.";
constexpr std::string_view kOriginalNotAscii =
    "Select Original text (Windows-1252) for supported non-ASCII characters. Previous terrain retained.";
constexpr std::string_view kNotWindows1252 =
    "This character cannot be represented in Windows-1252. Previous terrain retained.";
constexpr std::string_view kBlankRange = "Invalid resolved blank landscape code. Previous terrain retained.";


std::span<const std::uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string_view text_code_message(kx::content::TextCodeError error) {
    switch (error) {
        case kx::content::TextCodeError::Empty:
            return "An empty original code requires the frontend random stream. Enter a nonempty code; previous "
                   "terrain retained.";
        case kx::content::TextCodeError::ContainsNul:
            return "Terrain codes cannot contain a NUL byte. Previous terrain retained.";
        case kx::content::TextCodeError::UnprovedNonAsciiHex:
            return "The original twelve-byte non-ASCII hexadecimal classification is unproved. Previous terrain "
                   "retained.";
    }
    // Reached only for a value outside the listed errors, and gives an empty message.
    return {};
}

// Always fills the roughness pair, which lets parse_terrain_code_input dereference it for the
// profiles other than Decimal.
TerrainCodeProvenance from_parsed(std::string_view text, const kx::content::ParsedTerrainCode& parsed,
                                  TerrainCodeProfile profile) {
    return TerrainCodeProvenance{std::string(text), parsed.shape,
                                 RoughnessPair{parsed.roughness_first, parsed.roughness_second}, profile};
}

}  // namespace

std::expected<std::uint32_t, std::string> parse_code(std::string_view text) {
    auto value = tc::parse_numeric_terrain_code(text);
    if (!value)
        return kx::fail(value.error() == kx::content::NumericCodeError::NotDecimal ? kDecimalMalformed : kDecimalRange);
    return *value;
}

// A decimal code carries a shape only, so its roughness stays empty. The length is checked first
// because the text is stored as typed.
std::expected<TerrainCodeProvenance, std::string> TerrainCodeProvenance::parse(std::string_view text) {
    if (text.size() > kCodeTextMaxBytes) return kx::fail(kDecimalTooLong);
    auto shape = parse_code(text);
    if (!shape) return std::unexpected(std::move(shape).error());
    return TerrainCodeProvenance{std::string(text), *shape, std::nullopt, TerrainCodeProfile::Decimal};
}

std::expected<TerrainCodeProvenance, std::string> TerrainCodeProvenance::parse_canonical(std::string_view text) {
    auto parsed = tc::parse_canonical_terrain_code(bytes_of(text));
    if (!parsed)
        return kx::fail(parsed.error() == kx::content::CanonicalCodeError::WrongLength ? kCanonicalLength
                                                                                     : kCanonicalDigits);
    return from_parsed(text, *parsed, TerrainCodeProfile::Canonical);
}

std::expected<TerrainCodeProvenance, std::string> TerrainCodeProvenance::parse_text(std::string_view text) {
    // Length comes before the character check, so a text that is both too long and not ASCII is
    // reported as too long.
    if (text.size() > kOriginalCodeMaxBytes) return kx::fail(kOriginalTooLong);
    for (char c : text)
        if (static_cast<std::uint8_t>(c) >= 0x80) return kx::fail(kOriginalNotAscii);
    auto parsed = tc::parse_text_terrain_code(bytes_of(text));
    if (!parsed) return kx::fail(text_code_message(parsed.error()));
    return from_parsed(text, *parsed, TerrainCodeProfile::OriginalText);
}

// Reads UTF-8 text by its Windows-1252 bytes but stores it as typed. The limit counts encoded
// bytes, so 32 letters é pass although they take 64 bytes of UTF-8.
std::expected<TerrainCodeProvenance, std::string> TerrainCodeProvenance::parse_windows1252(std::string_view text) {
    // Character by character, so that whichever problem comes first in the
    // text is the one reported, and never more than 33 bytes are encoded.
    std::vector<std::uint8_t> encoded;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        (void)base::utf8_next(text, pos);
        auto one = formats::encode_windows1252(text.substr(start, pos - start));
        // U+0080 to U+009F are C1 controls, not the code page's 27 printable characters.
        const bool c1 = pos - start == 2 && static_cast<std::uint8_t>(text[start]) == 0xC2 &&
                        static_cast<std::uint8_t>(text[start + 1]) < 0xA0;
        if (!one || one->size() != 1 || c1) return kx::fail(kNotWindows1252);
        // Tested after the encoding check: a 33rd character that can't be encoded is reported as
        // such, not as excess length.
        if (encoded.size() == kOriginalCodeMaxBytes) return kx::fail(kOriginalTooLong);
        encoded.push_back(one->front());
    }
    auto parsed = tc::parse_c_locale_terrain_code(encoded);
    if (!parsed) return kx::fail(text_code_message(parsed.error()));
    return from_parsed(text, *parsed, TerrainCodeProfile::Windows1252Text);
}

std::expected<TerrainCodeProvenance, std::string> TerrainCodeProvenance::parse_as(TerrainCodeProfile profile,
                                                                                  std::string_view text) {
    switch (profile) {
        case TerrainCodeProfile::Decimal: return parse(text);
        case TerrainCodeProfile::Canonical: return parse_canonical(text);
        case TerrainCodeProfile::OriginalText: return parse_text(text);
        // Takes the remaining profile, Windows1252Text.
        default: return parse_windows1252(text);
    }
}

// Draws only for an empty text in one of the two text profiles. A nonempty text goes to its
// parser, and the other two profiles are refused, all without advancing the random state.
std::expected<TerrainCodeProvenance, std::string> TerrainCodeProvenance::with_frontend_random(
    TerrainCodeProfile profile, std::string_view text, std::uint32_t& random_state) {
    if (!text.empty()) return parse_as(profile, text);
    if (profile == TerrainCodeProfile::Decimal) return kx::fail(kDecimalMalformed);
    if (profile == TerrainCodeProfile::Canonical) return kx::fail(kCanonicalLength);
    const std::uint32_t d1 = frontend_random_draw(random_state);
    const std::uint32_t d2 = frontend_random_draw(random_state);
    const std::uint32_t d3 = frontend_random_draw(random_state);
    // The text stays empty and the shape is made even. From a state of 1 the draws are 41, 18467
    // and 6334, giving shape 40 and roughness 67 and 34.
    return TerrainCodeProvenance{
        {}, d1 & ~1u, RoughnessPair{static_cast<std::uint8_t>(d2 % 100), static_cast<std::uint8_t>(d3 % 100)}, profile};
}

// Rebuilds a blank code from known values without drawing. It accepts an even shape up to the
// limit and roughness from 0 to 99, matching the even shape and the remainders that
// with_frontend_random produces.
std::expected<TerrainCodeProvenance, std::string> TerrainCodeProvenance::resolved_blank(TerrainCodeProfile profile,
                                                                                        std::uint32_t shape,
                                                                                        RoughnessPair roughness) {
    if ((shape & 1u) != 0 || shape > kBlankShapeMax || roughness.first >= 100 || roughness.second >= 100)
        return kx::fail(kBlankRange);
    return TerrainCodeProvenance{{}, shape, roughness, profile};
}

bool TerrainCodeProvenance::agrees_with(const TerrainSettings& settings) const {
    // Decimal ignores roughness and takes the lowest bit from the cavern flag: code 7 agrees with
    // a settings shape of 6 or 7 while cavern is on, and with neither while it is off.
    if (profile == TerrainCodeProfile::Decimal) return shape == ((settings.shape & ~1u) | (settings.cavern ? 1u : 0u));
    // The other profiles need the exact shape and both roughness values, and don't look at the
    // cavern flag.
    return shape == settings.shape && roughness &&
           *roughness == RoughnessPair{settings.roughness_first, settings.roughness_second};
}

// Works on a copy, so an error at any step leaves the caller's settings alone.
std::expected<TerrainSettings, std::string> parse_terrain_code_input(
    const TerrainSettings& current, std::string_view code_text, TerrainCodeProfile profile,
    std::string_view object_code_text, const std::optional<TerrainCodeProvenance>& provenance) {
    TerrainSettings settings = current;
    // An empty field stands for the blank code already resolved, as long as profile, shape and
    // roughness all still match it. Otherwise the empty text goes to the profile's parser like any
    // other input.
    const bool kept_blank = code_text.empty() && provenance && provenance->is_resolved_blank() &&
                            provenance->profile == profile && provenance->shape == current.shape &&
                            provenance->roughness == RoughnessPair{current.roughness_first, current.roughness_second};
    if (!kept_blank) {
        switch (profile) {
            case TerrainCodeProfile::Decimal: {
                auto shape = parse_code(code_text);
                if (!shape) return std::unexpected(std::move(shape).error());
                settings.shape = *shape;
                // Keeps the flag equal to the shape's lowest bit, which agrees_with relies on for
                // decimal codes: 7 turns cavern on, 6 turns it off.
                settings.cavern = (*shape & 1u) != 0;
                break;
            }
            case TerrainCodeProfile::Canonical: {
                auto code = TerrainCodeProvenance::parse_canonical(code_text);
                if (!code) return std::unexpected(std::move(code).error());
                // Shape and roughness come from the code, while the cavern flag stays as it was in
                // the current settings.
                settings.shape = code->shape;
                settings.roughness_first = code->roughness->first;
                settings.roughness_second = code->roughness->second;
                break;
            }
            default: {
                auto code = TerrainCodeProvenance::parse_as(profile, code_text);
                if (!code) return std::unexpected(std::move(code).error());
                settings.shape = code->shape;
                settings.roughness_first = code->roughness->first;
                settings.roughness_second = code->roughness->second;
                break;
            }
        }
    }
    // The object code is decimal whatever the profile, and is read even when a blank code was
    // kept.
    auto object_code = parse_code(object_code_text);
    if (!object_code) return std::unexpected(std::move(object_code).error());
    settings.object_code = *object_code;
    // Covers the whole result, so a bad theme or water folder already in the current settings is
    // refused here too.
    if (auto valid = settings.validate(); !valid) return std::unexpected(std::move(valid).error());
    return settings;
}

}  // namespace kx::client::terrain_editor
