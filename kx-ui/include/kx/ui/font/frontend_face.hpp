// The twelve outline families the original-look frontend may draw with, in
// four styles each. A face fills its slot only after the file proves to be
// that family in that style (name records, OS/2 weight, style bits); slots
// are filled once, on first use, and kept for the process. The named family
// "kx-frontend/<family>/<style>/<charset>" refers to a slot.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kx::ui {

class LoadedFace;

inline constexpr std::size_t kFrontendFamilies = 12;
inline constexpr std::uint64_t kMaxFrontendFaceBytes = 67'108'864;  // all checked faces together
inline constexpr std::uint64_t kMaxFrontendFileBytes = 16'777'216;

// "Microsoft Sans Serif", "Tahoma", ... "DejaVu Sans Mono".
std::string_view frontend_family_name(std::size_t family);
// "regular", "bold", "italic", "bold italic".
std::string_view frontend_style_word(std::size_t style);
// The Windows file name of a style, or empty when the family has none.
std::string_view frontend_windows_file(std::size_t family, std::size_t style);
// The file looked for: "Times New Roman Bold Italic.ttf", "DejaVuSans.ttf", ...
// Empty when the style has no face.
std::string frontend_file_on_disk(std::size_t family, std::size_t style);
// 0, 2, 161, 162, 186, 204, 238.
bool frontend_charset_supported(std::uint32_t charset);

struct FrontendFamily {
    std::size_t family;
    std::size_t style;
    std::uint8_t charset;
    friend bool operator==(const FrontendFamily&, const FrontendFamily&) = default;
};
std::string frontend_family_text(const FrontendFamily& f);
std::optional<FrontendFamily> parse_frontend_family(std::string_view name);

// What a file's bytes prove: the Symbol map (family 5, when it maps anything).
struct CheckedFaceTables {
    std::optional<std::array<std::uint16_t, 256>> symbol_map;
};
// Checks of the table directory, family name, weight and style bits on the
// bytes; the error names the failed check.
[[nodiscard]] std::expected<CheckedFaceTables, std::string> check_frontend_face_tables(
    std::span<const std::uint8_t> bytes, std::size_t family, std::size_t style);

struct CheckedFace {
    std::shared_ptr<const LoadedFace> face;
    std::optional<std::array<std::uint16_t, 256>> symbol_map;
};

// The 48 slots with their byte budget. The process has one (frontend_faces());
// tests build their own with their own candidate source.
class FrontendFaceTable {
public:
    using Candidates = std::function<std::vector<std::filesystem::path>(std::size_t family, std::size_t style)>;
    explicit FrontendFaceTable(Candidates candidates);

    // The slot's face, loading it on first use; none when no candidate passes.
    const CheckedFace* face(std::size_t family, std::size_t style);
    std::uint64_t registry_bytes() const { return bytes_.load(); }
    // Raises the held byte count as if faces of that size were held (tests).
    void reserve_bytes_for_test(std::uint64_t n) { bytes_ += n; }

private:
    std::optional<CheckedFace> load(std::size_t family, std::size_t style, const std::filesystem::path& path);

    Candidates candidates_;
    std::atomic<std::uint64_t> bytes_{0};
    std::array<std::once_flag, kFrontendFamilies * 4> once_;
    std::array<std::optional<CheckedFace>, kFrontendFamilies * 4> slots_;
};

// The process table: fontconfig and the Debian font folders on Linux, the
// fixed macOS folders on macOS.
FrontendFaceTable& frontend_faces();

// A frontend family text's checked face, or none.
const CheckedFace* frontend_face_for(std::string_view family_text);
const CheckedFace* frontend_face_for(std::string_view family_text, FrontendFaceTable& table);

// The glyph of a character under a frontend family's rules (0 when missing),
// honouring the Symbol character set.
std::uint16_t frontend_glyph(const FrontendFamily& family, const CheckedFace& face, char32_t c);

}  // namespace kx::ui
