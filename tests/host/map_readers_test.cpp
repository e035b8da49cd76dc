// Closing the navigator's map while a client reads it: the host's close
// (and the reopen that closes the old map first) waits for every reader
// that holds the readers' guard, so that no page is given back under it.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "host/map_fixture.h"
#include "navcore/store2/global_dataset.h"
#include "navcore/store2/page_id.h"
#include "zozodi/api/CApiDispatcher.h"

namespace hosttest {
namespace {

struct Flag {
    std::mutex lock;
    std::condition_variable changed;
    bool set = false;
    void raise() {
        std::lock_guard<std::mutex> guard(lock);
        set = true;
        changed.notify_all();
    }
    void wait() {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [&] { return set; });
    }
    // True when raised within `ms`; the wait only gives a close that does
    // not wait the time to finish, nothing depends on its length.
    bool waitFor(int ms) {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::milliseconds(ms), [&] { return set; });
    }
};

TEST_F(MapHostTest, CloseAndReopenWaitForAClientReadingTheMap) {
    const std::string path = writeMap("town.ndb", "");
    CMapDataset& h = makeMapHost();
    struct Case {
        const char* what;
        bool reopen;
    } cases[] = {{"close", false}, {"reopen", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(h.openMapDataset(CString(path.c_str())));
        const uint32_t slot = uint32_t(h.currentDbIndex());
        navcore::Store2_pager& pager = navcore::install_map_dataset()->pager();
        const std::vector<uint8_t> header = [&] {
            uint8_t* page = pager.pin_page(navcore::make_page_id(slot, 1));
            std::vector<uint8_t> bytes(page, page + 64);
            pager.unpin_page(navcore::make_page_id(slot, 1), false, 0);
            return bytes;
        }();

        Flag pinned, closed;
        std::atomic<bool> closedWhileReading{false};
        std::atomic<bool> sameBytes{false};
        std::thread reader([&] {
            navcore::Map_readers_guard readers;
            uint8_t* page = pager.pin_page(navcore::make_page_id(slot, 1));
            pinned.raise();
            closedWhileReading = closed.waitFor(100);
            // Still this map's page: the close has not given it back.
            sameBytes = std::equal(header.begin(), header.end(), page);
            if (!closedWhileReading) pager.unpin_page(navcore::make_page_id(slot, 1), false, 0);
        });
        pinned.wait();
        std::thread closer([&] {
            if (c.reopen)
                h.openMapDataset(CString(path.c_str()));
            else
                h.close();
            closed.raise();
        });
        reader.join();
        closer.join();
        EXPECT_FALSE(closedWhileReading.load());
        EXPECT_TRUE(sameBytes.load());
        EXPECT_FALSE(pager.is_opened(slot));
        h.close();
    }
}

// Real requests: nearby searches over the navigator's map while it is
// opened again and again; each reads one map whole, or finds no map open.
TEST_F(MapHostTest, SearchesGoOnWhileTheNavigatorsMapIsOpenedAgain) {
    const std::string path = writeMap("town.ndb", "");
    CMapDataset& h = makeMapHost();
    ASSERT_TRUE(h.openMapDataset(CString(path.c_str())));
    std::atomic<bool> stop{false};
    std::atomic<int> searches{0}, found{0};
    std::thread searcher([&] {
        Json::Value args;
        args["point"]["lat"] = 47.1;
        args["point"]["lon"] = 9.5;
        while (!stop.load()) {
            Json::Value result;
            if (CApiDispatcher::instance().call("zozodi.api.geocoding.findNearby", args, result)) ++found;
            ++searches;
        }
    });
    while (searches.load() < 3) std::this_thread::yield();
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(h.openMapDataset(CString(path.c_str())));
    const int before = searches.load();
    while (searches.load() < before + 3) std::this_thread::yield();
    stop = true;
    searcher.join();
    EXPECT_GT(found.load(), 0);
    EXPECT_EQ(openSlots().size(), 1u);
}

}  // namespace
}  // namespace hosttest
