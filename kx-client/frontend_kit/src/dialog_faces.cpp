// The process-wide dialog and results faces.
#include "kx/client/frontend_kit/dialog_faces.hpp"

#include <string_view>

namespace kx::client::frontend {

namespace {

// Turns font requests into faces through the resolver held by DialogFaces. When a request fails, a
// proportional fallback font takes its place, with a note that carries the resolver's error. Found
// and fallback faces alike pass through capped(), which shortens long notes.
constexpr std::size_t kNoteCut = 509;
constexpr std::string_view kDialogFallbackNote =
    "Frontend MS Sans Serif 8 uses the modern frontend fallback at height 12; original control metrics remain "
    "unverified. Resolver error: ";
constexpr float kDialogFallbackSize = 12.0f;

struct ResultsRoleSpec {
    std::string_view name;
    std::uint16_t half_points;
    bool bold;
    float fallback_size;
};
// The row index is also the slot in ResultsFaces, so reordering rows would hand roles the wrong
// faces. The fallback size matches the requested one at 96 pixels to the inch: 48 half points are
// 24 points, or 32 pixels.
constexpr std::array<ResultsRoleSpec, 4> kResultsRoles{{
    {"Heading", 48, true, 32.0f},
    {"Outcome", 24, true, 16.0f},
    {"Time", 24, false, 16.0f},
    {"Table", 18, false, 12.0f},
}};

ResolvedFace capped(ResolvedFace face) {
    if (face.note) face.note = cap_face_note(std::move(*face.note));
    return face;
}

}  // namespace

std::string cap_face_note(std::string note) {
    if (note.size() <= kFaceNoteBytes) return note;
    // The step back below keeps a UTF-8 character from being split. If a three-byte character
    // starts at byte 508, byte 509 is a continuation byte, so the cut moves to 508 and the whole
    // character goes. With the dots, the result is at most 512 bytes.
    std::size_t cut = kNoteCut;
    while (cut > 0 && (static_cast<unsigned char>(note[cut]) & 0xC0u) == 0x80u) --cut;
    note.resize(cut);
    note += "...";
    return note;
}

ResolvedFace frontend_font_or_fallback(const FaceResolution& result) {
    if (result) return capped({result->font_id, result->note});
    return capped(
        {ui::FontId::proportional(kDialogFallbackSize), std::string(kDialogFallbackNote) + result.error().to_string()});
}

ResolvedFace DialogFaces::make_dialog_face(std::string_view face, bool bold, std::uint16_t half_points) const {
    return frontend_font_or_fallback(resolver_({std::string(face), half_points, 0, bold, false}));
}

ResultsFaces DialogFaces::make_results_faces() const {
    ResultsFaces faces;
    for (std::size_t role = 0; role < kResultsRoles.size(); ++role) {
        const ResultsRoleSpec& spec = kResultsRoles[role];
        // Each role is resolved by itself, so one failure leaves the other roles with their real
        // faces.
        const FaceResolution got = resolver_({"Arial", spec.half_points, 0, spec.bold, false});
        if (got) {
            faces[role] = capped({got->font_id, got->note});
        } else {
            faces[role] = capped(
                {ui::FontId::proportional(spec.fallback_size),
                 "Results " + std::string(spec.name) + " uses a modern fallback: " + got.error().to_string() + "."});
        }
    }
    return faces;
}

namespace detail {
DialogFaces process_faces([](const ui::FrontendFontRequest& request) { return ui::resolve_frontend_font(request); });
}  // namespace detail

}  // namespace kx::client::frontend
