// An ordered list of distinct Ids with constant-time membership, for the focus
// orders that every focusable widget appends to once per pass.
#pragma once

#include <span>
#include <vector>

#include "kx/ui/id.hpp"
#include "kx/ui/id_table.hpp"

namespace kx::ui {

namespace order_focus_group {
// The elements of `list` that occur in `group` keep the slots they occupy and
// are written back into them sorted stably by their first position in
// `group`; the others never move.
void reorder(std::vector<Id>& list, std::span<const Id> group);
}  // namespace order_focus_group

class IdList {
public:
    IdList() = default;
    IdList(std::initializer_list<Id> ids) {
        for (Id id : ids) push_unique(id);
    }

    bool contains(Id id) const {
        index_appended();
        return members_.contains(id);
    }
    // Appends unless present; tells whether it appended.
    bool push_unique(Id id) {
        index_appended();
        if (!members_.insert(id)) return false;
        ids_.push_back(id);
        indexed_ = ids_.size();
        return true;
    }
    // Appends an id the caller knows the list does not hold; it joins the
    // membership index only when the list is next asked about membership.
    void push_absent(Id id) { ids_.push_back(id); }
    void clear() {
        ids_.clear();
        members_.clear();
        indexed_ = 0;
    }
    template <class Pred>
    void retain_if(Pred keep) {
        index_appended();
        std::erase_if(ids_, [&](Id id) {
            if (keep(id)) return false;
            members_.erase(id);
            return true;
        });
        indexed_ = ids_.size();
    }
    void reorder(std::span<const Id> group) {
        index_appended();
        order_focus_group::reorder(ids_, group);
    }
    const std::vector<Id>& ids() const { return ids_; }
    std::size_t size() const { return ids_.size(); }
    bool empty() const { return ids_.empty(); }
    auto begin() const { return ids_.begin(); }
    auto end() const { return ids_.end(); }

private:
    // The ids from `indexed_` on were appended by push_absent and are not in
    // the index yet.
    void index_appended() const {
        for (; indexed_ < ids_.size(); ++indexed_) members_.insert(ids_[indexed_]);
    }

    std::vector<Id> ids_;
    mutable IdSet members_;
    mutable std::size_t indexed_ = 0;
};

}  // namespace kx::ui
