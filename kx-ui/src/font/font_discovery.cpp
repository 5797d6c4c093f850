// The font-folder walk and the choice of faces from fixed priority lists.
// The walk is breadth first, four levels deep below each listed folder, and
// stops after 19,999 directory entries; names compare lower-cased (ASCII), and
// the first file met under a name keeps it even if it later fails to load.
#include "kx/ui/font/font_discovery.hpp"

#include <array>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <string>

#include <dirent.h>
#include <sys/stat.h>

#include "kx/ui/paint/text.hpp"

#include "font/bounded_file.hpp"

namespace kx::ui {
namespace {

namespace fs = std::filesystem;

// Maps a font family to a loaded face by matching file names in font folders against fixed lists.
// The walk collects paths, Loader tries them in list order, and the discover functions fill a set
// of faces from what loads. interface_faces and menu_faces do this once per process, on first use,
// so fonts installed later are not picked up. face_for_family then chooses from those sets, or
// passes kx-frontend/ names to a lookup kept behind a mutex. List entries must be lower-case,
// since they are compared with lower-cased file names.
constexpr std::array<std::string_view, 16> kRegular = {"dejavusans.ttf",
                                                       "liberationsans-regular.ttf",
                                                       "notosans-regular.ttf",
                                                       "ubuntu-r.ttf",
                                                       "ubuntu-regular.ttf",
                                                       "cantarell-regular.otf",
                                                       "inter-regular.ttf",
                                                       "freesans.ttf",
                                                       "nimbussans-regular.otf",
                                                       "arial.ttf",
                                                       "segoeui.ttf",
                                                       "helvetica.ttf",
                                                       "sfns.ttf",
                                                       "sfprodisplay-regular.otf",
                                                       "roboto-regular.ttf",
                                                       "opensans-regular.ttf"};
constexpr std::array<std::string_view, 16> kMonospace = {"dejavusansmono.ttf",
                                                         "liberationmono-regular.ttf",
                                                         "notosansmono-regular.ttf",
                                                         "ubuntumono-r.ttf",
                                                         "ubuntumono-regular.ttf",
                                                         "jetbrainsmono-regular.ttf",
                                                         "hack-regular.ttf",
                                                         "freemono.ttf",
                                                         "nimbusmonops-regular.otf",
                                                         "consola.ttf",
                                                         "cour.ttf",
                                                         "courier new.ttf",
                                                         "cascadiamono.ttf",
                                                         "firacode-regular.ttf",
                                                         "sfnsmono.ttf",
                                                         "andale mono.ttf"};
// The order is the priority, as in the other lists: the first entry that was found and loads wins,
// whichever folder it came from.
constexpr std::array<std::string_view, 14> kItalic = {"dejavusans-oblique.ttf", "liberationsans-italic.ttf",
                                                      "notosans-italic.ttf",    "ubuntu-ri.ttf",
                                                      "ubuntu-italic.ttf",      "cantarell-oblique.otf",
                                                      "inter-italic.ttf",       "freesansoblique.ttf",
                                                      "nimbussans-italic.otf",  "ariali.ttf",
                                                      "arial italic.ttf",       "segoeuii.ttf",
                                                      "roboto-italic.ttf",      "opensans-italic.ttf"};
constexpr std::array<std::string_view, 13> kMonospaceItalic = {"dejavusansmono-oblique.ttf",
                                                               "liberationmono-italic.ttf",
                                                               "notosansmono-italic.ttf",
                                                               "ubuntumono-ri.ttf",
                                                               "ubuntumono-italic.ttf",
                                                               "jetbrainsmono-italic.ttf",
                                                               "hack-italic.ttf",
                                                               "freemonooblique.ttf",
                                                               "nimbusmonops-italic.otf",
                                                               "consolai.ttf",
                                                               "couri.ttf",
                                                               "courier new italic.ttf",
                                                               "inconsolata-italic.ttf"};
// The bold sans files at the end also stand in kMenuBody, so when dejavusans-bold.ttf is the one
// match, both menu slots get the same face.
constexpr std::array<std::string_view, 12> kMenuDisplay = {
    "lilitaone-regular.ttf",     "lilitaone.ttf",       "arlrdbd.ttf",
    "arial rounded mt bold.ttf", "ariblk.ttf",          "arial black.ttf",
    "notosans-black.ttf",        "dejavusans-bold.ttf", "liberationsans-bold.ttf",
    "freesansbold.ttf",          "arialbd.ttf",         "arial bold.ttf"};
constexpr std::array<std::string_view, 10> kMenuBody = {
    "nunito-extrabold.ttf",  "nunito-black.ttf",    "nunito-bold.ttf",         "nunitosans-extrabold.ttf",
    "manrope-extrabold.ttf", "dejavusans-bold.ttf", "liberationsans-bold.ttf", "freesansbold.ttf",
    "arialbd.ttf",           "arial bold.ttf"};

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& list, std::string_view name) {
    for (auto n : list)
        if (n == name) return true;
    return false;
}

// A file outside these four lists, such as dejavusans-bold.ttf, is not lost: the interface walk
// puts it in ScanResult::others as a fallback.
bool is_interface_candidate(std::string_view n) {
    return listed(kRegular, n) || listed(kMonospace, n) || listed(kItalic, n) || listed(kMonospaceItalic, n);
}
bool is_menu_candidate(std::string_view n) { return listed(kMenuDisplay, n) || listed(kMenuBody, n); }

// Changes A to Z alone, whatever the locale, so the bytes of a UTF-8 name pass through unaltered.
std::string lower_ascii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool ends_with(std::string_view s, std::string_view suffix) {
    // The size test must come first: for a shorter name the subtraction would wrap and substr
    // would throw.
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Keys of known are lower-cased names while the paths keep their spelling on disk, which a
// case-sensitive file system needs. The transparent std::less<> lets first_loadable search by
// string_view without building a string.
struct ScanResult {
    std::map<std::string, fs::path, std::less<>> known;  // first path met under each name
    std::vector<fs::path> others;
};

// Subfolders go to the back of the queue, so the direct entries of all listed folders are met
// before those of any subfolder. A file directly in a later folder therefore beats one of the same
// name in a subfolder of an earlier folder.
ScanResult walk(std::span<const fs::path> folders, bool (*candidate)(std::string_view), bool keep_others) {
    ScanResult result;
    std::deque<std::pair<fs::path, std::uint32_t>> work;
    for (const auto& f : folders) work.emplace_back(f, 0);
    std::uint32_t examined = 0;
    while (!work.empty()) {
        // The pair is moved out before the pop, so folder stays valid while subfolders are
        // appended to the queue below.
        auto [folder, depth] = std::move(work.front());
        work.pop_front();
        DIR* dir = ::opendir(folder.c_str());
        // A folder that is missing or can't be read is skipped without an error, so callers may
        // list folders that exist on other platforms.
        if (dir == nullptr) continue;
        while (const dirent* entry = ::readdir(dir)) {
            // This view points into the directory entry and holds until the next readdir; what is
            // kept is copied into a path or string.
            const std::string_view name = entry->d_name;
            // Skipped before counting, and needed to keep the walk from queueing the same folder
            // or its parent again.
            if (name == "." || name == "..") continue;
            // One count covers all folders. Reaching the limit ends the whole walk, but what was
            // found so far is still returned and used.
            if (examined >= kMaxFontWalkEntries) {
                ::closedir(dir);
                return result;
            }
            ++examined;
            // A symbolic link is not reported as a directory, so linked folders are not entered
            // and can't cause a loop. A link with a font's name is still recorded as a file.
            bool is_dir = entry->d_type == DT_DIR;
            // Some file systems don't report the type. lstat rather than stat keeps links treated
            // as they are above.
            if (entry->d_type == DT_UNKNOWN) {
                struct stat st {};
                is_dir = ::lstat((folder / name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
            }
            if (is_dir) {
                // Listed folders have depth 0. A folder at the maximum depth is still read, but
                // its subfolders are not queued.
                if (depth < kMaxFontWalkDepth) work.emplace_back(folder / name, depth + 1);
                continue;
            }
            const std::string lower = lower_ascii(name);
            if (candidate(lower)) {
                // try_emplace leaves an existing entry alone, which is what makes the first path
                // met win.
                result.known.try_emplace(lower, folder / name);
            } else if (keep_others && (ends_with(lower, ".ttf") || ends_with(lower, ".otf")) &&
                       result.others.size() < kMaxOtherFontFiles) {
                result.others.push_back(folder / name);
            }
        }
        ::closedir(dir);
    }
    return result;
}

// One face per file within a discovery, so a file chosen for two slots is
// shared rather than read twice; failures are remembered too.
class Loader {
public:
    // The new entry starts as a null face and is filled by the load. If that fails, the null
    // stays, and a later call for the same path returns it without touching the file. The key is
    // the path text, so two paths to one file count as two.
    FacePtr load(const fs::path& path) {
        const auto [it, fresh] = loaded_.try_emplace(path.string());
        if (fresh) it->second = load_font_file(path);
        return it->second;
    }

    template <std::size_t N>
    FacePtr first_loadable(const ScanResult& scan, const std::array<std::string_view, N>& list) {
        // Goes through the list, not the scan, so priority beats walk order. If
        // liberationsans-regular.ttf and arial.ttf were both found, Liberation is tried first, and
        // Arial is reached if it and the entries between fail.
        for (auto name : list) {
            const auto at = scan.known.find(name);
            if (at == scan.known.end()) continue;
            if (auto face = load(at->second)) return face;
        }
        return nullptr;
    }

private:
    std::map<std::string, FacePtr> loaded_;
};

// Copies the value, since a later change of the environment may invalidate the pointer from
// getenv. A variable that is set but empty gives an empty string, not nullopt.
std::optional<std::string> getenv_text(const char* name) {
    const char* v = std::getenv(name);
    if (v == nullptr) return std::nullopt;
    return std::string(v);
}

std::mutex& frontend_lookup_mutex() {
    static std::mutex m;
    return m;
}
// Take frontend_lookup_mutex before touching the returned reference; both users here do.
FrontendFaceLookup& frontend_lookup() {
    static FrontendFaceLookup lookup;
    return lookup;
}

}  // namespace

// face_for_family compares against these exact strings and its short overload tests their menu:
// prefix, so the three places must change together.
FontFamily menu_font_id(MenuFont font) {
    return FontFamily::named(font == MenuFont::Display ? "menu:display" : "menu:body");
}

// The order decides which copy of a font wins at equal depth: the user's folders come before the
// system's. Existence is not checked here because walk skips what it can't open. A folder listed
// twice leaves the known names unchanged but uses up walk entries twice.
std::vector<fs::path> font_folders(const std::function<std::optional<std::string>(const char*)>& env) {
    std::vector<fs::path> out;
    if (auto home = env("HOME")) {
        for (const char* sub : {".local/share/fonts", ".fonts", "Library/Fonts"}) out.push_back(fs::path(*home) / sub);
    }
    if (auto local = env("LOCALAPPDATA")) out.push_back(fs::path(*local) / "Microsoft/Windows/Fonts");
    if (auto windir = env("WINDIR")) out.push_back(fs::path(*windir) / "Fonts");
    for (const char* fixed :
         {"/usr/local/share/fonts", "/usr/share/fonts", "/Library/Fonts", "/System/Library/Fonts", "C:/Windows/Fonts"})
        out.emplace_back(fixed);
    return out;
}

FacePtr load_font_file(const fs::path& path) {
    // Sized from fstat; a file over the bound, or one that grows past it
    // while it is read, is refused.
    auto bytes = font_files::read_bounded(path, kMaxFontFileBytes);
    // Null means refused; Loader and the discover functions answer it by trying the next
    // candidate.
    if (!bytes) return nullptr;
    return LoadedFace::from_bytes(std::move(*bytes), path.string());
}

// Once any file loads, no slot of the set is null. If nothing loads, the set is returned as
// constructed.
InterfaceFaceSet discover_interface_faces(std::span<const fs::path> folders) {
    const ScanResult scan = walk(folders, &is_interface_candidate, true);
    InterfaceFaceSet set;
    Loader loader;
    FacePtr regular = loader.first_loadable(scan, kRegular);
    // Unlisted fonts are tried before the monospace and italic lists, in the order the walk met
    // them. The loop does not run if the regular list already gave a face.
    for (std::size_t i = 0; regular == nullptr && i < scan.others.size(); ++i) regular = loader.load(scan.others[i]);
    if (regular == nullptr) regular = loader.first_loadable(scan, kMonospace);
    if (regular == nullptr) regular = loader.first_loadable(scan, kItalic);
    if (regular == nullptr) regular = loader.first_loadable(scan, kMonospaceItalic);
    if (regular == nullptr) return set;

    set.proportional = regular;
    set.monospace = loader.first_loadable(scan, kMonospace);
    // This must be settled before monospace_italic, which falls back to it. With dejavusans.ttf
    // alone, all four slots end up sharing that one face.
    if (set.monospace == nullptr) set.monospace = regular;
    set.proportional_italic = loader.first_loadable(scan, kItalic);
    if (set.proportional_italic == nullptr) set.proportional_italic = regular;
    set.monospace_italic = loader.first_loadable(scan, kMonospaceItalic);
    // The upright monospace face is preferred to the proportional italic, so fixed-width text
    // keeps its widths when such a face exists.
    if (set.monospace_italic == nullptr) set.monospace_italic = set.monospace;
    return set;
}

// Has no fallback outside its two lists, so either face may be null; face_for_family lets one
// stand in for the other.
MenuFaceSet discover_menu_faces(std::span<const fs::path> folders) {
    const ScanResult scan = walk(folders, &is_menu_candidate, false);
    Loader loader;
    FacePtr display = loader.first_loadable(scan, kMenuDisplay);
    return MenuFaceSet{display, loader.first_loadable(scan, kMenuBody)};
}

const InterfaceFaceSet& interface_faces() {
    // Initialisation of a local static is thread-safe: concurrent first callers wait for a single
    // walk, and the reference stays valid afterwards.
    static const InterfaceFaceSet set = [] {
        const auto folders = font_folders(&getenv_text);
        return discover_interface_faces(folders);
    }();
    return set;
}

const MenuFaceSet& menu_faces() {
    static const MenuFaceSet set = [] {
        const auto folders = font_folders(&getenv_text);
        return discover_menu_faces(folders);
    }();
    return set;
}

// Replaces the earlier lookup. Passing an empty one makes kx-frontend/ names resolve to null.
void set_frontend_face_lookup(FrontendFaceLookup lookup) {
    std::lock_guard lock(frontend_lookup_mutex());
    frontend_lookup() = std::move(lookup);
}

FacePtr face_for_family(const FontFamily& family, bool italic, const InterfaceFaceSet& ui, const MenuFaceSet& menu) {
    switch (family.kind()) {
        case FontFamily::Kind::Proportional: return italic ? ui.proportional_italic : ui.proportional;
        case FontFamily::Kind::Monospace: return italic ? ui.monospace_italic : ui.monospace;
        case FontFamily::Kind::Name: break;
    }
    const std::string_view name = family.name();
    // Null comes back only if both menu faces are missing. The italic flag has no effect on menu
    // names.
    if (name == "menu:display") return menu.display ? menu.display : menu.body;
    if (name == "menu:body") return menu.body ? menu.body : menu.display;
    if (name.starts_with("kx-frontend/")) {
        // The lookup is copied under the lock and called after its release. A slow lookup then
        // blocks nobody, and one that calls set_frontend_face_lookup does not deadlock on the
        // non-recursive mutex.
        FrontendFaceLookup lookup;
        {
            std::lock_guard lock(frontend_lookup_mutex());
            lookup = frontend_lookup();
        }
        return lookup ? lookup(name, italic) : nullptr;
    }
    return nullptr;
}

// The set that can't be needed is passed empty, so a menu name does not start the interface walk
// and other families do not start the menu walk.
FacePtr face_for_family(const FontFamily& family, bool italic) {
    if (family.kind() == FontFamily::Kind::Name && family.name().starts_with("menu:"))
        return face_for_family(family, italic, InterfaceFaceSet{}, menu_faces());
    return face_for_family(family, italic, interface_faces(), MenuFaceSet{});
}

}  // namespace kx::ui
