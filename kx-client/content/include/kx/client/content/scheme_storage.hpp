// What the shell keeps for the scheme editors' storage: the open option
// scheme's editor, the names typed for the copies, the scheme library once
// it is in memory, the one pending scheme operation and the storage notice.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "kx/client/content/option_editor.hpp"
#include "kx/client/content/scheme_library.hpp"

namespace kx::client::content {

// The scheme operation waiting for its job, with what it applies afterwards.
struct SchemeOperation {
    enum class Kind : std::uint8_t { None, LibraryLoad, CopyAwaitingLibrary, LibrarySave, LegacySave, LegacyLoad };
    Kind kind = Kind::None;
    std::string label;                     // the file the job answers
    std::optional<SchemeCopy> copy;        // waiting for the library, or the legacy copy saved
    std::optional<SchemeLibrary> library;  // the library being saved
    SchemeKind legacy_kind = SchemeKind::Options;
    std::string legacy_name;  // the legacy copy being loaded
};

struct SchemeStorage {
    std::optional<OptionEditor> options;  // the option scheme open in the editor
    std::string option_name;              // the names typed for a saved copy
    std::string weapon_name;
    std::optional<SchemeLibrary> library;  // none until loaded or saved
    SchemeOperation pending;
    std::string notice;
};

}  // namespace kx::client::content
