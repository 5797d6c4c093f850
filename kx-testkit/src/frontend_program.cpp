// The synthetic frontend program's resources.
#include "kx/testkit/frontend_program.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "kx/testkit/wav.hpp"

#include "sample_parts.hpp"

namespace kx::testkit {
namespace {

struct Size {
    std::uint16_t id, width, height;
};
// The order matters: the position in this table decides the pattern seed of an image, so new
// entries in the middle change the look of those after them.
constexpr std::array<Size, 22> kMenuImages{{
    {227, 638, 454}, {333, 630, 360}, {211, 124, 88}, {218, 124, 88}, {217, 100, 114}, {216, 100, 114},
    {212, 80, 132},  {219, 80, 132},  {270, 121, 57}, {271, 121, 57}, {272, 121, 62},  {273, 121, 62},
    {334, 100, 120}, {335, 100, 120}, {323, 24, 24},  {324, 24, 24},  {248, 630, 360}, {235, 70, 88},
    {236, 70, 88},   {237, 70, 88},   {451, 80, 25},  {452, 80, 25},
}};

// The weapon fields: label ids, numeric unless noted.
constexpr std::array<std::uint16_t, 34> kWeaponLabels{
    5000, 5005, 5010, 5015, 5025, 5030, 5035, 5040, 5045, 5050, 5055, 5060, 5065, 5070, 5075, 5080, 5085,
    5090, 5095, 5100, 5105, 5110, 5115, 5120, 5125, 5130, 5135, 5140, 5145, 5150, 5155, 5160, 5165, 5170};

// Copies each char to one UTF-16 unit, which is right for ASCII text only.
std::u16string ascii16(std::string_view text) { return std::u16string(text.begin(), text.end()); }

// Program text the sample's string tables carry in English, written for this
// project: the captions, hints and messages of the controls the original
// dialogs show, so that the pages read in words with the sample data too.
// Ids left out read as "Label N"; the gaps of each block stay missing.
struct SampleWord {
    std::uint16_t id;
    std::string_view text;
};
// The array size is deduced, so each entry has to name its type. The lookup takes the first match
// and does not need the ids sorted.
constexpr std::array kSampleWords{
    SampleWord{10, "How well the computer plays this team."},
    SampleWord{15, "Computer player"},
    SampleWord{17, "Leave the game"},
    SampleWord{18, "Use these teams"},
    SampleWord{19, "Cancel"},
    SampleWord{31, "Click a team to add it to the match."},
    SampleWord{33, "Team name"},
    SampleWord{34, "Kelbo names"},
    SampleWord{35, "Who plays this team"},
    SampleWord{37, "About each kelbo"},
    SampleWord{39, "Teams in this match"},
    SampleWord{41, "New team"},
    SampleWord{43, "Revivals per team"},
    SampleWord{44, "Victories needed"},
    SampleWord{45, "The teams taking part in this game."},
    SampleWord{46, "Click a team in the match to take it out."},
    SampleWord{48, "Delete this team"},
    SampleWord{100, "Standings so far"},
    SampleWord{101, "Game rules"},
    SampleWord{119, "Tarvold"},
    SampleWord{120, "The teams taking part in the match."},
    SampleWord{121, "Type the game's password."},
    SampleWord{123, "This game needs a password"},
    SampleWord{126, "Teams allowed"},
    SampleWord{127, "Teams for each player"},
    SampleWord{128, "Password"},
    SampleWord{139, "Weapon set"},
    SampleWord{140, "Yes"},
    SampleWord{141, "No"},
    SampleWord{736, "No objects"},
    SampleWord{737, "Most objects"},
    SampleWord{738, "Fill everything"},
    SampleWord{739, "Swap land and air"},
    SampleWord{741, "Brush size"},
    SampleWord{742, "Name (letters, digits and spaces, up to 32)"},
    SampleWord{743, "OK"},
    SampleWord{744, "Back"},
    SampleWord{2020, "Choose every track"},
    SampleWord{2021, "Choose no track"},
    SampleWord{2026, "Effects and speech volume"},
    SampleWord{2028, "Play a sample sound"},
    SampleWord{2031, "Round length"},
    SampleWord{2129, "Picture"},
    SampleWord{2130, "Sound"},
    SampleWord{2131, "Music"},
    SampleWord{2133, "Stop the sound"},
    SampleWord{2140, "Leave the game now?"},
    SampleWord{3512, "Credits"},
};

// Nation names, strings 391 to 440: 392 names nation 0, 391 nation 1 and
// 391 + n every other nation n. Made-up lands, so no real list is copied.
constexpr std::array<std::string_view, 50> kSampleNations{
    "No nation",     "Arvenmark",  "Belloria",  "Cadrany",    "Dunholt",       "Essovia",     "Farrowdale", "Glimmerby",
    "Hestria",       "Ilvany",     "Jorvale",   "Kestmoor",   "Lunaria",       "Marrowick",   "Norrance",   "Oskavia",
    "Pellmount",     "Quillane",   "Rostovar",  "Sallowmere", "Tarnby",        "Umbria Nova", "Valdross",   "Wendmark",
    "Xandry",        "Yarrowfell", "Zelmont",   "Ambervale",  "Brackenholm",   "Corvany",     "Dawnreach",  "Eldmoor",
    "Fenwick Isles", "Graymarch",  "Holloway",  "Ironvale",   "Juniper Coast", "Kelmarsh",    "Larkspur",   "Mistholm",
    "Northwold",     "Orrin",      "Pinecrest", "Queensfold", "Ravenhill",     "Stonebridge", "Thornvale",  "Upland",
    "Verdance",      "Willowmere"};

// The views point into static tables and stay valid. No value means that the caller has to choose
// its own fallback.
std::optional<std::string_view> sample_word(std::uint16_t id) {
    for (const SampleWord& w : kSampleWords)
        if (w.id == id) return w.text;
    if (id == 392) return kSampleNations[0];
    // The first two names are swapped against the plain rule: 392 gives entry 0 and 391 gives
    // entry 1. From 393, which gives entry 2, to 440, which gives entry 49, the index is id - 391.
    if (id >= 391 && id <= 440 && id != 392) return kSampleNations[id == 391 ? 1 : id - 391];
    return std::nullopt;
}

// Blocks whose every fifth entry is left empty, as the game's own tables have
// gaps; the nation blocks hold exactly the names.
constexpr std::array<std::uint16_t, 15> kGappedBlocks{1, 2, 3, 4, 5, 6, 7, 8, 9, 38, 47, 127, 134, 219, 220};
// Block 25 starts at string 24 * 16 = 384 and block 28 ends at 447, which covers the names from
// 391 to 440.
constexpr std::array<std::uint16_t, 4> kNationBlocks{25, 26, 27, 28};

// The base for the special dialogs below. They rely on OK being the first control and Cancel the
// second, since they remove the first and reshape what remains.
DialogSpec plain_dialog(std::uint16_t id, std::uint16_t language) {
    DialogSpec spec;
    spec.caption = ascii16((language == kGermanLangid ? "Dialog " : "Dialogue ") + std::to_string(id));
    DialogControlSpec ok;
    ok.style = 0x50010001;  // visible default push button
    ok.id = 1;
    ok.x = 10;
    ok.y = 70;
    ok.width = 50;
    ok.height = 14;
    ok.control_class = std::uint16_t{0x0080};
    ok.text = language == kGermanLangid ? u"Weiter" : u"OK";
    // Copied after OK is placed, so Cancel takes over its row, size and class; only style, id,
    // column and text differ.
    DialogControlSpec cancel = ok;
    cancel.style = 0x50010000;
    cancel.id = 2;
    cancel.x = 70;
    cancel.text = language == kGermanLangid ? u"Abbrechen" : u"Cancel";
    spec.controls = {ok, cancel};
    return spec;
}

// The home page's frame dialog at the size of the home screen, so that the
// page centres the whole screen; the page places its controls from its own
// table.
DialogSpec home_frame_dialog() {
    DialogSpec spec = plain_dialog(102, 2057);
    spec.width = 424;
    spec.height = 265;
    // An empty control list is still a valid template.
    spec.controls.clear();
    return spec;
}

// The terrain window's Preview (143) and Edit drawing (145) templates at
// the window's own size, holding only the Back button (control 2) where
// the window expects it; the window places the rest from its own table.
DialogSpec terrain_window_dialog(std::uint16_t id) {
    DialogSpec spec = plain_dialog(id, 2057);
    const bool drawing = id == 145;
    spec.width = 405;
    spec.height = drawing ? 237 : 215;
    spec.controls.erase(spec.controls.begin());  // no OK button
    // After the erase the front control is Cancel, still with id 2. Taking the reference earlier
    // would leave it invalid, as erasing shifts the elements.
    DialogControlSpec& back = spec.controls.front();
    back.x = drawing ? 321 : 110;
    back.y = drawing ? 87 : 66;
    back.width = drawing ? 76 : 85;
    back.height = 14;
    return spec;
}

// The team details dialog at its own size, its Cancel where the team page
// expects it; the page places the rest from its own table.
DialogSpec team_details_dialog() {
    DialogSpec spec = plain_dialog(131, 2057);
    spec.width = 321;
    spec.height = 173;
    spec.controls.erase(spec.controls.begin());  // no OK button
    // The control left after the erase, with the id and text plain_dialog gave it.
    DialogControlSpec& cancel = spec.controls.front();
    cancel.x = 130;
    cancel.y = 112;
    cancel.width = 73;
    cancel.height = 18;
    return spec;
}

std::vector<bool> icon_mask(std::uint32_t width, std::uint32_t height) {
    std::vector<bool> mask(std::size_t{width} * height, false);
    // Needs an image of at least one pixel.
    mask[0] = true;  // one transparent corner
    return mask;
}

// The seed sets the green channel and shifts the pattern, so icons made with different small seeds
// can be told apart. Seeds up to 12 keep seed * 20 within a byte.
DibSpec icon_colours(std::uint32_t width, std::uint32_t height, std::uint8_t seed) {
    DibSpec spec;
    spec.width = width;
    spec.height = height;
    spec.bits = 4;
    for (std::uint8_t k = 0; k < 16; ++k)
        spec.palette.push_back({static_cast<std::uint8_t>(k * 16), static_cast<std::uint8_t>(seed * 20),
                                static_cast<std::uint8_t>(255 - k * 16)});
    // Black belongs under the transparent corner: Windows combines the colours with the background
    // there, and black leaves it unchanged.
    spec.palette[0] = {0, 0, 0};
    spec.indices.resize(std::size_t{width} * height);
    // Pixel 0 keeps index 0 to match the mask's corner. The others get 1 to 15: with seed 1, pixel
    // 1 gets 1 + 2 % 15 = 3.
    for (std::size_t k = 1; k < spec.indices.size(); ++k)
        spec.indices[k] = static_cast<std::uint8_t>(1 + (k + seed) % 15);
    return spec;
}

}  // namespace

std::u16string frontend_sample_text(std::uint16_t language, std::uint16_t id) {
    // The menu names its About document in string 3500, as the game's own does.
    if (id == 3500 && language != kGermanLangid) return u"\\About.rtf";
    // German skips the word list, so id 15 reads "Text 15" there and "Computer player" in English.
    // Ids without a word become "Label N".
    if (language != kGermanLangid)
        if (const std::optional<std::string_view> word = sample_word(id)) return ascii16(*word);
    return ascii16((language == kGermanLangid ? "Text " : "Label ") + std::to_string(id));
}

DialogSpec weapon_dialog(std::uint16_t number) {
    DialogSpec spec;
    spec.caption = ascii16("Weapon " + std::to_string(number));
    spec.height = 400;
    std::int16_t y = 4;
    // Each field takes a row 20 units high. Its ids build on the label: label + 1 is the input and
    // label + 2 the readout, which the spacing of at least 5 between labels leaves room for.
    for (std::uint16_t label : kWeaponLabels) {
        // These two fields are check boxes and have no readout, so the dialog holds 32 * 3 + 2 * 2
        // = 100 controls.
        const bool numeric = label != 5015 && label != 5070;
        DialogControlSpec l;
        l.id = label;
        l.x = 4;
        l.y = y;
        l.width = 60;
        l.height = 8;
        l.text = u"";
        // Copied before the input's own values are set, so it starts with the label's position and
        // size.
        DialogControlSpec input = l;
        input.id = static_cast<std::uint16_t>(label + 1);
        input.control_class = std::uint16_t{0x0084};  // scroll bar
        if (numeric) {
            // The scroll bar goes under its label, while the readout stays on the label's line, to
            // its right.
            input.y = static_cast<std::int16_t>(y + 9);
            DialogControlSpec readout = l;
            readout.id = static_cast<std::uint16_t>(label + 2);
            readout.x = 70;
            readout.width = 20;
            spec.controls.insert(spec.controls.end(), {l, input, readout});
        } else {
            input.x = 70;
            input.control_class = std::uint16_t{0x0080};
            input.style = 0x50010003;  // automatic check box
            spec.controls.insert(spec.controls.end(), {l, input});
        }
        y = static_cast<std::int16_t>(y + 20);
    }
    return spec;
}

std::vector<PeResource> frontend_program_resources() { return frontend_program_resources(FrontendSampleOptions{}); }

std::vector<PeResource> frontend_program_resources(const FrontendSampleOptions& options) {
    std::vector<PeResource> out;
    // The type is either a number or a name, so callers write std::uint16_t{2} for a standard type
    // and u"DAT" for a named one. Language 2057 is British English.
    const auto add = [&](std::variant<std::uint16_t, std::u16string> type, std::uint16_t name,
                         std::vector<std::uint8_t> data, std::uint16_t language = 2057) {
        out.push_back({std::move(type), name, language, std::move(data)});
    };
    std::uint8_t seed = 1;
    for (const Size& image : kMenuImages) {
        // Taken before the image can be skipped, so leaving out the terrain bitmap does not change
        // the patterns of the later images.
        const std::uint8_t image_seed = seed++;
        if (image.id == kTerrainWindowBitmapId && !options.terrain_window_bitmap) continue;
        // The pages' backdrop (227) carries black text, the report's red
        // rows and its blue round line: it is pale paper, so all three read.
        add(std::uint16_t{2}, image.id,
            image.id == kTerrainWindowBitmapId ? sample_paper_bitmap(image.width, image.height)
                                               : sample_bitmap(image.width, image.height, image_seed));
    }
    add(u"DAT", 133, sample::sample_weapon_scheme(0));
    // Each id gives another third argument: 2132 gives 300 + 32 * 5 = 460 and 322 gives 410.
    for (std::uint16_t id : {2132, 2134, 2135, 2136, 322})
        add(u"WAVE", id, write_wav(synth_tone(11'025, 60, 300 + id % 100 * 5, 0)));

    // String tables: blocks 1 to 9, 38, 47, 127, 134, 219 and 220 hold the
    // texts the menu asks for; German has the first blocks only. Blocks 25 to
    // 28 hold the English nation names.
    for (std::uint16_t block : kGappedBlocks) {
        for (std::uint16_t language : {std::uint16_t{2057}, kGermanLangid}) {
            // German therefore has strings 0 to 143 only.
            if (language == kGermanLangid && block > 9) continue;
            std::array<std::u16string, 16> entries;
            // Slots 4, 9 and 14 stay empty even if the word list has a text for them. String 3500
            // is slot 12 of block 219 and so is kept.
            for (std::uint16_t i = 0; i < 16; ++i)
                if (i % 5 != 4)
                    entries[i] = frontend_sample_text(language, static_cast<std::uint16_t>((block - 1) * 16 + i));
            add(std::uint16_t{6}, block, write_string_block(entries), language);
        }
    }
    for (std::uint16_t block : kNationBlocks) {
        std::array<std::u16string, 16> entries;
        // Asks sample_word directly, because frontend_sample_text would fill the slots outside 391
        // to 440 with "Label N". Those slots have to stay empty.
        for (std::uint16_t i = 0; i < 16; ++i)
            if (const auto word = sample_word(static_cast<std::uint16_t>((block - 1) * 16 + i)))
                entries[i] = ascii16(*word);
        add(std::uint16_t{6}, block, write_string_block(entries));
    }

    add(std::uint16_t{5}, 200, write_dialog(plain_dialog(200, 2057)));
    // Makes 38 templates, 4900 to 4937. The next number, 4938, is one of the plain dialogs below.
    for (std::uint16_t n = 0; n <= 37; ++n)
        add(std::uint16_t{5}, static_cast<std::uint16_t>(4'900 + n), write_dialog(weapon_dialog(n)));
    for (std::uint16_t id : {2141, 2142, 2144, 2145}) {
        // Both entries share type and number and differ in language alone, which is how a PE file
        // holds translations.
        add(std::uint16_t{5}, id, write_dialog(plain_dialog(id, 2057)));
        add(std::uint16_t{5}, id, write_dialog(plain_dialog(id, kGermanLangid)), kGermanLangid);
    }
    add(std::uint16_t{5}, 102, write_dialog(home_frame_dialog()));
    for (std::uint16_t id : {154, 155, 194, 195, 198, 203, 205,  206, 207, 208, 209, 221, 222, 243,
                             245, 246, 295, 297, 302, 327, 402, 4938, 139, 140, 288, 149, 152})
        add(std::uint16_t{5}, id, write_dialog(plain_dialog(id, 2057)));
    for (std::uint16_t id : {143, 145}) add(std::uint16_t{5}, id, write_dialog(terrain_window_dialog(id)));
    add(std::uint16_t{5}, 131, write_dialog(team_details_dialog()));

    // Editor icons: each group's one 16-colour face of its selected size.
    const std::array<Size, 3> groups{{{143, 16, 16}, {145, 32, 16}, {147, 16, 16}}};
    // One number serves as pattern seed, as the icon's resource number and as the group's
    // reference to it, so it may advance only once the group is written.
    std::uint16_t icon_id = 1;
    for (const Size& g : groups) {
        // Written ahead of the group entry, which has to state its size in bytes.
        std::vector<std::uint8_t> icon = write_icon(icon_colours(g.width, g.height, static_cast<std::uint8_t>(icon_id)),
                                                    icon_mask(g.width, g.height));
        const IconGroupEntry entry{static_cast<std::uint8_t>(g.width),
                                   static_cast<std::uint8_t>(g.height),
                                   16,
                                   0,
                                   1,
                                   4,
                                   static_cast<std::uint32_t>(icon.size()),
                                   icon_id};
        // Numbers are unique per resource type: groups 143 and 145 do not collide with the dialogs
        // of the same numbers.
        add(std::uint16_t{14}, g.id, write_icon_group(std::span(&entry, 1)));
        add(std::uint16_t{3}, icon_id++, std::move(icon));
    }
    DibSpec strip = icon_colours(160, 16, 9);
    // Replaces the generated colour (80, 180, 175) of this entry.
    strip.palette[5] = {255, 0, 255};  // the transparent key
    // Puts the key colour at pixels 0, 7, 14 and so on, besides those where the pattern itself
    // already yields 5.
    for (std::size_t k = 0; k < strip.indices.size(); k += 7) strip.indices[k] = 5;
    add(std::uint16_t{2}, 244, write_dib(strip));

    add(u"DAT", 298, sample_startup_labels("TARVOLD-SAMPLE"));
    const std::array<std::string, 9> names{"Abel", "Bryn", "Cato", "Dora", "Ezra", "Fenn", "Gale", "Hild", "Ivo"};
    // After 4 leading bytes come slots of 17 bytes, so "Bryn" starts at 21. The zero fill ends
    // each name, which may have up to 16 characters.
    std::vector<std::uint8_t> slots(4 + 17 * names.size(), 0);
    slots[0] = static_cast<std::uint8_t>(names.size() + 1);
    for (std::size_t i = 0; i < names.size(); ++i)
        std::copy(names[i].begin(), names[i].end(), slots.begin() + 4 + 17 * i);
    add(u"NAMES", 224, std::move(slots));
    // Seeds from 40 up keep clear of the 1 to 22 used for the table images.
    add(std::uint16_t{2}, 238, sample_bitmap(70, 88, 40));
    add(std::uint16_t{2}, 239, sample_bitmap(70, 88, 41));
    add(std::uint16_t{2}, 290, sample_bitmap(366, 317, 42));
    return out;
}

std::vector<std::uint8_t> sample_startup_labels(std::string_view reserved_code) {
    // 4 leading bytes and 50 labels of 40 bytes, which is 20 characters at two bytes each. Longer
    // text is cut, and shorter text leaves zeros behind it.
    std::vector<std::uint8_t> body(2'004, 0);
    for (std::size_t label = 0; label < 50; ++label) {
        // Label 48, at offset 4 + 48 * 40 = 1924, carries the caller's code instead of a numbered
        // text.
        const std::string text = label == 48 ? std::string(reserved_code) : "Label " + std::to_string(label);
        for (std::size_t k = 0; k < text.size() && k < 20; ++k) {
            // Each character is stored as two bytes that add up to it.
            const auto c = static_cast<std::uint8_t>(text[k]);
            // Halving this way also works for odd codes: 'a' is 97 and becomes 48 and 49.
            body[4 + 40 * label + 2 * k] = static_cast<std::uint8_t>(c / 2);
            body[5 + 40 * label + 2 * k] = static_cast<std::uint8_t>(c - c / 2);
        }
    }
    return body;
}

// The short overloads lead to the one with a span, which adds the sample CD titles; the last
// overload does the packing.
std::vector<std::uint8_t> frontend_program() { return frontend_program(frontend_program_resources()); }
std::vector<std::uint8_t> frontend_program(const FrontendSampleOptions& options) {
    return frontend_program(frontend_program_resources(options));
}

std::vector<std::string> frontend_sample_cd_titles() { return {"Opening Salvo", "Crater Waltz", "Long Fuse"}; }

std::vector<std::uint8_t> frontend_program(std::span<const PeResource> resources) {
    std::vector<std::vector<std::uint8_t>> strings;
    for (const std::string& title : frontend_sample_cd_titles()) {
        strings.emplace_back(title.begin(), title.end());
        // The packing step copies the strings as they are, so the terminator has to be added here.
        strings.back().push_back(0);
    }
    return frontend_program(resources, strings);
}

// Passing no strings leaves the string section out, while an empty list still creates it with a
// table of zeros.
std::vector<std::uint8_t> frontend_program(std::span<const PeResource> resources,
                                           const std::optional<std::vector<std::vector<std::uint8_t>>>& strings,
                                           std::uint32_t image_base) {
    PeSpec spec = resource_program(resources, 0x200000);
    std::vector<std::uint8_t> units(0x100, 0);
    const std::array<std::uint8_t, 8> buffer{'p', 'x', 0, 0, 'm', 0, 0, 0};
    std::copy(buffer.begin(), buffer.end(), units.begin() + 0x40);
    // The file position right after the resources, rounded up below to the next 512 bytes: 0x1234
    // becomes 0x1400.
    const std::uint32_t after = spec.sections[0].raw_pointer + spec.sections[0].raw_size;
    spec.sections.push_back({0x118400, 0x100, (after + 0x1FF) & ~0x1FFu, std::move(units)});
    if (strings) {
        constexpr std::uint32_t kSectionVa = 0x116200;
        constexpr std::uint32_t kTable = 0x80;
        std::vector<std::uint8_t> raw(0x100, 0);
        for (std::size_t k = 0; k < strings->size(); ++k) {
            // The pointers are absolute addresses, so they include the image base. The first
            // string lies at offset 0x100 of the section; "Opening Salvo" takes 14 bytes, which
            // puts the second at 0x10E.
            const std::uint32_t address = image_base + kSectionVa + static_cast<std::uint32_t>(raw.size());
            // Little-endian pointers fill the space from 0x80 up to the first string at 0x100,
            // which has room for 32 of them.
            for (std::size_t b = 0; b < 4; ++b) raw[kTable + 4 * k + b] = static_cast<std::uint8_t>(address >> (8 * b));
            raw.insert(raw.end(), (*strings)[k].begin(), (*strings)[k].end());
        }
        raw.resize((raw.size() + 0x1FF) & ~std::size_t{0x1FF}, 0);
        // Read before raw is moved into the section.
        const std::uint32_t size = static_cast<std::uint32_t>(raw.size());
        // The section before it holds 0x100 bytes and so fits into one 512-byte file block.
        spec.sections.push_back({kSectionVa, size, spec.sections.back().raw_pointer + 0x200, std::move(raw)});
    }
    // Must be the same base that went into the string pointers, or they would point outside the
    // section.
    spec.image_base = image_base;
    // Section 0 is still the resource section, since the others were appended. Its size is rounded
    // up to whole 4096-byte pages: 0x1234 gives an image size of 0x202000.
    spec.size_of_image = 0x200000 + ((spec.sections[0].raw_size + 0xFFF) & ~0xFFFu);
    return write_pe(spec);
}

}  // namespace kx::testkit
