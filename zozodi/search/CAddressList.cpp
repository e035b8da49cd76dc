/*
 * Keeps one shared list of address-search items together with the source that fills it. Each
 * replacement of the source or the items bumps m_Generation, and item(generation, index) compares
 * against it, so a reader that took an older generation gets null. Sources replace m_Items through
 * fill() and hand out items through item(), which may fetch more.
 */
#include "zozodi/search/CAddressList.h"

#include <algorithm>
#include <string_view>

#include "zozodi/search/CNamedObjectsSource.h"
#include "zozodi/search/CNearObjectSource.h"
#include "zozodi/search/CObjectSearchResults.h"
#include "zozodi/search/SearchEngine.h"

namespace zozodi {

CAddressList& CAddressList::instance() {
    // A function-local static: the list is built on the first call and then shared by every
    // caller.
    static CAddressList list;
    return list;
}

bool CAddressList::start(std::unique_ptr<CAddressListSource> source) {
    m_pSource = std::move(source);
    // Bumped before filling, so a reader holding the old generation already gets null while the
    // new items arrive.
    ++m_Generation;
    if (m_pSource)
        m_pSource->fill(*this);
    else
        m_Items.freeStorage();
    return m_Items.size() > 0;
}

bool CAddressList::fillFromObjectResults(const CObjectSearchResults& results) {
    return fillFromObjectText(results.text());
}

bool CAddressList::fillFromObjectText(const CString& text) {
    // The old source goes before the new search starts (see
    // fillFromCategory).
    m_pSource.reset();
    return start(search_engine().objectResultsSource(text));
}

void CAddressList::fillFromCategory(navcore::obj_id category) {
    // The old source goes before the new search starts, so that its cursor
    // is not kept alive beside the new one.
    m_pSource.reset();
    start(search_engine().categorySource(category));
}

bool CAddressList::startNamed(navcore::obj_id nameId, navcore::obj_id tag, const navcore::Hier_search_record& record) {
    m_pSource.reset();
    m_pSource = search_engine().namedObjectsSource(nameId, tag, record);
    ++m_Generation;
    if (!m_pSource) {
        m_Items.freeStorage();
        return false;
    }
    // Sorted only when fill reports items; an empty list needs no order.
    if (m_pSource->fill(*this)) sortByDistance();
    return m_Items.size() > 0;
}

Hier_search_item* CAddressList::item(int32_t index) { return m_pSource ? m_pSource->item(*this, index) : nullptr; }

Hier_search_item* CAddressList::item(uint32_t generation, int32_t index) {
    // For example, a drawer that took generation 4 gets null here once start has made it 5.
    return generation == m_Generation ? item(index) : nullptr;
}

Hier_search_item* CAddressList::at(int32_t index) {
    if (index < 0 || size_t(index) >= m_Items.size()) return nullptr;
    return &m_Items[size_t(index)];
}

void CAddressList::sortByDistance() {
    // std::sort is not stable, so items with an equal sortKey may come out in any order.
    std::sort(m_Items.begin(), m_Items.end(),
              [](const Hier_search_item& a, const Hier_search_item& b) { return a.sortKey < b.sortKey; });
}

void CAddressList::sortByName() {
    // std::string_view compares as unsigned bytes, shorter prefix first.
    std::sort(m_Items.begin(), m_Items.end(), [](const Hier_search_item& a, const Hier_search_item& b) {
        return a.label.view() < b.label.view();
    });
}

void CAddressList::releaseSource() { m_pSource.reset(); }

void CAddressList::adopt(CAddressList& other) {
    // Moving its own members into themselves and then clearing would empty the list.
    if (&other == this) return;
    m_pSource = std::move(other.m_pSource);
    m_Items = std::move(other.m_Items);
    ++m_Generation;
    // The other list's source has already moved here, so clear leaves it empty, without a source
    // and with a newer generation of its own.
    other.clear();
}

void CAddressList::clear() {
    m_Items.freeStorage();
    ++m_Generation;
}

}  // namespace zozodi
