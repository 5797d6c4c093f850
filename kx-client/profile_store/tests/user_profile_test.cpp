// The play-setup profile's file: byte layouts written here from the record's
// own table (versions 1 to 3), decoded and encoded against them, every
// decoder and field-check refusal, and the shell a profile restores.
#include "kx/client/profile_store/user_profile.hpp"

#include <gtest/gtest.h>

#include "kx/assets/path.hpp"
#include "kx/base/bytes.hpp"
#include "kx/client/shell/shell.hpp"
#include "kx/formats/option_rules.hpp"
#include "kx/testkit/game.hpp"
#include "kx/testkit/team.hpp"
#include "kx/testkit/wepfile.hpp"

namespace kx::client::profile_store {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A profile file built field by field, independently of the encoder.
struct FileLayout {
    // The defaults form a small valid version 3 profile, so a test changes only the field it is
    // about.
    std::uint32_t version = 3;
    // Only the first text, the data folder, is set; the other thirteen are empty strings.
    // layout_of shows which position holds which field.
    std::array<std::string, 14> texts{"/games/d2"};
    std::uint8_t mode = 0;
    std::uint16_t scale = 100;
    // The last choice starts at 1 because 0 is outside its range. The vector can change its
    // length, since versions 1 and 2 store five choice bytes and version 3 stores nine.
    Bytes choices{0, 0, 0, 0, 0, 0, 0, 0, 1};
    std::array<std::int32_t, 6> selection{-1, -1, -1, -1, -1, -1};
    std::array<Bytes, 4> files;  // empty: absent

    // Writes whatever the fields hold without any check, so a test can also build files the
    // encoder would refuse to produce.
    Bytes bytes() const {
        Bytes out{'K', 'X', 'S', 'E', 'T', 'U', 'P', 0};
        base::put_u32le(out, version);
        for (const std::string& t : texts) {
            base::put_u32le(out, static_cast<std::uint32_t>(t.size()));
            out.insert(out.end(), t.begin(), t.end());
        }
        out.push_back(mode);
        base::put_u16le(out, scale);
        // The choices have no length in front of them: a reader must know from the version how
        // many to expect, or all later fields shift.
        out.insert(out.end(), choices.begin(), choices.end());
        // The cast keeps the bit pattern, so -1 is written as FF FF FF FF.
        for (std::int32_t n : selection) base::put_u32le(out, static_cast<std::uint32_t>(n));
        // Version 1 ends after the team selection. Later versions always carry four lengths, with
        // 0 for an absent file.
        if (version >= 2) {
            for (const Bytes& f : files) {
                base::put_u32le(out, static_cast<std::uint32_t>(f.size()));
                out.insert(out.end(), f.begin(), f.end());
            }
        }
        return out;
    }
};

// Two teams make 0 and 1 the team numbers a selection can use.
Bytes team_pool() { return testkit::write_team_pool({{.team_name = "Red"}, {.team_name = "Blue"}}); }
Bytes option_scheme() {
    // The scheme is held in a named variable so that it stays alive while its bytes are copied.
    auto defaults = formats::ImportedOptions::frontend_defaults().value();
    return Bytes(defaults.bytes().begin(), defaults.bytes().end());
}
Bytes weapon_scheme() {
    testkit::WepFile scheme;
    for (auto& row : scheme.rows) row.fill(1);
    return testkit::wepfile(scheme);
}
Bytes game_setup() {
    testkit::GameRecord g;
    const std::string_view land = "Data/land.dat", session = "Data/Session.dat";
    // Each entry pairs an offset with one byte. "Data/land.dat" has 13 characters and fills
    // offsets 3182 to 3194; "Data/Session.dat" has 16 and fills 3231 to 3246.
    for (std::size_t i = 0; i < land.size(); ++i) g.bytes.push_back({3182 + i, static_cast<std::uint8_t>(land[i])});
    for (std::size_t i = 0; i < session.size(); ++i)
        g.bytes.push_back({3231 + i, static_cast<std::uint8_t>(session[i])});
    return testkit::game_record(g);
}

// A valid profile with each kind of content, from which other tests break one field at a time.
// Several values sit on their upper limit: mode 3, first choice 8, seventh choice 6 and last
// choice 5. If it became invalid, the accepted rows of FieldCheck would fail.
UserProfile full_profile() {
    UserProfile p;
    p.data_folder = "/games/d2";
    p.asset_paths = {"Data/Wav/names.wdb", "Data/land.dat", "Data/Gfx/Gfx.dir", "data\\spr\\wwalk.spr", "", ""};
    p.team_pool_source = "Teams/KXTEAM.st1";
    // The leading zeros matter: the file must keep the text "007", while the prepared shell holds
    // the number 7.
    p.seed = "007";
    p.notes = "Näher am Wasser";
    p.extra_text = "Evening";
    p.setup_mode = 3;
    p.scale = 150;
    p.choices = {8, 1, 2, 3, 4, 5, 6, 200, 5};
    p.team_selection = {1, 0, -1, -1, -1, -1};
    p.team_pool = team_pool();
    p.option_scheme = option_scheme();
    p.weapon_scheme = weapon_scheme();
    p.game_setup = game_setup();
    return p;
}

FileLayout layout_of(const UserProfile& p) {
    FileLayout f;
    // The order is that of the file and not of the class. Swapping two entries would make the
    // layout disagree with the encoder.
    f.texts = {p.data_folder,
               p.asset_paths[0],
               p.asset_paths[1],
               p.asset_paths[2],
               p.asset_paths[3],
               p.asset_paths[4],
               p.asset_paths[5],
               p.game_setup_source,
               p.team_pool_source,
               p.option_scheme_source,
               p.weapon_scheme_source,
               p.seed,
               p.notes,
               p.extra_text};
    f.mode = p.setup_mode;
    f.scale = p.scale;
    f.choices.assign(p.choices.begin(), p.choices.end());
    f.selection = p.team_selection;
    // The stored files follow in this order: pool, options, weapons, game setup. An absent one
    // becomes an empty vector and so a length of 0.
    const StoredFile* stored[] = {&p.team_pool, &p.option_scheme, &p.weapon_scheme, &p.game_setup};
    for (std::size_t k = 0; k < 4; ++k) f.files[k] = stored[k]->value_or(Bytes{});
    return f;
}

// Success is turned into a text too, so an input that decodes unexpectedly shows up as a mismatch
// instead of reading an error that is not there.
std::string decode_error(const Bytes& bytes) {
    auto decoded = UserProfile::decode(bytes);
    return decoded ? "(decoded)" : decoded.error();
}

TEST(UserProfile, EncodesTheRecordLayoutAndReadsItBack) {
    const UserProfile p = full_profile();
    auto encoded = UserProfile::encode(p);
    ASSERT_TRUE(encoded) << encoded.error();
    // Comparing with bytes built separately catches a mistake made alike in encoder and decoder,
    // which a round trip alone would miss.
    EXPECT_EQ(*encoded, layout_of(p).bytes());
    auto decoded = UserProfile::decode(*encoded);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(*decoded, p);
    EXPECT_FALSE(decoded->migrated);

    // Stored files of length 0 read back as absent; a bare profile is 122 bytes.
    UserProfile bare;
    bare.data_folder = "/d";
    auto small = UserProfile::encode(bare);
    ASSERT_TRUE(small);
    // The terms are magic and version, fourteen text lengths, the two bytes of "/d", mode, scale,
    // nine choices, six selections of four bytes and four file lengths.
    EXPECT_EQ(small->size(), 12u + 14 * 4 + 2 + 1 + 2 + 9 + 24 + 4 * 4);
    EXPECT_FALSE(UserProfile::decode(*small)->team_pool);
}

TEST(UserProfile, PreparesTheHotseatSetupFromTheStoredFiles) {
    auto s = UserProfile::prepare_shell(full_profile());
    ASSERT_TRUE(s) << s.error();
    EXPECT_EQ(s->page, shell::ShellPage::Setup);
    EXPECT_EQ(s->team_pool, team_pool());
    // The outer parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ((shell::TeamSelectors{1, 0, -1, -1, -1, -1}), s->team_selectors);
    EXPECT_EQ(s->option_bytes, option_scheme());
    EXPECT_EQ(s->weapon_scheme, weapon_scheme());
    EXPECT_TRUE(s->game_imported);
    EXPECT_EQ(s->state.draft.requested_seed, 7u);
    EXPECT_EQ(s->notes, "Näher am Wasser");

    UserProfile broken = full_profile();
    // Three bytes are no complete option scheme. The field check does not look inside stored
    // files, so this error can only come from preparing the shell, and encode must go through that
    // step as well.
    broken.option_scheme = Bytes{'O', 'P', 'T'};
    EXPECT_FALSE(UserProfile::prepare_shell(broken));
    EXPECT_FALSE(UserProfile::encode(broken));  // never written
}

TEST(UserProfile, OlderVersionsAreUpgradedInMemory) {
    FileLayout v1;
    v1.version = 1;
    // Position 8 is the team pool's source. A version 1 file holds only this path and no pool
    // bytes.
    v1.texts[8] = "Teams/KXTEAM.st1";
    v1.choices = {1, 1, 2, 7, 5};
    auto decoded = UserProfile::decode(v1.bytes());
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_TRUE(decoded->migrated);
    // The five old bytes 1, 1, 2, 7, 5 are spread out: the first two keep their places, the last
    // three move to positions 6, 7 and 8, and positions 2 to 5 are filled with 0.
    EXPECT_EQ(decoded->choices, (std::array<std::uint8_t, 9>{1, 1, 0, 0, 0, 0, 2, 7, 5}));
    EXPECT_EQ(decoded->team_pool_source, "Teams/KXTEAM.st1");
    EXPECT_FALSE(decoded->team_pool);

    FileLayout v2 = v1;
    v2.version = 2;
    // Selecting team 1 needs the pool beside it; the selection would be refused without one.
    v2.files[0] = team_pool();
    v2.selection[0] = 1;
    decoded = UserProfile::decode(v2.bytes());
    ASSERT_TRUE(decoded) << decoded.error();
    // Version 2 has the stored files already, so reading it does not set the flag although its
    // choices are five bytes as well.
    EXPECT_FALSE(decoded->migrated);
    EXPECT_EQ(decoded->team_pool, team_pool());

    // The old block has narrower ranges of its own. A first byte of 0 and a third byte of 3 are
    // refused here, though both values would fit their places in version 3. The other two rows use
    // 9 and 6, which are too large in either form.
    for (const Bytes& block :
         {Bytes{0, 1, 1, 0, 1}, Bytes{1, 9, 1, 0, 1}, Bytes{1, 1, 3, 0, 1}, Bytes{1, 1, 1, 0, 6}}) {
        FileLayout bad = v1;
        bad.choices = block;
        EXPECT_EQ(decode_error(bad.bytes()), kInvalidFieldsText);
    }
}

TEST(UserProfile, DecoderRefusals) {
    const Bytes good = FileLayout{}.bytes();
    auto cut = [&](std::size_t n) { return Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)); };
    // Each edit starts from fresh defaults, so rows cannot influence one another.
    auto with = [](auto edit) {
        FileLayout f;
        edit(f);
        return f.bytes();
    };
    Bytes bad_magic = good;
    bad_magic[7] = '!';
    Bytes trailing = good;
    trailing.push_back(0);
    Bytes long_file = good;  // the option scheme's length field, with no bytes behind it
    // The limit is one MiB, and this length is one above it. The expected text shows that the size
    // is judged before the decoder looks for the bytes.
    base::store_u32le(long_file.data() + long_file.size() - 12, 1'048'577);
    Bytes long_text = good;
    long_text[12] = 0x01;  // the data folder's length 0x109: past the file's end
    long_text[13] = 0x01;
    // The two cuts near the end are counted backwards. The four file lengths take 16 bytes, so
    // removing 17 also takes the last byte of the selection, and removing 40 takes the whole
    // selection. The text that is not UTF-8 opens a two-byte character and follows it with a
    // bracket.
    const struct {
        const char* name;
        Bytes bytes;
        std::string_view error;
    } cases[] = {
        {"seven bytes", cut(7), "Saved setup is truncated."},
        {"magic", bad_magic, "Unrecognized saved setup header."},
        {"no version", cut(11), "Saved setup is truncated."},
        {"version 0", with([](FileLayout& f) { f.version = 0; }), "Saved setup uses an unsupported version."},
        {"version 4", with([](FileLayout& f) { f.version = 4; }), "Saved setup uses an unsupported version."},
        {"eleven-byte seed", with([](FileLayout& f) { f.texts[11] = "12345678901"; }),
         "Saved setup has an oversized field."},
        {"long path", with([](FileLayout& f) { f.texts[2] = std::string(4097, 'a'); }),
         "Saved setup has an oversized field."},
        {"text past the end", long_text, "Saved setup is truncated."},
        {"cut in the fixed fields", cut(good.size() - 40), "Saved setup is truncated."},
        {"cut in the selection", cut(good.size() - 17), "Saved setup is truncated."},
        {"not UTF-8", with([](FileLayout& f) { f.texts[12] = "\xC3("; }), "Saved setup text is not UTF-8."},
        {"stored file above 1 MiB", long_file, "Saved setup has an oversized field."},
        {"trailing", trailing, "Saved setup has trailing data."},
    };
    for (const auto& c : cases) EXPECT_EQ(decode_error(c.bytes), c.error) << c.name;
}

TEST(UserProfile, OneMebibyteIsTheLastSizeRead) {
    FileLayout f;
    f.selection[0] = 0;
    // Measured with no stored files; their four length fields are already included, so filling one
    // file adds exactly its own size.
    const std::size_t fixed = f.bytes().size();
    f.files[0] = Bytes(1'048'576 - fixed, 0);  // no whole team records: the pool's own refusal
    const Bytes exact = f.bytes();
    ASSERT_EQ(exact.size(), 1'048'576u);
    // The file is still refused, but for its content. Any error other than the size text proves
    // that the size check let 1,048,576 bytes through.
    const std::string at_limit = decode_error(exact);
    EXPECT_NE(at_limit, "Saved setup exceeds the one-MiB storage limit.");
    EXPECT_NE(at_limit, "(decoded)");
    // One byte more and the size check answers first.
    f.files[0].push_back(0);
    EXPECT_EQ(decode_error(f.bytes()), "Saved setup exceeds the one-MiB storage limit.");
}

TEST(UserProfile, FieldCheck) {
    // Each row changes one thing in the full profile, and the empty error marks an accepted value.
    // The row with a stored file of exactly one MiB exceeds the limit because the other three
    // files count too.
    const struct {
        const char* name;
        void (*edit)(UserProfile&);
        std::string_view error;  // empty: accepted
    } cases[] = {
        {"seed 007", [](UserProfile& p) { p.seed = "007"; }, ""},
        {"seed +7", [](UserProfile& p) { p.seed = "+7"; }, ""},
        {"seed 4294967295", [](UserProfile& p) { p.seed = "4294967295"; }, ""},
        {"seed 4294967296", [](UserProfile& p) { p.seed = "4294967296"; }, "Saved setup has an invalid seed."},
        {"seed -7", [](UserProfile& p) { p.seed = "-7"; }, "Saved setup has an invalid seed."},
        {"lone plus", [](UserProfile& p) { p.seed = "+"; }, "Saved setup has an invalid seed."},
        {"512 characters of notes",
         [](UserProfile& p) {
             // Each "é" takes two bytes, so the notes are 1024 bytes long and pass only if
             // characters are counted.
             p.notes.clear();
             for (int i = 0; i < 512; ++i) p.notes += "é";
         },
         ""},
        {"513 characters of notes", [](UserProfile& p) { p.notes = std::string(513, 'n'); }, kInvalidFieldsText},
        {"no selection, no pool",
         [](UserProfile& p) {
             p.team_pool.reset();
             // The selection has to be cleared with the pool, or the row would test the refusal in
             // the next one.
             p.team_selection.fill(-1);
         },
         ""},
        {"a selection without a pool",
         [](UserProfile& p) {
             p.team_pool.reset();
             // Only the last place is used, so a check that stopped early would miss it.
             p.team_selection = {-1, -1, -1, -1, -1, 0};
         },
         kTeamsWithoutPoolText},
        {"selection -2", [](UserProfile& p) { p.team_selection[3] = -2; }, kInvalidFieldsText},
        {"relative folder", [](UserProfile& p) { p.data_folder = "games/d2"; }, kInvalidFieldsText},
        {"folder with ..", [](UserProfile& p) { p.data_folder = "/games/../d2"; }, kInvalidFieldsText},
        {"folder with ...", [](UserProfile& p) { p.data_folder = "/games/.../d2"; }, ""},
        {"empty folder", [](UserProfile& p) { p.data_folder.clear(); }, kInvalidFieldsText},
        {"zero byte in a path", [](UserProfile& p) { p.asset_paths[0] = std::string("a\0b", 3); }, kInvalidFieldsText},
        {"256-byte entry", [](UserProfile& p) { p.asset_paths[3] = std::string(256, 'e'); }, kInvalidFieldsText},
        {"extra text 256", [](UserProfile& p) { p.extra_text = std::string(256, 'x'); }, kInvalidFieldsText},
        {"mode 4", [](UserProfile& p) { p.setup_mode = 4; }, kInvalidFieldsText},
        {"scale 99", [](UserProfile& p) { p.scale = 99; }, kInvalidFieldsText},
        {"scale 201", [](UserProfile& p) { p.scale = 201; }, kInvalidFieldsText},
        {"choice 9 above 8", [](UserProfile& p) { p.choices[5] = 9; }, kInvalidFieldsText},
        {"choice 7 above 6", [](UserProfile& p) { p.choices[6] = 7; }, kInvalidFieldsText},
        {"last choice 0", [](UserProfile& p) { p.choices[8] = 0; }, kInvalidFieldsText},
        {"stored files above 1 MiB", [](UserProfile& p) { p.game_setup = Bytes(1'048'576, 0); },
         "Saved content exceeds the one-MiB limit."},
        {"parent in a source", [](UserProfile& p) { p.option_scheme_source = "../x.opt"; }, "(the parser's text)"},
    };
    // The wording is taken from the parser at run time; the table holds a marker for it, and a
    // change of that text does not break this test.
    const std::string parser_text = assets::to_string(assets::AssetPath::parse("../x.opt").error());
    for (const auto& c : cases) {
        UserProfile p = full_profile();
        c.edit(p);
        auto ok = UserProfile::validate(p);
        const std::string_view expected = c.error == "(the parser's text)" ? std::string_view(parser_text) : c.error;
        // Acceptance becomes an empty string, so one comparison serves accepted and refused rows
        // alike.
        EXPECT_EQ(ok ? std::string() : ok.error(), expected) << c.name;
    }
}

}  // namespace
}  // namespace kx::client::profile_store
