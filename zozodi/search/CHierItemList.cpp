/*
 * Keeps one program-wide list of matches of a text under one parent. search() resets the state,
 * takes a new engine cursor, bumps the generation and fetches a first page. item() then fetches
 * further pages of pageSize as a reader nears the end, until the cursor reports exhaustion or is
 * released.
 */
#include "zozodi/search/CHierItemList.h"

#include "zozodi/search/SearchEngine.h"

namespace zozodi {

CHierItemList& CHierItemList::instance() {
    static CHierItemList list;
    return list;
}

CHierItemList::CHierItemList() = default;
CHierItemList::~CHierItemList() = default;

bool CHierItemList::search(const CString& text, navcore::obj_id parent) {
    m_Text = text;
    m_bExhausted = false;
    m_Parent = parent;
    std::unique_ptr<IHierSearchCursor> cursor = search_engine().search(text, parent);
    m_pCursor = std::move(cursor);
    m_Items.freeStorage();
    m_Items.reserve(pageSize);
    // Bumped on every search, so item(generation, index) refuses indexes taken from an earlier
    // one.
    ++m_Generation;
    fetch();
    return m_Items.size() > 0;
}

void CHierItemList::releaseCursor() {
    m_pCursor.reset();
    m_bExhausted = true;
}

void CHierItemList::fetch() {
    if (!m_pCursor) {
        m_bExhausted = true;
        return;
    }
    // The cursor's return value alone decides exhaustion; without a cursor the list counts as
    // exhausted.
    m_bExhausted = m_pCursor->fetchItems(m_Items, pageSize);
}

Hier_search_head* CHierItemList::item(int32_t index) {
    if (index < 0) return nullptr;
    // Compared in 64 bits, so a size of 0 or 1 minus 2 stays negative. With 10 held, index 8
    // fetches the next page first.
    if (!m_bExhausted && int64_t(index) >= int64_t(m_Items.size()) - 2) fetch();
    return size_t(index) < m_Items.size() ? &m_Items[size_t(index)] : nullptr;
}

Hier_search_head* CHierItemList::item(uint32_t generation, int32_t index) {
    return generation == m_Generation ? item(index) : nullptr;
}

}  // namespace zozodi
