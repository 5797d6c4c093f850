/*
 * Exercises the saved text records for the window, menu, comfort, display and data folder choices,
 * first as text and then through real files. Each record is encoded, decoded and compared, then
 * fed a table of damaged texts with the exact sentence expected for each. A text that can be read
 * but is not what the encoder would write is refused as noncanonical. The file tests at the end
 * use a temporary folder and check that a refused save leaves the earlier values alone.
 */
#include "kx/client/preferences/preferences.hpp"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kx/client/preferences/data_folder_record.hpp"
#include "kx/testkit/temp_dir.hpp"

namespace kx::client::desktop {
namespace {

std::span<const std::uint8_t> byte_view(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Runs a decoder over text and gives the rejection sentence, or "" when accepted.
template <typename Decode>
std::string rejection(Decode decode, std::string_view text) {
    auto r = decode(byte_view(text));
    return r ? std::string() : r.error().text;
}

// Puts a carriage return before every newline, so "a\nb\n" becomes "a\r\nb\r\n". The tests use it
// to show that a record rewritten with such line ends is refused although its values are
// unchanged.
std::string crlf(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// A damaged record text and the exact sentence its decoder must answer with.
struct BadText {
    std::string text;
    std::string sentence;
};

// The exact text saved for a default WindowPreferences; the damaged cases below are cut from it or
// extend it.
constexpr std::string_view kWindowDefault = "tarvold-window\nversion=1\nwidth=1280\nheight=800\nmaximized=0\n";

// check_window_size both tests the bounds and returns the record text, so its success value is
// what gets written to disk. The loop includes 480 by 360 and 16384 by 16384, as both limits are
// inclusive; 479 and 16385 lie one step outside.
TEST(WindowRecord, CanonicalRoundTrip) {
    EXPECT_EQ(check_window_size(WindowPreferences{}).value(), kWindowDefault);
    for (WindowPreferences v : {WindowPreferences{}, WindowPreferences{1600, 900, true},
                                WindowPreferences{480, 360, false}, WindowPreferences{16384, 16384, true}}) {
        std::string text = check_window_size(v).value();
        EXPECT_EQ(decode_window_preferences(byte_view(text)).value(), v) << text;
    }
    EXPECT_EQ(check_window_size({479, 800, false}).error().text, "Window size must be 480..=16384 by 360..=16384.");
    EXPECT_EQ(check_window_size({1280, 16385, false}).error().text, "Window size must be 480..=16384 by 360..=16384.");
}

TEST(WindowRecord, BadTexts) {
    const std::string head = "tarvold-window\nversion=1\n";
    // The padding brings the first text to 97 bytes, one over the limit. Width 4294967296 is one
    // more than 32 bits can hold and fails as a number, while 479 reads well and fails the bounds.
    // "+1280" and "01280" pass both of those checks, but the encoder would write "1280", so they
    // are noncanonical, as is a record without its final newline.
    const BadText cases[] = {
        {std::string(kWindowDefault) + std::string(97 - kWindowDefault.size(), 'x'),
         "Window preferences exceed 96 bytes."},
        {head + "width=12\xff\n", "Window preferences are not UTF-8."},
        {"tarvold-window\nversion=2\nwidth=1280\nheight=800\nmaximized=0\n",
         "Window preferences have an invalid version or record layout."},
        {"tarvold-menu\nversion=1\n", "Window preferences have an invalid version or record layout."},
        {head + "height=800\nwidth=1280\nmaximized=0\n", "Window preferences lack width."},
        {head + "width=1280\n", "Window preferences lack height."},
        {head + "width=1280\nheight=800\nmaximised=0\n", "Window preferences lack maximized."},
        {head + "width=-1280\nheight=800\nmaximized=0\n", "Window preferences hold an invalid width."},
        {head + "width=4294967296\nheight=800\nmaximized=0\n", "Window preferences hold an invalid width."},
        {head + "width=1280\nheight=eight\nmaximized=0\n", "Window preferences hold an invalid height."},
        {head + "width=1280\nheight=800\nmaximized=yes\n", "Window preferences hold an invalid maximized flag."},
        {std::string(kWindowDefault) + "extra=1\n", "Window preferences hold an unknown field."},
        {head + "width=100\nheight=800\nmaximized=0\n", "Window size must be 480..=16384 by 360..=16384."},
        {head + "width=479\nheight=800\nmaximized=0\n", "Window size must be 480..=16384 by 360..=16384."},
        {head + "width=+1280\nheight=800\nmaximized=0\n", "Window preferences have a noncanonical record layout."},
        {head + "width=01280\nheight=800\nmaximized=0\n", "Window preferences have a noncanonical record layout."},
        {std::string(kWindowDefault.substr(0, kWindowDefault.size() - 1)),
         "Window preferences have a noncanonical record layout."},
        {crlf(kWindowDefault), "Window preferences have a noncanonical record layout."},
    };
    for (const BadText& c : cases) EXPECT_EQ(rejection(decode_window_preferences, c.text), c.sentence) << c.text;
}

// The titles, updates and onboarded lines are written only when their value differs from the
// default, so the default text ends at classic.
TEST(MenuRecord, CanonicalRoundTripAndOptionalLines) {
    EXPECT_EQ(save_menu_record(MenuPreferences{}).value(),
              "tarvold-menu\nversion=1\nsize=100\nlive=1\nfullscreen=0\ncensor=1\nrumble=1\nclassic=0\n");
    // Each optional line is present here. The required lines take 80 bytes and the optional ones
    // 36, which makes 116 and stays under the 128-byte limit. Check this sum again when adding a
    // field.
    MenuPreferences longest{150, TitleFont::System, false, false, false, false, false, false, true};
    EXPECT_EQ(save_menu_record(longest).value().size(), 116u);
    for (MenuPreferences v : {MenuPreferences{}, longest, MenuPreferences{90, TitleFont::Game},
                              MenuPreferences{110, TitleFont::Automatic, true, true, true, true, true, false, false}}) {
        std::string text = save_menu_record(v).value();
        EXPECT_EQ(decode_menu_preferences(byte_view(text)).value(), v) << text;
    }
    // Only the five listed sizes are valid; 95 lies between two of them and is refused, not
    // rounded.
    EXPECT_EQ(save_menu_record({95}).error().text, "Menu size must be 90, 100, 110, 125 or 150%.");
}

TEST(MenuRecord, BadTexts) {
    // Holds every required line, so a case can append just the optional lines it wants to test.
    const std::string fixed =
        "tarvold-menu\nversion=1\nsize=100\nlive=1\nfullscreen=0\ncensor=1\nrumble=1\nclassic=0\n";
    auto with_size = [](std::string_view size) {
        return "tarvold-menu\nversion=1\nsize=" + std::string(size) +
               "\nlive=1\nfullscreen=0\ncensor=1\nrumble=1\nclassic=0\n";
    };
    // The first text is 80 + 36 + 13 = 129 bytes, one over the limit. "updates=1" and
    // "onboarded=0" are refused because those values are expressed by leaving the line out.
    // Optional lines must also keep their order and appear once. Size 65536 fails as a number, and
    // 95 reads as a number but is not on the list of sizes.
    const BadText cases[] = {
        {fixed + "titles=system\nupdates=0\nonboarded=1\n" + std::string(13, '#'),
         "Menu preferences exceed 128 bytes."},
        {"tarvold-menu\nversion=1\nsize=1\xc0\x80\n", "Menu preferences are not UTF-8."},
        {"tarvold-menu\nversion=one\n", "Menu preferences have an invalid version or record layout."},
        {"tarvold-menu\nversion=1\nsize=100\nlive=1\n", "Menu preferences lack fullscreen."},
        {with_size("big"), "Menu preferences hold an invalid menu size."},
        {with_size("65536"), "Menu preferences hold an invalid menu size."},
        {"tarvold-menu\nversion=1\nsize=100\nlive=2\nfullscreen=0\ncensor=1\nrumble=1\nclassic=0\n",
         "Menu preferences hold an invalid choice."},
        {fixed + "titles=auto\n", "Menu preferences hold an invalid title font."},
        {fixed + "updates=1\n", "Menu preferences hold an unknown choice."},
        {fixed + "onboarded=0\n", "Menu preferences hold an unknown choice."},
        {fixed + "onboarded=1\nupdates=0\n", "Menu preferences hold an unknown choice."},
        {fixed + "titles=game\ntitles=game\n", "Menu preferences hold an unknown choice."},
        {fixed + "colour=red\n", "Menu preferences hold an unknown choice."},
        {with_size("95"), "Menu size must be 90, 100, 110, 125 or 150%."},
        {with_size("0100"), "Menu preferences have a noncanonical record layout."},
        {with_size("+100"), "Menu preferences have a noncanonical record layout."},
        {crlf(fixed + "titles=game\n"), "Menu preferences have a noncanonical record layout."},
    };
    for (const BadText& c : cases) EXPECT_EQ(rejection(decode_menu_preferences, c.text), c.sentence) << c.text;
    // Optional lines are independent of one another: updates may be missing between the other two.
    // The empty string means accepted.
    EXPECT_EQ(rejection(decode_menu_preferences, fixed + "titles=system\nonboarded=1\n"), "");
}

TEST(ComfortRecord, CanonicalRoundTripAndRevisions) {
    ComfortPreferences defaults;
    EXPECT_EQ(save_comfort_record(defaults).value(),
              "kx-comfort\nversion=1\nmotion=0\nflashing=0\ncaptions=0\nsmooth=1\nfollow=1\ncontrast=0\ntext=100\n");
    // Each choice is set to something other than its default, so a field lost on the way through
    // the text would show.
    ComfortPreferences changed{1, 200, true, true, true, false, false, true};
    auto decoded = decode_comfort_preferences(byte_view(save_comfort_record(changed).value())).value();
    // The record text has no revision line, so the decoded value is compared by its choices alone.
    EXPECT_TRUE(decoded.same_choices(changed));

    // The revision offered by the caller, 99, is ignored. Equal choices keep the current 7, and a
    // changed text size moves it to 8. An invalid size is refused before a new revision is given
    // out.
    ComfortPreferences current{7, 125};
    EXPECT_EQ(check_comfort_record(current, ComfortPreferences{99, 125}).value().revision, 7u);
    EXPECT_EQ(check_comfort_record(current, ComfortPreferences{99, 150}).value().revision, 8u);
    EXPECT_EQ(check_comfort_record(current, ComfortPreferences{99, 120}).error().text,
              "Text size must be 100, 125, 150, 175 or 200 percent.");
    // At the highest revision an unchanged record still passes, since nothing is counted up. A
    // real change is refused, because adding one would wrap to 0.
    ComfortPreferences last{UINT64_MAX, 125};
    EXPECT_EQ(check_comfort_record(last, ComfortPreferences{1, 125}).value().revision, UINT64_MAX);
    EXPECT_EQ(check_comfort_record(last, ComfortPreferences{1, 150}).error().text,
              "Comfort settings revision overflow");
}

TEST(ComfortRecord, BadTexts) {
    auto with = [](std::string_view motion, std::string_view text) {
        return "kx-comfort\nversion=1\nmotion=" + std::string(motion) +
               "\nflashing=0\ncaptions=0\nsmooth=1\nfollow=1\ncontrast=0\ntext=" + std::string(text) + "\n";
    };
    // The complete record is 90 bytes, so 60 spaces bring it to 150, over the limit of 128. The
    // bytes after "100" in the second text begin a three-byte character that never ends. An added
    // line is reported here as a noncanonical layout, where the window record speaks of an unknown
    // field.
    const BadText cases[] = {
        {with("0", "100") + std::string(60, ' '), "Comfort preferences exceed 128 bytes."},
        {with("0", "100\xe2\x82"), "Comfort preferences are not UTF-8."},
        {"kx-comfort\nversion=0\n", "Comfort preferences have an invalid version or record layout."},
        {"kx-comfort\nversion=1\nmotion=0\nflashing=0\n", "Comfort preferences lack captions."},
        {with("true", "100"), "Comfort preferences hold an invalid choice."},
        {with("0", "1e2"), "Comfort preferences hold an invalid text size."},
        {with("0", "120"), "Text size must be 100, 125, 150, 175 or 200 percent."},
        {with("0", "+100"), "Comfort preferences have a noncanonical record layout."},
        {with("0", "100") + "more=1\n", "Comfort preferences have a noncanonical record layout."},
        {crlf(with("0", "100")), "Comfort preferences have a noncanonical record layout."},
    };
    for (const BadText& c : cases) EXPECT_EQ(rejection(decode_comfort_preferences, c.text), c.sentence) << c.text;
}

TEST(DisplayRecord, CanonicalRoundTrip) {
    EXPECT_EQ(save_display_preferences({}, WorldZoom::Original).value(),
              "kx-display\nversion=1\nui=auto\nworld=original\n");
    // Covers the automatic size, both ends of the fixed range, 1 and 255, and each of the three
    // zoom levels.
    for (auto [ui, world] : {std::pair{UiSize{}, WorldZoom::More}, std::pair{UiSize{true, 1}, WorldZoom::Wide},
                             std::pair{UiSize{true, 255}, WorldZoom::Original}}) {
        std::string text = save_display_preferences(ui, world).value();
        auto v = decode_display_preferences(byte_view(text)).value();
        EXPECT_TRUE(v.ui == ui && v.world == world) << text;
    }
    // Zero is refused on saving too, so the encoder cannot produce a record that the decoder would
    // turn down.
    EXPECT_EQ(save_display_preferences({true, 0}, WorldZoom::Original).error().text,
              "UI size must be Auto or an integer from 1x to 255x.");
}

TEST(DisplayRecord, BadTexts) {
    const std::string head = "kx-display\nversion=1\n";
    // Words are matched exactly, so "Auto" is not "auto". The three bad sizes fail at different
    // stages: 256 cannot be read, 0 is read but out of range, and 03 is in range but would be
    // written as 3. The bytes in the second text encode a surrogate, which UTF-8 does not allow.
    const BadText cases[] = {
        {head + "ui=auto\nworld=original\n" + std::string(60, '\n'), "Display preferences exceed 96 bytes."},
        {head + "ui=\xed\xa0\x80\nworld=wide\n", "Display preferences are not UTF-8."},
        {"kx-display\nversion=1\nworld=original\n", "Display preferences have an invalid version or record layout."},
        {head + "ui=auto\n", "Display preferences have an invalid record layout."},
        {head + "ui=Auto\nworld=original\n", "Invalid display UI size."},
        {head + "ui=256\nworld=original\n", "Invalid display UI size."},
        {head + "ui=auto\nworld=huge\n", "Invalid display world zoom or record layout."},
        {head + "ui=auto\nworld=original", "Invalid display world zoom or record layout."},
        {head + "ui=auto\nworld=original\nextra\n", "Invalid display world zoom or record layout."},
        {head + "ui=0\nworld=original\n", "UI size must be Auto or an integer from 1x to 255x."},
        {head + "ui=03\nworld=original\n", "Display preferences have a noncanonical record layout."},
        {crlf(head + "ui=3\nworld=more\n"), "Display preferences have a noncanonical record layout."},
    };
    for (const BadText& c : cases) EXPECT_EQ(rejection(decode_display_preferences, c.text), c.sentence) << c.text;
}

TEST(DataFolderRecord, EncodesAbsoluteUnicodePaths) {
    EXPECT_EQ(encode_data_folder_record("/games/Davove 2").value(),
              "tarvold-data-folder\nversion=1\npath=/games/Davove 2\n");
    // 4096 characters of two bytes each is still within the limit.
    std::string wide = "/";
    // The slash and 4095 letters make 4096 characters in 8191 bytes, so a limit counted in bytes
    // would refuse this path. Adding one "x" below takes it over.
    for (int i = 1; i < 4096; ++i) wide += "\xc3\xa9";
    std::string text = encode_data_folder_record(wide).value();
    EXPECT_EQ(decode_data_folder_record(byte_view(text)).value(), wide);

    // A line break inside the path would break up the line-based record, so it is refused on
    // saving. The length 4 in the last text keeps the zero character, at which the string would
    // otherwise end.
    for (std::string bad : {wide + "x", std::string("games/x"), std::string(""), std::string("/a\nb"),
                            std::string("/a\rb"), std::string("/a\0b", 4)}) {
        EXPECT_EQ(encode_data_folder_record(bad).error().text, "The game-data folder's path cannot be remembered.");
    }
    EXPECT_EQ(encode_data_folder_record("/a\xff").error().text, "The game-data folder's path is not Unicode.");
}

TEST(DataFolderRecord, BadTexts) {
    const std::string prefix = "tarvold-data-folder\nversion=1\npath=";
    // Text after "path=" belongs to the path, even a further line: "/x\nextra" is refused because
    // of the newline in it, not as an extra field. Without its final newline "/x" is a good path,
    // so only the layout is at fault.
    const BadText cases[] = {
        {prefix + "/x\xff\n", "The saved game-data folder is not UTF-8."},
        {"tarvold-data-folder\nversion=2\npath=/x\n",
         "The saved game-data folder has an invalid version or record layout."},
        {prefix, "The saved game-data folder has an invalid version or record layout."},
        {prefix + "relative\n", "The game-data folder's path cannot be remembered."},
        {prefix + "/x\nextra\n", "The game-data folder's path cannot be remembered."},
        {prefix + "/x", "The saved game-data folder has a noncanonical record layout."},
    };
    for (const BadText& c : cases) EXPECT_EQ(rejection(decode_data_folder_record, c.text), c.sentence) << c.text;
}

TEST(RecordFiles, RejectedRecordLeavesValuesAndFile) {
    testkit::TempDir dir;
    auto at = user_storage_file(dir.path(), kWindowFile).value();
    // A file that has never been written is no error; it reads as no value.
    EXPECT_EQ(read_window_preferences(at).value(), std::nullopt);

    WindowPreferences in_use{1600, 900, true};
    ASSERT_TRUE(write_user_file(at, check_window_size(in_use).value()));
    EXPECT_EQ(read_window_preferences(at).value(), in_use);

    // Written directly to the file behind kWindowFile, because check_window_size would not produce
    // such a text. The reader must report the error rather than fall back to an empty result.
    dir.write("window-v1.conf", std::string(97, 'x'));
    auto r = read_window_preferences(at);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text, "Window preferences exceed 96 bytes.");

    dir.write("data-folder-v1.conf", "tarvold-data-folder\nversion=1\npath=/data\n");
    auto folder = user_storage_file(dir.path(), kDataFolderFile).value();
    EXPECT_EQ(read_data_folder_record(folder).value(), std::optional<std::string>("/data"));
}

// The ending tells the user what stays in force: the defaults for menu and comfort, the current
// choices for display. The battle setup notice ends with the reason itself.
TEST(RecordFiles, RejectionNotices) {
    const std::string reason = "Menu preferences hold an invalid choice.";
    EXPECT_EQ(rejected_record_notice(NoticeRecord::Menu, reason),
              "Menu choices not loaded: Menu preferences hold an invalid choice.. Defaults retained.");
    EXPECT_EQ(rejected_record_notice(NoticeRecord::Comfort, "x"), "Comfort choices not loaded: x. Defaults retained.");
    EXPECT_EQ(rejected_record_notice(NoticeRecord::Display, "x"),
              "Display choices not loaded: x. Current choices retained.");
    EXPECT_EQ(rejected_record_notice(NoticeRecord::BattleSetup, "x"), "Your last battle setup was not loaded: x");
}

TEST(RecordFiles, WindowSizeIsSavedOnceSettledAndOnlyWhenChanged) {
    testkit::TempDir dir;
    WindowSaveState state;
    // Without a location the call still succeeds and clears the due flag, but last_saved stays
    // empty because nothing reached the disk.
    state.save_due = true;
    EXPECT_TRUE(save_window_preferences(state, {1600, 900, false}, {}));  // no location: nothing to do
    EXPECT_FALSE(state.save_due);
    EXPECT_FALSE(state.last_saved);

    state.location = user_storage_file(dir / "tarvold", kWindowFile).value();
    // The flag is already clear at this point and the size is still written, so whether a save is
    // due is for the caller to decide. The tarvold folder does not exist yet either; writing
    // creates it.
    EXPECT_TRUE(save_window_preferences(state, {1600, 900, false}, {}));
    EXPECT_EQ(read_window_preferences(*state.location).value(), (WindowPreferences{1600, 900, false}));
    // A size out of bounds, or storage inside the game data, is not saved,
    // and the caller is told why.
    EXPECT_EQ(save_window_preferences(state, {300, 900, false}, {}).error(),
              "Window size must be 480..=16384 by 360..=16384.");
    // The root is the temporary folder that holds the storage folder, so a valid size is refused
    // because of its location alone.
    std::vector<std::filesystem::path> roots{dir.path()};
    EXPECT_EQ(save_window_preferences(state, {1700, 900, false}, roots).error(),
              "User settings must be outside the original game-data folder");
    // After both refusals the remembered size and the file still agree on the last successful
    // save.
    EXPECT_EQ(state.last_saved, (WindowPreferences{1600, 900, false}));
    EXPECT_EQ(read_window_preferences(*state.location).value(), (WindowPreferences{1600, 900, false}));
}

}  // namespace
}  // namespace kx::client::desktop
