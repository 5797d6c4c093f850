/*
 * Builds an ordered list of paths where a wanted font may be found, leaving it to the caller to
 * open and check them. Off Apple platforms it first asks fontconfig, by file name and, if given,
 * by family, and then walks two system font folders. Each source adds only paths not yet listed,
 * so earlier sources take precedence. On Apple platforms font_candidates() returns an empty list.
 */
#include "font/font_candidates.hpp"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <system_error>

#include <fontconfig/fontconfig.h>

namespace kx::ui::font_files {
namespace {

namespace fs = std::filesystem;

// Only ASCII letters are folded, which keeps the comparison independent of the locale.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool name_matches(const fs::path& p, std::span<const std::string_view> names) {
    const std::string n = lower(p.filename().string());
    for (std::string_view want : names)
        if (n == lower(want)) return true;
    return false;
}

bool under_home(const fs::path& p) {
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') return false;
    const std::string h = fs::path(home).lexically_normal().string();
    const std::string s = p.lexically_normal().string();
    // Requiring a slash after the prefix keeps "/home/u2/x" from counting as under "/home/u". The
    // comparison is on path text alone; links are not resolved.
    return s.size() > h.size() && s.compare(0, h.size(), h) == 0 && s[h.size()] == '/';
}

void add_unique(std::vector<fs::path>& out, const fs::path& p) {
    for (const fs::path& q : out)
        if (q == p) return;
    out.push_back(p);
}

// fontconfig is initialised once; its configuration is only read.
std::vector<fs::path> fontconfig_files(std::string_view family, std::span<const std::string_view> names) {
    static std::once_flag once;
    static bool ready = false;
    static std::mutex mutex;
    std::call_once(once, [] {
        ready = FcInit() == FcTrue;
        // Nothing else in the program uses fontconfig; its caches go at exit.
        if (ready) std::atexit([] { FcFini(); });
    });
    std::vector<fs::path> out;
    if (!ready) return out;
    std::lock_guard lock(mutex);
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr) return out;
    if (!family.empty()) {
        // The copy supplies the terminating zero that a string_view does not promise.
        const std::string f(family);
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(f.c_str()));
    }
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet* set = objects != nullptr ? FcFontList(nullptr, pattern, objects) : nullptr;
    if (set != nullptr) {
        for (int i = 0; i < set->nfont; ++i) {
            FcChar8* file = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch || file == nullptr) continue;
            // The string belongs to the font set, so it is copied into a path before the set is
            // destroyed.
            const fs::path p(reinterpret_cast<const char*>(file));
            if (under_home(p)) continue;
            // A family query already narrowed the list, so its files are kept whatever their
            // names; without a family the pattern matches every font and the name has to decide.
            if (!family.empty() || name_matches(p, names)) add_unique(out, p);
        }
        FcFontSetDestroy(set);
    }
    if (objects != nullptr) FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return out;
}

}  // namespace

// Walks the folders breadth first, so files near the top are listed before deeper ones. A folder
// that cannot be read is skipped.
std::vector<fs::path> font_candidates_in(std::span<const fs::path> folders, std::span<const std::string_view> names) {
    std::vector<fs::path> out;
    std::deque<std::pair<fs::path, std::uint32_t>> work;
    for (const fs::path& f : folders) work.emplace_back(f, 0);
    std::uint32_t examined = 0;
    while (!work.empty()) {
        auto [dir, depth] = work.front();
        work.pop_front();
        std::error_code ec;
        fs::directory_iterator it(dir, ec);
        if (ec) continue;
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            if (ec) break;
            // The count is shared by all folders, and reaching the limit returns what was found so
            // far.
            if (examined >= kMaxCandidateWalkEntries) return out;
            ++examined;
            const fs::directory_entry& e = *it;
            std::error_code tec;
            // The status of the link itself is used, so linked directories are not entered and
            // cannot cause a loop, while a linked file can still match by name.
            const auto status = e.symlink_status(tec);
            if (tec) continue;
            if (fs::is_directory(status)) {
                if (depth < kMaxCandidateWalkDepth) work.emplace_back(e.path(), depth + 1);
            } else if (name_matches(e.path(), names)) {
                add_unique(out, e.path());
            }
        }
    }
    return out;
}

std::vector<fs::path> font_candidates(std::string_view family, std::span<const std::string_view> names) {
#ifdef __APPLE__
    (void)family;
    (void)names;
    return {};
#else
    std::vector<fs::path> out = fontconfig_files(family, names);
    if (!family.empty()) {
        // fontconfig lists every file of the family (condensed and light cuts
        // too, some of which name the family only in their typographic name);
        // the expected file names go first, the others stay for the checks.
        std::stable_partition(out.begin(), out.end(), [&](const fs::path& p) { return name_matches(p, names); });
        // The search by name alone also finds expected files that fontconfig lists under another
        // family; these lead, and the family's remaining files follow in their partitioned order.
        std::vector<fs::path> by_name = fontconfig_files({}, names);
        for (const fs::path& p : out) add_unique(by_name, p);
        out = std::move(by_name);
    }
    const fs::path debian[] = {"/usr/share/fonts", "/usr/local/share/fonts"};
    for (const fs::path& p : font_candidates_in(debian, names)) add_unique(out, p);
    return out;
#endif
}

}  // namespace kx::ui::font_files
