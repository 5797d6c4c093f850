// The saved replays chooser of the menus and the check of a chosen file.
#include "kx/client/action_replay/saved_replays_menu.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "kx/base/bytes.hpp"
#include "kx/client/action_replay/owner.hpp"
#include "kx/client/action_replay/page_commands.hpp"
#include "kx/client/action_replay/review_panel.hpp"
#include "kx/client/action_replay/saved_replays_chooser.hpp"
#include "kx/client/action_replay/storage.hpp"
#include "kx/client/hotseat_match/runtime/replay_execution.hpp"
#include "kx/ui/ui.hpp"
#include "kx/ui/widgets/label.hpp"

namespace kx::client::action_replay {

namespace {

// The header's fields after the magic, version and tick rate.
constexpr std::size_t kProfileAt = 12;
constexpr std::size_t kSeedAt = 20;
constexpr std::size_t kConfigurationAt = 24;
constexpr std::size_t kResourcesAt = 56;
constexpr std::size_t kSchemaAt = 88;
constexpr std::size_t kIdentityEnd = 92;

std::string refused_load(const std::string& name, const std::string& text) {
    return fmt::format("Could not load {}: {}", name, text);
}

}  // namespace

kx::replay::ReplayHeader replay_file_header(std::span<const std::uint8_t> bytes) {
    kx::replay::ReplayHeader header;
    if (bytes.size() < kIdentityEnd) return header;
    header.profile = base::load_u64le(bytes.data() + kProfileAt);
    header.seed = base::load_u32le(bytes.data() + kSeedAt);
    std::copy_n(bytes.begin() + kConfigurationAt, header.configuration_digest.size(),
                header.configuration_digest.begin());
    std::copy_n(bytes.begin() + kResourcesAt, header.resources_digest.size(), header.resources_digest.begin());
    header.schema_version = base::load_u32le(bytes.data() + kSchemaAt);
    return header;
}

std::expected<SavedReplayFile, std::string> read_saved_replay(const ReplayPage& page, const std::string& name) {
    auto folder = page.replays_folder();
    auto bytes = folder ? storage::load_replay_bytes(*folder, name) : std::unexpected(folder.error());
    if (!bytes) {
        refresh_saved_replays(page);
        return std::unexpected(refused_load(name, bytes.error()));
    }
    const kx::replay::ReplayHeader header = replay_file_header(*bytes);
    // The same checks a running match makes of a loaded file, bar its identity.
    auto decoded = hotseat_match::runtime::decode_replay_execution(*bytes, header);
    if (!decoded) return std::unexpected(refused_load(name, decoded.error()));
    if (decoded->snapshots.back().tick == 0) return std::unexpected(refused_load(name, std::string(kNoRecordedTicks)));
    return SavedReplayFile{name, std::make_shared<const std::vector<std::uint8_t>>(std::move(*bytes)), header};
}

std::optional<std::string> saved_replays_menu(const ReplayPage& page, ui::Ui& region) {
    if (!page.listed) refresh_saved_replays(page);
    std::optional<std::string> chosen;
    if (!page.saved.empty()) {
        page.selected = chooser_selection(page.selected, page.saved);
        bool load = false;
        ui::UiOptions options;
        options.id = ui::Id::with(region.id(), std::string_view("menu-saved-replays-row"));
        options.layout = ui::UiLayout{false, false};
        (void)saved_replays_chooser(region, options, SavedReplaysChoice{page.selected, page.saved, load});
        if (load) chosen = page.selected;
    }
    if (!page.file_notice.empty()) (void)ui::Label(ui::WidgetText(page.file_notice)).ui(region);
    return chosen;
}

}  // namespace kx::client::action_replay
