// The faces the original-look pages share, each resolved once per process on
// first use and kept for the rest of it: the three dialog faces and the four
// faces of the results pages. Resolving may search the installed fonts and
// its answer never changes, so after the first call an accessor is one
// completion check. A face that cannot be resolved gives a modern stand-in
// with a note saying so; it is not retried.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "kx/ui/font/frontend_font.hpp"
#include "kx/ui/paint/text.hpp"

namespace kx::client::frontend {

// A face as the pages use it, with the note that tells the user it stands in
// for the original one.
struct ResolvedFace {
    ui::FontId font;
    std::optional<std::string> note;
    friend bool operator==(const ResolvedFace&, const ResolvedFace&) = default;
};

inline constexpr std::size_t kFaceNoteBytes = 512;
// A note longer than 512 bytes is cut at the last character boundary at or
// before byte 509 and ends in "..."; shorter ones stay whole.
std::string cap_face_note(std::string note);

using FaceResolution = std::expected<ui::FrontendFont, ui::FontResolutionError>;
using FaceResolver = std::function<FaceResolution(const ui::FrontendFontRequest&)>;

// The resolver's answer as a dialog face: its face and note, or the
// proportional face at 12 points with the note naming the resolver's error.
ResolvedFace frontend_font_or_fallback(const FaceResolution& result);

// A value made once, by the first caller; the others wait for it. Later
// reads are one acquiring load.
template <class T>
class OnceCell {
public:
    template <class Make>
    const T& get(Make&& make) {
        if (const T* v = ready_.load(std::memory_order_acquire)) return *v;
        std::lock_guard lock(mutex_);
        if (!value_) {
            value_.emplace(make());
            ready_.store(&*value_, std::memory_order_release);
        }
        return *value_;
    }

private:
    std::atomic<const T*> ready_{nullptr};
    std::mutex mutex_;
    std::optional<T> value_;
};

enum class ResultsRole : std::uint8_t { Heading = 0, Outcome = 1, Time = 2, Table = 3 };
using ResultsFaces = std::array<ResolvedFace, 4>;

// The cells over one resolver. The program has one set over the process's
// font resolver; tests build their own over a resolver of theirs.
class DialogFaces {
public:
    explicit DialogFaces(FaceResolver resolver) : resolver_(std::move(resolver)) {}

    const ResolvedFace& system_font();       // "MS Sans Serif" 8 points
    const ResolvedFace& bold_system_font();  // "MS Sans Serif" 8 points, bold
    const ResolvedFace& system_face_font();  // "System" 10 points, bold
    const ResultsFaces& results_fonts();     // "Arial" in the four results roles

private:
    const ResolvedFace& dialog_face(OnceCell<ResolvedFace>& cell, std::string_view face, bool bold,
                                    std::uint16_t half_points);
    FaceResolver resolver_;
    OnceCell<ResolvedFace> system_, bold_, system_face_;
    OnceCell<ResultsFaces> results_;
};

// The process's cells.
DialogFaces& process_dialog_faces();

namespace frontend_ui {
// The default face of original-look text: "MS Sans Serif" at 16 half-points.
const ResolvedFace& system_font();
// The original dialogs' "System" face: 20 half-points, bold.
const ResolvedFace& system_face_font();
}  // namespace frontend_ui

// The bold "MS Sans Serif" of the setup page, its roster and the editors' dialogs.
const ResolvedFace& init_ui_statics();
// The results pages' four faces, in role order.
const ResultsFaces& results_fonts();

}  // namespace kx::client::frontend
