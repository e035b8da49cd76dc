// A process killed at any moment while it saves bookmarks or imports the old
// ones leaves files that open: every bookmark whole or absent, the import
// done once or not at all.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <regex>
#include <set>
#include <string>

#include "bookmark_fixture.h"
#include "platform/log.h"
#include "zozodi/bookmarks/BookmarkImport.h"

namespace bookmarktest {
namespace {

void quietLog() {
    platform::Log_options quiet;
    quiet.enabled = false;
    platform::configure_log(quiet);
}

// Bookmark i is "b<i>" at (i / 1000, i / 500); renames append "x".
RoutePoint placeOf(long i) { return {float(i) / 1000.0f, float(i) / 500.0f}; }

// Runs `work` in a child that writes one byte to the pipe after each step,
// and kills it with SIGKILL `extraMicros` after it has made `steps` steps
// (or when it ends). Returns the microseconds from its first step to its
// last one seen.
template <class Work>
long killAfterSteps(int steps, int extraMicros, Work work) {
    int fds[2];
    if (pipe(fds) != 0) {
        ADD_FAILURE() << "no pipe";
        return 0;
    }
    const pid_t child = fork();
    if (child < 0) {
        ADD_FAILURE() << "no fork";
        return 0;
    }
    if (child == 0) {
        close(fds[0]);
        quietLog();
        work([fd = fds[1]] {
            const char step = 's';
            if (write(fd, &step, 1) != 1) _exit(3);
        });
        _exit(0);
    }
    close(fds[1]);
    char buffer;
    std::chrono::steady_clock::time_point first, last;
    for (int seen = 0; seen < steps && read(fds[0], &buffer, 1) == 1; ++seen) {
        last = std::chrono::steady_clock::now();
        if (seen == 0) first = last;
    }
    if (extraMicros > 0) usleep(useconds_t(extraMicros));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(fds[0]);
    return long(std::chrono::duration_cast<std::chrono::microseconds>(last - first).count());
}

TEST_F(BookmarkTest, AKillDuringTheSavesLeavesAWholeStore) {
    std::mt19937 random(20260213);
    const std::regex form("b([0-9]+)x*");
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const long base = long(round) * 100000;
        killAfterSteps(int(random() % 40), int(random() % 3000), [&](auto step) {
            CBookmarks store;
            store.open(CString("bookmarks.db"));
            for (long i = base;; ++i) {
                store.add(placeOf(i), CString(("b" + std::to_string(i)).c_str()));
                step();
                if (CRefPtr<CBookmark> b = store.first()) {
                    store.rename(b, b->name() + "x");
                    store.save();
                    step();
                }
                if (i % 3 == 0) {
                    CRefPtr<CBookmark> last = store.first();
                    while (ref_list_next(last)) last = ref_list_next(last);
                    store.remove(last);
                    step();
                }
            }
        });
        EXPECT_EQ(sql(db(), "PRAGMA integrity_check"), (Rows{{"ok"}}));
        CBookmarks store;
        store.open(CString("bookmarks.db"));
        std::set<std::string> seen;
        for (CRefPtr<CBookmark> b = store.first(); b; b = ref_list_next(b)) {
            std::smatch m;
            const std::string name = b->name().str();
            ASSERT_TRUE(std::regex_match(name, m, form)) << name;
            const long i = std::stol(m[1]);
            EXPECT_EQ(b->lat(), placeOf(i).lat) << name;
            EXPECT_EQ(b->lon(), placeOf(i).lon) << name;
            EXPECT_NE(b->id(), 0);
            EXPECT_TRUE(seen.insert(m[1]).second) << "bookmark " << i << " twice";
        }
        EXPECT_EQ(seen.size(), store.count());
    }
}

TEST_F(BookmarkTest, AKillDuringTheImportLeavesItUndoneOrDoneOnce) {
    const std::filesystem::path wpa = dir.path() / "waypoints.wpa";
    const std::filesystem::path backup = dir.path() / "backup" / "waypoints.wpa";
    const int rows = 3000;
    const std::string make =
        "CREATE TABLE POI_LIST_TBL (Latitude, Longitude, Type, PlaySound, SoundFileName, Favorite);"
        "CREATE TABLE POI_LIST_STRINGS_TBL (POI_ID, Name, Description, Address, Phone);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
        std::to_string(rows) +
        ") INSERT INTO POI_LIST_TBL (rowid, Latitude, Longitude, Type, PlaySound, SoundFileName, Favorite) "
        "SELECT i, i / 1000.0, i / 500.0, 'wp:x', 0, NULL, 0 FROM n;"
        "INSERT INTO POI_LIST_STRINGS_TBL SELECT rowid, printf('old%d', rowid), zeroblob(200), 'addr', 'tel' FROM "
        "POI_LIST_TBL;";
    std::mt19937 random(4242);
    const auto import = [](auto step) {
        step();
        ImportBookmarkWF3(CString("waypoints.wpa"), CString("bookmarks.db"));
        step();
        pause();
    };
    // How long an import takes here, so that the kills spread over it (the
    // outcome is checked whatever the moment).
    exec(wpa, make);
    const long span = std::max(1000L, killAfterSteps(2, 0, import)) * 5 / 4;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::filesystem::remove_all(dir.path() / "backup");
        std::filesystem::remove(db());
        std::filesystem::remove(wpa);
        exec(wpa, make);
        const std::string original = bytes(wpa);
        // Somewhere in the import's few milliseconds, or after it.
        killAfterSteps(1, int(random() % unsigned(span)), import);
        const Rows count = std::filesystem::exists(db()) ? sql(db(), "SELECT count(*) FROM bmmain") : Rows{};
        const bool imported = !count.empty() && count[0][0] == std::to_string(rows);
        if (std::filesystem::exists(wpa)) {
            EXPECT_EQ(bytes(wpa), original);
            // Not imported, or imported whole with the marker and not yet moved.
            if (!count.empty() && count[0][0] != "error") {
                EXPECT_TRUE(count[0][0] == "0" || imported) << count[0][0];
            }
        } else {
            EXPECT_TRUE(imported);
            EXPECT_EQ(bytes(backup), original);
        }
        if (std::filesystem::exists(db())) {
            EXPECT_EQ(sql(db(), "PRAGMA integrity_check"), (Rows{{"ok"}}));
        }

        // The next start finishes what was left, once.
        CBookmarks store;
        store.open(CString("bookmarks.db"));
        EXPECT_EQ(store.count(), size_t(rows));
        EXPECT_EQ(sql(db(), "SELECT count(DISTINCT name) FROM bmmain"), (Rows{{std::to_string(rows)}}));
        EXPECT_FALSE(std::filesystem::exists(wpa));
        EXPECT_EQ(bytes(backup), original);
    }
}

}  // namespace
}  // namespace bookmarktest
