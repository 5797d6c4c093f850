// The team library's own pieces of its load and save jobs, and the form rule
// the save applies before it writes.
#include "kx/client/team_library/team_panel.hpp"

#include <algorithm>

namespace kx::client::team_library {

// Keeps the selection and its form paired, reports whether the form differs from the working
// record, and writes it back through the editor; two free functions check and size-limit the
// library's bytes.
void TeamPanel::reset_form() {
    selected.reset();
    form.reset();
}

bool TeamPanel::form_has_pending_edits() const {
    if (!selected || !form) return false;
    auto team = editor.working().team(*selected);
    // Compares against fields decoded afresh from the working record, so an edit typed and then
    // undone is not pending, nor is a form whose team is gone.
    return team && *form != TeamFields::from_record((*team)->record);
}

std::optional<std::string> TeamPanel::apply_form() {
    if (!selected || !form) return std::nullopt;
    if (auto applied = editor.edit(*selected, *form); !applied) return std::move(applied.error());
    return std::nullopt;
}

std::expected<void, std::string> verify_team_library(std::span<const std::uint8_t> bytes) {
    auto decoded = TeamLibrary::decode(bytes);
    if (!decoded) return std::unexpected(std::move(decoded.error()));
    return {};
}

std::expected<std::vector<std::uint8_t>, std::string> encode_team_library(const TeamLibrary& library) {
    std::vector<std::uint8_t> bytes = library.encode();
    if (bytes.size() > kLibraryMaxBytes) return std::unexpected(std::string("User content exceeds its storage limit."));
    return bytes;
}

}  // namespace kx::client::team_library
