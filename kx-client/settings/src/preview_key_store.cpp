// The store of the preview step keys over the record
// "preview-keys-v1.conf" in the user storage folder.
#include <string>

#include "kx/client/settings/preview_key_store.hpp"
#include "kx/client/settings/preview_preferences.hpp"

namespace kx::client::desktop {

namespace {

namespace pp = preview_preferences;

// Adapts the typed preferences store to the PreviewKeyStore interface: every failure is flattened
// to display text here, so callers can show the reason but cannot branch on its kind.
class PreviewKeyFile final : public PreviewKeyStore {
public:
    explicit PreviewKeyFile(pp::PreviewPreferencesStore store) : store_(std::move(store)) {}

    std::expected<std::optional<std::pair<std::string, std::string>>, std::string> load() override {
        auto loaded = store_.load();
        if (!loaded) return std::unexpected(loaded.error().to_string());
        // A missing folder or record is a success with no value, so a first launch is not reported
        // as an error.
        if (!*loaded) return std::nullopt;
        return std::pair{std::move((*loaded)->left), std::move((*loaded)->right)};
    }

    std::expected<void, std::string> save(const std::string& left, const std::string& right) override {
        // The pair is validated before the store is touched, so a malformed name or two equal
        // names write nothing.
        auto keys = pp::PreviewPreferences::make(left, right);
        if (!keys) return std::unexpected(pp::to_string(keys.error()));
        if (auto saved = store_.save(*keys); !saved) return std::unexpected(saved.error().to_string());
        return {};
    }

private:
    pp::PreviewPreferencesStore store_;
};

}  // namespace

// Values 0 to 17 are refused and 18 is the first one allowed, so the rule depends on the numbering
// of ui::Key: reordering that enum changes which keys can be bound.
bool reserved_preview_key(ui::Key key) { return static_cast<std::uint8_t>(key.value()) < 18; }

std::expected<std::unique_ptr<PreviewKeyStore>, std::string> open_preview_key_file(const std::filesystem::path& folder) {
    auto store = pp::PreviewPreferencesStore::make(folder);
    if (!store) return std::unexpected(store.error().to_string());
    return std::make_unique<PreviewKeyFile>(std::move(*store));
}

}  // namespace kx::client::desktop
