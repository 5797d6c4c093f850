// Fuzz target: the legacy files of an original installation that the shell
// inspects (the setup, the session stream, the statistics record and the
// server directory) and the speech bank catalogue. Every input ends in a
// result or in the reader's own sentence.
#include <cstddef>
#include <cstdint>
#include <span>

#include "kx/base/check.hpp"
#include "kx/client/bank_catalogue/bank_catalogue.hpp"
#include "kx/client/legacy_inspection/legacy_inspection.hpp"

namespace preview = kx::client::preview;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    if (auto setup = preview::SetupImport::from_bytes(input); !setup)
        KX_CHECK(!setup.error().to_string().empty(), "a refused setup says why");
    for (const auto kind : {preview::LegacyKind::SessionStream, preview::LegacyKind::StatisticsRecord,
                            preview::LegacyKind::ServerDirectory}) {
        auto inspection = preview::LegacyInspection::from_bytes(kind, input);
        if (!inspection) KX_CHECK(!inspection.error().empty(), "a refused legacy file says why");
    }
    if (auto catalogue = preview::BankCatalogue::from_bytes(input)) {
        for (const auto& cue : catalogue->cues) (void)cue.preview_paths("Speech");
    } else {
        KX_CHECK(!catalogue.error().to_string().empty(), "a refused catalogue says why");
    }
    return 0;
}
