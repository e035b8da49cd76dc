// The bookmark autosave thread, and the store used from several threads at
// once (run under ThreadSanitizer too: TSAN=1 scripts/test.sh).
#include <atomic>
#include <dirent.h>
#include <string>
#include <thread>
#include <vector>

#include "bookmark_fixture.h"
#include "support/wait_for.h"

namespace bookmarktest {
namespace {

using Names = std::vector<std::string>;

// Threads of this process whose kernel name starts with `prefix`.
int threadsNamed(const std::string& prefix) {
    // Each entry of /proc/self/task is one thread of this process and its comm file holds the
    // kernel name; rfind(prefix, 0) == 0 is a prefix test, and -1 means the folder could not be
    // opened.
    int n = 0;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return -1;
    while (dirent* e = readdir(tasks)) {
        if (e->d_name[0] == '.') continue;
        const std::string comm = navtest::read_text(std::string("/proc/self/task/") + e->d_name + "/comm");
        n += comm.rfind(prefix, 0) == 0;
    }
    closedir(tasks);
    return n;
}

const char* const kThread = "AutosaveBookmar";  // the 15 bytes the kernel keeps

TEST_F(BookmarkTest, TheAutosaveRunsOneThreadAndStoppingItWaitsForItsEnd) {
    CBookmarks store;
    store.open(CString("bookmarks.db"));
    EXPECT_EQ(threadsNamed(kThread), 0);
    // A negative interval with no thread running starts nothing.
    store.setAutosaveInterval(-1.0f);  // nothing to stop
    EXPECT_EQ(store.autosaveThreadsStarted(), 0u);

    store.setAutosaveInterval(300.0f);
    store.setAutosaveInterval(300.0f);
    // Setting the same interval twice starts one thread, not two.
    EXPECT_EQ(store.autosaveThreadsStarted(), 1u);
    CRefPtr<CAutosaveRunnable> running = store.autosave();
    ASSERT_TRUE(running);
    // Intervals are in seconds and periods in milliseconds: 300 s gives 300000 ms, and 0.25 s
    // below gives 250 ms.
    EXPECT_EQ(running->period(), 300000u);
    EXPECT_TRUE(navtest::wait_for([] { return threadsNamed(kThread) == 1; }));
    // Retimed only.
    store.setAutosaveInterval(0.25f);
    // Changing the interval while running keeps the same runnable and its thread.
    EXPECT_EQ(store.autosave(), running);
    EXPECT_EQ(running->period(), 250u);

    store.setAutosaveInterval(-1.0f);
    EXPECT_FALSE(store.autosave());
    // The thread object is gone only once its thread has ended.
    EXPECT_EQ(running->thread(), nullptr);
    EXPECT_TRUE(navtest::wait_for([] { return threadsNamed(kThread) == 0; }));

    // A new start after the stop is a new thread.
    store.setAutosaveInterval(300.0f);
    EXPECT_EQ(store.autosaveThreadsStarted(), 2u);
    // An interval of 0 stops the thread as a negative one does.
    store.setAutosaveInterval(0.0f);
    EXPECT_FALSE(store.autosave());
}

TEST_F(BookmarkTest, TheAutosaveWritesARenameAfterAPeriodAndTheStoreLeavesNoThreadBehind) {
    CRefPtr<CAutosaveRunnable> running;
    {
        CBookmarks store;
        store.open(CString("bookmarks.db"));
        CRefPtr<CBookmark> b = store.add({0, 0}, CString("before"));
        // 0.05 s is a 50 ms period, short enough for a save to come well within wait_for.
        store.setAutosaveInterval(0.05f);
        running = store.autosave();
        store.rename(b, CString("after"));
        // The test never calls save, so the new name in the file and the cleared modified flag
        // both come from the autosave thread.
        EXPECT_TRUE(navtest::wait_for([&] { return fileNames() == Names{"after"}; }));
        EXPECT_TRUE(navtest::wait_for([&] { return !b->modified(); }));
        // The thread counts a save after the save has returned.
        EXPECT_TRUE(navtest::wait_for([&] { return running->saves() >= 1u; }));
    }
    // The destructor stopped and joined it.
    EXPECT_EQ(running->thread(), nullptr);
    // Once the thread is stopped, the count of saves must not move again.
    const uint32_t saves = running->saves();
    EXPECT_TRUE(navtest::wait_for([] { return threadsNamed(kThread) == 0; }));
    EXPECT_EQ(running->saves(), saves);
}

TEST_F(BookmarkTest, TheMainThreadChangesTheListWhileTheAutosaveWritesIt) {
    CBookmarks store;
    store.open(CString("bookmarks.db"));
    store.setAutosaveInterval(0.05f);
    std::vector<CRefPtr<CBookmark>> added;
    // Sixty adds with repeated names, each followed by a rename of an earlier bookmark and, at i =
    // 9, 19 and so on, the removal of added[i - 3], keep the list changing while the autosave
    // thread writes it.
    for (int i = 0; i < 60; ++i) {
        added.push_back(store.add({float(i), float(i)}, CString(("n" + std::to_string(i % 7)).c_str())));
        store.rename(added[size_t(i) / 2], CString(("r" + std::to_string(i)).c_str()));
        if (i % 10 == 9) store.remove(added[size_t(i) - 3]);
        // Readers on the main thread meanwhile.
        EXPECT_EQ(names(store).size(), store.count());
    }
    // Wait for at least one autosave after the last rename.
    CRefPtr<CAutosaveRunnable> running = store.autosave();
    const uint32_t saves = running->saves();
    // Waiting for two more saves rather than one makes sure a save that began after the last
    // change has finished, since the first may have started before it.
    EXPECT_TRUE(navtest::wait_for([&] { return running->saves() >= saves + 2; }));
    store.setAutosaveInterval(-1.0f);
    // With the autosave stopped, a save by hand leaves the file holding the final list, which a
    // fresh store must read back in the same order.
    EXPECT_TRUE(store.save());
    CBookmarks reopened;
    reopened.open(CString("bookmarks.db"));
    EXPECT_EQ(names(reopened), names(store));
}

TEST_F(BookmarkTest, AThreadWalkingTheListDuringTheOpenSeesItEmptyOrWhole) {
    // The table gets 1000 rows named b0001 to b1000, padded to four digits so their text order
    // matches their insertion order.
    exec(db(),
         "CREATE TABLE bmmain (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT(64) NOT NULL, lat REAL NOT NULL, lon "
         "REAL NOT NULL);"
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
         "INSERT INTO bmmain (name, lat, lon) SELECT printf('b%04d', i), i, i FROM n;");
    CBookmarks store;
    std::atomic<bool> done{false};
    std::atomic<int> walks{0}, bad{0};
    std::thread walker([&] {
        while (!done.load()) {
            size_t n = 0;
            std::string last;
            // The walker reads the list while open fills it on the main thread; a name lower than
            // the one before it, or a count other than 0 or 1000, counts as bad.
            for (CRefPtr<CBookmark> b = store.first(); b; b = ref_list_next(b)) {
                const std::string name = b->name().str();
                if (name < last) ++bad;
                last = name;
                ++n;
            }
            if (n != 0 && n != 1000) ++bad;
            ++walks;
        }
    });
    store.open(CString("bookmarks.db"));
    EXPECT_TRUE(navtest::wait_for([&] { return walks.load() > 2; }));
    done = true;
    walker.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ(store.count(), 1000u);
}

}  // namespace
}  // namespace bookmarktest
