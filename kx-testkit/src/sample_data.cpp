// Assembles the sample game-data folder and writes it to disk.
#include "kx/testkit/sample_data.hpp"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "kx/base/sha256.hpp"

#include "sample_parts.hpp"

namespace kx::testkit {

// Each add function appends its own area's path and bytes to one shared list, which is sorted by
// path before it is returned. The manifest and the disk writer both work from such a list, so the
// order of the add calls doesn't show in their output.
std::vector<SampleFile> sample_data_files() {
    sample::Files files;
    sample::add_graphics(files);
    sample::add_landscapes(files);
    sample::add_themes(files);
    sample::add_sounds(files);
    sample::add_setup_files(files);
    sample::add_missions(files);
    sample::add_frontend(files);
    std::sort(files.begin(), files.end(), [](const SampleFile& a, const SampleFile& b) { return a.path < b.path; });
    return files;
}

// Builds one line per file, in the order of the span: the digest in lowercase hex, two spaces, the
// path.
std::string sample_data_manifest(std::span<const SampleFile> files) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (const SampleFile& f : files) {
        for (std::uint8_t b : base::Sha256::digest(f.bytes)) {
            // High nibble first, so 0x3f becomes "3f".
            out.push_back(kHex[b >> 4]);
            out.push_back(kHex[b & 15]);
        }
        out += "  ";
        out += f.path;
        out += '\n';
    }
    return out;
}

[[nodiscard]] std::expected<void, std::string> write_sample_data(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // A root that doesn't exist yet passes; create_directories makes it along with the first
    // file's parents.
    if (fs::exists(root, ec) && !fs::is_empty(root, ec))
        return std::unexpected("sample data folder is not empty: " + root.string());
    for (const SampleFile& f : sample_data_files()) {
        const fs::path target = root / fs::path(f.path);
        fs::create_directories(target.parent_path(), ec);
        if (ec) return std::unexpected("cannot create folder " + target.parent_path().string() + ": " + ec.message());
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(f.bytes.data()), static_cast<std::streamsize>(f.bytes.size()));
        // Closing flushes the buffer, so the one test below catches a failed open, write or flush.
        out.close();
        if (!out) return std::unexpected("cannot write " + target.string());
    }
    return {};
}

}  // namespace kx::testkit
