// The sample folder's setup files: option and weapon schemes, the GAME
// record, the two starter teams, the server directory, the 45 missions and
// the frontend's About document.
#include <array>
#include <string>

#include "kx/base/bytes.hpp"
#include "kx/testkit/bank_editor_program.hpp"
#include "kx/testkit/frontend_program.hpp"
#include "kx/testkit/game.hpp"
#include "kx/testkit/internet_directory.hpp"
#include "kx/testkit/legacy_terrain.hpp"
#include "kx/testkit/mission_descriptor.hpp"
#include "kx/testkit/mission_lev.hpp"
#include "kx/testkit/optfile.hpp"
#include "kx/testkit/pe_image.hpp"
#include "kx/testkit/team.hpp"
#include "kx/testkit/wepfile.hpp"

#include "sample_parts.hpp"

namespace kx::testkit::sample {

namespace {

// The frontend's default of each option word, in word order (word 31 only
// in the 135-byte form).
constexpr std::array<std::int32_t, 32> kOptionDefaults{10, 60, 4, 3, 8, -1, 1, 50, 0,  3,  250, 1, 20,  3, 0, 16,
                                                       1,  0,  0, 2, 0, 10, 0, 15, 25, 25, 1,   1, 100, 0, 0, 0};

// The editor's range of each weapon-row word; words without a slider
// (3, 4 and 14) hold 0.
struct WordRange {
    std::int32_t minimum;
    std::int32_t maximum;
};
constexpr std::array<WordRange, 35> kWeaponWordRanges{{
    {0, 10},   {0, 9},   {0, 10},   {0, 0},    {0, 0},    {1, 5},   {1, 50},  {0, 100},  {5, 100},
    {10, 200}, {0, 100}, {0, 2000}, {0, 8000}, {0, 100},  {0, 0},   {1, 10},  {10, 200}, {0, 90},
    {5, 100},  {0, 20},  {5, 100},  {10, 200}, {10, 200}, {5, 200}, {0, 90},  {0, 100},  {50, 200},
    {5, 100},  {5, 200}, {0, 90},   {0, 2500}, {0, 5000}, {1, 8},   {5, 100}, {0, 90},
}};

const std::array<std::string, 8> kRedNames = {"Ada", "Bram", "Cleo", "Dov", "Eli", "Fen", "Gil", "Hana"};
const std::array<std::string, 8> kBlueNames = {"Ivo", "Jun", "Kit", "Lux", "Mo", "Nia", "Oto", "Pia"};

std::vector<std::uint8_t> text_bytes(std::string_view s) { return {s.begin(), s.end()}; }

// A legacy terrain record naming a theme and a water colour, with a
// thumbnail whose lower half is land.
std::vector<std::uint8_t> legacy_terrain(std::uint32_t seed, std::string_view theme, std::string_view water,
                                         std::uint32_t amount, std::uint32_t roughness, std::uint32_t objects) {
    LegacyTerrainFields f;
    f.modes = {1, 0};
    f.generator_words = {seed, 0, amount, roughness, objects};
    f.names = {"", "", "", std::string(theme), std::string(water)};
    f.graphic_flag = 0;
    std::vector<RleRun> runs(5, RleRun{true, 116, {0x00}});
    runs.resize(10, RleRun{true, 116, {0xFF}});
    f.thumbnail = write_rle_thumbnail(runs);
    return write_legacy_terrain(f);
}

}  // namespace

std::vector<std::uint8_t> sample_option_scheme(int variant) {
    std::vector<std::int32_t> words(kOptionDefaults.begin(), kOptionDefaults.end());
    if (variant % 2 == 1) words.pop_back();  // the short, 131-byte form
    words[1] = 30 + 5 * (variant % 7);       // turn time
    return optfile(words);
}

std::vector<std::uint8_t> sample_weapon_scheme(int variant) {
    WepFile scheme;
    for (std::size_t r = 0; r < scheme.rows.size(); ++r)
        for (std::size_t w = 0; w < scheme.rows[r].size(); ++w) {
            // A value in the middle half of the word's range, varied by row.
            const WordRange range = kWeaponWordRanges[w];
            const std::int32_t span = range.maximum - range.minimum;
            const auto step = static_cast<std::int32_t>((r * 7 + w * 3 + static_cast<std::size_t>(variant)) % 64);
            scheme.rows[r][w] = range.minimum + span / 4 + step % (span / 2 + 1);
        }
    // Stock: the first rows plentiful, the rest a few each.
    for (std::size_t r = 0; r < scheme.rows.size(); ++r)
        scheme.rows[r][0] = r < 4 ? 10 : static_cast<std::int32_t>(1 + r % 3);
    return wepfile(scheme);
}

std::vector<std::uint8_t> sample_team_pool() {
    TeamRecordFields red;
    red.team_name = "Red Revivo";
    red.speech_bank = std::string(kSampleSpeechBank);
    red.kelbo_names = kRedNames;
    TeamRecordFields blue;
    blue.team_name = "Blue Revivo";
    blue.speech_bank = std::string(kSampleSpeechBank);
    blue.kelbo_names = kBlueNames;
    return write_team_pool({red, blue});
}

void add_setup_files(Files& files) {
    files.push_back({"Options/Revivo.opt", sample_option_scheme(0)});
    files.push_back({"Weapons/Revivo.wep", sample_weapon_scheme(0)});
    files.push_back({"Teams/KXTEAM.st1", sample_team_pool()});
    files.push_back({"Data/game.dat", game_record()});
    files.push_back({"Teams/Internet.dat", write_internet_directory({{"Sample games", "games.example.org", 0}})});
}

void add_missions(Files& files) {
    for (std::uint32_t n = 1; n <= kSampleMissionCount; ++n) {
        const std::string dir = "Data/Mission/" + std::to_string(n) + "/";
        MissionDescriptorFields d;
        // round, turn, mines, select, artillery, player first, human and
        // computer revivo, their health, secret weapon, booby traps, crates,
        // energy reduction, water rise, oil drums.
        d.values = {10 + n % 20, 30 + 5 * (n % 10), n % 9, n % 2, 0,    1, 1 + n % 4, 1 + (n + 2) % 6, 100, 50 + n, 0,
                    n % 2,       10 * (n % 11),     0,     n % 3, n % 2};
        files.push_back({dir + "MISSION.DAT", text_bytes(write_mission_descriptor(d))});
        files.push_back({dir + "MISSION.OPT", sample_option_scheme(static_cast<int>(n))});
        files.push_back({dir + "MISSION.WEP", sample_weapon_scheme(static_cast<int>(n))});
        TeamRecordFields cpu;
        cpu.team_name = "Mission " + std::to_string(n);
        cpu.speech_bank = std::string(kSampleSpeechBank);
        cpu.kelbo_names = kBlueNames;
        cpu.cpu_word = 1 + (n - 1) % 5;  // computer skill 1 to 5
        files.push_back({dir + "MISSION.ST1", write_team_pool({cpu})});
        const auto theme = kSampleLevelThemes[(n - 1) % kSampleLevelThemes.size()];
        const auto water = kSampleWaterColours[(n - 1) % kSampleWaterColours.size()];
        const auto record = legacy_terrain(1000 + n, theme, water, 40 + n % 50, 20 + n % 60, n % 40);
        files.push_back({dir + "MISSION.LEV", write_mission_lev(record)});
    }
}

void add_frontend(Files& files) {
    const std::string about =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 "
        "{\\b Tarvold sample data}\\par "
        "This folder was generated for trying Tarvold without the original game data. "
        "Its pictures, sounds, teams and missions are simple placeholders made for this project.\\par }";
    files.push_back({"Data/About.rtf", text_bytes(about)});
    // The program file holds the in-match captions as data.
    files.push_back({"davove2.exe", write_pe(caption_program(sample_caption_texts()))});
    // The frontend program holds the menu artwork, texts and dialogs as resources.
    files.push_back({"frontend.exe", frontend_program()});
    // The sound-bank editor program holds its window's picture, dialogs and texts.
    files.push_back({"Data/Wav/VariVedide.exe", bank_editor_program()});
}

}  // namespace kx::testkit::sample
