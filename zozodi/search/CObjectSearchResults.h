#pragma once
// The address screens' current text search and its result list: first the
// categories the text names (street, settlement, building, ...), then one
// row per matched hierarchy name with its categories or, for a house-number
// query, the house numbers found. The screens ask for rows by index and the
// list grows as they scroll, ten rows at a time; they also ask the
// keyboard's questions here.
//
// No lock: a search and its first rows run on the search worker while the
// screens show no list; the drawers read on "MainThread". Each search has a
// generation number, so that a reader holding an index of an older search
// gets nothing rather than a row of the new one.
#include <cstdint>
#include <memory>
#include <set>

#include "navcore/store2/hier_name.h"
#include "navcore/store2/hier_search_record.h"
#include "navcore/store2/obj_id.h"
#include "zozodi/base/CDynArray.h"
#include "zozodi/base/CString.h"
#include "zozodi/framework/CStrResMgr.h"
#include "zozodi/search/HierSearchItem.h"

namespace zozodi {

struct Object_search_group {
    navcore::obj_id id = navcore::invalid_obj_id;  // a tag id (category row) or a hierarchy name id
    CString name;
    navcore::Hier_search_record record;  // empty for a category row
    bool categoryRow = false;
    CDynArray<Hier_search_head> entries;
};

class IHierSearchCursor;

class CObjectSearchResults {
public:
    static constexpr int32_t pageSize = 10;

    static CObjectSearchResults& instance();

    CObjectSearchResults();
    ~CObjectSearchResults();
    CObjectSearchResults(const CObjectSearchResults&) = delete;
    CObjectSearchResults& operator=(const CObjectSearchResults&) = delete;

    // A new search of `text` over the whole hierarchy (parent 0) or the
    // items of one object: the rows of the previous search go, and nothing
    // is fetched yet. Always true.
    bool search(const CString& text, navcore::obj_id parent = navcore::invalid_obj_id);
    // Row `index`, fetching the next ten first when it is one of the last
    // two held (the categories once before the first names); null past the
    // last row. Never throws.
    Object_search_group* item(int32_t index);
    // The same for a reader that took `generation` before: null once a
    // newer search replaced the rows.
    Object_search_group* item(uint32_t generation, int32_t index);
    uint32_t generation() const { return m_Generation; }
    // Lets go of the engine's cursor (its map is going); the rows stay and
    // nothing more is fetched.
    void releaseCursor();
    // The characters that may follow the text, ascending, replacing `out`;
    // false (and `out` untouched) before any search; false too when there
    // are none.
    bool getNextChars(CDynArray<int>& out) const;
    // Results of the current search; -1 before any search, and while the
    // number is not final.
    int getCount() const;
    const CString& text() const { return m_text; }

    // The category rows of the current search, once per search.
    void groupCategories();
    // Appends up to n name rows; true when the search has no more names (or
    // there is none).
    bool fetch(int32_t n);

    // One row per category, in the order of the categories' display names;
    // the tag 0 shows as "Other".
    void appendCategoryRows(const std::set<navcore::obj_id>& tags);
    // The row of one matched hierarchy name.
    void appendNameRow(navcore::obj_id nameId, const navcore::Map_hier_name& name,
                       const navcore::Hier_search_record& record);
    // The categories of one name, each with the number of its objects where
    // there is more than one category or object.
    static void categoryEntries(const navcore::Hier_search_record& record, const navcore::Map_hier_name& name,
                                CDynArray<Hier_search_head>& entries);
    // Empties the rows and the query text; the search stays.
    void reset();
    // Takes over another store's search, text and rows (a worker's, made
    // away from the screens) as a new generation; the other is left empty
    // with nothing more to fetch.
    void adopt(CObjectSearchResults& other);

    bool m_bGrouped = false;
    bool m_bExhausted = false;
    CDynArray<Object_search_group> m_Rows;

private:
    CString m_text;
    std::unique_ptr<IHierSearchCursor> m_pCursor;
    uint32_t m_Generation = 0;
    TextId m_AddressTag = nullptr;
    TextId m_AddressesTag = nullptr;
    TextId m_BuildingsShort = nullptr;
};

}  // namespace zozodi
