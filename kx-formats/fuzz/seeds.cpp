// Writes the small seed corpora of the fuzz targets from the test kit's
// writers: one folder per target under the given root. CTest runs it before
// the replays; scripts/fuzz starts its campaigns from the same seeds.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "kx/testkit/bank_names.hpp"
#include "kx/testkit/dir_archive.hpp"
#include "kx/testkit/font_source.hpp"
#include "kx/testkit/game.hpp"
#include "kx/testkit/image.hpp"
#include "kx/testkit/internet_directory.hpp"
#include "kx/testkit/landscape.hpp"
#include "kx/testkit/legacy_terrain.hpp"
#include "kx/testkit/mission_descriptor.hpp"
#include "kx/testkit/mission_lev.hpp"
#include "kx/testkit/mono_bitmap.hpp"
#include "kx/testkit/optfile.hpp"
#include "kx/testkit/seed_corpus.hpp"
#include "kx/testkit/sprite.hpp"
#include "kx/testkit/team.hpp"
#include "kx/testkit/theme_sidecar.hpp"
#include "kx/testkit/theme_sprite.hpp"
#include "kx/testkit/wepfile.hpp"

namespace fs = std::filesystem;
using namespace kx::testkit;

namespace {

// Builds small, fixed example files with the test kit's writers and stores them in one folder per
// fuzz target. This helper supplies the sprite frames; main makes the other records, often putting
// one writer's output inside another, as with images in landscapes and archives. The content has
// no random part, so a changed seed comes from a changed writer or a changed value here.
std::vector<SpriteFramePixels> frames(int count, std::int16_t w, std::int16_t h) {
    std::vector<SpriteFramePixels> out;
    for (int k = 0; k < count; ++k) {
        SpriteFramePixels f{static_cast<std::int16_t>(-w / 2),
                            static_cast<std::int16_t>(-h / 2),
                            static_cast<std::int16_t>(w - w / 2),
                            static_cast<std::int16_t>(h - h / 2),
                            {}};
        for (int i = 0; i < w * h; ++i) f.pixels.push_back(static_cast<std::uint8_t>((i / 3 + k) % 17));
        out.push_back(f);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    // Without a usable root nothing is written and the exit status is 2.
    const auto corpus = seed_corpus_root(argc, argv);
    if (!corpus) return 2;
    const fs::path& root = *corpus;

    const auto img8 = write_image({"pic", 5, 3, true, std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}, {}});
    // Thirteen one-bit pixels take two bytes a row, so four rows need 8 bytes, and each row's
    // second byte has three spare bits.
    const auto img1 = write_image({"mask", 13, 4, false, std::nullopt, std::vector<std::uint8_t>(8, 0xA5)});
    write_seed(root / "image", "eight_bit.img", img8);
    write_seed(root / "image", "one_bit.img", img1);
    // Two records end to end give the image target's prefix loop something to step through.
    auto sequence = img8;
    sequence.insert(sequence.end(), img1.begin(), img1.end());
    write_seed(root / "image", "sequence.img", sequence);

    // Six frames at three to a group make two groups.
    auto packed = packed_sprite(frames(6, 6, 5), 3);
    packed.flags = 3;
    // The box is larger than the 6 × 5 frames.
    packed.box_width = 8;
    packed.box_height = 8;
    write_seed(root / "sprite", "packed80.spr", write_sprite(packed));
    auto packed16 = packed_sprite(frames(2, 4, 4), 1, 16);
    write_seed(root / "sprite", "packed16.spr", write_sprite(packed16));
    write_seed(root / "sprite", "unpacked32.spr", write_sprite(ordinary_theme_sprite(frames(3, 8, 2), 32)));
    write_seed(root / "sprite", "plain.spr", write_sprite(plain_theme_sprite(frames(2, 4, 3), 16)));

    LandscapeSpec lnd;
    lnd.placements0 = {{1, 2}, {3, 4}};
    // The landscape embeds complete image records, byte for byte as written for the image seeds;
    // the mask fills two slots.
    lnd.images[0] = img8;
    lnd.images[1] = img1;
    lnd.images[2] = img1;
    lnd.images[3] = write_image({"", 3, 2, false, std::nullopt, {}});
    lnd.name0 = "Forest";
    lnd.name1 = "Water";
    write_seed(root / "landscape", "small.lnd", write_landscape(lnd));
    write_seed(root / "font_style", "digits.fnt", write_font_source(digit_font()));

    // The last member has no payload, which covers a listed entry of length zero.
    const std::vector<DirMember> members = {{"data/pic.img", img8}, {"readme.txt", {'h', 'i'}}, {"empty", {}}};
    write_seed(root / "archive", "three.dir", write_dir(members));
    // The inner archive is plain payload to the archive target, which doesn't descend into it.
    const std::vector<DirMember> nested = {{"inner.dir", write_dir(members)}};
    write_seed(root / "archive", "nested.dir", write_dir(nested));

    const auto thumbnail_terrain = write_legacy_terrain({});
    LegacyTerrainFields runs;
    // A true item repeats its single byte, a false one carries its bytes in full. The lengths add
    // up to 200 + 4 + 4 × 200 + 156 = 1160.
    runs.thumbnail = write_rle_thumbnail({{true, 200, {0x0F}},
                                          {false, 4, {1, 2, 3, 4}},
                                          {true, 200, {0}},
                                          {true, 200, {0}},
                                          {true, 200, {0}},
                                          {true, 200, {0}},
                                          {true, 156, {0xFF}}});
    write_seed(root / "legacy_terrain", "uniform.bit", thumbnail_terrain);
    write_seed(root / "legacy_terrain", "runs.bit", write_legacy_terrain(runs));
    // A library of five records, here the same one five times.
    write_seed(root / "legacy_terrain", "library.bit",
               write_start_terrain_library(
                   {thumbnail_terrain, thumbnail_terrain, thumbnail_terrain, thumbnail_terrain, thumbnail_terrain}));
    write_seed(root / "mission_lev", "mission.lev", write_mission_lev(thumbnail_terrain));
    // Three bytes follow the compressed stream; the target tries this file under both policies.
    write_seed(root / "mission_lev", "trailing.lev", write_mission_lev(thumbnail_terrain, {.bytes_after_stream = 3}));

    write_seed(root / "game", "default.game", game_record());
    write_seed(root / "game", "stocked.game", game_record({3284, 1280, {{2724, 5}, {2725, 10}, {2800, 0}, {3000, 3}}}));

    TeamRecordFields blue;
    blue.team_name = "Blue";
    // 0x1FF is 511, too large for one byte, so both low bytes of the word are in use.
    blue.cpu_word = 0x1FF;
    write_seed(root / "team", "one.team", write_team_record({}));
    write_seed(root / "team", "pool.team", write_team_pool({{}, blue}));

    std::vector<std::int32_t> words(32, 0);
    // Words run 0, 1, 2, 3, 4, 0 and so on, so neighbours differ and a read shifted by one word
    // shows.
    for (std::size_t i = 0; i < words.size(); ++i) words[i] = static_cast<std::int32_t>(i % 5);
    write_seed(root / "option_rules", "extended.opt", optfile(words));
    // The same words without the last, to reach the shorter form of the file.
    write_seed(root / "option_rules", "short.opt", optfile(std::span(words).first(31)));
    write_seed(root / "schemes", "options.opt", optfile(words));

    WepFile scheme;
    for (std::size_t row = 0; row < scheme.rows.size(); ++row) {
        // Values stay within 0 to 10 and shift by one from row to row: row 3, column 9 gives 12 %
        // 11 = 1.
        for (std::size_t w = 0; w < scheme.rows[row].size(); ++w)
            scheme.rows[row][w] = static_cast<std::int32_t>((row + w) % 11);
    }
    write_seed(root / "weapon_scheme", "scheme.wep", wepfile(scheme));
    write_seed(root / "schemes", "scheme.wep", wepfile(scheme));

    // The second cue has an empty description.
    write_seed(root / "bank_names", "cues.names",
               write_bank_names({{"Hello", "hello.wav", "a greeting"}, {"Ouch", "ouch.wav", ""}}));
    write_seed(root / "internet_directory", "two.dat", write_internet_directory({{}, {"Chat", "chat.example.org", 7}}));
    write_seed(root / "mission_descriptor", "unix.txt", write_mission_descriptor());
    // The same descriptor with CR LF line ends.
    write_seed(root / "mission_descriptor", "dos.txt", write_mission_descriptor({.line_end = "\r\n"}));
    write_seed(root / "mono_bitmap", "bottom_up.bmp", write_mono_bitmap());
    // A width of 33 is one pixel past a 32-bit boundary, so each BMP row needs 5 bytes and is
    // padded to 8. The negative height marks rows stored top down.
    write_seed(root / "mono_bitmap", "top_down.bmp", write_mono_bitmap({.width = 33, .height = -2}));
    write_seed(root / "theme_sidecar", "friction.txt", friction_txt(-12));
    // Of the three components just 12 fits a byte: 300 lies above the range and -1 below.
    write_seed(root / "theme_sidecar", "colour.txt", colour_txt(12, 300, -1));

    write_seed(root / "terrain_code", "canonical.txt", "0123ABCD6432");
    // The lowest signed 32-bit number, whose magnitude has no positive counterpart in that type.
    write_seed(root / "terrain_code", "numeric.txt", "-2147483648");
    write_seed(root / "terrain_code", "typed.txt", "my landscape");
    // Twelve bytes like the canonical seed, but the last two lie outside ASCII.
    write_seed(root / "terrain_code", "high.txt", "0123ABCD64\xB2\xB3");
    // In Windows-1252 these bytes are é, € and Ÿ: one byte each here, two or three in UTF-8.
    write_seed(root / "legacy_text", "latin.txt", "Caf\xE9 \x80 \x9F");
    // Windows-1252 assigns no character to 0x81. The literal is split because a hex escape takes
    // in every hex digit that follows, and b is one.
    write_seed(root / "legacy_text", "undefined.txt",
               "a\x81"
               "b");
    return 0;
}
