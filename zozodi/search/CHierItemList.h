#pragma once
// The items of one hierarchy object whose names match a text: the house
// numbers of a street for the house-number pages. Fetched ten at a time as
// the pages read them; the count is the number held so far.
//
// No lock: searched and read on one thread at a time (the pages keep the
// list hidden while a worker fills it). Each search has a generation
// number, so that a reader holding an index of an older search gets nothing
// rather than an item of the new one.
#include <cstdint>
#include <memory>

#include "navcore/store2/obj_id.h"
#include "zozodi/base/CDynArray.h"
#include "zozodi/base/CString.h"
#include "zozodi/search/HierSearchItem.h"

namespace zozodi {

class IHierSearchCursor;

class CHierItemList {
public:
    static constexpr int32_t pageSize = 10;

    static CHierItemList& instance();

    CHierItemList();
    ~CHierItemList();
    CHierItemList(const CHierItemList&) = delete;
    CHierItemList& operator=(const CHierItemList&) = delete;

    // A new search of `text` among the items of `parent`: the previous
    // items go and the first ten are fetched. True when one is held.
    bool search(const CString& text, navcore::obj_id parent);
    // Item `index`, fetching the next ten first when it is one of the last
    // two held; null past the last item. Never throws.
    Hier_search_head* item(int32_t index);
    // The same for a reader that took `generation` before: null once a
    // newer search replaced the items.
    Hier_search_head* item(uint32_t generation, int32_t index);
    int32_t count() const { return int32_t(m_Items.size()); }

    const CString& text() const { return m_Text; }
    navcore::obj_id parent() const { return m_Parent; }
    bool exhausted() const { return m_bExhausted; }
    uint32_t generation() const { return m_Generation; }
    // Lets go of the engine's cursor (its map is going); the items stay and
    // nothing more is fetched.
    void releaseCursor();

private:
    void fetch();

    CString m_Text;
    std::unique_ptr<IHierSearchCursor> m_pCursor;
    CDynArray<Hier_search_head> m_Items;
    navcore::obj_id m_Parent = navcore::invalid_obj_id;
    bool m_bExhausted = false;
    uint32_t m_Generation = 0;
};

}  // namespace zozodi
