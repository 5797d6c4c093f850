// Reading listings and writing adverts.
#include "kx/client/network_discovery/listing.hpp"

#include <limits>

#include "kx/base/utf8.hpp"
#include "kx/base/white_space.hpp"

namespace kx::client::network_discovery {

namespace listing_detail {

// The first of duplicate keys wins. The pointer leads into `line.pairs`, so it holds only while
// that line lives and its pairs stay unchanged. Null means the key is absent; a key sent with
// nothing after its "=" gives a pointer to an empty string.
const std::string* first_pair(const Line& line, std::string_view key) {
    for (const auto& [k, v] : line.pairs) {
        if (k == key) return &v;
    }
    return nullptr;
}

// An optional "+" then decimal digits, at most `max`; anything else is absent.
template <class T>
std::optional<T> listed_number(const Line& line, std::string_view key) {
    const std::string* value = first_pair(line, key);
    if (value == nullptr) return std::nullopt;
    std::string_view digits = *value;
    if (digits.starts_with('+')) digits.remove_prefix(1);
    // A lone "+" ends here; without this check it would read as 0.
    if (digits.empty()) return std::nullopt;
    std::uint64_t number = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + static_cast<std::uint64_t>(c - '0');
        // Checked after every digit, so the 64-bit total cannot wrap however many digits arrive.
        // For an 8-bit field "256" goes 2, 25, 256 and is absent, while "007" reads as 7.
        if (number > std::numeric_limits<T>::max()) return std::nullopt;
    }
    return static_cast<T>(number);
}

// Empty or nothing but Unicode white space.
bool blank(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char32_t c = base::utf8_next(text, pos);
        const bool space = base::is_unicode_white_space(c);
        if (!space) return false;
    }
    return true;
}

}  // namespace listing_detail

std::expected<LobbyListing, DiscoveryError> LobbyListing::from_line(const Line& line) {
    using listing_detail::first_pair;
    using listing_detail::listed_number;
    if (line.params.empty()) return std::unexpected(DiscoveryError::unexpected("lobby without an id"));
    LobbyListing listing;
    listing.id = line.params.front();
    // Starts after the id, so a lobby whose id is "locked" is not marked locked by it. Other words
    // are ignored.
    for (std::size_t i = 1; i < line.params.size(); ++i) {
        if (line.params[i] == "locked") listing.locked = true;
        if (line.params[i] == "hidden") listing.hidden = true;
    }
    const std::string* name = first_pair(line, "name");
    // The default stands in only for a missing pair; a name sent empty stays empty.
    listing.name = name != nullptr ? *name : std::string(kDefaultListingName);
    if (const std::string* host = first_pair(line, "host")) listing.host = *host;
    // A number that is missing, malformed or too large leaves its field empty and does not fail
    // the listing; only a missing id does that.
    listing.rules = listed_number<std::uint32_t>(line, "rules");
    listing.protocol = listed_number<std::uint16_t>(line, "protocol");
    listing.players = listed_number<std::uint8_t>(line, "players");
    listing.capacity = listed_number<std::uint8_t>(line, "capacity");
    listing.watchers = listed_number<std::uint8_t>(line, "watchers");
    const std::string* is_protected = first_pair(line, "protected");
    listing.is_protected = is_protected != nullptr && *is_protected == "1";
    const std::string* kind = first_pair(line, "kind");
    listing.room = kind != nullptr && *kind == "room";
    return listing;
}

std::string listing_text(std::string_view text) {
    std::string out;
    std::size_t kept = 0;
    std::size_t pos = 0;
    while (pos < text.size() && kept < kListingTextCharacters) {
        const std::size_t start = pos;
        const char32_t c = base::utf8_next(text, pos);
        // `pos` has already moved on, and skipping the increment of `kept` means dropped
        // characters do not use up the limit.
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) continue;
        // The replacement character is written in its own encoding, not copied from the source
        // bytes, so input that decodes to it cannot carry malformed bytes into the result.
        if (c == base::kReplacementCharacter) {
            base::utf8_append(out, c);
        } else {
            out.append(text.substr(start, pos - start));
        }
        ++kept;
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> advert_pairs(const ListingAdvert& advert) {
    std::vector<std::pair<std::string, std::string>> pairs;
    std::string name = listing_text(advert.name);
    // Tested after cleaning, so a name made only of control characters also gets the default.
    // `Line::encode` refuses a pair with an empty value.
    if (listing_detail::blank(name)) name = kDefaultListingName;
    pairs.emplace_back("name", std::move(name));
    pairs.emplace_back("protocol", std::to_string(advert.protocol));
    pairs.emplace_back("rules", std::to_string(advert.rules));
    pairs.emplace_back("players", std::to_string(advert.players));
    pairs.emplace_back("capacity", std::to_string(advert.capacity));
    pairs.emplace_back("protected", advert.is_protected ? "1" : "0");
    pairs.emplace_back("kind", advert.room ? "room" : "game");
    // A blank host is left out altogether, and `from_line` then reads it back as no host.
    if (std::string host = listing_text(advert.host); !listing_detail::blank(host)) {
        pairs.emplace_back("host", std::move(host));
    }
    if (advert.watchers) pairs.emplace_back("watchers", std::to_string(*advert.watchers));
    return pairs;
}

}  // namespace kx::client::network_discovery
