// The frontend's jobs on the source worker: the About document
// "Data/About.rtf", read within its bound and parsed; the frontend's
// resources (FrontendMenu) from a data-only bundle, the local import in
// `local` (none without user storage; its bound is `local_bound`) or
// "frontend.exe", imported and kept as the local import; and the chosen
// frontend language through its cache "language.kxlang" (FrontendLanguage):
// loaded, imported from "frontend.exe", or switched off. The request number
// travels back with the About document and the language.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include "kx/client/source/source_worker.hpp"

namespace kx::client::source {

[[nodiscard]] std::expected<void, std::string> frontend_about(SourceWorker& worker,
                                                              std::shared_ptr<const assets::NativeDirectory> directory,
                                                              std::uint64_t request);
[[nodiscard]] std::expected<void, std::string> frontend_menu(SourceWorker& worker,
                                                             std::shared_ptr<const assets::NativeDirectory> directory,
                                                             std::shared_ptr<desktop::ContentStore> local,
                                                             std::uint64_t local_bound);
[[nodiscard]] std::expected<void, std::string> frontend_language(
    SourceWorker& worker, std::shared_ptr<const assets::NativeDirectory> directory, std::filesystem::path source_root,
    LanguageRequest request, std::shared_ptr<desktop::ContentStore> cache, std::uint64_t request_number);

}  // namespace kx::client::source
