/*
 * Tests Env_ref, which gives each thread its own copy of a shared reference Env record. A thread's
 * first get copies the reference and logs that it did; later gets return the same copy until
 * Env_write_lock publishes a change. A publication raises the timestamp, and the next get then
 * copies again. A writer edits under the lock while readers keep their own copies, and each copy
 * is freed when its thread ends.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "navcore/env.h"
#include "navcore/render/resource_manager.h"
#include "navcore/shared_ptr.h"
#include "platform/log.h"

namespace {

using navcore::Env;
using navcore::Env_ref;
using navcore::Env_write_lock;

// Counts the copies Env_ref::get makes from the reference, by their log line.
class Copy_counter {
public:
    Copy_counter() {
        platform::set_log_observer([this](std::string_view line) {
            // Only log lines that start with the copy message count.
            if (line.rfind("Env_ref::get(): copying", 0) == 0) ++copies_;
        });
    }
    ~Copy_counter() { platform::set_log_observer({}); }
    // Returns the count since the last call and resets it to 0.
    int take() { return copies_.exchange(0); }

private:
    std::atomic<int> copies_{0};
};

template <typename F>
void on_new_thread(F f) {
    // Joining at once means each body starts on a thread with no copy yet, and that copy is gone
    // before the next check.
    std::thread(f).join();
}

TEST(EngineEnvironment, FirstGetCopiesTheReferenceOnce) {
    Copy_counter counter;
    int before = Env_ref::live_copies();
    on_new_thread([&] {
        Env& env = Env_ref::get();
        EXPECT_EQ(counter.take(), 1);
        // The copy carries the timestamp of the reference it was made from.
        EXPECT_EQ(env.timestamp, Env_ref::timestamp());
        EXPECT_EQ(&Env_ref::get(), &env);
        EXPECT_EQ(counter.take(), 0);
        EXPECT_EQ(Env_ref::live_copies(), before + 1);
        // Defaults of a record on a platform without a platform type.
        EXPECT_EQ(env.platform_type, "generic-wince");
        EXPECT_EQ(env.platform_kind, 3);
        EXPECT_EQ(env.cache_reserve, 0x200000);
        EXPECT_EQ(env.x_resolution, navcore::default_screen_dpi);
    });
    EXPECT_EQ(Env_ref::live_copies(), before);  // freed with its thread
}

// A thread-local object made before the thread's first read outlives the
// thread's copy; its destructor may still read the environment.
TEST(EngineEnvironment, ReadsAfterTheThreadCopyWentSeeTheReference) {
    struct Reads_at_thread_end {
        std::atomic<int>* kind;
        ~Reads_at_thread_end() { kind->store(Env_ref::get().platform_kind); }
    };
    std::atomic<int> kind{0};
    const int before = Env_ref::live_copies();
    on_new_thread([&] {
        // reader is constructed before the first get, so it is destroyed after the thread's copy;
        // live_copies returning to before shows that the late read left no copy behind.
        thread_local Reads_at_thread_end reader{nullptr};
        reader.kind = &kind;
        EXPECT_EQ(Env_ref::get().platform_kind, 3);
    });
    EXPECT_EQ(kind.load(), 3);
    EXPECT_EQ(Env_ref::live_copies(), before);
}

TEST(EngineEnvironment, PlatformKinds) {
    struct Case {
        const char* type;
        int kind;
    } cases[] = {{"PocketPC", 1}, {"pocketpc", 1}, {"SmartPhone", 2}, {"generic-wince", 3}, {"", 3}, {"PocketPC2", 3}};
    // The two known names match regardless of case; any other name, including an empty one or a
    // longer one, gives 3.
    for (const Case& c : cases) EXPECT_EQ(navcore::platform_kind_of(navcore::String(c.type)), c.kind) << c.type;
}

TEST(EngineEnvironment, ReadersPickUpNewerPublicationsOnly) {
    Copy_counter counter;
    // The main thread takes its copy first, so the counter sees only the reader's.
    Env_ref::get();
    std::atomic<int> step{0};
    std::atomic<int> reserve_seen{0};
    std::thread reader([&] {
        Env_ref::get();
        // Clears the count left by the reader's first copy.
        counter.take();
        step = 1;
        while (step != 2) std::this_thread::yield();
        reserve_seen = Env_ref::get().cache_reserve;  // newer: copies
        Env_ref::get();                               // nothing new
        step = 3;
        while (step != 4) std::this_thread::yield();
        reserve_seen = Env_ref::get().cache_reserve;  // the writer left without publishing
        step = 5;
    });
    while (step != 1) std::this_thread::yield();

    uint32_t before = Env_ref::timestamp();
    {
        Env_write_lock writer;
        // While a writer holds the lock the timestamp reads 0; releasing it after a change makes
        // it before + 1.
        EXPECT_EQ(Env_ref::timestamp(), 0u);
        writer.env().cache_reserve = 0x300000;
    }
    EXPECT_EQ(Env_ref::timestamp(), before + 1);
    step = 2;
    while (step != 3) std::this_thread::yield();
    EXPECT_EQ(reserve_seen.load(), 0x300000);
    EXPECT_EQ(counter.take(), 1);

    {
        Env_write_lock writer;  // changes nothing
    }
    // Releasing a lock after no change publishes nothing, so the timestamp stays the same.
    EXPECT_EQ(Env_ref::timestamp(), before + 1);
    step = 4;
    while (step != 5) std::this_thread::yield();
    reader.join();
    EXPECT_EQ(reserve_seen.load(), 0x300000);
    EXPECT_EQ(counter.take(), 0);

    // Sets the reserve back to 0x200000 for later tests; the lock is released when the test ends.
    Env_write_lock writer;
    writer.env().cache_reserve = 0x200000;
}

TEST(EngineEnvironment, ReadersDoNotWaitForAWriter) {
    const int old_reserve = Env_ref::get().cache_reserve;
    std::atomic<bool> ready{false}, go{false};
    std::atomic<int> seen{0};
    std::thread reader([&] {
        Env_ref::get();
        ready = true;
        while (!go) std::this_thread::yield();
        seen = Env_ref::get().cache_reserve;  // must not block on the writer's lock
    });
    while (!ready) std::this_thread::yield();
    {
        Env_write_lock writer;
        writer.env().cache_reserve = old_reserve + 0x100000;
        go = true;
        reader.join();  // would hang if the reader waited
        EXPECT_EQ(seen.load(), old_reserve);
        // The writer's own reads go to its copy, under its lock.
        EXPECT_EQ(Env_ref::get().cache_reserve, old_reserve + 0x100000);
    }
    // Once the lock is released, the published value reaches a new thread.
    on_new_thread([&] { EXPECT_EQ(Env_ref::get().cache_reserve, old_reserve + 0x100000); });
    {
        Env_write_lock writer;
        writer.env().cache_reserve = old_reserve;
    }
}

}  // namespace

namespace {

TEST(EngineEnvironment, FieldsOfLaterSubsystemsStartEmpty) {
    Env env;
    EXPECT_FALSE(env.router);
    EXPECT_FALSE(env.route_manager);
    EXPECT_FALSE(env.route_nav);
    EXPECT_FALSE(env.render_manager);
    EXPECT_FALSE(env.map_block_cache);
    EXPECT_FALSE(env.resource_manager);
    EXPECT_EQ(env.product_props, nullptr);
    EXPECT_FALSE(env.jam_table_ref);
    EXPECT_EQ(env.path_cache, nullptr);
    EXPECT_EQ(env.hier_name_cache, nullptr);
    EXPECT_EQ(env.hier_obj_cache, nullptr);
    // The default budget is 1 << 20 bytes.
    EXPECT_EQ(env.bitmap_glyph_cache_budget, 1048576);
    EXPECT_TRUE(env.routing_enabled);
    EXPECT_FALSE(env.guidance_thread_enabled);
    EXPECT_TRUE(env.perf_counters.empty());
    EXPECT_TRUE(env.text_scratch.empty());
}

TEST(EngineEnvironment, CopiesStringsAndCountersDeeplyAndSharesTheResourceManager) {
    Env source;
    source.perf_counters[navcore::String("render")] = navcore::Perf_timer{0, 42, 3};
    source.text_scratch = u"scratch";
    source.resource_manager =
        navcore::Shared_ptr<navcore::Resource_manager>(new navcore::Resource_manager_fs_impl(navcore::String()));
    ASSERT_EQ(source.resource_manager.use_count(), 1);

    Env copy;
    // Assignment copies strings and counters deeply but shares the resource manager, so its use
    // count rises to 2.
    copy = source;
    EXPECT_EQ(source.resource_manager.use_count(), 2);
    EXPECT_EQ(copy.resource_manager.get(), source.resource_manager.get());
    source.perf_counters.begin()->second.total = 7;
    source.text_scratch[0] = u'S';
    EXPECT_EQ(copy.perf_counters.at(navcore::String("render")).total, 42u);
    EXPECT_EQ(copy.text_scratch, u"scratch");

    Env& self = copy;
    // Self-assignment leaves the use count and the contents unchanged.
    copy = self;
    EXPECT_EQ(source.resource_manager.use_count(), 2);
    EXPECT_EQ(copy.perf_counters.size(), 1u);
    EXPECT_EQ(copy.text_scratch, u"scratch");
}

TEST(EngineEnvironment, APublicationCopiesTheWritersWholeRecord) {
    on_new_thread([] {
        Env_ref::get().routing_enabled = false;  // this thread's own record only
        {
            Env_write_lock writer;
            writer.env().bitmap_glyph_cache_budget = 2 << 20;
        }
        on_new_thread([] {
            // Publication copies the writer thread's whole record, so routing_enabled = false, set
            // outside the lock, reaches the new thread too.
            EXPECT_FALSE(Env_ref::get().routing_enabled);
            EXPECT_EQ(Env_ref::get().bitmap_glyph_cache_budget, 2 << 20);
        });
        // Puts both fields back for later tests.
        Env_write_lock writer;
        writer.env().routing_enabled = true;
        writer.env().bitmap_glyph_cache_budget = 1 << 20;
    });
}

}  // namespace
