/*
 * Routes the address-search stores to a hierarchy-search engine chosen at run time.
 * search_engine() gives a test's engine while a ScopedSearchEngine has one set, and otherwise a
 * process-wide CEngineSearch. CEngineSearch runs CHierarchyMan::Search and builds the list
 * sources; it catches each std::exception, logs it, and answers with an empty cursor, null or
 * false. Each search result is wrapped in a CEngineHierCursor, which reads rows, items, next
 * characters and counts from it. That cursor turns a missing result or a failed read into a cursor
 * that has run out.
 */
#include "zozodi/search/SearchEngine.h"

#include <atomic>
#include <exception>

#include "navcore/assert.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/hier_address.h"
#include "navcore/store2/hier_name.h"
#include "navcore/store2/hier_query_result.h"
#include "navcore/store2/map_hier_obj.h"
#include "navcore/store2/map_host.h"
#include "navcore/store2/map_objects.h"
#include "platform/log.h"
#include "zozodi/search/CHierarchyMan.h"
#include "zozodi/search/CNamedObjectsSource.h"
#include "zozodi/search/CNearObjectSource.h"
#include "zozodi/search/CObjectSearchResults.h"
#include "zozodi/search/HierNameObjects.h"

namespace zozodi {

namespace {

// The engine's answer to one search. A search that could not run holds no
// result and behaves as one that matched nothing.
class CEngineHierCursor final : public IHierSearchCursor {
public:
    // m_Result may be null when the search threw. Every method then answers as for zero matches:
    // nothing is prepared, both fetches report the end, there are no next characters and the count
    // is 0.
    explicit CEngineHierCursor(navcore::Shared_ptr<navcore::Hier_query_result> result) : m_Result(std::move(result)) {}

    void prepare(CObjectSearchResults& results) override {
        if (!m_Result) return;
        try {
            // A failure here loses only the category rows; the fetched rows can still follow.
            results.appendCategoryRows(m_Result->matched_tags());
        } catch (const std::exception& e) {
            platform::log_printf("address search: the categories of the search failed: %s", e.what());
        }
    }

    bool fetchRows(CObjectSearchResults& results, int32_t n) override {
        // With no result or no item cursor, the fetch reports the end (true) at once and appends
        // nothing.
        navcore::Shared_ptr<navcore::Name_cursor> cursor = m_Result ? m_Result->item_cursor() : nullptr;
        if (!cursor) return true;
        try {
            navcore::Shared_ptr<navcore::Global_dataset> dataset = navcore::install_map_dataset();
            for (int32_t i = 0; i < n; ++i) {
                // A false step() means the cursor is exhausted; rows already appended in this call
                // stay in the results.
                if (!cursor->step()) return true;
                const navcore::obj_id id = cursor->current_id();
                // A copy: the name lives in the dataset's cache while its
                // search does.
                const navcore::Map_hier_name* cached = dataset->hier_names().find(id);
                // An id whose name is not in the cache is skipped but still uses one of the n
                // steps. A call can therefore append fewer than n rows and still return false.
                if (!cached) continue;
                const navcore::Map_hier_name name = *cached;
                results.appendNameRow(id, name, cursor->current_item());
            }
        } catch (const std::exception& e) {
            platform::log_printf("address search: reading the results failed: %s", e.what());
            // A throw ends the cursor: the caller is told it ran out and keeps the rows appended
            // before the throw.
            return true;
        }
        // All n steps were taken, so false: there may be more to fetch.
        return false;
    }

    bool fetchItems(CDynArray<Hier_search_head>& items, int32_t n) override {
        navcore::Shared_ptr<navcore::Name_cursor> cursor = m_Result ? m_Result->item_cursor() : nullptr;
        if (!cursor) return true;
        try {
            navcore::Shared_ptr<navcore::Global_dataset> dataset = navcore::install_map_dataset();
            for (int32_t i = 0; i < n; ++i) {
                // Each step counts against n, including ids then skipped as non-items, so fewer
                // than n items may be appended.
                if (!cursor->step()) return true;
                const navcore::obj_id id = cursor->current_id();
                // Only the items of an object are listed; anything else a
                // damaged index hands back is skipped.
                if (navcore::obj_type(id) != navcore::o_hier_obj_item) continue;
                Hier_search_head item;
                item.id = id;
                item.label = dataset->objects().get_hier_obj_item(id).name.c_str();
                items.pushBack(item);
            }
        } catch (const std::exception& e) {
            platform::log_printf("address search: reading the items failed: %s", e.what());
            return true;
        }
        return false;
    }

    bool nextChars(CDynArray<int>& out) override {
        if (!m_Result) return false;
        const std::set<std::uint32_t> chars = m_Result->next_chars();
        // An empty set gives false and leaves `out` with its old contents.
        if (chars.empty()) return false;
        // `out` is cleared only once there is something to put in. std::set iterates in ascending
        // order, so {3, 1, 2} reaches `out` as 1, 2, 3.
        out.freeStorage();
        for (std::uint32_t c : chars) out.pushBack(int(c));
        return true;
    }

    int matchCount() override {
        if (!m_Result) return 0;
        navcore::Shared_ptr<navcore::Name_cursor> cursor = m_Result->item_cursor();
        // Unlike the fetches, which treat a null item cursor as the end, this assumes a result
        // always has one.
        NAVCORE_ASSERT(cursor.get() != nullptr);
        // exact_count is passed on unchanged; the interface reads -1 as not yet known.
        return cursor->exact_count();
    }

private:
    navcore::Shared_ptr<navcore::Hier_query_result> m_Result;
};

class CEngineSearch final : public ISearchEngine {
public:
    std::unique_ptr<IHierSearchCursor> search(const CString& text, navcore::obj_id parent) override {
        navcore::Shared_ptr<navcore::Hier_query_result> result;
        try {
            // On a throw `result` stays null, so the returned cursor is still never null; it just
            // has no results.
            result = CHierarchyMan::Search(text, parent);
        } catch (const std::exception& e) {
            platform::log_printf("address search: the search for \"%s\" failed: %s", text.c_str(), e.what());
        }
        return std::make_unique<CEngineHierCursor>(std::move(result));
    }

    std::unique_ptr<CAddressListSource> objectResultsSource(const CString& text) override {
        try {
            // An exception while building a source is logged and becomes null, which the interface
            // allows.
            return CNearObjectSource::matching(text);
        } catch (const std::exception& e) {
            platform::log_printf("address search: the objects near the position failed: %s", e.what());
            return nullptr;
        }
    }

    std::unique_ptr<CAddressListSource> namedObjectsSource(navcore::obj_id nameId, navcore::obj_id tag,
                                                           const navcore::Hier_search_record& record) override {
        try {
            return std::make_unique<CNamedObjectsSource>(nameId, tag, record);
        } catch (const std::exception& e) {
            platform::log_printf("address search: the objects of a name failed: %s", e.what());
            return nullptr;
        }
    }

    std::unique_ptr<CAddressListSource> categorySource(navcore::obj_id category) override {
        try {
            return std::make_unique<CNearObjectSource>(category);
        } catch (const std::exception& e) {
            platform::log_printf("address search: the objects of a category failed: %s", e.what());
            return nullptr;
        }
    }

    bool ancestorNames(navcore::obj_id nameId, std::vector<CString>& out) override {
        try {
            navcore::Shared_ptr<navcore::Global_dataset> dataset = navcore::install_map_dataset();
            // Each failure returns false before `out` is touched. The failures are: no dataset, an
            // unknown name, a name carried by several objects or none, an object with other than
            // one parent, or a failed collection.
            if (!dataset) return false;
            const navcore::Map_hier_name* name = dataset->hier_names().find(nameId);
            if (!name) return false;
            const auto objects = copy_hier_name_objects(*name);
            if (objects.size() != 1) return false;
            const navcore::obj_id object = *objects.begin();
            if (dataset->objects().get_hier_obj(object).parents.size() != 1) return false;
            std::vector<navcore::String> names;
            if (!navcore::collect_hier_ancestor_names(*dataset, object, names, navcore::address_language(*dataset)))
                return false;
            // The engine lists the nearest ancestor first.
            for (auto it = names.rbegin(); it != names.rend(); ++it) out.emplace_back(it->c_str());
            // The reversal turns nearest-first A, B, C into C, B, A, root first. The names are
            // appended after whatever `out` already held.
            return true;
        } catch (const std::exception& e) {
            platform::log_printf("address search: the ancestors of a result failed: %s", e.what());
            return false;
        }
    }
};

CEngineSearch& program_engine() {
    // Built on first use and kept for the life of the process; search_engine() falls back to it
    // whenever no scoped engine is set.
    static CEngineSearch engine;
    return engine;
}

// Null means no scoped engine is set. Being atomic, a read from any thread sees either the old or
// the new engine while a scope swaps it.
std::atomic<ISearchEngine*> g_engine{nullptr};

}  // namespace

ISearchEngine& search_engine() {
    ISearchEngine* engine = g_engine.load();
    return engine ? *engine : program_engine();
}

// exchange installs `engine` and returns the engine it replaces in one step. Nested scopes restore
// correctly only when destroyed in reverse order of creation.
ScopedSearchEngine::ScopedSearchEngine(ISearchEngine& engine) : m_pPrevious(g_engine.exchange(&engine)) {}

// Puts back the previous engine; when that is null, search_engine() gives the program's engine
// again.
ScopedSearchEngine::~ScopedSearchEngine() { g_engine.store(m_pPrevious); }

}  // namespace zozodi
