// The stored points of the last created route in settings.db.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/paths.h"
#include "support/app_directory_guard.h"
#include "support/temp_dir.h"
#include "zozodi/framework/CProfile.h"
#include "zozodi/route/RouteHintStore.h"

namespace {

using namespace zozodi;

using Points = std::vector<RoutePoint>;

CDynArray<RoutePoint> array(const Points& points) {
    CDynArray<RoutePoint> a;
    for (const RoutePoint& p : points) a.pushBack(p);
    return a;
}

class RouteHintStoreTest : public testing::Test {
protected:
    void SetUp() override {
        platform::set_app_directory(dir.str());
        reopen();
    }
    void TearDown() override {
        // The store is made from *profile, so it is dropped first and never outlives the profile
        // it was built on.
        store.reset();
        profile.reset();
    }
    // Closes the profile and opens it again with a new store.
    void reopen() {
        // The old store goes before make_unique replaces the profile it was made from; the file
        // name stays the same, so rows saved before survive each reopen.
        store.reset();
        profile = std::make_unique<CProfile>();
        profile->Init(CPath("settings.db"));
        store = std::make_unique<RouteHintStore>(*profile);
    }
    Points loaded() const {
        CDynArray<RoutePoint> points;
        // load fills a CDynArray; it is copied into a vector so EXPECT_EQ can compare whole
        // routes.
        store->load(points);
        return Points(points.begin(), points.end());
    }
    // The table's rows, read apart from the store.
    Points tableRows() const {
        Points rows;
        sqlite3_stmt* statement = nullptr;
        // Reads RouteHintInfo through the profile's own SQLite handle, ordered by id, so the tests
        // see what is stored and not only what the store reports. A failed prepare, as when the
        // table does not exist, gives an empty list.
        if (sqlite3_prepare_v2(profile->db().handle(), "SELECT Field0, Field1 FROM RouteHintInfo ORDER BY id", -1,
                               &statement, nullptr) != SQLITE_OK)
            return rows;  // no table
        while (sqlite3_step(statement) == SQLITE_ROW)
            rows.push_back({float(sqlite3_column_double(statement, 0)), float(sqlite3_column_double(statement, 1))});
        sqlite3_finalize(statement);
        return rows;
    }

    navtest::TempDir dir;
    std::unique_ptr<CProfile> profile;
    std::unique_ptr<RouteHintStore> store;

private:
    navtest::AppDirectoryGuard appDir;  // restores the program folder
};

const Points kThree = {{47.10f, 9.50f}, {47.11f, 9.52f}, {47.13f, 9.49f}};

TEST_F(RouteHintStoreTest, RouteSurvivesReopeningInOrder) {
    // A fresh settings.db holds no route.
    EXPECT_EQ(store->count(), 0);
    ASSERT_TRUE(store->save(array(kThree)));
    EXPECT_EQ(loaded(), kThree);
    reopen();
    EXPECT_EQ(store->count(), 3);
    EXPECT_EQ(loaded(), kThree);
    EXPECT_EQ(tableRows(), kThree);
}

// The program's controller can be made before the profile is opened.
TEST_F(RouteHintStoreTest, StoreMadeBeforeTheProfileOpensReadsTheRowsLater) {
    ASSERT_TRUE(store->save(array(kThree)));
    // The store is made while the profile is not yet initialised, so it must not read the table
    // when it is constructed.
    store.reset();
    profile = std::make_unique<CProfile>();
    store = std::make_unique<RouteHintStore>(*profile);
    profile->Init(CPath("settings.db"));
    EXPECT_EQ(store->count(), 3);
    EXPECT_EQ(loaded(), kThree);
}

TEST_F(RouteHintStoreTest, RouteOfFewerThanTwoPointsLeavesNothingToRestore) {
    for (const Points& points : {Points{{47.2f, 9.6f}}, Points{}}) {
        // Three points are saved first, so each short save has a route to replace.
        ASSERT_TRUE(store->save(array(kThree)));
        ASSERT_TRUE(store->save(array(points)));
        EXPECT_EQ(store->count(), 0);
        EXPECT_TRUE(tableRows().empty());
        reopen();
        EXPECT_EQ(store->count(), 0);
    }
}

TEST_F(RouteHintStoreTest, EachSaveReplacesTheRouteBefore) {
    Points last;
    for (int i = 0; i < 5; ++i) {
        last.clear();
        // Each route has i % 3 + 2 points: 2, 3, 4, 2 and then 3 for i = 4, so the last route
        // holds 3 points.
        for (int k = 0; k <= i % 3 + 1; ++k) last.push_back({47.0f + i * 0.01f, 9.0f + k * 0.01f});
        ASSERT_TRUE(store->save(array(last)));
    }
    EXPECT_EQ(store->count(), int(last.size()));
    EXPECT_EQ(loaded(), last);
    EXPECT_EQ(tableRows(), last);
    reopen();
    EXPECT_EQ(loaded(), last);
}

// Refuses new rows of the table, as a full disk would.
int refuseRouteRows(void*, int action, const char* table, const char*, const char*, const char*) {
    // As an SQLite authorizer this denies every INSERT into RouteHintInfo and allows all else, so
    // deleting the old rows still succeeds.
    return action == SQLITE_INSERT && table && std::strcmp(table, "RouteHintInfo") == 0 ? SQLITE_DENY : SQLITE_OK;
}

TEST_F(RouteHintStoreTest, SaveThatFailsAfterTheOldRowsWentKeepsTheOldRoute) {
    ASSERT_TRUE(store->save(array(kThree)));
    // Only inserts are refused, so the save removes the old rows and then fails. The old route is
    // still found afterwards, so the deletion must be undone when the save fails.
    sqlite3_set_authorizer(profile->db().handle(), refuseRouteRows, nullptr);
    EXPECT_FALSE(store->save(array({{48.0f, 10.0f}, {48.1f, 10.1f}})));
    // The authorizer is removed before reading, so the checks and later saves are not refused.
    sqlite3_set_authorizer(profile->db().handle(), nullptr, nullptr);
    EXPECT_EQ(loaded(), kThree);
    EXPECT_EQ(tableRows(), kThree);
    reopen();
    EXPECT_EQ(loaded(), kThree);
    // The next save that can write replaces it.
    const Points two = {{48.0f, 10.0f}, {48.1f, 10.1f}};
    ASSERT_TRUE(store->save(array(two)));
    reopen();
    EXPECT_EQ(loaded(), two);
}

}  // namespace
