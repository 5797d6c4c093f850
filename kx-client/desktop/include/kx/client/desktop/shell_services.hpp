// What the desktop shell asks of the work that is built around it: the source
// worker, the frontend restore, the controls pass, the match driver,
// the network pump, the update check, the exit confirmation and the stores of
// user content. Each is one small virtual operation; the base classes do
// nothing (a store that is not there is simply not read), tests record.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "kx/client/match_ui/round_victory.hpp"
#include "kx/client/preferences/audio_settings.hpp"
#include "kx/client/preferences/content_store.hpp"
#include "kx/client/settings/preview_key_store.hpp"
#include "kx/client/setup/control_owner.hpp"
#include "kx/client/shell/shell_page.hpp"
#include "kx/client/source/data_detection.hpp"
#include "kx/client/source/inspection.hpp"
#include "kx/client/source/source_worker.hpp"
#include "kx/ui/id.hpp"

namespace kx::assets {
class NativeDirectory;
}
namespace kx::ui {
class Context;
class Ui;
struct RawInput;
}  // namespace kx::ui

namespace kx::client::desktop {

class DesktopShell;

using ShellPage = shell::ShellPage;

// What the discovery job is handed beside its candidates: the files of the
// scene preview it also checks.
struct SceneDefaults {
    std::string terrain = "Data/land.dat";
    std::string archive = "Data/Gfx/Gfx.dir";
    std::string entry = "data\\spr\\wwalk.spr";
    std::uint16_t anchor_x = 960;
    std::uint16_t anchor_y = 100;
};

enum class JobStart : std::uint8_t { Started, Unavailable };

class ShellServices {
public:
    virtual ~ShellServices() = default;

    // Source worker: the shell's own, with the scene viewer's preparation for
    // the discovery (which fails every scene until the viewer is there).
    [[nodiscard]] virtual std::expected<JobStart, std::string> discover_roots(
        DesktopShell& shell, std::vector<std::filesystem::path> candidates, const SceneDefaults& scene);
    [[nodiscard]] virtual std::expected<JobStart, std::string> index(DesktopShell& shell, const std::string& folder);
    virtual void cancel_discovery(DesktopShell& shell);
    virtual void poll_data_jobs(DesktopShell& shell, const ui::Context& ctx);
    // The terrain-and-kelbo scene job over the folder index, with the three
    // preview texts and the kelbo's anchor.
    [[nodiscard]] virtual std::expected<JobStart, std::string> scene(
        DesktopShell& shell, std::shared_ptr<const assets::NativeDirectory> directory, std::string terrain,
        std::string archive, std::string entry, std::uint16_t x, std::uint16_t y);
    std::shared_ptr<source::SceneServices> scenes = std::make_shared<source::SceneServices>();

    // Raw input.
    virtual void controls_raw_input(DesktopShell& shell, const ui::Context& ctx, ui::RawInput& raw);
    virtual void reset_controls_capture(DesktopShell& shell);
    virtual void finish_frontend_restore(DesktopShell& shell);
    // The original-look match menu of the running match is open.
    virtual bool match_menu_open(const DesktopShell& shell, const ui::Context& ctx) const;

    // Tick.
    virtual void hotseat_tick(DesktopShell& shell, const ui::Context& ctx);
    virtual void pump_network_events(DesktopShell& shell, const ui::Context& ctx);

    // Frame. The release check on the "kx-update" worker.
    virtual void check_updates(DesktopShell& shell, const ui::Context& ctx);
    // The exit confirmation: open while the shell's open-dialog marker names
    // it; drawn by the shell.
    virtual bool exit_confirmation_open(const DesktopShell& shell) const;
    virtual void quit_confirmation(DesktopShell& shell, ui::Ui& root);
    virtual void claim_results_control(DesktopShell& shell, ControlOwner owner, const std::string& status);
    // A frontend sound cue (2 confirms, 25 closes); the shell's request.
    virtual void request_frontend_cue(DesktopShell& shell, std::uint8_t cue);
    // One action of the CD order editor (0 up, 1 down, 4 shuffle, 5 default,
    // 6 apply, 7 cancel), owned by the frontend resources. The base has no
    // editor: every action asks for an order first.
    virtual void apply_cd_order_action(DesktopShell& shell, std::uint8_t action);

    // The frontend's language, owned by the frontend resources: the language cache of the user
    // configuration folder, the language job (which, until the frontend's
    // catalogue is there, answers "nothing changed"), and whether the
    // language resources held hold a string.
    [[nodiscard]] virtual std::expected<std::shared_ptr<const void>, std::string> open_language_cache(
        DesktopShell& shell, const std::filesystem::path& folder);
    [[nodiscard]] virtual std::expected<void, std::string> frontend_language(
        DesktopShell& shell, std::shared_ptr<const assets::NativeDirectory> directory,
        std::shared_ptr<const void> cache, std::uint16_t kind, std::uint16_t langid, std::string root,
        std::uint64_t request);
    virtual bool language_holds_string(const DesktopShell& shell, std::uint32_t id) const;

    // Finished results that pages of other parts take first; each answers
    // whether it took the result.
    virtual bool finish_weapon_load(DesktopShell& shell, const source::inspection::Weapons& weapons);
    virtual bool finish_option_load(DesktopShell& shell, const source::inspection::Options& options);
    // The team-library, sound-bank, scheme and terrain finishers, in that order.
    virtual bool finish_content(DesktopShell& shell, source::Inspection& content);
    // The team editor's pool import; its status text.
    virtual std::optional<std::string> import_team_pool(DesktopShell& shell, std::span<const std::uint8_t> pool);
    // Stops the original cue voices on the Music, Effects and Speech channels.
    virtual void stop_cue_voices(DesktopShell& shell);
    // Rewrites the audio-output and controller readiness notice.
    virtual void refresh_readiness_notice(DesktopShell& shell);
    // Uploads what changed of the retained scene preview's textures.
    virtual void upload_scene_preview(DesktopShell& shell, const ui::Context& ctx, bool force);

    // What Back hands to the pages and editors it leaves.
    virtual bool return_to_setup(DesktopShell& shell);
    virtual bool terrain_regeneration_running(const DesktopShell& shell) const;
    virtual void cancel_terrain_regeneration(DesktopShell& shell);
    virtual void cancel_team_editor(DesktopShell& shell);
    virtual void cancel_bank_editor(DesktopShell& shell);
    virtual void cancel_terrain_editor(DesktopShell& shell);
    [[nodiscard]] virtual std::expected<void, std::string> assign_speech_bank(DesktopShell& shell);
    virtual void stop_edited_sound_preview(DesktopShell& shell);
    virtual void stop_speech_preview(DesktopShell& shell);
    virtual void refresh_terrain_drafts(DesktopShell& shell);
    // Starts saving the five landscape choices as the family file; true while
    // that save runs afterwards.
    virtual bool retain_terrain_family(DesktopShell& shell);
    virtual void cancel_match_preparation(DesktopShell& shell);
    // The running round series' victories in series order; none while the
    // series has none to show. The base has no series.
    virtual std::optional<std::vector<RoundVictory>> round_victories(const DesktopShell& shell) const;
};

// Opens the stores. A null store means this build has none of that kind; its
// record is then left unread. The base opens the real content, audio settings
// and preview key stores.
class ShellStores : public ContentStores {
public:
    [[nodiscard]] virtual std::expected<std::unique_ptr<AudioSettingsStore>, std::string> open_audio_settings(
        const std::filesystem::path& file);
    // The real store of one named file in the user storage folder.
    [[nodiscard]] std::expected<std::unique_ptr<ContentStore>, std::string> open_content(
        const std::filesystem::path& folder, std::string_view file_name, std::uint64_t bound,
        const ContentOptions& options = {}) override;
    [[nodiscard]] virtual std::expected<std::unique_ptr<PreviewKeyStore>, std::string> open_preview_keys(
        const std::filesystem::path& folder);
    // Reloads the CD order editor from the titles and the saved order.
    virtual void load_cd_order(DesktopShell& shell);
};

}  // namespace kx::client::desktop
