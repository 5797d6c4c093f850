// The dialog and results faces: one resolution per cell, the fallback
// entries with their notes, and the note's byte cap.
#include "kx/client/frontend_kit/dialog_faces.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kx::client::frontend {
namespace {

constexpr std::string_view kDialogNote =
    "Frontend MS Sans Serif 8 uses the modern frontend fallback at height 12; original control metrics remain "
    "unverified. Resolver error: ";

struct CountingResolver {
    std::vector<ui::FrontendFontRequest> requests;
    bool fail = false;
    std::string failing_face;  // only this face fails, when set
    FaceResolver resolver() {
        return [this](const ui::FrontendFontRequest& r) -> FaceResolution {
            requests.push_back(r);
            if (fail || (!failing_face.empty() && r.face_name == failing_face)) {
                ui::FontResolutionError e(ui::FontResolutionError::Kind::UnsupportedFamily);
                e.name = r.face_name;
                return std::unexpected(e);
            }
            return ui::FrontendFont{
                ui::FontId{static_cast<float>(r.size_half_points) / 2, ui::FontFamily::named(r.face_name)}, r.face_name,
                std::nullopt, r.italic};
        };
    }
};

ui::FontResolutionError family_error(std::string name) {
    ui::FontResolutionError e(ui::FontResolutionError::Kind::UnsupportedFamily);
    e.name = std::move(name);
    return e;
}

TEST(DialogFaces, EachCellResolvesOnceWithItsRequest) {
    CountingResolver counting;
    DialogFaces faces(counting.resolver());
    const ResolvedFace* first = &faces.system_font();
    for (int i = 0; i < 50; ++i) EXPECT_EQ(&faces.system_font(), first);
    ASSERT_EQ(counting.requests.size(), 1u);
    EXPECT_EQ(counting.requests[0].face_name, "MS Sans Serif");
    EXPECT_EQ(counting.requests[0].size_half_points, 16);
    EXPECT_FALSE(counting.requests[0].bold);
    EXPECT_EQ(first->font.size, 8.0f);
    EXPECT_FALSE(first->note);

    faces.bold_system_font();
    faces.system_face_font();
    faces.system_face_font();
    ASSERT_EQ(counting.requests.size(), 3u);
    EXPECT_TRUE(counting.requests[1].bold);
    EXPECT_EQ(counting.requests[1].face_name, "MS Sans Serif");
    EXPECT_EQ(counting.requests[2].face_name, "System");
    EXPECT_EQ(counting.requests[2].size_half_points, 20);
    EXPECT_TRUE(counting.requests[2].bold);

    faces.results_fonts();
    faces.results_fonts();
    ASSERT_EQ(counting.requests.size(), 7u);  // four roles, once
    const std::uint16_t sizes[] = {48, 24, 24, 18};
    const bool bold[] = {true, true, false, false};
    for (std::size_t role = 0; role < 4; ++role) {
        EXPECT_EQ(counting.requests[3 + role].face_name, "Arial");
        EXPECT_EQ(counting.requests[3 + role].size_half_points, sizes[role]);
        EXPECT_EQ(counting.requests[3 + role].bold, bold[role]);
        EXPECT_EQ(counting.requests[3 + role].charset, 0);
    }
}

TEST(DialogFaces, FailuresGiveTheFallbackEntriesAndAreNotRetried) {
    CountingResolver counting;
    counting.fail = true;
    DialogFaces faces(counting.resolver());
    const std::string error = family_error("System").to_string();
    // "System" failing still names MS Sans Serif 8, as every dialog face does.
    const ResolvedFace& system = faces.system_face_font();
    EXPECT_EQ(system.font, ui::FontId::proportional(12));
    EXPECT_EQ(system.note, std::string(kDialogNote) + error);
    faces.system_face_font();
    EXPECT_EQ(counting.requests.size(), 1u);

    const ResultsFaces& results = faces.results_fonts();
    const std::string arial = family_error("Arial").to_string();
    EXPECT_EQ(results[0].font, ui::FontId::proportional(32));
    EXPECT_EQ(results[0].note, "Results Heading uses a modern fallback: " + arial + ".");
    EXPECT_EQ(results[1].font, ui::FontId::proportional(16));
    EXPECT_EQ(results[1].note, "Results Outcome uses a modern fallback: " + arial + ".");
    EXPECT_EQ(results[2].font, ui::FontId::proportional(16));
    EXPECT_EQ(results[3].font, ui::FontId::proportional(12));
    EXPECT_EQ(results[3].note, "Results Table uses a modern fallback: " + arial + ".");
}

TEST(DialogFaces, NotesAreCappedAtACharacterBoundary) {
    EXPECT_EQ(cap_face_note(std::string(512, 'a')), std::string(512, 'a'));
    // 508 ASCII bytes, then two-byte characters: byte 509 falls inside one.
    std::string note(508, 'a');
    while (note.size() < 600) note += "é";
    const std::string capped = cap_face_note(note);
    EXPECT_LE(capped.size(), 512u);
    EXPECT_EQ(capped, std::string(508, 'a') + "...");
    std::string even(509, 'a');
    even += std::string(100, 'b');
    EXPECT_EQ(cap_face_note(even), std::string(509, 'a') + "...");

    // Through the dialog fallback: an error text long enough for a 600-byte note.
    ui::FontResolutionError e(ui::FontResolutionError::Kind::NoInstalledFace);
    e.name = std::string(400, 'x') + std::string(60, 'x') + "ééééééééééééééééééééééééééééééé";
    const ResolvedFace face = frontend_font_or_fallback(std::unexpected(e));
    ASSERT_TRUE(face.note);
    EXPECT_LE(face.note->size(), 512u);
    EXPECT_TRUE(face.note->ends_with("..."));
    EXPECT_TRUE(face.note->starts_with(kDialogNote));
}

TEST(DialogFaces, ASuccessKeepsTheResolversNote) {
    ui::FrontendFont font{ui::FontId::proportional(9), "Liberation Sans", std::string(700, 'n'), false};
    const ResolvedFace face = frontend_font_or_fallback(font);
    EXPECT_EQ(face.font, ui::FontId::proportional(9));
    EXPECT_EQ(face.note, std::string(509, 'n') + "...");
}

}  // namespace
}  // namespace kx::client::frontend
