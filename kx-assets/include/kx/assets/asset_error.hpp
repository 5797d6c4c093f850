// The one error type of the asset layer. Its display texts reach users as
// they stand; the structural form serves diagnosis and is embedded in other
// messages. Texts from outside the index are cut to 160 characters.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "kx/base/display.hpp"

namespace kx::assets {

// Why AssetPath::parse refused a text, in the order the rules are checked.
enum class PathProblem : std::uint8_t {
    Empty,
    Absolute,
    TooLong,
    TooDeep,
    UnsupportedEncoding,
    EmptyComponent,
    Traversal,
    InvalidWindowsCharacter,
    TrailingWindowsAlias,
    ReservedWindowsName,
};
std::string_view to_string(PathProblem problem);

// The category under which a system error is filed.
enum class IoKind : std::uint8_t {
    NotFound,
    PermissionDenied,
    AlreadyExists,
    WouldBlock,
    NotADirectory,
    IsADirectory,
    DirectoryNotEmpty,
    ReadOnlyFilesystem,
    FilesystemLoop,
    StaleNetworkFileHandle,
    InvalidInput,
    InvalidData,
    TimedOut,
    StorageFull,
    NotSeekable,
    FilesystemQuotaExceeded,
    FileTooLarge,
    ResourceBusy,
    ExecutableFileBusy,
    CrossesDevices,
    TooManyLinks,
    InvalidFilename,
    Interrupted,
    Unsupported,
    UnexpectedEof,
    OutOfMemory,
    Other,
    Uncategorized,
};
std::string_view to_string(IoKind kind);
IoKind io_kind_from_errno(int error_number);

struct AssetError {
    enum class Kind : std::uint8_t {
        InvalidPath,
        Missing,
        NotAFile,
        NotADirectory,
        Symlink,
        UnsupportedEntry,
        CaseCollision,
        SourceChanged,
        FileTooLarge,
        IndexLimit,
        InvalidLimits,
        AllocationFailed,
        Io,
    };

    Kind kind = Kind::AllocationFailed;
    std::string path;                          // every variant with a path; InvalidPath: the raw input
    std::string first;                         // CaseCollision
    std::string second;                        // CaseCollision
    std::string message;                       // Io
    PathProblem problem = PathProblem::Empty;  // InvalidPath
    IoKind io_kind = IoKind::Other;            // Io
    std::uint64_t bytes = 0;                   // FileTooLarge
    std::uint64_t maximum = 0;                 // FileTooLarge
    std::string_view limit;                    // IndexLimit, InvalidLimits: a fixed name

    static AssetError invalid_path(std::string path, PathProblem problem);
    // Missing, NotAFile, NotADirectory, Symlink, UnsupportedEntry, SourceChanged.
    static AssetError with_path(Kind kind, std::string path);
    static AssetError case_collision(std::string first, std::string second);
    static AssetError file_too_large(std::string path, std::uint64_t bytes, std::uint64_t maximum);
    static AssetError index_limit(std::string_view limit, std::string path);
    static AssetError invalid_limits(std::string_view limit);
    static AssetError allocation_failed() { return {}; }
    static AssetError io(std::string path, IoKind kind, std::string message);

    friend bool operator==(const AssetError&, const AssetError&) = default;
};

// The display text, e.g. Missing asset "Data/Gfx/Gfx.dir"; check the selected data folder
std::string to_string(const AssetError& error);
// The structural form, e.g. IndexLimit { limit: "entry count", path: "a/b" }
std::string debug_form(const AssetError& error);

// Test frameworks print errors through this (the structural form).
void PrintTo(const AssetError& error, std::ostream* os);

// The first 160 characters (not bytes) of a text, whole characters only.
std::string asset_path_text(std::string_view text);

}  // namespace kx::assets

template <>
inline constexpr bool kx::base::enable_display<kx::assets::AssetError> = true;
