// The preview keys record and its store. The folder is opened once without
// following a link and every later step works relative to that descriptor,
// so nothing swapped in between a check and a use is ever followed: the
// record is opened with O_NOFOLLOW and checked with fstat, the temporary slot
// is created exclusively beside it, flushed, renamed over it, and the folder
// flushed after the rename.
#include "kx/client/settings/preview_preferences.hpp"

#include <algorithm>
#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kx/base/atomic_file.hpp"
#include "kx/base/utf8.hpp"
#include "kx/client/preferences/storage.hpp"

namespace kx::client::preview_preferences {
namespace {

namespace fs = std::filesystem;
using Error = PreferenceStoreError;
using Kind = PreferenceStoreError::Kind;

// The step is a phrase that must fit the sentence in PreferenceStoreError::to_string: "create
// directory for" becomes "Could not create directory for preview preferences: ...". The RecordKind
// here is only a filler, as that function reads it for Kind::Record alone.
std::unexpected<Error> io(std::string_view step, int error) {
    return std::unexpected(Error{Kind::Io, {}, RecordKind::Layout, step, error});
}
std::unexpected<Error> refused(Kind kind) { return std::unexpected(Error{kind, {}, RecordKind::Layout, {}, 0}); }
std::unexpected<Error> record(RecordKind kind) { return std::unexpected(Error{Kind::Record, {}, kind, {}, 0}); }

// Owns one descriptor and closes it on scope exit. Copying is deleted because two owners would
// close the same number twice; a negative value from a failed open is accepted and never closed.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// Judges the path text alone, without touching the disk. "/home/u/kx" passes; "/home/u/" fails
// because its last component is empty, and "/home/../kx" fails on the dot-dot. A path of 4096
// bytes is still accepted.
bool bounded_absolute(const fs::path& dir) {
    const std::string& text = dir.native();
    if (text.empty() || text.size() > 4'096 || text.front() != '/') return false;
    const std::string last = dir.filename().native();
    if (last.empty() || last == "." || last == "..") return false;
    return std::none_of(dir.begin(), dir.end(), [](const fs::path& c) { return c == "." || c == ".."; });
}

// The allowed characters exclude the newline and "=", so a name that passes cannot add or split
// lines in the encoded record.
bool valid_name(std::string_view name) {
    return !name.empty() && name.size() <= kKeyNameBytes && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
}

// The folder, opened without following a final link; none when it is missing.
std::expected<std::optional<int>, Error> open_folder(const fs::path& folder) {
    // The returned descriptor is raw and the caller must take ownership, as load and save do by
    // wrapping it in Fd at once. O_NOFOLLOW covers the last component only; links in parent
    // folders are still followed.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) return fd;
    if (errno == ENOENT) return std::nullopt;
    // With these flags a link in the last place can surface as either error, so both map to the
    // same refusal as a plain file.
    if (errno == ENOTDIR || errno == ELOOP) return refused(Kind::InvalidDirectory);
    return io("inspect directory for", errno);
}

// The record's bytes, at most one beyond the bound; none when it is missing.
// The newer-record check reads the front of a record of any size.
std::expected<std::optional<std::vector<std::uint8_t>>, Error> read_record(int dir, bool front_only = false) {
    // O_NONBLOCK keeps the open from waiting for a writer if a FIFO sits at this name; the file
    // type check below then refuses it.
    Fd f(::openat(dir, std::string(kRecordFile).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (f.fd < 0) {
        if (errno == ENOENT) return std::nullopt;
        if (errno == ELOOP) return refused(Kind::NotRegular);
        return io("open", errno);
    }
    struct stat st {};
    if (::fstat(f.fd, &st) != 0) return io("inspect", errno);
    if (!S_ISREG(st.st_mode)) return refused(Kind::NotRegular);
    // Skipped for a front-only read, so that a newer record larger than this version's bound can
    // still be recognised by its first lines.
    if (!front_only && static_cast<std::uint64_t>(st.st_size) > kRecordBytes) return record(RecordKind::TooLarge);
    // The extra byte lets decode notice a file that grew past the bound after fstat: a full buffer
    // is then longer than kRecordBytes and is refused as too large.
    std::vector<std::uint8_t> bytes(kRecordBytes + 1);
    std::size_t got = 0;
    // A read may return fewer bytes than asked, so the loop goes on until the buffer is full or
    // end of file; an interrupted read is simply repeated.
    while (got < bytes.size()) {
        const ssize_t n = ::read(f.fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return io("read", errno);
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

// A stored record of this kind with a version above 1.
bool newer_text_record(std::span<const std::uint8_t> bytes) {
    // Looks at the first two lines only and ignores the rest, because a later version may have
    // other fields or a different size. Anything that does not match the signature and a decimal
    // version counts as not newer.
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const std::size_t first = text.find('\n');
    if (first == std::string_view::npos || text.substr(0, first) != kSignature) return false;
    std::string_view second = text.substr(first + 1);
    // If there is no second newline, find returns npos and substr keeps all the remaining text, so
    // a cut-off front still yields its version line.
    second = second.substr(0, second.find('\n'));
    if (!second.starts_with("version=")) return false;
    std::string_view number = second.substr(8);
    if (number.empty() || !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    while (number.size() > 1 && number.front() == '0') number.remove_prefix(1);
    // Compares digits as text after leading zeros are dropped, so a very long number cannot
    // overflow: "007" becomes "7" and is newer, "10" is newer by its length, while "01" and "0"
    // are not.
    return number.size() > 1 || number.front() > '1';
}

// The record's place checked again: a link or another kind of file refuses,
// and so does a newer record.
std::expected<void, Error> check_destination(int dir) {
    // An absent record is a valid destination, since a first save has nothing to replace.
    const auto kind = desktop::check_user_path_kind_at(dir, std::string(kRecordFile).c_str(), false);
    if (!kind) return io("inspect", kind.error());
    if (*kind == desktop::UserPathKind::WrongKind) return refused(Kind::NotRegular);
    if (*kind == desktop::UserPathKind::Absent) return {};
    auto stored = read_record(dir, true);
    if (!stored) return std::unexpected(stored.error());
    // Only a newer version blocks the save. A damaged or oversized record that is not recognised
    // as newer can be replaced, which lets Apply recover from a file that load refuses.
    if (*stored && newer_text_record(**stored)) return record(RecordKind::Version);
    return {};
}

}  // namespace

std::string to_string(RecordKind kind) {
    switch (kind) {
        case RecordKind::TooLarge: return "Preview preferences exceed the 256-byte limit";
        case RecordKind::Layout: return "Preview preferences have an invalid record layout";
        case RecordKind::Version: return "Preview preferences use an unsupported version";
        case RecordKind::KeyName: return "Preview preferences contain an invalid logical key name";
        case RecordKind::SameKeys: return "Preview step keys must use different logical names";
    }
    return {};
}

std::string PreferenceStoreError::to_string() const {
    switch (kind) {
        case Kind::InvalidDirectory: return "Preview storage requires a bounded absolute user directory";
        case Kind::NotRegular: return "Preview storage refuses symbolic links and non-regular files";
        case Kind::NoFreeSlot: return "Preview storage has no free temporary slot; saved keys were retained";
        case Kind::Record: return preview_preferences::to_string(record);
        case Kind::Io:
            return fmt::format("Could not {} preview preferences: {}", step, desktop::system_error_text(error));
    }
    return {};
}

// The rules for a valid pair live here, for user input and decoded files alike. Names are checked
// before sameness, so two empty names report KeyName and not SameKeys.
std::expected<PreviewPreferences, RecordKind> PreviewPreferences::make(std::string left, std::string right) {
    if (!valid_name(left) || !valid_name(right)) return std::unexpected(RecordKind::KeyName);
    if (left == right) return std::unexpected(RecordKind::SameKeys);
    return PreviewPreferences{std::move(left), std::move(right)};
}

// Strict by design of the format: four newline-ended lines in fixed order and nothing after them.
// Size is tested first, so the later steps work on bounded input.
std::expected<PreviewPreferences, RecordKind> PreviewPreferences::decode(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > kRecordBytes) return std::unexpected(RecordKind::TooLarge);
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!base::utf8_valid(text)) return std::unexpected(RecordKind::Layout);
    std::string_view lines[4];
    std::string_view rest = text;
    for (std::string_view& line : lines) {
        const std::size_t end = rest.find('\n');
        // A missing final newline is a layout error too, so a record cut short inside its last
        // line is not taken for a shorter key name.
        if (end == std::string_view::npos) return std::unexpected(RecordKind::Layout);
        line = rest.substr(0, end);
        rest.remove_prefix(end + 1);
    }
    if (!rest.empty() || lines[0] != kSignature || !lines[1].starts_with("version=") ||
        !lines[2].starts_with("left=") || !lines[3].starts_with("right="))
        return std::unexpected(RecordKind::Layout);
    const std::string_view version = lines[1].substr(8);
    if (version.empty() || !std::all_of(version.begin(), version.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::unexpected(RecordKind::Layout);
    // Text that is not a number was a layout error above; a number other than exactly "1" is a
    // version error. "01" therefore gives Version here, although newer_text_record does not treat
    // it as newer.
    if (version != "1") return std::unexpected(RecordKind::Version);
    // The offsets 5 and 6 are the lengths of "left=" and "right=". Going through make holds names
    // from disk to the same rules as names from the user.
    return make(std::string(lines[2].substr(5)), std::string(lines[3].substr(6)));
}

std::string PreviewPreferences::encode() const {
    // Must stay in step with decode: same line order, same prefixes, and a newline after the last
    // line. It validates nothing itself, so save runs make first.
    return fmt::format("{}\nversion=1\nleft={}\nright={}\n", kSignature, left, right);
}

std::expected<PreviewPreferencesStore, PreferenceStoreError> PreviewPreferencesStore::make(fs::path folder) {
    // Only the form of the path is checked; whether the folder exists is found out on each load or
    // save.
    if (!bounded_absolute(folder))
        return std::unexpected(Error{Kind::InvalidDirectory, std::move(folder), RecordKind::Layout, {}, 0});
    return PreviewPreferencesStore(std::move(folder));
}

std::expected<std::optional<PreviewPreferences>, PreferenceStoreError> PreviewPreferencesStore::load() const {
    auto dir = open_folder(folder_);
    if (!dir) return std::unexpected(dir.error());
    if (!*dir) return std::nullopt;
    // Takes ownership before the record is read, so each return below closes the folder.
    const Fd folder(**dir);
    auto bytes = read_record(folder.fd);
    if (!bytes) return std::unexpected(bytes.error());
    if (!*bytes) return std::nullopt;
    auto decoded = PreviewPreferences::decode(**bytes);
    if (!decoded) return record(decoded.error());
    return std::move(*decoded);
}

std::expected<void, PreferenceStoreError> PreviewPreferencesStore::save(const PreviewPreferences& preferences) const {
    // The fields can be changed after make has accepted them, so the pair is checked again before
    // it is encoded.
    auto checked = PreviewPreferences::make(preferences.left, preferences.right);
    if (!checked) return record(checked.error());
    const std::string text = checked->encode();

    auto dir = open_folder(folder_);
    if (!dir) return std::unexpected(dir.error());
    // The folder is created only when a save needs it. It is then opened again through open_folder
    // rather than assumed to be good, so a link or a plain file at that path is still refused.
    if (!*dir) {
        std::error_code ec;
        fs::create_directories(folder_, ec);
        if (ec) return io("create directory for", ec.value());
        dir = open_folder(folder_);
        if (!dir) return std::unexpected(dir.error());
        if (!*dir) return io("inspect directory for", ENOENT);
    }
    const Fd folder(**dir);
    // An early check, so a refused destination is reported before a temporary file is created.
    if (auto ok = check_destination(folder.fd); !ok) return ok;

    // A link or a newer record put in place meanwhile refuses the rename.
    std::expected<void, Error> destination;
    // The callback can only answer yes or no, so it leaves the full error in destination. When it
    // answers no, the Aborted case below returns that stored reason.
    const auto replaced = base::replace_file_at(
        folder.fd, std::string(kRecordFile), std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
        {.before_rename = [&] { return (destination = check_destination(folder.fd)).has_value(); }});
    if (replaced) return {};
    switch (replaced.error().step) {
        case base::WriteStep::NoFreeSlot: return refused(Kind::NoFreeSlot);
        case base::WriteStep::CreateTemporary: return io("create temporary file for", replaced.error().error);
        case base::WriteStep::Write: return io("write", replaced.error().error);
        case base::WriteStep::Sync: return io("sync", replaced.error().error);
        case base::WriteStep::Aborted: return destination;
        case base::WriteStep::Replace: break;
    }
    return io("replace", replaced.error().error);
}

}  // namespace kx::client::preview_preferences
