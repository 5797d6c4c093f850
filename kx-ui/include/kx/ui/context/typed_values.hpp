// Small typed values widgets and pages keep between frames, keyed by Id and
// value type, so that unrelated widgets sharing an Id for different kinds of
// state do not disturb each other. Guarded by the context's typed-values lock;
// never cleared by the frame cycle.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <utility>

#include "kx/ui/id.hpp"

namespace kx::ui {

namespace detail {
// A fixed-width identity of a value type that is the same in every build of
// the program: an FNV-1a hash of the compiler's spelling of the type.
template <class T>
constexpr std::uint64_t type_identity() {
    constexpr std::string_view name = __PRETTY_FUNCTION__;
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
    return h;
}
}  // namespace detail

// The context-help record pages keep for the hover description of a widget.
struct ContextHelp {
    std::string text;
    std::uint64_t pass = 0;
    bool flag = false;
    friend bool operator==(const ContextHelp&, const ContextHelp&) = default;
};

class TypedValues {
public:
    // Stores the value under (id, T); an earlier T under the id is released
    // after the new one is in place. Values of other types are untouched.
    template <class T>
    void insert_value(Id id, T value) {
        std::unique_ptr<Base> fresh = std::make_unique<Holder<T>>(std::move(value));
        auto& slot = map_[Key{id, detail::type_identity<T>()}];
        std::swap(slot, fresh);  // the old value goes when `fresh` does
    }

    // An independent copy of the T stored under id, or none.
    template <class T>
    std::optional<T> get_value(Id id) const {
        auto it = map_.find(Key{id, detail::type_identity<T>()});
        if (it == map_.end() || it->second == nullptr || it->second->type() != typeid(T)) return std::nullopt;
        return static_cast<const Holder<T>&>(*it->second).value;
    }
    // The T stored under id, looked at in place (while the caller holds the
    // lock), or null.
    template <class T>
    const T* find_value(Id id) const {
        auto it = map_.find(Key{id, detail::type_identity<T>()});
        if (it == map_.end() || it->second == nullptr || it->second->type() != typeid(T)) return nullptr;
        return &static_cast<const Holder<T>&>(*it->second).value;
    }
    // The form used for records holding texts and tagged parts: the same deep copy.
    template <class T>
    std::optional<T> get_cloned_value(Id id) const {
        return get_value<T>(id);
    }

    // The T stored under id, a default-made one inserted first when there is
    // none, for a page to change in place while it holds the lock.
    template <class T>
    T& value_or_insert_default(Id id) {
        auto& slot = map_[Key{id, detail::type_identity<T>()}];
        if (slot == nullptr || slot->type() != typeid(T)) slot = std::make_unique<Holder<T>>(T{});
        return static_cast<Holder<T>&>(*slot).value;
    }

    // Removes and releases the T under id; nothing when there is none.
    template <class T>
    void take_value(Id id) {
        map_.erase(Key{id, detail::type_identity<T>()});
    }

    void set_temp_bool(Id id, bool v) { insert_value<bool>(id, v); }
    std::optional<bool> temp_bool(Id id) const { return get_value<bool>(id); }
    template <class T>
    void set_temp_record(Id id, T record) {
        insert_value<T>(id, std::move(record));
    }
    template <class T>
    std::optional<T> temp_record(Id id) const {
        return get_value<T>(id);
    }

    std::size_t size() const { return map_.size(); }

private:
    struct Base {
        virtual ~Base() = default;
        virtual const std::type_info& type() const = 0;
    };
    template <class T>
    struct Holder final : Base {
        explicit Holder(T v) : value(std::move(v)) {}
        const std::type_info& type() const override { return typeid(T); }
        T value;
    };
    struct Key {
        Id id;
        std::uint64_t type;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const noexcept {
            return static_cast<std::size_t>(k.id.value() ^ (k.type * 0x9E3779B97F4A7C15ULL));
        }
    };
    std::unordered_map<Key, std::unique_ptr<Base>, KeyHash> map_;
};

// A pair of one-byte flags.
using FlagPair = std::array<std::uint8_t, 2>;
inline void store_flag_pair(TypedValues& v, Id id, FlagPair flags) { v.insert_value<FlagPair>(id, flags); }
inline std::optional<FlagPair> read_flag_pair(const TypedValues& v, Id id) { return v.get_value<FlagPair>(id); }
inline std::optional<ContextHelp> read_context_help(const TypedValues& v, Id id) {
    return v.get_cloned_value<ContextHelp>(id);
}

}  // namespace kx::ui
