#pragma once
// Page_id_set: a hash set of page ids whose table outlives clear(), so that
// a set emptied at the start of every query (the renderer's, once a frame)
// stops allocating once it has grown to the largest query's size. Open
// addressing over a power-of-two table; the id 0 ("no page") marks a free
// slot and is kept apart when it is inserted itself.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "navcore/store2/page_id.h"

namespace navcore {

class Page_id_set {
public:
    // True when the page was not in the set yet.
    bool insert(Page_id page);
    bool contains(Page_id page) const;
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // Empties the set; the table keeps its size.
    void clear();
    // Ids the table holds before it next grows.
    std::size_t capacity() const { return slots_.size() / 2; }

private:
    std::size_t find_slot(Page_id page) const;
    void grow();

    std::vector<Page_id> slots_;  // 0: free
    std::size_t size_ = 0;        // the ids held, 0 included
    bool has_zero_ = false;
};

}  // namespace navcore
