// A mesh the menu paints every frame from a few plain inputs (a rectangle, an
// alpha), kept with the bytes of those inputs: the next frame with the same
// bytes shares it again, any other builds afresh and replaces it.
#pragma once

#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

#include "kx/ui/paint/shape.hpp"

namespace kx::client::menu {

template <class Key>
class LastMesh {
    // Compared as bytes: a key without padding (an array of floats).
    static_assert(std::is_trivially_copyable_v<Key>);

public:
    template <class Build>
    const std::shared_ptr<const ui::Mesh>& get(const Key& key, Build&& build) {
        // Compared byte for byte, so that −0 and 0, or two NaNs, never pass
        // for one another.
        if (!mesh_ || std::memcmp(&key_, &key, sizeof key) != 0) {
            mesh_ = std::make_shared<const ui::Mesh>(std::forward<Build>(build)());
            key_ = key;
        }
        return mesh_;
    }

private:
    Key key_{};
    std::shared_ptr<const ui::Mesh> mesh_;
};

}  // namespace kx::client::menu
