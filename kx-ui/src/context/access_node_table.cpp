// The pass's accessibility nodes in the list the tree update takes.
#include "context/access_node_table.hpp"

#include <algorithm>
#include <memory>

namespace kx::ui {

void AccessNodeTable::clear() {
    // The nodes of the pass that ends, or all of a list handed back, start
    // over here in storage order rather than each where a pass reaches it
    // again, scattered: every node not present is empty.
    const std::size_t stored = std::min(entries_.size(), entry_pass_.size());
    // The emptying reads each node whole; its lines are asked for a few
    // nodes ahead, as the walk is too short a step for the processor to
    // fetch them in time by itself.
    constexpr std::size_t kAhead = 4;
    const auto fetch = [&](std::size_t e) {
        const char* const first = reinterpret_cast<const char*>(&entries_[e]);
        for (std::size_t at = 0; at < sizeof(Entry); at += 64) __builtin_prefetch(first + at, 1);
    };
    for (std::size_t e = 1; e < std::min(stored, 1 + kAhead); ++e) fetch(e);
    for (std::size_t e = 1; e < stored; ++e) {
        if (e + kAhead < stored) fetch(e + kAhead);
        if (returned_ || entry_pass_[e] == stamp_) reset_node(entries_[e].second);
    }
    returned_ = false;
    count_ = 0;
    if (++stamp_ == 0) {
        for (Meta& m : meta_) m.pass = m.parent_pass = m.lists_pass = 0;
        std::fill(entry_pass_.begin(), entry_pass_.end(), 0);
        stamp_ = 1;
    }
}

std::size_t AccessNodeTable::add(Id id, std::uint32_t pass) {
    const std::size_t p = meta_.size();
    const std::size_t e = entries_.size();
    entries_.emplace_back(std::piecewise_construct, std::forward_as_tuple(id), std::forward_as_tuple());
    meta_.push_back(Meta{id, static_cast<std::uint32_t>(e), pass, Id::from_value(1), 0, 0});
    ids_.push_back(id);
    entry_pass_.push_back(pass);
    index(id, p);
    return p;
}

AccessNode& AccessNodeTable::get_slow(Id id, std::size_t& hint) {
    if (lent_ || entries_.empty()) reclaim();
    std::size_t p = slot_entry(id);
    if (p == kNone) {
        p = add(id, stamp_);
        ++count_;
    } else if (meta_[p].pass != stamp_) {
        activate(p);
    }
    hint = p;
    return entries_[meta_[p].entry].second;
}

void AccessNodeTable::set_parent(Id id, Id parent) {
    if (lent_ || entries_.empty()) reclaim();
    std::size_t p = slot_entry(id);
    // A parent for an id with no node: a place with no node this pass.
    if (p == kNone) p = add(id, 0);
    set_parent_at(p, parent);
}

namespace {

// Whether the node holds nothing but what a widget's registration and its
// placement write: a role, a label, bounds, states, actions and children.
bool only_registered(const AccessNode& n) {
    return !n.description && !n.value && !n.numeric_value && !n.toggled && !n.selected && n.live == Live::Off &&
           !n.live_atomic && !n.orientation && !n.size_of_set && !n.position_in_set && !n.multiselectable &&
           n.labelled_by.empty() && !n.read_only && !n.expanded && !n.numeric_range && !n.text_selection &&
           n.character_lengths.empty() && !n.text_direction;
}

}  // namespace

// A node an earlier pass left starts over empty; its children list keeps its
// allocation. A node that held only what registration writes (the usual one)
// has just those members cleared.
void AccessNodeTable::reset_node(AccessNode& node) {
    if (only_registered(node)) {
        node.role = Role::Unknown;
        node.label.reset();
        node.bounds.reset();
        node.children.clear();
        node.disabled = false;
        node.offscreen = false;
        node.actions = 0;
    } else {
        std::vector<Id> children = std::move(node.children);
        children.clear();
        std::destroy_at(&node);
        std::construct_at(&node);
        node.children = std::move(children);
    }
}

// The lent list did not come back: start over with empty storage.
void AccessNodeTable::reclaim() {
    lent_ = false;
    returned_ = false;
    reindex_on_return_ = false;
    entries_ = std::move(spare_);
    spare_ = {};
    entries_.clear();
    entries_.emplace_back(std::piecewise_construct, std::forward_as_tuple(Id::from_value(1)), std::forward_as_tuple());
    meta_.assign(1, Meta{Id::from_value(1), 0, 0, Id::from_value(1), 0, 0});
    ids_.assign(1, Id::from_value(1));
    entry_pass_.assign(1, 0);
    count_ = 0;
    sorted_ = 0;
    reindex();
}

void AccessNodeTable::index(Id id, std::size_t p) {
    // At most half the slots are in use; every place but the window's is indexed.
    if ((meta_.size() - 1) * 2 > slots_.size()) [[unlikely]] {
        reindex();
        return;
    }
    std::size_t s = static_cast<std::size_t>(id.value()) & mask_;
    while (slots_[s].stamp == slot_stamp_) s = (s + 1) & mask_;
    slots_[s] = Slot{id.value(), static_cast<std::uint32_t>(p), slot_stamp_};
}

void AccessNodeTable::reindex() {
    const std::size_t indexed = meta_.empty() ? 0 : meta_.size() - 1;
    if (indexed * 2 > slots_.size() || slots_.empty()) {
        std::size_t n = slots_.empty() ? 64 : slots_.size();
        while (indexed * 2 > n) n *= 2;
        slots_.assign(n, Slot{});
        mask_ = n - 1;
        slot_stamp_ = 1;
    } else if (++slot_stamp_ == 0) {
        std::fill(slots_.begin(), slots_.end(), Slot{});
        slot_stamp_ = 1;
    }
    for (std::size_t p = 1; p < meta_.size(); ++p) {
        const std::uint64_t v = meta_[p].id.value();
        std::size_t s = static_cast<std::size_t>(v) & mask_;
        while (slots_[s].stamp == slot_stamp_) s = (s + 1) & mask_;
        slots_[s] = Slot{v, static_cast<std::uint32_t>(p), slot_stamp_};
    }
}

bool AccessNodeTable::whole_and_sorted() const {
    return count_ != 0 && count_ == meta_.size() - 1 && sorted_ == count_;
}

const std::vector<std::pair<Id, std::size_t>>& AccessNodeTable::sorted_order() {
    scratch_.clear();
    for (std::size_t p = 1; p < meta_.size(); ++p) {
        if (meta_[p].pass == stamp_) scratch_.emplace_back(meta_[p].id, p);
    }
    if (!order_cached_ || scratch_ != order_source_) {
        order_source_ = scratch_;
        order_ = scratch_;
        std::sort(order_.begin(), order_.end());
        order_cached_ = true;
    }
    return order_;
}

std::vector<AccessNodeTable::Entry> AccessNodeTable::take_update(Id window_id, AccessNode window,
                                                                 std::vector<Entry> spare) {
    // Keep only children that have a node this pass; whatever no node lists
    // hangs directly under the window, in ascending id order. Only a node
    // given children this pass has any. `listed_` is by entry.
    listed_.assign(entries_.size(), 0);
    const auto present_at = [&](std::size_t p, Id c) {
        return p != 0 && p < meta_.size() && meta_[p].id == c && meta_[p].pass == stamp_;
    };
    const auto narrow_children = [&](std::size_t p) {
        if (meta_[p].lists_pass != stamp_) return;
        // Children were mostly added in the order they were placed: each is
        // looked for first in the place after the last one's.
        std::size_t next = 1;
        std::erase_if(entries_[meta_[p].entry].second.children, [&](Id c) {
            const std::size_t at = present_at(next, c) ? next : index_of(c);
            if (at == kNone) return true;
            listed_[meta_[at].entry] = 1;
            next = at + 1;
            return false;
        });
    };
    const bool whole = whole_and_sorted();
    if (whole) {
        // Every entry is present, in ascending order already.
        for (std::size_t p = 1; p < meta_.size(); ++p) narrow_children(p);
        for (std::size_t e = 1; e < ids_.size(); ++e) {
            if (listed_[e] == 0) window.children.push_back(ids_[e]);
        }
    } else {
        const std::vector<std::pair<Id, std::size_t>>& order = sorted_order();
        for (const auto& [id, p] : order) narrow_children(p);
        for (const auto& [id, p] : order) {
            if (listed_[meta_[p].entry] == 0) window.children.push_back(id);
        }
    }

    std::vector<Entry> out;
    if (whole) {
        // The storage is the update: the window goes into its place.
        entries_[0].first = window_id;
        entries_[0].second = std::move(window);
        meta_[0].id = window_id;
        ids_[0] = window_id;
        out = std::move(entries_);
        entries_ = {};
        if (spare.capacity() > spare_.capacity()) spare_ = std::move(spare);
    } else {
        out = std::move(spare);
        out.clear();
        out.reserve(count_ + 1);
        out.emplace_back(window_id, std::move(window));
        // Each node's entry in the sorted list, by place.
        new_entry_.assign(meta_.size(), 0);
        for (const auto& [id, p] : order_) {
            new_entry_[p] = static_cast<std::uint32_t>(out.size());
            out.push_back(std::move(entries_[meta_[p].entry]));
        }
        entries_.clear();
        if (entries_.capacity() > spare_.capacity()) spare_ = std::move(entries_);
        entries_ = {};
        // The places keep the order this pass reached them in.
        if (meta_.empty()) meta_.push_back(Meta{window_id, 0, 0, Id::from_value(1), 0, 0});
        std::size_t kept = 1;
        for (std::size_t p = 1; p < meta_.size(); ++p) {
            if (meta_[p].pass != stamp_) continue;
            meta_[kept++] = Meta{meta_[p].id, new_entry_[p], 0, Id::from_value(1), 0, 0};
        }
        meta_.erase(meta_.begin() + static_cast<std::ptrdiff_t>(kept), meta_.end());
        meta_[0] = Meta{window_id, 0, 0, Id::from_value(1), 0, 0};
        ids_.clear();
        for (const auto& entry : out) ids_.push_back(entry.first);
        entry_pass_.assign(out.size(), 0);
        stamp_ = 1;
        count_ = 0;
        reindex_on_return_ = true;
    }
    lent_ = true;
    clear();
    return out;
}

bool AccessNodeTable::give_back(std::vector<Entry>& list) {
    if (!lent_ || list.size() != ids_.size()) return false;
    for (std::size_t i = 1; i < list.size(); ++i) {
        if (list[i].first != ids_[i]) return false;
    }
    entries_ = std::move(list);
    list = {};
    lent_ = false;
    returned_ = true;
    sorted_ = entries_.size() - 1;
    if (reindex_on_return_) {
        reindex_on_return_ = false;
        reindex();
    }
    return true;
}

}  // namespace kx::ui
