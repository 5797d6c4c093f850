// The check of a received Setup against the player's own game data: one
// detached worker per Setup digest, polled every frame, and the status line
// the multiplayer pages show meanwhile.
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "kx/assets/native.hpp"
#include "kx/client/desktop/desktop_shell.hpp"
#include "kx/client/desktop/multiplayer.hpp"
#include "kx/client/hotseat_match/preparation/prepared_start.hpp"
#include "kx/client/hotseat_match/resources/prepared_match_resources.hpp"
#include "kx/client/match_scene/world_scene.hpp"
#include "kx/client/network_lobby/lobby_guest.hpp"

namespace kx::client::desktop {

// A worker prepares a start from the received Setup and the local data and sends back one message:
// an error, or a pass with a preview where there is a scene. host_setup_status drives this from
// the shell's side, since each call with a Setup goes through check_host_setup, which polls the
// noted worker or starts one. The workers touch no shell state; they own their arguments and
// answer through a one-shot channel. mp_preview_job uses the same preparation for a picture alone
// and answers to the caller's receiver.
void run_setup_check(network_lobby::NetworkSetup setup, std::shared_ptr<const assets::AssetSource> data,
                     base::OneShotSender<SetupCheckMessage> out) {
    SetupCheckMessage message;
    auto world = setup.prepare_start(*data);
    if (!world) {
        message.error = std::move(world.error());
    } else {
        // The pass rests on prepare_start alone; a start without a scene still passes, only
        // without a preview.
        message.passed = true;
        const auto& scene = world->start ? world->start->resources.scene : nullptr;
        if (scene) {
            SetupPreview preview;
            preview.width = scene->scene_width;
            preview.height = scene->scene_height;
            preview.rgba = scene->composite;
            // A picture of 2 by 3 pixels needs 24 bytes. With any other size the preview is still
            // sent, but its image stays empty. Starting the product with size_t keeps it from
            // being computed in a narrower type.
            if (preview.rgba.size() == std::size_t{preview.width} * preview.height * 4)
                preview.image = std::make_shared<const ui::ColorImage>(
                    ui::ColorImage::from_rgba_unmultiplied({preview.width, preview.height}, preview.rgba));
            message.preview = std::make_shared<const SetupPreview>(std::move(preview));
        }
    }
    out.send(std::move(message));
}

namespace {

void run_landscape_preview(network_lobby::NetworkSetup setup, std::shared_ptr<const assets::AssetSource> data,
                           base::OneShotSender<menu::LandscapeResult> out) {
    // Here the picture is the whole purpose, so a missing scene is an error, unlike in
    // run_setup_check.
    auto world = setup.prepare_start(*data);
    if (!world) {
        (void)out.send(std::move(world.error()));
        return;
    }
    const auto& scene = world->start ? world->start->resources.scene : nullptr;
    const std::size_t w = scene ? scene->scene_width : 0, h = scene ? scene->scene_height : 0;
    // Zero sizes are tested on their own because an empty composite would match a product of 0.
    if (!scene || w == 0 || h == 0 || scene->composite.size() != w * h * 4) {
        (void)out.send(std::string("The landscape has no picture."));
        return;
    }
    (void)out.send(
        std::make_shared<const ui::ColorImage>(ui::ColorImage::from_rgba_unmultiplied({w, h}, scene->composite)));
}

}  // namespace

void DesktopShell::mp_preview_job(network_lobby::NetworkSetup setup, std::shared_ptr<const assets::AssetSource> data,
                                  base::OneShotSender<menu::LandscapeResult> out) {
    if (!data) return;  // the dropped sender reads as a failed build
    try {
        // The thread takes over the Setup, the data and the sender, so the detached worker depends
        // on nothing that the caller may destroy.
        std::thread(run_landscape_preview, std::move(setup), std::move(data), std::move(out)).detach();
    } catch (const std::system_error&) {
        // No thread: the sender went with the failed start, a failed build.
    }
}

SetupDigest setup_digest(const network_lobby::NetworkSetup& setup) {
    // A Setup whose digest cannot be made gets the default value instead of an error.
    auto digest = setup.digest();
    return digest ? *digest : SetupDigest{};
}

void DesktopShell::check_host_setup(const network_lobby::NetworkSetup& setup, const SetupDigest& digest) {
    using State = SetupCheckState::Result::State;
    SetupCheckState& check = multiplayer.setup_check;
    // A settled answer for this digest is kept, so repeated calls do not start the check again. A
    // pending one goes on to the poll below.
    if (check.result && check.result->digest == digest && check.result->state != State::Pending) return;
    if (check.running && check.running->digest == digest) {
        std::optional<SetupCheckMessage> message;
        switch (check.running->channel.try_receive(message)) {
            // The worker has not answered yet; the result stays Pending and the next call asks
            // again.
            case base::ReceiveState::Empty: return;
            case base::ReceiveState::Received:
                if (message->passed) {
                    // The preview is replaced even when the message carries none, so a picture of
                    // an earlier Setup does not remain after a pass.
                    check.preview = std::move(message->preview);
                    check.result = {digest, State::Passed, {}};
                } else {
                    check.result = {digest, State::Failed, std::move(message->error)};
                }
                break;
            // The sender went away without a message, so no answer can come any more and the check
            // counts as failed.
            case base::ReceiveState::Disconnected:
                check.result = {digest, State::Failed, std::string(kCheckStoppedText)};
                break;
        }
        // Once answered, the channel is dropped; landscape_preview_building then no longer counts
        // this check.
        check.running.reset();
        return;
    }
    // A check of another Setup goes: its worker runs to its end unheard.
    check.running.reset();
    // Pending is recorded under the new digest at once, so the answer for an earlier Setup is no
    // longer taken for this one.
    check.result = {digest, State::Pending, {}};
    if (!data_directory) {
        check.result = {digest, State::Failed, std::string(kCheckNeedsFolderText)};
        return;
    }
    auto [sender, receiver] = base::one_shot<SetupCheckMessage>();
    try {
        // The Setup is copied because the caller only lends it, and the shared pointer keeps the
        // data alive until the detached worker ends, even if another folder is chosen meanwhile.
        std::thread(run_setup_check, setup, std::shared_ptr<const assets::AssetSource>(data_directory),
                    std::move(sender))
            .detach();
    } catch (const std::system_error&) {
        // No thread: the check cannot run, which the player hears at once.
        check.result = {digest, State::Failed, std::string(kCheckStoppedText)};
        return;
    }
    // Noted only after the thread has started, so a failed start leaves no receiver to poll.
    check.running.emplace(SetupCheckState::Running{digest, std::move(receiver)});
}

bool DesktopShell::landscape_preview_building() const {
    // A running Setup check counts as well, because its pass delivers a preview too.
    return menu.online.landscape.pending.has_value() || multiplayer.setup_check.running.has_value();
}

std::optional<std::string> DesktopShell::host_setup_status(const network_lobby::NetworkSetup* setup,
                                                           const network_lobby::LobbyGuest* guest) {
    using State = SetupCheckState::Result::State;
    if (setup) {
        const SetupDigest digest = setup_digest(*setup);
        // This call does the polling, so the check moves on only as often as the status is asked
        // for. The result is read after it and can already be the new one.
        check_host_setup(*setup, digest);
        const auto& result = multiplayer.setup_check.result;
        // No text means there is nothing to report: the Setup passed.
        if (result && result->digest == digest && result->state == State::Passed) return std::nullopt;
        if (result && result->digest == digest && result->state == State::Failed) return result->error;
        return std::string(setup->terrain_recipe ? kRebuildingTerrainText : kCheckingSetupText);
    }
    // Without a complete Setup the line reports the parts so far; with no guest or no announced
    // parts there is no line.
    if (!guest || guest->setup_parts.empty()) return std::nullopt;
    std::size_t received = 0;
    // Parts are counted wherever they stand in the list: five places with the first, third and
    // fourth filled give "3 of 5 parts".
    for (const auto& part : guest->setup_parts) received += part.has_value() ? 1 : 0;
    return fmt::format("Receiving the host's Setup: {} of {} parts.", received, guest->setup_parts.size());
}

}  // namespace kx::client::desktop
