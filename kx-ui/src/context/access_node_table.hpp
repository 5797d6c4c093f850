// The accessibility nodes of a pass, found by widget Id. The nodes live in the
// list a tree update hands to the host: its first place is kept for the window
// node, and once the host hands a list back the rest hold that update's nodes
// in ascending id order. A pass that places the same widgets again fills their
// nodes where they are, and the update takes the list whole without moving a
// node; a pass with other ids gets a sorted list built for it. What a pass
// reads and writes of each node's place (whether it is present, its parent)
// is kept apart, in the order passes reach the nodes, so that a pass over
// thousands of widgets walks those records in turn rather than all over the
// list. Private to the library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "kx/ui/accessibility.hpp"
#include "kx/ui/id.hpp"

namespace kx::ui {

class AccessNodeTable {
public:
    using Entry = std::pair<Id, AccessNode>;
    static constexpr std::size_t kNone = ~std::size_t{0};

    // The number of nodes this pass.
    std::size_t size() const { return count_; }
    bool contains(Id id) const { return index_of(id) != kNone; }
    // The node of `id` this pass, or null. Its children may change.
    AccessNode* find(Id id) {
        const std::size_t p = index_of(id);
        if (p == kNone) return nullptr;
        meta_[p].lists_pass = stamp_;
        return &entries_[meta_[p].entry].second;
    }
    // The node of `id`, created empty when it has none this pass; `hint`
    // holds the place it was found last and is updated. A hint that misses
    // tries the place after it: a pass that places its widgets in the order
    // of the pass before finds each node without a probe.
    AccessNode& get(Id id, std::size_t& hint) {
        if (hint != 0 && hint < meta_.size() && !lent_) {
            if (meta_[hint].id == id) return at(hint);
            if (hint + 1 < meta_.size() && meta_[hint + 1].id == id) return at(++hint);
        }
        return get_slow(id, hint);
    }
    // Asks the processor for the lines of the node `get(id, hint)` would
    // find without a probe, so that a widget's registration, which comes
    // after its other work, finds its node's first lines at hand. Always
    // inlined: a call to it, which only reads, could otherwise be dropped
    // as a call without effects.
    [[gnu::always_inline]] void prefetch(Id id, std::size_t hint) const {
        if (lent_ || hint == 0 || hint >= meta_.size()) return;
        const std::size_t p = meta_[hint].id == id                                  ? hint
                              : hint + 1 < meta_.size() && meta_[hint + 1].id == id ? hint + 1
                                                                                    : kNone;
        if (p == kNone || meta_[p].entry >= entries_.size()) return;
        // From the entry's start to the end of the last member the
        // registration writes.
        const Entry& entry = entries_[meta_[p].entry];
        __builtin_prefetch(&entry, 1);
        __builtin_prefetch(reinterpret_cast<const char*>(&entry.second.label + 1) - 1, 1);
    }
    // The same with no hint; its children may change.
    AccessNode& operator[](Id id) {
        std::size_t hint = kNone;
        AccessNode& node = get(id, hint);
        meta_[hint].lists_pass = stamp_;
        return node;
    }
    // The children of the node at place `e` (a hint `get` left), to add to.
    // Only nodes reached here, through find or through operator[] have their
    // children narrowed by the update: `get` is for the other members.
    std::vector<Id>& children_at(std::size_t p) {
        meta_[p].lists_pass = stamp_;
        return entries_[meta_[p].entry].second.children;
    }
    // The parent recorded for `id` this pass: the node whose children list
    // it. An id may have a parent and no node of its own.
    std::optional<Id> parent_of(Id id) const {
        if (lent_ || meta_.empty()) return std::nullopt;
        const Id* parent = parent_at(slot_entry(id));
        return parent == nullptr ? std::nullopt : std::optional<Id>(*parent);
    }
    // The same for the node at place `e` (a hint `get` left), or null.
    const Id* parent_at(std::size_t p) const {
        return p < meta_.size() && meta_[p].parent_pass == stamp_ ? &meta_[p].parent : nullptr;
    }
    void set_parent(Id id, Id parent);
    void set_parent_at(std::size_t p, Id parent) {
        meta_[p].parent = parent;
        meta_[p].parent_pass = stamp_;
    }
    void drop_parent(Id id) {
        if (lent_ || meta_.empty()) return;
        if (const std::size_t p = slot_entry(id); p != kNone) meta_[p].parent_pass = 0;
    }
    // Every node and parent gone; the storage stays for the next pass.
    void clear();

    // Moves this pass's nodes out as the nodes of a tree update: `window`
    // first, then the nodes in ascending id order, with each node's children
    // narrowed to those that have a node and the nodes no node lists added to
    // the window's children in ascending order. `spare` is a list an earlier
    // update handed back. Leaves the table empty.
    std::vector<Entry> take_update(Id window_id, AccessNode window, std::vector<Entry> spare);
    // A list an update took: adopted as the storage when it still holds the
    // nodes that update moved out, in their places. Tells whether it was.
    bool give_back(std::vector<Entry>& list);

private:
    struct Slot {
        std::uint64_t id = 0;
        std::uint32_t place = 0;
        std::uint32_t stamp = 0;
    };

    // A node's place: its id, its entry in the storage, the pass its node is
    // present in when that is the table's stamp, its parent, recorded when
    // `parent_pass` is the stamp, and whether its node's children may have
    // been given any this pass (`lists_pass` is the stamp): a node starts
    // each pass with none.
    struct Meta {
        Id id;
        std::uint32_t entry = 0;
        std::uint32_t pass = 0;
        Id parent = Id::from_value(1);
        std::uint32_t parent_pass = 0;
        std::uint32_t lists_pass = 0;
    };

    std::size_t index_of(Id id) const {
        if (count_ == 0) return kNone;
        const std::size_t p = slot_entry(id);
        return p != kNone && meta_[p].pass == stamp_ ? p : kNone;
    }
    AccessNode& at(std::size_t p) {
        if (meta_[p].pass != stamp_) activate(p);
        return entries_[meta_[p].entry].second;
    }
    // The place of `id`, present this pass or not.
    std::size_t slot_entry(Id id) const {
        if (slots_.empty()) return kNone;
        for (std::size_t s = static_cast<std::size_t>(id.value()) & mask_;; s = (s + 1) & mask_) {
            if (slots_[s].stamp != slot_stamp_) return kNone;
            if (slots_[s].id == id.value()) return slots_[s].place;
        }
    }
    AccessNode& get_slow(Id id, std::size_t& hint);
    // Makes the entry's node, emptied when its last pass ended, present.
    void activate(std::size_t p) {
        meta_[p].pass = stamp_;
        entry_pass_[meta_[p].entry] = stamp_;
        ++count_;
    }
    // A new place with a new entry for `id`, present when `pass` is the stamp.
    std::size_t add(Id id, std::uint32_t pass);
    static void reset_node(AccessNode& node);
    void reclaim();
    void reindex();
    void index(Id id, std::size_t p);
    // Every entry present and in ascending order: the storage is the update.
    bool whole_and_sorted() const;
    // Ascending (id, place) pairs of this pass's nodes, when the storage is
    // not whole and sorted.
    const std::vector<std::pair<Id, std::size_t>>& sorted_order();

    // entries_[0] and meta_[0] are the window's; every other place has an
    // entry of its own. `ids_` holds the entries' ids in storage order, so
    // that a list handed back can be checked against it, and `entry_pass_`
    // the pass each entry's node is present in.
    std::vector<Entry> entries_;
    std::vector<Meta> meta_;
    std::vector<Id> ids_;
    std::vector<std::uint32_t> entry_pass_;
    std::uint32_t stamp_ = 1;
    std::size_t count_ = 0;
    // Entries 1 through `sorted_` are in ascending id order.
    std::size_t sorted_ = 0;
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    std::uint32_t slot_stamp_ = 1;
    // The storage went out with the last update; `ids_` names what it held
    // and `reindex_on_return_` whether the index must be rebuilt over it.
    bool lent_ = false;
    bool reindex_on_return_ = false;
    // The storage is a list handed back, whose nodes the host may have
    // changed: the next clear empties them all.
    bool returned_ = false;
    // Storage to start over with when a lent list does not come back.
    std::vector<Entry> spare_;
    // The (id, place) pairs of the last sorted pass in place order, and the
    // same sorted: a pass that adds the same nodes in the same places sorts
    // nothing.
    std::vector<std::pair<Id, std::size_t>> order_source_;
    std::vector<std::pair<Id, std::size_t>> order_;
    bool order_cached_ = false;
    std::vector<std::pair<Id, std::size_t>> scratch_;
    std::vector<std::uint32_t> new_entry_;
    std::vector<std::uint8_t> listed_;
};

}  // namespace kx::ui
