// Styles made from another style by a fixed change, kept for the pages that
// make the same one every frame. A style is never changed once shared, so
// the one made from the same base (the same object, still held) with the
// same key is the same style; the base is kept by a weak pointer, which
// keeps its identity from being taken by a newer style.
#pragma once

#include <array>
#include <cstddef>
#include <memory>

#include "kx/ui/style.hpp"

namespace kx::client::frontend {

template <class Key>
class DerivedStyles {
public:
    template <class Make>
    std::shared_ptr<const ui::Style> derive(const std::shared_ptr<const ui::Style>& base, const Key& key, Make&& make) {
        for (const Entry& e : entries_)
            if (e.derived && e.key == key && !e.base.owner_before(base) && !base.owner_before(e.base) &&
                !e.base.expired())
                return e.derived;
        std::shared_ptr<const ui::Style> derived = make();
        entries_[next_] = {base, key, derived};
        next_ = (next_ + 1) % entries_.size();
        return derived;
    }

private:
    struct Entry {
        std::weak_ptr<const ui::Style> base;
        Key key{};
        std::shared_ptr<const ui::Style> derived;
    };
    std::array<Entry, 8> entries_{};
    std::size_t next_ = 0;
};

}  // namespace kx::client::frontend
