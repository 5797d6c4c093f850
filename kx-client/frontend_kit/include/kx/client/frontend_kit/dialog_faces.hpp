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
        if (const T* v = ready_.load(std::memory_order_acquire)) [[likely]]
            return *v;
        return fill(std::forward<Make>(make));
    }

private:
    // Kept out of line, so that the check above stays small enough to inline.
    template <class Make>
    [[gnu::noinline]] const T& fill(Make&& make) {
        std::lock_guard lock(mutex_);
        if (!value_) {
            value_.emplace(make());
            ready_.store(&*value_, std::memory_order_release);
        }
        return *value_;
    }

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

    // After the first call each is the cell's load, inlined.
    const ResolvedFace& system_font() {  // "MS Sans Serif" 8 points
        return system_.get([this] { return make_dialog_face("MS Sans Serif", false, 16); });
    }
    const ResolvedFace& bold_system_font() {  // "MS Sans Serif" 8 points, bold
        return bold_.get([this] { return make_dialog_face("MS Sans Serif", true, 16); });
    }
    const ResolvedFace& system_face_font() {  // "System" 10 points, bold
        return system_face_.get([this] { return make_dialog_face("System", true, 20); });
    }
    const ResultsFaces& results_fonts() {  // "Arial" in the four results roles
        return results_.get([this] { return make_results_faces(); });
    }

private:
    ResolvedFace make_dialog_face(std::string_view face, bool bold, std::uint16_t half_points) const;
    ResultsFaces make_results_faces() const;
    FaceResolver resolver_;
    OnceCell<ResolvedFace> system_, bold_, system_face_;
    OnceCell<ResultsFaces> results_;
};

namespace detail {
// The process's cells, over the process's font resolver; made before main.
extern DialogFaces process_faces;
}  // namespace detail
inline DialogFaces& process_dialog_faces() { return detail::process_faces; }

namespace frontend_ui {
// The default face of original-look text: "MS Sans Serif" at 16 half-points.
inline const ResolvedFace& system_font() { return detail::process_faces.system_font(); }
// The original dialogs' "System" face: 20 half-points, bold.
inline const ResolvedFace& system_face_font() { return detail::process_faces.system_face_font(); }
}  // namespace frontend_ui

// The bold "MS Sans Serif" of the setup page, its roster and the editors' dialogs.
inline const ResolvedFace& init_ui_statics() { return detail::process_faces.bold_system_font(); }
// The results pages' four faces, in role order.
inline const ResultsFaces& results_fonts() { return detail::process_faces.results_fonts(); }

}  // namespace kx::client::frontend
