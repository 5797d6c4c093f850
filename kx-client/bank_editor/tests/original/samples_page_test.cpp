// The samples page through the frontend frame: the built-in layout without
// the bank editor program, its captions and hints with it, no bank
// selected, the sorted rows with a double click that plays, and the focus
// that moves to the row when Play starts a job.
#include "kx/client/bank_editor/original/samples_page.hpp"

#include <gtest/gtest.h>

#include "kx/client/bank_editor/original/bank_resources.hpp"
#include "kx/client/bank_editor/original/sample_list.hpp"
#include "kx/client/language/language_document.hpp"
#include "kx/testkit/bank_editor_program.hpp"

#include "original_bank_rig.hpp"

namespace kx::client::bank_editor {
namespace {

using testing::bank_of;
using testing::OriginalBankRig;
using testing::user_wav;

// The game folder with the bank editor program in it, adopted again.
void with_program(OriginalBankRig& r) {
    r.dir.write("game/Data/Wav/VariVedide.exe", testkit::bank_editor_program());
    r.adopt("game");
    r.backdrop();
}

TEST(SamplesPage, WithoutTheProgramTheBuiltInLayoutAndCaptions) {
    OriginalBankRig r;
    r.two_banks();
    r.frame();
    r.frame();
    // The editor at ((1000 − 636) / 2, (700 − 431) / 2); the controls from
    // (133, 78); Finish at (183, 155, 56, 14) in dialog units.
    const ui::Pos2 o{182, 134};
    EXPECT_EQ(r.corner("Back"), (o + ui::Vec2{8, 5}));
    EXPECT_EQ(r.corner("Sound Configuration"), (o + ui::Vec2{136, 56}));
    EXPECT_EQ(r.corner("Finish"), (o + ui::Vec2{133 + 275, 78 + 252}));
    EXPECT_EQ(r.size("Finish"), (ui::Vec2{84, 23}));
    for (const std::string_view caption : {"Scheme:", "Samples:", "Save as…", "Delete…", "Play", "Stop", "Set…"})
        EXPECT_TRUE(r.shown(caption)) << caption;
    EXPECT_FALSE(r.node("Play")->description.has_value());  // no hints
}

TEST(SamplesPage, TheProgramGivesHintsAndTheSelectedLanguageItsCaptions) {
    OriginalBankRig r;
    with_program(r);
    r.two_banks();
    r.frame();
    r.frame();
    ASSERT_TRUE(r.panel().original_resources && r.panel().original_resources->loaded());
    EXPECT_EQ(r.node("Play")->description, "Plays the selected sample.");
    EXPECT_EQ(r.node("User bank to edit")->description, "The scheme being edited.");
    EXPECT_TRUE(r.shown("Save as…"));  // no language chosen: the built-in captions

    auto english = std::make_shared<language::LanguageDocument>();
    english->in_use = true;
    english->catalog.language = 2057;
    r.shell->frontend.panel.language = english;
    r.frame();
    r.frame();
    EXPECT_EQ(r.panel().original_resources->reads, 2u);
    EXPECT_TRUE(r.shown("Save as..."));  // "Save &as..." without its mark
    EXPECT_TRUE(r.shown("Set..."));
    EXPECT_TRUE(r.shown("Scheme:"));
}

TEST(SamplesPage, WithoutABankOnlySaveAsFromACatalogue) {
    OriginalBankRig r;
    r.two_banks(false);
    r.frame();
    r.frame();
    EXPECT_TRUE(r.shown(kNoBankSamples));
    EXPECT_EQ(r.node("User bank to edit")->value, "Choose a user bank");
    for (const std::string_view off : {"Play", "Stop", "Set…", "Restore", "Delete…", "Save as…"})
        EXPECT_FALSE(r.enabled(off)) << off;
    EXPECT_TRUE(r.enabled("Finish"));
    r.catalogue_of_cues({"A.wav"});
    r.frame();
    EXPECT_TRUE(r.enabled("Save as…"));
}

TEST(SamplesPage, RowsSortByNameAndADoubleClickPlaysTheUsersSound) {
    OriginalBankRig r;
    bank_library::BankLibrary l;
    l.banks = {bank_of(1, "Mine", {"b.wav", "B.wav", "a.wav"})};
    l.next_identity = 2;
    r.library(std::move(l));
    r.panel().select(true, 1, 0);
    ASSERT_TRUE(r.panel().editor.replace_sound(1, 2, user_wav(1'536)));
    r.frame();
    r.frame();
    // "Cue B.wav" < "Cue a.wav" < "Cue b.wav", byte-wise.
    std::vector<std::pair<std::int32_t, std::string>> rows;
    for (const auto& [id, n] : r.last.accessibility_update->nodes)
        if (n.role == ui::Role::ListOption && n.value && n.bounds) rows.emplace_back(n.bounds->top, *n.value);
    std::ranges::sort(rows);
    std::vector<std::string> order;
    for (const auto& row : rows) order.push_back(row.second);
    EXPECT_EQ(order, (std::vector<std::string>{"Cue B.wav", "Cue a.wav", "Cue b.wav"}));
    EXPECT_EQ(r.node("Cue a.wav")->description, "User sound, 1k");
    EXPECT_EQ(r.node("Cue B.wav")->description, "Default sound, file unavailable");

    const std::size_t voices = r.backend->started.size();
    r.click("Cue a.wav");
    EXPECT_EQ(r.panel().selected_sound, 2u);
    EXPECT_EQ(r.backend->started.size(), voices);
    r.time += 0.5;
    r.click("Cue a.wav");
    EXPECT_EQ(r.backend->started.size(), voices + 1);  // user audio plays at once, no job
    EXPECT_FALSE(r.busy());
}

TEST(SamplesPage, PlayThatStartsAJobHandsTheFocusToTheRow) {
    OriginalBankRig r;
    r.dir.write("game/Data/Wav/Speech/English/A.wav", testkit::write_wav(testkit::synth_tone(11025, 50, 440)));
    r.adopt("game");
    r.backdrop();
    r.two_banks();
    r.frame();
    r.frame();
    r.ctx.set_focus(r.id_of("Play"));
    r.frame();
    r.key(ui::Key::Enter);
    ASSERT_TRUE(r.busy());  // the original sound is read on the worker
    r.frame();
    r.frame();
    EXPECT_FALSE(r.enabled("Play"));
    EXPECT_TRUE(r.focused("Cue A.wav"));
}

}  // namespace
}  // namespace kx::client::bank_editor
