// Install plans and their execution beside the running copy.
#include "kx/update/install.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <set>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <fmt/format.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "kx/base/utf8.hpp"

// Decides how the running copy can be updated, carries out the update and clears away what earlier
// ones left. plan yields a bundle, a lone executable, a system package or a blocked reason, and
// install acts on the first two. Both installers write the new files beside the old ones under
// hidden names with the process number, then swap them in by rename, so the slow and failure-prone
// writing is over before the running copy is touched. clean_previous knows those names and removes
// leftovers that belong to this user.
extern char** environ;

namespace kx::update::install {

namespace fs = std::filesystem;

namespace {

using Failure = std::unexpected<std::string>;

std::string pid_text() { return std::to_string(static_cast<long long>(::getpid())); }

// Takes the error number as a value, so the caller can save errno before its own cleanup changes
// it.
Failure failure(std::string_view verb, const fs::path& path, int error) {
    return Failure(fmt::format("Could not {} {}: {}", verb, path_text(path), std::strerror(error)));
}
Failure mismatch() { return Failure(std::string(kMismatch)); }

// An ordinary name with the extension "app": a "." that is not the first
// character, and exactly "app" after the last one.
bool bundle_name(const fs::path& path) {
    const std::string name = path.filename().string();
    const std::size_t dot = name.rfind('.');
    return dot != std::string::npos && dot != 0 && name.substr(dot + 1) == "app";
}

// Walks upwards from the executable and returns the innermost match:
// "/Applications/T.app/Contents/MacOS/t" gives "/Applications/T.app". The root is its own parent,
// which ends the walk.
std::optional<fs::path> nearest_bundle(const fs::path& executable) {
    for (fs::path p = executable; !p.empty(); p = p.parent_path()) {
        if (bundle_name(p)) return p;
        if (p == p.parent_path()) break;
    }
    return std::nullopt;
}

// The entry at `path` when it is this user's (a link counts as itself).
std::optional<struct stat> owned_entry(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || st.st_uid != ::geteuid()) return std::nullopt;
    return st;
}

// Removes a file or a link itself, and leaves folders and other users' entries alone.
void remove_owned_file(const fs::path& path) {
    if (auto st = owned_entry(path); st && !S_ISDIR(st->st_mode)) ::unlink(path.c_str());
}

void remove_owned_tree(const fs::path& path) {
    if (!owned_entry(path)) return;
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

// ".{name}.{digits}.new" or ".{name}.{digits}.old": a temporary or a backup
// of an executable installation, of any process.
bool installation_temporary(std::string_view name) {
    if (name.size() < 2 || name.front() != '.') return false;
    if (!name.ends_with(".new") && !name.ends_with(".old")) return false;
    name.remove_suffix(4);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return false;
    // For ".kx-client.123.new" the last dot is at 10 and "123" passes. ".notes.new" is left with
    // its dot at 0 and was refused above, so ordinary hidden files survive.
    return std::all_of(name.begin() + dot + 1, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int system_rename(const fs::path& from, const fs::path& to) {
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Yields 0 or an errno value, and a hook must keep to the same convention.
int do_rename(const InstallHooks& hooks, const fs::path& from, const fs::path& to) {
    return hooks.rename ? hooks.rename(from, to) : system_rename(from, to);
}

// The whole line must equal the path. A list that cannot be opened names nothing.
bool file_list_names(const fs::path& list, const std::string& executable) {
    std::ifstream in(list);
    std::string line;
    while (std::getline(in, line))
        if (line == executable) return true;
    return false;
}

// Runs the program with the arguments, its output discarded; its exit status.
std::optional<int> run_quietly(const fs::path& program, const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    // These pointers borrow from arguments, which must stay unchanged until the spawn returns.
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    // Returns the error number directly instead of setting errno, and searches PATH when the
    // program has no slash in its name.
    const int started = ::posix_spawnp(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return std::nullopt;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return std::nullopt;
    // A program killed by a signal has no exit status, so it is reported like one that could not
    // start.
    if (!WIFEXITED(status)) return std::nullopt;
    return WEXITSTATUS(status);
}

// One file of an executable installation: written to its temporary, then
// moved over its destination with the old one kept as a backup until all
// have moved.
struct Replacement {
    fs::path destination;
    fs::path temporary;
    fs::path backup;
    // Borrowed from the archive entries, which must outlive the installation.
    std::span<const std::uint8_t> data;
    std::uint32_t mode = 0644;
    // The three flags record how far this file got, and roll_back relies on each being set right
    // after its step succeeds.
    bool written = false;
    bool backed_up = false;
    bool moved = false;
};

// Puts every destination back as it was and removes what was written.
void roll_back(std::vector<Replacement>& files, const InstallHooks& hooks) {
    // Undoes the files in reverse order. A backup renamed back also replaces a new file already in
    // place; a file moved in with no backup had no predecessor and is deleted.
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
        if (it->backed_up) {
            do_rename(hooks, it->backup, it->destination);
        } else if (it->moved) {
            ::unlink(it->destination.c_str());
        }
        if (it->written && !it->moved) ::unlink(it->temporary.c_str());
    }
}

// Works in three passes: write all temporaries, swap them in one by one, delete the backups. A
// full disk therefore shows up in the first pass, while the old files are still in place.
std::expected<void, std::string> install_executable(const fs::path& executable, std::span<const archive::Entry> entries,
                                                    const InstallHooks& hooks) {
    const fs::path folder = executable.parent_path();
    const std::string own_name = executable.filename().string();
    if (entries.empty() || folder.empty() || own_name.empty()) return mismatch();
    const archive::Entry* program = nullptr;
    std::vector<const archive::Entry*> companions;
    for (const archive::Entry& e : entries) {
        // The program is recognised by its name in the archive but installed under the name the
        // running copy has, so a renamed executable keeps its name.
        if (e.name == "kx-client" || e.name == "kx-client.exe") {
            if (program != nullptr) return mismatch();
            program = &e;
        } else {
            // Companions land directly beside the executable, so a name with a folder in it does
            // not fit this kind of installation.
            if (e.name.find('/') != std::string::npos || !archive::check_path(e.name)) return mismatch();
            companions.push_back(&e);
        }
    }
    if (program == nullptr) return mismatch();
    // Two files of one name would leave the copy half one, half the other.
    std::set<std::string> names{own_name};
    for (const archive::Entry* e : companions)
        if (!names.insert(e->name).second) return mismatch();

    const std::string pid = pid_text();
    std::vector<Replacement> files;
    auto add = [&](const std::string& name, const archive::Entry& e, std::uint32_t mode) {
        // Temporaries and backups share the destination's folder so that each rename stays within
        // one file system. For "kx-client" and process 123 they are ".kx-client.123.new" and
        // ".kx-client.123.old". The values follow the field order of Replacement.
        files.push_back({folder / name, folder / fmt::format(".{}.{}.new", name, pid),
                         folder / fmt::format(".{}.{}.old", name, pid), e.data, mode});
    };
    for (const archive::Entry* e : companions) add(e->name, *e, e->mode);
    // Added last, so the new program takes its place after all its companions have.
    add(own_name, *program, 0755);

    for (Replacement& f : files) {
        // A leftover from an earlier process with the same number would make the exclusive create
        // in write_file fail.
        remove_owned_file(f.temporary);
        if (auto written = write_file(f.temporary, f.data, f.mode); !written) {
            // written is still false for this file because write_file removes its own partial
            // output; the rollback deletes the temporaries before it.
            roll_back(files, hooks);
            return written;
        }
        f.written = true;
    }
    for (Replacement& f : files) {
        struct stat st {};
        // lstat sees a link as an entry of its own, so the link is moved aside and not the file it
        // points to. A destination that does not exist yet skips the backup.
        if (::lstat(f.destination.c_str(), &st) == 0) {
            remove_owned_tree(f.backup);
            if (const int error = do_rename(hooks, f.destination, f.backup); error != 0) {
                roll_back(files, hooks);
                return failure("replace", f.destination, error);
            }
            f.backed_up = true;
        }
        if (const int error = do_rename(hooks, f.temporary, f.destination); error != 0) {
            roll_back(files, hooks);
            return failure("replace", f.destination, error);
        }
        f.moved = true;
    }
    for (const Replacement& f : files) {
        std::error_code ignored;
        // remove_all, since the entry moved aside may have been a folder. A failure is ignored
        // because the new files are already in place.
        if (f.backed_up) fs::remove_all(f.backup, ignored);
    }
    return {};
}

// Needs names already checked by install_bundle, as the substr relies on them being longer than
// the top folder. With top "T.app", "T.app/Contents/Info.plist" is written to
// "Contents/Info.plist" under staging. A repeated name fails in write_file, which refuses existing
// files. What was written before a failure is left for the caller to remove.
std::expected<void, std::string> assemble_bundle(const fs::path& staging, std::string_view top,
                                                 std::span<const archive::Entry> entries) {
    for (const archive::Entry& e : entries) {
        const std::string_view rest = std::string_view(e.name).substr(top.size() + 1);
        const fs::path destination = staging / fs::path(std::string(rest));
        const fs::path parent = destination.parent_path();
        std::error_code error;
        fs::create_directories(parent, error);
        if (error) return Failure(fmt::format("Could not create {}: {}", path_text(parent), error.message()));
        if (auto written = write_file(destination, e.data, e.mode); !written) return written;
    }
    struct stat st {};
    // A bundle without a real Contents/MacOS folder could not start, so it is refused while the
    // old one is still in place.
    if (::lstat((staging / "Contents" / "MacOS").c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return mismatch();
    return {};
}

std::expected<void, std::string> install_bundle(const fs::path& bundle, std::span<const archive::Entry> entries,
                                                const InstallHooks& hooks) {
    const fs::path folder = bundle.parent_path();
    if (entries.empty() || folder.empty()) return mismatch();
    const std::string_view first = entries.front().name;
    const std::string_view top = first.substr(0, first.find('/'));
    if (top.size() < 4 || !top.ends_with(".app")) return mismatch();
    // Every entry lies under the top folder, at a safe path, before anything is written.
    for (const archive::Entry& e : entries) {
        const std::string_view name = e.name;
        // The length test comes first and makes the index valid. The slash test tells "T.app/x"
        // from "T.appx/y", which shares the prefix but lies in another folder.
        if (name.size() <= top.size() + 1 || !name.starts_with(top) || name[top.size()] != '/') return mismatch();
        if (!archive::check_path(name.substr(top.size() + 1))) return mismatch();
    }
    const std::string pid = pid_text();
    // Staging lies beside the bundle so that the final step is a rename within one file system and
    // not a copy.
    const fs::path staging = folder / fmt::format(".tarvold-update-{}.app", pid);
    const fs::path old = folder / fmt::format(".tarvold-old-{}.app", pid);
    remove_owned_tree(staging);
    remove_owned_tree(old);

    std::expected<void, std::string> outcome = assemble_bundle(staging, top, entries);
    if (outcome) {
        // A rename cannot replace a folder that has contents, so the old bundle moves aside before
        // the new one takes its name.
        if (const int error = do_rename(hooks, bundle, old); error != 0) {
            outcome = failure("replace", old, error);
        } else if (const int error2 = do_rename(hooks, staging, bundle); error2 != 0) {
            outcome = failure("replace", bundle, error2);
            do_rename(hooks, old, bundle);
        }
    }
    std::error_code ignored;
    if (!outcome) fs::remove_all(staging, ignored);
    fs::remove_all(old, ignored);
    return outcome;
}

}  // namespace

std::string path_text(const fs::path& path) {
    const std::string& bytes = path.native();
    std::string out;
    std::size_t pos = 0;
    while (pos < bytes.size()) base::utf8_append(out, base::utf8_next(bytes, pos));
    return out;
}

InstallPlan folder_plan(const fs::path& executable) {
    const fs::path target = nearest_bundle(executable).value_or(executable);
    const fs::path folder = target.parent_path();
    const InstallPlan blocked{InstallPlan::Blocked{std::string(kReadOnly)}};
    if (folder.empty() || folder == target) return blocked;
    const fs::path probe = folder / fmt::format(".tarvold-write-test-{}", pid_text());
    // Creating a real file answers for permissions and read-only mounts alike, which mode bits
    // alone would not.
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return blocked;
    ::close(fd);
    ::unlink(probe.c_str());
    if (bundle_name(target)) return {InstallPlan::Bundle{target}};
    return {InstallPlan::Executable{target}};
}

// Asks the dpkg file lists first, then rpm. A system without the dpkg folder sets error, skips the
// loop and falls through to rpm.
InstallPlan package_plan(const fs::path& executable, const PackageProbe& probe) {
    std::error_code error;
    for (fs::directory_iterator it(probe.dpkg_info, error), end; !error && it != end; it.increment(error)) {
        if (it->path().extension() == ".list" && file_list_names(it->path(), executable.string()))
            return {InstallPlan::Package{PackageKind::Deb}};
    }
    // rpm exits with 0 when a package owns the file. An empty result, as when rpm is not
    // installed, does not equal 0 and leads to the blocked plan. The "--" keeps a path from being
    // read as an option.
    if (run_quietly(probe.rpm, {"rpm", "-qf", "--", executable.string()}) == 0)
        return {InstallPlan::Package{PackageKind::Rpm}};
    return {InstallPlan::Blocked{std::string(kNotPackaged)}};
}

InstallPlan plan(const fs::path& executable) {
#if defined(__APPLE__)
    return folder_plan(executable);
#else
    return package_plan(executable);
#endif
}

// Looks for a CACHEDIR.TAG file, the common mark of a cache or build folder, in the executable's
// folder and each one above it.
bool developer_build(const fs::path& executable) {
    fs::path folder = executable.parent_path();
    while (!folder.empty()) {
        struct stat st {};
        if (::stat((folder / "CACHEDIR.TAG").c_str(), &st) == 0 && S_ISREG(st.st_mode)) return true;
        if (folder == folder.parent_path()) break;
        folder = folder.parent_path();
    }
    return false;
}

void clean_previous(const fs::path& executable) {
    std::error_code error;
    const fs::path temporary = fs::temp_directory_path(error);
    // An empty path tells the other overload to skip the temporary folder and still clean beside
    // the executable.
    clean_previous(executable, error ? fs::path() : temporary);
}

void clean_previous(const fs::path& executable, const fs::path& temporary_folder) {
    std::error_code error;
    if (!temporary_folder.empty()) {
        for (fs::directory_iterator it(temporary_folder, error), end; !error && it != end; it.increment(error)) {
            const std::string name = it->path().filename().string();
            if (!name.starts_with("Tarvold-update-")) continue;
            if (name.ends_with(".msi") || name.ends_with(".deb") || name.ends_with(".rpm"))
                remove_owned_file(it->path());
            else if (name.size() == 21 && it->is_directory(error) && !it->is_symlink(error))
                remove_owned_tree(it->path());  // a download's private folder
            // The type queries share error with the loop condition, so one entry that vanished
            // must not end the sweep.
            error.clear();
        }
    }
    const fs::path folder = executable.parent_path();
    const std::string own = executable.filename().string();
    if (!folder.empty() && !own.empty()) {
        remove_owned_file(folder / (own + ".old"));
        remove_owned_file(folder / ("." + own + ".new"));
        error.clear();
        // Matches any base name and process number, so companions and updates that were cut short
        // are covered too.
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
            if (installation_temporary(it->path().filename().string())) remove_owned_file(it->path());
    }
    if (const auto bundle = nearest_bundle(executable)) {
        error.clear();
        for (fs::directory_iterator it(bundle->parent_path(), error), end; !error && it != end; it.increment(error)) {
            const std::string name = it->path().filename().string();
            if (name.starts_with(".tarvold-update-") || name.starts_with(".tarvold-old-"))
                remove_owned_tree(it->path());
        }
    }
}

// A Package or Blocked plan has nothing to unpack and ends in the mismatch message without
// touching the disk.
std::expected<void, std::string> install(const InstallPlan& plan, std::span<const archive::Entry> entries,
                                         const InstallHooks& hooks) {
    if (const auto* bundle = std::get_if<InstallPlan::Bundle>(&plan.value))
        return install_bundle(bundle->path, entries, hooks);
    if (const auto* executable = std::get_if<InstallPlan::Executable>(&plan.value))
        return install_executable(executable->path, entries, hooks);
    return mismatch();
}

// Leaves either a complete, synced file with the exact mode or no file of its own making.
std::expected<void, std::string> write_file(const fs::path& path, std::span<const std::uint8_t> bytes,
                                            std::uint32_t mode) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    // Returns without an unlink, because an entry already at this path was not created here.
    if (fd < 0) return failure("write", path, errno);
    auto fail = [&](std::string_view verb, int error) {
        ::close(fd);
        ::unlink(path.c_str());
        return failure(verb, path, error);
    };
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("write", errno);
        }
        done += static_cast<std::size_t>(n);
    }
#if defined(__APPLE__)
    if (::fcntl(fd, F_FULLFSYNC) != 0 && ::fsync(fd) != 0) return fail("write", errno);
#else
    if (::fsync(fd) != 0) return fail("write", errno);
#endif
    // The mode given to open is reduced by the umask; fchmod is not, so the file gets the
    // requested mode exactly.
    if (::fchmod(fd, static_cast<mode_t>(mode)) != 0) return fail("set permissions on", errno);
    // Does not go through fail, which would close the descriptor a second time.
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(path.c_str());
        return failure("write", path, error);
    }
    return {};
}

}  // namespace kx::update::install
