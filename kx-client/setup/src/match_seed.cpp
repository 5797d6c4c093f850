// The match seed file: loading the plan of a start and keeping its next seed.
// The file is opened without following links and checked on the descriptor,
// so nothing can swap it between the check and the read.
#include "kx/client/setup/match_seed.hpp"

#include <array>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kx/base/atomic_file.hpp"
#include "kx/base/bytes.hpp"
#include "kx/client/preferences/storage.hpp"
#include "kx/client/shell/shell.hpp"

namespace kx::client::desktop {

namespace fs = std::filesystem;

namespace {

// Plans the seed of a match and keeps the one for the match after it. Loading takes the saved seed
// from the storage folder's file or, without storage, from memory, and falls back to the clock
// when that source is empty; it writes nothing. Storing expects a plan made by loading and puts
// its next seed into the file first and into memory last. Both steps test their path against the
// game data roots, and failures come back as text for the caller to show or pass on.
constexpr std::array<std::uint8_t, 8> kHeader{'K', 'X', 'S', 'E', 'E', 'D', 1, 0};
// The eight header bytes are followed by the seed in little-endian order: seed 1 is stored as the
// header and then 01 00 00 00.
constexpr std::size_t kFileBytes = 12;
constexpr std::string_view kNotRegular = "The saved match seed must be a regular user file.";
constexpr std::string_view kBadFile = "The saved match seed has an invalid version or length.";

std::string system_text(int error) { return std::strerror(error); }

// Copies the text into the error, so a caller may pass a string joined on the spot.
std::unexpected<std::string> refuse_seed(std::string_view text) { return std::unexpected(std::string(text)); }

// Owns one descriptor and closes it on every way out of the reader. Copying is deleted because two
// owners would close the same number twice, and the second close could hit a file opened in
// between. The -1 of a failed open is held but not closed.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

// The saved seed, none without a file.
std::expected<std::optional<std::uint32_t>, std::string> read_saved_seed(const fs::path& path) {
    // O_NOFOLLOW makes a link in the last path component fail with ELOOP. O_NONBLOCK keeps the
    // open from hanging on a pipe without a writer, since the file type is only known after fstat.
    // O_CLOEXEC keeps the descriptor out of programs started meanwhile.
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        // The file can vanish after the caller's lstat, so a missing file still means no saved
        // seed and not an error.
        if (errno == ENOENT) return std::nullopt;
        if (errno == ELOOP) return refuse_seed(kNotRegular);
        return refuse_seed("Could not read the saved match seed: " + system_text(errno));
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return refuse_seed("Could not inspect the saved match seed: " + system_text(errno));
    if (!S_ISREG(st.st_mode)) return refuse_seed(kNotRegular);
    // Room for one byte more than the format has: a longer file fills 13 bytes and fails the
    // length test, with no separate size query.
    std::array<std::uint8_t, kFileBytes + 1> bytes{};
    std::size_t got = 0;
    // A read may deliver fewer bytes than asked for, so the loop runs until end of file or a full
    // buffer, and an interrupted call is repeated.
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return refuse_seed("Could not read the saved match seed: " + system_text(errno));
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    // All eight header bytes are compared, so a file whose last two differ from 1 and 0 is refused
    // like one of the wrong length.
    if (got != kFileBytes || !std::equal(kHeader.begin(), kHeader.end(), bytes.begin())) return refuse_seed(kBadFile);
    return base::load_u32le(bytes.data() + kHeader.size());
}

std::expected<void, std::string> outside_game_data(const MatchSeedStore& shell, const fs::path& path) {
    const std::vector<fs::path> roots = shell.original_data_roots();
    if (auto outside = check_outside_game_data(path, roots); !outside) return std::unexpected(outside.error().text);
    return {};
}

// The seed folder exists as a real folder afterwards.
std::expected<void, std::string> ensure_seed_folder(const fs::path& folder) {
    struct stat st {};
    // lstat looks at the entry itself, so a link in the folder's place is refused even when it
    // leads to a directory.
    if (::lstat(folder.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) return refuse_seed("The match seed directory must be a regular user directory.");
        return {};
    }
    std::error_code ec;
    // Missing parent folders are created as well. Any lstat failure leads here, not only an absent
    // folder.
    fs::create_directories(folder, ec);
    if (ec) return refuse_seed("Could not create the match seed directory: " + ec.message());
    return {};
}

// A temporary slot another run abandoned over a minute ago is reclaimed, a
// fresher one stays taken.
std::expected<void, std::string> replace_seed_file(const fs::path& seed_file, std::uint32_t next) {
    std::array<std::uint8_t, kFileBytes> bytes{};
    std::copy(kHeader.begin(), kHeader.end(), bytes.begin());
    base::store_u32le(bytes.data() + kHeader.size(), next);
    const auto replaced = base::replace_file(seed_file, bytes);
    if (replaced) return {};
    switch (replaced.error().step) {
        case base::WriteStep::NoFreeSlot: return refuse_seed("The match seed has no free temporary storage slot.");
        case base::WriteStep::CreateTemporary:
            return refuse_seed("Could not stage the match seed: " + system_text(replaced.error().error));
        case base::WriteStep::Write:
        case base::WriteStep::Sync:
        case base::WriteStep::Aborted:
        case base::WriteStep::Replace: break;
    }
    return refuse_seed("Could not retain the next match seed: " + system_text(replaced.error().error));
}

}  // namespace

// ENOTDIR counts as absent too: when a component of the path is no directory, the file cannot
// exist. The entry itself is inspected, so a link is refused and not followed.
std::expected<SeedFileKind, std::string> inspect_match_seed_file(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return SeedFileKind::Absent;
        return refuse_seed("Could not inspect the saved match seed: " + system_text(errno));
    }
    if (!S_ISREG(st.st_mode)) return refuse_seed(kNotRegular);
    return SeedFileKind::Present;
}

std::expected<SeedDecision, std::string> load_match_seed(const MatchSeedStore& shell, bool own_seed, bool rematch) {
    return load_match_seed_at(shell, own_seed, rematch, std::chrono::system_clock::now());
}

std::expected<SeedDecision, std::string> load_match_seed_at(const MatchSeedStore& shell, bool own_seed, bool rematch,
                                                            std::chrono::system_clock::time_point now) {
    // A start with its own seed leaves the storage unread, so a damaged seed file cannot stop it.
    if (own_seed) return SeedNotNeeded{};
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    // Tested before the saved seed is looked up, so a clock set before 1970 refuses every start
    // that needs a plan.
    if (seconds < 0) return refuse_seed("The system clock cannot resolve a new match seed.");
    MatchSeedPlan plan;
    std::optional<std::uint32_t> saved;
    if (!shell.storage) {
        // The plan gets no file in this case, which later tells store_match_seed to leave the disk
        // alone.
        saved = shell.next_match_seed;
    } else {
        if (auto outside = outside_game_data(shell, *shell.storage); !outside) return std::unexpected(outside.error());
        const fs::path file = *shell.storage / kMatchSeedFile;
        auto kind = inspect_match_seed_file(file);
        if (!kind) return std::unexpected(std::move(kind.error()));
        if (*kind == SeedFileKind::Present) {
            auto read = read_saved_seed(file);
            if (!read) return std::unexpected(std::move(read.error()));
            saved = *read;
        }
        plan.seed_file = file;
    }
    const std::uint32_t base = saved.value_or(clock_match_seed(static_cast<std::uint64_t>(seconds)));
    // With base seed S, a rematch plays S and keeps advance(S); a new match plays advance(S) and
    // keeps advance(advance(S)).
    plan.match_seed = rematch ? base : advance_match_seed(base);
    plan.next_seed = advance_match_seed(plan.match_seed);
    return plan;
}

std::expected<void, std::string> store_match_seed(const MatchSeedStore& shell, const MatchSeedPlan& plan) {
    if (plan.seed_file) {
        const fs::path& file = *plan.seed_file;
        if (auto outside = outside_game_data(shell, file); !outside) return outside;
        if (!file.has_parent_path()) return refuse_seed("The match seed directory is absent.");
        if (auto folder = ensure_seed_folder(file.parent_path()); !folder) return folder;
        // Only an absent or regular file may be replaced; a link or a folder under this name is
        // refused before anything is written.
        if (auto kind = inspect_match_seed_file(file); !kind) return std::unexpected(std::move(kind.error()));
        if (auto kept = replace_seed_file(file, plan.next_seed); !kept) return kept;
    }
    // Comes last, so a failed write leaves the seed in memory as it was.
    shell.next_match_seed = plan.next_seed;
    return {};
}

// Text that does not parse is an error, whereas an empty optional is left to mean that no seed was
// asked for.
std::expected<std::optional<std::uint32_t>, std::string> parse_rematch_seed(std::string_view text) {
    const shell::SeedText seed = shell::parse_seed(text);
    if (!seed.valid) return refuse_seed(kRematchSeedText);
    return seed.requested();
}

}  // namespace kx::client::desktop
