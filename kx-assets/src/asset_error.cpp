// Display and structural texts of asset errors, and the mapping of system
// error numbers onto their categories.
#include "kx/assets/asset_error.hpp"

#include <array>
#include <cerrno>
#include <ostream>

#include "kx/base/debug_form.hpp"
#include "kx/base/debug_text.hpp"
#include "kx/base/utf8.hpp"

namespace kx::assets {

using base::debug_quoted;

// Builds AssetError values and turns them into text. Each factory here starts from a default
// AssetError and sets the kind and the fields that belong to it; to_string and debug_form then
// switch on that kind and read only those fields, so a factory and its two cases must be changed
// together. For a failed system call, native::io_error gets the category from io_kind_from_errno,
// shortens path and message with asset_path_text, and hands all three to AssetError::io.
// Enumerators become names through tables indexed by their value.
std::string_view to_string(PathProblem problem) {
    // The order must follow the declaration of PathProblem, since the position is the only link
    // between name and value. Static storage keeps the returned view valid after the call.
    static constexpr std::array<std::string_view, 10> kNames = {
        "Empty",
        "Absolute",
        "TooLong",
        "TooDeep",
        "UnsupportedEncoding",
        "EmptyComponent",
        "Traversal",
        "InvalidWindowsCharacter",
        "TrailingWindowsAlias",
        "ReservedWindowsName",
    };
    // The size is derived from the last enumerator, here 9 + 1 = 10, so ReservedWindowsName has to
    // stay last. Two names in the wrong order would still pass.
    static_assert(kNames.size() == static_cast<std::size_t>(PathProblem::ReservedWindowsName) + 1,
                  "one name per problem");
    return kNames[static_cast<std::size_t>(problem)];
}

// Works as the PathProblem table does; debug_form prints the result as the "kind" field of an Io
// error.
std::string_view to_string(IoKind kind) {
    static constexpr std::array<std::string_view, 28> kNames = {
        "NotFound",
        "PermissionDenied",
        "AlreadyExists",
        "WouldBlock",
        "NotADirectory",
        "IsADirectory",
        "DirectoryNotEmpty",
        "ReadOnlyFilesystem",
        "FilesystemLoop",
        "StaleNetworkFileHandle",
        "InvalidInput",
        "InvalidData",
        "TimedOut",
        "StorageFull",
        "NotSeekable",
        "FilesystemQuotaExceeded",
        "FileTooLarge",
        "ResourceBusy",
        "ExecutableFileBusy",
        "CrossesDevices",
        "TooManyLinks",
        "InvalidFilename",
        "Interrupted",
        "Unsupported",
        "UnexpectedEof",
        "OutOfMemory",
        "Other",
        "Uncategorized",
    };
    // Uncategorized has to stay the last enumerator, with value 27 for the 28 names.
    static_assert(kNames.size() == static_cast<std::size_t>(IoKind::Uncategorized) + 1, "one name per kind");
    return kNames[static_cast<std::size_t>(kind)];
}

// Accepts any number. InvalidData, UnexpectedEof and Other are never returned, as no error number
// is mapped to them.
IoKind io_kind_from_errno(int e) {
    switch (e) {
        case ENOENT: return IoKind::NotFound;
        case EPERM:
        case EACCES: return IoKind::PermissionDenied;
        case EEXIST: return IoKind::AlreadyExists;
        // On Linux EWOULDBLOCK is the same number, so a case of its own would be a duplicate label
        // and not compile.
        case EAGAIN: return IoKind::WouldBlock;
        case ENOTDIR: return IoKind::NotADirectory;
        case EISDIR: return IoKind::IsADirectory;
        case ENOTEMPTY: return IoKind::DirectoryNotEmpty;
        case EROFS: return IoKind::ReadOnlyFilesystem;
        // Opening a link with O_NOFOLLOW fails with this number, so open_indexed_file reports it
        // if a link takes the file's place after the check.
        case ELOOP: return IoKind::FilesystemLoop;
        case ESTALE: return IoKind::StaleNetworkFileHandle;
        case EINVAL: return IoKind::InvalidInput;
        case ETIMEDOUT: return IoKind::TimedOut;
        case ENOSPC: return IoKind::StorageFull;
        case ESPIPE: return IoKind::NotSeekable;
        case EDQUOT: return IoKind::FilesystemQuotaExceeded;
        case EFBIG: return IoKind::FileTooLarge;
        case EBUSY: return IoKind::ResourceBusy;
        case ETXTBSY: return IoKind::ExecutableFileBusy;
        case EXDEV: return IoKind::CrossesDevices;
        case EMLINK: return IoKind::TooManyLinks;
        case ENAMETOOLONG: return IoKind::InvalidFilename;
        case EINTR: return IoKind::Interrupted;
        case ENOSYS:
        case EOPNOTSUPP: return IoKind::Unsupported;
        case ENOMEM: return IoKind::OutOfMemory;
        // The number itself is not lost here: native::io_error writes it into the message as "(os
        // error N)".
        default: return IoKind::Uncategorized;
    }
}

AssetError AssetError::invalid_path(std::string path, PathProblem problem) {
    AssetError e;
    e.kind = Kind::InvalidPath;
    e.path = std::move(path);
    e.problem = problem;
    return e;
}

// Meant for kinds whose only detail is the path, such as Missing, Symlink or SourceChanged. With
// another kind, the texts would show fields still at their defaults.
AssetError AssetError::with_path(Kind kind, std::string path) {
    AssetError e;
    e.kind = kind;
    e.path = std::move(path);
    return e;
}

// Keeps the names in the order given. FolderEntries::first_collision passes the bytewise smaller
// one first, so the text does not depend on the order in which the folder was listed.
AssetError AssetError::case_collision(std::string first, std::string second) {
    AssetError e;
    e.kind = Kind::CaseCollision;
    e.first = std::move(first);
    e.second = std::move(second);
    return e;
}

// NativeDirectory::read reports this only above the limit: with a maximum of 1000, a file of 1000
// bytes is read and one of 1001 is refused.
AssetError AssetError::file_too_large(std::string path, std::uint64_t bytes, std::uint64_t maximum) {
    AssetError e;
    e.kind = Kind::FileTooLarge;
    e.path = std::move(path);
    e.bytes = bytes;
    e.maximum = maximum;
    return e;
}

AssetError AssetError::index_limit(std::string_view limit, std::string path) {
    AssetError e;
    e.kind = Kind::IndexLimit;
    e.limit = limit;
    e.path = std::move(path);
    return e;
}

// Carries no path because OpenSteps::open compares the limits with the hard bounds before it
// touches the file system.
AssetError AssetError::invalid_limits(std::string_view limit) {
    AssetError e;
    e.kind = Kind::InvalidLimits;
    e.limit = limit;
    return e;
}

// Stores path and message uncut; shortening them is up to the caller.
AssetError AssetError::io(std::string path, IoKind kind, std::string message) {
    AssetError e;
    e.kind = Kind::Io;
    e.path = std::move(path);
    e.io_kind = kind;
    e.message = std::move(message);
    return e;
}

std::string to_string(const AssetError& e) {
    using K = AssetError::Kind;
    // Without a default case, compilers can warn when a new kind has no text.
    switch (e.kind) {
        case K::InvalidPath:
            return fmt::format("Invalid asset path {}: {}", debug_quoted(e.path), to_string(e.problem));
        case K::Missing: return fmt::format("Missing asset {}; check the selected data folder", debug_quoted(e.path));
        case K::NotAFile: return fmt::format("Asset path {} is a directory", debug_quoted(e.path));
        case K::NotADirectory: return fmt::format("Selected asset root {} is not a directory", debug_quoted(e.path));
        case K::Symlink:
            return fmt::format("Asset path {} contains a symlink; supply regular data files", debug_quoted(e.path));
        case K::UnsupportedEntry:
            return fmt::format("Asset entry {} is not a supported regular file or directory", debug_quoted(e.path));
        case K::CaseCollision:
            return fmt::format("Ambiguous asset names {} and {}; retain only one case-insensitive path",
                               debug_quoted(e.first), debug_quoted(e.second));
        case K::SourceChanged:
            return fmt::format("Asset source changed at {}; rebuild the directory index", debug_quoted(e.path));
        case K::FileTooLarge:
            return fmt::format("Asset {} has {} bytes, exceeding the {}-byte read limit", debug_quoted(e.path), e.bytes,
                               e.maximum);
        // The limit is worded to fit this sentence: "entry count" gives "Asset index exceeds entry
        // count at", followed by the path.
        case K::IndexLimit: return fmt::format("Asset index exceeds {} at {}", e.limit, debug_quoted(e.path));
        case K::InvalidLimits: return fmt::format("Asset source limit {} exceeds the supported hard bound", e.limit);
        case K::AllocationFailed: return "Could not allocate bounded asset storage";
        // The category is left out, since the message already holds the system's description; only
        // debug_form shows io_kind.
        case K::Io: return fmt::format("Could not read asset path {}: {}", debug_quoted(e.path), e.message);
    }
    // Reached only when kind holds none of the listed values; the text is then empty.
    return {};
}

// Paths, limits and messages are quoted, while enumerator names and byte counts go in bare, which
// keeps free text distinct from fixed names.
std::string debug_form(const AssetError& e) {
    using K = AssetError::Kind;
    switch (e.kind) {
        case K::InvalidPath:
            return base::DebugForm::record("InvalidPath")
                .field("path", debug_quoted(e.path))
                .field("problem", to_string(e.problem))
                .finish();
        case K::Missing: return base::DebugForm::record("Missing").field("path", debug_quoted(e.path)).finish();
        case K::NotAFile: return base::DebugForm::record("NotAFile").field("path", debug_quoted(e.path)).finish();
        case K::NotADirectory:
            return base::DebugForm::record("NotADirectory").field("path", debug_quoted(e.path)).finish();
        case K::Symlink: return base::DebugForm::record("Symlink").field("path", debug_quoted(e.path)).finish();
        case K::UnsupportedEntry:
            return base::DebugForm::record("UnsupportedEntry").field("path", debug_quoted(e.path)).finish();
        case K::CaseCollision:
            return base::DebugForm::record("CaseCollision")
                .field("first", debug_quoted(e.first))
                .field("second", debug_quoted(e.second))
                .finish();
        case K::SourceChanged:
            return base::DebugForm::record("SourceChanged").field("path", debug_quoted(e.path)).finish();
        case K::FileTooLarge:
            return base::DebugForm::record("FileTooLarge")
                .field("path", debug_quoted(e.path))
                .field("bytes", e.bytes)
                .field("maximum", e.maximum)
                .finish();
        case K::IndexLimit:
            return base::DebugForm::record("IndexLimit")
                .field("limit", debug_quoted(e.limit))
                .field("path", debug_quoted(e.path))
                .finish();
        // The single value has no field name, hence a tuple and not a record.
        case K::InvalidLimits: return base::DebugForm::tuple("InvalidLimits").value(debug_quoted(e.limit)).finish();
        case K::AllocationFailed: return "AllocationFailed";
        case K::Io:
            return base::DebugForm::record("Io")
                .field("path", debug_quoted(e.path))
                .field("kind", to_string(e.io_kind))
                .field("message", debug_quoted(e.message))
                .finish();
    }
    return {};
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// AssetError.
void PrintTo(const AssetError& error, std::ostream* os) { *os << debug_form(error); }

std::string asset_path_text(std::string_view text) {
    constexpr std::size_t kMaxCharacters = 160;
    // The copy owns its bytes, so the result outlives the temporary message that native::io_error
    // passes in. Nothing marks a shortened text as cut.
    return std::string(base::utf8_first_characters(text, kMaxCharacters));
}

}  // namespace kx::assets
