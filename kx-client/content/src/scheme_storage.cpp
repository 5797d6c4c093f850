// The scheme editors' storage operations: a copy saved into the
// library file or as a legacy user copy, the library loaded, a legacy copy
// loaded, and the finished jobs applied. Every operation runs through the
// library job pattern; the in-memory library changes only when a load or a
// save result is applied.
#include "kx/client/content/scheme_storage.hpp"

#include <fmt/format.h>

#include "kx/client/content/library_job.hpp"
#include "kx/client/content/library_result.hpp"
#include "kx/client/preferences/storage.hpp"
#include "kx/client/profile_store/content.hpp"

namespace kx::client::content {
namespace {

using Kind = SchemeOperation::Kind;

constexpr std::string_view kNoScheme = "Load a scheme before saving";

LibraryFile library_file() {
    return {kSchemeLibraryFile, kSchemeLibraryBytes, LibraryHeader{kSchemeLibraryMagic, kSchemeLibraryVersion},
            kStorageUnavailableText};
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
    void started(const SchemeStorageView& view) {
        SchemeOperation op;
        op.kind = waiting ? Kind::CopyAwaitingLibrary : Kind::LibraryLoad;
        op.label = std::string(kSchemeLibraryFile);
        op.copy = std::move(waiting);
        view.schemes.pending = std::move(op);
        view.schemes.notice = "Loading the saved scheme library…";
    }
};

struct LibrarySave {
    SchemeLibrary library;
    LibraryFile file() const { return library_file(); }
    std::expected<std::vector<std::uint8_t>, std::string> encode() const { return SchemeLibrary::encode(library); }
    std::expected<void, std::string> verify(std::span<const std::uint8_t> bytes) const { return verify_library(bytes); }
    void started(const SchemeStorageView& view) {
        SchemeOperation op;
        op.kind = Kind::LibrarySave;
        op.label = std::string(kSchemeLibraryFile);
        op.library = std::move(library);
        view.schemes.pending = std::move(op);
        view.schemes.notice = "Saving the scheme library atomically; previous file remains until commit…";
    }
};

// A legacy user copy's file, named after the checked name only.
struct LegacyFile {
    std::string name;
    SchemeKind kind = SchemeKind::Options;
    LibraryFile file() const { return {name, kSchemePayloadBytes, std::nullopt, kStorageUnavailableText}; }
    std::expected<void, std::string> verify(std::span<const std::uint8_t> bytes) const { return validate(kind, bytes); }
};

struct LegacySave : LegacyFile {
    SchemeCopy copy;
    std::expected<std::shared_ptr<desktop::ContentStore>, std::string> open_store(const SchemeStorageView& view) const {
        auto folder = view.host.storage.folder(kStorageUnavailableText);
        if (!folder) return std::unexpected(std::move(folder.error()));
        const auto roots = view.host.storage.original_roots();
        if (auto outside = desktop::check_outside_game_data(*folder, roots); !outside)
            return std::unexpected(std::move(outside.error().text));
        auto store = SchemeLibrary::legacy_store(*folder, roots, copy);
        if (!store) return std::unexpected(std::move(store.error()));
        return std::make_shared<profile_store::ContentStore>(std::move(*store));
    }
    std::expected<std::vector<std::uint8_t>, std::string> encode() const { return copy.payload; }
    void started(const SchemeStorageView& view) {
        SchemeOperation op;
        op.kind = Kind::LegacySave;
        op.label = name;
        op.copy = std::move(copy);
        view.schemes.pending = std::move(op);
        view.schemes.notice = "Saving user copy atomically; previous file remains until commit…";
    }
};

struct LegacyLoad : LegacyFile {
    std::string copy_name;
    void started(const SchemeStorageView& view) {
        SchemeOperation op;
        op.kind = Kind::LegacyLoad;
        op.label = name;
        op.legacy_kind = kind;
        op.legacy_name = std::move(copy_name);
        view.schemes.pending = std::move(op);
        view.schemes.notice = "Loading the user copy…";
    }
};

}  // namespace

std::optional<std::vector<std::uint8_t>> open_scheme_bytes(const SchemeStorage& schemes, SchemeKind kind) {
    if (kind == SchemeKind::Options) {
        if (!schemes.options) return std::nullopt;
        return schemes.options->draft();
    }
    if (!schemes.weapons) return std::nullopt;
    const weapon_editor::WeaponDraft& draft = schemes.weapons->draft();
    return std::vector<std::uint8_t>(draft.begin(), draft.end());
}

bool scheme_draft_changed(const SchemeStorage& schemes, SchemeKind kind) {
    if (kind == SchemeKind::Options) return schemes.options && schemes.options->draft() != schemes.options->saved();
    return schemes.weapons && schemes.weapons->changed();
}

void start_scheme_save(const SchemeStorageView& view, SchemeKind kind, bool legacy) {
    auto bytes = open_scheme_bytes(view.schemes, kind);
    if (!bytes) {
        view.schemes.notice = std::string(kNoScheme);
        return;
    }
    auto copy = SchemeCopy::make(kind == SchemeKind::Options ? view.schemes.option_name : view.schemes.weapon_name,
                                 kind, std::move(*bytes));
    if (!copy) {
        view.schemes.notice = std::move(copy.error());
        return;
    }
    std::expected<void, std::string> started;
    if (legacy) {
        auto file = legacy_file_name(copy->name, kind);
        if (!file) {
            view.schemes.notice = std::move(file.error());
            return;
        }
        LegacySave steps;
        steps.name = std::move(*file);
        steps.kind = kind;
        steps.copy = std::move(*copy);
        started = start_library_job(view, std::move(steps));
    } else if (view.schemes.library) {
        save_scheme_copy(view, std::move(*copy));
        return;
    } else {
        started = start_library_job(view, LibraryLoad{std::move(*copy)});
    }
    if (!started) view.schemes.notice = std::move(started.error());
}

void save_scheme_copy(const SchemeStorageView& view, SchemeCopy copy) {
    auto next = SchemeLibrary::put(view.schemes.library.value_or(SchemeLibrary{}), std::move(copy));
    if (!next) {
        view.schemes.notice = std::move(next.error());
        return;
    }
    if (auto started = start_library_job(view, LibrarySave{std::move(*next)}); !started)
        view.schemes.notice = std::move(started.error());
}

void start_scheme_library_load(const SchemeStorageView& view) {
    if (auto started = start_library_job(view, LibraryLoad{}); !started)
        view.schemes.notice = std::move(started.error());
}

void start_legacy_user_load(const SchemeStorageView& view, SchemeKind kind, const std::string& name) {
    auto file = legacy_file_name(name, kind);
    if (!file) {
        view.schemes.notice = std::move(file.error());
        return;
    }
    LegacyLoad steps;
    steps.name = std::move(*file);
    steps.kind = kind;
    steps.copy_name = name;
    if (auto started = start_library_job(view, std::move(steps)); !started)
        view.schemes.notice = std::move(started.error());
}

bool open_scheme_payload(const SchemeStorageView& view, SchemeKind kind, std::span<const std::uint8_t> payload) {
    if (kind == SchemeKind::Options) {
        auto editor = OptionEditor::from_bytes(payload);
        if (!editor) {
            view.schemes.notice = std::move(editor.error());
            return false;
        }
        view.schemes.options = std::move(*editor);
        return true;
    }
    if (auto ok = validate(kind, payload); !ok) {
        view.schemes.notice = std::move(ok.error());
        return false;
    }
    auto editor = weapon_editor::WeaponEditor::from_bytes(payload);
    if (!editor) {
        view.schemes.notice = std::move(editor.error());
        return false;
    }
    view.schemes.weapons = std::move(*editor);
    return true;
}

void open_scheme_copy(const SchemeStorageView& view, SchemeKind kind, const std::string& name) {
    const SchemeCopy* copy = view.schemes.library ? view.schemes.library->find(kind, name) : nullptr;
    if (copy == nullptr) {
        view.schemes.notice = "The saved scheme no longer exists. The library is unchanged.";
        return;
    }
    (kind == SchemeKind::Options ? view.schemes.option_name : view.schemes.weapon_name) = copy->name;
    if (open_scheme_payload(view, kind, copy->payload))
        view.schemes.notice = fmt::format("User copy {} opened.", copy->name);
}

bool finish_scheme_storage(const SchemeStorageView& view, const source::Inspection& inspection) {
    SchemeOperation& op = view.schemes.pending;
    if (op.kind == Kind::None) return false;
    auto result = library_result(inspection, op.label);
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
                    view.schemes.notice = std::move(decoded.error());
                    return true;
                }
                loaded = std::move(*decoded);
                view.schemes.notice = fmt::format("Scheme library loaded: {} user copies.", loaded.copies.size());
            } else {
                view.schemes.notice = "No saved scheme library yet. New copies start a library.";
            }
            view.schemes.library = std::move(loaded);
            if (finished.copy) save_scheme_copy(view, std::move(*finished.copy));
            return true;
        }
        case Kind::LibrarySave:
            view.schemes.library = std::move(finished.library);
            view.schemes.notice = "Scheme library saved. Saved copies are available after restarting.";
            return true;
        case Kind::LegacySave: view.schemes.notice = fmt::format("User copy {} saved.", finished.label); return true;
        case Kind::LegacyLoad:
            if (!*result->bytes) {
                view.schemes.notice = "The saved scheme no longer exists. The library is unchanged.";
                return true;
            }
            if (open_scheme_payload(view, finished.legacy_kind, **result->bytes)) {
                (finished.legacy_kind == SchemeKind::Options ? view.schemes.option_name : view.schemes.weapon_name) =
                    finished.legacy_name;
                view.schemes.notice = fmt::format("User copy {} opened.", finished.label);
            }
            return true;
        case Kind::None: break;
    }
    return false;
}

bool fail_library_job(SchemeStorage& schemes, const std::string& message) {
    if (schemes.pending.kind == SchemeOperation::Kind::None) return false;
    schemes.pending = SchemeOperation{};
    schemes.notice = message;
    return true;
}

}  // namespace kx::client::content
