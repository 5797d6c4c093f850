// The "menu-diorama" loader and the diorama's end of its channel.
#include "kx/client/menu_art/diorama_loader.hpp"

#include <new>

#include "kx/assets/native.hpp"
#include "kx/base/named_thread.hpp"
#include "kx/base/one_shot.hpp"

namespace kx::client::menu_art {

// A theme, and the shared graphics set when it is not yet held, are loaded on a background thread
// and handed back through a one-shot channel. Diorama::start_load numbers each request, and
// Diorama::poll accepts only a result with the latest number. The first graphics set received is
// kept and carried by later requests, so the archive is not read again. The Diorama members use no
// lock, so its methods must not run concurrently.
DioramaLoad load_diorama(const DioramaRequest& request) {
    DioramaLoad load;
    load.key = request.key;
    load.generation = request.generation;
    if (!request.gfx) {
        auto gfx = GfxArt::load(*request.source);
        if (!gfx) {
            load.theme = std::move(gfx.error());
            return load;  // no theme file is read after a failed archive
        }
        // Set before the theme is tried, so poll can keep the set even when the theme fails.
        load.gfx = std::make_shared<const GfxArt>(std::move(*gfx));
    }
    DamagedArtMember damage;
    auto theme = ThemeArt::load(*request.source, request.level_dir, request.water_dir, &damage);
    if (theme) {
        load.theme = std::move(*theme);
    } else {
        load.theme = std::move(theme.error());
        // An empty file name means the refusal was not put down to a damaged archive.
        if (!damage.file.empty()) load.theme_damage = std::move(damage);
    }
    return load;
}

// The thread's job boundary: memory that runs out anywhere in the loading
// fails the theme with a text instead of ending the program.
void run_diorama_load(DioramaRequest request) {
    DioramaLoad load;
    try {
        load = load_diorama(request);
    } catch (const std::bad_alloc&) {
        // Discards anything partly assigned. Key and generation are filled in again because poll
        // drops a load whose generation does not match.
        load = DioramaLoad{};
        load.key = request.key;
        load.generation = request.generation;
        load.theme = std::string(kDioramaOutOfMemory);
    }
    if (request.sender) request.sender->send(std::move(load));
    // The request goes out of scope here, releasing the index and a carried set.
}

Diorama::Diorama() = default;
Diorama::~Diorama() = default;

std::expected<void, std::string> Diorama::start_load(std::shared_ptr<const assets::NativeDirectory> source,
                                                     const ThemeChoice& theme) {
    // The previous load is abandoned first, even when there is no new source.
    receiver_.reset();
    if (!source) return {};
    auto [sender, receiver] = base::one_shot<DioramaLoad>();
    DioramaRequest request{.sender = std::make_shared<base::OneShotSender<DioramaLoad>>(std::move(sender)),
                           .key = theme.key,
                           .level_dir = theme.level_dir,
                           .water_dir = theme.water_dir,
                           .source = std::move(source),
                           .gfx = gfx_,
                           .generation = ++generation_};
    auto started =
        base::spawn_detached(std::string(kDioramaThread), base::kDefaultStackBytes,
                             [request = std::move(request)]() mutable { run_diorama_load(std::move(request)); });
    if (!started) return std::unexpected(std::string(kDioramaStartFailure) + started.error());
    // Kept only once the thread has started; after a failed start, poll simply has no channel to
    // look at.
    receiver_ = std::make_unique<base::OneShotReceiver<DioramaLoad>>(std::move(receiver));
    return {};
}

// The thread is not stopped; its result just has no receiver any more.
void Diorama::retire() { receiver_.reset(); }

std::optional<DioramaLoad> Diorama::poll() {
    if (!receiver_) return std::nullopt;
    std::optional<DioramaLoad> load;
    const base::ReceiveState state = receiver_->try_receive(load);
    if (state == base::ReceiveState::Empty) return std::nullopt;
    // The channel is finished whether a message came or the sender vanished; in the second case
    // load is empty.
    receiver_.reset();
    if (!load || load->generation != generation_) return std::nullopt;
    if (load->gfx) gfx_ = load->gfx;
    return load;
}

}  // namespace kx::client::menu_art
