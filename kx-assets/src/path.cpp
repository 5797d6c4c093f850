// AssetPath rules, checked in a fixed order so that the reported problem is
// always the first rule broken. The Windows rules matter even on other
// systems: the original data comes from Windows and paths typed by users must
// mean the same file there.
#include "kx/assets/path.hpp"

#include <algorithm>
#include <optional>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "kx/base/ascii.hpp"
#include "kx/base/utf8.hpp"
#include "kx/formats/legacy_text.hpp"

namespace kx::assets {

std::string unicode_lower(std::string_view utf8) {
    // Pure ASCII needs no Unicode tables; most paths are ASCII.
    if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        return base::ascii_lower(utf8);
    }
    icu::UnicodeString s =
        icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    s.toLower(icu::Locale::getRoot());
    std::string out;
    s.toUTF8String(out);
    return out;
}

namespace {

bool is_invalid_windows_character(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
    switch (c) {
        case U'"':
        case U'*':
        case U':':
        case U'<':
        case U'>':
        case U'?':
        case U'|': return true;
        default: return false;
    }
}

bool is_reserved_device_name(std::string_view component) {
    std::string_view stem = component.substr(0, component.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
    if (stem.size() == 3) {
        for (std::string_view name : {"aux", "con", "nul", "prn"}) {
            if (base::equal_ignoring_ascii_case(stem, name)) return true;
        }
    }
    const std::string lower = unicode_lower(stem);
    if (!lower.starts_with("com") && !lower.starts_with("lpt")) return false;
    if (lower.size() == 4) return lower[3] >= '1' && lower[3] <= '9';
    if (lower.size() == 5)
        return lower.ends_with("\xC2\xB9") || lower.ends_with("\xC2\xB2") || lower.ends_with("\xC2\xB3");
    return false;
}

std::optional<PathProblem> check_component(std::string_view c, std::size_t number) {
    if (number > kAssetPathMaxComponents) return PathProblem::TooDeep;
    if (c.empty()) return PathProblem::EmptyComponent;
    if (c == "." || c == "..") return PathProblem::Traversal;
    if (c.size() > kAssetPathMaxComponentBytes) return PathProblem::TooLong;
    for (std::size_t pos = 0; pos < c.size();) {
        if (is_invalid_windows_character(base::utf8_next(c, pos))) return PathProblem::InvalidWindowsCharacter;
    }
    if (c.back() == '.' || c.back() == ' ') return PathProblem::TrailingWindowsAlias;
    if (is_reserved_device_name(c)) return PathProblem::ReservedWindowsName;
    return std::nullopt;
}

}  // namespace

std::expected<AssetPath, AssetError> AssetPath::parse(std::string_view input) {
    auto fail = [&](PathProblem p) { return std::unexpected(AssetError::invalid_path(asset_path_text(input), p)); };
    if (input.empty()) return fail(PathProblem::Empty);
    if (input.size() > kAssetPathMaxBytes) return fail(PathProblem::TooLong);
    if (!formats::encode_windows1252(input)) return fail(PathProblem::UnsupportedEncoding);
    if (input.front() == '/' || input.front() == '\\') return fail(PathProblem::Absolute);

    std::string text(input);
    std::replace(text.begin(), text.end(), '\\', '/');

    std::size_t start = 0;
    for (std::size_t number = 1;; ++number) {
        const std::size_t slash = text.find('/', start);
        const std::string_view component =
            std::string_view(text).substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (auto problem = check_component(component, number)) return fail(*problem);
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    std::string key = unicode_lower(text);
    return AssetPath(std::move(text), std::move(key));
}

}  // namespace kx::assets
