// Fuzz target: the file layer under every stored record: the bounded read of
// a record file and its atomic replacement beside temporary slots left by
// other writers. Four bytes pick the record kind (its name, signature and
// bound), the version this program writes, which temporary slots already
// exist and which of those are stale leftovers; bit 7 of the first byte
// leaves the record absent and bit 6 puts a folder in its place. The rest is
// split in two: the stored bytes and the bytes written over them.
//
// A read gives back the stored bytes, nothing for an absent record, or a
// sentence for one above its bound or of the wrong kind. A write either
// leaves the file holding the new bytes or fails with a sentence and leaves
// what was there; it fails for want of a slot only when every slot is held
// by a fresh file, and it never leaves a slot of its own behind.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kx/base/atomic_file.hpp"
#include "kx/base/check.hpp"
#include "kx/client/preferences/storage.hpp"

namespace desktop = kx::client::desktop;
namespace fs = std::filesystem;

namespace {

constexpr std::array<const desktop::UserFileSpec*, 8> kSpecs{
    &desktop::kWindowFile,   &desktop::kMenuFile,        &desktop::kComfortFile,
    &desktop::kDisplayFile,  &desktop::kPlaySetupFile,   &desktop::kMultiplayerFile,
    &desktop::kMultiplayerServersFile, &desktop::kDataFolderFile};

// A private folder in memory-backed storage where there is one (the write
// flushes every file it makes), removed when the target ends.
class ScratchFolder {
public:
    ScratchFolder() {
        const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/kx-fuzz-user-file-XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr) root_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        if (!root_.empty()) fs::remove_all(root_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // The storage folder, emptied.
    std::optional<fs::path> fresh() const {
        if (root_.empty()) return std::nullopt;
        const fs::path folder = root_ / "store";
        std::error_code error;
        fs::remove_all(folder, error);
        if (error || ::mkdir(folder.c_str(), 0700) != 0) return std::nullopt;
        return folder;
    }

private:
    fs::path root_;
};

bool put(const fs::path& path, std::span<const std::uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// A plain file's bytes; none for anything else.
std::optional<std::vector<std::uint8_t>> contents(const fs::path& path) {
    std::error_code error;
    if (!fs::is_regular_file(fs::symlink_status(path, error))) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const ScratchFolder scratch;
    if (size < 4) return 0;
    const auto folder = scratch.fresh();
    if (!folder) return 0;
    const desktop::UserFileSpec& spec = *kSpecs[data[0] % kSpecs.size()];
    const bool absent = (data[0] & 0x80) != 0;
    const bool a_folder = !absent && (data[0] & 0x40) != 0;
    const std::uint32_t version = 1 + data[1] % 3;
    const std::uint8_t slots = data[2];
    const std::uint8_t stale = data[3] & slots;
    const std::span<const std::uint8_t> rest(data + 4, size - 4);
    const std::span<const std::uint8_t> stored = rest.first(rest.size() / 2);
    const std::span<const std::uint8_t> replacement = rest.subspan(rest.size() / 2);

    const fs::path target = *folder / spec.file_name;
    if (a_folder) {
        KX_CHECK(::mkdir(target.c_str(), 0700) == 0, "the scratch folder takes a folder");
    } else if (!absent) {
        KX_CHECK(put(target, stored), "the scratch folder takes the stored record");
    }
    for (int slot = 0; slot < kx::base::kTemporarySlots; ++slot) {
        if ((slots & (1u << slot)) == 0) continue;
        const fs::path path = kx::base::temporary_slot_path(target, slot);
        KX_CHECK(put(path, std::span<const std::uint8_t>()), "the scratch folder takes a slot");
        if ((stale & (1u << slot)) != 0) {
            const timespec times[2] = {{0, 0}, {0, 0}};
            KX_CHECK(::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0, "a slot is made old");
        }
    }

    auto at = desktop::user_storage_file(*folder, spec);
    KX_CHECK(at.has_value(), "a scratch folder is a bounded absolute folder");
    const desktop::UserFileLocation location = at->with_version(version);

    auto read = desktop::read_user_file(location);
    if (absent) {
        KX_CHECK(read && !*read, "an absent record reads as none");
    } else if (a_folder || stored.size() > spec.bound) {
        KX_CHECK(!read && !read.error().to_string().empty(), "a record too large or not a file is refused with a sentence");
    } else {
        KX_CHECK(read && *read && std::ranges::equal(**read, stored), "a stored record reads back whole");
    }

    const auto before = contents(target);
    auto written = desktop::write_user_file(location, replacement);
    const auto after = contents(target);
    if (written) {
        KX_CHECK(!a_folder && after && std::ranges::equal(*after, replacement), "a written record holds its bytes");
    } else {
        KX_CHECK(!written.error().to_string().empty(), "a refused write says why");
        KX_CHECK(after == before, "a refused write leaves the record as it was");
        if (written.error().kind == desktop::StorageError::Kind::NoFreeSlot)
            KX_CHECK(slots == 0xFF && stale == 0, "a write lacks a slot only when every slot is fresh and taken");
    }
    if (a_folder) KX_CHECK(fs::is_directory(target), "a folder in the record's place stays");
    for (int slot = 0; slot < kx::base::kTemporarySlots; ++slot) {
        const bool left = fs::exists(kx::base::temporary_slot_path(target, slot));
        if ((slots & (1u << slot)) == 0) KX_CHECK(!left, "a write leaves no slot of its own behind");
    }
    return 0;
}
