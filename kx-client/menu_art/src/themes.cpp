// The graphics archive's sheets, one landscape theme's artwork, and the list
// of themes a data folder offers with their water.
#include <algorithm>
#include <array>
#include <map>

#include "kx/assets/asset_source.hpp"
#include "kx/assets/native.hpp"
#include "kx/client/menu_art/sprites.hpp"
#include "kx/formats/archive.hpp"

namespace kx::client::menu_art {

namespace {

// Loads the menu's artwork from archives in the data folder and lists the themes found there.
// GfxArt::load and ThemeArt::load read a file, parse it as a Directory and decode entries by name;
// failure of a required part ends the load, while optional parts are noted in problems, and in
// damaged when the data was there but did not decode. list_themes works from the file index alone
// and pairs a level folder with a water folder, the two names ThemeArt::load takes. kebab turns
// folder names into the keys that connect folders and tables.
struct SpriteRow {
    // True files the sheet under GfxArt::kelbo, false under effects.
    bool kelbo;
    std::string_view stem;
    std::string_view key;
};
// The size is written by hand and has to grow with a new row. Keys must differ within kelbo and
// within effects, because a later sheet replaces an earlier one with the same key.
constexpr std::array<SpriteRow, 21> kGfxSprites{{
    {true, "wbrth1", "idle-breathe"},
    {true, "wblink1", "blink"},
    {true, "wblink2", "blink-2"},
    {true, "wlazy", "idle-lazy"},
    {true, "wscrtch", "idle-scratch"},
    {true, "wtache", "idle-moustache"},
    {true, "wglnce1", "idle-glance"},
    {true, "wolook", "look-over"},
    {true, "wulook", "look-up"},
    {true, "wpeek", "idle-peek"},
    {true, "wwalk", "walk"},
    {true, "wwalku", "walk-up"},
    {true, "wwalkd", "walk-down"},
    {true, "wjump", "jump"},
    {true, "wflydn", "fly-down"},
    {true, "wland1", "land"},
    {false, "circle50", "explosion-50"},
    {false, "circle75", "explosion-75"},
    {false, "smkdrk50", "smoke-dark-50"},
    {false, "cloudl", "cloud-large"},
    {false, "cloudm", "cloud-medium"},
}};

struct ThemeRow {
    std::string_view key;
    std::string_view title;
    std::string_view water;
};
// Keys are written as kebab would produce them, since table_row compares exactly. The water column
// holds keys of the same form. Row order has no effect on the list of themes, which follows the
// sorted level keys.
constexpr std::array<ThemeRow, 15> kThemes{{
    {"cheese", "Cheese", "blue"},
    {"pirate", "Pirate", "blue"},
    {"snow", "Snow", "purple"},
    {"hell", "Hell", "red"},
    {"art", "Art", "purple"},
    {"construction", "Construction", "yellow"},
    {"gulf", "Gulf", "green"},
    {"manhattan", "Manhattan", "blue"},
    {"medieval", "Medieval", "green"},
    {"sports", "Sports", "green"},
    {"time", "Time", "purple"},
    {"forest", "Forest", "green"},
    {"beach", "Beach", "blue"},
    {"desert", "Desert", "yellow"},
    {"farm", "Farm", "green"},
}};

// Theme images that are not decorative objects.
constexpr std::array<std::string_view, 7> kNotObjects{"soil.img",     "grass.img",    "text.img",    "bridge.img",
                                                      "gradient.img", "bridge-l.img", "bridge-r.img"};

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string lower(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(), ascii_lower);
    return out;
}
bool iequals(std::string_view a, std::string_view b) { return a.size() == b.size() && lower(a) == lower(b); }

const ThemeRow* table_row(std::string_view key) {
    const auto it = std::ranges::find(kThemes, key, &ThemeRow::key);
    return it == kThemes.end() ? nullptr : &*it;
}

std::vector<std::string_view> split_path(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // Runs one step past the last character so the final part is stored too. Empty parts are kept:
    // a//b gives three parts, which makes the part count in list_themes strict.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '/' || text[i] == '\\') {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

std::expected<formats::Directory, std::string> parse_archive(const std::vector<std::uint8_t>& bytes,
                                                             std::string_view prefix) {
    auto archive = formats::Directory::parse(bytes);
    if (!archive) return std::unexpected(std::string(prefix) + formats::to_string(archive.error()));
    return std::move(*archive);
}

// A failed optional piece: always a problem, and a damaged member when the
// entry is there but did not decode.
void note_theme_problem(ThemeArt& theme, const formats::Directory& archive, std::string_view file,
                        std::string_view name, std::string problem) {
    if (archive.get(name)) {
        const std::string prefix = std::string(name) + ": ";
        // archive_image and archive_sprite put the name in front; it is cut here because the
        // damage record has its own field for it. "fill.img: bad IMG row" is stored as "bad IMG
        // row".
        const std::string_view text =
            std::string_view(problem).starts_with(prefix) ? std::string_view(problem).substr(prefix.size()) : problem;
        // text can point into problem, so this copy has to come before problem is moved below.
        theme.damaged.push_back({std::string(file), std::string(name), std::string(text)});
    }
    theme.problems.push_back(std::move(problem));
}

void load_objects(const formats::Directory& archive, std::string_view file, ThemeArt& theme) {
    for (const formats::ArchiveEntry& entry : archive.entries()) {
        // Lower case makes the suffix test and the kNotObjects lookup ignore case, and it is also
        // the form the object's name takes.
        const std::string name = lower(entry.name);
        if (!name.ends_with(".img") || std::ranges::find(kNotObjects, name) != kNotObjects.end()) continue;
        auto image = decode_image(entry.payload);
        if (!image) {
            theme.damaged.push_back({std::string(file), name, image.error()});
            theme.problems.push_back(name + ": " + image.error());
            continue;
        }
        // Strips the suffix as often as it occurs: tree.img.img becomes tree.
        std::string stem = name;
        while (stem.ends_with(".img")) stem.resize(stem.size() - 4);
        theme.objects.emplace_back(std::move(stem), std::move(*image));
    }
    // Sorts by name so the order does not depend on the archive's; objects that share a name keep
    // their archive order.
    std::ranges::stable_sort(theme.objects, {}, &std::pair<std::string, Rgba>::first);
}

// Reports through theme instead of returning an error, so a theme whose water fails still loads,
// with the failed water parts left as they were.
void load_water(const assets::AssetSource& source, std::string_view water_dir, ThemeArt& theme) {
    const std::string file = "Data/Water/" + std::string(water_dir) + "/Water.dir";
    auto bytes = read_original_file(source, file);
    if (!bytes) {
        theme.problems.push_back(std::move(bytes.error()));
        return;
    }
    auto archive = formats::Directory::parse(*bytes);
    if (!archive) {
        // The whole archive is refused: the file itself is damaged.
        const std::string text = formats::to_string(archive.error());
        theme.damaged.push_back({file, {}, text});
        theme.problems.push_back("Water.dir: " + text);
        return;
    }
    if (auto layer = archive_sprite(*archive, "layer\\layer.spr", kPlainThemeSprite))
        theme.water_layer = std::move(*layer);
    else
        note_theme_problem(theme, *archive, file, "layer\\layer.spr", std::move(layer.error()));
    if (auto fill = archive_image(*archive, "fill.img"))
        theme.water_fill = std::move(*fill);
    else
        note_theme_problem(theme, *archive, file, "fill.img", std::move(fill.error()));
}

}  // namespace

// Fails when the archive cannot be read or parsed. A sprite that is missing or broken is left out
// of the maps instead, so callers must expect absent keys.
std::expected<GfxArt, std::string> GfxArt::load(const assets::AssetSource& source) {
    auto bytes = read_original_file(source, "Data/Gfx/Gfx.dir");
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    auto archive = parse_archive(*bytes, "Gfx.dir: ");
    if (!archive) return std::unexpected(std::move(archive.error()));
    GfxArt art;
    for (const SpriteRow& row : kGfxSprites) {
        const std::string entry_name = "data\\spr\\" + std::string(row.stem) + ".spr";
        const auto entry = archive->get(entry_name);
        if (!entry) {
            art.problems.push_back(entry_name + " not found");
            continue;
        }
        auto sheet = decode_sprite(entry->payload, kPackedSprite);
        if (!sheet) {
            art.damaged.push_back({"Data/Gfx/Gfx.dir", entry_name, sheet.error()});
            art.problems.push_back(entry_name + ": " + sheet.error());
            continue;
        }
        (row.kelbo ? art.kelbo : art.effects).insert_or_assign(std::string(row.key), std::move(*sheet));
    }
    return art;
}

// damage is optional and is written for an archive that does not parse or a soil image that is
// missing or broken. It stays untouched when the file cannot be read and when the load succeeds,
// so old content in it tells nothing about this call.
std::expected<ThemeArt, std::string> ThemeArt::load(const assets::AssetSource& source, std::string_view level_dir,
                                                    std::string_view water_dir, DamagedArtMember* damage) {
    const std::string file = "Data/LEVEL/" + std::string(level_dir) + "/LEVEL.DIR";
    const auto damaged = [&](std::string member, std::string text) {
        if (damage != nullptr) *damage = {file, std::move(member), std::move(text)};
    };
    auto bytes = read_original_file(source, file);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    auto archive = formats::Directory::parse(*bytes);
    if (!archive) {
        const std::string text = formats::to_string(archive.error());
        damaged({}, text);
        return std::unexpected(std::string(level_dir) + " LEVEL.DIR: " + text);
    }
    auto soil = archive_image(*archive, "soil.img");
    if (!soil) {
        // Without its soil the theme cannot be drawn at all.
        const std::string prefix = "soil.img: ";
        // The two error forms of archive_image are told apart by the prefix: "soil.img: bad IMG
        // row" gives "bad IMG row", while "soil.img not found" has no colon and gives "not found".
        // The error is read here before the next line moves it.
        damaged("soil.img", soil.error().starts_with(prefix) ? soil.error().substr(prefix.size()) : "not found");
        return std::unexpected(std::move(soil.error()));
    }
    ThemeArt theme;
    theme.soil = std::move(*soil);
    const auto optional_image = [&](std::string_view name, std::optional<Rgba>& slot) {
        if (auto image = archive_image(*archive, name))
            slot = std::move(*image);
        else
            note_theme_problem(theme, *archive, file, name, std::move(image.error()));
    };
    const auto optional_sheet = [&](std::string_view name, std::uint8_t kind, std::optional<Sheet>& slot) {
        if (auto sheet = archive_sprite(*archive, name, kind))
            slot = std::move(*sheet);
        else
            note_theme_problem(theme, *archive, file, name, std::move(sheet.error()));
    };
    optional_image("grass.img", theme.grass);
    optional_image("gradient.img", theme.gradient);
    optional_sheet("back.spr", kPlainThemeSprite, theme.back);
    optional_sheet("debris.spr", kUnpackedThemeSprite, theme.debris);
    load_objects(*archive, file, theme);
    load_water(source, water_dir, theme);
    theme.id = kebab(level_dir);
    return theme;
}

std::vector<ThemeChoice> list_themes(const assets::NativeDirectory& index) {
    std::map<std::string, std::string, std::less<>> levels;
    std::map<std::string, std::string, std::less<>> waters;
    for (const auto& [key, entry] : index.entries()) {
        if (entry.is_directory()) continue;
        const auto parts = split_path(entry.text);
        // Exactly four parts are wanted: Data, LEVEL or Water, the folder, the file. Files at
        // another depth are passed over.
        if (parts.size() != 4 || !iequals(parts[0], "Data") || parts[2].empty()) continue;
        const bool level = iequals(parts[1], "LEVEL") && iequals(parts[3], "LEVEL.DIR");
        const bool water = iequals(parts[1], "Water") && iequals(parts[3], "Water.dir");
        // A leading dash keeps a level folder out of the list; water folders have no such rule.
        if (level && parts[2].starts_with('-')) continue;
        // Two folders can share a key, as My Farm and my-farm do; try_emplace keeps the one met
        // first.
        if (level) levels.try_emplace(kebab(parts[2]), parts[2]);
        if (water) waters.try_emplace(kebab(parts[2]), parts[2]);
    }
    std::vector<ThemeChoice> themes;
    for (const auto& [key, dir] : levels) {
        // A name with no ASCII letter or digit gives an empty key and is not listed.
        if (key.empty()) continue;
        ThemeChoice choice;
        choice.key = key;
        const ThemeRow* row = table_row(key);
        choice.title = row ? std::string(row->title) : title_case(dir);
        choice.level_dir = dir;
        const std::string wanted(water_for(key));
        // With no water folder in the index, the wanted key serves as the folder name too, so the
        // choice is still filled in.
        if (waters.empty()) {
            choice.water_key = wanted;
            choice.water_dir = wanted;
        } else {
            // Prefers the wanted water, then blue, then the first key in order. With purple and
            // red on disk, a theme that wants green gets purple. waters is not empty here, so
            // begin() is valid.
            auto it = waters.find(wanted);
            if (it == waters.end()) it = waters.find("blue");
            if (it == waters.end()) it = waters.begin();
            choice.water_key = it->first;
            choice.water_dir = it->second;
        }
        themes.push_back(std::move(choice));
    }
    return themes;
}

// Keeps ASCII letters and digits in lower case, drops apostrophes and turns a run of other
// characters into one dash, with none at either end: "Bob's  Farm 2" becomes "bobs-farm-2".
std::string kebab(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (is_letter(c) || is_digit(c)) {
            out.push_back(ascii_lower(c));
        } else if (c == '\'') {
            continue;
        } else if (static_cast<unsigned char>(c) >= 0x80 && (static_cast<unsigned char>(c) & 0xC0) == 0x80) {
            continue;  // a continuation byte: its character already wrote its dash
        } else if (!out.empty() && out.back() != '-') {
            out.push_back('-');
        }
    }
    while (!out.empty() && out.back() == '-') out.pop_back();
    return out;
}

std::string title_case(std::string_view text) {
    std::string out;
    bool start = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (is_letter(c)) {
            out.push_back(start ? ascii_upper(c) : ascii_lower(c));
            start = false;
        } else if (is_digit(c)) {
            out.push_back(c);
            // A digit also opens the word, so a letter after it stays small: "space-STATION 9B"
            // becomes "Space Station 9b".
            start = false;
        } else if ((static_cast<unsigned char>(c) & 0xC0) == 0x80) {
            continue;  // part of a character that already wrote its space
        } else {
            out.push_back(' ');
            start = true;
        }
    }
    const auto first = out.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    // Separators at either end became spaces and are cut off here; runs inside stay as they are,
    // so a--b keeps two spaces between A and B.
    return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

std::string_view water_for(std::string_view key) {
    const ThemeRow* row = table_row(key);
    // A theme outside the table gets blue, which is also the first fallback in list_themes. The
    // view refers to static text and stays valid.
    return row ? row->water : std::string_view("blue");
}

}  // namespace kx::client::menu_art
