// A test digest of a running match: SHA-256 over the engine's own state as
// it lies in memory, member by member: the player controls and the match
// state (the computer players' random state included), the actor table
// (whose shared words hold the match's random state), the registry in its
// canonical words and entries, and the landscape's collision mask. It is not
// the canonical projection of the match state, which two program versions
// must agree on; it only tells whether two runs of this build, or of this
// build's two configurations, reached the same state.
//
// Values are written little-endian at their own width. A type without
// padding is hashed as its bytes; any other aggregate member by member, a
// container with its size first, an optional or a pointer with a presence
// byte first (a pointer by what it points at, never its address).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "kx/base/sha256.hpp"
#include "kx/client/hotseat_match/engine/core/match_core.hpp"
#include "kx/sim/shuffle_bags.hpp"

#include "aggregate_fields.hpp"

namespace kx::testing {

class StateDigest {
public:
    template <class T>
    void add(const T& value) {
        using V = std::remove_cv_t<T>;
        static_assert(!std::is_pointer_v<V>, "an address in the match state");
        if constexpr (std::is_same_v<V, bool>) {
            const std::uint8_t b = value ? 1 : 0;
            raw(&b, 1);
        } else if constexpr (std::is_integral_v<V> || std::is_enum_v<V>) {
            raw(&value, sizeof(V));  // the machines this runs on are little-endian
        } else if constexpr (std::is_trivially_copyable_v<V> && std::has_unique_object_representations_v<V>) {
            raw(&value, sizeof(V));  // no padding: the bytes are the value
        } else if constexpr (is_std_array<V>::value) {
            for (const auto& element : value) add(element);
        } else if constexpr (is_vector<V>::value) {
            add(static_cast<std::uint64_t>(value.size()));
            if constexpr (std::is_trivially_copyable_v<typename V::value_type> &&
                          std::has_unique_object_representations_v<typename V::value_type> &&
                          !std::is_same_v<typename V::value_type, bool>)
                raw(value.data(), value.size() * sizeof(typename V::value_type));
            else
                for (const auto& element : value) add(element);
        } else if constexpr (std::is_same_v<V, std::string>) {
            add(static_cast<std::uint64_t>(value.size()));
            raw(value.data(), value.size());
        } else if constexpr (is_optional<V>::value || is_pointer<V>::value) {
            add(static_cast<bool>(value));
            if (value) add(*value);
        } else if constexpr (is_variant<V>::value) {
            add(static_cast<std::uint64_t>(value.index()));
            std::visit([this](const auto& alternative) { add(alternative); }, value);
        } else if constexpr (extends_shuffle_bag<V>) {
            add_bag(value);  // a bag type adds only functions to its base
        } else if constexpr (is_pair<V>::value) {
            add(value.first);
            add(value.second);
        } else {
            static_assert(std::is_aggregate_v<V>, "a member type the state digest does not know");
            visit_aggregate_fields<aggregate_field_count<V>()>(value, [&](const auto& member) { add(member); });
        }
    }

    base::Sha256Digest finish() const { return base::Sha256::digest(bytes_); }

private:
    template <class T>
    struct is_std_array : std::false_type {};
    template <class T, std::size_t N>
    struct is_std_array<std::array<T, N>> : std::true_type {};
    template <class T>
    struct is_vector : std::false_type {};
    template <class T, class A>
    struct is_vector<std::vector<T, A>> : std::true_type {};
    template <class T>
    struct is_optional : std::false_type {};
    template <class T>
    struct is_optional<std::optional<T>> : std::true_type {};
    template <class T>
    struct is_pointer : std::false_type {};
    template <class T>
    struct is_pointer<std::shared_ptr<T>> : std::true_type {};
    template <class T, class D>
    struct is_pointer<std::unique_ptr<T, D>> : std::true_type {};
    template <class T>
    struct is_variant : std::false_type {};
    template <class... T>
    struct is_variant<std::variant<T...>> : std::true_type {};
    template <class T>
    struct is_pair : std::false_type {};
    template <class A, class B>
    struct is_pair<std::pair<A, B>> : std::true_type {};

    template <class Card, std::size_t N>
    static constexpr bool is_shuffle_bag(const sim::ShuffleBag<Card, N>*) {
        return true;
    }
    template <class V>
    static constexpr bool extends_shuffle_bag =
        requires(const V* v) { is_shuffle_bag(v); } && aggregate_field_count<V>() == 1;
    template <class Card, std::size_t N>
    void add_bag(const sim::ShuffleBag<Card, N>& bag) {
        add(bag.available);
        add(bag.dealt);
        add(bag.available_len);
        add(bag.dealt_len);
    }

    // Collected first and hashed once: most members are a few bytes each.
    void raw(const void* data, std::size_t bytes) {
        const auto* first = static_cast<const std::uint8_t*>(data);
        bytes_.insert(bytes_.end(), first, first + bytes);
    }

    std::vector<std::uint8_t> bytes_;
};

// The digest of everything a tick may change; the tick's own scratch copies
// (the working actor table, state and controls) are left out.
inline base::Sha256Digest match_digest(const client::hotseat_match::engine::MatchCore& core) {
    StateDigest d;
    d.add(core.controls);
    d.add(core.actors);
    const client::hotseat_match::engine::CommonRegistry& registry = core.common_registry;
    d.add(registry.canonical_words());
    d.add(registry.live());
    d.add(registry.free_count());
    d.add(static_cast<std::uint64_t>(registry.slot_count()));
    for (std::size_t slot = 0; slot < registry.slot_count(); ++slot)
        d.add(registry.entry(static_cast<std::uint16_t>(slot)));
    d.add(core.state);
    d.add(core.terrain.mask_bits);
    d.add(core.landscape_revision);
    return d.finish();
}

}  // namespace kx::testing
