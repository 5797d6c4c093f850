// The supplied About document: the layouter's checks, font rules, notes and
// bounds, and the requests and Credits page through the shell, from the
// sample folder's "Data/About.rtf" read by the source worker to the text
// shown, with stale, cancelled and refused requests.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "kx/client/desktop/frame_pages.hpp"
#include "kx/client/desktop/frontend_calls.hpp"
#include "kx/client/desktop/frontend_frame.hpp"
#include "kx/client/frontend/about_layout.hpp"
#include "kx/client/frontend_kit/menu_panel.hpp"
#include "kx/client/frontend_menu/document.hpp"
#include "kx/client/frontend_menu/menu_bundle.hpp"
#include "kx/testkit/sample_data.hpp"
#include "kx/ui/frame_output.hpp"
#include "kx/ui/paint/text.hpp"
#include "kx/ui/ui.hpp"

#include "about_folder_rig.hpp"

namespace kx::client::frontend {
namespace {

namespace doc = frontend_menu::document;

// Makes one run spanning the whole text, and gives the same font number to the run and to the
// paragraph mark. An empty text gets no run at all, so an empty paragraph carries its font in the
// mark alone.
doc::Paragraph paragraph(std::string text, std::uint16_t font = 0) {
    doc::Paragraph p;
    // This has to stay a copy, because the text is moved into the run just below; the paragraph
    // and its run must hold equal text to pass the layouter's checks.
    p.text = text;
    doc::Run r;
    r.text = std::move(text);
    r.format.font = font;
    if (!r.text.empty()) p.runs.push_back(std::move(r));
    p.mark.font = font;
    return p;
}

// Joins the paragraphs with a line feed between them and none after the last: {"One", "Two"} gives
// "One\nTwo", with the separator at index 3. The font list stays empty, which the layouter accepts
// as long as runs and marks use font 0.
doc::Document document(std::vector<std::string> paragraphs) {
    doc::Document d;
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
        d.text += paragraphs[i];
        if (i + 1 < paragraphs.size()) d.text += '\n';
        d.paragraphs.push_back(paragraph(paragraphs[i]));
    }
    return d;
}

// A resolver that answers every request with the plain face and a note per
// face name; "missing" cannot be resolved.
struct FakeFonts {
    // Filled in call order and never cleared, so a test that counts requests must do so before it
    // reuses the object for another layout.
    std::vector<ui::FrontendFontRequest> requests;
    // The returned callback holds a pointer to this object, so the FakeFonts must outlive each
    // layout that uses the services.
    AboutFontServices services() {
        return {[this](const ui::FrontendFontRequest& r) -> FaceResolution {
                    requests.push_back(r);
                    if (r.face_name == "missing") {
                        ui::FontResolutionError e(ui::FontResolutionError::Kind::NoInstalledFace);
                        e.name = r.face_name;
                        return std::unexpected(e);
                    }
                    ui::FrontendFont f;
                    // Sizes arrive in half points, so a request for 24 yields a 12 point font.
                    f.font_id = ui::FontId::proportional(static_cast<float>(r.size_half_points) / 2.0f);
                    // A request without a face name gets no note, which is why a document with no
                    // font records ends with an empty status.
                    if (!r.face_name.empty()) f.note = r.face_name + " stands in.";
                    return f;
                },
                nullptr};
    }
};

// The status starts as "old" so that a test expecting an empty status proves the layouter
// overwrote it. The layouter needs a live Ui, so each run is one whole frame on the same context.
struct AboutLayoutRun {
    ui::Context ctx;
    std::string status = "old";
    std::shared_ptr<const ui::Galley> galley;
    void run(const doc::Document& d, float width, const AboutFontServices& fonts) {
        (void)ctx.run_ui(ui::RawInput{},
                         [&](ui::Ui& u) { galley = about_document_layouter(u, d, width, status, fonts); });
    }
};

// The reason must bring its own full stop, since only spaces are put around it.
std::string unavailable(std::string_view reason) {
    return "Document formatting unavailable: " + std::string(reason) + " Plain text retained.";
}

TEST(AboutDocumentLayouter, LaysOutAValidDocumentAndKeepsEachNoteOnce) {
    FakeFonts fonts;
    doc::Document d = document({"One", "Two"});
    // Number 1 is listed twice on purpose. If the later record won, "Other" would turn up in the
    // requests and the status in place of "Arial".
    d.fonts = {{"Arial", 1, 2, 0}, {"Other", 1, 0, 0}, {"Times", 2, 1, 0}};
    for (auto& p : d.paragraphs) {
        p.runs[0].format.font = 1;
        p.mark.font = 2;
    }
    AboutLayoutRun l;
    l.run(d, 300.0f, fonts.services());
    ASSERT_TRUE(l.galley);
    EXPECT_EQ(l.galley->job->text, "One\nTwo");
    // Runs, the separator and the final empty run: the first record of number 1 each time.
    ASSERT_EQ(fonts.requests.size(), 4u);
    EXPECT_EQ(fonts.requests[0].face_name, "Arial");
    EXPECT_EQ(fonts.requests[1].face_name, "Times");
    EXPECT_EQ(l.galley->job->sections.size(), 4u);
    // The four requests ask for Arial, Times, Arial, Times; each note appears once, in order of
    // first use, joined by a space.
    EXPECT_EQ(l.status, "Arial stands in. Times stands in.");

    // Reusing the same run object shows that notes from the previous document do not linger in the
    // status.
    doc::Document plain = document({"No fonts at all"});
    l.run(plain, 300.0f, fonts.services());
    EXPECT_EQ(l.status, "");
}

TEST(AboutDocumentLayouter, EveryFailureShowsThePlainTextWithItsReason) {
    // Each case damages one thing in a valid "One\nTwo" document or passes a bad width. An empty
    // reason means the text comes from the font resolver's error and is built in the loop.
    struct Case {
        const char* name;
        std::function<void(doc::Document&)> spoil;
        float width;
        std::string reason;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::string no_width = "The supplied document has no finite viewport width.";
    // "Onx" is as long as "One", so those cases fail on content and not on length, while "On" is a
    // correct prefix that fails only because it stops short. Font 0 passes without a record, but 1
    // and 3 have none to refer to.
    const Case cases[] = {
        {"zero width", [](doc::Document&) {}, 0.0f, no_width},
        {"negative width", [](doc::Document&) {}, -5.0f, no_width},
        {"infinite width", [](doc::Document&) {}, inf, no_width},
        {"NaN width", [](doc::Document&) {}, nan, no_width},
        {"no paragraph", [](doc::Document& d) { d.paragraphs.clear(); }, 200,
         "About document exceeds its layout bound."},
        {"paragraph text", [](doc::Document& d) { d.paragraphs[0].text = "Onx"; }, 200,
         "About paragraph does not match its retained text."},
        {"run text", [](doc::Document& d) { d.paragraphs[0].runs[0].text = "Onx"; }, 200,
         "About text run does not match its retained paragraph."},
        {"run font", [](doc::Document& d) { d.paragraphs[0].runs[0].format.font = 1; }, 200,
         "About text run has no retained font record."},
        {"short runs", [](doc::Document& d) { d.paragraphs[0].runs[0].text = "On"; }, 200,
         "About paragraph has incomplete text runs."},
        {"separator", [](doc::Document& d) { d.text[3] = ' '; }, 200,
         "About paragraph separator does not match its retained text."},
        {"separator font", [](doc::Document& d) { d.paragraphs[0].mark.font = 3; }, 200,
         "About paragraph separator has no retained font record."},
        {"final font", [](doc::Document& d) { d.paragraphs[1].mark.font = 3; }, 200,
         "About final paragraph has no retained font record."},
        {"uncovered", [](doc::Document& d) { d.text += "\nmore"; }, 200,
         "About paragraph ranges do not cover its retained text."},
        {"face",
         [](doc::Document& d) {
             // The record takes number 0, the one the runs already use, so the lookup succeeds and
             // the failure comes from resolving the face.
             d.fonts = {{"missing", 0, 0, 0}};
         },
         200, ""},
    };
    for (const Case& c : cases) {
        // Fonts, document and run are made anew for each case, so no damage or status carries over
        // to the next.
        FakeFonts fonts;
        doc::Document d = document({"One", "Two"});
        c.spoil(d);
        AboutLayoutRun l;
        l.run(d, c.width, fonts.services());
        std::string reason = c.reason;
        if (reason.empty()) {
            ui::FontResolutionError e(ui::FontResolutionError::Kind::NoInstalledFace);
            e.name = "missing";
            reason = e.to_string();
        }
        EXPECT_EQ(l.status, unavailable(reason)) << c.name;
        ASSERT_TRUE(l.galley) << c.name;
        // The fallback shows the document's own text and not the paragraphs: with all paragraphs
        // cleared it is still "One\nTwo", and the uncovered case includes its extra "more".
        EXPECT_EQ(l.galley->job->text, d.text) << c.name;
    }
}

TEST(AboutDocumentLayouter, BothBoundsHoldAtTheLimitAndFailOverIt) {
    FakeFonts fonts;
    AboutLayoutRun l;
    // A single paragraph keeps the paragraph count far from its bound, so only the text length of
    // 65,536 is tested here.
    l.run(document({std::string(65'536, 'a')}), 4000.0f, fonts.services());
    EXPECT_EQ(l.status, "");
    l.run(document({std::string(65'537, 'a')}), 4000.0f, fonts.services());
    EXPECT_EQ(l.status, unavailable("About document exceeds its layout bound."));
    // These are 2048 empty paragraphs, whose text is just 2047 line feeds, so the paragraph count
    // alone decides the result.
    l.run(document(std::vector<std::string>(2048)), 400.0f, fonts.services());
    EXPECT_EQ(l.status, "");
    l.run(document(std::vector<std::string>(2049)), 400.0f, fonts.services());
    EXPECT_EQ(l.status, unavailable("About document exceeds its layout bound."));
}

TEST(AboutDocumentLayouter, TwipsBecomePixels) {
    FakeFonts fonts;
    doc::Document d = document({"a\tb"});
    // 1440 / 15 = 96 pixels, measured from the paragraph's left edge. Measured from the indented
    // start, b would land at 24 + 96 = 120.
    d.paragraphs[0].tab_stops = {1440};
    d.paragraphs[0].first_indent = 360;
    AboutLayoutRun l;
    l.run(d, 800.0f, fonts.services());
    ASSERT_TRUE(l.galley);
    ASSERT_GE(l.galley->glyphs.size(), 3u);
    // The first line starts 360 / 15 = 24 pixels in; b sits on the stop at 96.
    EXPECT_FLOAT_EQ(l.galley->glyphs.front().x, 24.0f);
    EXPECT_FLOAT_EQ(l.galley->glyphs.back().x, 96.0f);
}

// The shell over a folder with the sample About document, on Home with the
// original menu artwork.
struct AboutRig : testing::AboutFolderRig {
    // The name becomes string 3500 of the base table, from which the shell takes the document's
    // file name; without it the rig installs no base table.
    explicit AboutRig(std::optional<std::string> name = std::nullopt)
        : AboutFolderRig(testing::sample_about(), true, std::move(name)) {}
    // Sets the flag directly instead of clicking through the home page. An accepted request is
    // then pending in requests.about, and its job does not run until finish_job, which lets tests
    // look at the loading state.
    void open() {
        shell().frontend.home.about_open = true;
        read_about_document(shell());
    }
    void finish_job() {
        sound->jobs.run_next();
        desktop::testing::wait_for_job(shell(), sound->ctx);
    }
    // Searches the last drawn frame only, so call frame() after changing the shell's state. The
    // pointer refers into that output and must not be used after the next frame. Labels must match
    // exactly, and the first match wins.
    const ui::AccessNode* node(std::string_view label) const {
        if (!last.accessibility_update) return nullptr;
        for (const auto& [id, n] : last.accessibility_update->nodes)
            if (n.label == label) return &n;
        return nullptr;
    }
};

TEST(AboutRequests, TheSampleDocumentLoadsThroughTheWorkerAndShows) {
    // The name differs in case from the file on disk and has a leading backslash, and is still
    // accepted.
    AboutRig r("\\ABOUT.RTF");
    r.open();
    EXPECT_EQ(r.shell().about_notice, "Loading supplied About document…");
    r.frame();
    EXPECT_NE(r.node("Cancel loading"), nullptr);
    EXPECT_EQ(r.node("Reload About document"), nullptr);
    r.finish_job();
    EXPECT_EQ(r.shell().about_notice, "Supplied About document loaded.");
    r.frame();
    const ui::AccessNode* text = r.node("Supplied About text");
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->value && text->value->starts_with("Tarvold sample data\n"));
    EXPECT_NE(r.node("Reload About document"), nullptr);
    EXPECT_NE(r.node("Back to main menu"), nullptr);
}

TEST(AboutRequests, RefusalsKeepTheLoadedDocument) {
    AboutRig txt("\\about.txt");
    txt.open();
    EXPECT_EQ(txt.shell().about_notice,
              "This frontend profile names an unsupported About document. Reimport the "
              "supported frontend resources; accepted text is retained.");
    EXPECT_FALSE(txt.shell().requests.about);

    // Each refusal below is set up alone: the previous obstacle is removed before the next is
    // added, so the notice can have only one cause.
    AboutRig r;
    r.shell().data_job_running = true;
    r.open();
    EXPECT_EQ(r.shell().about_notice, "Another data operation is finishing. Retry when it has completed.");
    r.shell().data_job_running = false;
    // At the largest value there is no higher number left for a new request, and wrapping to 0
    // would break the ordering that tells old results from new ones.
    r.shell().frontend.about.counter = std::numeric_limits<std::uint64_t>::max();
    r.open();
    EXPECT_EQ(r.shell().about_notice, "The document request limit has been reached. Restart to load another document.");
    r.shell().frontend.about.counter = 0;
    *r.sound->jobs.refuse = "The worker refuses.";
    r.open();
    EXPECT_TRUE(r.shell().about_notice.ends_with("The worker refuses.")) << r.shell().about_notice;
    *r.sound->jobs.refuse = std::nullopt;
    r.shell().data_directory.reset();
    r.open();
    EXPECT_EQ(r.shell().about_notice, "Choose your original data folder in Settings to read Data/About.rtf.");
    EXPECT_FALSE(r.shell().requests.about);
}

// The job is never run; results are handed in directly, so the test controls which request number
// each one carries.
TEST(AboutRequests, StaleAndOlderResultsAreNotApplied) {
    AboutRig r;
    auto old = std::make_shared<const doc::Document>(document({"old"}));
    r.shell().frontend.about.loaded = old;
    r.open();
    const std::uint64_t first = r.shell().requests.about->number;
    // An older number than the pending one is dropped without a word.
    r.shell().requests.about->number = first + 1;
    r.shell().about_notice = "kept";
    apply_about_document(r.shell(), std::make_shared<const doc::Document>(document({"new"})), first);
    EXPECT_EQ(r.shell().about_notice, "kept");
    // A folder chosen again since the request: stale.
    ++r.shell().folder_choice_count;
    // This result carries the pending number and so gets past the number check; only the changed
    // folder count rejects it. Unlike the mismatched result, it sets a notice and ends the
    // request.
    apply_about_document(r.shell(), std::make_shared<const doc::Document>(document({"new"})), first + 1);
    EXPECT_EQ(r.shell().about_notice,
              "Document result belongs to a previous data folder or closed dialog. Previous setup retained.");
    // Compares the pointers, so the same document object must still be in place, not merely an
    // equal text.
    EXPECT_EQ(r.shell().frontend.about.loaded, old);
    EXPECT_FALSE(r.shell().requests.about);
}

TEST(AboutPage, EscapeOnTheFirstFrameClosesAndCancelsButABackdropClickDoesNot) {
    AboutRig r;
    r.open();
    // The dialog is centred on a 1000 by 700 screen, so (2, 2) lies on the backdrop. Press and
    // release go in separate frames to form a full click.
    const ui::Pos2 corner{2, 2};
    r.frame({ui::Event::pointer_moved(corner), ui::Event::button(corner, ui::PointerButton::Primary, true)});
    EXPECT_TRUE(r.shell().frontend.home.about_open);
    r.frame({ui::Event::button(corner, ui::PointerButton::Primary, false)});
    r.frame({ui::Event::key(ui::Key::Escape, true)});
    EXPECT_FALSE(r.shell().frontend.home.about_open);
    EXPECT_FALSE(r.shell().requests.about);
    EXPECT_EQ(r.shell().about_notice, "Document loading cancelled. Accepted text is retained.");

    // The rig's constructor has already drawn Home without the dialog, so this is the first frame
    // in which the dialog is open, and Escape must work in it.
    AboutRig first;
    first.open();
    first.frame({ui::Event::key(ui::Key::Escape, true)});
    EXPECT_FALSE(first.shell().frontend.home.about_open);
}

// Where the empty text box shows its placeholder, after the window has
// settled, for a Credits template 302 of the given size in dialog units with
// control 1302 at (0, 0) or only template 102 holding it, at (40, 0).
ui::Pos2 placeholder_corner(std::uint16_t width, std::uint16_t height, bool from_102 = false) {
    // No document is requested, so the text box stays empty and shows its placeholder.
    AboutRig r;
    r.screen = ui::Rect::from_min_size({0, 0}, {1000, 800});
    frontend_menu::MenuAssets assets;
    assets.images = {{std::vector<std::uint8_t>(16, 0), 227, 2, 2}};
    frontend_menu::DialogTemplate credits;
    credits.rect = {0, 0, width, height};
    frontend_menu::DialogTemplate fallback;
    fallback.rect = {0, 0, 10, 10};
    // Exactly one template holds control 1302. The window is sized from template 302 in both
    // cases, so its 10 by 10 rect here must not change the window.
    if (from_102) {
        fallback.control_rects[1302] = {40, 0, 100, 50};
    } else {
        credits.control_rects[1302] = {0, 0, 100, 50};
    }
    assets.dialogs = frontend_menu::DialogMap{{302, credits}, {102, fallback}};
    // Replaces the panel that the rig's constructor installed without any dialog templates.
    install_menu_panel(r.shell(), r.sound->ctx, std::make_shared<const frontend_menu::MenuAssets>(std::move(assets)),
                       "ready");
    r.shell().frontend.home.about_open = true;
    for (int i = 0; i < 3; ++i) r.frame();
    const ui::AccessNode* n = nullptr;
    for (const auto& [id, node] : r.last.accessibility_update->nodes)
        if (node.label == "The supplied About document will appear here." ||
            node.value == "The supplied About document will appear here.")
            n = &node;
    EXPECT_TRUE(n && n->bounds);
    // The expectation above does not stop the function, so a missing node returns (0, 0) after the
    // failure is recorded.
    if (!n || !n->bounds) return {};
    return {static_cast<float>(n->bounds->left), static_cast<float>(n->bounds->top)};
}

TEST(AboutPage, TheWindowTakesTheTemplatesSizeInTheMeasuredUnits) {
    // The window is centred: 50 more units across move its left edge by
    // half of them, in the same units that place control 1302 of template
    // 102 40 units in.
    const ui::Pos2 narrow = placeholder_corner(200, 150);
    const ui::Pos2 wide = placeholder_corner(250, 150);
    const ui::Pos2 tall = placeholder_corner(200, 170);
    const ui::Pos2 moved = placeholder_corner(200, 150, true);
    // The 50 extra units move the left edge by 25, so dividing by 25 gives pixels per unit. At 2
    // pixels per unit, for example, the edges would differ by 50 and the control in template 102
    // would sit 80 further in.
    const float unit_x = (narrow.x - wide.x) / 25.0f;
    EXPECT_GT(unit_x, 1.0f);
    EXPECT_NEAR(moved.x - narrow.x, 40.0f * unit_x, 1.5f);
    // 20 more units of height raise the top edge by 10 units, so a shift above 10 pixels means
    // that a vertical unit is also more than one pixel.
    EXPECT_GT(narrow.y - tall.y, 10.0f);
    // A template larger than the screen leaves 12 points on each side.
    const ui::Pos2 huge = placeholder_corner(4000, 4000);
    EXPECT_GE(huge.x, 12.0f);
    // Control 1302 sits at the template's origin here, so the distance is the 12 point margin plus
    // the window's own edge, which must stay below another 12.
    EXPECT_LT(huge.x, 24.0f);
    EXPECT_GE(huge.y, 12.0f);
    EXPECT_LT(huge.y, 24.0f);
}

TEST(AboutPage, ANarrowWindowStacksTheButtons) {
    AboutRig r;
    r.screen = ui::Rect::from_min_size({0, 0}, {380, 600});
    // Only the flag is set: with a request pending, the page would offer "Cancel loading" and
    // there would be no reload button to measure.
    r.shell().frontend.home.about_open = true;
    r.frame();
    r.frame();
    const ui::AccessNode* reload = r.node("Reload About document");
    const ui::AccessNode* back = r.node("Back to main menu");
    ASSERT_TRUE(reload && back && reload->bounds && back->bounds);
    // Equal left edges with a lower top mean a column; side by side, the left edges would differ.
    EXPECT_EQ(reload->bounds->left, back->bounds->left);
    EXPECT_GT(back->bounds->top, reload->bounds->top);
}

}  // namespace
}  // namespace kx::client::frontend
