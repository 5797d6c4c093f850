// The diorama's artwork loaded on a detached "menu-diorama" thread: the
// graphics archive's kelbo and effect sheets once, then one theme's artwork
// per request. Each request has its own thread and channel and sends one
// message; a message of an older request is dropped.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "kx/client/menu_art/sprites.hpp"

namespace kx::assets {
class NativeDirectory;
}

namespace kx::base {
template <class T>
class OneShotReceiver;
template <class T>
class OneShotSender;
}  // namespace kx::base

namespace kx::client::menu_art {

inline constexpr std::string_view kDioramaThread = "menu-diorama";
inline constexpr std::string_view kDioramaStartFailure = "could not start the diorama loader: ";
// The theme's failure when memory runs out while it loads.
inline constexpr std::string_view kDioramaOutOfMemory = "not enough memory to load the diorama's artwork";

// The one message of a request.
struct DioramaLoad {
    std::string key;
    std::variant<ThemeArt, std::string> theme;  // the artwork or its error text
    std::uint64_t generation = 0;
    std::shared_ptr<const GfxArt> gfx;  // loaded by this request; absent when carried or failed
    std::optional<DamagedArtMember> theme_damage = {};  // a refused theme's damaged archive
};

struct DioramaRequest {
    std::shared_ptr<base::OneShotSender<DioramaLoad>> sender;
    std::string key;
    std::string level_dir;
    std::string water_dir;
    std::shared_ptr<const assets::NativeDirectory> source;
    std::shared_ptr<const GfxArt> gfx;  // what the diorama already holds
    std::uint64_t generation = 0;
};

// The thread's work: load what the request lacks, send one message, end.
void run_diorama_load(DioramaRequest request);
// The message the work sends, made without a channel.
DioramaLoad load_diorama(const DioramaRequest& request);

// The diorama's side: the graphics sheets it keeps, the current request and
// the message that answered it.
class Diorama {
public:
    Diorama();
    ~Diorama();
    Diorama(const Diorama&) = delete;
    Diorama& operator=(const Diorama&) = delete;

    // Starts the request for one theme, replacing any running one.
    [[nodiscard]] std::expected<void, std::string> start_load(std::shared_ptr<const assets::NativeDirectory> source,
                                                              const ThemeChoice& theme);
    // The current request's message once it arrives; a `gfx` in it is kept
    // for later requests.
    std::optional<DioramaLoad> poll();
    // Forgets the running request without waiting for its thread: its
    // message is dropped when it arrives.
    void retire();

    bool loading() const { return receiver_ != nullptr; }
    std::uint64_t generation() const { return generation_; }
    const std::shared_ptr<const GfxArt>& gfx() const { return gfx_; }

private:
    std::unique_ptr<base::OneShotReceiver<DioramaLoad>> receiver_;
    std::shared_ptr<const GfxArt> gfx_;
    std::uint64_t generation_ = 0;
};

}  // namespace kx::client::menu_art
