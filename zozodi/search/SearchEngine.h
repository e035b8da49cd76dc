#pragma once
// The one door through which the address-search stores reach the engine's
// hierarchy search. The program's engine calls CHierarchyMan; tests put a
// scripted engine in its place for a while (ScopedSearchEngine), so that the
// stores' paging and the screens above them run without a map.
//
// A search never throws out of here: one that cannot run (no map open, a
// damaged index) gives a cursor without results, and a fetch that fails
// ends the cursor.
#include <cstdint>
#include <memory>
#include <vector>

#include "navcore/store2/obj_id.h"
#include "zozodi/base/CDynArray.h"
#include "zozodi/base/CString.h"
#include "zozodi/search/HierSearchItem.h"

namespace zozodi {

class CAddressListSource;
class CObjectSearchResults;

// The results of one search, read forward once.
class IHierSearchCursor {
public:
    virtual ~IHierSearchCursor() = default;
    // The rows that come before the fetched ones (the categories the text
    // names). The store runs it once per search, before the first fetch.
    virtual void prepare(CObjectSearchResults& results) = 0;
    // Appends up to n object rows to the results; true when the cursor ran
    // out.
    virtual bool fetchRows(CObjectSearchResults& results, int32_t n) = 0;
    // Appends up to n items of the parent object (its id, its name, an
    // empty record); true when the cursor ran out.
    virtual bool fetchItems(CDynArray<Hier_search_head>& items, int32_t n) = 0;
    // The characters that may follow the text, ascending, replacing `out`;
    // false when there are none (`out` is then left as it was).
    virtual bool nextChars(CDynArray<int>& out) = 0;
    // The number of matches; -1 while it is not known.
    virtual int matchCount() = 0;
};

class ISearchEngine {
public:
    virtual ~ISearchEngine() = default;
    // Parent 0: the names of the whole hierarchy; otherwise the items of
    // that object. Never null.
    virtual std::unique_ptr<IHierSearchCursor> search(const CString& text, navcore::obj_id parent) = 0;
    // The address list's source over an object search's text: the objects
    // it names around the current position, nearest first. Null when none
    // can be made.
    virtual std::unique_ptr<CAddressListSource> objectResultsSource(const CString& text) = 0;
    // The objects that carry a found name within one category, and the
    // objects of a category (a tag or a layer) around the current position,
    // nearest first. Null when none can be made.
    virtual std::unique_ptr<CAddressListSource> namedObjectsSource(navcore::obj_id nameId, navcore::obj_id tag,
                                                                   const navcore::Hier_search_record& record) = 0;
    virtual std::unique_ptr<CAddressListSource> categorySource(navcore::obj_id category) = 0;
    // The names of the ancestors, root first, of the one object that carries
    // a found hierarchy name, when exactly one object carries it and that
    // object has exactly one parent: the keyword list's address line under a
    // result. False, `out` untouched, otherwise.
    virtual bool ancestorNames(navcore::obj_id nameId, std::vector<CString>& out) = 0;
};

// The engine in use: the program's unless a test has put its own in place.
ISearchEngine& search_engine();

// Makes `engine` the one search_engine() gives until destroyed. For tests;
// the stores keep the cursors they already hold.
class ScopedSearchEngine {
public:
    explicit ScopedSearchEngine(ISearchEngine& engine);
    ~ScopedSearchEngine();
    ScopedSearchEngine(const ScopedSearchEngine&) = delete;
    ScopedSearchEngine& operator=(const ScopedSearchEngine&) = delete;

private:
    ISearchEngine* m_pPrevious;
};

}  // namespace zozodi
