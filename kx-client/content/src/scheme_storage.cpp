// The scheme editors' storage operations on the shell: a copy saved into the
// library file or as a legacy user copy, the library loaded, a legacy copy
// loaded, and the finished jobs applied. Every operation runs through the
// library job pattern; the in-memory library changes only when a load or a
// save result is applied.
#include <fmt/format.h>

#include "kx/client/content/library_job.hpp"
#include "kx/client/content/library_result.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/preferences/storage.hpp"
#include "kx/client/profile_store/content.hpp"

namespace kx::client::desktop {
namespace {

using content::LibraryFile;
using content::SchemeCopy;
using content::SchemeKind;
using content::SchemeLibrary;
using content::SchemeOperation;
using Kind = SchemeOperation::Kind;

constexpr std::string_view kNoScheme = "Load a scheme before saving";

LibraryFile library_file() {
    return {content::kSchemeLibraryFile, content::kSchemeLibraryBytes,
            content::LibraryHeader{content::kSchemeLibraryMagic, content::kSchemeLibraryVersion},
            content::kStorageUnavailableText};
}

std::expected<void, std::string> verify_library(std::span<const std::uint8_t> bytes) {
    auto decoded = SchemeLibrary::decode(bytes);
    if (!decoded) return std::unexpected(std::move(decoded.error()));
    return {};
}

// The scheme library's load, optionally carrying a copy to save once loaded.
struct LibraryLoad {
    std::optional<SchemeCopy> waiting;
    LibraryFile file() const { return library_file(); }
    std::expected<void, std::string> verify(std::span<const std::uint8_t> bytes) const { return verify_library(bytes); }
    void started(DesktopShell& shell) {
        SchemeOperation op;
        op.kind = waiting ? Kind::CopyAwaitingLibrary : Kind::LibraryLoad;
        op.label = std::string(content::kSchemeLibraryFile);
        op.copy = std::move(waiting);
        shell.schemes.pending = std::move(op);
        shell.schemes.notice = "Loading the saved scheme library…";
    }
};

struct LibrarySave {
    SchemeLibrary library;
    LibraryFile file() const { return library_file(); }
    std::expected<std::vector<std::uint8_t>, std::string> encode() const { return SchemeLibrary::encode(library); }
    std::expected<void, std::string> verify(std::span<const std::uint8_t> bytes) const { return verify_library(bytes); }
    void started(DesktopShell& shell) {
        SchemeOperation op;
        op.kind = Kind::LibrarySave;
        op.label = std::string(content::kSchemeLibraryFile);
        op.library = std::move(library);
        shell.schemes.pending = std::move(op);
        shell.schemes.notice = "Saving the scheme library atomically; previous file remains until commit…";
    }
};

// A legacy user copy's file, named after the checked name only.
struct LegacyFile {
    std::string name;
    SchemeKind kind = SchemeKind::Options;
    LibraryFile file() const {
        return {name, content::kSchemePayloadBytes, std::nullopt, content::kStorageUnavailableText};
    }
    std::expected<void, std::string> verify(std::span<const std::uint8_t> bytes) const {
        return content::validate(kind, bytes);
    }
};

struct LegacySave : LegacyFile {
    SchemeCopy copy;
    std::expected<std::shared_ptr<ContentStore>, std::string> open_store(const DesktopShell& shell) const {
        auto folder = shell.user_storage_dir(content::kStorageUnavailableText);
        if (!folder) return std::unexpected(std::move(folder.error()));
        const auto roots = shell.original_data_roots();
        if (auto outside = check_outside_game_data(*folder, roots); !outside)
            return std::unexpected(std::move(outside.error().text));
        auto store = SchemeLibrary::legacy_store(*folder, roots, copy);
        if (!store) return std::unexpected(std::move(store.error()));
        return std::make_shared<profile_store::ContentStore>(std::move(*store));
    }
    std::expected<std::vector<std::uint8_t>, std::string> encode() const { return copy.payload; }
    void started(DesktopShell& shell) {
        SchemeOperation op;
        op.kind = Kind::LegacySave;
        op.label = name;
        op.copy = std::move(copy);
        shell.schemes.pending = std::move(op);
        shell.schemes.notice = "Saving user copy atomically; previous file remains until commit…";
    }
};

struct LegacyLoad : LegacyFile {
    std::string copy_name;
    void started(DesktopShell& shell) {
        SchemeOperation op;
        op.kind = Kind::LegacyLoad;
        op.label = name;
        op.legacy_kind = kind;
        op.legacy_name = std::move(copy_name);
        shell.schemes.pending = std::move(op);
        shell.schemes.notice = "Loading the user copy…";
    }
};

}  // namespace

std::optional<std::vector<std::uint8_t>> DesktopShell::open_scheme_bytes(SchemeKind kind) const {
    if (kind == SchemeKind::Options) {
        if (!schemes.options) return std::nullopt;
        return schemes.options->draft();
    }
    return editors.scheme.weapon_table;
}

void DesktopShell::start_scheme_save(SchemeKind kind, bool legacy) {
    auto bytes = open_scheme_bytes(kind);
    if (!bytes) {
        schemes.notice = std::string(kNoScheme);
        return;
    }
    auto copy = SchemeCopy::make(kind == SchemeKind::Options ? schemes.option_name : schemes.weapon_name, kind,
                                 std::move(*bytes));
    if (!copy) {
        schemes.notice = std::move(copy.error());
        return;
    }
    std::expected<void, std::string> started;
    if (legacy) {
        auto file = content::legacy_file_name(copy->name, kind);
        if (!file) {
            schemes.notice = std::move(file.error());
            return;
        }
        LegacySave steps;
        steps.name = std::move(*file);
        steps.kind = kind;
        steps.copy = std::move(*copy);
        started = content::start_library_job(*this, std::move(steps));
    } else if (schemes.library) {
        save_scheme_copy(std::move(*copy));
        return;
    } else {
        started = content::start_library_job(*this, LibraryLoad{std::move(*copy)});
    }
    if (!started) schemes.notice = std::move(started.error());
}

void DesktopShell::save_scheme_copy(SchemeCopy copy) {
    auto next = SchemeLibrary::put(schemes.library.value_or(SchemeLibrary{}), std::move(copy));
    if (!next) {
        schemes.notice = std::move(next.error());
        return;
    }
    if (auto started = content::start_library_job(*this, LibrarySave{std::move(*next)}); !started)
        schemes.notice = std::move(started.error());
}

void DesktopShell::start_scheme_library_load() {
    if (auto started = content::start_library_job(*this, LibraryLoad{}); !started)
        schemes.notice = std::move(started.error());
}

void DesktopShell::start_legacy_user_load(SchemeKind kind, const std::string& name) {
    auto file = content::legacy_file_name(name, kind);
    if (!file) {
        schemes.notice = std::move(file.error());
        return;
    }
    LegacyLoad steps;
    steps.name = std::move(*file);
    steps.kind = kind;
    steps.copy_name = name;
    if (auto started = content::start_library_job(*this, std::move(steps)); !started)
        schemes.notice = std::move(started.error());
}

bool DesktopShell::open_scheme_payload(SchemeKind kind, std::span<const std::uint8_t> payload) {
    if (kind == SchemeKind::Options) {
        auto editor = content::OptionEditor::from_bytes(payload);
        if (!editor) {
            schemes.notice = std::move(editor.error());
            return false;
        }
        schemes.options = std::move(*editor);
        return true;
    }
    if (auto ok = content::validate(kind, payload); !ok) {
        schemes.notice = std::move(ok.error());
        return false;
    }
    editors.scheme.weapon_table.emplace(payload.begin(), payload.end());
    editors.scheme.saved_weapon_table = editors.scheme.weapon_table;
    editors.scheme.undo.clear();
    editors.scheme.redo.clear();
    return true;
}

void DesktopShell::open_scheme_copy(SchemeKind kind, const std::string& name) {
    const SchemeCopy* copy = schemes.library ? schemes.library->find(kind, name) : nullptr;
    if (copy == nullptr) {
        schemes.notice = "The saved scheme no longer exists. The library is unchanged.";
        return;
    }
    (kind == SchemeKind::Options ? schemes.option_name : schemes.weapon_name) = copy->name;
    if (open_scheme_payload(kind, copy->payload)) schemes.notice = fmt::format("User copy {} opened.", copy->name);
}

bool DesktopShell::finish_scheme_storage(const source::Inspection& inspection) {
    SchemeOperation& op = schemes.pending;
    if (op.kind == Kind::None) return false;
    auto result = content::library_result(inspection, op.label);
    if (!result) return false;
    const bool load =
        op.kind == Kind::LibraryLoad || op.kind == Kind::CopyAwaitingLibrary || op.kind == Kind::LegacyLoad;
    if (result->saved == load) return false;  // a result of the other kind
    SchemeOperation finished = std::exchange(op, SchemeOperation{});

    switch (finished.kind) {
        case Kind::LibraryLoad:
        case Kind::CopyAwaitingLibrary: {
            SchemeLibrary loaded;
            if (*result->bytes) {
                auto decoded = SchemeLibrary::decode(**result->bytes);
                if (!decoded) {
                    schemes.notice = std::move(decoded.error());
                    return true;
                }
                loaded = std::move(*decoded);
                schemes.notice = fmt::format("Scheme library loaded: {} user copies.", loaded.copies.size());
            } else {
                schemes.notice = "No saved scheme library yet. New copies start a library.";
            }
            schemes.library = std::move(loaded);
            if (finished.copy) save_scheme_copy(std::move(*finished.copy));
            return true;
        }
        case Kind::LibrarySave:
            schemes.library = std::move(finished.library);
            schemes.notice = "Scheme library saved. Saved copies are available after restarting.";
            return true;
        case Kind::LegacySave: schemes.notice = fmt::format("User copy {} saved.", finished.label); return true;
        case Kind::LegacyLoad:
            if (!*result->bytes) {
                schemes.notice = "The saved scheme no longer exists. The library is unchanged.";
                return true;
            }
            if (open_scheme_payload(finished.legacy_kind, **result->bytes)) {
                (finished.legacy_kind == SchemeKind::Options ? schemes.option_name : schemes.weapon_name) =
                    finished.legacy_name;
                schemes.notice = fmt::format("User copy {} opened.", finished.label);
            }
            return true;
        case Kind::None: break;
    }
    return false;
}

}  // namespace kx::client::desktop

namespace kx::client::content {

bool fail_library_job(SchemeStorage& schemes, const std::string& message) {
    if (schemes.pending.kind == SchemeOperation::Kind::None) return false;
    schemes.pending = SchemeOperation{};
    schemes.notice = message;
    return true;
}

}  // namespace kx::client::content
