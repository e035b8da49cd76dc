/*
 * Checks engine start-up. A first navcore_init call applies its two flags to the environment, sets
 * the cache limit to engine_cache_limit and installs a memory release hook. A later call only
 * restores the cache limit and keeps the environment and timestamp that were already published. A
 * log observer collects the version line, which both calls together write once. The other tests
 * make the release hook drop a queued buffer and check the platform queries for page sizes and for
 * lookups that ignore slash style and letter case.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "navcore/cache_manager.h"
#include "navcore/env.h"
#include "navcore/heap.h"
#include "navcore/navcore_init.h"
#include "navcore/platform_info.h"
#include "navcore/version.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "support/app_directory_guard.h"
#include "support/temp_dir.h"

namespace {

TEST(EngineStartUp, SecondCallOnlyResetsTheCacheLimit) {
    std::vector<std::string> lines;
    // Only lines that start with the version prefix are kept, because rfind at position 0 is a
    // prefix test. The single line counted below therefore shows that the second init writes no
    // version line.
    platform::set_log_observer([&](std::string_view line) {
        if (line.rfind("navcore version ", 0) == 0) lines.emplace_back(line);
    });
    navcore::navcore_init({true, false});
    navcore::Cache_manager& manager = navcore::Cache_manager::instance();
    EXPECT_EQ(manager.limit(), navcore::engine_cache_limit);
    uint32_t published = navcore::Env_ref::timestamp();
    EXPECT_TRUE(navcore::Env_ref::get().guidance_debug_mode);
    EXPECT_FALSE(navcore::Env_ref::get().map_render_stats);
    EXPECT_NE(navcore::memory_release_hook(), nullptr);

    // Changing the limit here lets the checks below show that the second call resets it. That
    // call's flags {false, true} are ignored, as the unchanged debug mode and timestamp show.
    manager.set_limit(0x1000000);
    navcore::navcore_init({false, true});
    // The observer is removed before the checks so later logging cannot reach lines, which the
    // lambda captures by reference.
    platform::set_log_observer({});
    EXPECT_EQ(manager.limit(), navcore::engine_cache_limit);
    EXPECT_EQ(navcore::Env_ref::timestamp(), published);
    EXPECT_TRUE(navcore::Env_ref::get().guidance_debug_mode);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "navcore version " + std::string(navcore_version_text().c_str()));
    // The version is the project's, as the build gives it.
    EXPECT_EQ(std::string(navcore_version_text().c_str()).rfind(NAV_PROJECT_VERSION " build ", 0), 0u)
        << navcore_version_text().c_str();
}

struct Sized_buffer : navcore::Managed_buffer {
    explicit Sized_buffer(size_t n) : n_(n) {}
    size_t size() const override { return n_; }
    size_t n_;
};

TEST(EngineStartUp, OutOfMemoryShrinksTheCaches) {
    navcore::navcore_init();
    navcore::Cache_manager& manager = navcore::Cache_manager::instance();
    navcore::Weak_ptr<navcore::Managed_buffer> queued;
    {
        // The buffer reports 3 MiB. Ending the owner's scope leaves the manager's queue with the
        // only strong reference, so queued expires once the manager drops it.
        navcore::Shared_ptr<navcore::Managed_buffer> buffer(new Sized_buffer(0x300000));
        queued = buffer;
        manager.enqueue_buffer(buffer);
    }
    // The hook is asked to release 2 MiB. Expiry of the 3 MiB buffer shows the caches were shrunk
    // to meet the request.
    navcore::memory_release_hook()(0x100000 + 0x100000);
    EXPECT_TRUE(queued.expired());
}

TEST(EngineStartUp, PlatformQueries) {
    EXPECT_EQ(navcore::get_platform_type(), "generic-wince");
    EXPECT_GE(navcore::get_page_size(), 4096u);
    EXPECT_EQ(navcore::get_allocation_granularity() % navcore::get_page_size(), 0u);

    navtest::TempDir dir;
    navtest::AppDirectoryGuard appDir(dir.str());
    dir.write("maps/Town.ndb", "x");
    // Backslashes and mixed case still find maps/Town.ndb under the application directory. A
    // folder, a missing name and the empty string are not regular files.
    struct Case {
        const char* path;
        bool file;
    } cases[] = {{"maps\\Town.ndb", true}, {"maps/town.NDB", true}, {"maps", false}, {"maps\\none.ndb", false},
                 {"", false}};
    for (const Case& c : cases) EXPECT_EQ(navcore::is_regular_file(c.path), c.file) << c.path;
    EXPECT_FALSE(navcore::get_application_directory_string().empty());
}

}  // namespace
