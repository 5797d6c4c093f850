// The Select landscape tab through the frame router: the load view and the
// full view, what enables the cards and buttons, the card descriptions,
// "Terrain code..." opening the code dialog under its profile, the combos
// acting at once and a card click before the actions after the layout.
#include "kx/client/terrain_pages/family/family_page.hpp"

#include <gtest/gtest.h>

#include "kx/client/terrain_editor/library.hpp"
#include "kx/client/terrain_generation/start_library.hpp"
#include "kx/client/terrain_pages/window/terrain_window.hpp"

#include "terrain_window_rig.hpp"

namespace kx::client::terrain_pages {
namespace {

using namespace window_testing;

// Both endings start with a space because they are appended to a finished card description, and
// the tests compare them with the end of that text.
constexpr std::string_view kBusySuffix = " Another terrain or data operation is finishing.";
constexpr std::string_view kOtherFolderSuffix =
    " These choices belong to another data folder. Reload landscapes first.";

// Makes five cards with default settings and shapes 20 to 24, so no two are alike. The folder says
// which data the family belongs to; without one it matches a window that has no data folder
// chosen.
desktop::ChooserCards family_of(std::optional<std::filesystem::path> folder) {
    desktop::ChooserCards cards;
    cards.folder_path = std::move(folder);
    for (std::size_t i = 0; i < 5; ++i) {
        desktop::ChooserCard& c = cards.cards[i];
        c.draft.settings = desktop::TerrainPanel::default_terrain_draft();
        c.draft.settings.shape = static_cast<std::uint32_t>(20 + i);
    }
    return cards;
}

// The page on the Select landscape tab, its restore already tried.
struct FamilyRig : WindowRig {
    // With the restore and the library read marked as done, the page starts no job of its own.
    // Such a job would hold the worker and disable the controls that these tests look at.
    FamilyRig() {
        panel().landscape_choice_tab = true;
        panel().family_restore_tried = true;
        panel().named_library_requested = true;
    }
    // Takes the card's index from 0, while the label counts from 1. A missing card gives a text of
    // its own, so it can't be mistaken for a card without a description.
    std::string description(std::size_t card) const {
        const auto n = node(fmt::format("Choose original terrain {}", card + 1));
        return n ? n->second.description.value_or("") : "(no card)";
    }
    // Sends clicks on several controls within one frame, which separate clicks can't do. The
    // controls must be in the latest frame, as their ids are taken from there. If a label is
    // missing, the helper returns before running its frame.
    void actions(std::vector<std::string_view> labels) {
        std::vector<ui::Event> events;
        for (std::string_view label : labels) {
            const auto n = node(label);
            ASSERT_TRUE(n) << label;
            events.push_back(ui::Event{ui::Event::AccessibilityAction{{n->first, ui::action::kClick, {}}}});
        }
        frame(std::move(events));
    }
};

TEST(FamilyPage, TheLoadViewUntilAFamilyIsThereThenFiveCards) {
    FamilyRig r;
    r.frame();
    EXPECT_TRUE(r.node("Current saved terrain"));
    ASSERT_TRUE(r.node("Load original landscapes"));
    EXPECT_FALSE(r.enabled("Load original landscapes"));  // no game data chosen
    EXPECT_FALSE(r.node("Choose original terrain 1"));
    r.with_data_folder();
    r.frame();
    EXPECT_TRUE(r.enabled("Load original landscapes"));

    // The family carries the shell's own folder, so its cards count as belonging to the open data.
    // Setting it is all it takes to switch from the load view to the cards.
    r.panel().family = family_of(r.shell->data_folder);
    r.frame();
    EXPECT_FALSE(r.node("Load original landscapes"));
    for (std::size_t i = 0; i < 5; ++i) EXPECT_TRUE(r.enabled(fmt::format("Choose original terrain {}", i + 1))) << i;
    for (std::string_view label : {"Enter landscape code", "Refresh variations", "Preview", "Edit drawing",
                                   "Reload landscapes", "Terrain theme", "Water", "Landscape type"})
        EXPECT_TRUE(r.enabled(label)) << label;
    EXPECT_FALSE(r.enabled("Invert terrain"));  // no document
    // The worker is idle, so the description must not claim that another operation is finishing.
    EXPECT_EQ(r.description(0).find(kBusySuffix), std::string::npos);
}

// A running job disables everything; a family of another folder disables
// what works on the cards and says so, while the actions stay.
TEST(FamilyPage, IdleAndTheSameFolderEnableTheCards) {
    {
        FamilyRig r;
        r.panel().family = family_of(std::nullopt);
        // With the worker taken, even Reload landscapes is disabled. In the second half of the
        // test it stays enabled, as it is the way out of a family from another folder.
        r.busy();
        r.frame();
        for (std::string_view label : {"Choose original terrain 1", "Enter landscape code", "Refresh variations",
                                       "Reload landscapes", "Terrain theme", "Landscape type"})
            EXPECT_FALSE(r.enabled(label)) << label;
        EXPECT_TRUE(r.description(2).ends_with(kBusySuffix)) << r.description(2);
    }
    FamilyRig r;
    r.with_data_folder();
    // The open folder is the test directory itself, so a path below it is a different folder. It
    // need not exist, since the paths are only compared.
    r.panel().family = family_of(r.dir.path() / "elsewhere");
    r.frame();
    for (std::string_view label : {"Choose original terrain 1", "Choose original terrain 5", "Enter landscape code",
                                   "Terrain theme", "Water", "Landscape type"})
        EXPECT_FALSE(r.enabled(label)) << label;
    for (std::string_view label : {"Refresh variations", "Preview", "Edit drawing", "Reload landscapes"})
        EXPECT_TRUE(r.enabled(label)) << label;
    EXPECT_TRUE(r.description(3).ends_with(kOtherFolderSuffix)) << r.description(3);
    // The page shows its own line besides the endings on the cards, and the two differ in their
    // last words, so each is checked by its full text.
    EXPECT_TRUE(r.node("These choices belong to another data folder. Reload them first."));
}

TEST(FamilyPage, ACardDescribesItsOriginLabelCodeAndFolders) {
    desktop::ChooserCards family = family_of(std::nullopt);
    desktop::ChooserCard& card = family.cards[2];
    // The shape is even and the terrain is a cavern, so the described code is 41: the type is the
    // lowest bit of the code, and 40 with that bit set is 41.
    card.draft.settings.shape = 40;
    card.draft.settings.cavern = true;
    card.draft.settings.roughness_first = 12;
    card.draft.settings.roughness_second = 34;
    card.draft.settings.theme = "Data/LEVEL/HELL";
    card.draft.settings.water = "Data/Water/Blue";
    struct Case {
        std::string label;
        bool original;
        std::string_view origin;
        std::string_view shown;
    };
    // An empty label and a label that can't be shown get different sentences. The accented letter
    // takes two bytes above the ASCII range, and 7F is a control character within it; both are
    // refused, and the raw label stays out of the text.
    const std::vector<Case> cases = {
        {"Cheese Hills", true, "Original starting landscape.", "Cheese Hills"},
        {"", false, "Saved landscape choice.", "No original landscape name was supplied."},
        {"Caf\xC3\xA9", false, "Saved landscape choice.",
         "Original landscape name is unavailable in this display encoding."},
        {"del\x7F", false, "Saved landscape choice.",
         "Original landscape name is unavailable in this display encoding."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        card.label = c.label;
        // Whether the start choices are there at all decides the origin sentence. The array is
        // default-made, as its contents don't matter to the description.
        family.start_choices =
            c.original ? std::make_shared<const std::array<terrain_generation::StartTerrainChoice, 5>>() : nullptr;
        EXPECT_EQ(family_card_description(family, 2, true, true),
                  fmt::format("{} {} Shape code 41. Roughness 12/34. Theme: Data/LEVEL/HELL. Water: Data/Water/Blue. "
                              "Prepare a complete landscape for the preview; Setup changes only after Use landscape. "
                              "Thumbnail unavailable; the checked landscape choice is retained.",
                              c.origin, c.shown));
    }
}

TEST(FamilyPage, TerrainCodeOpensTheDialogUnderTheCodesProfile) {
    using Profile = terrain_editor::TerrainCodeProfile;
    struct Case {
        Profile profile;
        // Empty stands for the canonical code of the panel's draft, which can't be written in the
        // table because it is worked out from the settings.
        std::string draft;
        std::uint8_t dialog_profile;
    };
    const std::vector<Case> cases = {
        {Profile::Decimal, "", 2},
        {Profile::OriginalText, "typed code", 2},
        {Profile::Windows1252Text, "typed code", 3},
    };
    for (const Case& c : cases) {
        FamilyRig r;
        r.panel().family = family_of(std::nullopt);
        r.panel().code_profile = c.profile;
        r.panel().landscape_code_text = "typed code";
        // A shape that has nothing to do with the typed text, so the canonical code and the typed
        // code can't be confused in the check below.
        r.panel().draft.shape = 0xABCD;
        r.panel().code_dialog_error = "old";
        r.frame();
        r.click("Enter landscape code");
        ASSERT_TRUE(r.panel().code_dialog_draft);
        // A decimal code is not handed to the dialog as typed: it opens with the canonical code
        // under profile 2. The two text profiles keep the text, and only Windows-1252 selects
        // profile 3.
        EXPECT_EQ(*r.panel().code_dialog_draft, c.draft.empty() ? r.panel().draft.canonical_code() : c.draft);
        EXPECT_EQ(r.panel().code_dialog_profile, c.dialog_profile);
        // The error planted before the click must be gone, or the dialog would open complaining
        // about an earlier code.
        EXPECT_TRUE(r.panel().code_dialog_error.empty());
    }
}

// The type combo calls the type change in the same frame; a card click
// and an action in one frame run after the layout, the card first.
TEST(FamilyPage, TheTypeActsAtOnceAndACardBeforeTheAction) {
    FamilyRig r;
    r.panel().family = family_of(std::nullopt);
    r.frame();
    r.click("Landscape type");
    r.frame();
    r.click("Cavern terrain");
    EXPECT_EQ(r.panel().notice, "Choose original data first.");  // the type change's own refusal

    // Emptied because the next refusal has the same words; otherwise the old notice would pass for
    // the new one.
    r.panel().notice.clear();
    r.frame();
    r.actions({"Choose original terrain 2", "Edit drawing"});
    EXPECT_EQ(r.panel().notice, "Choose original data first.");  // the choice of card 1 ran
    // The refused card does not stop the action: the mode has changed as well, and the card's
    // notice is still there after it.
    EXPECT_EQ(terrain_mode(r.panel()), TerrainMode::EditDrawing);
}

TEST(FamilyPage, ANewSavedTerrainSelectionReadsThatTerrain) {
    FamilyRig r;
    auto library = std::make_shared<terrain_editor::Library>();
    // The entries hold no bytes. The selection works on the names, and the read is refused before
    // any contents matter.
    library->entries.push_back({"Alpha", std::make_shared<const std::vector<std::uint8_t>>()});
    library->entries.push_back({"Beta", std::make_shared<const std::vector<std::uint8_t>>()});
    r.panel().named_library = library;
    r.panel().library_loaded = true;
    r.panel().selected_named_terrain = "Alpha";
    r.frame();
    r.click("Current saved terrain");
    r.frame();
    // A marker text: as long as it stands, no read was asked for.
    r.panel().notice = "untouched";
    r.click("Alpha");  // the selected name again: nothing
    EXPECT_EQ(r.panel().notice, "untouched");
    r.click("Current saved terrain");
    r.frame();
    r.click("Beta");
    EXPECT_EQ(r.panel().selected_named_terrain, "Beta");
    // The name field follows the selection, so a later save offers the name of the terrain just
    // chosen.
    EXPECT_EQ(r.panel().committed_name, "Beta");
    EXPECT_NE(r.panel().notice, "untouched");  // the read was asked for (and refused: no user folder)
}

}  // namespace
}  // namespace kx::client::terrain_pages
