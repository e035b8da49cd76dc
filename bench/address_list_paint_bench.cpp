// The address search's result pages painted on a 800 x 480 RGB565 surface
// at 217 dpi (a 93.7 x 56.2 mm screen), with the installed fonts:
// - a keyword page right after a new search of the demo town, whose paint
//   reads the first rows and so makes the store fetch its first ten;
// - an address page of the objects a text names, nearest the centre of the
//   demo town first, showing rows 9 to 11 of the ten held, so that the
//   paint fetches the next ten;
// - a keyword page of three long names of five types each (two wrapped
//   lines, the types line ending with "more"), from a scripted search.
// Each iteration is one whole page paint; the store is reset outside the
// timing. Reported beside the time: rows held after the paint.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "navcore/store2/map_host.h"
#include "platform/paths.h"
#include "zozodi/framework/CProfile.h"
#include "zozodi/graphics/CGraphContext_WinCE_GDI_AGG_565.h"
#include "zozodi/host/CMapDataset.h"
#include "zozodi/search/CAddrSrchAddressListDrawer.h"
#include "zozodi/search/CAddrSrchKeywordListDrawer.h"
#include "zozodi/search/CAddressList.h"
#include "zozodi/search/CObjectSearchResults.h"
#include "zozodi/search/SearchEngine.h"

namespace {

using namespace zozodi;
namespace fs = std::filesystem;

const CRectF kPage{0, 0, 93.7f, 56.2f};

// The program folder of the run: the installed fonts, settings of its own,
// the demo town open in the engine host, a surface to paint on. Made once.
struct PaintWorld {
    fs::path folder;
    std::unique_ptr<CProfile> profile;
    CRefPtr<CGraphContext_WinCE_GDI_AGG_565> gc;
    bool opened = false;

    PaintWorld() {
        char name[] = "/tmp/address-list-paint-bench-XXXXXX";
        if (!mkdtemp(name)) return;
        folder = name;
        const fs::path apps = fs::path(NAV_BINARY_DIR) / "apps";
        std::error_code error;
        fs::copy_file(apps / "default.props", folder / "default.props", error);
        fs::create_directory_symlink(apps / "fonts", folder / "fonts", error);
        platform::set_app_directory(folder.string());
        profile = std::make_unique<CProfile>();
        profile->Init("settings.db");
        gc = CRefPtr<CGraphContext_WinCE_GDI_AGG_565>(new CGraphContext_WinCE_GDI_AGG_565());
        gc->init(800, 480);
        gc->setDPI(217, 217);
        opened = open_map_dataset(CString((std::string(NAV_BINARY_DIR) + "/maps/demo-town.ndb").c_str()));
        // The demo town's origin: nearest first from there.
        if (opened) navcore::set_current_map_position(CMapDataset::degreesToMap(55.5, 37.5));
    }
    static PaintWorld& get() {
        static PaintWorld* world = new PaintWorld;
        return *world;
    }
};

void BM_KeywordPageAfterANewSearch_DemoTown(benchmark::State& state) {
    PaintWorld& world = PaintWorld::get();
    if (!world.opened) {
        state.SkipWithError("the demo town did not open");
        return;
    }
    CObjectSearchResults results;
    CRefPtr<CAddrSrchKeywordListDrawer> drawer(new CAddrSrchKeywordListDrawer);
    size_t held = 0;
    for (auto _ : state) {
        state.PauseTiming();
        results.search(CString("С"));
        drawer->showResults(results);
        state.ResumeTiming();
        drawer->draw(kPage, *world.gc);
        held += results.m_Rows.size();
    }
    results.releaseCursor();
    state.counters["rows held"] = benchmark::Counter(double(held) / double(state.iterations()));
}
BENCHMARK(BM_KeywordPageAfterANewSearch_DemoTown)->Unit(benchmark::kMicrosecond);

void BM_AddressPageThatFetchesTheNextTen_DemoTown(benchmark::State& state) {
    PaintWorld& world = PaintWorld::get();
    if (!world.opened) {
        state.SkipWithError("the demo town did not open");
        return;
    }
    CObjectSearchResults results;
    results.search(CString("У"));
    CAddressList addresses;
    CRefPtr<CAddrSrchAddressListDrawer> drawer(new CAddrSrchAddressListDrawer);
    size_t held = 0;
    for (auto _ : state) {
        state.PauseTiming();
        addresses.fillFromObjectResults(results);
        drawer->showList(addresses);
        drawer->resultList().setFirstRow(9);
        state.ResumeTiming();
        drawer->draw(kPage, *world.gc);
        held += addresses.m_Items.size();
    }
    addresses.releaseSource();
    results.releaseCursor();
    state.counters["items held"] = benchmark::Counter(double(held) / double(state.iterations()));
    if (held <= size_t(state.iterations()) * 10) state.SkipWithError("the paint fetched nothing more");
}
BENCHMARK(BM_AddressPageThatFetchesTheNextTen_DemoTown)->Unit(benchmark::kMicrosecond);

// Three names of nine words, each of five types.
class LongNames : public ISearchEngine {
public:
    std::unique_ptr<IHierSearchCursor> search(const CString&, navcore::obj_id) override {
        return std::make_unique<Cursor>();
    }
    std::unique_ptr<CAddressListSource> objectResultsSource(const CString&) override { return nullptr; }
    std::unique_ptr<CAddressListSource> namedObjectsSource(navcore::obj_id, navcore::obj_id,
                                                           const navcore::Hier_search_record&) override {
        return nullptr;
    }
    std::unique_ptr<CAddressListSource> categorySource(navcore::obj_id) override { return nullptr; }
    bool ancestorNames(navcore::obj_id, std::vector<CString>&) override { return false; }

private:
    struct Cursor : IHierSearchCursor {
        void prepare(CObjectSearchResults&) override {}
        bool fetchRows(CObjectSearchResults& results, int32_t) override {
            for (int i = 0; i < 3; ++i) {
                Object_search_group row;
                row.id = navcore::obj_id(i + 1);
                row.name = CString("Большая Садовая улица имени героев первой городской пожарной команды");
                for (const char* type : {"Улица", "Остановка", "Площадь", "Парк", "Торговый центр"}) {
                    Hier_search_head entry;
                    entry.label = CString(type);
                    row.entries.pushBack(entry);
                }
                results.m_Rows.pushBack(row);
            }
            return true;
        }
        bool fetchItems(CDynArray<Hier_search_head>&, int32_t) override { return true; }
        bool nextChars(CDynArray<int>&) override { return false; }
        int matchCount() override { return 3; }
    };
};

void BM_KeywordPageOfLongNamesOfFiveTypes(benchmark::State& state) {
    PaintWorld& world = PaintWorld::get();
    LongNames engine;
    ScopedSearchEngine scoped(engine);
    CObjectSearchResults results;
    results.search(CString("САД ПОЖ"));
    CRefPtr<CAddrSrchKeywordListDrawer> drawer(new CAddrSrchKeywordListDrawer);
    drawer->showResults(results);
    for (auto _ : state) drawer->draw(kPage, *world.gc);
    state.counters["rows held"] = double(results.m_Rows.size());
}
BENCHMARK(BM_KeywordPageOfLongNamesOfFiveTypes)->Unit(benchmark::kMicrosecond);

}  // namespace
