#pragma once
// The address screens' current text search and its result list: first the
// categories the text names (street, settlement, building, ...), then one
// row per matched hierarchy name with its categories or, for a house-number
// query, the house numbers found. The screens ask for rows by index and the
// list grows as they scroll; they also ask the keyboard's questions here.
#include <cstdint>
#include <set>

#include "navcore/shared_ptr.h"
#include "navcore/store2/hier_name.h"
#include "navcore/store2/hier_query_result.h"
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

class CObjectSearchResults {
public:
    static CObjectSearchResults& instance();

    CObjectSearchResults();
    ~CObjectSearchResults();
    CObjectSearchResults(const CObjectSearchResults&) = delete;
    CObjectSearchResults& operator=(const CObjectSearchResults&) = delete;

    // A new search over the whole dataset; the rows are the caller's to
    // rebuild.
    void search(const CString& text);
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
    // Empties the rows and the query text.
    void reset();

    bool m_bGrouped = false;
    bool m_bExhausted = false;
    CDynArray<Object_search_group> m_Rows;

private:
    CString m_text;
    navcore::Shared_ptr<navcore::Hier_query_result> m_result;
    TextId m_AddressTag = nullptr;
    TextId m_AddressesTag = nullptr;
    TextId m_BuildingsShort = nullptr;
};

}  // namespace zozodi
