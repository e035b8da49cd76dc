#pragma once
// A scripted hierarchy search for the address-search tests: each text
// matches a given number of objects, named "<text> <n>" with ids 1, 2, ...;
// the engine counts what the stores ask of it. Installed with
// zozodi::ScopedSearchEngine for the life of the object.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "zozodi/search/CAddressList.h"
#include "zozodi/search/CObjectSearchResults.h"
#include "zozodi/search/SearchEngine.h"

namespace searchtest {

class FakeSearchEngine : public zozodi::ISearchEngine {
public:
    struct Script {
        int32_t matches = 0;
        std::vector<int> nextChars;
        std::vector<zozodi::Object_search_group> rows;  // given rows instead of "<text> <n>"
    };
    struct Search {
        std::string text;
        navcore::obj_id parent;
    };

    FakeSearchEngine() : scoped_(*this) {}

    // What `text` matches; texts not scripted match nothing.
    void script(const std::string& text, int32_t matches, std::vector<int> nextChars = {}) {
        scripts_[text] = Script{matches, std::move(nextChars), {}};
    }
    // `text` finds these rows.
    void scriptRows(const std::string& text, std::vector<zozodi::Object_search_group> rows) {
        const int32_t n = int32_t(rows.size());
        scripts_[text] = Script{n, {}, std::move(rows)};
    }

    std::unique_ptr<zozodi::IHierSearchCursor> search(const zozodi::CString& text, navcore::obj_id parent) override {
        searches.push_back({text.str(), parent});
        return std::make_unique<Cursor>(*this, text.str(), scriptOf(text.str()));
    }
    std::unique_ptr<zozodi::CAddressListSource> objectResultsSource(const zozodi::CString& text) override {
        ++sources;
        return std::make_unique<Source>(*this, text, scriptOf(text.str()).matches);
    }

    // The objects of a name within a category, and of a category, as listed
    // in `objects` under the name's or the category's id.
    // A name's objects within a category are listed under the category's id
    // when it has a list, else under the name's.
    std::unique_ptr<zozodi::CAddressListSource> namedObjectsSource(navcore::obj_id nameId, navcore::obj_id tag,
                                                                   const navcore::Hier_search_record&) override {
        return std::make_unique<ListSource>(*this, objects.count(tag) ? objectsOf(tag) : objectsOf(nameId));
    }
    std::unique_ptr<zozodi::CAddressListSource> categorySource(navcore::obj_id category) override {
        return std::make_unique<ListSource>(*this, objectsOf(category));
    }
    std::vector<zozodi::Hier_search_item> objectsOf(navcore::obj_id id) const {
        auto it = objects.find(id);
        return it == objects.end() ? std::vector<zozodi::Hier_search_item>() : it->second;
    }

    bool ancestorNames(navcore::obj_id nameId, std::vector<zozodi::CString>& out) override {
        auto it = ancestors.find(nameId);
        if (it == ancestors.end()) return false;
        for (const std::string& name : it->second) out.emplace_back(name.c_str());
        return true;
    }

    // The ancestor names (root first) answered for a name id; none for the
    // others.
    std::map<navcore::obj_id, std::vector<std::string>> ancestors;
    // The objects of a name or a category.
    std::map<navcore::obj_id, std::vector<zozodi::Hier_search_item>> objects;
    // Runs at the start of every fill of a name's or a category's objects
    // (on the filling thread).
    std::function<void()> beforeFill;
    std::vector<Search> searches;
    int prepares = 0;
    int fetches = 0;
    int sources = 0;

private:
    Script scriptOf(const std::string& text) const {
        auto it = scripts_.find(text);
        return it == scripts_.end() ? Script{} : it->second;
    }

    class Cursor : public zozodi::IHierSearchCursor {
    public:
        Cursor(FakeSearchEngine& engine, std::string text, Script script)
            : engine_(engine), text_(std::move(text)), script_(std::move(script)) {}
        void prepare(zozodi::CObjectSearchResults&) override { ++engine_.prepares; }
        bool fetchRows(zozodi::CObjectSearchResults& results, int32_t n) override {
            ++engine_.fetches;
            for (int32_t i = 0; i < n; ++i) {
                if (next_ == script_.matches) return true;
                if (!script_.rows.empty()) {
                    results.m_Rows.pushBack(script_.rows[size_t(next_++)]);
                    continue;
                }
                zozodi::Object_search_group row;
                row.id = navcore::obj_id(++next_);
                row.name = name(next_).c_str();
                results.m_Rows.pushBack(row);
            }
            return false;
        }
        bool fetchItems(zozodi::CDynArray<zozodi::Hier_search_head>& items, int32_t n) override {
            ++engine_.fetches;
            for (int32_t i = 0; i < n; ++i) {
                if (next_ == script_.matches) return true;
                zozodi::Hier_search_head item;
                item.id = navcore::obj_id(++next_);
                item.label = name(next_).c_str();
                items.pushBack(item);
            }
            return false;
        }
        bool nextChars(zozodi::CDynArray<int>& out) override {
            if (script_.nextChars.empty()) return false;
            out.freeStorage();
            for (int c : script_.nextChars) out.pushBack(c);
            return true;
        }
        int matchCount() override { return script_.matches; }

    private:
        std::string name(int32_t n) const { return text_ + " " + std::to_string(n); }
        FakeSearchEngine& engine_;
        std::string text_;
        Script script_;
        int32_t next_ = 0;
    };

    // Ten at a time, ten more when one of the last two is read.
    class Source : public zozodi::CAddressListSource {
    public:
        Source(FakeSearchEngine& engine, const zozodi::CString& text, int32_t matches)
            : engine_(engine), matches_(matches) {
            m_Title = text;
        }
        bool fill(zozodi::CAddressList& list) override {
            exhausted_ = false;
            next_ = 0;
            list.m_Items.freeStorage();
            fetch(list);
            return list.m_Items.size() > 0;
        }
        zozodi::Hier_search_item* item(zozodi::CAddressList& list, int32_t index) override {
            if (!exhausted_ && int64_t(index) >= int64_t(list.m_Items.size()) - 2) fetch(list);
            return list.at(index);
        }

    private:
        void fetch(zozodi::CAddressList& list) {
            ++engine_.fetches;
            for (int32_t i = 0; i < 10; ++i) {
                if (next_ == matches_) {
                    exhausted_ = true;
                    return;
                }
                zozodi::Hier_search_item item;
                item.id = navcore::obj_id(++next_);
                item.label = (m_Title.str() + " " + std::to_string(next_)).c_str();
                item.sortKey = 100 * next_;
                list.m_Items.pushBack(item);
            }
        }
        FakeSearchEngine& engine_;
        int32_t matches_;
        int32_t next_ = 0;
        bool exhausted_ = false;
    };

    // Given items, ten at a time.
    class ListSource : public zozodi::CAddressListSource {
    public:
        ListSource(FakeSearchEngine& engine, std::vector<zozodi::Hier_search_item> items)
            : engine_(engine), items_(std::move(items)) {}
        bool fill(zozodi::CAddressList& list) override {
            if (engine_.beforeFill) engine_.beforeFill();
            next_ = 0;
            list.m_Items.freeStorage();
            fetch(list);
            return list.m_Items.size() > 0;
        }
        zozodi::Hier_search_item* item(zozodi::CAddressList& list, int32_t index) override {
            if (next_ < items_.size() && int64_t(index) >= int64_t(list.m_Items.size()) - 2) fetch(list);
            return list.at(index);
        }

    private:
        void fetch(zozodi::CAddressList& list) {
            for (int i = 0; i < 10 && next_ < items_.size(); ++i) list.m_Items.pushBack(items_[next_++]);
        }
        FakeSearchEngine& engine_;
        std::vector<zozodi::Hier_search_item> items_;
        size_t next_ = 0;
    };

    std::map<std::string, Script> scripts_;
    zozodi::ScopedSearchEngine scoped_;
};

}  // namespace searchtest
