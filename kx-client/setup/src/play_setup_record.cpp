// Writing and reading the battle setup record; schemes travel as lower-case hex.
#include "kx/client/setup/play_setup_record.hpp"

#include "kx/assets/path.hpp"
#include "kx/base/sha256.hpp"

#include "kx/client/preferences/record_text.hpp"

namespace kx::client::desktop {

using namespace detail;
using ErrorKind = PreferenceError::Kind;

namespace {

// The same table goes to every shared record helper used here, so the header check, the key lines
// and the final comparison report their errors in one set of words. The size sentence is also
// written out in save_play_setup, so a change of wording belongs in both places.
constexpr RecordTexts kSetupTexts{
    "tarvold-play-setup",
    kPlaySetupLimit,
    "Battle setup exceeds its size limit.",
    "Battle setup is not UTF-8.",
    "Battle setup has an invalid version or record layout.",
    "Battle setup lacks {}.",
    "Battle setup has a noncanonical record layout.",
};

// Returns the error already wrapped in std::unexpected, so functions with different value types
// can return it as it is. The argument is a noun that completes the sentence: "team" gives "Battle
// setup holds an invalid team."
std::unexpected<PreferenceError> invalid(std::string_view what) {
    return std::unexpected(fault(ErrorKind::InvalidValue, fmt::format("Battle setup holds an invalid {}.", what)));
}

// The comma-separated pieces of a value; an empty value has none.
std::vector<std::string_view> split_commas(std::string_view value) {
    // The pieces are views into the caller's text and must not outlive it. Empty pieces are kept,
    // so "1,2," gives "1", "2" and "", and callers can still count fields exactly.
    std::vector<std::string_view> pieces;
    // Without this exit, empty text would come back as one empty piece, and a setup without teams
    // could not be told from one with a blank team.
    if (value.empty()) return pieces;
    while (true) {
        std::size_t comma = value.find(',');
        pieces.push_back(value.substr(0, comma));
        if (comma == std::string_view::npos) break;
        value.remove_prefix(comma + 1);
    }
    return pieces;
}

// The counterpart of split_commas for numbers. Testing whether the output is empty is enough to
// find the first element, because std::to_string returns at least one digit. An empty container
// gives an empty string.
template <typename T>
std::string join(const T& values) {
    std::string out;
    for (auto v : values) {
        if (!out.empty()) out += ',';
        out += std::to_string(v);
    }
    return out;
}

// Only lower-case digits are accepted, matching the form the record is written in: "0aff" gives
// the bytes 10 and 255, "0AFF" gives nullopt. Empty text is a success with no bytes, which
// read_scheme needs to recognise an absent scheme.
std::optional<std::vector<std::uint8_t>> decode_scheme_hex(std::string_view hex) {
    // The even length lets the loop read hex[i + 1] without running past the end. The limit is
    // doubled because it counts digits, and it is tested before any memory is reserved.
    if (hex.size() % 2 != 0 || hex.size() > 2 * kSchemeByteLimit) return std::nullopt;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::vector<std::uint8_t> bytes;
    bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int high = digit(hex[i]);
        int low = digit(hex[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return bytes;
}

// A present scheme must have at least one byte, because a scheme with neither bytes nor file name
// would be written exactly like an absent one. The file name itself is optional.
[[nodiscard]] PreferenceResult<void> check_scheme(const std::optional<SavedScheme>& scheme) {
    if (!scheme) return {};
    if (scheme->bytes.empty() || scheme->bytes.size() > kSchemeByteLimit) return invalid("scheme");
    if (scheme->file) return check_play_setup_file_name(*scheme->file);
    return {};
}

// Both lines are written even for an absent scheme, with nothing after the equals sign, and the
// file line comes first. read_scheme asks for them in that order.
void write_scheme(std::string& out, std::string_view name, const std::optional<SavedScheme>& scheme) {
    out += fmt::format("{}-file={}\n", name, scheme && scheme->file ? *scheme->file : std::string());
    out += fmt::format("{}={}\n", name, scheme ? base::to_hex(scheme->bytes) : std::string());
}

[[nodiscard]] PreferenceResult<std::optional<SavedScheme>> read_scheme(LineReader& lines, std::string_view name) {
    auto file = key_line(lines, fmt::format("{}-file", name), kSetupTexts);
    if (!file) return std::unexpected(file.error());
    auto hex = key_line(lines, name, kSetupTexts);
    if (!hex) return std::unexpected(hex.error());
    auto bytes = decode_scheme_hex(*hex);
    if (!bytes) return invalid("scheme");
    // This is a success holding no scheme, not an error. A file name without bytes goes on as a
    // scheme with no bytes, and check_scheme refuses it when decode_play_setup saves the result
    // again.
    if (file->empty() && bytes->empty()) return std::nullopt;
    SavedScheme scheme{std::move(*bytes), std::nullopt};
    if (!file->empty()) scheme.file = std::string(*file);
    return std::optional(std::move(scheme));
}

// There are three outcomes: an error, a success without terrain for an empty value, or a terrain.
// An example of the eight fields is "7,cavern,3,40,10,20,1,-". Only the form and integer widths
// are checked here; theme and water are filled in by decode_play_setup.
[[nodiscard]] PreferenceResult<std::optional<SetupTerrain>> read_terrain(std::string_view value) {
    if (value.empty()) return std::nullopt;
    auto fields = split_commas(value);
    if (fields.size() != 8) return invalid("landscape");
    auto shape = parse_unsigned<std::uint32_t>(fields[0]);
    auto object_code = parse_unsigned<std::uint32_t>(fields[2]);
    auto amount = parse_unsigned<std::uint8_t>(fields[3]);
    auto first = parse_unsigned<std::uint8_t>(fields[4]);
    auto second = parse_unsigned<std::uint8_t>(fields[5]);
    auto border = parse_unsigned<std::uint32_t>(fields[6]);
    bool kind_ok = fields[1] == "open" || fields[1] == "cavern";
    std::optional<std::uint8_t> preference;
    // The dash keeps "no preference" apart from preference 0, which is written as "0".
    bool preference_ok = fields[7] == "-";
    if (!preference_ok) {
        preference = parse_unsigned<std::uint8_t>(fields[7]);
        preference_ok = preference.has_value();
    }
    // This test has to stay ahead of the dereferences below, which rely on every number having
    // been parsed.
    if (!shape || !object_code || !amount || !first || !second || !border || !kind_ok || !preference_ok) {
        return invalid("landscape");
    }
    SetupTerrain terrain;
    terrain.settings.shape = *shape;
    terrain.settings.cavern = fields[1] == "cavern";
    terrain.settings.object_code = *object_code;
    terrain.settings.object_amount = *amount;
    terrain.settings.roughness_first = *first;
    terrain.settings.roughness_second = *second;
    terrain.settings.border = *border;
    terrain.preference = preference;
    return std::optional(std::move(terrain));
}

}  // namespace

// Each name is written on a line of its own, so a newline inside it would split the record. The
// length counts bytes: 255 pass, 256 do not.
[[nodiscard]] PreferenceResult<void> check_play_setup_file_name(std::string_view name) {
    if (name.empty() || name.size() > 255 || name.find_first_of("\n\r,") != std::string_view::npos ||
        !assets::AssetPath::parse(name)) {
        return invalid("file name");
    }
    return {};
}

// Everything is validated before the text is built, and the first failure is returned.
// decode_play_setup also runs this function on what it has read, so a rule tightened here makes
// stored records that break it unreadable.
[[nodiscard]] PreferenceResult<std::string> save_play_setup(const BattleSetup& s) {
    bool team_choice_ok = s.teams.size() <= kSetupTeamLimit && s.wins >= 1 && s.wins <= 9;
    for (auto team : s.teams) team_choice_ok = team_choice_ok && team != 0;
    for (auto count : s.kelbo_counts) team_choice_ok = team_choice_ok && count <= kKelboCountLimit;
    if (!team_choice_ok) return invalid("team choice");
    if (auto ok = check_scheme(s.options); !ok) return std::unexpected(ok.error());
    if (auto ok = check_scheme(s.weapons); !ok) return std::unexpected(ok.error());
    if (s.terrain) {
        const auto& t = s.terrain->settings;
        if (auto ok = t.validate(); !ok) return refuse(ErrorKind::Refused, ok.error());
        // The terrain line has no field for drawing mode, so such a setting is refused instead of
        // being dropped silently. A preference, when present, is 0, 1 or 2.
        if (t.drawing_mode || (s.terrain->preference && *s.terrain->preference > 2)) return invalid("landscape");
        // Theme and water are stored like scheme file names.
        if (auto ok = check_play_setup_file_name(t.theme); !ok) return std::unexpected(ok.error());
        if (auto ok = check_play_setup_file_name(t.water); !ok) return std::unexpected(ok.error());
    }

    // The decoder asks for the keys in exactly this order, so a line added or moved here needs the
    // same change in decode_play_setup.
    std::string out = fmt::format("tarvold-play-setup\nversion=1\nteams={}\nrevivo={}\nwins={}\n", join(s.teams),
                                  join(s.kelbo_counts), s.wins);
    write_scheme(out, "options", s.options);
    write_scheme(out, "weapons", s.weapons);
    if (s.terrain) {
        const auto& t = s.terrain->settings;
        std::string preference = s.terrain->preference ? std::to_string(*s.terrain->preference) : std::string("-");
        out += fmt::format("terrain={},{},{},{},{},{},{},{}\nterrain-theme={}\nterrain-water={}\n", t.shape,
                           t.cavern ? "cavern" : "open", t.object_code, t.object_amount, t.roughness_first,
                           t.roughness_second, t.border, preference, t.theme, t.water);
    } else {
        out += "terrain=\nterrain-theme=\nterrain-water=\n";
    }
    // The size is measured on the finished text, where each scheme byte takes two characters.
    if (out.size() > kPlaySetupLimit) return refuse(ErrorKind::Refused, "Battle setup exceeds its size limit.");
    return out;
}

// Parsing checks little more than form; the range rules come from saving the result again and
// comparing it with the input. "wins=12" fits a byte and is read, then refused because
// save_play_setup allows 1 to 9.
[[nodiscard]] PreferenceResult<BattleSetup> decode_play_setup(std::span<const std::uint8_t> bytes) {
    std::string_view text = as_text(bytes);
    LineReader lines(text);
    if (auto bad = check_head(text, kSetupTexts, lines)) return std::unexpected(*bad);
    BattleSetup s;

    auto teams = key_line(lines, "teams", kSetupTexts);
    if (!teams) return std::unexpected(teams.error());
    for (auto piece : split_commas(*teams)) {
        auto team = parse_unsigned<std::uint64_t>(piece);
        if (!team) return invalid("team");
        s.teams.push_back(*team);
    }

    auto revivo = key_line(lines, "revivo", kSetupTexts);
    if (!revivo) return std::unexpected(revivo.error());
    auto counts = split_commas(*revivo);
    // The number of counts is fixed by the array in BattleSetup, so it must match before the loop
    // writes by index.
    if (counts.size() != s.kelbo_counts.size()) return invalid("kelbo count");
    for (std::size_t i = 0; i < counts.size(); ++i) {
        auto count = parse_unsigned<std::uint8_t>(counts[i]);
        if (!count) return invalid("kelbo count");
        s.kelbo_counts[i] = *count;
    }

    auto wins = key_line(lines, "wins", kSetupTexts);
    if (!wins) return std::unexpected(wins.error());
    auto w = parse_unsigned<std::uint8_t>(*wins);
    if (!w) return invalid("win count");
    s.wins = *w;

    auto options = read_scheme(lines, "options");
    if (!options) return std::unexpected(options.error());
    s.options = std::move(*options);
    auto weapons = read_scheme(lines, "weapons");
    if (!weapons) return std::unexpected(weapons.error());
    s.weapons = std::move(*weapons);

    auto terrain_line = key_line(lines, "terrain", kSetupTexts);
    if (!terrain_line) return std::unexpected(terrain_line.error());
    auto terrain = read_terrain(*terrain_line);
    if (!terrain) return std::unexpected(terrain.error());
    auto theme = key_line(lines, "terrain-theme", kSetupTexts);
    if (!theme) return std::unexpected(theme.error());
    auto water = key_line(lines, "terrain-water", kSetupTexts);
    if (!water) return std::unexpected(water.error());
    // The theme and water lines are read even when the terrain is empty, but have nowhere to go
    // then.
    if (*terrain) {
        (*terrain)->settings.theme = std::string(*theme);
        (*terrain)->settings.water = std::string(*water);
    }
    s.terrain = std::move(*terrain);

    // Folder names without a terrain, and any further line, fail the comparison.
    if (auto bad = check_canonical(save_play_setup(s), text, kSetupTexts)) return std::unexpected(*bad);
    return s;
}

[[nodiscard]] PreferenceResult<std::optional<BattleSetup>> read_play_setup(const UserFileLocation& at) {
    return read_record(at, kSetupTexts, decode_play_setup);
}

}  // namespace kx::client::desktop
