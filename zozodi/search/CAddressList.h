#pragma once
// The address-search screens' list of concrete map objects, and the
// interface of what fills it. A list has at most one source; a new source
// replaces (and destroys) the previous one.
//
// No lock: filled on a worker while the pages show no list, read by the
// drawers on "MainThread". Each new source starts a new generation, so that
// a reader holding an index of an older list gets nothing rather than an
// item of the new one.
#include <cstdint>
#include <memory>

#include "navcore/store2/obj_id.h"
#include "zozodi/base/CDynArray.h"
#include "zozodi/base/CString.h"
#include "zozodi/search/HierSearchItem.h"

namespace zozodi {

class CAddressList;
class CObjectSearchResults;

class CAddressListSource {
public:
    virtual ~CAddressListSource() = default;
    // Replaces the list's items; true when there are any.
    virtual bool fill(CAddressList& list) = 0;
    // The item at `index`, null outside the items. A paged source may fetch
    // more first.
    virtual Hier_search_item* item(CAddressList& list, int32_t index) = 0;

    const CString& title() const { return m_Title; }

protected:
    CString m_Title;
};

class CAddressList {
public:
    static CAddressList& instance();

    // The objects of one category (a tag or a layer) nearest the current
    // position first, fetched page by page.
    void fillFromCategory(navcore::obj_id category);
    // The objects that carry a found name within one category, nearest
    // first; true when there is one.
    bool startNamed(navcore::obj_id nameId, navcore::obj_id tag, const navcore::Hier_search_record& record);
    // The objects that the object search's text names, nearest the current
    // position first, with no distance limit, fetched page by page; true
    // when there is one.
    bool fillFromObjectResults(const CObjectSearchResults& results);
    // The same for an object search's text.
    bool fillFromObjectText(const CString& text);
    // Makes `source` the list's source (destroying the previous one) and
    // fills the list from it; true when the list holds an item.
    bool start(std::unique_ptr<CAddressListSource> source);

    // Through the source (null without one).
    Hier_search_item* item(int32_t index);
    // The same for a reader that took `generation` before: null once a
    // newer source replaced the list.
    Hier_search_item* item(uint32_t generation, int32_t index);
    uint32_t generation() const { return m_Generation; }
    // Lets go of the source and its engine cursor (its map is going); the
    // items stay, read with at().
    void releaseSource();
    CAddressListSource* source() const { return m_pSource.get(); }

    void sortByDistance();
    // Names compared as bytes: a name before every longer one it begins,
    // upper-case ASCII before lower-case.
    void sortByName();
    // Empties the items; the source stays.
    void clear();
    // Takes over another list's items and source (a worker's, filled away
    // from the screens) as a new generation; the other is left empty
    // without a source.
    void adopt(CAddressList& other);

    // Plain index access; null outside the items.
    Hier_search_item* at(int32_t index);

    CDynArray<Hier_search_item> m_Items;

private:
    std::unique_ptr<CAddressListSource> m_pSource;
    uint32_t m_Generation = 0;
};

}  // namespace zozodi
