/*
 * Checks the text record that stores a battle setup, and the pattern that names music files. A
 * setup is written to one fixed text form and read back; the reader accepts only that exact form,
 * so each setup has a single valid text. One shared full setup supplies the good value, and the
 * refusal tests change one thing in it at a time and expect a particular sentence. The storage
 * test carries the same record through a file, and the music test turns patterns and track numbers
 * into paths.
 */
#include "kx/client/setup/play_setup_record.hpp"

#include <string>

#include <gtest/gtest.h>

#include "kx/client/cue_audio/music_pattern.hpp"
#include "kx/testkit/temp_dir.hpp"

namespace kx::client::desktop {
namespace {

// Views the characters as bytes without copying them, so the text must outlive the use of the
// span.
std::span<const std::uint8_t> bytes_of(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Returns the reader's sentence, or an empty string when the text was accepted, so a wrongly
// accepted text shows up as a mismatch in the comparison.
std::string rejection(std::string_view text) {
    auto r = decode_play_setup(bytes_of(text));
    return r ? std::string() : r.error().text;
}

// A valid setup that fills every part of the record and touches many limits: the largest 64-bit
// team number, a count of 8, 9 wins, the largest 32-bit shape and an amount of 100. The options
// carry a file name and the weapons none, which covers both forms.
BattleSetup full_setup() {
    BattleSetup s;
    s.teams = {7, 18446744073709551615ull, 3};
    s.kelbo_counts = {4, 4, 8, 0, 1, 2};
    s.wins = 9;
    s.options = SavedScheme{{0x4f, 0x50, 0x00, 0xff}, std::string("User/Options/Pro.opt")};
    s.weapons = SavedScheme{{0x01}, std::nullopt};
    SetupTerrain t;
    t.settings.theme = "Data/Level/Cheese";
    t.settings.water = "Data/Water/Purple";
    t.settings.shape = 4294967295u;
    t.settings.cavern = true;
    t.settings.object_code = 123;
    t.settings.object_amount = 100;
    t.settings.roughness_first = 0;
    t.settings.roughness_second = 55;
    t.settings.border = 1;
    t.preference = 2;
    s.terrain = t;
    return s;
}

// Every key is written even when it has no value, and the last line ends with a newline. An empty
// value stands for an absent scheme, file name or terrain.
constexpr std::string_view kEmptySetup =
    "tarvold-play-setup\nversion=1\nteams=\nrevivo=0,0,0,0,0,0\nwins=1\noptions-file=\noptions=\n"
    "weapons-file=\nweapons=\nterrain=\nterrain-theme=\nterrain-water=\n";

TEST(PlaySetupRecord, CanonicalRoundTrips) {
    EXPECT_EQ(save_play_setup(BattleSetup{}).value(), kEmptySetup);
    EXPECT_EQ(decode_play_setup(bytes_of(kEmptySetup)).value(), BattleSetup{});

    const std::string text = save_play_setup(full_setup()).value();
    // Scheme bytes become two lower-case hexadecimal digits each. The terrain line holds shape,
    // cavern or open, object code, amount, both roughness values, border and preference, in that
    // order.
    EXPECT_EQ(text,
              "tarvold-play-setup\nversion=1\nteams=7,18446744073709551615,3\nrevivo=4,4,8,0,1,2\nwins=9\n"
              "options-file=User/Options/Pro.opt\noptions=4f5000ff\nweapons-file=\nweapons=01\n"
              "terrain=4294967295,cavern,123,100,0,55,1,2\nterrain-theme=Data/Level/Cheese\n"
              "terrain-water=Data/Water/Purple\n");
    EXPECT_EQ(decode_play_setup(bytes_of(text)).value(), full_setup());

    // The two terrain values with a second spelling: a landscape without a cavern is written as
    // "open", and a missing preference as "-", which keeps it apart from a preference of 0.
    BattleSetup open = full_setup();
    open.terrain->preference.reset();
    open.terrain->settings.cavern = false;
    std::string open_text = save_play_setup(open).value();
    EXPECT_NE(open_text.find("terrain=4294967295,open,123,100,0,55,1,-\n"), std::string::npos);
    EXPECT_EQ(decode_play_setup(bytes_of(open_text)).value(), open);
}

TEST(PlaySetupRecord, WriterRefusals) {
    struct Case {
        std::function<void(BattleSetup&)> change;
        std::string sentence;
    };
    // Most cases sit one step past a limit: seven teams, a count of 9, wins of 0 and 10, 8193
    // scheme bytes, an amount of 101, a preference of 3. Commas and line breaks separate values in
    // the record, so file names may not contain them. The terrain line has no place for the
    // drawing mode, so a setup with it on is refused rather than saved without it.
    const Case cases[] = {
        {[](BattleSetup& s) { s.teams = {1, 2, 3, 4, 5, 6, 7}; }, "Battle setup holds an invalid team choice."},
        {[](BattleSetup& s) { s.teams = {0}; }, "Battle setup holds an invalid team choice."},
        {[](BattleSetup& s) { s.kelbo_counts[5] = 9; }, "Battle setup holds an invalid team choice."},
        {[](BattleSetup& s) { s.wins = 0; }, "Battle setup holds an invalid team choice."},
        {[](BattleSetup& s) { s.wins = 10; }, "Battle setup holds an invalid team choice."},
        {[](BattleSetup& s) { s.options->bytes.clear(); }, "Battle setup holds an invalid scheme."},
        {[](BattleSetup& s) { s.weapons->bytes.assign(8193, 1); }, "Battle setup holds an invalid scheme."},
        {[](BattleSetup& s) { s.options->file = "Pro,1.opt"; }, "Battle setup holds an invalid file name."},
        {[](BattleSetup& s) { s.options->file = "Pro\n.opt"; }, "Battle setup holds an invalid file name."},
        {[](BattleSetup& s) { s.options->file = "/abs.opt"; }, "Battle setup holds an invalid file name."},
        {[](BattleSetup& s) { s.options->file = ""; }, "Battle setup holds an invalid file name."},
        {[](BattleSetup& s) { s.terrain->settings.object_amount = 101; },
         "Terrain amount and roughness must be between 0 and 100."},
        {[](BattleSetup& s) { s.terrain->settings.water = ""; },
         "Choose a theme and water directory of at most 255 bytes."},
        {[](BattleSetup& s) { s.terrain->settings.drawing_mode = true; }, "Battle setup holds an invalid landscape."},
        {[](BattleSetup& s) { s.terrain->preference = 3; }, "Battle setup holds an invalid landscape."},
        {[](BattleSetup& s) { s.terrain->settings.theme = "Data/Level/A,B"; },
         "Battle setup holds an invalid file name."},
        // Two full schemes alone take 32768 hexadecimal digits.
        {[](BattleSetup& s) {
             // The keys and other values push the text past 32768 bytes. The single 8193-byte
             // scheme above takes only 16386 digits, stays below that limit and so fails as a
             // scheme instead.
             s.options->bytes.assign(8192, 0xab);
             s.weapons->bytes.assign(8192, 0xcd);
         },
         "Battle setup exceeds its size limit."},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh full setup, so one change cannot hide behind another.
        BattleSetup s = full_setup();
        c.change(s);
        auto r = save_play_setup(s);
        ASSERT_FALSE(r) << c.sentence;
        EXPECT_EQ(r.error().text, c.sentence);
    }
}

TEST(PlaySetupRecord, BadTexts) {
    const std::string good = save_play_setup(full_setup()).value();
    // Returns the good text with the first match of a part replaced. The check reports a part that
    // no longer occurs in the record, a case in which the replace call below it would throw.
    auto replace = [&](std::string_view from, std::string_view to) {
        std::string t = good;
        std::size_t at = t.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return t.replace(at, from.size(), to);
    };
    // A value that cannot be read and a value that breaks a rule get different sentences: a count
    // of 256 does not fit a byte and is an invalid count, while 9 can be read and is an invalid
    // team choice. Texts such as "wins=09" or "+7" carry usable numbers but are not what the
    // writer produces, so they fail as noncanonical. The last case gives a water directory
    // although there is no terrain.
    const std::pair<std::string, std::string> cases[] = {
        {good + std::string(32769 - good.size(), 'x'), "Battle setup exceeds its size limit."},
        {replace("Cheese", "Ch\xff"), "Battle setup is not UTF-8."},
        {replace("version=1", "version=2"), "Battle setup has an invalid version or record layout."},
        {replace("wins=9\n", ""), "Battle setup lacks wins."},
        {replace("weapons-file=", "weapon-file="), "Battle setup lacks weapons-file."},
        {replace("terrain-water=Data/Water/Purple\n", ""), "Battle setup lacks terrain-water."},
        {replace("teams=7,", "teams=seven,"), "Battle setup holds an invalid team."},
        {replace("teams=7,", "teams=,"), "Battle setup holds an invalid team."},
        {replace("revivo=4,4,8,0,1,2", "revivo=4,4,8,0,1"), "Battle setup holds an invalid kelbo count."},
        {replace("revivo=4,4,8,0,1,2", "revivo=4,4,8,0,1,256"), "Battle setup holds an invalid kelbo count."},
        {replace("wins=9", "wins=x"), "Battle setup holds an invalid win count."},
        {replace("options=4f5000ff", "options=4f5000f"), "Battle setup holds an invalid scheme."},
        {replace("options=4f5000ff", "options=4F5000FF"), "Battle setup holds an invalid scheme."},
        {replace("options=4f5000ff", "options=" + std::string(16386, 'a')), "Battle setup holds an invalid scheme."},
        {replace(",cavern,", ",caverns,"), "Battle setup holds an invalid landscape."},
        {replace(",55,1,2\n", ",55,1\n"), "Battle setup holds an invalid landscape."},
        {replace(",55,1,2\n", ",55,1,x\n"), "Battle setup holds an invalid landscape."},
        {replace("revivo=4,4,8", "revivo=4,4,9"), "Battle setup holds an invalid team choice."},
        {replace("teams=7,", "teams=0,"), "Battle setup holds an invalid team choice."},
        {replace("wins=9", "wins=0"), "Battle setup holds an invalid team choice."},
        {replace(",55,1,2\n", ",55,1,3\n"), "Battle setup holds an invalid landscape."},
        {replace("cavern,123,100", "cavern,123,101"), "Terrain amount and roughness must be between 0 and 100."},
        {replace("options-file=User/Options/Pro.opt", "options-file=a//b"), "Battle setup holds an invalid file name."},
        {replace("wins=9", "wins=09"), "Battle setup has a noncanonical record layout."},
        {replace("teams=7,", "teams=+7,"), "Battle setup has a noncanonical record layout."},
        {good.substr(0, good.size() - 1), "Battle setup has a noncanonical record layout."},
        {good + "extra=1\n", "Battle setup has a noncanonical record layout."},
        {std::string(kEmptySetup.substr(0, kEmptySetup.size() - 1)) + "Data/Water/Purple\n",
         "Battle setup has a noncanonical record layout."},
    };
    // The shown text is cut to 200 characters because the first case alone is 32769 bytes long.
    for (const auto& [text, sentence] : cases) EXPECT_EQ(rejection(text), sentence) << text.substr(0, 200);
}

TEST(PlaySetupRecord, FileOfAnyBoundReportsTheRecordsOwnSentence) {
    testkit::TempDir dir;
    auto at = user_storage_file(dir.path(), kPlaySetupFile).value();
    // A file that does not exist is a successful read with no setup in it, which callers must keep
    // apart from a damaged file.
    EXPECT_EQ(read_play_setup(at).value(), std::nullopt);
    ASSERT_TRUE(write_user_file(at, save_play_setup(full_setup()).value()));
    EXPECT_EQ(read_play_setup(at).value(), full_setup());
    // This overwrites the file saved above, one byte past the limit. The storage layer must let it
    // through to the record reader, whose sentence is the one expected.
    dir.write("play-setup-v1.conf", std::string(32769, 'x'));
    EXPECT_EQ(read_play_setup(at).error().text, "Battle setup exceeds its size limit.");
}

TEST(MusicPattern, ResolvesTracksAndRefusesBadPatterns) {
    // {NN} pads the number to two digits and {N} writes it plainly, so track 5 gives "5-05" in the
    // mixed pattern. The file ending may be in upper case and is kept, and a backslash becomes a
    // slash.
    EXPECT_EQ(resolve_music_pattern(kDefaultMusicPattern, 3).value().text(), "music/Track03.ogg");
    EXPECT_EQ(resolve_music_pattern(kDefaultMusicPattern, 12).value().text(), "music/Track12.ogg");
    EXPECT_EQ(resolve_music_pattern("cd/{N}-{NN}.WAV", 5).value().text(), "cd/5-05.WAV");
    EXPECT_EQ(resolve_music_pattern("a\\{N}.flac", 200).value().text(), "a/200.flac");

    // Loading checks the saved pattern but returns it unchanged; the track number is filled in
    // only when a track is resolved.
    EXPECT_EQ(load_music_pattern(bytes_of("x/{NN}.flac")).value(), "x/{NN}.flac");
    const std::pair<std::string, std::string> cases[] = {
        {"music/Track.ogg",
         "The music file pattern needs {NN} or {N} for the track number. The default music files are used."},
        {"music/Track{NN}.mp3", "Music files must be .flac, .ogg or .wav. The default music files are used."},
        {"{N}.ogg\xff", "Saved music file pattern is not UTF-8. The default music files are used."},
    };
    // A refused pattern comes back as an error whose text tells the player that the default files
    // are used instead.
    for (const auto& [pattern, notice] : cases) EXPECT_EQ(load_music_pattern(bytes_of(pattern)).error(), notice);
    auto absolute = load_music_pattern(bytes_of("/music/{NN}.ogg"));
    ASSERT_FALSE(absolute);
    // The path in the message contains 02, so the pattern is checked by filling in a track number
    // and testing the resulting path. Only the beginning is compared, which leaves the rest of the
    // sentence open.
    EXPECT_TRUE(
        absolute.error().starts_with("Invalid music file path: Invalid asset path \"/music/02.ogg\": Absolute."))
        << absolute.error();
}

}  // namespace
}  // namespace kx::client::desktop
