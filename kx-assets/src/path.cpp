// AssetPath rules, checked in a fixed order so that the reported problem is
// always the first rule broken. The Windows rules matter even on other
// systems: the original data comes from Windows and paths typed by users must
// mean the same file there.
#include "kx/assets/path.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <tuple>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "kx/base/ascii.hpp"
#include "kx/base/utf8.hpp"
#include "kx/formats/legacy_text.hpp"

namespace kx::assets {

namespace {

bool is_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::string unicode_lower(std::string_view utf8) {
    // Pure ASCII needs no Unicode tables; most paths are ASCII.
    if (is_ascii(utf8)) return base::ascii_lower(utf8);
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
    // Every reserved name begins with one of these letters, and the stem
    // begins where the component does; most names are ruled out here.
    switch (component.empty() ? '\0' : base::ascii_lower(component.front())) {
        case 'a':
        case 'c':
        case 'l':
        case 'n':
        case 'p': break;
        default: return false;
    }
    std::string_view stem = component.substr(0, component.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
    if (stem.size() == 3) {
        for (std::string_view name : {"aux", "con", "nul", "prn"}) {
            if (base::equal_ignoring_ascii_case(stem, name)) return true;
        }
    }
    // Only a stem starting with c or l can lower to "com…" or "lpt…"; most
    // names are ruled out without a lower-case copy.
    if (stem.size() < 4) return false;
    const char first = stem.front();
    if (first != 'c' && first != 'C' && first != 'l' && first != 'L') return false;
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
        const auto byte = static_cast<unsigned char>(c[pos]);
        const char32_t ch = byte < 0x80 ? (++pos, char32_t{byte}) : base::utf8_next(c, pos);
        if (is_invalid_windows_character(ch)) return PathProblem::InvalidWindowsCharacter;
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

std::expected<AssetPath, AssetError> AssetPath::join(const AssetPath& parent, std::string_view name) {
    const std::size_t size = parent.text_.size() + 1 + name.size();
    std::string text;
    text.resize(size);
    std::memcpy(text.data(), parent.text_.data(), parent.text_.size());
    text[parent.text_.size()] = '/';
    std::memcpy(text.data() + parent.text_.size() + 1, name.data(), name.size());
    // Whatever could fail, or change the text, takes the full rules, so that
    // the error is the one parse gives.
    bool ascii = true;
    bool separator = false;
    for (const char c : name) {
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        separator = separator || c == '/' || c == '\\';
    }
    std::size_t components = 2;
    for (const char c : parent.text_) components += c == '/' ? 1 : 0;
    const bool plain = !name.empty() && !separator && size <= kAssetPathMaxBytes &&
                       components <= kAssetPathMaxComponents && (ascii || formats::encode_windows1252(name)) &&
                       !check_component(name, components);
    if (!plain) return parse(text);
    // Windows-1252 characters lower-case one at a time, with no context
    // between components, so the key of the whole is the parent's key joined
    // with the name's.
    std::string key;
    if (ascii) {
        key.resize(parent.key_.size() + 1 + name.size());
        std::memcpy(key.data(), parent.key_.data(), parent.key_.size());
        key[parent.key_.size()] = '/';
        for (std::size_t i = 0; i < name.size(); ++i) key[parent.key_.size() + 1 + i] = base::ascii_lower(name[i]);
    } else {
        key.reserve(size);
        key.append(parent.key_).push_back('/');
        key.append(unicode_lower(name));
    }
    return AssetPath(std::move(text), std::move(key));
}

namespace {

// Printable ASCII that no rule refuses inside a component; what remains for
// a name of these is its length, its last character and the device names.
constexpr auto kPlainNameBytes = [] {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 0x7F; ++c) plain[c] = true;
    for (const char c : std::string_view("\"*/:<>?\\|")) plain[static_cast<unsigned char>(c)] = false;
    return plain;
}();

}  // namespace

bool AssetPathJoiner::plain_bytes(std::string_view name) {
    bool plain = true;
    for (const char c : name) plain &= kPlainNameBytes[static_cast<unsigned char>(c)];
    return plain;
}

AssetPathJoiner::AssetPathJoiner(const AssetPath& parent)
    : parent_(&parent),
      components_(2 + static_cast<std::size_t>(std::count(parent.text().begin(), parent.text().end(), '/'))) {}

std::expected<void, AssetError> AssetPathJoiner::join(std::string_view name, bool plain_name, std::string& text,
                                                      std::string& key) const {
    const std::string& parent_text = parent_->text();
    const std::string& parent_key = parent_->key();
    const std::size_t size = parent_text.size() + 1 + name.size();
    // "." and ".." end in a dot, so the last character rules them out too.
    bool plain = !name.empty() && name.size() <= kAssetPathMaxComponentBytes && size <= kAssetPathMaxBytes &&
                 components_ <= kAssetPathMaxComponents && name.back() != '.' && name.back() != ' ';
    if (!plain || !plain_name || is_reserved_device_name(name)) {
        auto joined = AssetPath::join(*parent_, name);
        if (!joined) return std::unexpected(std::move(joined.error()));
        std::tie(text, key) = std::move(*joined).into_text_and_key();
        return {};
    }
    // As join's ASCII case: the key is the parent's key joined with the
    // name's ASCII lower case. Both are written into the room `text` and
    // `key` have, which a caller that copies them out can keep from one
    // name to the next.
    const auto fill = [name](char* at, const std::string& parent, bool lower) {
        std::memcpy(at, parent.data(), parent.size());
        at += parent.size();
        *at++ = '/';
        for (const char c : name) *at++ = lower ? base::ascii_lower(c) : c;
    };
    text.resize(size);
    fill(text.data(), parent_text, false);
    key.resize(parent_key.size() + 1 + name.size());
    fill(key.data(), parent_key, true);
    return {};
}

}  // namespace kx::assets
