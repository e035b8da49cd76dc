#pragma once
// The address search's Add bookmark: the place becomes a bookmark of the
// program's store and the bookmark screens show it on the map; their Back
// returns to the search.
#include "zozodi/search/ResultBookmarks.h"

namespace zozodi {

class CBookmarks;

class SearchResultBookmarks : public IResultBookmarks {
public:
    // Into `store`; the program's when null.
    explicit SearchResultBookmarks(CBookmarks* store = nullptr) : m_Store(store) {}
    void addAndShow(GeoDegrees place, const CString& name) override;

private:
    CBookmarks* m_Store;
};

// The program's one keeper, made on first use and kept to exit.
SearchResultBookmarks& search_result_bookmarks();

}  // namespace zozodi
