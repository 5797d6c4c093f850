// The preview step keys' file "preview-keys-v1.conf" in the user storage
// folder: the two key names as four canonical lines, read and written through
// the user storage rules (bounded reads, atomic replacement).
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "kx/client/desktop/shell_services.hpp"
#include "kx/client/desktop/storage.hpp"
#include "kx/client/settings/preview_keys_record.hpp"
#include "kx/client/settings/settings_pages.hpp"

namespace kx::client::desktop {

namespace {

inline constexpr UserFileSpec kPreviewKeysFile{"preview-keys-v1.conf", "kx-preview-keys", "Preview keys", "preferences",
                                               128};
std::string failure(std::string_view verb, std::string_view detail) {
    return fmt::format("Could not {} preview preferences: {}", verb, detail);
}

class PreviewKeyFile final : public PreviewKeyStore {
public:
    explicit PreviewKeyFile(UserFileLocation at) : at_(std::move(at)) {}

    std::expected<std::optional<std::pair<std::string, std::string>>, std::string> load() override {
        auto bytes = read_user_file(at_);
        if (!bytes) return std::unexpected(failure("read", bytes.error().text));
        if (!*bytes) return std::nullopt;
        if ((*bytes)->size() > kPreviewKeysFile.bound) return std::unexpected(failure("read", "the file is too large"));
        auto keys =
            decode_preview_keys(std::string_view(reinterpret_cast<const char*>((*bytes)->data()), (*bytes)->size()));
        if (!keys) return std::unexpected(failure("read", keys.error()));
        return std::move(*keys);
    }

    std::expected<void, std::string> save(const std::string& left, const std::string& right) override {
        auto record = encode_preview_keys(left, right);
        if (!record) return std::unexpected(record.error());
        if (auto written = write_user_file(at_, *record); !written) {
            return std::unexpected(failure("write", written.error().text));
        }
        return {};
    }

private:
    UserFileLocation at_;
};

}  // namespace

std::expected<std::string, std::string> encode_preview_keys(std::string_view left, std::string_view right) {
    if (auto ok = check_preview_key_names(left, right); !ok) return std::unexpected(ok.error());
    return fmt::format("kx-preview-keys\nversion=1\nleft={}\nright={}\n", left, right);
}

std::expected<std::pair<std::string, std::string>, std::string> decode_preview_keys(std::string_view text) {
    constexpr std::string_view kHead = "kx-preview-keys\nversion=1\nleft=";
    const std::size_t right_at = text.find("\nright=");
    if (!text.starts_with(kHead) || right_at == std::string::npos || !text.ends_with('\n')) {
        return std::unexpected(std::string("the file is not a canonical preview keys record"));
    }
    std::string left(text.substr(kHead.size(), right_at - kHead.size()));
    const std::size_t right_start = right_at + std::string_view("\nright=").size();
    std::string right(text.substr(right_start, text.size() - 1 - right_start));
    if (auto ok = check_preview_key_names(left, right); !ok) return std::unexpected(ok.error());
    return std::pair{std::move(left), std::move(right)};
}

std::expected<std::unique_ptr<PreviewKeyStore>, std::string> ShellStores::open_preview_keys(
    const std::filesystem::path& folder) {
    auto at = user_storage_file(folder, kPreviewKeysFile);
    if (!at) return std::unexpected(at.error().text);
    return std::make_unique<PreviewKeyFile>(std::move(*at));
}

}  // namespace kx::client::desktop
